#pragma once
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include "tests/support/PgTest.h"
#include "tests/support/TestSupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <csignal>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Engines of their own (each one session) on folders of a temporary directory; child
// processes are this test program run with VL_ENGINE_CHILD set (see EngineChild.Run).
class EngineTest : public ::testing::Test {
protected:
    vltest::TempDir Tmp;
    // Directories are schemas of a fresh database on the suite's PostgreSQL server.
    bool OnServer = false;
    QString ServerDb;

    void UseServer()
    {
        QString error;
        const QString folder = vltest::PgServerFolder(&error);
        ASSERT_FALSE(folder.isEmpty()) << qPrintable(error);
        ServerDb = vltest::NewPgDatabase();
        ASSERT_FALSE(ServerDb.isEmpty());
        engine::ServerSettings s;
        s.Host = folder;
        s.DatabaseName = ServerDb;
        s.User = vltest::PgTestUser();
        engine::SetServer("test", s);
        OnServer = true;
    }

    QString Dir(const QString& name)
    {
        if (OnServer)
            return engine::ServerPath("test", name);
        QDir().mkpath(Tmp.File(name));
        return Tmp.File(name);
    }

    // Rows of the engine's own tables: "undo", "locks" or "use".
    static int64_t EngineRows(engine::Database& db, const QString& what, const QString& exceptSession = QString())
    {
        const QString table = db.IsOnServer() ? "_vl." + what : "_vl_" + what;
        engine::Cursor c = exceptSession.isEmpty()
            ? db.Query("SELECT count(*) FROM " + table)
            : db.Query("SELECT count(*) FROM " + table + " WHERE session <> :S", {{"S", exceptSession}});
        return c.Next() ? c.Int(0) : -1;
    }
    QString NetDir() { return Dir("Net"); }

    std::unique_ptr<engine::Engine> NewEngine()
    {
        auto e = std::make_unique<engine::Engine>();
        e->GetSession().SetNetDir(NetDir());
        e->GetSession().Open();
        return e;
    }

    static engine::TableDef Persons(const QString& name = "Lide")
    {
        using engine::FieldType;
        engine::TableDef d;
        d.Name = name;
        d.Fields = {{"Indx", FieldType::String, 5, true},
                    {"Jmeno", FieldType::String, 30},
                    {"Castka", FieldType::Currency},
                    {"Datum", FieldType::Date},
                    {"Clen", FieldType::Boolean},
                    {"Foto", FieldType::Blob}};
        d.PrimaryKey = {"Indx"};
        return d;
    }

    // Rows of documents naming a row of Persons (Indx) with an amount, keyed as given.
    static engine::TableDef Payments(const QStringList& key)
    {
        using engine::FieldType;
        engine::TableDef d;
        d.Name = "Mouhr";
        d.Fields = {{"Doklad", FieldType::String, 10, true}, {"Indx", FieldType::String, 5}, {"Cena", FieldType::Currency}};
        d.PrimaryKey = key;
        return d;
    }

    // Rows as text, in key order, for exact comparisons.
    static QStringList Dump(engine::Database& db, const QString& table)
    {
        QStringList out;
        engine::Cursor c = db.Query("SELECT rowid, * FROM " + table + " ORDER BY rowid");
        while (c.Next()) {
            QStringList row;
            for (int i = 0; i < c.ColumnCount(); ++i)
                row << (c.IsNull(i) ? QString("<null>") : c.Value(i).toString() + (c.ColumnType(i) == engine::FieldType::Blob ? c.Blob(i).toHex() : QByteArray()));
            out << row.join('|');
        }
        return out;
    }

    // Runs an event loop (as a dialog waiting for the user does) until done() or ms elapsed.
    static bool RunLoopUntil(const std::function<bool()>& done, int ms)
    {
        QEventLoop loop;
        QElapsedTimer t;
        t.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (done() || t.elapsed() > ms)
                loop.quit();
        });
        tick.start(5);
        if (!done())
            loop.exec();
        return done();
    }
    static bool FinishedInLoop(QProcess& p, int ms)
    {
        return RunLoopUntil([&p] { return p.state() == QProcess::NotRunning; }, ms);
    }

    // Kills the child at once and waits for its end.
    static void KillChild(QProcess& p)
    {
        if (p.processId() > 0) // a child that ended already has no id: kill(0) would hit the whole group
            ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(5000);
    }

    // Starts a child with an action; waits for its "READY" line, in an event loop with
    // inLoop, else blocked.
    std::unique_ptr<QProcess> StartChild(const QString& action, const QString& dir, const QString& extra = {},
                                         bool inLoop = false)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VL_ENGINE_CHILD", action);
        env.insert("VL_ENGINE_DIR", dir);
        env.insert("VL_ENGINE_NET", NetDir());
        env.insert("VL_ENGINE_EXTRA", extra);
        if (OnServer)
            env.insert("VL_ENGINE_PG", engine::ServerSettingsOf("test").Host + '|' + ServerDb);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EngineChild.Run"});
        EXPECT_TRUE(p->waitForStarted(10000));
        QByteArray out;
        if (inLoop) {
            RunLoopUntil([&] {
                out += p->readAllStandardOutput();
                return out.contains("READY") || p->state() == QProcess::NotRunning;
            }, 20000);
            out += p->readAllStandardOutput();
        }
        while (!out.contains("READY") && p->waitForReadyRead(20000))
            out += p->readAllStandardOutput();
        EXPECT_TRUE(out.contains("READY")) << out.constData() << p->readAllStandardError().constData();
        return p;
    }
};

// The tests that hold on both storages: SQLite files and PostgreSQL schemas.
class StorageTest : public EngineTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (GetParam())
            UseServer();
    }
};

inline std::string StorageName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "PostgreSQL" : "SQLite";
}
