// The parachute book: jumper prices, shares, repricing, the carrying motor flight.
#include "core/Konstanty.h"
#include "flights/books/KnihaView_f.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/NabLtd_DM.h"
#include "flights/books/u_FlightBasic.h"
#include "flights/para/PaBill_DM.h"
#include "flights/para/PaBilling_DM.h"
#include "flights/para/PaKn_DM.h"
#include "flights/para/PaPriceList_DM.h"
#include "flights/para/PaPriceListDlg_f.h"
#include "framework/QueryPanels.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"
#include "tests/flights/books/BookFixture.h"
#include "flights/para/PaBillDlg_f.h"
#include "flights/para/PaKnDlg_f.h"
#include "flights/para/ParaReports.h"
#include "flights/para/ParaTexts.h"
#include "core/Settings.h"
#include "platform/registry/Registry.h"
#include "platform/ui/DBControls.h"
#include "tests/fixtures/FilterWalk.h"
#include "tests/fixtures/ReportCapture.h"
#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QTest>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <gtest/gtest.h>
#include "platform/Clock.h"

namespace {
Currency Kc(qint64 units) { return Currency::FromInt(units); }

class ParaBookTest : public BookFixture {
protected:
    ParaBookTest() { WithTemp = false; }
    void SetUp() override
    {
        BookFixture::SetUp();
        CreateParaBookTables(Db());
        CreateParaBillTables(Db());
        TDM_PaKn::InstallMotorBookHooks();
    }
    void TearDown() override
    {
        TDM_Mokn::DropUpdater = {};
        TDM_Mokn::DropDeleter = {};
        TDM_Kniha::DropBookReceiver = {};
        BookFixture::TearDown();
    }
    std::unique_ptr<TDM_PaKn> Drops() { return Opened(std::make_unique<TDM_PaKn>()); }
    static TField& P(TDM_PaKn& m, const char* name) { return m.T_Para->FieldByName(QString::fromUtf8(name)); }
    static TField& D(TDM_PaKn& m, const char* name) { return m.T_Master->FieldByName(QString::fromUtf8(name)); }
    // A new drop on the tow plane OKMUA: 30 minutes, one start, half a motor hour.
    static void NewDrop(TDM_PaKn& m)
    {
        m.InsertRecord();
        D(m, "Imatrikulace").SetAsString("OKMUA");
        D(m, "CasLetu").SetAsInteger(30);
        D(m, "PocStartu").SetAsInteger(1);
        D(m, "PocMHod").SetAsFloat(0.5);
    }
    // A jumper priced by typed rates (1000 per hour, 2 per start, 20 per motor hour),
    // the pilot's share paid by pilot.
    static void Jumper(TDM_PaKn& m, const char* account, int height, double pilotShare = 0, const char* pilot = "")
    {
        m.InsertJumper();
        P(m, "Indx").SetAsString(QString::fromLatin1(account));
        P(m, "Vyska").SetAsInteger(height);
        P(m, "Sazba").SetAsString("N"); // its values typed over below
        P(m, "SazLetH").SetAsCurrency(Kc(1000));
        P(m, "SazStart").SetAsCurrency(Kc(2));
        P(m, "SazMotH").SetAsCurrency(Kc(20));
        m.GetShare(TBPayments::Pilot).SetPercent(pilotShare);
        m.RateValuesChanged();
        QString focus;
        // no pilot payer given: the one proposed stays
        const QString payer = *pilot ? QString::fromLatin1(pilot) : m.GetShare(TBPayments::Pilot).GetAccount();
        m.CheckJumper(payer, QString(), focus);
        m.PostJumper();
    }
    // A new flight of the tow plane OKMUA flown by pilot 005, one start of the given minutes;
    // from start (minutes after midnight, none when negative) and at rate when given.
    std::unique_ptr<TDM_Mokn> NewMotorFlight(int minutes, int start = 600, const char* rate = nullptr)
    {
        auto motor = Opened(std::make_unique<TDM_Mokn>());
        motor->InsertRecord();
        TDataSet& f = *motor->T_Master;
        f.FieldByName("Imatrikulace").SetAsString("OKMUA");
        f.FieldByName("Clen1").SetText("5");
        if (rate) f.FieldByName("Sazba").SetAsString(QString::fromLatin1(rate));
        if (start >= 0) f.FieldByName("CasStartu").SetAsInteger(start);
        f.FieldByName("CasLetu").SetAsInteger(minutes);
        f.FieldByName("PocStartu").SetAsInteger(1);
        return motor;
    }
    // The new flight priced by its aircraft's rate, paid by its default payer, and saved.
    static void PostPricedFlight(TDM_Mokn& motor)
    {
        ASSERT_TRUE(motor.LoadAircraftRate());
        motor.ComputePrice();
        motor.EnsureDefaultPayment();
        motor.PostRecord();
    }
    // A new drop entered from the motor book's flight (shared mode); payer, when given, is
    // the flight's default payer.
    void NewDropOfFlight(TDM_PaKn& d, TDM_Mokn& motor, const char* payer = nullptr)
    {
        d.Engine = &Eng;
        d.UseMotorBookChoosers(&motor);
        d.DM_FinEvCreate();
        d.OpenMaster(false);
        d.InsertRecord();
        TFlightBasic flight;
        flight.Source = motor.T_Master;
        flight.ReadFromDataSet();
        if (payer) flight.Payer = QString::fromLatin1(payer);
        d.SetMotorFlight(flight);
    }
    QMap<QString, Currency> JumperPrices(const QString& drop)
    {
        QMap<QString, Currency> out;
        engine::Cursor c = Db().Query("SELECT Indx, Cena FROM Para WHERE Doklad = :D", {{"D", drop}});
        while (c.Next()) out[c.Text(0)] += Currency::FromRaw(c.Int(1));
        return out;
    }
    // Payer rows of a jumper's drop: account -> (type, amount)
    QMap<QString, std::pair<QString, Currency>> Shares(const QString& drop, const QString& jumper)
    {
        QMap<QString, std::pair<QString, Currency>> out;
        engine::Cursor c = Db().Query("SELECT u.Indx, u.UhrTyp, u.Cena FROM ParaUhr u JOIN Para p ON p.Doklad = u.Doklad "
                                      "AND p.RecID = u.RecId WHERE u.Doklad = :D AND p.Indx = :J",
                                      {{"D", drop}, {"J", jumper}});
        while (c.Next()) out[c.Text(0)] = {c.Text(1), Currency::FromRaw(c.Int(2))};
        return out;
    }
    // The list renamed in its dialog: the name typed and left, then OK. A refusal, shown as
    // the name is left and again at OK, keeps the dialog open and "Zpět" gives it up; the
    // answer is that message.
    QString RenamePriceList(TDM_PaPriceList& list, const char* from, const char* to)
    {
        list.RefreshRead();
        EXPECT_TRUE(list.LocateKey(QString::fromLatin1(from)));
        list.EditCurrent();
        TPaPriceListDlg dlg;
        dlg.SetDataModule(&list);
        dlg.show();
        QApplication::processEvents();
        Prompts.Messages.clear();
        dlg.dedtKey->setText(QString::fromLatin1(to));
        dlg.dedtKey->DataLink().Modified();
        RunShowingErrors([&] { dlg.dedtKeyExit(); });
        dlg.Button1->click();
        if (!dlg.isVisible()) return {};
        dlg.Button2->click();
        EXPECT_EQ(Prompts.Messages.size(), 2) << Prompts.Messages.join('|').toStdString();
        EXPECT_EQ(Prompts.Messages.value(1), Prompts.Messages.value(0));
        const QString refusal = Prompts.Messages.value(0);
        Prompts.Messages.clear();
        return refusal;
    }
    Currency Sum(const QString& sql, const QString& doc)
    {
        engine::Cursor c = Db().Query(sql, {{"D", doc}});
        return c.Next() && !c.IsNull(0) ? Currency::FromRaw(c.Int(0)) : Currency();
    }
};
} // namespace

