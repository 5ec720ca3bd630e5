/*
 * Checks how a year's currency settings move between DMParametry.DB, a TInstanceParams tree and
 * the settings frame, and how the working date dialog completes what is typed. The fixtures add
 * the alias "CpYear" with an empty settings table; a test inserts the row, opens
 * TDM_DualCurrencyParams on it and compares the tree, the table or the widgets. The last test runs
 * on both kinds of storage and shows that a refused row leaves the old one in place.
 */
#include "core/DualCurrencySettings_f.h"
#include "core/Term_DM.h"
#include "core/WorkingDate.h"
#include "core/WorkingDate_f.h"
#include "core/u_InstanceParams.h"
#include "platform/data/DBTables.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/engine/Engine.h"
#include "tests/support/TestStorage.h"
#include "tests/support/TestSupport.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include "tests/support/RecordingPrompter.h"
#include "platform/ui/Prompter.h"
#include <gtest/gtest.h>

using engine::Engine;

namespace {

class CurrencyParams : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::Default().AddDatabase("CpYear", {"PATH=" + Storage.Dir("year")});
        TDM_DualCurrencyParams::CreateParamsTable("CpYear");
    }
    void TearDown() override { Engine::Default().RemoveDatabase("CpYear"); }
    // Adds the one settings row with fixed rates and codes; the two flags are what the tests vary.
    // It does not clear the table, so a test that calls it again has to delete the old row first.
    void Row(bool transfer, bool duals)
    {
        Engine::Default().GetDatabase("CpYear").Exec(
            "INSERT INTO DMParametry.DB (KodMeny, KurzKDualM, KurzVztaznyKDualM, KodDualniM, UpravitStavy, "
            "PouzivatDualniCeny, ModZaokrouhleni) VALUES ('Eur', 0.04, 1, 'Kč', :T, :D, 2)",
            {{"T", transfer}, {"D", duals}});
    }
    // Storage is built from Tmp, so Tmp has to stay declared before it.
    vltest::TempDir Tmp;
    vltest::TestStorage Storage{Tmp};
};

// Flattens the tree into names in their stored order, so a comparison checks the order too. A
// child is written as its name, a slash and its own names, for example
// "RateToDualCurrency/Rate,ReffRate".
QStringList Names(const TInstanceParams& p)
{
    QStringList out;
    for (const TInstanceParam& x : p.GetParams())
        out << x.Name;
    for (int i = 0; i < p.ChildCount(); ++i)
        out << p.Child(i)->Name() + "/" + Names(*p.Child(i)).join(',');
    return out;
}

} // namespace

TEST_F(CurrencyParams, SavedFormWritesRatesAndDualCodeOnlyWhenUsed)
{
    // Either flag brings in the rate node, but only dual prices add DualCurrencyCode. With both
    // off just the four basic values are saved, although the row holds a rate and a dual code.
    struct {
        bool Transfer, Duals;
        QStringList Names;
    } cases[] = {
        {false, false, {"UseDualForTransfer", "CalcDuals", "CurrencyCode", "RoundingMode"}},
        {true, false, {"UseDualForTransfer", "CalcDuals", "CurrencyCode", "RoundingMode", "RateToDualCurrency/Rate,ReffRate"}},
        {false, true, {"UseDualForTransfer", "CalcDuals", "CurrencyCode", "DualCurrencyCode", "RoundingMode",
                       "RateToDualCurrency/Rate,ReffRate"}},
    };
    for (const auto& c : cases) {
        Engine::Default().GetDatabase("CpYear").Exec("DELETE FROM DMParametry.DB");
        Row(c.Transfer, c.Duals);
        TDM_DualCurrencyParams dm(nullptr, "CpYear");
        dm.OpenParams();
        TInstanceParams saved;
        dm.SaveToParams(saved);
        EXPECT_EQ(Names(saved), c.Names);
    }
}

