// Sessions on the server over their whole life: a connection that the server ended under a
// record being edited, the engine's bookkeeping rows of a session, and why a connection is
// refused.
#include "tests/platform/engine/EngineFixture.h"
#include "platform/data/DBTables.h"
#include "platform/engine/PgConnect.h"
#include <QTemporaryDir>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace engine;

namespace {

// The code and first message of the engine error f raises; 0 and empty when it raises none.
std::pair<int, QString> ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EEngineError& e) {
        return {e.ErrorCode(), e.Errors().first().Message};
    }
    return {0, {}};
}

class ServerSession : public EngineTest {
protected:
    void SetUp() override { UseServer(); }

    // The first answer's first value of a statement on a connection of its own.
    static QString Raw(const QString& sql)
    {
        PGconn* c = ConnectServer("test");
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        const QString out = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        PQfinish(c);
        return out;
    }

    // Ends the backend of the database's connection from another connection, as a server
    // restart or a network failure does, and waits until it is gone.
    static void TerminateBackend(Database& db)
    {
        Cursor c = db.Query("SELECT pg_backend_pid()");
        ASSERT_TRUE(c.Next());
        const QString pid = QString::number(c.Int(0));
        c.Close();
        ASSERT_EQ(Raw("SELECT pg_terminate_backend(" + pid + ")"), "t");
        for (int i = 0; i < 500 && Raw("SELECT count(*) FROM pg_stat_activity WHERE pid=" + pid) != "0"; ++i)
            QThread::msleep(10);
    }

    // Computers X and Y on one directory with the row "021" of Lide.
    struct TwoComputers {
        std::unique_ptr<Engine> X, Y;
        Database* DX = nullptr;
        Database* DY = nullptr;
        RowId Row = 0;
    };
    TwoComputers Share(const QString& dir)
    {
        TwoComputers c{NewEngine(), NewEngine()};
        c.DX = &c.X->OpenDatabase("data", dir);
        c.DX->CreateTable(Persons("Lide"));
        c.Row = c.DX->InsertRow("Lide", {"Indx", "Jmeno"}, {"021", "puvodni"}).Row;
        c.DY = &c.Y->OpenDatabase("data", dir);
        return c;
    }
    // Y edits the row and posts.
    static void EditByY(TwoComputers& c)
    {
        c.DY->LockRecord("Lide", c.Row);
        c.DY->UpdateRow("Lide", c.Row, {"Jmeno"}, {"od Y"});
        c.DY->UnlockRecord("Lide", c.Row);
    }

    // X's record dialog: the row in edit through a table, "od X" typed; then X's backend ends.
    std::unique_ptr<TTable> EditByXUntilItsBackendEnds(TwoComputers& c)
    {
        auto t = std::make_unique<TTable>(nullptr, "T_Lide", "Lide");
        t->SetEngine(c.X.get());
        t->SetDatabaseName("data");
        t->Open();
        t->Edit();
        t->FieldByName("Jmeno").SetAsString("od X");
        TerminateBackend(*c.DX);
        return t;
    }

    static QString Name(Database& db, RowId row)
    {
        Cursor c = db.Query("SELECT Jmeno FROM Lide WHERE rowid=:R", {{"R", qlonglong(row)}});
        return c.Next() ? c.Text(0) : QString("<none>");
    }
};

// X edits a row, its connection ends and is made again; Y edits the same row and posts.
// X's post never overwrites Y's change unseen, in either order of X's reconnection and Y's
// edit; its edit started again goes through.
TEST_F(ServerSession, AnEditHeldOverALostConnectionIsRefusedNotPostedOverAnother)
{
    for (const bool xReconnectsFirst : {true, false}) {
        SCOPED_TRACE(xReconnectsFirst ? "X reconnects before Y edits" : "Y edits before X reconnects");
        TwoComputers c = Share(Dir(xReconnectsFirst ? "ROK.001" : "ROK.002"));
        Database &dx = *c.DX, &dy = *c.DY;
        const RowId row = c.Row;
        dx.LockRecord("Lide", row); // X's dialog holds the row in edit
        TerminateBackend(dx);
        if (xReconnectsFirst) {
            EXPECT_EQ(Name(dx, row), "puvodni"); // X's next read reconnects
        }
        EditByY(c);

        const auto [code, why] = ErrorOf([&] { dx.UpdateRow("Lide", row, {"Jmeno"}, {"od X"}); });
        EXPECT_EQ(code, Code::RecordLocked);
        EXPECT_TRUE(why.contains("začněte ji znovu")) << qPrintable(why);
        EXPECT_EQ(ErrorOf([&] { dx.UpdateRow("Lide", row, {"Jmeno"}, {"od X"}); }).first, Code::RecordLocked);
        EXPECT_EQ(ErrorOf([&] { dx.DeleteRow("Lide", row); }).first, Code::RecordLocked);
        EXPECT_EQ(Name(dy, row), "od Y");

        // Cancelled and edited again from the stored row: the post goes through.
        dx.UnlockRecord("Lide", row);
        dx.LockRecord("Lide", row);
        EXPECT_EQ(Name(dx, row), "od Y");
        dx.UpdateRow("Lide", row, {"Jmeno"}, {"od X"});
        dx.UnlockRecord("Lide", row);
        EXPECT_EQ(Name(dy, row), "od X");
    }
}

