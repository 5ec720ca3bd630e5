// "Filtr lidí" over the rates and the flight totals, on both storages.
#include "accounts/persons/PersonFlightTotals.h"
#include "accounts/persons/PersonDlg_f.h"
#include "accounts/persons/PersonsFlt_f.h"
#include "accounts/persons/Persons_DM.h"
#include "framework/EditControls.h"
#include "framework/ModuleHooks.h"
#include "framework/QueryPanels.h"
#include "framework/search/SearchConditions.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/PgStore.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/YearFixture.h"
#include "tests/support/PgTest.h"
#include <QToolButton>
#include <QCheckBox>
#include <QPushButton>

namespace {
// Runs the tests on either storage: the parameter false keeps the "data" database that YearFixture
// opened, true puts a new PostgreSQL one under the same alias. The tests reach it through Db() and
// need not know which one it is.
class PersonsFilterTest : public YearFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // The base goes first because the server branch below removes and reopens the "data" alias
        // that the base set up.
        YearFixture::SetUp();
        SetMemberLoginHook([](QString&, int&) { return false; });
        if (GetParam()) {
            // A failed assertion leaves SetUp here, and GoogleTest then skips the test body.
            ASSERT_TRUE(vltest::UseNewPgDatabase("persons"));
            Eng.RemoveDatabase("data");
            Eng.OpenDatabase("data", engine::ServerPath("persons", "data"));
        }
        // Eight persons, 001 to 008, without organisations or other accounts. Db() is called after
        // the switch, so the rows land in the storage under test.
        FillClub(Db(), {8, 0, 0, Period});
        CreateFlightTotalsTables(Db());
    }
    void TearDown() override
    {
        SetMemberLoginHook({});
        YearFixture::TearDown();
    }
    // Writes one row of totals of a person for an aircraft kind. The period mark is "B" for this
    // period, "P" for earlier ones and "C" for both together; solo is in minutes, so 300 stands
    // for 5 h.
    void Kind(const char* who, const char* period, int kind, int solo, int soloStarts)
    {
        Db().InsertRow("ScNal", {"Incl", "Druh", "DruhVytvoreno", "Obdobi", "Solo", "SoloPS"},
                       {who, kind, Period, period, solo, soloStarts});
    }
    // The first kind or type of the code list: its number and name.
    std::pair<int, QString> First(const char* table, const char* nameField)
    {
        // No order is asked for, so this is whichever row the storage returns first. The tests use
        // its number and name as a pair and do not rely on which kind it is.
        engine::Cursor c = Db().Query(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
        EXPECT_TRUE(c.Next());
        return {int(c.Int(c.ColumnIndex("Index"))), c.Text(c.ColumnIndex(QString::fromLatin1(nameField)))};
    }
};
} // namespace

