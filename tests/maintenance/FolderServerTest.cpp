// The year's operations give on the test server what they give on the same club in a folder:
// after each, every table of the data set holds the same rows on both.
#include "accounts/activity/Actual_dm.h"
#include "accounts/statements/VnpohIm_DM.h"
#include "accounts/workhours/JobsClosing_DM.h"
#include "core/Term_DM.h"
#include "core/u_InstanceParams.h"
#include "framework/CEIndxSelection_DM.h"
#include "maintenance/AccountYear_f.h"
#include "maintenance/Survey_u.h"
#include "maintenance/TransferOptions_f.h"
#include "maintenance/SelfCareExport.h"
#include "maintenance/dbFixer_u.h"
#include "maintenance/u_BackUpAndRestore.h"
#include "platform/data/DBTables.h"
#include "stock/StockConTaxCalc_DM.h"
#include "stock/StockCurrentSupply_DM.h"
#include "tests/maintenance/DataSetRows.h"
#include "tests/maintenance/MaintenanceFixture.h"
#include <QCheckBox>
#include <QListWidget>
#include <sqlite3.h>

namespace {

// Runs one list of steps twice, first on a folder data set and then on the server's, and compares
// the two only after both passes are complete. ExpectSameOnBoth drives each pass: it sets
// OnServer, opens a data set, runs every step in turn and stores what Snapshot returns after it.
// The steps build on each other, since each works on the rows that the earlier ones left, so their
// order matters. A snapshot maps directory and table to rows, with the step's own result and the
// current period as two more entries.
class FolderAndServer : public MaintenanceTest {
protected:
    // Each run opens its own data set.
    void SetUp() override {}
    // ExpectSameOnBoth already tears down after each pass, and the framework calls this once more
    // when the test ends. The base version may run here only while Main is still set, as after a
    // pass that was left early.
    void TearDown() override
    {
        if (Main)
            MaintenanceTest::TearDown();
    }
    // with money documents for the balances and the web export
    TClubSize Club() const override
    {
        // Only these three counts differ from SmallYearClub(), the size that the fuel levy step
        // hands to ClubFleet.
        TClubSize s = SmallYearClub();
        s.BankDocuments = 8;
        s.CashDocuments = 6;
        s.InternalMovements = 4;
        return s;
    }

    struct TStep {
        const char* Name;
        // what the step gives besides the tables (a computed result, an exported file)
        std::function<QStringList()> Run;
    };

    // Every table of the support directory and of every year, and what the step gave.
    QMap<QString, QStringList> Snapshot(const QStringList& result)
    {
        QList<engine::Database*> dbs{&Support()};
        // Owns the year databases until the rows are read. Holding them by pointer keeps each
        // object in place when the vector grows, so the addresses in dbs stay valid.
        std::vector<std::unique_ptr<TDirectoryDatabase>> years;
        // The years are read afresh for every snapshot, so a year that a step adds to Obdobi is
        // compared from then on.
        for (const QString& n : Rows(Support(), "SELECT Obdobi FROM Obdobi ORDER BY Obdobi")) {
            years.push_back(std::make_unique<TDirectoryDatabase>(YearDir(n.toInt())));
            dbs << &years.back()->Db();
        }
        QMap<QString, QStringList> out;
        // passwords are hashed with a salt of their own on each
        const QMap<QString, QStringList> rows = vltest::DataSetRows(dbs, {{"DbUsers", {"Pswd"}}, {"HeslaIdx", {"Idx"}}});
        // by directory, not by the alias a run gave it
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            const QString alias = it.key().section('.', 0, 0);
            // Takes everything after the first dot, so a table name that itself contains a dot
            // stays whole.
            const QString table = it.key().section('.', 1);
            QString dir = alias == Support().Alias() ? QStringLiteral("Podpora") : QString();
            // A year is named by its place in the Obdobi order: i = 0 gives ROK.001 and i = 1
            // gives ROK.002. The search ends as soon as dir is filled, and it is skipped for the
            // support directory.
            for (size_t i = 0; dir.isEmpty() && i < years.size(); ++i)
                if (years[i]->Db().Alias() == alias)
                    dir = QStringLiteral("ROK.%1").arg(int(i + 1), 3, 10, QLatin1Char('0'));
            out.insert(dir + '.' + table, it.value());
        }
        // These two keys contain no dot, so they cannot clash with a directory.table key, and the
        // same comparison covers them.
        out.insert(QStringLiteral("result"), result);
        out.insert(QStringLiteral("current period"), {QString::number(DM_Term->GetCurrentTerm().GetNumber())});
        return out;
    }