TEST_F(ParaBookTest, EachPriceTermIsRoundedToUnitsTiesToEven)
{
    struct Case { double Minutes, Starts, Motor; qint64 PerHour, PerStart, PerMotor; qint64 Want; };
    const Case cases[] = {
        {10, 0, 0, 1200, 0, 0, 200},          // 10 of 40 minutes at 1200 per hour
        {7.5, 0.25, 0.125, 1000, 2, 20, 127}, // 125 + R(0.5) + R(2.5) = 125 + 0 + 2
        {7.5, 0.75, 0.375, 1000, 2, 20, 135}, // 125 + R(1.5) + R(7.5) = 125 + 2 + 8
        {0, 0, 0, 1000, 2, 20, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeJumperPrice(c.Minutes, c.Starts, c.Motor, Kc(c.PerHour), Kc(c.PerStart), Kc(c.PerMotor)), Kc(c.Want))
            << c.Minutes << " " << c.Starts << " " << c.Motor;
}

TEST_F(ParaBookTest, ThreeJumpersShareTheDropByHeightAndADeletionRepricesTheRest)
{
    auto m = Drops();
    NewDrop(*m);
    const QString drop = D(*m, "CisDokl").AsString();
    EXPECT_TRUE(drop.startsWith("PA-"));
    Jumper(*m, "001", 1000, 30, "005");
    Jumper(*m, "002", 1000);
    Jumper(*m, "003", 2000);
    // Koef 0.25, 0.25, 0.5 of 30 minutes, 1 start and 0.5 motor hour: each term rounded
    // ties to even gives 127 + 127 + 256 = 510; rounding halves up would give 514.
    QMap<QString, double> koef;
    for (m->T_Para->First(); !m->T_Para->Eof(); m->T_Para->Next()) koef[P(*m, "Indx").AsString()] = P(*m, "Koef").AsFloat();
    EXPECT_DOUBLE_EQ(koef["001"], 0.25);
    EXPECT_DOUBLE_EQ(koef["003"], 0.5);
    const QMap<QString, Currency> prices = JumperPrices(drop);
    EXPECT_EQ(prices.value("001"), Kc(127));
    EXPECT_EQ(prices.value("002"), Kc(127));
    EXPECT_EQ(prices.value("003"), Kc(256));
    EXPECT_EQ(Sum("SELECT SUM(Cena) FROM Para WHERE Doklad = :D", drop), Kc(510));
    // the pilot pays 30 % of 127 to a tenth, the parachutist the rest
    auto shares = Shares(drop, "001");
    EXPECT_EQ(shares.value("005"), std::make_pair(QString("P"), Currency::FromRaw(381000)));
    EXPECT_EQ(shares.value("001"), std::make_pair(QString("A"), Currency::FromRaw(889000)));
    EXPECT_EQ(Sum("SELECT SUM(Cena) FROM ParaUhr WHERE Doklad = :D", drop), Kc(510));
    m->PostRecord();

    // deleting the 2000 m jumper: the two left share the drop by halves
    m->EditRecord();
    ASSERT_TRUE(m->T_Para->Locate("Indx", "003"));
    m->DeleteJumper();
    m->PostRecord();
    EXPECT_EQ(JumperPrices(drop), (QMap<QString, Currency>{{"001", Kc(256)}, {"002", Kc(256)}}));
    shares = Shares(drop, "001");
    EXPECT_EQ(shares.value("005").second + shares.value("001").second, Kc(256));
    EXPECT_EQ(shares.value("005").second, Currency::FromRaw(768000));
    EXPECT_EQ(Sum("SELECT SUM(Cena) FROM ParaUhr WHERE Doklad = :D", drop), Kc(512));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ParaUhr WHERE Doklad = :D", {{"D", drop}}), 3); // no row of 0
}

TEST_F(ParaBookTest, AJumperOfHeightZeroCostsNothingAndTakesNoShare)
{
    auto m = Drops();
    NewDrop(*m);
    Jumper(*m, "001", 0);
    Jumper(*m, "002", 1000);
    const QString drop = D(*m, "CisDokl").AsString();
    EXPECT_EQ(JumperPrices(drop).value("001"), Currency());
    // the 1000 m jumper has the whole drop: 500 + R(2) + R(10)
    EXPECT_EQ(JumperPrices(drop).value("002"), Kc(512));
    EXPECT_TRUE(Shares(drop, "001").isEmpty());
    m->CancelRecord();
}

TEST_F(ParaBookTest, SharesKeepThePriceWholeAndRefuseWhatDoesNotFit)
{
    TBPayments s;
    s.GetShare(TBPayments::Pilot).SetPercent(30);
    s.SetTotal(Kc(500));
    EXPECT_EQ(s.GetShare(TBPayments::Pilot).GetAmount(), Kc(150));
    EXPECT_EQ(s.GetShare(TBPayments::Jumper).GetAmount(), Kc(350));
    EXPECT_DOUBLE_EQ(s.GetShare(TBPayments::Jumper).GetPercent(), 70);
    struct Case { std::function<void()> Do; const char* Message; };
    const Case refused[] = {
        {[&] { s.GetShare(TBPayments::Pilot).SetPercent(120); }, "Hodnota musí být v rozmezí 0 až 100"},
        {[&] { s.GetShare(TBPayments::Pilot).SetPercent(-1); }, "Hodnota musí být v rozmezí 0 až 100"},
        {[&] { s.GetShare(TBPayments::Pilot).SetAmount(Kc(600)); }, "Částka musí být menší nebo rovna než 500,00"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(Error(c.Do), QString::fromUtf8(c.Message));
        EXPECT_EQ(s.GetShare(TBPayments::Pilot).GetAmount(), Kc(150)); // unchanged
    }
    // an amount gives the percentage to three decimals; a third of 100 still adds up
    s.SetTotal(Kc(100));
    s.GetShare(TBPayments::Pilot).SetAmount(Currency::FromRaw(333000));
    s.Complete();
    EXPECT_DOUBLE_EQ(s.GetShare(TBPayments::Pilot).GetPercent(), 33.3);
    EXPECT_EQ(s.GetShare(TBPayments::Pilot).GetAmount() + s.GetShare(TBPayments::Jumper).GetAmount(), Kc(100));
}

TEST_F(ParaBookTest, JumperAndDropChecksNameTheMissingField)
{
    auto m = Drops();
    NewDrop(*m);
    m->InsertJumper();
    struct Case { std::function<void()> Set; const char* Pilot; const char* Message; const char* Focus; };
    const Case cases[] = {
        {[] {}, "", "Pole Parašutista musí mít hodnotu", "Indx"},
        {[&] { P(*m, "Indx").SetAsString("001"); }, "", "Pole Výška seskoku musí mít hodnotu", "Vyska"},
        {[&] { P(*m, "Vyska").SetAsInteger(1000); }, "", "Pole Sazba musí mít hodnotu", "Sazba"},
        {[&] { P(*m, "Sazba").SetAsString("N"); P(*m, "ZaSesk").SetAsCurrency(Kc(50)); }, "",
         "Pole Příjemce za seskok musí mít hodnotu", "IndxZaSesk"},
        {[&] { P(*m, "IndxZaSesk").SetAsString("010"); m->GetShare(TBPayments::Pilot).SetPercent(10); }, "",
         "Není zadán údaj Plátce za pilota, ale je nastaven Podíl za pilota. Vynulujte Podíl za pilota nebo doplňte "
         "Plátce",
         "PodilPilot"},
        {[] {}, "5", "Pole Cena seskoku musí mít hodnotu", "Cena"},
        {[&] { P(*m, "Cena").SetAsCurrency(Kc(300)); }, "5", "", ""},
    };
    for (const Case& c : cases) {
        c.Set();
        QString focus;
        EXPECT_EQ(Error([&] { m->CheckJumper(QString::fromLatin1(c.Pilot), QString(), focus); }), QString::fromUtf8(c.Message));
        EXPECT_EQ(focus, QString::fromLatin1(c.Focus));
    }
    // a payer typed as a number is padded; the parachutist pays his own share
    EXPECT_EQ(m->GetShare(TBPayments::Pilot).GetAccount(), "005");
    EXPECT_EQ(m->GetShare(TBPayments::Jumper).GetAccount(), "001");
    m->CancelJumper();

    struct DropCase { std::function<void()> Set; const char* Message; };
    const DropCase drops[] = {
        {[&] { D(*m, "CasLetu").SetAsInteger(0); }, "Pole Čas letu musí mít hodnotu"},
        {[&] { D(*m, "CasLetu").SetAsInteger(30); D(*m, "PocStartu").SetAsInteger(0); }, "Pole P.startů nemá korektní hodnotu"},
        {[&] { D(*m, "PocStartu").Clear(); }, "Pole P.startů musí mít hodnotu"},
        {[&] { D(*m, "PocStartu").SetAsInteger(1); D(*m, "Imatrikulace").Clear(); }, "Pole Imatrikulace musí mít hodnotu"},
        {[&] { D(*m, "Imatrikulace").SetAsString("OKMUA"); }, ""},
    };
    for (const DropCase& c : drops) {
        c.Set();
        EXPECT_EQ(Error([&] { m->CheckDropFields(); }), QString::fromUtf8(c.Message));
    }
    // a drop without jumpers is not stored
    EXPECT_EQ(Error([&] { m->PostRecord(); }), "Musí být zadán alespoň jeden parašutista");
    EXPECT_EQ(m->T_Master->State(), dsEdit);
    m->CancelRecord();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaKn"), 0);
}

TEST_F(ParaBookTest, TheRateAndThePriceListPriceAJumper)
{
    Db().InsertRow("PaCenik", {"Nazev", "SazbaDPH", "PodPilPara", "ZaSeskok"}, {"Tandem", 15, 20, qlonglong(Kc(150).ToRaw())});
    for (const auto& [h, p] : {std::pair{1000, 500}, std::pair{2000, 800}, std::pair{4000, 1200}})
        Db().InsertRow("PaCenikPol", {"Nazev", "Vyska", "Cena"}, {"Tandem", h, qlonglong(Kc(p).ToRaw())});
    auto m = Drops();
    NewDrop(*m);
    m->InsertJumper();
    P(*m, "Indx").SetAsString("001");
    P(*m, "Vyska").SetAsInteger(1000);
    // the tow plane's rate N: 4400 per hour, 3960 per motor hour, pilot share 10 %, fee 350
    P(*m, "Sazba").SetAsString("N");
    m->JumperRateChanged();
    EXPECT_EQ(P(*m, "SazLetH").AsCurrency(), Kc(4400));
    EXPECT_EQ(P(*m, "ZaSesk").AsCurrency(), Kc(350));
    EXPECT_EQ(P(*m, "Cena").AsCurrency(), Kc(2200 + 1980)); // 30 min and 0.5 motor hour
    EXPECT_DOUBLE_EQ(m->GetShare(TBPayments::Pilot).GetPercent(), 10);
    // a rate type the aircraft lacks
    P(*m, "Sazba").SetAsString("X");
    EXPECT_EQ(Error([&] { m->JumperRateChanged(); }), "Letadlo OKMUA nemá sazbu X");
    P(*m, "Sazba").SetAsString("N");

    P(*m, "Cenik").SetAsString("Tandem");
    struct Case { int Height; qint64 Price; };
    for (const Case c : {Case{1000, 500}, Case{1999, 500}, Case{2000, 800}, Case{5000, 1200}, Case{999, 0}}) {
        P(*m, "Vyska").SetAsInteger(c.Height);
        m->HeightChanged();
        EXPECT_EQ(P(*m, "Cena").AsCurrency(), Kc(c.Price)) << c.Height;
    }
    EXPECT_EQ(P(*m, "SazbaDPH").AsInteger(), 15);
    EXPECT_EQ(P(*m, "ZaSesk").AsCurrency(), Kc(150));
    EXPECT_DOUBLE_EQ(m->GetShare(TBPayments::Pilot).GetPercent(), 20);
    P(*m, "Cenik").SetAsString("Nic");
    EXPECT_FALSE(Error([&] { m->PriceListChanged(); }).isEmpty());
    m->CancelJumper();
    m->CancelRecord();
}

TEST_F(ParaBookTest, TheCarryingFlightIsPaidByTheJumpersPayersInBothModes)
{
    auto motor = NewMotorFlight(30);
    motor->T_Master->FieldByName("PocMHod").SetAsFloat(0.5);
    motor->PostInsertedMaster();
    const QString flight = motor->T_Master->FieldByName("CisDokl").AsString();

    // the drop entered from the flight: shared mode, inside the flight's transaction
    QString drop;
    {
        TDM_PaKn d;
        NewDropOfFlight(d, *motor, "005");
        EXPECT_EQ(D(d, "CasLetu").AsInteger(), 30);
        Jumper(d, "001", 1000, 30, ""); // the flight's payer proposed for the pilot's share
        Jumper(d, "002", 1000, 30, "005");
        Jumper(d, "005", 2000, 30, "005"); // the pilot's payer jumps himself: one row of his
        d.PostRecord();
        drop = D(d, "CisDokl").AsString();
    }
    motor->LinkDrop(drop);
    motor->PostRecord();
    const auto check = [&](const char* when) {
        const Currency price = Sum("SELECT Cena FROM MoKn WHERE CisDokl = :D", flight);
        EXPECT_EQ(price, Sum("SELECT SUM(Cena) FROM Para WHERE Doklad = :D", drop)) << when;
        EXPECT_EQ(Sum("SELECT SUM(Cena) FROM MoUhr WHERE Doklad = :D", flight), price) << when;
        // one row per paying account
        EXPECT_EQ(Count("SELECT COUNT(*) FROM MoUhr WHERE Doklad = :D", {{"D", flight}}),
                  Count("SELECT COUNT(DISTINCT Indx) FROM ParaUhr WHERE Doklad = :D", {{"D", drop}}))
            << when;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM MoKn WHERE CisDokl = :D AND SazbaDPH IS NULL", {{"D", flight}}), 1) << when;
    };
    check("dialog");
    EXPECT_EQ(Shares(drop, "005").size(), 1);
    EXPECT_EQ(Shares(drop, "005").value("005").second, Sum("SELECT Cena FROM Para WHERE Doklad = :D AND Indx = '005'", drop));
    EXPECT_EQ(Sum("SELECT Cena FROM MoKn WHERE CisDokl = :D", flight), Kc(510));

    // the flight's times change: the drop follows (UpdateDrop) and the jumpers are repriced
    motor->BeforeEdit();
    motor->EditRecord();
    motor->T_Master->FieldByName("CasLetu").SetAsInteger(60);
    bool asked = false;
    motor->OnConfirmDropUpdate = [&](const QString& d, bool& confirm) {
        asked = d == drop;
        confirm = true;
    };
    ASSERT_TRUE(motor->SyncDrop());
    EXPECT_TRUE(asked);
    motor->PostRecord();
    EXPECT_EQ(Count("SELECT CasLetu FROM PaKn WHERE CisDokl = :D", {{"D", drop}}), 60);
    check("UpdateDrop");
    EXPECT_EQ(Sum("SELECT Cena FROM MoKn WHERE CisDokl = :D", flight), Kc(1010)); // 252 + 252 + 506

    // the drop opened from the parachute window, a jumper deleted: the flight follows
    auto book = Drops();
    book->EditByKey(drop);
    ASSERT_TRUE(book->T_Para->Locate("Indx", "005"));
    book->DeleteJumper();
    book->PostRecord();
    check("parachute window");
    EXPECT_EQ(Sum("SELECT Cena FROM MoKn WHERE CisDokl = :D", flight), Kc(1012)); // 2 x (500 + 1 + 5)
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MoUhr WHERE Doklad = :D AND Indx = '005'", {{"D", flight}}), 1); // the pilot's shares
}

TEST_F(ParaBookTest, DeletingALinkedDropAsksForItsFlight)
{
    auto m = Drops();
    NewDrop(*m);
    Jumper(*m, "001", 1000);
    m->PostRecord();
    const QString drop = D(*m, "CisDokl").AsString();
    QString flight;
    {
        auto motor = NewMotorFlight(30, -1, "N");
        PostPricedFlight(*motor);
        flight = motor->T_Master->FieldByName("CisDokl").AsString();
    }
    Db().InsertRow("Vysadek", {"CisDoklMoKn", "CisDoklPaKn"}, {flight, drop});
    m->Q_Read->ReopenWithSQL(true);
    EXPECT_EQ(m->Q_Read->FieldByName("CisDoklMoKn").AsString(), flight);
    QString asked;
    m->OnDeleteLinked = [&](int agenda, const QString& number, bool& confirm) {
        asked = QString::number(agenda) + " " + number;
        confirm = true;
    };
    bool stop = false;
    m->DeleteRecordAction(stop);
    EXPECT_EQ(asked, "5 " + flight);
    for (const char* table : {"PaKn", "Para", "ParaUhr", "Vysadek", "MoKn", "MoUhr"})
        EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
}

// "Vyjmout" in the motor book on a flight carrying a drop: the flight goes, and the drop
// after its question.
TEST_F(ParaBookTest, DeletingAFlightCarryingADropFromTheMotorBookAsksForTheDrop)
{
    auto drops = Drops();
    NewDrop(*drops);
    Jumper(*drops, "001", 1000);
    drops->PostRecord();
    const QString drop = D(*drops, "CisDokl").AsString();
    auto motor = NewMotorFlight(30, -1, "N");
    PostPricedFlight(*motor);
    const QString flight = motor->T_Master->FieldByName("CisDokl").AsString();
    Db().InsertRow("Vysadek", {"CisDoklMoKn", "CisDoklPaKn"}, {flight, drop});
    ASSERT_EQ(Count("SELECT COUNT(*) FROM Vysadek"), 1);

    TMoknView view;
    view.SetDataModule(motor.get());
    view.show();
    motor->RefreshRead();
    ASSERT_TRUE(motor->Q_Read->Locate("Cislo_dokladu", flight));
    view.btnDelete->click();
    EXPECT_EQ(Prompts.Messages, QStringList({QString::fromUtf8(SDeleteSelectedQuestion), Format(SDeleteLinkedQuestion, drop)}));
    for (const char* table : {"MoKn", "MoUhr", "Vysadek", "PaKn", "Para", "ParaUhr"})
        EXPECT_EQ(Count(QString("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    EXPECT_FALSE(motor->InTransaction());
}

TEST_F(ParaBookTest, ATypedDropNumberMustExistAndCarryNoOtherFlight)
{
    auto m = Drops();
    NewDrop(*m);
    Jumper(*m, "001", 1000);
    m->PostRecord();
    const QString drop = D(*m, "CisDokl").AsString();
    const auto flight = [&](TDM_Mokn& motor) {
        motor.InsertRecord();
        motor.T_Master->FieldByName("Imatrikulace").SetAsString("OKMUA");
        motor.T_Master->FieldByName("Clen1").SetText("5");
        motor.T_Master->FieldByName("CasLetu").SetAsInteger(30);
        motor.PostInsertedMaster();
        return motor.T_Master->FieldByName("CisDokl").AsString();
    };
    auto a = Opened(std::make_unique<TDM_Mokn>());
    const QString first = flight(*a);
    a->SetDropNumber(drop);
    EXPECT_EQ(a->GetDropDocument(), drop);
    auto b = Opened(std::make_unique<TDM_Mokn>());
    flight(*b);
    EXPECT_EQ(Error([&] { b->SetDropNumber(drop); }), QString("Výsadek %1 je již přiřazen k letu %2").arg(drop, first));
    EXPECT_EQ(Error([&] { b->SetDropNumber("PA-999999"); }), "Číslo dokladu PA-999999 nebylo nalezeno");
    EXPECT_TRUE(b->GetDropDocument().isEmpty());
    a->SetDropNumber("");
    EXPECT_TRUE(a->GetDropDocument().isEmpty());
    b->SetDropNumber(drop);
    EXPECT_EQ(b->GetDropDocument(), drop);
    a->CancelRecord();
    b->CancelRecord();
}

// ---------------------------------------------------------------------------------------
// Receipts and billing

namespace {
class ParaBillTest : public ParaBookTest {
protected:
    void SetUp() override
    {
        ParaBookTest::SetUp();
        ReducedVatRate()->WriteInteger("VATRateSmall", 10);
    }
    static std::unique_ptr<TRegistry> ReducedVatRate() { return TMainSettings().OpenSettingsKey("Options\\VATReport", true); }
    // Two drops of 1000 m jumps by 001 and 002 at 1000/2/20 with a fee of 100 per jump.
    QStringList TwoDrops()
    {
        QStringList out;
        for (int i = 0; i < 2; ++i) {
            auto m = Drops();
            NewDrop(*m);
            for (const char* who : {"001", "002"}) {
                m->InsertJumper();
                P(*m, "Indx").SetAsString(who);
                P(*m, "Vyska").SetAsInteger(1000);
                P(*m, "SazLetH").SetAsCurrency(Kc(2000)); // 15 minutes: 500
                P(*m, "ZaSesk").SetAsCurrency(Kc(100));
                P(*m, "IndxZaSesk").SetAsString("010");
                P(*m, "Sazba").SetAsString("N");
                m->GetShare(TBPayments::Pilot).SetPercent(20);
                m->RateValuesChanged();
                QString focus;
                m->CheckJumper("005", QString(), focus);
                m->PostJumper();
            }
            m->PostRecord();
            out << D(*m, "CisDokl").AsString();
        }
        return out;
    }
    std::unique_ptr<TDM_PaBilling> Billing(const QStringList& drops)
    {
        auto b = std::make_unique<TDM_PaBilling>();
        b->Engine = &Eng;
        b->DM_FinEvCreate();
        b->SetDrops(drops);
        b->OpenDatasets(true);
        b->Q_Read->ReopenWithSQL(true);
        return b;
    }
    std::unique_ptr<TDM_PaBill> Bill() { return Opened(std::make_unique<TDM_PaBill>()); }
    QString Para(const QString& drop, const char* who, const char* field)
    {
        engine::Cursor c = Db().Query(QString("SELECT %1 FROM Para WHERE Doklad = :D AND Indx = :I").arg(field), {{"D", drop}, {"I", who}});
        return c.Next() && !c.IsNull(0) ? c.Text(0).trimmed() : QString("<null>");
    }
};
} // namespace

TEST_F(ParaBillTest, TheBillingListsTheParachutistsRowsOfTheListedDrops)
{
    const QStringList drops = TwoDrops();
    auto b = Billing(drops);
    EXPECT_EQ(b->Q_Read->RecordCount(), 4); // the 'P' rows are not billed
    for (b->Q_Read->First(); !b->Q_Read->Eof(); b->Q_Read->Next()) EXPECT_EQ(b->Q_Read->FieldByName("UhrTyp").AsString(), "A");
    EXPECT_EQ(b->Q_Read->FieldByName("UhrTyp").DisplayText(), "Za paršutistu");
    b->SetDrops({drops.first()});
    EXPECT_EQ(b->Q_Read->RecordCount(), 2);
}

// The billing window's "Filtr" by date, by jumper and by both; a receipt then bills only
// the rows the filter left.
TEST_F(ParaBillTest, TheBillingFilterNarrowsTheListAndTheReceipt)
{
    const QStringList drops = TwoDrops();
    const QDate first(2004, 3, 1), second(2004, 3, 8);
    Db().Exec("UPDATE PaKn SET Datum = :D WHERE CisDokl = :N", {{"D", first}, {"N", drops[0]}});
    Db().Exec("UPDATE PaKn SET Datum = :D WHERE CisDokl = :N", {{"D", second}, {"N", drops[1]}});
    auto billing = Billing(drops);
    TPaBillingView view;
    view.SetDataModule(billing.get());
    const auto onDay = [](TPaBillingFlt& f, const QDate& day) {
        f.PanelDate->SetFromText(day.toString("d.M.yyyy"));
        f.PanelDate->SetToText(day.toString("d.M.yyyy"));
        f.PanelDate->ActiveCondition->setChecked(true);
    };
    const auto jumper = [](TPaBillingFlt& f, const char* who) {
        f.PanelPara->Edit->SetText(who); // as the account chooser puts it there
        f.PanelPara->ActiveCondition->setChecked(true);
    };
    const QString a = drops[0] + "/001", b = drops[0] + "/002", c = drops[1] + "/001", d = drops[1] + "/002";
    struct TCase { const char* Name; std::function<void(TPaBillingFlt&)> Set; QStringList Rows; };
    const QList<TCase> cases = {
        {"date", [&](TPaBillingFlt& f) { onDay(f, second); }, {c, d}},
        {"jumper", [&](TPaBillingFlt& f) { jumper(f, "001"); }, {a, c}},
        {"date and jumper", [&](TPaBillingFlt& f) { onDay(f, first); jumper(f, "002"); }, {b}},
    };
    for (const TCase& t : cases) {
        billing->Sc_Read->Clear();
        FilterWith<TPaBillingFlt>(view, t.Set);
        EXPECT_TRUE(Prompts.Messages.isEmpty()) << t.Name << ": " << Prompts.Messages.join('|').toStdString();
        EXPECT_EQ(ListedRows(view, {"CisDokl", "Para_index"}), t.Rows) << t.Name;
    }
    EXPECT_EQ(billing->GetPersonIndex(), "002");
    QString receipt;
    TPaBillingView::RunBillDialog = [&](TPaBillDlg& dlg) {
        receipt = dlg.Bill()->T_Master->FieldByName("CisDokl").AsString();
        dlg.Button1->click();
        return dlg.result();
    };
    view.mnuUctenky->trigger();
    TPaBillingView::RunBillDialog = {};
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    engine::Cursor jumps = Db().Query("SELECT u.CisDoklPaKn, p.Indx FROM PaUcetSesk u JOIN Para p ON p.Doklad = u.CisDoklPaKn "
                                      "AND p.RecID = u.RecIDPaKn WHERE u.Doklad = :N", {{"N", receipt}});
    QStringList billed;
    while (jumps.Next()) billed << jumps.Text(0).trimmed() + "/" + jumps.Text(1).trimmed();
    EXPECT_EQ(billed, QStringList({b}));
}

// Without a reduced VAT rate in the settings (or with one that is no number) the receipts do
// not open: the message names the setting and where it is set.
TEST_F(ParaBillTest, WithoutTheReducedVatRateTheReceiptsDoNotOpen)
{
    ReducedVatRate()->DeleteValue("VATRateSmall");
    EXPECT_EQ(Error([&] { Bill(); }), QString::fromUtf8(SParaNoReducedVatRate));
    ReducedVatRate()->WriteString("VATRateSmall", "pět");
    EXPECT_EQ(Error([&] { Bill(); }), QString::fromUtf8(SParaNoReducedVatRate));
    ReducedVatRate()->WriteInteger("VATRateSmall", 12);
    EXPECT_EQ(Bill()->ReducedVatRate(), 12);
}

TEST_F(ParaBillTest, AReceiptTotalsItsJumpsFeesAndOtherFeesAndMarksTheJumps)
{
    const QStringList drops = TwoDrops();
    auto billing = Billing(drops);
    TBookmarkList selection(billing->Q_Read);
    billing->Selection = &selection;
    for (billing->Q_Read->First(); !billing->Q_Read->Eof(); billing->Q_Read->Next())
        if (billing->Q_Read->FieldByName("Para_index").AsString() == "001") selection.Select(billing->Q_Read->GetBookmark(), true);
    ASSERT_EQ(selection.Count(), 2);
    auto bill = Bill();
    bill->SetPayerIndex("001");
    bill->SetPeriodFrom(QDate(2004, 5, 1));
    bill->CreateFromBilling(*billing);
    TDataSet& r = *bill->T_Master;
    const QString number = r.FieldByName("CisDokl").AsString();
    EXPECT_TRUE(number.startsWith("PU-"));
    EXPECT_FALSE(r.FieldByName("Prijmeni").AsString().isEmpty()); // the payer's address
    EXPECT_EQ(r.FieldByName("ObdobiOd").AsDateTime().date(), QDate(2004, 5, 1));
    // jumps 2 x 400 (the parachutist's 80 % of 500), fees per jump 2 x 100, other fees 200
    EXPECT_EQ(bill->T_PaUcetSesk->RecordCount(), 2);
    bill->T_PaUcetSluz->Append();
    bill->T_PaUcetSluz->FieldByName("Popis").SetAsString("Pojištění");
    bill->T_PaUcetSluz->FieldByName("Cena").SetAsCurrency(Kc(200));
    EXPECT_EQ(bill->T_PaUcetSluz->FieldByName("SazbaDPH").AsInteger(), 10); // the reduced rate of the settings
    bill->T_PaUcetSluz->Post();
    r.FieldByName("Cena").SetAsCurrency(Kc(5));
    bill->PostRecord();
    EXPECT_EQ(Sum("SELECT Cena FROM PaUcet WHERE CisDokl = :D", number), Kc(1200));
    for (const QString& drop : drops) {
        EXPECT_EQ(Para(drop, "001", "Fakturace"), "T");
        EXPECT_EQ(Para(drop, "001", "CisFakt"), number);
        EXPECT_EQ(Para(drop, "002", "CisFakt"), "<null>");
    }

    // row numbers follow the largest one, not the count
    bill->EditRecord();
    bill->T_PaUcetSesk->First();
    bill->T_PaUcetSesk->Delete();
    bill->T_PaUcetSluz->Append();
    EXPECT_EQ(bill->T_PaUcetSluz->FieldByName("RecID").AsInteger(), 2);
    bill->T_PaUcetSluz->Cancel();
    EXPECT_EQ(bill->NextRowNumber(*bill->T_PaUcetSesk), 3);
    bill->CancelRecord();

    // the same jumps again: asked first, declined, so not billed twice
    Prompts.Answer = false;
    auto again = Bill();
    again->SetPayerIndex("001");
    again->CreateFromBilling(*billing);
    EXPECT_EQ(again->T_PaUcetSesk->RecordCount(), 0);
    ASSERT_FALSE(Prompts.Messages.isEmpty());
    EXPECT_TRUE(Prompts.Messages.last().contains(number));
    again->CancelRecord();
    Prompts.Answer = true;

    // deleting the receipt leaves the jumps invoiced without its number
    bill->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(bill->LocateKey(number));
    bool stop = false;
    bill->DeleteRecordAction(stop);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaUcetSesk"), 0);
    for (const QString& drop : drops) {
        EXPECT_EQ(Para(drop, "001", "Fakturace"), "T");
        EXPECT_EQ(Para(drop, "001", "CisFakt"), "");
    }
}

TEST_F(ParaBillTest, RepricingTakesOneSourceAndGivesTheBooksPriceAtTheBooksRate)
{
    const QStringList drops = TwoDrops();
    auto billing = Billing({drops.first()});
    auto bill = Bill();
    bill->CreateFromBilling(*billing);
    ASSERT_EQ(bill->T_PaUcetSesk->RecordCount(), 2);
    // nothing to price by: nothing changes
    bill->Recalculate();
    bill->T_PaUcetSesk->First();
    EXPECT_EQ(bill->T_PaUcetSesk->FieldByName("Cena").AsCurrency(), Kc(400));
    // typed rates as the book had them: the book's price (its 80 %)
    bill->T_Master->FieldByName("SazLetH").SetAsCurrency(Kc(2000));
    bill->T_Master->FieldByName("ZaSesk").SetAsCurrency(Kc(100));
    bill->Recalculate();
    bill->T_PaUcetSesk->First();
    EXPECT_EQ(bill->T_PaUcetSesk->FieldByName("Cena").AsCurrency(), Kc(400));
    // by the tow plane's rate N (4400 per hour, 3960 per motor hour): starts and motor
    // hours scaled by Koef as the book does: 0.5 x (R(1100) + R(990)) ... times 80 %
    bill->ClearManualRates();
    bill->T_Master->FieldByName("Sazba").SetAsString("N");
    bill->Recalculate();
    bill->T_PaUcetSesk->First();
    EXPECT_EQ(bill->T_PaUcetSesk->FieldByName("Cena").AsCurrency(), ShareOfTotal(Kc(1100 + 990), 80));
    EXPECT_EQ(bill->T_PaUcetSesk->FieldByName("ZaSesk").AsCurrency(), Kc(350));
    // a price list: the payer's part of the list's price to a tenth, ties to even
    Db().InsertRow("PaCenik", {"Nazev", "SazbaDPH", "PodPilPara", "ZaSeskok"}, {"Z", 5, 0, qlonglong(Kc(50).ToRaw())});
    Db().InsertRow("PaCenikPol", {"Nazev", "Vyska", "Cena"}, {"Z", 500, qlonglong(Kc(333).ToRaw())});
    bill->T_Master->FieldByName("Sazba").Clear();
    bill->T_Master->FieldByName("Cenik").SetAsString("Z");
    bill->T_PaUcetSesk->First();
    bill->T_PaUcetSesk->Edit();
    bill->T_PaUcetSesk->FieldByName("Podil").SetAsFloat(50);
    bill->T_PaUcetSesk->Post();
    bill->Recalculate();
    bill->T_PaUcetSesk->First();
    EXPECT_EQ(bill->T_PaUcetSesk->FieldByName("Cena").AsCurrency(), Currency::FromRaw(1665000));
    EXPECT_EQ(bill->T_PaUcetSesk->FieldByName("ZaSesk").AsCurrency(), Kc(50));
    bill->CancelRecord();
}

// ---------------------------------------------------------------------------------------
// Dialogs

namespace {
QString ParaShotDir() { return QString::fromLocal8Bit(qgetenv("VL_SCREENSHOT_DIR")); }
void ParaShot(QWidget& w, const char* name)
{
    if (ParaShotDir().isEmpty()) return;
    QApplication::processEvents();
    w.grab().save(ParaShotDir() + "/" + name + ".png");
}
void LeaveEdit(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(w, &out);
}
} // namespace

TEST_F(ParaBookTest, TheDropDialogOfAFlightStartsOnItsJumpersAndTheJumperDialogChecksAtOnce)
{
    auto motor = NewMotorFlight(40);
    motor->PostInsertedMaster();
    TDM_PaKn d;
    NewDropOfFlight(d, *motor, "005");

    TPaKnDlg dlg;
    dlg.SetDataModule(&d);
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.edtCisDoklMoKn->text(), motor->T_Master->FieldByName("CisDokl").AsString());
    EXPECT_FALSE(dlg.dedtCasLetu->isEnabled()); // the flight's data are the flight's
    EXPECT_EQ(dlg.focusWidget(), dlg.btnVlozit);

    int shown = 0;
    TPaKnDlg::RunJumperDialog = [&](TPaKnPara& p) {
        ++shown;
        p.show();
        QApplication::processEvents();
        if (shown == 1) {
            // the flight's payer pays the pilot's share of a new jumper
            EXPECT_EQ(p.edtPlatcePilot->text(), "005");
            d.T_Para->FieldByName("Indx").SetAsString("001");
            d.T_Para->FieldByName("Vyska").SetAsInteger(1000);
            d.T_Para->FieldByName("Sazba").SetAsString("N");
            d.T_Para->FieldByName("IndxZaSesk").SetAsString("010");
            d.JumperChanged();
            d.JumperRateChanged();
            p.ShowShares();
            ParaShot(p, "jumper");
            // a pilot's share of 120 % is refused where it was typed
            p.edtPodilPilot->setText("120");
            emit p.edtPodilPilot->textEdited("120");
            LeaveEdit(p.edtPodilPilot);
            EXPECT_EQ(Prompts.Messages.value(Prompts.Messages.size() - 1), "Hodnota musí být v rozmezí 0 až 100");
            EXPECT_DOUBLE_EQ(d.GetShare(TBPayments::Pilot).GetPercent(), 10);
            p.Button1->click();
        } else {
            p.Button2->click(); // the copy cancelled
        }
        return p.result();
    };
    dlg.btnVlozitClick();
    EXPECT_EQ(d.T_Para->RecordCount(), 1);
    // 40 minutes at 4400 per hour for the only jumper
    EXPECT_EQ(P(d, "Cena").AsCurrency(), Kc(2933));
    dlg.btnKopirovatClick();
    EXPECT_EQ(d.T_Para->RecordCount(), 1); // Cancel leaves no copy behind
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ParaUhr WHERE Doklad = :D", {{"D", D(d, "CisDokl").AsString()}}), 2);
    ParaShot(dlg, "drop");
    TPaKnDlg::RunJumperDialog = {};
    dlg.Button1->click();
    EXPECT_FALSE(dlg.isVisible());
    // the flight is paid by the jumper's payers
    EXPECT_EQ(motor->T_Master->FieldByName("Cena").AsCurrency(), Kc(2933));
    QMap<QString, Currency> payers;
    for (motor->T_Payments->First(); !motor->T_Payments->Eof(); motor->T_Payments->Next())
        payers[motor->T_Payments->FieldByName("Indx").AsString()] = motor->T_Payments->FieldByName("Cena").AsCurrency();
    EXPECT_EQ(payers, (QMap<QString, Currency>{{"001", Currency::FromRaw(26397000)}, {"005", Currency::FromRaw(2933000)}}));
    if (!ParaShotDir().isEmpty()) {
        motor->LinkDrop(D(d, "CisDokl").AsString());
        std::unique_ptr<TDataDlg> flightDlg(motor->GetDataDlgClass()(nullptr));
        flightDlg->SetDataModule(motor.get());
        flightDlg->show();
        ParaShot(*flightDlg, "flight");
        flightDlg->hide();
    }
    motor->CancelRecord();
}

// A fee receiver that is no account is refused with the field's caption, not the link's name.
TEST_F(ParaBookTest, AnUnknownAccountIsRefusedByItsCaption)
{
    auto m = Drops();
    NewDrop(*m);
    TPaKnDlg dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    QApplication::processEvents();
    QStringList said;
    TPaKnDlg::RunJumperDialog = [&](TPaKnPara& p) {
        p.show();
        QApplication::processEvents();
        P(*m, "Indx").SetAsString("001");
        P(*m, "Vyska").SetAsInteger(1000);
        P(*m, "Sazba").SetAsString("N");
        P(*m, "SazLetH").SetAsCurrency(Kc(1000));
        P(*m, "ZaSesk").SetAsCurrency(Kc(100));
        P(*m, "IndxZaSesk").SetAsString("099");
        m->RateValuesChanged();
        Prompts.Messages.clear();
        p.Button1->click();
        said = Prompts.Messages;
        EXPECT_TRUE(p.isVisible());
        p.Button2->click();
        return p.result();
    };
    dlg.btnVlozitClick();
    TPaKnDlg::RunJumperDialog = {};
    EXPECT_EQ(said, QStringList{QString::fromUtf8("Záznam, na který odkazuje pole Příjemce za seskok, neexistuje.")});
    EXPECT_EQ(m->T_Para->RecordCount(), 0);
    dlg.Button2->click();
}

// The drop dialog of a flight and the book's price list run on connections of their own:
// what they commit or take back leaves the flight's and the drop's own transaction alone.
TEST_F(ParaBookTest, TheDropDialogAndThePriceListCommitApart)
{
    auto motor = NewMotorFlight(40, 600, "C");
    PostPricedFlight(*motor);
    const QString number = motor->T_Master->FieldByName("CisDokl").AsString();
    const auto payers = [&] { return Count("SELECT COUNT(*) FROM MoUhr WHERE Doklad = :D", {{"D", number}}); };
    ASSERT_EQ(payers(), 1);
    motor->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(motor->LocateKey(number));
    motor->EditCurrent();
    motor->T_Payments->First();
    motor->T_Payments->Delete(); // written in the flight's transaction
    ASSERT_EQ(payers(), 0);
    TFlightBasic flight;
    flight.Source = motor->T_Master;
    flight.ReadFromDataSet();
    QString dropDatabase;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TPaKnDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        dropDatabase = dlg->DataModule()->ModuleDatabaseName;
        dlg->Button2->click(); // "Zpět" of the new drop
    });
    OpenDropFromFlight(*motor, flight);
    EXPECT_NE(dropDatabase.toLower(), motor->ModuleDatabaseName.toLower());
    EXPECT_TRUE(motor->InTransaction());
    EXPECT_EQ(payers(), 0);
    motor->CancelRecord();
    EXPECT_EQ(payers(), 1);

    // a price list changed while a drop is entered commits alone
    Db().InsertRow("PaCenik", {"Nazev", "SazbaDPH", "PodPilPara", "ZaSeskok"}, {"Z", 5, 0, qlonglong(Kc(50).ToRaw())});
    auto d = Drops();
    NewDrop(*d);
    d->PostInsertedMaster();
    ASSERT_EQ(Count("SELECT COUNT(*) FROM PaKn"), 1);
    TDM_PaPriceList* list = d->GetPriceList();
    EXPECT_NE(list->ModuleDatabaseName.toLower(), d->ModuleDatabaseName.toLower());
    list->EditByKey("Z");
    list->T_Master->FieldByName("ZaSeskok").SetAsCurrency(Kc(60));
    list->PostRecord();
    EXPECT_TRUE(d->InTransaction());
    d->CancelRecord();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaKn"), 0);
    EXPECT_EQ(Count("SELECT ZaSeskok FROM PaCenik WHERE Nazev = 'Z'"), Kc(60).ToRaw());
}

// The jumper's name follows the jumper number as it is typed and left, also on a change.
TEST_F(ParaBookTest, TheJumpersNameFollowsTheJumperNumber)
{
    auto motor = NewMotorFlight(40);
    motor->PostInsertedMaster();
    TDM_PaKn d;
    NewDropOfFlight(d, *motor);
    TPaKnDlg dlg;
    dlg.SetDataModule(&d);
    dlg.show();
    QApplication::processEvents();
    const auto name = [&](const char* index) {
        QString n;
        d.PilotChooser()->FindAccountName(index, n);
        return n;
    };
    ASSERT_FALSE(name("001").isEmpty());
    ASSERT_NE(name("001"), name("002"));
    QStringList shown;
    TPaKnDlg::RunJumperDialog = [&](TPaKnPara& p) {
        p.show();
        QApplication::processEvents();
        for (const char* typed : {"1", "002", "001"}) {
            p.bdedtIndx->Edit()->setFocus();
            p.bdedtIndx->Edit()->selectAll();
            QTest::keyClicks(p.bdedtIndx->Edit(), typed);
            LeaveEdit(p.bdedtIndx->Edit());
            shown << p.dtxtIndxOzn->text();
        }
        p.Button2->click();
        return p.result();
    };
    dlg.btnVlozitClick();
    TPaKnDlg::RunJumperDialog = {};
    EXPECT_EQ(shown, (QStringList{name("001"), name("002"), name("001")}));
    dlg.Button2->click();
    motor->CancelRecord();
}

TEST_F(ParaBillTest, TheReceiptPrintsWithTheOrganisationsTexts)
{
    const QStringList drops = TwoDrops();
    auto billing = Billing({drops.first()});
    TReportCapture capture(Tmp.File("print"), ParaDefaultTemplates());
    TPaBillingView view;
    view.SetDataModule(billing.get());
    bool seen = false;
    TPaBillingView::RunBillDialog = [&](TPaBillDlg& dlg) {
        dlg.show();
        QApplication::processEvents();
        ParaShot(dlg, "receipt");
        dlg.btnTiskClick();
        seen = capture.Printed.contains("Para účtenka ") || capture.Printed.join('|').contains("Para účtenka");
        EXPECT_EQ(dlg.Bill()->T_Master->State(), dsEdit); // open again after the print
        dlg.Button1->click();
        return dlg.result();
    };
    view.mnuUctenky->trigger();
    TPaBillingView::RunBillDialog = {};
    EXPECT_TRUE(seen) << capture.Printed.join('|').toStdString() << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaUcet"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaUcetSesk"), 2);
}

