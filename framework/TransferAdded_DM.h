#pragma once
// Copies rows added to an earlier year ("OldYear") into the later year ("data").
#include "core/Databases.h"
#include <QObject>
#include <QString>
#include <functional>

class TTable;
namespace engine { class Engine; class Database; }

class TDM_TransferAdded : public QObject {
    Q_OBJECT
public:
    // year: the current period's year (its name read as a number).
    explicit TDM_TransferAdded(QObject* owner = nullptr, int year = 0);
    engine::Engine* Engine = nullptr; // the process's engine when none
    QString DatabaseName = QStringLiteral("data");
    int Year = 0;

    // Live accounts of the old year missing in the new one: saved as ":Temp:Transfer", inserted.
    void TransferAddedAccounts();
    // Rows of the table whose key field names an account of ":Temp:Transfer".
    void TransferLinkedRows(const TTable& table, const QString& keyField);
    // Rows of the table whose key is missing in the target; keyField may list several
    // fields separated by ";".
    void TransferAddedCodes(const TTable& table, const QString& keyField);
    // All rows of the table.
    void TransferTable(const TTable& table);

    // The statement texts (for the table name in upper case without ".DB").
    static QString AddedSql();
    static QString TransferSql(const QString& table, const QString& keyField);
    static QString TransferAddedMastSql(const QString& table, const QString& keyField);
    static QString TransferDataSql(const QString& table);

private:
    engine::Database& Db() const;
    void Run(const QString& tableText, const std::function<void()>& f);
};