    // The steps on a folder data set, then on the server's: each step's snapshot compared.
    void ExpectSameOnBoth(const QList<TStep>& steps)
    {
        // Indexed by the server flag: seen[0] holds the folder's snapshots and seen[1] the
        // server's, one per step in step order.
        QList<QMap<QString, QStringList>> seen[2];
        for (const bool server : {false, true}) {
            // Must be set before SetUp, which opens the data set for this pass.
            OnServer = server;
            MaintenanceTest::SetUp();
            // Leaves before the comparison below, which would otherwise index snapshots that were
            // never taken.
            if (IsSkipped())
                return;
            for (const TStep& s : steps) {
                SCOPED_TRACE(std::string(s.Name) + (server ? " on the server" : " in the folder"));
                QStringList result;
                try {
                    result = s.Run();
                } catch (const std::exception& e) {
                    // A failure becomes the step's result instead of ending the pass, so the later
                    // steps still run and both lists keep one snapshot per step.
                    result = {QStringLiteral("error: ") + ErrorText(e)};
                }
                seen[server] << Snapshot(result);
            }
            MaintenanceTest::TearDown();
        }
        for (int i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(vltest::DataSetDifferences(seen[0][i], seen[1][i]), QStringList()) << "after " << steps[i].Name;
            // The comparison alone would accept a step that failed with the same message on both
            // storages. This check catches that case through the "error: " prefix set above.
            EXPECT_FALSE(seen[0][i].value("result").join(' ').startsWith("error")) << steps[i].Name;
        }
    }

    // Switches to the period in the list's row; going forward recomputes and carries over.
    static void ChangeYear(int row)
    {
        TfrmChangeYear dlg(true, [] { return false; });
        dlg.show();
        // Stands in for the user at the options form: ticks both boxes and answers Accepted, so no
        // modal window waits for input.
        dlg.ShowOptions = [](TfrmTransferOptions& o) {
            o.chbActualize->setChecked(true);
            o.chbTransfer->setChecked(true);
            return int(QDialog::Accepted);
        };
        dlg.lstYears->setCurrentRow(row);
        dlg.btnOKClick();
    }
    // Every row of every table of an SQLite file written past the engine.
    static QStringList FileRows(const QString& path)
    {
        QStringList out;
        sqlite3* db = nullptr;
        // Opened read-only, so a missing file gives an error and is not created empty. SQLite can
        // hand back a handle even when opening fails, hence the close in the error branch.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return {QStringLiteral("<no file>")};
        }
        QStringList tables;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        for (const QString& t : tables) {
            QStringList rows;
            sqlite3_prepare_v2(db, ("SELECT * FROM \"" + t + "\"").toUtf8().constData(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList row;
                // NULL gets a marker of its own so that it differs from an empty string. A row of
                // table T with the values 1, NULL and abc becomes T:1|<null>|abc.
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    row << (sqlite3_column_type(st, i) == SQLITE_NULL
                                ? QStringLiteral("<null>")
                                : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
                rows << t + ':' + row.join('|');
            }
            sqlite3_finalize(st);
            // A SELECT without ORDER BY promises no row order, so the rows are sorted within their
            // table; the tables themselves already come by name.
            rows.sort();
            out << rows;
        }
        sqlite3_close(db);
        return out;
    }
};

// A bank statement of three documents in the exchange format (plain ASCII, so the file's
// code page changes nothing).
void WriteStatement(const QString& path)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<MoneyData>\n<SeznamBankDokl>\n");
    // Each entry holds document number, date, amount and the Vydej flag.
    const char* const docs[][4] = {{"V-001", "2004-03-01", "1500.50", "0"}, {"V-002", "2004-03-02", "200.10", "1"},
                                   {"V-003", "2004-03-05", "10", "0"}};
    // The placeholders are not in argument order: the amount is %3 and the date %2. V-002
    // therefore gives Celkem 200.10, DatUcPr 2004-03-02 and Vydej 1.
    for (const auto& d : docs)
        xml += QStringLiteral("<BankDokl><Doklad>%1</Doklad><Celkem>%3</Celkem><DatUcPr>%2</DatUcPr><Vydej>%4</Vydej>"
                              "<Popis>001: prispevek</Popis><Adresa><ObchNazev>Novak</ObchNazev></Adresa>"
                              "<SSazba>5</SSazba><ZSazba>22</ZSazba><SouhrnDPH><DPH5>0</DPH5><DPH22>0</DPH22></SouhrnDPH>"
                              "</BankDokl>\n")
                   .arg(QLatin1String(d[0]), QLatin1String(d[1]), QLatin1String(d[2]), QLatin1String(d[3]));
    xml += QStringLiteral("</SeznamBankDokl>\n</MoneyData>\n");
    // Closed by its destructor on return, so the content is fully written before the caller
    // imports it.
    QFile f(path);
    // A failed assertion leaves only this function; the calling step carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml.toLatin1());
}

} // namespace

