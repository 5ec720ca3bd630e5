// The flight entry dialog's rules on a book module (TActivityCtl), the dialog's pilot
// function group, and the books' member filter.
#include "core/WorkingDate.h"
#include "flights/books/ActivityCtl.h"
#include "flights/books/ActivityDlg_f.h"
#include "framework/DBEditControls.h"
#include "flights/books/KnihaFlt_f.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/PlKn_DM.h"
#include "flights/para/PaKn_DM.h"
#include "framework/search/SearchConditions.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "platform/ui/DBControls.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/YearFixture.h"
#include "tests/flights/books/BookFixture.h"
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class FlightEntryTest : public BookFixture {
protected:
    FlightEntryTest() { ClubPersons = 14; }
    template <class T> std::unique_ptr<T> Book() { return Opened(std::make_unique<T>()); }
    static TField& F(TDM_Kniha& m, const char* name) { return m.T_Master->FieldByName(QString::fromUtf8(name)); }
    // A new motor flight of member 001 on OKMUA at rate type C, entered as the dialog enters it.
    static void Entered(TDM_Kniha& m, TActivityCtl& c, const char* registration = "OKMUA")
    {
        m.InsertRecord();
        c.Show();
        c.RegistrationEntered();
        F(m, "Imatrikulace").SetAsString(QString::fromLatin1(registration));
        c.RegistrationLeft();
        F(m, "Clen1").SetText("1");
        c.Member1Left();
        F(m, "Sazba").SetAsString("C");
        c.RateLeft(true);
    }
};

class FlightEntryStorageTest : public FlightEntryTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        OnServer = GetParam();
        FlightEntryTest::SetUp();
    }
};
} // namespace

TEST_F(FlightEntryTest, TimesCompleteEachOtherAndPriceTheFlight)
{
    auto m = Book<TDM_Mokn>();
    TActivityCtl c(*m);
    Entered(*m, c);
    c.TimesLeft("9:10", "9:55", "  :  ");
    EXPECT_EQ(F(*m, "CasLetu").AsInteger(), 45);
    EXPECT_EQ(F(*m, "CasLetu").DisplayText(), "0:45");
    EXPECT_EQ(F(*m, "Cena").AsCurrency(), Currency::FromInt(2700)); // 45 minutes at 3600 per hour
    // the default payer row carries the price
    ASSERT_FALSE(m->T_Payments->IsEmpty());
    EXPECT_EQ(m->T_Payments->FieldByName("Indx").AsString(), "001");
    EXPECT_EQ(m->T_Payments->FieldByName("Cena").AsCurrency(), Currency::FromInt(2700));

    // a cleared take-off comes back from landing - flight time; a cleared landing likewise
    F(*m, "CasStartu").Clear();
    c.TimesLeft("  :  ", "9:55", "0:45");
    EXPECT_EQ(F(*m, "CasStartu").DisplayText(), "9:10");
    F(*m, "CasPrist").Clear();
    F(*m, "CasLetu").SetText("0:30");
    c.TimesLeft("9:10", "", "0:30");
    EXPECT_EQ(F(*m, "CasPrist").DisplayText(), "9:40");
    EXPECT_EQ(m->T_Payments->FieldByName("Cena").AsCurrency(), Currency::FromInt(1800));
    // a flight time that does not fit is refused
    EXPECT_EQ(Error([&] { c.TimesLeft("9:10", "9:40", "0:50"); }), "Čas letu musí být menší nebo roven 0:30");
    m->CancelRecord();
}

TEST_F(FlightEntryTest, MemberTwoSetsThePilotFunction)
{
    auto m = Book<TDM_PlKn>();
    TActivityCtl c(*m);
    Entered(*m, c, "OK801");
    EXPECT_FALSE(c.PilotFunctionEnabled());
    c.Member2Entered();
    c.Member2Changed("0");
    EXPECT_EQ(F(*m, "PilotMod").AsInteger(), 1);
    c.Member2Changed("00");
    F(*m, "Clen2").SetText("2");
    EXPECT_TRUE(c.PilotFunctionEnabled());
    c.PilotFunctionLeft();
    EXPECT_EQ(F(*m, "IndxZaInstr").AsString(), "002"); // the instructor's account
    // another function chosen by hand stays while member 2 is edited
    c.SetPilotFunction(4);
    c.Member2Changed("003");
    EXPECT_EQ(F(*m, "PilotMod").AsInteger(), 4);
    c.Member2Changed("");
    EXPECT_EQ(F(*m, "PilotMod").AsInteger(), 0);
    m->CancelRecord();
}