// The same through a table, as the record dialog posts: the refused post leaves the table in
// edit with the row as stored, under a new lock, and the edit done again is posted.
TEST_F(ServerSession, ARefusedEditStartsAgainFromTheStoredRow)
{
    TwoComputers c = Share(Dir("ROK.001"));
    std::unique_ptr<TTable> edit = EditByXUntilItsBackendEnds(c);
    TTable& t = *edit;
    EditByY(c);

    EXPECT_EQ(ErrorOf([&] { t.Post(); }).first, Code::RecordLocked);
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(t.FieldByName("Jmeno").AsString(), "od Y");
    EXPECT_EQ(ErrorOf([&] { c.DY->LockRecord("Lide", c.Row); }).first, Code::RecordLocked) << "X holds it again";
    t.FieldByName("Jmeno").SetAsString("od X");
    t.Post();
    EXPECT_EQ(Name(*c.DY, c.Row), "od X");
}

// X's lock went with its connection and Y holds the row when X posts: X's edit shows the row
// as stored, each post while Y holds it is refused with what X typed kept, and once Y lets
// the row go the next post goes through; a change Y posted meanwhile is shown first, not
// overwritten. Y lets go by its release, by its post and release, or by its backend ending.
TEST_F(ServerSession, APostRefusedWhileAnotherHoldsTheRowGoesThroughOnceItIsFree)
{
    const char* ways[] = {"Y releases", "Y posts", "Y's backend ends"};
    for (int i = 0; i < 3; ++i) {
        const QByteArray way = ways[i];
        SCOPED_TRACE(way.constData());
        TwoComputers c = Share(Dir(QString("ROK.%1").arg(i + 1, 3, 10, QChar('0'))));
        std::unique_ptr<TTable> edit = EditByXUntilItsBackendEnds(c);
        TTable& t = *edit;
        c.DY->LockRecord("Lide", c.Row); // Y's dialog has the row

        EXPECT_EQ(ErrorOf([&] { t.Post(); }).first, Code::RecordLocked);
        EXPECT_EQ(t.State(), dsEdit);
        EXPECT_EQ(t.FieldByName("Jmeno").AsString(), "puvodni") << "the row as stored";
        t.FieldByName("Jmeno").SetAsString("od X");
        EXPECT_EQ(ErrorOf([&] { t.Post(); }).first, Code::RecordLocked) << "Y still has it";
        EXPECT_EQ(t.FieldByName("Jmeno").AsString(), "od X");
        EXPECT_EQ(Name(*c.DY, c.Row), "puvodni");

        if (way == "Y releases") {
            c.DY->UnlockRecord("Lide", c.Row);
        } else if (way == "Y posts") {
            c.DY->UpdateRow("Lide", c.Row, {"Jmeno"}, {"od Y"});
            c.DY->UnlockRecord("Lide", c.Row);
            const auto [code, why] = ErrorOf([&] { t.Post(); });
            EXPECT_EQ(code, Code::RecordLocked);
            EXPECT_TRUE(why.contains("změnil jiný uživatel")) << qPrintable(why);
            EXPECT_EQ(t.FieldByName("Jmeno").AsString(), "od Y");
            t.FieldByName("Jmeno").SetAsString("od X");
        } else {
            TerminateBackend(*c.DY);
        }
        EXPECT_NO_THROW(t.Post());
        EXPECT_EQ(t.State(), dsBrowse);
        EXPECT_EQ(Name(*c.DX, c.Row), "od X");
        if (way != "Y's backend ends") {
            EXPECT_NO_THROW(c.DY->LockRecord("Lide", c.Row)) << "X let it go";
        }
    }
}

