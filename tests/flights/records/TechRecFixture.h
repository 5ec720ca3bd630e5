// A small club on SQLite or on the PostgreSQL server (parameter true), with the flight-book
// tables and a test aircraft whose counters, coefficients and flights each test writes.
#pragma once
#include "accounts/common/AccountsCommon.h"
#include "core/Prompter.h"
#include "flights/books/Kniha_DM.h"
#include "platform/engine/Engine.h"
#include "platform/Exception.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/TestStorage.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <gtest/gtest.h>

// Gives each test a fresh engine, a small filled club and an empty counter table, on the storage
// chosen by the test parameter. SetUp opens the session and its databases, sets the prompter,
// period hook and registry location, and then fills the club from which Plane and Glider are
// taken. Tests then write rows straight into the tables with Counter, Coefficient and Fly before
// they run the module under test. TearDown takes back the settings that live outside the fixture.
class TechRecFixture : public ::testing::TestWithParam<bool> {
protected:
    // The order of these members matters. Storage is built from Tmp, and destruction runs
    // backwards, so Eng goes before the storage and the directory under it.
    vltest::TempDir Tmp;
    vltest::TestStorage Storage{Tmp, GetParam()};
    engine::Engine Eng;
    vltest::TRecordingPrompter Prompts;
    QString Plane; // a tow plane of the motor book
    QString Glider;
    int FlightNo = 0;

