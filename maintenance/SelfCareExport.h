#pragma once
// The export for the club's web site: the account activity, the pilot logs and the database
// users of the accounts in ":Temp:CEKontaVyb", each data set one table of an SQLite file
// ("VLDataWeb.db") that the web side reads. A new file gets its tables; an existing one,
// after the question, has every table emptied and refilled. The whole refill is one
// transaction of the file: a failure leaves it as it was (and a file made by the run goes).
#include "maintenance/u_BackUpAnc.h"
#include "platform/engine/TableDef.h"
#include <QDate>
#include <QVariantList>
#include <functional>

struct sqlite3;
namespace engine { class Cursor; class Engine; }

// Access-style column types of the web tables, by field type; an unknown type raises
// "Nepodporovaný datový typ".
QString WebColumnType(const engine::FieldDef& field);

// One SQLite file written for the web side.
class TWebDatabase {
public:
    explicit TWebDatabase(const QString& fileName);
    ~TWebDatabase();
    TWebDatabase(const TWebDatabase&) = delete;
    TWebDatabase& operator=(const TWebDatabase&) = delete;

    // A missing file is created (Created then tells so); an existing one must be an SQLite
    // database.
    void Open();
    bool Created() const { return FCreated; }
    void Begin();
    void Commit();
    // Rolls back; a file created by this run is removed.
    void Abandon();
    // Creates the table (new file) or empties it (existing file: it must have the table),
    // then appends the rows next gives (false after the last), one value per field, each
    // written after its field's type.
    using TWebRows = std::function<bool(QVariantList& row)>;
    void AddTable(const QString& table, const QList<engine::FieldDef>& fields, const TWebRows& next);
    // The rows of a cursor: its first columns, in the order of the fields.
    static TWebRows RowsOf(engine::Cursor& cursor, int columns);

private:
    void Exec(const QString& sql);
    [[noreturn]] void Fail(const QString& context);
    QString File;
    sqlite3* Db = nullptr;
    bool FCreated = false;
};

class TBO_SelfCareExport : public TBackUpAnc {
    Q_OBJECT
    Q_PROPERTY(QDate MaxDate READ GetMaxDate WRITE SetMaxDate)
    Q_PROPERTY(bool PilotLogsSummary READ GetPilotLogsSummary WRITE SetPilotLogsSummary)
public:
    explicit TBO_SelfCareExport(QObject* owner = nullptr);

    engine::Engine* Engine = nullptr; // the process's engine when none
    // Documents up to this day (the range's maximum); invalid: none set.
    QDate GetMaxDate() const { return MaxDate; }
    void SetMaxDate(const QDate& date) { MaxDate = date; }
    // Pilot logs cumulated over runs of like flights.
    bool GetPilotLogsSummary() const { return PilotLogsSummary; }
    void SetPilotLogsSummary(bool on) { PilotLogsSummary = on; }
    // Asked before an existing file is refilled; false ends the export silently.
    std::function<bool()> OnFileExists;

    void Execute() override;

protected:
    void LoadSettings() override;
    void SaveSettings() override;

private:
    void ExportActivity(TWebDatabase& web);
    void ExportPilotLog(TWebDatabase& web, bool glider);
    void ExportDBUsers(TWebDatabase& web);
    QDate MaxDate;
    bool PilotLogsSummary = false;
};
