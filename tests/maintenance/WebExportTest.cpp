// The export for the web site: an SQLite file with the activity, the pilot logs and the
// database users of the chosen accounts; made the first time, refilled after the question.
#include "core/DBUser_DM.h"
#include "core/Konstanty.h"
#include "framework/CEIndxSelection_DM.h"
#include "maintenance/SelfCareExport.h"
#include "platform/data/DBTables.h"
#include "tests/maintenance/MaintenanceFixture.h"
#include <QFile>
#include <sqlite3.h>

namespace {
// Exports chosen accounts to an SQLite file and reads the result back through a separate SQLite
// connection. SetUp gives three accounts a login and selects two of them; the tests then change
// the year, the selection or the file and export again. The reply to the question about an
// existing file comes from Answer, and Questions counts how often it was asked. Export() and Web()
// both work on File, so assigning another path redirects writing and reading together.
class WebExport : public MaintenanceTest {
protected:
    QString File;
    int Questions = 0;
    bool Answer = true;

    void SetUp() override
    {
        MaintenanceTest::SetUp();
        File = Tmp.File("web/VLDataWeb.db");
        QDir().mkpath(Tmp.File("web"));
        // 001 with a password as typed (older data), 002 hashed, 003 not chosen
        Support().InsertRow("DbUsers", {"Login", "Pswd", "HashPswd", "Root"}, {"c01001", "heslo-001", "F", "F"});
        TDM_DBUser users;
        for (const char* login : {"c01002", "c01003"}) {
            TDBUser u;
            u.SetLogin(login);
            u.Root = false;
            u.HashPswd = true;
            u.SetPassword(QString("heslo-") + login);
            users.SaveUser(u);
        }
        // An account is tied to its user by the login: account 001 gets "c01" + "001" = "c01001",
        // the login inserted above.
        for (const char* indx : {"001", "002", "003"})
            Year().Exec("UPDATE KontaOzn SET Login = :L WHERE Indx = :I", {{"L", QString("c01") + indx}, {"I", indx}});
        Select({"001", "002"});
    }
    // Replaces the whole selection instead of adding to it. The rows are posted through a module
    // that ends with this call, and the export, made later as a separate object, still has to find
    // them.
    static void Select(const QStringList& indexes)
    {
        TDM_CEIndxSelection selection;
        selection.ClearSelection();
        TTable& t = *selection.T_CEKontaVyb;
        for (const QString& i : indexes) {
            t.Append();
            t.FieldByName("Indx").SetAsString(i);
            t.FieldByName("Param1").SetAsString(i);
            t.Post();
        }
    }
    std::unique_ptr<TBO_SelfCareExport> Object()
    {
        auto o = std::make_unique<TBO_SelfCareExport>();
        o->SetRootDir(GetWorkstationDir());
        o->SetRegistryKey(QString(ProductKey) + "\\Components Data\\SelfCare");
        // The fixture is captured by pointer, so Answer is read when the question comes and a test
        // may change it between exports.
        o->OnFileExists = [this] { ++Questions; return Answer; };
        return o;
    }
    void Export(const QDate& max = QDate(2004, 12, 31), bool summary = false)
    {
        auto o = Object();
        o->SetFileName(File);
        o->SetMaxDate(max);
        o->SetPilotLogsSummary(summary);
        o->Execute();
    }
    // Rows of a statement over the web file, cells joined by '|'.
    QStringList Web(const QString& sql) const
    {
        QStringList out;
        sqlite3* db = nullptr;
        // Opened read-only, so a missing file makes the check fail instead of being created empty
        // by it.
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(File).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // A statement that does not compile yields one row with the error text. The comparison
        // then fails and shows the reason, where an empty list might match an expectation of no
        // rows.
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            out << QString("<error %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        } else {
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList row;
                // NULL is tested first because sqlite3_column_text returns a null pointer for it;
                // the marker also keeps it apart from an empty text.
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    row << (sqlite3_column_type(st, i) == SQLITE_NULL
                                ? QString("<null>")
                                : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
                out << row.join('|');
            }
        }
        // The statement must be finalized before the close, which otherwise reports the connection
        // busy and leaves it open. After a failed prepare the pointer is null, which finalize
        // accepts.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    QStringList Columns(const QString& table) const
    {
        QStringList out;
        // SQLite keeps the type as it was written in the table's declaration, so a row
        // "Indx|TEXT(5)" becomes "Indx TEXT(5)".
        for (const QString& r : Web(QString("SELECT name, type FROM pragma_table_info('%1')").arg(table)))
            out << r.section('|', 0, 0) + ' ' + r.section('|', 1, 1);
        return out;
    }
};
} // namespace

TEST_F(WebExport, TheFirstExportMakesTheFileAndEveryTableOfTheChosenAccounts)
{
    ASSERT_FALSE(QFile::exists(File));
    Export();
    // Without an existing file there is nothing to ask about.
    EXPECT_EQ(Questions, 0);
    EXPECT_EQ(Web("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              QStringList({"DBUsers", "FAFinance", "FAKonta", "FALetKn", "FASKPohyb", "ZapisnikKluz", "ZapisnikLet"}));
    // the columns carry the mapped types
    const QStringList konta = Columns("FAKonta");
    for (const char* c : {"Cislo_Faktury TEXT(10)", "Indx TEXT(5)", "Stav_Akt CURRENCY", "Vytvoreno INTEGER", "Int_Stav_Poc CURRENCY"})
        EXPECT_TRUE(konta.contains(c)) << c << " in " << konta.join(", ").toStdString();
    EXPECT_TRUE(Columns("FALetKn").contains("Datum DATETIME"));
    EXPECT_TRUE(Columns("FALetKn").contains("VDanDokl YESNO"));
    // a pilot log's columns as their tables declare them, whatever the storage
    EXPECT_TRUE(Columns("ZapisnikKluz").contains("PocetKM NUMBER")) << Columns("ZapisnikKluz").join(", ").toStdString();
    EXPECT_TRUE(Columns("ZapisnikKluz").contains("Datum DATETIME"));
    EXPECT_EQ(Columns("DBUsers"), QStringList({"Login TEXT(30)", "Pswd TEXT(120)", "HashPswd YESNO", "Root YESNO"}));
    // the chosen accounts only, their balances as money
    EXPECT_EQ(Web("SELECT Cislo_Faktury, Indx FROM FAKonta ORDER BY Indx"), QStringList({"001|001", "002|002"}));
    // The year holds money as whole ten-thousandths, so a stored 3000000 has to appear as 300 in
    // the web file.
    const QStringList balance = Rows(Year(), "SELECT Stav_Akt FROM KontaOzn WHERE Indx = '001'");
    ASSERT_EQ(balance.size(), 1);
    EXPECT_DOUBLE_EQ(Web("SELECT Stav_Akt FROM FAKonta WHERE Indx = '001'").value(0).toDouble(), balance[0].toDouble() / 10000);
    // users of the chosen accounts, every password a hash
    const QStringList users = Web("SELECT Login, HashPswd, Pswd FROM DBUsers ORDER BY Login");
    // Exactly two users, as c01003 belongs to an account that was not chosen; the check also
    // guards users[0] below.
    ASSERT_EQ(users.size(), 2);
    for (const QString& u : users) {
        EXPECT_EQ(u.section('|', 1, 1), "1") << u.toStdString();
        // The password is selected last and taken from the third section to the end, so a
        // separator inside it would not cut it. The prefix is also demanded of c01001, whose
        // password was stored as typed: the export has to hash it.
        EXPECT_TRUE(u.section('|', 2).startsWith("p2$")) << u.toStdString();
        EXPECT_FALSE(u.contains("heslo")) << u.toStdString();
    }
    EXPECT_EQ(users[0].section('|', 0, 0), "c01001");
}

TEST_F(WebExport, TheNextExportAsksAndNoChangesNothingWhileYesRefills)
{
    Export();
    const QStringList first = Web("SELECT Cislo_Faktury, Oznaceni FROM FAKonta ORDER BY 1");
    ASSERT_EQ(first.size(), 2);
    // The year and the selection both change before the question, so a refill that ran in spite of
    // "no" would alter the file.
    Year().Exec("UPDATE KontaOzn SET Oznaceni = 'Nové jméno' WHERE Indx = '001'");
    Select({"001", "002", "003"});

    Answer = false;
    const QByteArray before = [&] { QFile f(File); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // Declining ends in EAbort rather than a normal return, and the file must then be the same
    // byte for byte.
    EXPECT_THROW(Export(), EAbort);
    EXPECT_EQ(Questions, 1);
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();

    Answer = true;
    Export();
    EXPECT_EQ(Questions, 2);
    // The refill replaces the old content: account 003 is added, while 001 and 002 appear once
    // each.
    EXPECT_EQ(Web("SELECT Cislo_Faktury FROM FAKonta ORDER BY 1"), QStringList({"001", "002", "003"}));
    EXPECT_EQ(Web("SELECT Oznaceni FROM FAKonta WHERE Indx = '001'"), QStringList({"Nové jméno"}));
    EXPECT_EQ(Web("SELECT COUNT(*) FROM DBUsers"), QStringList({"3"}));
    // the settings of the run are offered again
    auto o = Object();
    // Object() sets neither the date nor the file, so these values can only come from what the
    // previous run stored.
    EXPECT_EQ(o->GetMaxDate(), QDate(2004, 12, 31));
    // The path is kept with the platform's separators and is converted before the comparison.
    EXPECT_EQ(QDir::fromNativeSeparators(o->GetLastArchiveFile()), File);
    EXPECT_TRUE(o->GetLastArchiveDate().isValid());
}

// A file the web side changed so that a table is gone: the export stops and the file stays
// as it was; a file that is no database is not overwritten.
TEST_F(WebExport, AFailedRefillLeavesTheFileAsItWas)
{
    Export();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(File).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_exec(db, "DROP TABLE DBUsers", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The new name would show in FAKonta if the failed export kept any part of its refill.
    Year().Exec("UPDATE KontaOzn SET Oznaceni = 'Nové jméno' WHERE Indx = '001'");
    const QStringList before = Web("SELECT Oznaceni FROM FAKonta ORDER BY Indx");
    try {
        Export();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains("neobsahuje tabulku DBUsers")) << e.Message().toStdString();
    }
    EXPECT_EQ(Web("SELECT Oznaceni FROM FAKonta ORDER BY Indx"), before);

    QFile other(Tmp.File("web/text.db"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not a database at all, just a text file that happens to be here");
    other.close();
    // From here the export is aimed at the text file. Answer is still true, so agreeing to the
    // question is not enough to have a foreign file replaced.
    File = other.fileName();
    EXPECT_THROW(Export(), Exception);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_TRUE(other.readAll().startsWith("not a database"));
}