    void SetUp() override
    {
        for (const char* d : {"priv", "net", "reg"}) QDir().mkpath(Tmp.File(d));
        // The private and net directories are set before Open, and the databases are opened after
        // it.
        Eng.GetSession().SetPrivateDir(Tmp.File("priv"));
        Eng.GetSession().SetNetDir(Tmp.File("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", Storage.Dir("data"));
        Eng.OpenDatabase("Temp", Storage.Dir("temp"));
        registry::SetLocation(Tmp.File("reg"));
        SetPrompter(&Prompts);
        // A fixed period number keeps the tests independent of any current period.
        SetCurrentPeriodNumberHook([] { return 1; });
        TClubSize size;
        size.Persons = 6;
        size.Organisations = 1;
        size.Others = 1;
        size.Gliders = 1;
        size.TowPlanes = 1;
        size.Ultralights = 0;
        FillClub(Db(), size);
        CreateFlightBookTables(Db());
        // The same size goes to FillClub and ClubFleet, so the list matches the aircraft just
        // written. With one glider and one tow plane, index 0 is the glider and index 1 the plane;
        // changing the counts above can shift these positions.
        const QStringList fleet = ClubFleet(size);
        Glider = fleet.at(0);
        Plane = fleet.at(1);
        // Tests start without counters, so the readings they check come from their own Counter
        // calls alone.
        Db().Exec("DELETE FROM DenikPoc");
    }
    void TearDown() override
    {
        // Prompts dies with the fixture, so the pointer to it must not stay set for the next test.
        SetPrompter(nullptr);
        SetCurrentPeriodNumberHook({});
        registry::SetLocation(QString());
    }
    engine::Database& Db() { return Eng.GetDatabase("data"); }
    // The first column of the first row of a query (-1 without a row).
    int64_t Count(const QString& sql, const engine::ParamList& params = {})
    {
        engine::Cursor c = Db().Query(sql, params);
        return c.Next() ? c.Int(0) : -1;
    }

    // A counter row: kind = Zarazeni - 1; starts or hours by the flag; value, correction.
    void Counter(const QString& reg, int index, const QString& name, int kind, bool starts, const QVariant& value,
                 const QVariant& correction = {}, const QDate& from = {}, bool aerobatic = false, bool inLog = true)
    {
        // Value and correction go into the starts pair or the hours pair, and the other pair stays
        // null. Counter(Plane, 2, "Drak st", 0, true, 100) stores PStartu 100, PHodin null and
        // Zarazeni 1. Index also serves as Poradi, and an invalid from date becomes a null
        // StartDat.
        Db().InsertRow("DenikPoc", {"Imatrikulace", "Index", "Poradi", "Nazev", "PStartu", "PStartuKor", "PHodin", "PHodinKor",
                                    "Zarazeni", "VDeniku", "ProPStartu", "StartDat", "PocitatAkrob"},
                       {reg, index, index, name, starts ? value : QVariant(), starts ? correction : QVariant(),
                        starts ? QVariant() : value, starts ? QVariant() : correction, kind + 1, inLog, starts,
                        from.isValid() ? QVariant(from) : QVariant(), aerobatic});
    }
    // The end date is a QVariant, unlike the start, so a coefficient can be written without an
    // end.
    void Coefficient(const QString& reg, int part, const QDate& from, const QVariant& to, int coef, int method)
    {
        Db().InsertRow("LtdAkrob", {"Imatrikulace", "Agregat", "StartDat", "EndDat", "Koef", "MetdNavys"},
                       {reg, part, from, to, coef, method});
    }
    // An aggregate with defaults, so a test can write {D1, 60} and leave the rest. Other tests
    // fill it by position, so a new field belongs at the end.
    struct TFlight {
        QDate Day;
        int Minutes = 0;
        int Aerobatic = 0; // aerobatic minutes; > 0 makes an aerobatic flight
        int Start = 600;
        QString From = QStringLiteral("LKHO"), To = QStringLiteral("LKHO"), Route = {};
        int Pilot = 1, Second = -1, PilotMod = 0;
        int Relation = 2;
        QString OwnDoc = QStringLiteral("T");
        QString Launch = QStringLiteral("A");
        QString Task = QStringLiteral("Trénink");
        int Starts = 1;
    };
    void Fly(const QString& reg, const TFlight& f)
    {
        const bool glider = reg == Glider;
        const QString book = glider ? QStringLiteral("PlKn") : QStringLiteral("MoKn");
        // One running number serves both books, so numbers do not repeat within a test: the first
        // motor flight is MO-040001, and a glider flight after it PO-040002.
        const QString number = QStringLiteral("%1-04%2").arg(glider ? "PO" : "MO").arg(++FlightNo, 4, 10, QLatin1Char('0'));
        const auto indx = [](int p) { return QStringLiteral("%1").arg(p, 3, 10, QLatin1Char('0')); };
        QStringList fields = {"CisDokl", "Datum", "Imatrikulace", "Clen1", "Clen1Ozn", "Clen2", "Clen2Ozn", "PilotMod", "Ukol",
                              "CasStartu", "CasPrist", "CasLetu", "PocStartu", "MistVzletu", "MistPrist", "Trat", "AkrobLet",
                              "AkrobDoba", "VztahKLetadlu", "AktVlastniDokument"};
        // These values follow the field list one by one, so both must change together. The landing
        // time is Start + Minutes, for example 600 + 60 = 660, and a negative Second or an empty
        // Route is stored as null.
        QVariantList values = {number, f.Day, reg, indx(f.Pilot), QStringLiteral("Pilot %1").arg(f.Pilot),
                               f.Second < 0 ? QVariant() : QVariant(indx(f.Second)),
                               f.Second < 0 ? QVariant() : QVariant(QStringLiteral("Pilot %1").arg(f.Second)), f.PilotMod,
                               f.Task, f.Start, f.Start + f.Minutes, f.Minutes, f.Starts, f.From, f.To,
                               f.Route.isEmpty() ? QVariant() : QVariant(f.Route), f.Aerobatic > 0, f.Aerobatic, f.Relation,
                               f.OwnDoc};
        // This column is written for glider flights only, and field and value are appended
        // together to keep the lists in step.
        if (glider) {
            fields << "ZpusVzlet";
            values << f.Launch;
        }
        Db().InsertRow(book, fields, values);
    }
    // Returns the message of a thrown Exception, or an empty string when nothing is thrown. Other
    // exception types pass through and fail the test.
    static QString Error(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }
};