// Every row a session writes into the server's bookkeeping goes when its table is released
// (a table destroyed open among them, several uses of one database at once) and at a clean
// end (its locks, its table use, its work tables' layouts).
TEST_F(ServerSession, ASessionLeavesNoBookkeepingRowsBehind)
{
    {
        auto owner = NewEngine();
        owner->OpenDatabase("data", Dir("ROK.001")).CreateTable(Persons("Lide"));
    }
    const QString counts = "SELECT (SELECT count(*) FROM _vl.use) || '|' || (SELECT count(*) FROM _vl.locks) || '|' ||"
                           " (SELECT count(*) FROM _vl.schemas) || '|' ||"
                           " (SELECT count(*) FROM _vl.tables WHERE sch NOT IN (SELECT sch FROM _vl.dirs))";
    ASSERT_EQ(Raw(counts), "0|0|0|0");
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    for (int i = 0; i < 4; ++i) { // a window's lookup table, opened and destroyed with the window
        auto t = std::make_unique<TTable>(nullptr, "T_Lide", "Lide");
        t->SetEngine(e.get());
        t->SetDatabaseName("data");
        t->Open();
        EXPECT_EQ(Raw("SELECT count(*) FROM _vl.use"), "1");
    }
    EXPECT_EQ(Raw("SELECT count(*) FROM _vl.use"), "0");

    for (int i = 0; i < 6; ++i)
        db.UseTable("Lide", false);
    EXPECT_EQ(Raw("SELECT count(*) FROM _vl.use"), "6");
    e->CloseDatabase("data");
    EXPECT_EQ(Raw("SELECT count(*) FROM _vl.use"), "0");

    Database& again = e->OpenDatabase("data2", Dir("ROK.001"));
    again.UseTable("Lide", false);
    again.LockRecord("Lide", again.InsertRow("Lide", {"Indx"}, {"001"}).Row);
    Database& temp = e->OpenDatabase("Temp", Dir("Temp"));
    temp.CreateTable(Persons("Obraty")); // a balance run's work table
    EXPECT_EQ(Raw(counts), "1|1|1|1");
    e.reset();
    EXPECT_EQ(Raw(counts), "0|0|0|0");
}

// A data set of an earlier build, whose tables write their undo by a trigger per row: a
// transaction begun under that trigger goes on, its table is given the statements' triggers
// by the next opening of its directory (not while another connection holds the table: the
// opening does not wait for it, and the table is whole as it is), and one rollback undoes
// what either kind of trigger wrote.
TEST_F(ServerSession, AnEarlierBuildsRowUndoTriggerIsReplacedWhenItsDirectoryOpens)
{
    const QString table = "\"rok.001\".lide";
    const QString triggers = "SELECT string_agg(tgname || ':' || (tgtype & 1), ',' ORDER BY tgname) FROM pg_trigger"
                             " WHERE tgrelid = '" + table + "'::regclass AND tgname LIKE '\\_vl\\_undo%'";
    const QString statements = "_vl_undo:0,_vl_undo_d:0,_vl_undo_i:0,_vl_undo_r:1";
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    db.CreateTable(Persons());
    for (int i = 0; i < 10; ++i)
        db.InsertRow("Lide", {"Indx", "Jmeno", "Castka"}, {QString::number(i), QString("Jméno %1").arg(i), qlonglong(i)});
    const QStringList before = Dump(db, "Lide");
    EXPECT_EQ(Raw(triggers), statements);
    Raw("DROP TRIGGER _vl_undo ON " + table + "; DROP TRIGGER _vl_undo_i ON " + table + "; DROP TRIGGER _vl_undo_d ON " + table
        + "; DROP TRIGGER _vl_undo_r ON " + table + "; CREATE TRIGGER _vl_undo AFTER INSERT OR UPDATE OR DELETE ON " + table
        + " FOR EACH ROW WHEN (coalesce(current_setting('vl.txn', true), '') NOT IN ('', '0')) EXECUTE FUNCTION _vl.undo_fn()");
    ASSERT_EQ(Raw(triggers), "_vl_undo:1");
    EXPECT_EQ(db.VerifyTable("Lide").Level, 0) << "the row trigger is whole";

    db.StartTransaction();
    db.Exec("UPDATE Lide SET Jmeno = 'změněno', Castka = Castka + 100 WHERE Indx < '5'");
    db.Exec("DELETE FROM Lide WHERE Indx = '9'");
    EXPECT_EQ(EngineRows(db, "undo"), 6) << "written row by row";
    {
        SCOPED_TRACE("held by another connection");
        PGconn* holder = ConnectServer("test");
        PQclear(PQexec(holder, ("BEGIN; LOCK TABLE " + table + " IN ACCESS SHARE MODE").toUtf8().constData()));
        auto other = NewEngine();
        QElapsedTimer t;
        t.start();
        other->OpenDatabase("data", Dir("ROK.001"));
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_EQ(Raw(triggers), "_vl_undo:1");
        PQfinish(holder);
    }
    auto other = NewEngine();
    Database& odb = other->OpenDatabase("data", Dir("ROK.001"));
    EXPECT_EQ(Raw(triggers), statements);
    EXPECT_EQ(odb.VerifyTable("Lide").Level, 0);

    db.Exec("UPDATE Lide SET Jmeno = 'znovu' WHERE Indx >= '3'");
    db.Exec("INSERT INTO Lide (Indx, Jmeno) SELECT 'N' || Indx, Jmeno FROM Lide WHERE Indx < '3'");
    db.Exec("DELETE FROM Lide WHERE Indx = '0'");
    // the rows changed before in the transaction (3, 4 and 0) need no further record; a
    // statement's rows go in one record
    EXPECT_EQ(EngineRows(db, "undo"), 6 + 1 + 1);
    EXPECT_EQ(Raw("SELECT sum(coalesce(cardinality(rids), 1)) FROM _vl.undo"), QString::number(6 + 4 + 3));
    db.Rollback();
    EXPECT_EQ(Dump(odb, "Lide"), before);
    EXPECT_EQ(EngineRows(db, "undo"), 0);
}

