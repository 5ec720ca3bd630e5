// The starting flight totals of a member, typed on a connection of their own, and the
// totals they give with the flights of the period.
#include "flights/pilotlogs/ActualFlights_DM.h"
#include "flights/pilotlogs/InitFlights_DM.h"
#include "flights/pilotlogs/InitFlights_f.h"
#include "platform/ui/DBControls.h"
#include "flights/pilotlogs/LogPrepare_DM.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineError.h"
#include "tests/flights/books/BookFixture.h"
#include <QApplication>

// Adds to the book fixture one aircraft of type 5 with the keys of its type and kind, which the
// tests use for both the flight and the typed totals.
class InitFlightsTest : public BookFixture {
protected:
    void SetUp() override
    {
        BookFixture::SetUp();
        // A type is identified by its index together with its Vytvoreno value, so the join needs
        // both. The ordering makes the choice of aircraft repeatable when several have this type.
        engine::Cursor c = Db().Query(QStringLiteral("SELECT L.Imatrikulace, L.Typ, L.TypVytvoreno, T.Druh, T.DruhVytvoreno "
                                                     "FROM Letadla L INNER JOIN TypyLtd T ON (T.\"Index\" = L.Typ AND "
                                                     "T.Vytvoreno = L.TypVytvoreno) WHERE L.Typ = 5 ORDER BY L.Imatrikulace"));
        // A failed assertion in SetUp keeps the test body from running, so no test works with the
        // zero keys below.
        ASSERT_TRUE(c.Next());
        Motor = c.Text(0);
        Type = int(c.Int(1));
        TypeCreated = int(c.Int(2));
        Kind = int(c.Int(3));
        KindCreated = int(c.Int(4));
    }
    QString Motor;
    int Type = 0, TypeCreated = 0, Kind = 0, KindCreated = 0;

    // Gives one string per row with the cells joined by colons. Rows keep the order of the query,
    // so a query that may return several needs an ORDER BY. Times come out as stored, in minutes.
    QStringList Rows(const QString& sql)
    {
        QStringList out;
        engine::Cursor c = Db().Query(sql);
        while (c.Next()) {
            QStringList cells;
            for (int i = 0; i < c.ColumnCount(); ++i) cells << c.Text(i);
            out << cells.join(':');
        }
        return out;
    }
    // A kind row typed with one type row under it.
    void Type1(TDM_InitFlights& m, const char* soloStarts, const char* typeSolo, const QDate& last)
    {
        m.NewKind();
        m.SetKind(Kind, KindCreated);
        // SetText takes the text as a user would type it. The starts go on the kind row itself,
        // while the solo time is typed only on the type row and has to reach the kind row from
        // there.
        m.T_ScNal->FieldByName("SoloPS").SetText(QString::fromLatin1(soloStarts));
        m.InsertType();
        m.SetType(Type, TypeCreated);
        m.T_DtNal->FieldByName("Solo").SetText(QString::fromLatin1(typeSolo));
        m.T_DtNal->FieldByName("PoslStart").SetValue(last);
        // Nothing is committed here; the caller ends the work with Commit or Rollback.
        m.PostType();
    }
};