// From "Vyúčtování" filtered to one jumper, his rows selected: the receipt is addressed to
// him and prints his jumps; the receipt list prints the same page from "Tisk › dokladu".
TEST_F(ParaBillTest, AReceiptOfOneJumperPrintsItsJumpsFromTheBillingAndFromTheList)
{
    // the drops and the receipt of a fixed day, so that the page is the same on any day
    const QDate day(Today().year(), 1, 2);
    const QStringList drops = TwoDrops();
    Db().Exec("UPDATE PaKn SET Datum = :D", {{"D", day}});
    auto billing = Billing(drops);
    TReportCapture capture(Tmp.File("print"), ParaDefaultTemplates());
    {
        TPaBillingView view;
        view.SetDataModule(billing.get());
        ASSERT_NE(billing->Selection, nullptr);
        for (billing->Q_Read->First(); !billing->Q_Read->Eof(); billing->Q_Read->Next())
            if (billing->Q_Read->FieldByName("Para_index").AsString() == "001")
                billing->Selection->Select(billing->Q_Read->GetBookmark(), true);
        billing->SetPersonIndex("001"); // as the filter's parachutist panel sets it
        QString surname;
        TPaBillingView::RunBillDialog = [&](TPaBillDlg& dlg) {
            surname = dlg.Bill()->T_Master->FieldByName("Prijmeni").AsString();
            dlg.Bill()->T_Master->FieldByName("Datum").SetAsDateTime(day.startOfDay());
            dlg.btnTiskClick();
            dlg.Button1->click();
            return dlg.result();
        };
        view.mnuUctenky->trigger();
        TPaBillingView::RunBillDialog = {};
        engine::Cursor c = Db().Query("SELECT Prijmeni FROM Lide WHERE Indx = '001'");
        ASSERT_TRUE(c.Next());
        EXPECT_EQ(surname, c.Text(0).trimmed());
        EXPECT_FALSE(surname.isEmpty());
    }
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(capture.ReportName, "PaUcet");
    ExpectReportPages(capture, ExpectedPageFile(__FILE__, "PaUcet"));
    const QString fromBilling = PdfPageText(capture.Pdf);
    EXPECT_EQ(fromBilling.count("OKMUA"), 2) << fromBilling.toStdString();

    auto receipts = Bill();
    {
        TPaBillView list;
        list.SetDataModule(receipts.get());
        receipts->Q_Read->First();
        list.pmnuPrintItem->trigger();
    }
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(capture.ReportName, "PaUcet");
    EXPECT_EQ(PdfPageText(capture.Pdf), fromBilling);
}

