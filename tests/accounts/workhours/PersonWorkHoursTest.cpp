// The person dialog's work obligation and rates, what the balance run of a person
// recomputes besides the balances (the work-hours accounts and the flight totals), and what
// persons carry into a new year.
#include "accounts/accounts/AccountTables.h"
#include "accounts/common/AllItemsFlt_f.h"
#include "accounts/persons/KindTables.h"
#include "accounts/workhours/Jobs_DM.h"
#include "accounts/persons/PersonDlg_f.h"
#include "accounts/persons/PersonFlightTotals.h"
#include "accounts/persons/Persons_DM.h"
#include "flights/FlightCodeTables.h"
#include "framework/EditControls.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/ui/DBControls.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/YearFixture.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
class PersonWorkHoursTest : public YearFixture {
protected:
    TClosedPeriodRights Rights;
    void SetUp() override
    {
        YearFixture::SetUp();
        Eng.OpenDatabase("Temp", Storage.Dir("temp"));
        SetCurrentPeriodHook([] { return QStringLiteral("2004"); });
        SetAccessRights(&Rights);
        SetNewestPeriodHook([] { return true; });
        SetMemberLoginHook([](QString&, int&) { return false; });
        FillClub(Db(), {6, 0, 0, Period});
        CreateJobsTables(Db());
        Db().Exec("UPDATE Lide SET Clen_Saz = NULL, Brig_hod = NULL, PovinSplnenCelHod = NULL");
        Db().Exec("UPDATE KontaOzn SET Den_Zvdn = NULL, Den_Uknc = NULL");
    }
    void TearDown() override
    {
        TDM_Kont::ShowDateDialog = {};
        PersonFlightsRecompute() = {};
        SetNewestPeriodHook({});
        SetMemberLoginHook({});
        SetAccessRights(nullptr);
        SetCurrentPeriodHook({});
        YearFixture::TearDown();
    }
    std::unique_ptr<TDM_Persons> Persons() { return Opened(std::make_unique<TDM_Persons>()); }
    static void Type(TDBEdit* e, const QString& text)
    {
        e->setText(text);
        e->DataLink().Modified();
        emit e->editingFinished();
    }
    QString Brig(const QString& indx)
    {
        engine::Cursor c = Db().Query("SELECT Brig_hod FROM Lide WHERE Indx = :I", {{"I", indx}});
        return c.Next() && !c.IsNull(0) ? QString::number(c.Double(0), 'f', 1) : QStringLiteral("<null>");
    }
};
} // namespace

// Leaving the membership rate or a date of the membership recomputes the obligation: at
// once while it is empty, otherwise after the questions; a No keeps what was there.
TEST_F(PersonWorkHoursTest, TheObligationFollowsTheRateAndTheMembershipDates)
{
    Db().InsertRow("BHParametry", {"ObdobDelka"}, {3});
    auto m = Persons();
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "002"));
    m->EditCurrent();
    TPersonDlg d;
    d.SetDataModule(m.get());
    d.show();
    const auto obligation = [&] { return QString::number(m->T_Osob->FieldByName("Brig_hod").AsFloat(), 'f', 1); };

    // an empty obligation: the rate's yearly 40 hours without a question
    Type(d.dedtClenSaz, "A");
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(obligation(), "40.0");
    EXPECT_EQ(d.lblClenSazName->text(), "Aktivní člen");
    EXPECT_EQ(d.edtRocniPovinnost->text(), "40,0");

    // joined in May: three of the four periods of three months
    Type(d.dedtDenZvdn, "1.5.2004");
    EXPECT_EQ(Prompts.Messages, QStringList({"Přejete si přepočítat pracovní povinnost?"}));
    EXPECT_EQ(obligation(), "30.0");
    // leaving in August: the period after it is left out
    Type(d.dedtDenUknc, "20.8.2004");
    EXPECT_EQ(obligation(), "20.0");
    // the same date again asks nothing
    Prompts.Messages.clear();
    Type(d.dedtDenUknc, "20.08.2004");
    EXPECT_TRUE(Prompts.Messages.isEmpty());

    // a filled obligation: the new rate only after Yes
    Prompts.Answer = false;
    Type(d.dedtClenSaz, "J");
    EXPECT_EQ(Prompts.Messages, QStringList({"Přejete si přepočítat pracovní povinnost?"}));
    EXPECT_EQ(obligation(), "20.0");
    EXPECT_EQ(d.lblClenSazName->text(), "Junior");
    Prompts.Answer = true;
    Type(d.dedtClenSaz, "A");
    Type(d.dedtClenSaz, "J");
    EXPECT_EQ(obligation(), "10.0"); // 20 a year, two periods of five

    // with work-hours accounts the opening day asks first; No keeps the day
    Db().InsertRow("BHObdobi", {"CisObdobi", "Otevreno"}, {1, "T"});
    Db().InsertRow("BHObdobiKonta", {"KontoBrig", "CisObdobi"}, {"002", 1});
    Prompts.Messages.clear();
    Prompts.Answer = false;
    Type(d.dedtDenZvdn, "1.8.2004");
    EXPECT_EQ(Prompts.Messages,
              QStringList({"Měníte údaj, který má vliv na již vypočtenou pracovní povinnost, opravdu změnit?"}));
    EXPECT_EQ(m->T_Master->FieldByName("Den_Zvdn").AsDate(), QDate(2004, 5, 1));
    EXPECT_EQ(obligation(), "10.0");

    d.btnOK->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(Brig("002"), "10.0");
}

