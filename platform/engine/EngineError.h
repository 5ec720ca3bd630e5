#pragma once
// Errors of the table engine: a stack of entries, each with an engine code and a text.
#include <QList>
#include <QString>
#include <exception>

namespace engine {

// Engine code numbers the program tells apart.
namespace Code {
constexpr int OtherConfig = 8454;       // engine already started with another configuration
constexpr int KeyViolation = 9729;      // unique or primary key violated
constexpr int MinValue = 9730;          // value below the field's minimum
constexpr int MaxValue = 9731;          // value above the field's maximum
constexpr int RequiredField = 9732;     // required field without a value
constexpr int MasterMissing = 9733;     // referenced master record missing
constexpr int MasterHasDetails = 9734;  // master has detail records
constexpr int CheckViolation = 9735;    // another validity check failed (e.g. string too long)
constexpr int TableMissing = 10024;     // no such table
constexpr int RecordLocked = 10241;     // record locked by another session
constexpr int TableBusy = 10243;        // table in use by another session
constexpr int NotInTransaction = 10253; // commit or rollback without a transaction
constexpr int InTransaction = 10254;    // transaction already open
constexpr int DatabaseMissing = 10025;  // unknown alias or directory
constexpr int Corrupt = 8961;           // damaged file
constexpr int AccessDenied = 10498;     // protected table without its password
constexpr int RecordDeleted = 8708;     // the row was deleted meanwhile
constexpr int UndoKeptAside = 8709;     // an undo done but for rows a table refused, kept aside
constexpr int General = 13059;          // any other engine or SQL error
} // namespace Code

// A sum or other computation beyond the numbers a storage holds (either storage).
inline constexpr char OverflowText[] = "Výsledek výpočtu (například součtu) přesahuje rozsah čísel, které databáze dokáže uložit.";

struct ErrorEntry {
    int ErrorCode = Code::General;
    QString Message;
};

class EEngineError : public std::exception {
public:
    EEngineError(int code, const QString& message);
    explicit EEngineError(QList<ErrorEntry> entries);

    // Entries from the first (most specific) to the last.
    const QList<ErrorEntry>& Errors() const { return Entries; }
    int ErrorCount() const { return int(Entries.size()); }
    // Code of the first entry.
    int ErrorCode() const { return Entries.isEmpty() ? 0 : Entries.first().ErrorCode; }
    bool HasCode(int code) const;
    QString Message() const;
    // Adds an entry at the end of the stack (context of an outer operation).
    EEngineError& Add(int code, const QString& message);

    const char* what() const noexcept override { return Utf8.constData(); }

private:
    QList<ErrorEntry> Entries;
    QByteArray Utf8;
};

} // namespace engine