// A drop saved from the motor book's flight while the parachute window is open is billed
// from that window's "Vyúčtování".
TEST_F(ParaBillTest, TheBillingOfTheBookWindowHoldsTheDropsOfTheMotorBook)
{
    auto book = Drops();
    TPaKnView view;
    view.SetDataModule(book.get());
    {
        auto motor = NewMotorFlight(40);
        motor->PostInsertedMaster();
        TDM_PaKn d;
        NewDropOfFlight(d, *motor, "005");
        Jumper(d, "001", 1000, 10, "005");
        d.PostRecord();
        motor->LinkDrop(D(d, "CisDokl").AsString());
        motor->PostRecord();
    }
    TPaKnView::OpenBilling = [](TPaKnView& v) { OpenBillingFromBook(v); };
    int rows = -1;
    QTimer::singleShot(0, [&] {
        auto* billing = qobject_cast<TPaBillingView*>(QApplication::activeModalWidget());
        if (!billing) return;
        rows = billing->DataModule()->Q_Read->RecordCount();
        billing->reject();
    });
    view.btnVyuctovaniClick();
    TPaKnView::OpenBilling = {};
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(rows, 1);
}

// A new jumper takes the last jumper's task, height and fee receiver; entered by key, each
// of them is replaced by what is typed, not appended to.
TEST_F(ParaBookTest, TypingIntoTheNextJumpersRepeatedValuesReplacesThem)
{
    auto m = Drops();
    NewDrop(*m);
    TPaKnDlg dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    QApplication::processEvents();
    // types into the focused edit, then goes on with Tab
    const auto typeAndTab = [](const char* text) {
        QWidget* w = QApplication::focusWidget();
        QTest::keyClicks(w, text);
        QTest::keyClick(w, Qt::Key_Tab);
        QApplication::processEvents();
    };
    QStringList prefilled;
    int round = 0;
    TPaKnDlg::RunJumperDialog = [&](TPaKnPara& p) {
        p.show();
        p.activateWindow();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), p.bdedtIndx->Edit());
        if (++round == 2) prefilled = {p.bdedtIndx->Edit()->text(), p.dedtUkol->text(), p.dedtVyska->text(), p.bdedtIndxZaSesk->Edit()->text()};
        typeAndTab(round == 1 ? "001" : "002");
        typeAndTab(round == 1 ? "Nacvik" : "Presnost");
        typeAndTab(round == 1 ? "1000" : "800");
        P(*m, "Sazba").SetAsString("N");
        P(*m, "SazLetH").SetAsCurrency(Kc(1000));
        if (round == 1) P(*m, "IndxZaSesk").SetAsString("010");
        m->RateValuesChanged();
        p.Button1->click();
        return p.result();
    };
    dlg.btnVlozitClick();
    dlg.btnVlozitClick();
    TPaKnDlg::RunJumperDialog = {};
    EXPECT_EQ(prefilled, (QStringList{"", "Nacvik", "1000", "010"}));
    ASSERT_EQ(m->T_Para->RecordCount(), 2);
    m->T_Para->Last();
    EXPECT_EQ(P(*m, "Indx").AsString(), "002");
    EXPECT_EQ(P(*m, "Ukol").AsString(), "Presnost");
    EXPECT_EQ(P(*m, "Vyska").AsInteger(), 800);
    EXPECT_EQ(P(*m, "IndxZaSesk").AsString(), "010");
    // a jumper's share of the flight's minutes is shown as minutes, not as a long fraction
    EXPECT_EQ(P(*m, "PocMinut").DisplayText(), "13,3");
    dlg.Button2->click();
}