TEST_F(CurrencyParams, LoadSetsOnlyGivenFieldsAndApplyReplacesTheRow)
{
    Row(true, false);
    TDM_DualCurrencyParams dm(nullptr, "CpYear");
    dm.OpenParams();
    TInstanceParams p;
    p.AddParam(ParamType::String, "CurrencyCode").Value = "Sk";
    // The node gets Rate but no ReffRate, so the second rate has to keep the 1.0 from the row, as
    // the dual code and the rounding mode keep theirs.
    p.AddNode("RateToDualCurrency")->AddParam(ParamType::Float, "Rate").Value = 1.25;
    dm.LoadFromParams(p);
    dm.ApplyParams();
    engine::Cursor c = Engine::Default().GetDatabase("CpYear").Query(
        "SELECT KodMeny, KurzKDualM, KurzVztaznyKDualM, KodDualniM, ModZaokrouhleni FROM DMParametry.DB");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Value(0).toString(), "Sk");
    EXPECT_DOUBLE_EQ(c.Value(1).toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(c.Value(2).toDouble(), 1.0);
    EXPECT_EQ(c.Value(3).toString(), "Kč");
    EXPECT_EQ(c.Value(4).toInt(), 2);
    // A single row remains: applying replaces the old settings and does not add a second set.
    EXPECT_FALSE(c.Next());
}

TEST_F(CurrencyParams, FrameCaptionsAndRules)
{
    Row(false, false);
    TDM_DualCurrencyParams dm(nullptr, "CpYear");
    TDualCurrencySettings f;
    f.Setup(&dm, "2026", "Kč", "CZK");
    EXPECT_EQ(f.lblCurrencyCode->text(), "Jiný kód měny v období 2026:");
    EXPECT_EQ(f.chkCalculate->text(), "Provést přepočet částek při převodu do období 2026");
    EXPECT_EQ(f.chkUseDualCurrency->text(), "V období 2026 evidovat duální ceny v měně ");
    EXPECT_EQ(f.lblDualCurrencyRate->text(), "Kurz měny v období 2026 k měně v předchozím období");
    EXPECT_EQ(f.chkDefaultCurrencyCode->text(), "Kód měny v období 2026 podle nastavení systému");
    EXPECT_EQ(f.cmbRoundingMode->count(), 4);
    EXPECT_EQ(f.cmbRoundingMode->currentText(), "padesátníky");
    EXPECT_FALSE(f.chkDefaultCurrencyCode->isChecked());
    EXPECT_TRUE(f.edDualCurrencyRate->isReadOnly()); // neither recalculation nor dual prices
    // The rate 0.04 from the row is shown with a decimal comma.
    EXPECT_EQ(f.lblInfo->text(), "0,04 Eur = 1 Kč");

    f.chkCalculate->setChecked(true);
    EXPECT_FALSE(f.edDualCurrencyRate->isReadOnly());
    f.edDualCurrencyRate->setText("0,05");
    // setText does not emit textEdited, which Qt sends for typing by the user, so the test emits
    // it to make the frame take the new rate.
    emit f.edDualCurrencyRate->textEdited("0,05");
    EXPECT_EQ(f.lblInfo->text(), "0,05 Eur = 1 Kč");
    f.chkDefaultCurrencyCode->setChecked(true);
    // Following the system is stored as an empty code. The label then shows "CZK", the system code
    // passed to Setup, in place of "Eur".
    EXPECT_EQ(dm.T_DCParametryMemmory->FieldByName("KodMeny").AsString(), "");
    EXPECT_EQ(f.lblInfo->text(), "0,05 CZK = 1 Kč");

    TDualCurrencySettings noPrevious;
    // Without a previous currency there is nothing to compare the rate with, so the label is
    // hidden.
    noPrevious.Setup(&dm, "2026", "", "CZK");
    EXPECT_TRUE(noPrevious.lblInfo->isHidden());
}