// A yearly obligation that does not split into tenths is kept to the tenth the field holds.
TEST_F(PersonWorkHoursTest, APartOfTheYearIsRoundedToTenths)
{
    Db().InsertRow("BHParametry", {"ObdobDelka"}, {1});
    Db().Exec("UPDATE TypyClSz SET PovinnostCelHod = 20 WHERE Oznaceni = 'A'");
    const struct { const char* Opened; const char* Closed; const char* Want; } cases[] = {
        {"2004-05-10", nullptr, "13.3"}, // 8 months of 20/12
        {"2004-01-01", "2004-02-15", "3.3"},
        {"2003-03-01", nullptr, "20.0"}, // opened in an earlier year: the whole year
        {nullptr, nullptr, "20.0"},
    };
    auto m = Persons();
    for (const auto& c : cases) {
        Db().Exec("UPDATE KontaOzn SET Den_Zvdn = :Z, Den_Uknc = :U WHERE Indx = '003'",
                  {{"Z", c.Opened ? QVariant(QDate::fromString(c.Opened, Qt::ISODate)) : QVariant()},
                   {"U", c.Closed ? QVariant(QDate::fromString(c.Closed, Qt::ISODate)) : QVariant()}});
        m->Q_Read->ReopenWithSQL(true);
        ASSERT_TRUE(m->Q_Read->Locate("Indx", "003"));
        m->EditCurrent();
        m->T_Osob->FieldByName("Clen_Saz").SetAsString("A");
        m->RecomputeObligation();
        m->PostRecord();
        EXPECT_EQ(Brig("003"), c.Want) << (c.Opened ? c.Opened : "-");
    }
}

// "Aktualizace" in the dialog: the balance of the person, then his work-hours accounts and
// his flight totals, each of this one account on a connection of its own.
TEST_F(PersonWorkHoursTest, TheDialogsBalanceRunRecomputesTheWorkHoursAndFlightsOfThePerson)
{
    Db().InsertRow("BHParametry", {"ObdobDelka", "OdmenCentral", "HranOdmenJedn", "PovinnostHod", "HranOdmenHod"},
                   {12, "T", "H", 0, 10});
    Db().InsertRow("BHObdobi", {"CisObdobi", "Otevreno"}, {1, "T"});
    int seq = 0;
    for (const char* who : {"002", "003"})
        Db().InsertRow("BHCinnost", {"CisDokl", "Datum", "KontoBrig", "CisObdobi", "PovinnostHod", "OdmenitHod", "OdmenitBod",
                                     "OdmenitBodZaHod", "KontoDebet"},
                       {QString("BH-04%1").arg(++seq, 4, 10, QChar('0')), QDate(2004, 3, 1), who, 1, 6.5, 0, 0, 20, who});
    struct { QStringList Selected; bool Private = false; QDate Limit; QString Text; int Runs = 0; } seen;
    PersonFlightsRecompute() = [&](TDM_Persons&, const TPersonFlightsRun& run) {
        engine::Cursor c = Eng.GetDatabase("Temp").Query("SELECT Indx FROM CEKontaVyb ORDER BY Indx");
        seen.Selected.clear();
        while (c.Next()) seen.Selected << c.Text(0);
        seen.Private = run.PrivateDatabase;
        seen.Limit = run.Limit;
        seen.Text = run.Text;
        ++seen.Runs;
    };
    TDM_Kont::ShowDateDialog = [](TAllItemsFlt& f) {
        f.show();
        f.edtMaxDate->setText("30.06.2004");
        f.accept();
        return true;
    };
    auto m = Persons();
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "002"));
    m->EditCurrent();
    TPersonDlg d;
    d.SetDataModule(m.get());
    d.show();
    d.btnActual->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHObdobiKonta WHERE KontoBrig = '002'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHObdobiKonta WHERE KontoBrig <> '002'"), 0);
    // the dialog shows the fulfilled hours while the person stays in edit
    EXPECT_DOUBLE_EQ(m->T_Osob->FieldByName("PovinSplnenCelHod").AsFloat(), 6.5);
    EXPECT_EQ(seen.Runs, 1);
    EXPECT_EQ(seen.Selected, QStringList({"002"}));
    EXPECT_TRUE(seen.Private);
    EXPECT_EQ(seen.Limit, QDate(2004, 6, 30));
    EXPECT_EQ(seen.Text, "Probíhá aktualizace náletů konta 002");
    d.reject();
    // the rollback of the dialog keeps what the own connection wrote
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHObdobiKonta WHERE KontoBrig = '002'"), 1);

    // "Aktualizace financí" of the window: every person's work hours
    m->ActualAccounts();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHObdobiKonta"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Lide WHERE PovinSplnenCelHod = 6.5"), 2);
}