// A directory of an earlier build checks its links by a row trigger and a function per link
// and side: the old triggers stand as they are until an opening renews them (not while another
// connection holds one of the tables: all of the directory's links change at once), then the
// statements' triggers refuse and carry over as the old ones did and nothing of the old form is
// left. A checking function that no longer holds a link, or a trigger missing, is damage.
TEST_F(ServerSession, AnEarlierBuildsRowLinkTriggersAreReplacedWhenItsDirectoryOpens)
{
    const QString sch = "\"rok.001\"";
    const QString oldForm = "SELECT (SELECT count(*) FROM pg_trigger WHERE tgname LIKE '\\_vl\\_ri\\_%') || '/'"
                            " || (SELECT count(*) FROM pg_proc WHERE proname LIKE '\\_vl\\_ri\\_%')";
    const QString newForm = "SELECT string_agg(c.relname || '.' || tg.tgname, ',' ORDER BY c.relname, tg.tgname) FROM pg_trigger tg"
                            " JOIN pg_class c ON c.oid = tg.tgrelid WHERE tg.tgname ~ '^_vl_r[cp]_'";
    const QString made = "kvalif._vl_rc_kvalif_f,kvalif._vl_rc_kvalif_i,kvalif._vl_rc_kvalif_u,lide._vl_rp_lide_d,"
                         "lide._vl_rp_lide_f,lide._vl_rp_lide_r,lide._vl_rp_lide_u,mouhr._vl_rc_mouhr_f,mouhr._vl_rc_mouhr_i,"
                         "mouhr._vl_rc_mouhr_u";
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    db.CreateTable(Persons());
    TableDef pay = Payments({"Doklad"});
    pay.Links = {{"Platce", {"Indx"}, "Lide", false}};
    db.CreateTable(pay);
    TableDef qual = Payments({"Doklad"});
    qual.Name = "Kvalif";
    qual.Links = {{"Kvalifikace", {"Indx"}, "Lide", true}};
    db.CreateTable(qual);
    for (int i = 0; i < 6; ++i) {
        const QString key = QString::number(i);
        db.InsertRow("Lide", {"Indx"}, {key});
        db.InsertRow(i < 3 ? "Mouhr" : "Kvalif", {"Doklad", "Indx"}, {"D" + key, key});
    }
    ASSERT_EQ(Raw(newForm), made);
    // the earlier build's triggers, as it made them
    QString sql;
    for (const char* t : {"mouhr", "kvalif"})
        sql += QString("DROP TRIGGER _vl_rc_%1_i ON %2.%1; DROP TRIGGER _vl_rc_%1_u ON %2.%1; DROP TRIGGER _vl_rc_%1_f ON %2.%1;"
                       " DROP FUNCTION %2._vl_rc_%1();").arg(t, sch);
    for (const char* s : {"d", "u", "f", "r"})
        sql += QString("DROP TRIGGER _vl_rp_lide_%1 ON %2.lide;").arg(s, sch);
    sql += "DROP FUNCTION " + sch + "._vl_rp_lide();";
    const auto rowTrigger = [&](const QString& name, const QString& body, const QString& when) {
        sql += QString("CREATE FUNCTION %1.\"%2\"() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN IF coalesce(current_setting("
                       "'vl.replay', true), '')='1' THEN RETURN COALESCE(NEW, OLD); END IF; %3 RETURN COALESCE(NEW, OLD); END $f$;"
                       " CREATE TRIGGER \"%2\" %4 FOR EACH ROW EXECUTE FUNCTION %1.\"%2\"();").arg(sch, name, body, when);
    };
    for (const auto& [child, link, cascade] : {std::tuple{"mouhr", "Platce", false}, {"kvalif", "Kvalifikace", true}}) {
        const QString base = QString("_vl_ri_%1_1_").arg(child), c = sch + "." + child;
        const QString details = QString("EXISTS(SELECT 1 FROM %1 WHERE \"indx\"=OLD.\"indx\")").arg(c);
        rowTrigger(base + "c", QString("IF NEW.\"indx\" IS NOT NULL AND NOT EXISTS(SELECT 1 FROM %1.lide WHERE \"indx\"=NEW.\"indx\")"
                                       " THEN RAISE EXCEPTION 'vl:9733:%2'; END IF;").arg(sch, link),
                   "BEFORE INSERT OR UPDATE OF \"indx\" ON " + c);
        rowTrigger(base + "pd", QString("IF %1 THEN RAISE EXCEPTION 'vl:9734:%2'; END IF;").arg(details, link),
                   "BEFORE DELETE ON " + sch + ".lide");
        if (cascade)
            rowTrigger(base + "pu", QString("IF OLD.\"indx\" IS DISTINCT FROM NEW.\"indx\" THEN UPDATE %1 SET \"indx\"=NEW.\"indx\""
                                            " WHERE \"indx\"=OLD.\"indx\"; END IF;").arg(c),
                       "AFTER UPDATE OF \"indx\" ON " + sch + ".lide");
        else
            rowTrigger(base + "pu", QString("IF (OLD.\"indx\" IS DISTINCT FROM NEW.\"indx\") AND %1 THEN RAISE EXCEPTION"
                                            " 'vl:9734:%2'; END IF;").arg(details, link),
                       "BEFORE UPDATE OF \"indx\" ON " + sch + ".lide");
    }
    Raw(sql);
    ASSERT_EQ(Raw(oldForm), "6/6");
    ASSERT_EQ(Raw(newForm), "");
    for (const char* t : {"Lide", "Mouhr", "Kvalif"})
        EXPECT_EQ(db.VerifyTable(t).Level, 0) << t << ": the old triggers stand for the links";
    {
        SCOPED_TRACE("a table held by another connection");
        PGconn* holder = ConnectServer("test");
        PQclear(PQexec(holder, ("BEGIN; LOCK TABLE " + sch + ".kvalif IN ACCESS SHARE MODE").toUtf8().constData()));
        auto other = NewEngine();
        QElapsedTimer t;
        t.start();
        other->OpenDatabase("data", Dir("ROK.001"));
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_EQ(Raw(oldForm), "6/6");
        EXPECT_EQ(Raw(newForm), "");
        PQfinish(holder);
    }
    auto other = NewEngine();
    Database& odb = other->OpenDatabase("data", Dir("ROK.001"));
    EXPECT_EQ(Raw(oldForm), "0/0");
    EXPECT_EQ(Raw(newForm), made);
    for (const char* t : {"Lide", "Mouhr", "Kvalif"})
        EXPECT_EQ(odb.VerifyTable(t).Level, 0) << t;
    const auto error = [](const std::function<void()>& f) { return ErrorOf(f); };
    EXPECT_EQ(error([&] { odb.Exec("INSERT INTO Mouhr (Doklad, Indx) SELECT 'N' || Doklad, 'X' || Indx FROM Mouhr"); }),
              std::make_pair(int(Code::MasterMissing), QString("Záznam, na který odkazuje vazba Platce, neexistuje.")));
    EXPECT_EQ(error([&] { odb.Exec("DELETE FROM Lide"); }),
              std::make_pair(int(Code::MasterHasDetails), QString("Záznam má podřízené záznamy (vazba Kvalifikace).")));
    EXPECT_EQ(error([&] { odb.Exec("UPDATE Lide SET Indx = 'K' || Indx WHERE Indx < '3'"); }),
              std::make_pair(int(Code::MasterHasDetails), QString("Záznam má podřízené záznamy (vazba Platce).")));
    EXPECT_EQ(odb.Exec("UPDATE Lide SET Indx = 'K' || Indx WHERE Indx >= '3'"), 3);
    EXPECT_EQ(Raw("SELECT string_agg(\"indx\", ',' ORDER BY \"indx\") FROM " + sch + ".kvalif"), "K3,K4,K5");

    // damage: a checking function without the link, a trigger missing
    Raw("CREATE OR REPLACE FUNCTION " + sch + "._vl_rp_lide() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN RETURN NULL; END $f$");
    TableCheck check = odb.VerifyTable("Mouhr");
    EXPECT_EQ(check.Level, 3);
    EXPECT_TRUE(check.Detail.contains("_vl_rp_lide")) << qPrintable(check.Detail);
    Raw("DROP TRIGGER _vl_rc_kvalif_i ON " + sch + ".kvalif");
    check = odb.VerifyTable("Kvalif");
    EXPECT_EQ(check.Level, 3);
    EXPECT_TRUE(check.Detail.contains("_vl_rc_kvalif_i")) << qPrintable(check.Detail);
}