TEST_F(FlightEntryTest, TheChecksAtOKNameTheField)
{
    auto m = Book<TDM_Mokn>();
    TActivityCtl c(*m);
    Entered(*m, c);
    QString focus;
    EXPECT_EQ(Error([&] { c.PrePostCheck(focus); }), "Pole Čas letu musí mít hodnotu");
    EXPECT_EQ(focus, "CasLetu");
    c.TimesLeft("10:00", "10:30", "");
    F(*m, "PocStartu").Clear();
    focus.clear();
    EXPECT_EQ(Error([&] { c.Validate(focus); }), "Pole P.startů musí mít hodnotu");
    EXPECT_EQ(focus, "PocStartu");
    F(*m, "PocStartu").SetAsInteger(1);
    // an instructor price needs the instructor's account
    F(*m, "Clen2").SetText("2");
    c.SetPilotFunction(1);
    m->ComputePrice();
    F(*m, "IndxZaInstr").Clear();
    EXPECT_EQ(Error([&] { c.Validate(focus); }), "Pole Konto instruktora musí mít hodnotu");
    c.PilotFunctionLeft();
    EXPECT_TRUE(c.Validate(focus));
    m->PostRecord();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MoKn"), 1);
}

// A motor flight given a drop number has no rate of its own: the drop's jumpers price it.
TEST_F(FlightEntryTest, ADropNumberClearsTheFlightsRate)
{
    CreateParaBookTables(Db());
    Db().InsertRow("PaKn", {"CisDokl", "Datum", "Imatrikulace"}, {"PA-250001", QDate(2025, 5, 1), "OKMUA"});
    auto m = Book<TDM_Mokn>();
    TActivityCtl c(*m);
    Entered(*m, c);
    c.TimesLeft("10:00", "10:30", "");
    ASSERT_FALSE(F(*m, "SazLetH").IsNull());
    ASSERT_FALSE(F(*m, "SazNazev").AsString().isEmpty());
    c.DropNumberTyped("PA-250001");
    c.DropNumberLeft();
    EXPECT_TRUE(c.CarriesDrop());
    EXPECT_FALSE(c.RateBlockEnabled());
    for (const char* f : {"Sazba", "SazNazev", "SazLetH", "SazStart", "SazMotH", "SazInstrHod", "SazInstrStart"})
        EXPECT_TRUE(F(*m, f).AsString().isEmpty()) << f << " " << F(*m, f).AsString().toStdString();
    EXPECT_EQ(F(*m, "CisFakt").AsString(), "PARA kniha");
    m->CancelRecord();
}

TEST_F(FlightEntryTest, LaunchAndDurationBoxes)
{
    auto m = Book<TDM_PlKn>();
    TActivityCtl c(*m);
    Entered(*m, c, "OK801");
    c.TimesLeft("10:00", "10:40", "");
    EXPECT_FALSE(c.WinchOperatorEnabled());
    EXPECT_FALSE(c.MotorHoursEditable());
    c.LaunchClicked("N");
    EXPECT_TRUE(c.WinchOperatorEnabled());
    EXPECT_EQ(F(*m, "NavijakCena").AsCurrency(), Currency::FromInt(150));
    c.DurationBoxClicked("NocniLet", true);
    EXPECT_EQ(F(*m, "NocniDoba").AsInteger(), 40);
    c.DurationBoxClicked("NocniLet", false);
    EXPECT_TRUE(F(*m, "NocniDoba").IsNull());
    // a winch operator without an account is refused on leaving
    F(*m, "IndxZaNavijak").SetAsString("999");
    EXPECT_EQ(Error([&] { c.WinchOperatorLeft(); }), "Pole Navijákář nemá korektní hodnotu");
    m->CancelRecord();
}

TEST_P(FlightEntryStorageTest, ThePilotFunctionGroupShowsTheStoredValue)
{
    auto m = Book<TDM_Mokn>();
    TActivityCtl c(*m);
    Entered(*m, c);
    c.TimesLeft("10:00", "10:30", "");
    F(*m, "Clen2").SetText("2");
    F(*m, "PilotMod").SetAsInteger(4); // "S examinátorem"
    m->ComputePrice();
    m->EnsureDefaultPayment();
    m->PostRecord();
    const QString number = F(*m, "CisDokl").AsString();

    m->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(m->LocateKey(number));
    m->EditCurrent();
    TActivityDlg dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.drgPilotFunction->Value().toInt(), 4);
    QRadioButton* checked = nullptr;
    for (QRadioButton* b : dlg.drgPilotFunction->findChildren<QRadioButton*>())
        if (b->isChecked()) checked = b;
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(checked->text(), "S &examinátorem");
    EXPECT_EQ(dlg.windowTitle(), "Vložení letu letounu"); // also when a stored flight is corrected
    EXPECT_EQ(F(*m, "PilotMod").AsInteger(), 4);
    dlg.reject();
    EXPECT_EQ(Count("SELECT PilotMod FROM MoKn WHERE CisDokl = :D", {{"D", number}}), 4);
}

