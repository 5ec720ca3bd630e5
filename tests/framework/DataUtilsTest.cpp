/*
 * Checks the shared progress form, the helpers that turn field values into text and back, and the
 * query utilities, each through its visible results. The progress test walks one form through a
 * fixed sequence, so every expectation depends on the calls before it. The field tests share an
 * in-memory data set that already holds one unposted row. The query tests build a real table on
 * disk, then follow its rows through parameters, a saved result and a batch move.
 */
#include "framework/DataUtils.h"
#include "framework/Waiting_f.h"
#include "platform/data/DbExceptions.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/engine/Engine.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

TEST(Waiting, StartPositionCompleteAndNesting)
{
    TfrmWaiting* w = GetWaitingForm();
    w->Start(0, "Akce probíhá");
    EXPECT_EQ(w->lblText->text(), "Akce probíhá...");
    EXPECT_FALSE(w->prbWaiting->isVisible());
    // With a maximum of 0 there is nothing to scale to, so completing leaves the bar at 0 rather
    // than 100.
    w->Complete();
    EXPECT_EQ(w->prbWaiting->value(), 0);
    w->Start(200, "");
    EXPECT_EQ(w->lblText->text(), "Akce probíhá..."); // empty text keeps the label
    // The bar shows a percentage of the maximum given to Start: 50 of 200 is 25.
    w->SetPosition(50);
    EXPECT_EQ(w->prbWaiting->value(), 25);
    w->Step();
    EXPECT_EQ(w->Current(), 51);
    EXPECT_EQ(w->prbWaiting->value(), 26); // 25.5 -> even
    // 60 of 200 would be 30 %, yet the bar keeps 26 because this call moves only the counter.
    w->AddToCurrent(9);
    EXPECT_EQ(w->Current(), 60);
    EXPECT_EQ(w->prbWaiting->value(), 26); // no redraw
    w->SetPosition(1); // 0.5 % -> ties to even
    EXPECT_EQ(w->prbWaiting->value(), 0);
    w->SetPosition(3); // 1.5 %
    EXPECT_EQ(w->prbWaiting->value(), 2);
    // A second request returns the same form and raises the user count to 2, so two releases are
    // needed below.
    TfrmWaiting* inner = GetWaitingForm();
    EXPECT_EQ(inner, w);
    // The second argument selects the action: 0 starts a run with maximum 10, 1 moves it to 5,
    // which gives 50 %.
    ProgressHandler(nullptr, 0, 10, "Vnitřní");
    ProgressHandler(nullptr, 1, 5, "Krok");
    EXPECT_EQ(w->prbWaiting->value(), 50);
    EXPECT_EQ(w->lblText->text(), "Krok...");
    ReleaseWaitingForm();
    EXPECT_EQ(WaitingFormUsers(), 1);
    EXPECT_EQ(w->prbWaiting->value(), 100); // completed
    ReleaseWaitingForm();
    EXPECT_EQ(WaitingFormUsers(), 0);
}

class UtilFixture : public ::testing::Test {
protected:
    TMemoryDataSet Ds;
    void SetUp() override
    {
        Ds.AddFields({StringField("Flag", 1), IntegerField("Minuty"), FloatField("Hodiny"), IntegerField("Cislo"), MemoField("Text")});
        Ds.Open();
        // The row stays in insert state, so tests can write fields at once; a test that needs an
        // empty set has to cancel it first.
        Ds.Append();
    }
};

TEST_F(UtilFixture, YesNoAndMinutesTexts)
{
    TField& f = Ds.FieldByName("Flag");
    struct Case { const char* In; const char* Stored; const char* Shown; };
    // The order matters: "ano" follows a stored "F", so an empty result shows that unknown text
    // clears the field instead of keeping the old value.
    for (const Case& c : {Case{"Ano", "T", "Ano"}, {"Ne", "F", "Ne"}, {"ano", "", ""}, {"", "", ""}}) {
        SetYesNoField(f, c.In);
        EXPECT_EQ(f.AsString(), c.Stored) << c.In;
        EXPECT_EQ(GetYesNoText(f), c.Shown) << c.In;
    }
    f.SetAsString("X");
    EXPECT_EQ(GetYesNoText(f), "");
    TField& m = Ds.FieldByName("Minuty");
    struct T { const char* Text; int Minutes; const char* Back; };
    // The sign has to be read apart from the hours, since "-0:30" has zero hours and still means
    // -30; "-1:30" is -(60 + 30). Unfilled mask places count as zero, so "1:__" is 60.
    for (const T& t : {T{"1:05", 65, "1:05"}, {"-0:30", -30, "-0:30"}, {"-1:30", -90, "-1:30"}, {"1:__", 60, "1:00"}, {"0:05", 5, "0:05"}}) {
        SetMinutesFieldText(m, t.Text);
        EXPECT_EQ(m.AsInteger(), t.Minutes) << t.Text;
        EXPECT_EQ(GetMinutesText(m), t.Back) << t.Text;
    }
    SetMinutesFieldText(m, "");
    EXPECT_TRUE(m.IsNull());
    EXPECT_EQ(GetMinutesText(m), "");
    // The float is read as minutes: 125 is 2 * 60 + 5.
    Ds.FieldByName("Hodiny").SetAsFloat(125);
    EXPECT_EQ(GetMinutesFieldText(Ds.FieldByName("Hodiny")), "2:05");
    MemoFromStrings(Ds.FieldByName("Text"), {"a", "b"});
    EXPECT_EQ(Ds.FieldByName("Text").AsString(), "a\r\nb\r\n");
    EXPECT_EQ(TableFileName("Lide.db"), "LIDE");
    EXPECT_EQ(TableFileName(":Temp:Kniha.DB"), ":TEMP:KNIHA");
}