// Computer Y has a list open and a balance run's work table when its backend ends; Z acts
// before or after Y's next action made the connection again. Either way Y is registered again
// before its action runs, so a restore asked for afterwards finds the data in use; where Z
// had taken Y for ended, Y counts the loss and its open list reads its rows again. Once all
// end, no work schema is left, nor one an ended session left unlisted.
TEST_F(ServerSession, ASessionIsRegisteredAgainWhenItsConnectionIsMadeAgain)
{
    const QString tempSchemas = "SELECT count(*) FROM pg_namespace WHERE nspname LIKE '\\_vl\\_temp\\_%'";
    for (const bool yFirst : {true, false}) {
        SCOPED_TRACE(yFirst ? "Y acts first" : "Z acts first");
        const QString dir = Dir(yFirst ? "ROK.001" : "ROK.002");
        {
            auto y = NewEngine();
            Database& dy = y->OpenDatabase("data", dir);
            dy.CreateTable(Persons("Konta"));
            dy.InsertRow("Konta", {"Indx"}, {"001"});
            auto konta = std::make_unique<TTable>(nullptr, "T_Konta", "Konta");
            konta->SetEngine(y.get());
            konta->SetDatabaseName("data");
            konta->Open();
            Database& temp = y->OpenDatabase("Temp", Dir("Temp"));
            temp.CreateTable(Persons("Obraty"));
            TerminateBackend(dy);
            const auto yReads = [&dy] {
                Cursor c = dy.Query("SELECT count(*) FROM Konta");
                return c.Next() ? c.Int(0) : -1;
            };

            auto z = NewEngine();
            const auto zActs = [&] { z->OpenDatabase("data", dir).InsertRow("Konta", {"Indx"}, {"002"}); };
            if (yFirst) {
                EXPECT_EQ(yReads(), 1); // made again and registered again before the read
                zActs();
                EXPECT_EQ(y->RegistrationLosses(), 0);
            } else {
                zActs(); // takes Y for ended: its table use and work schema go
                EXPECT_EQ(Raw("SELECT count(*) FROM _vl.use"), "0");
                EXPECT_EQ(Raw(tempSchemas), "0");
                EXPECT_EQ(yReads(), 2);
                EXPECT_EQ(y->RegistrationLosses(), 1);
                EXPECT_EQ(konta->RecordCount(), 1);
                QCoreApplication::processEvents(); // the list reads its rows at the next turn
                EXPECT_EQ(konta->RecordCount(), 2);
                EXPECT_TRUE(temp.TableNames().isEmpty()) << "the work tables went with the schema";
                temp.CreateTable(Persons("Obraty")); // the next balance run makes them again
            }
            EXPECT_EQ(Raw("SELECT count(*) FROM _vl.use"), "1");
            EXPECT_EQ(Raw(tempSchemas), "1");

            auto w = NewEngine(); // the computer that would restore
            EXPECT_TRUE(w->ServerInUse(dir)) << "Y works";
            konta.reset();
            y.reset();
            EXPECT_FALSE(w->ServerInUse(dir)) << "Y has ended";
        }
        EXPECT_EQ(Raw(tempSchemas), "0");
        EXPECT_EQ(Raw("SELECT count(*) FROM _vl.use"), "0");
        EXPECT_EQ(Raw("SELECT count(*) FROM _vl.schemas"), "0");
    }
    // A work schema nobody lists goes when the next session starts.
    Raw("CREATE SCHEMA _vl_temp_0123456789abcdef");
    ASSERT_EQ(Raw(tempSchemas), "1");
    auto next = NewEngine();
    next->OpenDatabase("data", Dir("ROK.001")).TableNames();
    EXPECT_EQ(Raw(tempSchemas), "0");
}

