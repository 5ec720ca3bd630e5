#pragma once
#include "platform/engine/Engine.h"
#include "tests/support/TestSupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

// Engines of their own (each one session) on folders of a temporary directory; child
// processes are this test program run with VL_ENGINE_CHILD set (see EngineChild.Run).
class EngineTest : public ::testing::Test {
protected:
    vltest::TempDir Tmp;

    QString Dir(const QString& name)
    {
        QDir().mkpath(Tmp.File(name));
        return Tmp.File(name);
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

    // Starts a child with an action; waits for its "READY" line.
    std::unique_ptr<QProcess> StartChild(const QString& action, const QString& dir, const QString& extra = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VL_ENGINE_CHILD", action);
        env.insert("VL_ENGINE_DIR", dir);
        env.insert("VL_ENGINE_NET", NetDir());
        env.insert("VL_ENGINE_EXTRA", extra);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EngineChild.Run"});
        EXPECT_TRUE(p->waitForStarted(10000));
        QByteArray out;
        while (!out.contains("READY") && p->waitForReadyRead(20000))
            out += p->readAllStandardOutput();
        EXPECT_TRUE(out.contains("READY")) << out.constData() << p->readAllStandardError().constData();
        return p;
    }
};