TEST_F(UtilFixture, NextIntegerKeyIgnoresFilterAndRestoresIt)
{
    // Drops the row appended by SetUp, so the first call sees an empty set and starts at 1.
    Ds.Cancel();
    EXPECT_EQ(NextIntegerKey(Ds, "Cislo"), 1);
    for (int n : {1, 2, 7}) { Ds.Append(); Ds.FieldByName("Cislo").SetAsInteger(n); Ds.Post(); }
    Ds.SetFilter("Cislo < 3");
    Ds.SetFiltered(true);
    // The filter hides 7, so a maximum taken over visible rows would give 3; 8 shows that the
    // hidden row was counted.
    EXPECT_EQ(NextIntegerKey(Ds, "cislo"), 8);
    EXPECT_TRUE(Ds.Filtered());
    EXPECT_EQ(Ds.RecordCount(), 2);
    EXPECT_FALSE(Ds.ControlsDisabled());
}

class QueryUtilFixture : public ::testing::Test {
protected:
    // Declared before the engine, so it is destroyed after it.
    vltest::TempDir Dir;
    engine::Engine Eng;
    void SetUp() override
    {
        for (const char* d : {"priv", "net", "data", "temp"}) QDir().mkpath(Dir.File(d));
        Eng.GetSession().SetPrivateDir(Dir.File("priv"));
        Eng.GetSession().SetNetDir(Dir.File("net"));
        Eng.OpenDatabase("data", Dir.File("data"));
        Eng.OpenDatabase("Temp", Dir.File("temp"));
        TTable t(nullptr, "T", "Lety.DB");
        t.SetEngine(&Eng);
        t.SetDatabaseName("data");
        t.AddFields({IntegerField("Cislo"), DateField("Datum"), CurrencyField("Cena")});
        t.CreateTable({"Cislo"});
        t.Open();
        for (int i = 1; i <= 6; ++i) {
            t.Append();
            t.FieldByName("Cislo").SetAsInteger(i);
            t.FieldByName("Datum").SetValue(QDate(2004, i, 1));
            t.FieldByName("Cena").SetAsString(QString("%1,25").arg(i));
            t.Post();
        }
    }
};

TEST_F(QueryUtilFixture, ParamsByPrefixSaveResultReplaceAndBatchMove)
{
    TQuery q;
    q.SetEngine(&Eng);
    q.SetDatabaseName("data");
    q.SetSQL(QStringList{"SELECT Cislo, Cena FROM Lety", "WHERE (Datum >= :DateFrom1 AND Datum <= :DateTo1)",
                         "OR (Datum >= :DateFrom2 AND Datum <= :DateTo2)"});
    SetParamsByPrefix(q, "DateFrom", QDate(2004, 2, 1));
    SetParamsByPrefix(q, "DateTo", QDate(2004, 3, 1));
    SetParamsByPrefix(q, "datefrom", QDate(2000, 1, 1)); // letter case counts: no change
    EXPECT_EQ(q.ParamByName("DateFrom2").Value.toDate(), QDate(2004, 2, 1));
    // Both date ranges run from 1 February to 1 March inclusive, which selects rows 2 and 3.
    EXPECT_EQ(SaveQueryResult(q, ":Temp:Transfer"), 2);
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(SaveQueryResult(q, ":Temp:Transfer"), 2); // replaced, not appended
    TTable tr(nullptr, "Tr", "Transfer");
    tr.SetEngine(&Eng);
    tr.SetDatabaseName("Temp");
    tr.Open();
    EXPECT_EQ(tr.RecordCount(), 2);
    Currency sum;
    for (tr.First(); !tr.Eof(); tr.Next()) sum += tr.FieldByName("Cena").AsCurrency();
    // The raw value has four decimal places: 2.25 + 3.25 = 5.50, stored as 55000.
    EXPECT_EQ(sum, Currency::FromRaw(55000));
    tr.Close();
    ReplaceInSQL(q, "cena", "Cislo AS C2");
    EXPECT_EQ(q.SQL().first(), "SELECT Cislo, Cislo AS C2 FROM Lety");
    TSimpleBMove bm;
    bm.Engine = &Eng;
    bm.SourceDB = "data";
    // The settings are completed step by step: each Execute fails until the source table and then
    // the destination are known.
    EXPECT_THROW(bm.Execute(), Exception); // no source table name
    bm.SourceTableName = "Lety.DB";
    try { bm.Execute(); FAIL(); } catch (const Exception& e) { EXPECT_EQ(e.Message(), "Settings of component are not valid"); }
    bm.DestDB = "Temp";
    bm.Mode = batCopy;
    bm.Execute();
    EXPECT_EQ(bm.MovedCount, 6);
    // No destination name was set, so the copy takes the source name.
    TTable copy(nullptr, "C", "Lety");
    copy.SetEngine(&Eng);
    copy.SetDatabaseName("Temp");
    copy.Open();
    EXPECT_EQ(copy.RecordCount(), 6);
}

} // namespace