INSTANTIATE_TEST_SUITE_P(Storages, FlightEntryStorageTest, ::testing::Bool(), StorageName);

TEST_F(FlightEntryTest, TheMemberFilterMatchesEitherMember)
{
    auto m = Book<TDM_Mokn>();
    TActivityCtl c(*m);
    // 012 flies alone, with 013, and as the second member of 011; 001 flies alone
    struct Crew { const char* One; const char* Two; };
    for (const Crew& crew : {Crew{"12", ""}, Crew{"12", "13"}, Crew{"11", "12"}, Crew{"1", ""}, Crew{"10", "3"}}) {
        m->InsertRecord();
        F(*m, "Imatrikulace").SetAsString("OKMUA");
        F(*m, "Clen1").SetText(crew.One);
        if (*crew.Two) F(*m, "Clen2").SetText(crew.Two);
        F(*m, "Sazba").SetAsString("C");
        F(*m, "CasLetu").SetAsInteger(20);
        m->LoadAircraftRate();
        m->ComputePrice();
        m->EnsureDefaultPayment();
        m->PostRecord();
    }
    TEitherMemberPanel panel(nullptr, "QueryPanel_ClenOboji", &F(*m, "Clen1"), &F(*m, "Clen2"));
    panel.SearchConditions = m->Sc_Read;
    const auto rows = [&](const QString& value, bool negation) {
        panel.SetValueText(value);
        panel.ActiveCondition->setChecked(true);
        panel.Negation->setChecked(negation);
        panel.StoreSearchElement();
        m->Sc_Read->SetActive(true);
        m->ScSQLA_Read->Execute();
        return m->Q_Read->RecordCount();
    };
    EXPECT_EQ(rows("12", false), 3);   // padded to 012, either member
    EXPECT_EQ(rows("01*", false), 4);  // both members starting with 01
    EXPECT_EQ(rows("", false), 0);     // no value: both members empty
    // the panel reads its value back from the stored conditions
    panel.SetValueText("x");
    panel.ReadSearchElement();
    EXPECT_EQ(panel.GetValueText(), "");
    EXPECT_EQ(rows("013", false), 1);
}

// The choices of the book filters ("S instruktorem", "S examinátorem", the launches) show
// their whole texts.
TEST_F(FlightEntryTest, TheBookFiltersShowTheirChoicesWhole)
{
    auto motor = Book<TDM_Mokn>();
    auto glider = Book<TDM_PlKn>();
    TMoknFlt motorFilter(nullptr, motor->Sc_Read, motor.get());
    TPlKnFlt gliderFilter(nullptr, glider->Sc_Read, glider.get());
    for (QDialog* filter : std::initializer_list<QDialog*>{&motorFilter, &gliderFilter}) {
        filter->show();
        QApplication::processEvents();
        const QList<QRadioButton*> choices = filter->findChildren<QRadioButton*>();
        EXPECT_GE(choices.size(), 5);
        for (QRadioButton* b : choices)
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        // nor do they push "Negace" out of the window
        const QList<QScrollArea*> areas = filter->findChildren<QScrollArea*>();
        EXPECT_FALSE(areas.isEmpty());
        for (QScrollArea* area : areas) EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        filter->hide();
    }
}

