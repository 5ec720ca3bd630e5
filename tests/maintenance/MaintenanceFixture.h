#pragma once
// A new data set with a small club, and the program's controller running on it.
#include "core/Databases.h"
#include "core/Settings.h"
#include "core/u_InstanceParams.h"
#include "core/u_Main.h"
#include "framework/NewDataSet.h"
#include "maintenance/DirectoryFiles.h"
#include "tests/support/AgendaRegistration.h"
#include "maintenance/u_DBOperations.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "tests/core/shell/ShellTestSupport.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/support/PgTest.h"
#include "tests/support/TestStorage.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

// The engine's session opened (its network folder in tmp) and the agendas' year tables
// registered, for tests that work on bare directories.
inline engine::Engine& OpenEngineWithYearTables(const vltest::TempDir& tmp)
{
    engine::Engine& e = engine::Engine::Default();
    if (!e.GetSession().IsOpen()) {
        QDir().mkpath(tmp.File("Net"));
        e.GetSession().SetNetDir(tmp.File("Net"));
    }
    vltest::RegisterAgendas();
    return e;
}

// A small club of one year with its fleet, stock and flights.
inline TClubSize SmallYearClub()
{
    TClubSize s{12, 2, 3, 1};
    s.Gliders = 2;
    s.TowPlanes = 1;
    s.Ultralights = 1;
    s.Stocks = 1;
    s.Supplies = 3;
    s.Flights = 30;
    return s;
}

// What the new-year dialog hands the closing: no dual currency, euros, rounding to tenths.
inline std::unique_ptr<TInstanceParams> NewYearDialogParams()
{
    auto p = std::make_unique<TInstanceParams>();
    p->AddParam(ParamType::Boolean, "UseDualForTransfer").Value = false;
    p->AddParam(ParamType::Boolean, "CalcDuals").Value = false;
    p->AddParam(ParamType::String, "CurrencyCode").Value = QStringLiteral("EUR");
    p->AddParam(ParamType::Integer, "RoundingMode").Value = 1;
    return p;
}

class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // a test of a folder's files skips on the server before its club is made there
        if (OnServer && !FolderOnly().empty())
            GTEST_SKIP() << FolderOnly();
        QDir().mkpath(Tmp.File("xdg"));
        registry::SetLocation(Tmp.File("reg"));
        SetWorkstationDir(Tmp.File("ws"));
        Data = OnServer ? UseTestServer() : Tmp.File("Klub");
        vltest::RegisterAgendas();
        CreateDataDirectory(Data, "Heslo-42");
        PrepareWorkstation(GetWorkstationDir(), Data, "Aeroklub Dolní Lhota");
        SetComponentValue("DBFixer", "logPath", "Log");
        Start();
        FillClub(Year(), Club());
    }
    // The program's controller on the data set, as a start of the program makes it.
    void Start()
    {
        Main = std::make_unique<TMain>();
        Main->SetProgramDir(Tmp.File("program"));
        Main->Init(QStringList{});
        Main->OnSupportOpened = [](const QString&) { return TDBOperations::RemoveInterruptedWork(); };
        Main->Startup();
        Main->OpenDataDir(Data);
    }
    // The club the data set is filled with.
    virtual TClubSize Club() const { return TClubSize{40, 5, 5, 1}.NoFleet(); }
    // Why the running test needs a folder's files, or nothing when it runs on the server too.
    virtual std::string FolderOnly() const { return {}; }
    // The running test's name, for a FolderOnly() that tells its tests apart.
    static std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
    void TearDown() override
    {
        Main.reset();
        SetWorkstationDir(QString());
        registry::SetLocation(QString());
    }

    // The program's server is the test's database there; returns the data directory on it.
    QString UseTestServer()
    {
        const engine::ServerSettings db = vltest::TestStorage(Tmp, true).Database();
        TServerSettings s;
        s.Host = db.Host;
        s.Database = db.DatabaseName;
        s.User = db.User;
        TMainSettings().SetServerSettings(s);
        TMainSettings().RegisterServer();
        return QStringLiteral("pg:") + QLatin1String(ServerDataDirName);
    }
    static engine::Database& Year() { return engine::Engine::Default().GetDatabase("data"); }
    static engine::Database& Support() { return engine::Engine::Default().GetDatabase("Support"); }
    QString YearDir(int n) const { return Data + "/data/ROK.00" + QString::number(n); }
    QString SupportDir() const { return Data + "/data/Podpora"; }
    static void SetComponentValue(const QString& component, const QString& name, const QString& value)
    {
        TMainSettings().WriteComponentValue(component, name, value);
    }
    static void SetMachineValue(const QString& name, const QString& value)
    {
        TRegistry reg(RegRootKey::LocalMachine);
        ASSERT_TRUE(reg.OpenKey(ProductKey, true));
        reg.WriteString(name, value);
    }

    // Rows of a statement as text, for exact comparisons.
    static QStringList Rows(engine::Database& db, const QString& sql)
    {
        QStringList out;
        engine::Cursor c = db.Query(sql);
        while (c.Next()) {
            QStringList row;
            for (int i = 0; i < c.ColumnCount(); ++i)
                row << (c.IsNull(i) ? QString("<null>") : c.Value(i).toString());
            out << row.join('|');
        }
        return out;
    }
    static int Count(engine::Database& db, const QString& table)
    {
        return Rows(db, "SELECT COUNT(*) FROM " + table).value(0).toInt();
    }

    // The data set on the test server instead of a folder (set before SetUp); the suite's
    // storage by default.
    bool OnServer = vltest::StorageIsServer();
    vltest::TempDir Tmp;
    vltest::ScopedEnv RecycleBin{"XDG_DATA_HOME", Tmp.File("xdg")}; // the recycle bin of this test
    TRecordingPrompter Prompts;
    QString Data;
    std::unique_ptr<TMain> Main;
};
