// The child side of the tests that need a second process.
#include "platform/engine/Connection.h"
#include "platform/engine/Engine.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include "platform/engine/PgStore.h"
#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace engine;

TEST(EngineChild, Run)
{
    const QByteArray action = qgetenv("VL_ENGINE_CHILD");
    if (action.isEmpty())
        GTEST_SKIP() << "started by other tests only";
    const QString pg = QString::fromLocal8Bit(qgetenv("VL_ENGINE_PG"));
    if (!pg.isEmpty()) {
        ServerSettings s;
        s.Host = pg.section('|', 0, 0);
        s.DatabaseName = pg.section('|', 1);
        s.User = "postgres";
        SetServer("test", s);
    }
    if (action == "read-only-data") { // opens a session on a network directory in a read-only folder
        // as root: a read-only view of the folder for this process alone; else its rights,
        // which the parent took away
        const QByteArray data = QFile::encodeName(QString::fromLocal8Bit(qgetenv("VL_ENGINE_DIR")));
        if (geteuid() == 0
            && (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || mount(data.constData(), data.constData(), nullptr, MS_BIND, nullptr) != 0
                || mount(nullptr, data.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)) {
            std::printf("NOT READ-ONLY\n");
            return;
        }
        Engine ro;
        ro.GetSession().SetNetDir(QString::fromLocal8Bit(qgetenv("VL_ENGINE_NET")));
        try {
            ro.GetSession().Open();
            std::printf("OPENED\n");
        } catch (const EEngineError& error) {
            std::printf("MESSAGE %s\n", error.Message().toUtf8().constData());
        }
        std::fflush(stdout);
        return;
    }
    if (action == "full-disk") { // repairs, or opens, a copy of a data file on a small disk with little room left
        const QByteArray mnt = QFile::encodeName(QString::fromLocal8Bit(qgetenv("VL_ENGINE_MNT")));
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", mnt.constData(), "tmpfs", 0, "size=16m") != 0) {
            std::printf("NO TMPFS\n");
            return;
        }
        const QString dir = QFile::decodeName(mnt) + "/ROK.001", file = dir + "/" + TablesFileName;
        QDir().mkpath(dir);
        QFile::copy(QString::fromLocal8Bit(qgetenv("VL_ENGINE_DIR")) + "/" + TablesFileName, file);
        const auto digest = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = digest();
        {
            QFile filler(QFile::decodeName(mnt) + "/plno");
            filler.open(QIODevice::WriteOnly);
            const QByteArray block(64 * 1024, 'x');
            const qint64 leave = qgetenv("VL_ENGINE_EXTRA").toLongLong();
            for (qint64 free = FreeBytes(dir); free - block.size() >= leave; free -= block.size())
                if (filler.write(block) != block.size() || !filler.flush())
                    break;
            if (const qint64 rest = FreeBytes(dir) - leave; rest > 0)
                filler.write(QByteArray(rest, 'x'));
        }
        Engine e;
        e.GetSession().SetNetDir(QString::fromLocal8Bit(qgetenv("VL_ENGINE_NET")));
        try {
            e.GetSession().Open();
            if (qgetenv("VL_ENGINE_STEP") == "open")
                e.OpenDatabase("data", dir).TableNames();
            else
                Database::RebuildDirectory(e, dir, {}, {});
            std::printf("DONE\n");
        } catch (const EEngineError& error) {
            std::printf("MESSAGE %s\n", error.Errors().first().Message.toUtf8().constData());
            std::printf("%s\n", digest() == before ? "SAME" : "CHANGED");
        }
        std::fflush(stdout);
        return;
    }
    if (action == "unwritable") { // a user other than root opens the data and saves a row
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            std::printf("NO USER\n");
            return;
        }
        Engine user;
        try {
            user.GetSession().SetNetDir(QString::fromLocal8Bit(qgetenv("VL_ENGINE_NET")));
            user.GetSession().Open();
            Database& db = user.OpenDatabase("data", QString::fromLocal8Bit(qgetenv("VL_ENGINE_DIR")));
            db.InsertRow("Lide", {"Indx", "Jmeno"}, {"999", "nový"});
            std::printf("SAVED\n");
        } catch (const EEngineError& error) {
            std::printf("MESSAGE %s\n", error.Message().toUtf8().constData());
        }
        std::fflush(stdout);
        return;
    }
    const auto ready = [] {
        std::printf("READY\n");
        std::fflush(stdout);
    };
    if (action == "static-exit") { // ends with an engine of static lifetime still connected, in a transaction
        static Engine kept; // made before anything the engine keeps for the process
        kept.GetSession().SetNetDir(QString::fromLocal8Bit(qgetenv("VL_ENGINE_NET")));
        kept.GetSession().Open();
        Database& db = kept.OpenDatabase("data", QString::fromLocal8Bit(qgetenv("VL_ENGINE_DIR")));
        db.StartTransaction();
        TableDef exit;
        exit.Name = "Exit";
        exit.Fields = {{"Indx", FieldType::String, 5, true}};
        db.CreateTable(exit);
        db.InsertRow("Lide", {"Indx", "Jmeno"}, {"X1", "nedokončený"});
        db.GetTableDef("Lide");
        ready();
        return; // the process ends with it: its destructor closes the session
    }
    Engine e;
    e.GetSession().SetNetDir(QString::fromLocal8Bit(qgetenv("VL_ENGINE_NET")));
    e.GetSession().Open();
    Database& db = e.OpenDatabase("data", QString::fromLocal8Bit(qgetenv("VL_ENGINE_DIR")));
    const QString extra = QString::fromLocal8Bit(qgetenv("VL_ENGINE_EXTRA"));
    if (action == "txn-kill") { // dies in the middle of a transaction
        db.StartTransaction();
        for (int i = 0; i < 50; ++i)
            db.InsertRow("Lide", {"Indx", "Jmeno"}, {QString("N%1").arg(i), "nový"});
        db.Exec("UPDATE Lide SET Jmeno = 'změněno', Foto = NULL WHERE Indx = '001'");
        db.Exec("DELETE FROM \"Lide.DB\" WHERE Indx = '002'");
        db.LockRecord("Lide", db.FindRow("Lide", {"003"}));
        ready();
        QThread::sleep(60);
    } else if (action == "payers-kill") { // a flight's two payer rows, then killed before the commit
        db.StartTransaction();
        db.InsertRow("Lide", {"Indx", "Jmeno", "Castka"}, {"P1", "plátce 1", qlonglong(-2880000)});
        db.InsertRow("Lide", {"Indx", "Jmeno", "Castka"}, {"P2", "plátce 2", qlonglong(-720000)});
        QCoreApplication::processEvents(); // as the dialog waits for OK
        ready();
        QThread::sleep(60);
    } else if (action == "restore-kill") { // killed while its restore puts the copies in place
        e.CloseDatabase("data");
        e.RestoreServerDirectories({extra}, {QString::fromLocal8Bit(qgetenv("VL_ENGINE_DIR"))}, [&](const QString&) {
            ready();
            QThread::sleep(60);
        });
    } else if (action == "commit-kill") { // dies right after Commit returned
        db.StartTransaction();
        db.InsertRow("Lide", {"Indx"}, {"C1"});
        db.InsertRow("Lide", {"Indx"}, {"C2"});
        db.Commit();
        ready();
        QThread::sleep(60);
    } else if (action == "dialog-commit-kill") { // the event loop ran between the post and the commit
        db.StartTransaction();
        db.InsertRow("Lide", {"Indx"}, {"D1"});
        db.UpdateRow("Lide", db.FindRow("Lide", {"001"}), {"Jmeno"}, {"změněno"});
        QCoreApplication::processEvents();
        db.Commit();
        ready();
        QThread::sleep(60);
    } else if (action == "statements-commit-kill") { // many committed, the last one open
        for (int i = 0; i < 600; ++i) {
            db.StartTransaction();
            db.Exec("INSERT INTO Lide(Indx) VALUES(:I)", {{"I", QString("S%1").arg(i, 3, 10, QChar('0'))}});
            db.Commit();
        }
        db.StartTransaction();
        db.Exec("INSERT INTO Lide(Indx) VALUES('OPEN')");
        ready();
        QThread::sleep(60);
    } else if (action == "wal-kill") { // writes a file through the engine's VFS, dies without closing it
        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(extra).constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, EngineVfs());
        // a small page cache: the big transaction spills pages into the WAL and then writes
        // some of them again before its commit
        const char* big = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=20;"
                          "PRAGMA wal_autocheckpoint=0; CREATE TABLE t(id INTEGER PRIMARY KEY, k INTEGER, b BLOB);"
                          "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 300)"
                          " INSERT INTO t SELECT i, i, zeroblob(3000) FROM n;"
                          "UPDATE t SET k = k + 1000 WHERE id <= 30; COMMIT;";
        bool ok = sqlite3_exec(raw, big, nullptr, nullptr, nullptr) == SQLITE_OK;
        for (int i = 301; ok && i <= 400; ++i)
            ok = sqlite3_exec(raw, QString("INSERT INTO t VALUES(%1, %1, x'00')").arg(i).toUtf8().constData(), nullptr,
                              nullptr, nullptr) == SQLITE_OK;
        if (ok)
            ready();
        QThread::sleep(60);
    } else if (action == "open-write-kill") { // dies with its last write not yet committed in SQLite
        db.StartTransaction();
        db.InsertRow("Lide", {"Indx"}, {"O1"});
        db.UpdateRow("Lide", db.FindRow("Lide", {"001"}), {"Jmeno"}, {"změněno"});
        ready();
        QThread::sleep(60);
    } else if (action == "first-write-kill") { // a document of one row, killed before its commit
        db.StartTransaction();
        db.InsertRow("Lide", {"Indx"}, {"F1"});
        ready();
        QThread::sleep(60);
    } else if (action == "dialog-first-write-kill") { // the same, the event loop ran after the row
        db.StartTransaction();
        db.InsertRow("Lide", {"Indx"}, {"F1"});
        QCoreApplication::processEvents();
        ready();
        QThread::sleep(60);
    } else if (action == "loop-open-write-kill") { // alone, the event loop runs with its last write open
        db.StartTransaction();
        db.InsertRow("Lide", {"Indx"}, {"L1"});
        db.UpdateRow("Lide", db.FindRow("Lide", {"001"}), {"Jmeno"}, {"změněno"});
        QEventLoop loop;
        QTimer::singleShot(150, &loop, &QEventLoop::quit);
        loop.exec();
        ready();
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    } else if (action == "post-compute") { // posts, then computes without an event loop until the go file is there
        const QString go = extra.section('|', 1);
        while (extra.section('|', 0, 0) == "alone" && e.GetSession().OthersLive()) // posts alone: the parent's session goes first
            QThread::msleep(5);
        db.StartTransaction();
        db.InsertRow("Lide", {"Indx"}, {"K1"});
        db.UpdateRow("Lide", db.FindRow("Lide", {"001"}), {"Jmeno"}, {"počítá"});
        ready();
        QElapsedTimer t; // gives up after a minute, so a parent that waits for it is not kept for good
        t.start();
        volatile uint64_t sum = 0;
        while (!QFile::exists(go) && t.elapsed() < 60000)
            sum = sum + 1;
        const bool released = QFile::exists(go);
        db.Commit();
        std::printf(released ? "DONE\n" : "DONE, no go\n");
        std::fflush(stdout);
    } else if (action == "lock-hold") {
        db.LockRecord("Lide", extra.toLongLong());
        ready();
        QThread::sleep(60);
    } else if (action == "use") { // a plain table open while another process has a write open
        db.ReleaseTable(db.UseTable("Lide"));
        ready();
    } else if (action == "post-1000") { // waits for the go file, then posts 1,000 documents of one row
        ready();
        const QString go = extra.section('|', 1);
        while (!QFile::exists(go))
            QThread::msleep(5);
        for (int i = 0; i < 1000; ++i) {
            db.StartTransaction();
            db.InsertRow("Lide", {"Indx", "Jmeno"}, {extra.section('|', 0, 0) + QString::number(i), "souběžně"});
            db.Commit();
        }
        std::printf("DONE\n");
        std::fflush(stdout);
    } else if (action == "rebuild-kill") { // killed at a step of the rebuild's swap of files
        RebuildSwapStep = [&](const char* step) {
            if (extra == QLatin1String(step))
                ::kill(::getpid(), SIGKILL);
        };
        db.Rebuild();
        std::printf("DONE\n");
        std::fflush(stdout);
    } else if (action == "write") { // a short transaction of its own on "data1"
        Database& d1 = e.OpenDatabase("data1", db.Path());
        d1.StartTransaction();
        d1.InsertRow("Lide", {"Indx", "Jmeno"}, {extra, "z druhého procesu"});
        d1.Commit();
        ready();
    }
}