TEST_F(FlightEntryTest, TheLeaseConditionsFormAChainAndTheFurtherTypesFilter)
{
    auto m = Book<TDM_Mokn>();
    for (const char* further : {"Noční", "IFR"}) {
        m->InsertRecord();
        F(*m, "Imatrikulace").SetAsString("OKMUA");
        F(*m, "Clen1").SetText("1");
        F(*m, "Sazba").SetAsString("C");
        F(*m, "CasLetu").SetAsInteger(20);
        F(*m, "TypLetu3").SetAsString(QString::fromUtf8(further));
        m->LoadAircraftRate();
        m->ComputePrice();
        m->EnsureDefaultPayment();
        m->PostRecord();
    }
    TMoknFlt filter(nullptr, m->Sc_Read, m.get());
    TQueryPanel_listtable &lessor = *filter.QueryPanel_Pronajim, &kind = *filter.QueryPanel_PronDruh, &rate = *filter.QueryPanel_PronSaz;
    // only the lessor's condition can be switched on at first
    EXPECT_TRUE(lessor.ActiveCondition->isEnabled());
    EXPECT_FALSE(kind.ActiveCondition->isEnabled());
    EXPECT_FALSE(rate.ActiveCondition->isEnabled());
    lessor.ActiveCondition->setChecked(true);
    EXPECT_TRUE(kind.ActiveCondition->isEnabled());
    EXPECT_FALSE(rate.ActiveCondition->isEnabled());
    kind.ActiveCondition->setChecked(true);
    EXPECT_TRUE(rate.ActiveCondition->isEnabled());
    rate.ActiveCondition->setChecked(true);
    // the lessor off takes the kind and the rate with it
    lessor.ActiveCondition->setChecked(false);
    EXPECT_FALSE(kind.GetActiveCondition());
    EXPECT_FALSE(rate.GetActiveCondition());
    EXPECT_FALSE(kind.ActiveCondition->isEnabled());
    EXPECT_FALSE(rate.ActiveCondition->isEnabled());

    ASSERT_EQ(filter.FurtherTypePanels.size(), 3);
    TQueryPanel_listtable& third = *filter.FurtherTypePanels[1];
    third.SearchConditions = m->Sc_Read;
    third.SetValueText(QString::fromUtf8("Noční"));
    third.ActiveCondition->setChecked(true);
    third.StoreSearchElement();
    m->Sc_Read->SetActive(true);
    m->ScSQLA_Read->Execute();
    EXPECT_EQ(m->Q_Read->RecordCount(), 1);
}

namespace {
// Messages as a message box shows them: the box takes the focus from the dialog while it is open.
class TBoxPrompter : public IPrompter {
public:
    QStringList Messages;
    void Message(TMsgKind, const QString& text) override
    {
        Messages << text;
        QWidget* active = QApplication::activeWindow();
        {
            QWidget box;
            box.show();
            box.activateWindow();
            QApplication::processEvents();
        }
        if (active) active->activateWindow();
        QApplication::processEvents();
    }
    bool AskYesNo(const QString& text) override { Messages << text; return true; }
};
} // namespace

// The date's button makes the typed flight date (completed) the working date and says so.
TEST_F(FlightEntryTest, TheDateButtonMakesTheFlightsDateTheWorkingDate)
{
    TWorkingDate working(QDate(2026, 12, 14));
    TWorkingDate* saved = WorkingDate;
    WorkingDate = &working;
    struct Restore { TWorkingDate* s; ~Restore() { WorkingDate = s; } } restore{saved};
    auto m = Book<TDM_Mokn>();
    m->InsertRecord();
    TActivityDlg dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    QApplication::processEvents();
    QLineEdit* date = dlg.bdedtDatum->Edit();
    const auto typeAndClick = [&](const char* text) {
        date->setFocus();
        date->selectAll();
        QTest::keyClicks(date, text);
        Prompts.Messages.clear();
        dlg.bdedtDatum->Button()->click();
        QApplication::processEvents();
    };
    typeAndClick("5.3");
    EXPECT_EQ(working.GetDate(), QDate(2026, 3, 5));
    EXPECT_EQ(F(*m, "Datum").AsDate(), QDate(2026, 3, 5));
    EXPECT_EQ(Prompts.Messages, QStringList{"Pracovní datum je nyní 5.3.2026 (datum letu)."});
    // a date that is none: one message (its box takes the focus), nothing changed
    TBoxPrompter box;
    SetPrompter(&box);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    typeAndClick("35.13.2026");
    SetPrompter(&Prompts);
    EXPECT_EQ(box.Messages.size(), 1) << box.Messages.join("; ").toStdString();
    EXPECT_TRUE(box.Messages.value(0).startsWith("Pole Datum")) << box.Messages.value(0).toStdString();
    EXPECT_EQ(working.GetDate(), QDate(2026, 3, 5));
    m->CancelRecord();
}