// Whatever the server refuses reaches the user as a Czech sentence naming what failed and on
// which table; the server's own text (and its SQLSTATE) follows only as a detail.
TEST_F(ServerSession, ServerErrorsSayInCzechWhatFailed)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    db.CreateTable(Persons("Lide"));
    db.InsertRow("Lide", {"Indx", "Castka"}, {"001", qlonglong(5)});
    const struct {
        const char* Sql;
        QString Says;
        const char* Server;
    } cases[] = {
        {"SELECT Nic FROM Lide", "Čtení dat (tabulka Lide) se na databázovém serveru nezdařilo: pole nic neexistuje.",
         "does not exist"},
        {"SELECT Castka / 0 FROM Lide", "Čtení dat (tabulka Lide) se na databázovém serveru nezdařilo: dělení nulou.",
         "division by zero"},
        {"SELECT Neznama(Indx) FROM Lide", "neznámá funkce nebo operace", "does not exist"},
        {"UPDATE Lide SET Castka = 'abc'", "Uložení změny záznamu (tabulka Lide) se na databázovém serveru nezdařilo:"
                                           " hodnota nemá správný typ.", "invalid input syntax"},
        {"DELETE FROM Lide WHERE", "Smazání záznamů (tabulka Lide) se na databázovém serveru nezdařilo: příkaz je chybně"
                                   " zapsán.", "syntax error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        try {
            if (QByteArray(c.Sql).startsWith("SELECT"))
                db.Query(c.Sql).Next();
            else
                db.Exec(c.Sql);
            ADD_FAILURE() << "not refused";
        } catch (const EEngineError& x) {
            ASSERT_GE(x.ErrorCount(), 2);
            const QString says = x.Errors()[0].Message, detail = x.Errors()[1].Message;
            EXPECT_TRUE(says.contains(c.Says)) << qPrintable(says);
            EXPECT_FALSE(says.contains(c.Server)) << "the server's words are a detail";
            EXPECT_TRUE(detail.contains(c.Server) && detail.contains("SQLSTATE")) << qPrintable(detail);
        }
    }
    EXPECT_NO_THROW(db.Query("SELECT count(*) FROM Lide").Next()) << "the connection goes on";
}