TEST_P(PersonsFilterTest, RatesAndFlightTotalsOfAKindOrTypeInTheChosenTotals)
{
    const auto [kind, kindName] = First("DruhyLtd", "Druh");
    const auto [type, typeName] = First("TypyLtd", "Nazev");
    // 001: this period 2 h, earlier 8 h, so 10 h in all; 003 only 9 h of earlier years
    Kind("001", "B", kind, 120, 4);
    Kind("001", "P", kind, 480, 20);
    Kind("001", "C", kind, 600, 24);
    // Meets the 5 h limit too, but under another kind, so 002 would turn up if the filter ignored
    // the chosen kind.
    Kind("002", "C", kind + 1, 300, 9);
    Kind("003", "P", kind, 540, 30);
    Db().InsertRow("DtNal", {"Incl", "Typ", "TypVytvoreno", "Obdobi", "Druh", "DruhVytvoreno", "Solo"},
                   {"002", type, Period, "C", kind, Period, 300});
    // Gives everybody the same two rates first, so that the exceptions in the next two updates are
    // the complete answer. 006 gets both exceptions: it has the flight rate "N" but drops out once
    // "Junior" is negated, which leaves 004.
    Db().Exec("UPDATE Lide SET Let_Saz = 'C', Clen_Saz = 'A'");
    Db().Exec("UPDATE Lide SET Let_Saz = 'N' WHERE Indx IN ('004', '006')");
    Db().Exec("UPDATE Lide SET Clen_Saz = 'J' WHERE Indx IN ('005', '006')");

    auto m = Opened(std::make_unique<TDM_Persons>());
    struct TCase {
        const char* Name;
        std::function<void(TPersonsFlt&)> Set;
        QStringList Listed;
    };
    // The radio index picks the period mark of the rows searched: 0 reads the "C" rows, 1 the "B"
    // rows and 2 the "P" rows.
    const auto period = [](TQueryPanel_RadioGroup* p, int index) {
        p->SetItemIndex(index);
        p->ActiveCondition->setChecked(true);
    };
    const QList<TCase> cases = {
        {"flight rate by its name", [](TPersonsFlt& f) { f.QueryPanel_LetSaz->Edit->SetText("Nečlenská"); }, {"004", "006"}},
        {"membership rate negated with a flight rate",
         [](TPersonsFlt& f) {
             f.QueryPanel_ClenSaz->Edit->SetText("Junior");
             f.QueryPanel_ClenSaz->Negation->setChecked(true);
             f.QueryPanel_LetSaz->Edit->SetText("Nečlenská");
         },
         {"004"}},
        {"total solo of a kind at least 5 h",
         [&](TPersonsFlt& f) {
             // Over the "C" rows of the chosen kind 001 has 600 minutes against the limit of 300;
             // 003 has no such row at all.
             period(f.QueryPanel_ScNalObdobi, 0);
             f.QueryPanel_ScNalDruh->Edit->SetText(kindName);
             static_cast<TQueryPanel_CustomInterval*>(f.KindTotalPanels[0])->SetFromText("300");
         },
         {"001"}},
        {"earlier years' solo at least 9 h",
         [&](TPersonsFlt& f) {
             // No kind is chosen here. The limit itself counts as met: 003 has exactly 540
             // minutes, while 001 has 480.
             period(f.QueryPanel_ScNalObdobi, 2);
             static_cast<TQueryPanel_CustomInterval*>(f.KindTotalPanels[0])->SetFromText("540");
         },
         {"003"}},
        {"this period's solo starts up to 5",
         [&](TPersonsFlt& f) {
             // An upper limit alone: 001 has 4 starts in its "B" row. Persons without such a row
             // are not taken as having zero starts and stay out.
             period(f.QueryPanel_ScNalObdobi, 1);
             static_cast<TQueryPanel_CustomInterval*>(f.KindTotalPanels[1])->SetToText("5");
         },
         {"001"}},
        {"a type flown", [&](TPersonsFlt& f) { f.QueryPanel_DtNalTyp->Edit->SetText(typeName); }, {"002"}},
        // the flight books' lists, here stand-ins answering the same rows
        {"a type flown, chosen from its list", [&](TPersonsFlt& f) { f.QueryPanel_DtNalTyp->Edit->Button()->click(); }, {"002"}},
        {"total solo of a kind chosen from its list",
         [&](TPersonsFlt& f) {
             period(f.QueryPanel_ScNalObdobi, 0);
             f.QueryPanel_ScNalDruh->Edit->Button()->click();
             static_cast<TQueryPanel_CustomInterval*>(f.KindTotalPanels[0])->SetFromText("300");
         },
         {"001"}},
    };
    const TPersonRateChoosers saved = PersonRateChoosers();
    // The choosers are global to the process. The destructor puts them back also when an assertion
    // leaves the test early.
    struct R { TPersonRateChoosers s; ~R() { PersonRateChoosers() = s; } } restore{saved};
    // Makes a chooser that answers at once, without a window: it fills in the key as text and the
    // name, and returns true for "chosen".
    const auto answer = [](int key, const QString& name) {
        return [key, name](engine::Engine*, QString& k, QString& t) {
            k = QString::number(key);
            t = name;
            return true;
        };
    };
    PersonRateChoosers().AircraftKind = answer(kind, kindName);
    PersonRateChoosers().AircraftType = answer(type, typeName);
    for (const TCase& c : cases) {
        // The module is shared by the cases, so conditions left by the previous one would narrow
        // this one.
        m->Sc_Read->Clear();
        // The dialog has no parent, so the unique_ptr is its sole owner and deletes it at the end
        // of the round.
        std::unique_ptr<QDialog> own(m->GetFilterClass()(nullptr, m->Sc_Read));
        auto* f = qobject_cast<TPersonsFlt*>(own.get());
        ASSERT_TRUE(f);
        f->show();
        c.Set(*f);
        f->Button1->click();
        // A dialog still open after the click means that it refused the input; the recorded
        // messages then tell why.
        EXPECT_FALSE(f->isVisible()) << c.Name << ": " << Prompts.Messages.join('|').toStdString();
        m->ScSQLA_Read->Execute();
        QStringList listed;
        for (m->Q_Read->First(); !m->Q_Read->Eof(); m->Q_Read->Next()) listed << m->Q_Read->FieldByName("Indx").AsString();
        EXPECT_EQ(listed, c.Listed) << c.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(Storages, PersonsFilterTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