TEST_F(FolderAndServer, TheYearsOperationsLeaveTheSameRowsOnBothStorages)
{
    // The first step does nothing, so its snapshot compares the two clubs as they were opened. A
    // difference there comes from the set-up and not from an operation.
    const QList<TStep> steps = {
        {"the club", [] { return QStringList(); }},
        {"the balance run", [] {
             TDM_Actual balances;
             balances.Run();
             return QStringList();
         }},
        {"the stock update", [] {
             TDM_StockCurrentSupply supplies;
             supplies.ActualAll();
             return QStringList();
         }},
        {"the fuel levy", [] {
             // fuel of the levy bought and put into the tow plane
             Year().Exec("UPDATE SkZasoba SET SPDOddel = 'T' WHERE ZasID = (SELECT MIN(ZasID) FROM SkZasoba)");
             // Two movements of the same supply: 250.5 under SP without an account, then 80.25
             // under SV with the account bound to :A. The subquery z picks a single stock row, and
             // its ORDER BY JedID makes both storages pick the same one.
             for (const char* doc : {"('SP-049998', 'SP', NULL, 250.5)", "('SV-049999', 'SV', :A, 80.25)"})
                 Year().Exec(QStringLiteral("INSERT INTO SKPohyb (CisDokl, Typ, KontoSpotr, Mnozstvi, Datum, JedID, JedVytvoreno, "
                                            "ZasID, ZasVytvoreno, ZasSPD, Evidencni) SELECT d.*, '2004-03-01', z.JedID, "
                                            "z.JedVytvoreno, z.ZasID, z.ZasVytvoreno, 'T', 'F' FROM (VALUES %1) AS d, "
                                            "(SELECT * FROM SkZasNaSk WHERE Obdobi = 'P' AND ZasID = (SELECT MIN(ZasID) FROM SkZasoba) "
                                            "AND JedID IN (SELECT JedID FROM SkJednotka WHERE Uroven = 3) ORDER BY JedID LIMIT 1) AS z")
                                 .arg(QLatin1String(doc)),
                             {{"A", ClubFleet(SmallYearClub()).value(2)}});
             TDM_StockConTaxCalc levy;
             levy.SetStartDate(QDate(2004, 1, 1));
             levy.SetEndDate(QDate(2004, 12, 31));
             levy.Execute();
             // The computed figures are returned as text so that they are compared along with the
             // tables.
             QStringList out;
             for (const TConTaxSupply& s : levy.Result())
                 out << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(s.ZasID).arg(s.Opening).arg(s.Bought).arg(s.Fuelled)
                            .arg(s.BasisHundredths()).arg(s.LevyDue());
             return out;
         }},
        {"the work-hours closing", [] {
             TDM_JobsClosing closing;
             closing.Execute();
             return QStringList();
         }},
        {"the statement import", [this] {
             WriteStatement(Tmp.File("vypis.xml"));
             TDM_VnpohIm import;
             import.DM_FinEvCreate();
             import.SetAgenda(0);
             import.OpenDatasets(true);
             return QStringList{import.ImportFile(Tmp.File("vypis.xml")) ? "imported" : "refused"};
         }},
        {"the web export", [this] {
             {
                 // The inner block destroys the selection module before the export object is
                 // created.
                 TDM_CEIndxSelection selection;
                 selection.ClearSelection();
                 for (const char* indx : {"001", "002", "003"}) {
                     selection.T_CEKontaVyb->Append();
                     selection.T_CEKontaVyb->FieldByName("Indx").SetAsString(indx);
                     selection.T_CEKontaVyb->Post();
                 }
             }
             // Each pass writes a file of its own, so the server's rows cannot be read from the
             // file the folder pass left.
             const QString file = Tmp.File(OnServer ? "web-server.db" : "web-folder.db");
             TBO_SelfCareExport web;
             web.SetRootDir(GetWorkstationDir());
             web.SetRegistryKey(QString(ProductKey) + "\\Components Data\\SelfCare");
             web.OnFileExists = [] { return true; };
             web.SetFileName(file);
             web.SetMaxDate(QDate(2004, 12, 31));
             web.Execute();
             return FileRows(file);
         }},
        {"the verification and repair", [this] {
             TTableFixer fixer;
             QStringList out;
             for (const QString& table : Year().TableNames())
                 if (const int found = fixer.Verify(YearDir(1), table))
                     out << table + ": " + QString::number(found);
             out << QStringLiteral("repaired %1").arg(fixer.Repair(YearDir(1), "KontaOzn").Rebuilt);
             return out;
         }},
        {"the backup and restore", [this] {
             TBackupAndRestore backup;
             backup.SetRootDir(GetWorkstationDir());
             backup.SetRegistryKey(QString(ProductKey) + "\\Components Data\\BackUp");
             const QString archive = Tmp.File(OnServer ? "zaloha-server.zip" : "zaloha-folder.zip");
             backup.SetFileName(archive);
             backup.Execute();
             // Changes rows after the archive is written, which gives Restore something to put
             // back. The comparison with '005' is by text, not by number.
             Year().Exec("UPDATE KontaOzn SET Oznaceni = 'Po záloze' WHERE Indx <= '005'");
             backup.Restore();
             return QStringList();
         }},
        {"the year closing", [] {
             TDBOperations ops;
             // The two steps after this one switch between the first year and the one that follows
             // it, so they have to come after the closing.
             ops.CloseYear(OpenYearData(), "2005", NewYearDialogParams().get());
             return QStringList();
         }},
        {"the change back to the first year", [] {
             ChangeYear(0);
             // Raises one opening balance in the earlier year by a large amount, so that the next
             // step, which recomputes and carries the states forward, has a visible change to
             // carry.
             Year().Exec("UPDATE KontaOzn SET Stav_Poc = Stav_Poc + 1000000 WHERE Indx = '001'");
             return QStringList();
         }},
        {"the change forward with the states carried", [] {
             ChangeYear(1);
             return QStringList();
         }},
    };
    // The lambdas above run only from here, once per pass, so calls such as Year() and YearDir(1)
    // refer to the data set open at that moment.
    ExpectSameOnBoth(steps);
}