TEST(WorkingDateDialog, CompletesTheTypedDateOnOk)
{
    TWorkingDate wd(QDate(2026, 3, 15));
    WorkingDate = &wd;
    TWorkingDateForm f(wd.GetDate());
    EXPECT_EQ(f.windowTitle(), "Pracovní datum");
    EXPECT_EQ(f.medtDate->text(), "15.3.2026");
    // Just the day is typed; month and year come from the working date 15.3.2026, giving 5.3.2026.
    f.medtDate->setText("5");
    f.btnOK->click();
    EXPECT_EQ(f.GetText(), "5.3.2026");
    EXPECT_EQ(f.result(), QDialog::Accepted);

    // a day that does not exist is refused with a message and stays for correcting
    vltest::TRecordingPrompter prompts;
    SetPrompter(&prompts);
    TWorkingDateForm g(wd.GetDate());
    // Shown first, since isVisible can prove that the form stayed open only if it was visible
    // before the click.
    g.show();
    for (const char* text : {"31.02.2026", "32.1.2026"}) {
        prompts.Messages.clear();
        g.medtDate->setText(QString::fromLatin1(text));
        g.btnOK->click();
        EXPECT_TRUE(g.isVisible()) << text;
        EXPECT_EQ(prompts.Messages, QStringList{QStringLiteral("\"%1\" není platné datum").arg(text)});
    }
    // prompts and wd are local, so both global pointers are cleared before the objects go.
    SetPrompter(nullptr);
    WorkingDate = nullptr;
}

namespace {
// The year on a folder or on the test server.
class CurrencyParamsStorage : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The parameter picks the storage: true is the PostgreSQL server, false a folder with
        // SQLite.
        Engine::Default().AddDatabase("CpYear", {"PATH=" + vltest::TestStorage(Tmp, GetParam()).Dir("data/ROK.001")});
        TDM_DualCurrencyParams::CreateParamsTable("CpYear");
    }
    void TearDown() override { Engine::Default().RemoveDatabase("CpYear"); }
    vltest::TempDir Tmp;
};
} // namespace

TEST_P(CurrencyParamsStorage, ARefusedNewRowLeavesTheOldSettings)
{
    engine::Database& year = Engine::Default().GetDatabase("CpYear");
    year.Exec("INSERT INTO DMParametry.DB (KodMeny, KurzKDualM, KurzVztaznyKDualM, KodDualniM, UpravitStavy, "
              "PouzivatDualniCeny, ModZaokrouhleni) VALUES ('Eur', 0.04, 1, 'Kč', 'T', 'F', 2)");
    // a rule the old row meets and the new one does not
    engine::TableDef def = year.GetTableDef("DMParametry");
    // Taken by reference, so the limit lands in def itself. The old row has mode 2 and still fits;
    // the new one asks for 3 and is refused.
    for (engine::FieldDef& f : def.Fields)
        if (f.Name == "ModZaokrouhleni")
            f.MaxValue = 2;
    year.Restructure(def);
    TDM_DualCurrencyParams dm(nullptr, "CpYear");
    dm.OpenParams();
    TInstanceParams p;
    // The leading colons are needed: inside a parameterized test ParamType also names the type of
    // the test's own parameter, here bool.
    p.AddParam(::ParamType::String, "CurrencyCode").Value = "Sk";
    p.AddParam(::ParamType::Integer, "RoundingMode").Value = 3;
    dm.LoadFromParams(p);
    EXPECT_ANY_THROW(dm.ApplyParams());
    // The failed apply has to undo its work and end its transaction, so the query below finds
    // "Eur" and 2 in a single row.
    EXPECT_FALSE(year.InTransaction());
    engine::Cursor c = year.Query("SELECT KodMeny, ModZaokrouhleni FROM DMParametry.DB");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "Eur");
    EXPECT_EQ(c.Int(1), 2);
    EXPECT_FALSE(c.Next());
}

// Bool() runs the test with false and true; the lambda turns the value into a readable suffix of
// the test name.
INSTANTIATE_TEST_SUITE_P(Storages, CurrencyParamsStorage, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