// An interactive step waits for an answer within AnswerMs; long maintenance (a year closing,
// a restore, a backup) within its own limit, and a connection given up is made again then.
TEST_F(ServerSession, LongMaintenanceWaitsWithinItsOwnLimit)
{
    ServerSettings s = ServerSettingsOf("test");
    s.AnswerMs = 200;
    SetServer("test", s);
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    const auto slowStep = [&db] { db.Query("SELECT pg_sleep(0.6)").Next(); };
    const auto [code, why] = ErrorOf(slowStep);
    EXPECT_EQ(code, Code::DatabaseMissing);
    EXPECT_TRUE(why.contains("server neodpovídá")) << qPrintable(why);
    {
        const LongServerWork closing;
        EXPECT_EQ(ErrorOf(slowStep).first, 0);
    }
    EXPECT_EQ(ErrorOf(slowStep).first, Code::DatabaseMissing);
}

// Opening a directory that is not there makes nothing (a login's look at a year that has no
// directory yet); the directory's first table makes it.
TEST_F(ServerSession, OpeningAMissingDirectoryMakesNone)
{
    auto e = NewEngine();
    Database& year = e->OpenDatabase("data", Dir("ROK.002"));
    EXPECT_TRUE(year.TableNames().isEmpty());
    EXPECT_FALSE(year.TableExists("Lide"));
    e->CloseDatabase("data");
    EXPECT_FALSE(ServerDirectories("test").contains("ROK.002"));
    EXPECT_FALSE(e->ServerDirectoryExists(Dir("ROK.002")));

    e->OpenDatabase("data2", Dir("ROK.002")).CreateTable(Persons("Lide"));
    EXPECT_TRUE(ServerDirectories("test").contains("ROK.002"));
    EXPECT_TRUE(e->ServerDirectoryExists(Dir("ROK.002")));
}