// The year closing's carry of the persons: their rows, the flight totals of those carried
// over as starting totals, and this year's obligations from the rates.
TEST_F(PersonWorkHoursTest, ANewYearGetsThePersonsTheirStartingTotalsAndObligations)
{
    const QString oldDir = Storage.Dir("data");
    CreateFlightTotalsTables(Db());
    Db().Exec("UPDATE Lide SET Clen_Saz = 'A', Brig_hod = 12, PovinSplnenCelHod = 9");
    Db().Exec("UPDATE Lide SET Clen_Saz = 'J' WHERE Indx = '003'");
    Db().Exec("UPDATE KontaOzn SET Den_Uknc = :D WHERE Indx = '004'", {{"D", QDate(2004, 6, 30)}});
    for (const char* who : {"001", "002"}) {
        Db().InsertRow("ScNal", {"Incl", "Druh", "DruhVytvoreno", "Obdobi", "Solo", "SoloPS"}, {who, 1, 1, "C", 600, 20});
        Db().InsertRow("DtNal", {"Incl", "Typ", "TypVytvoreno", "Obdobi", "Druh", "DruhVytvoreno", "Solo"},
                       {who, 3, 1, "C", 1, 1, 600});
    }
    Db().InsertRow("ScNal", {"Incl", "Druh", "DruhVytvoreno", "Obdobi", "Solo"}, {"001", 1, 1, "B", 100});

    // the new year: its accounts carried (created earlier) but 002, new this year with its
    // typed starting totals; no person rows yet
    Eng.OpenDatabase("OldYear", oldDir);
    Eng.SetDatabasePath("data", Storage.Dir("data2"));
    CreateAccountsTables(Db());
    CreateFlightCodeTables(Db());
    CreatePersonTables(Db());
    CreateFlightTotalsTables(Db());
    Db().Exec("INSERT INTO KontaOzn (Indx, Oznaceni, Typ_Konta, Den_Zvdn, Den_Uknc, Stav_Poc, Vytvoreno) SELECT Indx, Oznaceni, "
              "Typ_Konta, Den_Zvdn, Den_Uknc, Stav_Akt, CASE WHEN Indx = '002' THEN 2 ELSE 1 END FROM :OldYear:KontaOzn");
    for (const char* list : {"TypyClSz", "Typysaz", "TypyClen", "PrukLook", "KvalLook", "OdboLook"})
        Db().Exec(QString("INSERT INTO %1 SELECT * FROM :OldYear:%1").arg(list));
    Db().InsertRow("ScNal", {"Incl", "Druh", "DruhVytvoreno", "Obdobi", "Solo"}, {"002", 1, 1, "P", 45});

    auto m = std::make_unique<TDM_Persons>();
    m->Engine = &Eng;
    m->DM_FinEvCreate();
    m->TransferDetailsToNew("OldYear");

    EXPECT_EQ(Count("SELECT COUNT(*) FROM Lide"), 6);
    const auto rows = [&](const QString& sql) {
        QStringList out;
        engine::Cursor c = Db().Query(sql);
        while (c.Next()) {
            QStringList cells;
            for (int i = 0; i < c.ColumnCount(); ++i) cells << c.Text(i);
            out << cells.join(':');
        }
        return out;
    };
    EXPECT_EQ(rows("SELECT Incl, Obdobi, Solo FROM ScNal ORDER BY Incl, Obdobi"), QStringList({"001:P:600", "002:P:45"}));
    EXPECT_EQ(rows("SELECT Incl, Obdobi, Solo FROM DtNal ORDER BY Incl"), QStringList({"001:P:600"}));
    // the rate's yearly hours, none for a closed membership, nothing fulfilled yet
    EXPECT_EQ(rows("SELECT Indx, CAST(Brig_hod AS INTEGER), CAST(PovinSplnenCelHod AS INTEGER) FROM Lide WHERE Indx IN "
                   "('001', '003', '004') ORDER BY Indx"),
              QStringList({"001:40:0", "003:20:0", "004:0:0"}));
}