// ---------------------------------------------------------------------------------------
// On both storages

namespace {
class ParaBookStorageTest : public OnBothStorages<ParaBookTest> {};
class ParaBillStorageTest : public OnBothStorages<ParaBillTest> {};

// Records a message and takes the focus from the window as a message box does, then gives
// it back.
class TFocusTakingPrompter : public vltest::TRecordingPrompter {
public:
    void Message(TMsgKind kind, const QString& text) override
    {
        TRecordingPrompter::Message(kind, text);
        QWidget* back = QApplication::activeWindow();
        QWidget box;
        box.show();
        box.activateWindow();
        QApplication::processEvents();
        box.hide();
        if (back) back->activateWindow();
        QApplication::processEvents();
    }
};
} // namespace

// A landing before the take-off, left by Tab, is refused once where it was typed, though the
// message takes the focus from the next field; OK refuses it again and saves nothing; "Zpět"
// then closes the dialog without the message.
TEST_P(ParaBookStorageTest, ALandingBeforeTheTakeOffIsRefusedOnceAndZpetClosesTheDialog)
{
    auto m = Drops();
    NewDrop(*m);
    Jumper(*m, "001", 1000);
    D(*m, "CasLetu").Clear();
    TFocusTakingPrompter prompter;
    SetPrompter(&prompter);
    struct TBack {
        IPrompter* Prompter;
        ~TBack() { SetPrompter(Prompter); }
    } back{&Prompts};
    TPaKnDlg dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    dlg.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &dlg);
    const auto typeAndTab = [](QLineEdit* e, const char* text) {
        e->setFocus(Qt::TabFocusReason);
        e->setText(QString::fromLatin1(text));
        emit e->textEdited(e->text());
        QTest::keyClick(e, Qt::Key_Tab);
        QApplication::processEvents();
    };
    typeAndTab(dlg.dedtCasStartu, "10:20");
    EXPECT_EQ(prompter.Messages, QStringList());
    typeAndTab(dlg.dedtCasPrist, "10:00");
    QApplication::processEvents(); // the refused edit takes the focus back
    EXPECT_EQ(prompter.Messages, QStringList{"Čas startu musí být menší než čas přistání"});
    EXPECT_EQ(QApplication::focusWidget(), dlg.dedtCasPrist);
    EXPECT_TRUE(D(*m, "CasLetu").IsNull());
    dlg.Button1->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(prompter.Messages.size(), 2);
    EXPECT_EQ(prompter.Messages.value(1), "Čas startu musí být menší než čas přistání");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaKn WHERE CasPrist IS NOT NULL"), 0);
    QTest::mouseClick(dlg.Button2, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
    EXPECT_EQ(prompter.Messages.size(), 2) << prompter.Messages.join('|').toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaKn"), 0);
}