// A server of its own on a Unix socket that answers every connection the same way: the
// bytes after the start packet (an authentication request, an error), then the bytes after
// the client's password message, then it closes the connection.
class ScriptedServer {
public:
    ScriptedServer(const QString& folder, QByteArray first, QByteArray afterPassword = {})
        : First(std::move(first)), AfterPassword(std::move(afterPassword))
    {
        Listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray path = (folder + "/.s.PGSQL.5432").toUtf8();
        qstrncpy(a.sun_path, path.constData(), sizeof a.sun_path);
        if (::bind(Listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(Listener, 4) != 0)
            ADD_FAILURE() << "no socket " << path.constData();
        Thread = std::thread([this] { Serve(); });
    }
    ~ScriptedServer()
    {
        ::shutdown(Listener, SHUT_RDWR);
        ::close(Listener);
        Thread.join();
    }

    // An error answer of the protocol: severity, code, message.
    static QByteArray Error(const char* code, const char* message)
    {
        QByteArray fields = QByteArray("SFATAL") + '\0' + "VFATAL" + '\0' + 'C' + code + '\0' + 'M' + message + '\0' + '\0';
        return Message('E', fields);
    }
    static QByteArray CleartextPasswordRequest() { return Message('R', QByteArray("\0\0\0\3", 4)); }

private:
    static QByteArray Message(char type, const QByteArray& body)
    {
        QByteArray m(1, type);
        const quint32 n = quint32(body.size() + 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            m += char((n >> shift) & 0xff);
        return m + body;
    }
    static bool ReadMessage(int fd, bool typed)
    {
        unsigned char head[5];
        const int headSize = typed ? 5 : 4;
        if (::recv(fd, head, size_t(headSize), MSG_WAITALL) != headSize)
            return false;
        const unsigned char* len = typed ? head + 1 : head;
        int rest = int((quint32(len[0]) << 24) | (quint32(len[1]) << 16) | (quint32(len[2]) << 8) | quint32(len[3])) - 4;
        char buffer[4096];
        while (rest > 0) {
            const ssize_t got = ::recv(fd, buffer, size_t(std::min(rest, int(sizeof buffer))), 0);
            if (got <= 0)
                return false;
            rest -= int(got);
        }
        return true;
    }
    void Serve()
    {
        for (;;) {
            const int fd = ::accept(Listener, nullptr, nullptr);
            if (fd < 0)
                return;
            if (ReadMessage(fd, false) && ::send(fd, First.constData(), size_t(First.size()), MSG_NOSIGNAL) >= 0
                && !AfterPassword.isEmpty() && ReadMessage(fd, true))
                ::send(fd, AfterPassword.constData(), size_t(AfterPassword.size()), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    QByteArray First, AfterPassword;
    int Listener = -1;
    std::thread Thread;
};

// Why the server or the client library refused a connection, in Czech: a wrong password, no
// password at hand, a server starting or ending the connection at once (an unknown user is
// the real server's answer, in ServerConnectionRefusalSaysWhy).
TEST_F(ServerSession, ARefusedConnectionSaysWhyInCzech)
{
    struct Case {
        const char* What;
        QByteArray First, AfterPassword;
        QString Password, Says;
    } cases[] = {
        {"wrong password", ScriptedServer::CleartextPasswordRequest(),
         ScriptedServer::Error("28P01", "password authentication failed for user \"pilot\""), "spatne",
         "chybné heslo nebo uživatel pilot"},
        {"no password", ScriptedServer::CleartextPasswordRequest(), {}, {}, "žádné nebylo zadáno (ani v souboru .pgpass)"},
        {"starting", ScriptedServer::Error("57P03", "the database system is starting up"), {}, {}, "server se právě spouští"},
        {"closed at once", {}, {}, {}, "server se právě spouští"},
    };
    const QByteArray passFile = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", Tmp.File("zadny.pgpass").toUtf8()); // none of the user's own
    // the sockets in a folder whose path fits a socket's, whatever TMPDIR is
    QTemporaryDir sockets(vltest::SocketFolderBase() + "/vlss-XXXXXX");
    ASSERT_TRUE(sockets.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QString folder = sockets.filePath(QString("server-%1").arg(&c - cases));
        QDir().mkpath(folder);
        ScriptedServer server(folder, c.First, c.AfterPassword);
        ServerSettings s;
        s.Host = folder;
        s.DatabaseName = "klub";
        s.User = "pilot";
        s.Password = c.Password;
        s.SslMode = "disable";
        try {
            PQfinish(ConnectServer(s));
            ADD_FAILURE() << "connected";
        } catch (const EEngineError& e) {
            EXPECT_EQ(e.ErrorCode(), Code::DatabaseMissing);
            EXPECT_TRUE(e.Errors().first().Message.contains(c.Says)) << qPrintable(e.Errors().first().Message);
            EXPECT_GE(e.ErrorCount(), 2) << "the library's own text follows";
        }
    }
    if (passFile.isNull())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", passFile);
}

// The reason comes from how far the connection came and the server's code, never from a text
// (libpq's texts follow LC_MESSAGES, the server's its lc_messages).
TEST(ServerRefusalReason, FollowsTheServersCodeAndHowFarTheConnectionCame)
{
    const auto outcome = [](const char* state, bool reached, bool closed = false, bool timedOut = false, bool password = false) {
        PgConnectOutcome o;
        o.SqlState = QString::fromLatin1(state);
        o.Reached = reached;
        o.PeerClosed = closed;
        o.TimedOut = timedOut;
        o.NeedsPassword = password;
        o.Text = "Verbindung zum Server fehlgeschlagen"; // any language: not read
        return o;
    };
    const QString starting = "server se právě spouští nebo zastavuje, zkuste to za chvíli znovu.";
    const struct { const char* What; PgConnectOutcome O; QString Reason; } cases[] = {
        {"wrong password", outcome("28P01", true), "chybné heslo nebo uživatel pilot."},
        {"unknown or barred user", outcome("28000", true), "uživatel pilot na serveru neexistuje nebo jej server nepřijal."},
        {"no database", outcome("3D000", true), "databáze klub na serveru neexistuje."},
        {"starting up", outcome("57P03", true), starting},
        {"shut down by its administrator", outcome("57P01", true), starting},
        {"too many connections", outcome("53300", true), "server připojení odmítl."},
        {"no right to connect", outcome("42501", true), "server připojení odmítl."},
        {"asks a password none was given", outcome("", true, false, false, true),
         "server chce heslo uživatele pilot a žádné nebylo zadáno (ani v souboru .pgpass)."},
        {"no socket, refused, no such host", outcome("", false), "server není dostupný."},
        {"connected, no answer in time", outcome("", true, false, true), "server není dostupný."},
        {"connected, closed unanswered", outcome("", true, true), starting},
        {"connected, no common protocol (TLS required)", outcome("", true), "server připojení odmítl."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PgConnectReason(c.O, "pilot", "klub"), c.Reason) << c.What;
}

} // namespace