// A take-off after the landing, typed as a user types it: one message, the focus back in
// the landing, no flight time made of the negative difference, and "Zpět" leaves at once.
TEST_F(FlightEntryTest, ALandingBeforeTheTakeOffIsRefusedOnceAndZpetLeaves)
{
    InstallMaskedEditCaret(*qApp);
    TBoxPrompter box;
    SetPrompter(&box);
    auto m = Book<TDM_Mokn>();
    m->InsertRecord();
    TActivityDlg dlg;
    dlg.SetDataModule(m.get());
    EXPECT_EQ(dlg.windowTitle(), "Vložení letu letounu");
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    const auto type = [&](QLineEdit* e, const char* text) {
        e->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QTest::keyClicks(e, QString::fromLatin1(text));
    };
    type(dlg.dedtCasStartu, "1055");
    type(dlg.dedtCasPrist, "1015");
    dlg.dedtCasLetu->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(box.Messages, QStringList{"Čas startu musí být menší než čas přistání"});
    EXPECT_EQ(QApplication::focusWidget(), dlg.dedtCasPrist);
    EXPECT_FALSE(dlg.dedtCasLetu->displayText().contains(u'0')) << dlg.dedtCasLetu->displayText().toStdString();
    EXPECT_TRUE(F(*m, "CasLetu").IsNull());

    // the landing still refused: "Zpět" closes without a further message
    QTest::mouseClick(dlg.Button2, Qt::LeftButton);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(box.Messages.size(), 1) << box.Messages.join("; ").toStdString();
    EXPECT_NE(m->T_Master->State(), dsInsert);
    SetPrompter(&Prompts);
}

// A money, date or time edit holding a value its field refused (said once, when it was left):
// "Zpět", Escape and the close box each close the dialog at once, the value given up with the
// flight, and say nothing more.
TEST_P(FlightEntryStorageTest, ZpetEscapeAndTheCloseBoxGiveUpARefusedValue)
{
    InstallMaskedEditCaret(*qApp);
    TBoxPrompter box;
    SetPrompter(&box);
    struct TEditCase { const char* Name; const char* Typed; };
    enum TLeave { ByZpet, ByEscape, ByCloseBox };
    auto m = Book<TDM_Mokn>();
    const int flights = m->Q_Read->RecordCount();
    for (const TEditCase& c : {TEditCase{"dedtSazLetH", "99999999999999"}, TEditCase{"bdedtDatum", "35132026"},
                               TEditCase{"dedtCasStartu", "2599"}})
        for (TLeave leave : {ByZpet, ByEscape, ByCloseBox}) {
            const std::string where = std::string(c.Name) + " " + std::to_string(int(leave));
            box.Messages.clear();
            m->InsertRecord();
            TActivityDlg dlg;
            dlg.SetDataModule(m.get());
            dlg.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            QWidget* named = dlg.findChild<QWidget*>(QString::fromLatin1(c.Name));
            ASSERT_TRUE(named) << where;
            auto* edit = qobject_cast<TDBEdit*>(named);
            if (auto* b = qobject_cast<tButtonDBEdit*>(named)) edit = b->Edit();
            ASSERT_TRUE(edit) << where;
            edit->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            QTest::keyClicks(edit, QString::fromLatin1(c.Typed));
            QTest::keyClick(edit, Qt::Key_Tab);
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            ASSERT_EQ(box.Messages.size(), 1) << where << ": " << box.Messages.join("; ").toStdString();
            EXPECT_EQ(QApplication::focusWidget(), edit) << where;
            if (leave == ByZpet) QTest::mouseClick(dlg.Button2, Qt::LeftButton);
            else if (leave == ByEscape) QTest::keyClick(edit, Qt::Key_Escape);
            else dlg.close();
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            EXPECT_FALSE(dlg.isVisible()) << where;
            EXPECT_EQ(box.Messages.size(), 1) << where << ": " << box.Messages.join("; ").toStdString();
            EXPECT_EQ(m->T_Master->State(), dsBrowse) << where;
            EXPECT_FALSE(m->InTransaction()) << where;
        }
    m->RefreshRead();
    EXPECT_EQ(m->Q_Read->RecordCount(), flights);
    SetPrompter(&Prompts);
}

// A rate the edit cannot show whole is refused where it was typed; the flight keeps none.
TEST_F(FlightEntryTest, ARateTooLongForItsEditIsRefused)
{
    auto m = Book<TDM_Mokn>();
    m->InsertRecord();
    TActivityDlg dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    QApplication::processEvents();
    Prompts.Messages.clear();
    TDBEdit* rate = dlg.dedtSazLetH;
    rate->setFocus();
    rate->setText("99 999 999 999 999");
    emit rate->textEdited(rate->text());
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(rate, &leave);
    EXPECT_EQ(Prompts.Messages, QStringList{"Hodnota 99 999 999 999 999 se do pole " + F(*m, "SazLetH").DisplayLabel() + " nevejde celá"});
    EXPECT_TRUE(F(*m, "SazLetH").IsNull());
    m->CancelRecord();
}