// The receipt is addressed to the person of the billing filter: its parachutist, else its
// paying account; with neither it has no name and address, also when every billed row is
// one parachutist's.
TEST_P(ParaBillStorageTest, TheReceiptIsAddressedToThePersonOfTheBillingFilterOnly)
{
    const QStringList drops = TwoDrops();
    auto billing = Billing(drops);
    TPaBillingView view;
    view.SetDataModule(billing.get());
    ASSERT_NE(billing->Selection, nullptr);
    const auto person = [](TQueryPanel_listtable* p, const char* who) {
        p->Edit->SetText(QString::fromLatin1(who)); // as the account chooser puts it there
        p->ActiveCondition->setChecked(true);
    };
    const auto address = [&](const char* who) {
        if (!who) return QStringList(6, QString());
        engine::Cursor c = Db().Query("SELECT Titul, Prijmeni, Jmeno, Byd_Ul, Byd_Mes, Psc FROM Lide WHERE Indx = :I", {{"I", who}});
        EXPECT_TRUE(c.Next());
        QStringList out;
        for (int i = 0; i < 6; ++i) out << c.Text(i).trimmed();
        return out;
    };
    struct TCase { const char* Name; std::function<void(TPaBillingFlt&)> Set; const char* Person; };
    const QList<TCase> cases = {
        {"no person panel", [](TPaBillingFlt&) {}, nullptr},
        {"parachutist", [&](TPaBillingFlt& f) { person(f.PanelPara, "002"); }, "002"},
        {"paying account", [&](TPaBillingFlt& f) { person(f.PanelPayer, "001"); }, "001"},
        {"both", [&](TPaBillingFlt& f) { person(f.PanelPara, "002"); person(f.PanelPayer, "002"); }, "002"},
    };
    for (const TCase& t : cases) {
        billing->Sc_Read->Clear();
        FilterWith<TPaBillingFlt>(view, t.Set);
        // the rows of one parachutist selected
        billing->Selection->Clear();
        const QString first = billing->Q_Read->IsEmpty() ? QString() : billing->Q_Read->FieldByName("Para_index").AsString();
        for (billing->Q_Read->First(); !billing->Q_Read->Eof(); billing->Q_Read->Next())
            if (billing->Q_Read->FieldByName("Para_index").AsString() == first)
                billing->Selection->Select(billing->Q_Read->GetBookmark(), true);
        QStringList got;
        TPaBillingView::RunBillDialog = [&](TPaBillDlg& dlg) {
            for (const char* f : {"Titul", "Prijmeni", "Jmeno", "Byd_Ul", "Byd_Mes", "PSC"})
                got << dlg.Bill()->T_Master->FieldByName(f).AsString().trimmed();
            dlg.Button2->click();
            return dlg.result();
        };
        view.mnuUctenky->trigger();
        TPaBillingView::RunBillDialog = {};
        EXPECT_EQ(got, address(t.Person)) << t.Name;
        EXPECT_FALSE(address("001")[1].isEmpty());
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaUcet"), 0); // each receipt given up
}

// The receipt list's "Filtr" by the jumps' rows (date, aircraft) and the other fees' rows,
// alone and together with the receipt's own panels.
TEST_P(ParaBillStorageTest, TheReceiptFilterFindsReceiptsByTheirJumpsAndFees)
{
    const QStringList drops = TwoDrops();
    QStringList receipts;
    for (const QString& drop : drops) {
        auto billing = Billing({drop});
        auto bill = Bill();
        bill->CreateFromBilling(*billing);
        bill->PostRecord();
        receipts << bill->T_Master->FieldByName("CisDokl").AsString();
    }
    const QDate first(2004, 3, 1), second(2004, 3, 8);
    Db().Exec("UPDATE PaUcetSesk SET Datum = :D WHERE Doklad = :N", {{"D", first}, {"N", receipts[0]}});
    Db().Exec("UPDATE PaUcetSesk SET Datum = :D, Imatrikulace = 'OKNOB' WHERE Doklad = :N", {{"D", second}, {"N", receipts[1]}});
    Db().InsertRow("PaUcetSluz", {"Doklad", "RecID", "Popis", "Cena", "SazbaDPH"},
                   {receipts[1], 1, "Pojištění", qlonglong(Kc(200).ToRaw()), 10});
    auto bills = Bill();
    TPaBillView view;
    view.SetDataModule(bills.get());
    ASSERT_EQ(ListedRows(view, {"CisDokl"}), receipts);
    const auto onDay = [](TPaBillFlt& f, const QDate& day) {
        f.PanelJumpDate->SetFromText(day.toString("d.M.yyyy"));
        f.PanelJumpDate->SetToText(day.toString("d.M.yyyy"));
        f.PanelJumpDate->ActiveCondition->setChecked(true);
    };
    const auto aircraft = [](TPaBillFlt& f, const char* registration) {
        f.PanelAircraft->Edit->SetText(QString::fromLatin1(registration)); // as the chooser puts it there
        f.PanelAircraft->ActiveCondition->setChecked(true);
    };
    const auto fee = [](TPaBillFlt& f, const char* text) {
        auto* p = f.findChild<TQueryPanel_text*>("QueryPanel_SluzPopis");
        ASSERT_NE(p, nullptr);
        p->SetValueText(QString::fromUtf8(text));
        p->ActiveCondition->setChecked(true);
    };
    struct TCase { const char* Name; std::function<void(TPaBillFlt&)> Set; QStringList Rows; };
    const QList<TCase> cases = {
        {"jump date", [&](TPaBillFlt& f) { onDay(f, first); }, {receipts[0]}},
        {"aircraft", [&](TPaBillFlt& f) { aircraft(f, "OKNOB"); }, {receipts[1]}},
        {"aircraft of both", [&](TPaBillFlt& f) { aircraft(f, "OK*"); }, receipts},
        {"date and aircraft", [&](TPaBillFlt& f) { onDay(f, first); aircraft(f, "OKNOB"); }, {}},
        {"fee", [&](TPaBillFlt& f) { fee(f, "Pojištění"); }, {receipts[1]}},
        {"receipt number and jump date", [&](TPaBillFlt& f) {
             auto* p = f.findChild<TQueryPanel_interval*>("QueryPanel_CisDokl");
             p->SetFromText(receipts[1]);
             p->SetToText(receipts[1]);
             p->ActiveCondition->setChecked(true);
             onDay(f, second);
         }, {receipts[1]}},
    };
    for (const TCase& t : cases) {
        bills->Sc_Read->Clear();
        FilterWith<TPaBillFlt>(view, t.Set);
        EXPECT_TRUE(Prompts.Messages.isEmpty()) << t.Name << ": " << Prompts.Messages.join('|').toStdString();
        Prompts.Messages.clear();
        EXPECT_EQ(ListedRows(view, {"CisDokl"}), t.Rows) << t.Name;
    }
}

// A price list that the open drop names is not renamed from the drop's chooser: the rename
// is refused with the reason, and the drop saves (OK) or gives up (Zpět) naming a list that
// exists. With the drop saved the rename goes and is carried into its jumps.
TEST_P(ParaBookStorageTest, APriceListTheOpenDropNamesIsNotRenamedUnderIt)
{
    Db().InsertRow("PaCenik", {"Nazev", "SazbaDPH", "PodPilPara", "ZaSeskok"}, {"Z", 5, 0, qlonglong(Kc(50).ToRaw())});
    Db().InsertRow("PaCenikPol", {"Nazev", "Vyska", "Cena"}, {"Z", 500, qlonglong(Kc(333).ToRaw())});
    auto d = Drops();
    NewDrop(*d);
    Jumper(*d, "001", 1000);
    const auto rename = [&](const char* from, const char* to) { return RenamePriceList(*d->GetPriceList(), from, to); };
    const auto lists = [&] {
        QStringList out;
        engine::Cursor c = Db().Query("SELECT Nazev FROM PaCenik UNION ALL SELECT DISTINCT Cenik FROM Para ORDER BY 1");
        while (c.Next()) out << c.Text(0);
        return out;
    };
    // the jumper's row held naming the list, as its dialog holds it
    d->T_Para->Edit();
    P(*d, "Cenik").SetAsString("Z");
    const QString drop = D(*d, "CisDokl").AsString();
    EXPECT_EQ(rename("Z", "Z2"), Format(QString::fromUtf8(SParaPriceListHeld), QStringLiteral("Z"), drop));
    d->T_Para->Post();
    d->PostRecord(); // OK
    EXPECT_EQ(lists(), QStringList({"Z", "Z"}));
    EXPECT_EQ(Prompts.Messages, QStringList());

    EXPECT_EQ(rename("Z", "Z2"), QString()); // nobody holds it
    EXPECT_EQ(lists(), QStringList({"Z2", "Z2"}));

    // the saved drop open again: its stored jumpers name the list
    d->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(d->LocateKey(drop));
    d->EditRecord();
    EXPECT_EQ(rename("Z2", "Z3"), Format(QString::fromUtf8(SParaPriceListHeld), QStringLiteral("Z2"), drop));
    d->CancelRecord(); // Zpět
    EXPECT_EQ(lists(), QStringList({"Z2", "Z2"}));
    d->EditRecord();
    d->RepriceJumpers(); // the list it names is found
    d->CancelRecord();
}

// A jumper that another computer holds open (its drop in edit, the jumper's row in its
// dialog) keeps the price list it names from being renamed under it: the rename is refused
// naming the drop, so that computer's OK cannot write back a name that no longer exists. Once
// it saved, the rename goes and is carried into the jumper.
TEST_P(ParaBookStorageTest, APriceListAJumperOnAnotherComputerNamesIsNotRenamedUnderIt)
{
    Db().InsertRow("PaCenik", {"Nazev", "SazbaDPH", "PodPilPara", "ZaSeskok"}, {"Z", 5, 0, qlonglong(Kc(50).ToRaw())});
    QString drop;
    {
        auto d = Drops();
        NewDrop(*d);
        Jumper(*d, "001", 1000);
        d->T_Para->Edit();
        P(*d, "Cenik").SetAsString("Z");
        d->T_Para->Post();
        drop = D(*d, "CisDokl").AsString();
        d->PostRecord();
    }
    // computer Y: the drop open, the jumper in its dialog
    QDir().mkpath(Tmp.File("privY"));
    engine::Engine y;
    y.GetSession().SetPrivateDir(Tmp.File("privY"));
    y.GetSession().SetNetDir(Eng.GetSession().NetDir());
    y.GetSession().Open();
    y.OpenDatabase("data", Db().Path());
    auto onY = std::make_unique<TDM_PaKn>();
    onY->Engine = &y;
    onY->DM_FinEvCreate();
    onY->OpenDatasets(true);
    onY->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(onY->LocateKey(drop));
    onY->EditRecord();
    onY->T_Para->Edit();

    auto lists = Opened(std::make_unique<TDM_PaPriceList>()); // "Ceníky seskoků" on X
    EXPECT_EQ(RenamePriceList(*lists, "Z", "Z2"), Format(QString::fromUtf8(SParaPriceListHeld), QStringLiteral("Z"), drop));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaCenik WHERE Nazev = 'Z'"), 1);

    onY->T_Para->Post(); // OK on Y
    onY->PostRecord();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Para WHERE Cenik = 'Z'"), 1);
    EXPECT_EQ(RenamePriceList(*lists, "Z", "Z2"), QString());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Para WHERE Cenik = 'Z2'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaCenik WHERE Nazev = 'Z2'"), 1);
    onY.reset();
}

// A receipt open for editing that names a price list keeps it from being renamed under it,
// as a drop does; saved, the rename goes and is carried into it.
TEST_P(ParaBillStorageTest, APriceListTheOpenReceiptNamesIsNotRenamedUnderIt)
{
    Db().InsertRow("PaCenik", {"Nazev", "SazbaDPH", "PodPilPara", "ZaSeskok"}, {"Z", 5, 0, qlonglong(Kc(50).ToRaw())});
    const QStringList drops = TwoDrops();
    auto billing = Billing({drops.first()});
    auto bill = Bill();
    bill->CreateFromBilling(*billing);
    bill->T_Master->FieldByName("Cenik").SetAsString("Z");
    const QString receipt = bill->T_Master->FieldByName("CisDokl").AsString();
    EXPECT_EQ(RenamePriceList(*bill->GetPriceList(), "Z", "Z2"),
              Format(QString::fromUtf8(SParaPriceListHeld), QStringLiteral("Z"), receipt));
    bill->PostRecord();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaUcet WHERE Cenik = 'Z'"), 1);
    EXPECT_EQ(RenamePriceList(*bill->GetPriceList(), "Z", "Z2"), QString());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PaUcet WHERE Cenik = 'Z2'"), 1);
}

INSTANTIATE_BOTH_STORAGES(ParaBookStorageTest);
INSTANTIATE_BOTH_STORAGES(ParaBillStorageTest);