TEST_F(InitFlightsTest, StartingTotalsAreStoredApartAndAddUpWithTheFlightsOfThePeriod)
{
    // One flight of 60 minutes, from minute 600 to 660, with one start. It supplies the B rows
    // expected further down: 60 minutes, 1 start, last flown on 2026-05-09.
    Db().InsertRow("MoKn", {"CisDokl", "Datum", "Imatrikulace", "Clen1", "Clen1Ozn", "PilotMod", "CasStartu", "CasPrist", "CasLetu",
                            "PocStartu", "MistVzletu", "MistPrist", "Ukol", "NocniLet", "AkrobLet", "Pristroje", "Vicepilotni", "IFR"},
                   {"MO-260001", QDate(2026, 5, 9), Motor, "001", "001", 0, 600, 660, 60, 1, "LKHO", "LKHO", "Trénink", false,
                    false, false, false, false});
    // the person dialog's own transaction on "data" is open while the totals are typed
    Db().StartTransaction();
    Db().Exec(QStringLiteral("UPDATE Lide SET Profese = 'pilot' WHERE Indx = '001'"));
    {
        TDM_InitFlights m(&Eng, QStringLiteral("data"), QStringLiteral("001"));
        Type1(m, "3", "2:00", QDate(2025, 9, 1));
        // the kind row follows its type rows
        EXPECT_EQ(m.T_ScNal->FieldByName("Solo").AsInteger(), 120);
        EXPECT_EQ(m.T_ScNal->FieldByName("Solo").DisplayText(), "2:00");
        EXPECT_EQ(m.T_ScNal->FieldByName("PoslStart").Value().toDate(), QDate(2025, 9, 1));
        m.Commit();

        // a second row of the same kind is refused
        m.NewKind();
        m.SetKind(Kind, KindCreated);
        bool refused = false;
        try {
            // The same member and kind are already stored, so the commit must fail on the key. Any
            // other engine error leaves refused false and the test fails.
            m.Commit();
        } catch (const engine::EEngineError& e) {
            refused = e.ErrorCode() == engine::Code::KeyViolation;
        }
        EXPECT_TRUE(refused);
        // Drops the refused row before the module is used again.
        m.Rollback();
        // No row exists for this kind number, so editing it must fail with a message instead of
        // opening an empty row.
        EXPECT_TRUE(Error([&] { m.EditKind(Kind + 100, KindCreated); }).contains(QString::fromUtf8("Nálet druhu nelze editovat")));
    }
    // Undoes the change to Lide on the first connection. The totals were committed on their own
    // connection, so the P row must still be there afterwards.
    Db().Rollback();
    EXPECT_EQ(Rows(QStringLiteral("SELECT Obdobi, Solo, SoloPS, PoslStart FROM ScNal WHERE Incl = '001'")),
              QStringList({"P:120:3:2025-09-01"}));

    SelectAccounts(&Eng, {QStringLiteral("001")});
    TDM_ActualFlights a;
    a.Engine = &Eng;
    a.Execute();
    // C = B + P, the later last start
    EXPECT_EQ(Rows(QStringLiteral("SELECT Obdobi, Solo, SoloPS, PoslStart FROM ScNal WHERE Incl = '001' AND Druh = %1 "
                                  "ORDER BY Obdobi").arg(Kind)),
              QStringList({"B:60:1:2026-05-09", "C:180:4:2026-05-09", "P:120:3:2025-09-01"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT Obdobi, Solo FROM DtNal WHERE Incl = '001' ORDER BY Obdobi")),
              QStringList({"B:60", "C:180", "P:120"}));

    // a kind deleted takes its type rows first
    TDM_InitFlights m(&Eng, QStringLiteral("data"), QStringLiteral("001"));
    m.DeleteKind(Kind, KindCreated);
    // The deletion is committed on the module's own connection, so that the counts read through
    // Db() can see it.
    m.Database().Commit();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ScNal WHERE Incl = '001' AND Obdobi = 'P'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DtNal WHERE Incl = '001' AND Obdobi = 'P'"), 0);
}

TEST_F(InitFlightsTest, ZpetLeavesNoStartingTotals)
{
    {
        TDM_InitFlights m(&Eng, QStringLiteral("data"), QStringLiteral("002"));
        Type1(m, "1", "0:45", QDate(2025, 8, 1));
        m.Rollback();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ScNal"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DtNal"), 0);
    EXPECT_EQ(Eng.FindDatabase(TDM_InitFlights::DatabaseName), nullptr);
}


// The dialog shows the totals of solo, dual and second-pilot flying beside them, following
// each change.
TEST_F(InitFlightsTest, TheDialogShowsTheTotalsOfTheKind)
{
    TDM_InitFlights m(&Eng, QStringLiteral("data"), QStringLiteral("003"));
    TInitFlights dlg(nullptr, &m, true, 0, 0);
    m.SetKind(Kind, KindCreated);
    dlg.show();
    QApplication::processEvents();
    // Both edits are looked up by object name, so renaming them in the form stops the test at the
    // assertion below.
    auto* hours = dlg.findChild<TDBEdit*>("dedtCelkem");
    auto* starts = dlg.findChild<TDBEdit*>("dedtCelkemPS");
    ASSERT_TRUE(hours && starts);
    EXPECT_TRUE(hours->isReadOnly());
    TDataSet& k = *m.T_ScNal;
    // The values are set on the dataset and not in the edits, so the dialog has to follow changes
    // made behind it. Time adds up as 1:00 + 0:30 + 0:15 = 1:45 and starts as 2 + 1 + 1 = 4. The
    // instructor's 0:20 is set to show that it stays out of the total, which would otherwise be
    // 2:05.
    for (const auto& [field, text] : {std::pair{"Solo", "1:00"}, {"SoloPS", "2"}, {"Dvoji", "0:30"}, {"DvojiPS", "1"},
                                      {"DruhyPilot", "0:15"}, {"DruhyPilotPS", "1"}, {"Instruktor", "0:20"}})
        k.FieldByName(QString::fromLatin1(field)).SetText(QString::fromLatin1(text));
    // Lets pending updates reach the widgets before their text is read.
    QApplication::processEvents();
    EXPECT_EQ(k.FieldByName("Celkem").DisplayText(), "1:45");
    EXPECT_TRUE(hours->text().endsWith("1:45")) << hours->text().toStdString(); // in the hours mask
    // Trimmed because the edit may pad the number with blanks.
    EXPECT_EQ(starts->text().trimmed(), "4");
    EXPECT_EQ(k.FieldByName("Celkem").DisplayLabel(), "Celkem hod.");
    dlg.reject();
    m.Rollback();
}
