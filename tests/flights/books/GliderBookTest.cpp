// The glider book: launch methods, the winch charge and operator, the tow link between the
// two books with its deletion both ways, the tow entered from a glider flight, and the
// refusals that hold at post.
#include "core/Settings.h"
#include "flights/books/ActivityDlg_f.h"
#include "flights/books/LifterInfo_DM.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/PlKn_DM.h"
#include "flights/books/Relation_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/YearFixture.h"
#include "tests/flights/books/BookFixture.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
class GliderBookTest : public BookFixture {
protected:
    std::unique_ptr<TDM_PlKn> Glider() { return Opened(std::make_unique<TDM_PlKn>()); }
    std::unique_ptr<TDM_Mokn> Motor() { return Opened(std::make_unique<TDM_Mokn>()); }
    static TField& F(TDM_Kniha& m, const char* name) { return m.T_Master->FieldByName(QString::fromUtf8(name)); }
    // A priced flight of the member on the aircraft at rate type C.
    static void Flight(TDM_Kniha& m, const char* registration, const char* member, int minutes = 30)
    {
        m.InsertRecord();
        F(m, "Imatrikulace").SetAsString(QString::fromLatin1(registration));
        F(m, "Clen1").SetText(QString::fromLatin1(member));
        F(m, "Sazba").SetAsString("C");
        F(m, "CasStartu").SetAsInteger(600);
        F(m, "CasLetu").SetAsInteger(minutes);
        ASSERT_TRUE(m.LoadAircraftRate());
        m.ComputePrice();
    }
    static QString Posted(TDM_Kniha& m)
    {
        m.EnsureDefaultPayment();
        m.PostRecord();
        return F(m, "CisDokl").AsString();
    }
    int64_t Links() { return Count("SELECT COUNT(*) FROM Vlek"); }
    QString Column(TDM_Kniha& m, const QString& number, const char* column)
    {
        m.Q_Read->ReopenWithSQL(true);
        if (!m.Q_Read->Locate("Cislo_dokladu", number)) return "?";
        return m.Q_Read->FieldByName(QString::fromLatin1(column)).AsString();
    }
    // A glider flight and its tow entered as the glider book window enters them.
    std::pair<QString, QString> GliderWithTow(TDM_PlKn& g, const char* gliderPilot, const char* towPilot)
    {
        Flight(g, "OK801", gliderPilot);
        const QString glider = Posted(g);
        auto tow = Motor();
        tow->InsertRecord();
        g.PrepareTowFlight(*tow);
        F(*tow, "Imatrikulace").SetAsString("OKMUA");
        F(*tow, "Clen1").SetText(QString::fromLatin1(towPilot));
        F(*tow, "CasLetu").SetAsInteger(8);
        EXPECT_TRUE(tow->LoadAircraftRate());
        tow->ComputePrice();
        return {glider, Posted(*tow)};
    }
};
} // namespace

TEST_F(GliderBookTest, LaunchMethodsAndTheWinch)
{
    auto g = Glider();
    EXPECT_TRUE(g->IsGliderBook());
    EXPECT_EQ(g->GetCaption(), "Plachtařská kniha");
    EXPECT_EQ(g->LinkedAgenda, 5);
    Flight(*g, "OK801", "1");
    EXPECT_TRUE(F(*g, "CisDokl").AsString().startsWith("PO-"));
    EXPECT_EQ(F(*g, "ZpusVzlet").AsString(), "A");
    EXPECT_EQ(F(*g, "Cena").AsCurrency(), Currency::FromInt(150 + 20)); // 30 min at 300, one start at 20

    // own motor keeps motor hours, winch clears them and charges the launch per start
    F(*g, "ZpusVzlet").SetAsString("M");
    F(*g, "PocMHod").SetAsFloat(0.5);
    F(*g, "ZpusVzlet").SetAsString("N");
    EXPECT_TRUE(F(*g, "PocMHod").IsNull());
    F(*g, "PocStartu").SetAsInteger(3);
    F(*g, "IndxZaNavijak").SetText("15");
    g->ComputePrice();
    EXPECT_EQ(F(*g, "NavijakCena").AsCurrency(), Currency::FromInt(450));
    EXPECT_EQ(F(*g, "Cena").AsCurrency(), Currency::FromInt(150 + 60 + 450));
    const QString winch = Posted(*g);

    // back to aerotow: no winch price, no operator is stored
    g->EditRecord();
    F(*g, "ZpusVzlet").SetAsString("A");
    g->ComputePrice();
    EXPECT_TRUE(F(*g, "NavijakCena").IsNull());
    g->PostRecord();
    engine::Cursor c = Db().Query("SELECT IndxZaNavijak, NavijakCena FROM PlKn WHERE CisDokl = :D", {{"D", winch}});
    ASSERT_TRUE(c.Next());
    EXPECT_TRUE(c.IsNull(0));
    EXPECT_TRUE(c.IsNull(1));

    // the winch operator of the winch flight was remembered, also for the next run
    g.reset();
    auto again = Glider();
    again->InsertRecord();
    EXPECT_EQ(F(*again, "IndxZaNavijak").AsString(), "015");
    F(*again, "IndxZaNavijak").Clear();
    again->RestoreWinchOperator(true);
    EXPECT_EQ(F(*again, "IndxZaNavijak").AsString(), "015");
    again->CancelRecord();
}

TEST_F(GliderBookTest, AMotorGliderProposesTheOwnMotorLaunch)
{
    Db().Exec("UPDATE DruhyLtd SET Kniha = 'P' WHERE Druh = 'Motorový kluzák'");
    Db().Exec("UPDATE Letadla SET Typ = 10 WHERE Imatrikulace = 'OK802'");
    auto g = Glider();
    g->InsertRecord();
    F(*g, "Imatrikulace").SetAsString("OK802");
    EXPECT_TRUE(g->IsMotorGlider());
    g->ProposeLaunch();
    EXPECT_EQ(F(*g, "ZpusVzlet").AsString(), "M");
    F(*g, "Imatrikulace").SetAsString("OK801");
    g->ProposeLaunch();
    EXPECT_EQ(F(*g, "ZpusVzlet").AsString(), "A");
    g->CancelRecord();
}

TEST_F(GliderBookTest, TheTowIsFilledFromTheGliderAndLinkedInBothLists)
{
    Db().Exec("UPDATE Lide SET Zal_Plat = 'T' WHERE Indx = '003'");
    auto g = Glider();
    const auto [glider, tow] = GliderWithTow(*g, "3", "2");
    ASSERT_FALSE(glider.isEmpty());
    ASSERT_FALSE(tow.isEmpty());
    EXPECT_EQ(Links(), 1);
    EXPECT_EQ(Column(*g, glider, "Cis_dokl_vleku"), tow);
    auto m = Motor();
    EXPECT_EQ(Column(*m, tow, "Cis_dokl_kluzaku"), glider);
    m->OpenMaster(false);
    ASSERT_TRUE(m->LocateKey(tow));
    m->SyncMasterToRead();
    EXPECT_EQ(F(*m, "Ukol").AsString(), "Aerovlek");
    EXPECT_EQ(F(*m, "CasStartu").AsInteger(), 600);
    EXPECT_EQ(F(*m, "Sazba").AsString(), "C");
    EXPECT_EQ(m->GetLinkedDocument(), glider);
    // Koef 20 of the tow plane: the glider pilot pays 80 %, the tow pilot the rest
    engine::Cursor c = Db().Query("SELECT Indx, Podil FROM MoUhr WHERE Doklad = :D ORDER BY Indx", {{"D", tow}});
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "002");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "003");
    EXPECT_NEAR(c.Double(1), 80.0, 0.001);

    // the next tow starts from the last tow's pilot and aircraft
    auto next = Motor();
    next->InsertRecord();
    g->PrepareTowFlight(*next);
    EXPECT_EQ(F(*next, "Clen1").AsString(), "002");
    EXPECT_EQ(F(*next, "Imatrikulace").AsString(), "OKMUA");
    next->CancelRecord();
}

TEST_F(GliderBookTest, AFailedLinkWriteLeavesNeitherDocument)
{
    auto g = Glider();
    const auto [glider, tow] = GliderWithTow(*g, "3", "2");
    const int64_t flights = Count("SELECT COUNT(*) FROM MoKn");
    // a second tow of the same glider flight cannot be linked: the tow is not kept either
    auto second = Motor();
    second->InsertRecord();
    g->PrepareTowFlight(*second);
    F(*second, "Clen1").SetText("4");
    F(*second, "CasLetu").SetAsInteger(6);
    second->LoadAircraftRate();
    second->ComputePrice();
    second->EnsureDefaultPayment();
    const QString error = Error([&] { second->PostRecord(); });
    EXPECT_TRUE(error.contains(tow)) << error.toStdString();
    second->CancelRecord();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MoKn"), flights);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MoUhr WHERE Doklad NOT IN (SELECT CisDokl FROM MoKn)"), 0);
    EXPECT_EQ(Links(), 1);
}

TEST_F(GliderBookTest, ATypedTowNumberMustExistAndBeFree)
{
    auto g = Glider();
    const auto [glider, tow] = GliderWithTow(*g, "3", "2");
    auto m = Motor();
    Flight(*m, "OKNOB", "4");
    const QString spare = Posted(*m);

    Flight(*g, "OK803", "5");
    g->EnsureDefaultPayment();
    const QString other = F(*g, "CisDokl").AsString();
    struct Case { QString Typed; QString Error; };
    for (const Case& c : {Case{"MO-999999", "Vlek s číslem dokladu MO-999999 v motorové knize neexistuje"},
                          Case{tow, QStringLiteral("Vlek %1 je již přiřazen k letu kluzáku %2").arg(tow, glider)}})
        EXPECT_EQ(Error([&] { g->SetTowNumber(c.Typed); }), c.Error);
    g->SetTowNumber(spare);
    g->PostTowLink();
    g->PostRecord();
    EXPECT_EQ(Links(), 2);
    EXPECT_EQ(Column(*m, spare, "Cis_dokl_kluzaku"), other);

    // clearing the number removes the link at OK
    g->EditRecord();
    EXPECT_EQ(g->TowNumber(), spare);
    g->SetTowNumber(QString());
    g->CheckTowLink();
    g->PostRecord();
    EXPECT_EQ(Links(), 1);
    // cancelling a typed link leaves none
    g->EditRecord();
    g->SetTowNumber(spare);
    g->PostTowLink();
    g->CancelRecord();
    EXPECT_EQ(Links(), 1);
}

TEST_F(GliderBookTest, DeletingALinkedFlightAsksForTheOther)
{
    auto g = Glider();
    const auto [glider, tow] = GliderWithTow(*g, "3", "2");
    const auto [glider2, tow2] = GliderWithTow(*g, "5", "2");
    QStringList asked;
    bool answer = false;
    const auto handler = [&](int agenda, const QString& number, bool& confirm) {
        asked << QStringLiteral("%1:%2").arg(agenda).arg(number);
        confirm = answer;
    };
    // No: the tow stays, without its link
    g->OnDeleteLinked = handler;
    g->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(g->LocateKey(glider));
    g->DeleteSelected();
    EXPECT_EQ(asked, QStringList{QStringLiteral("5:%1").arg(tow)});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MoKn WHERE CisDokl = :D", {{"D", tow}}), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Vlek WHERE CisDoklMoKn = :D", {{"D", tow}}), 0);

    // deleting the tow in the motor book deletes the glider flight on Yes
    asked.clear();
    answer = true;
    auto m = Motor();
    m->OnDeleteLinked = handler;
    ASSERT_TRUE(m->LocateKey(tow2));
    m->DeleteSelected();
    EXPECT_EQ(asked, QStringList{QStringLiteral("4:%1").arg(glider2)});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PlKn WHERE CisDokl = :D", {{"D", glider2}}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PlUhr WHERE Doklad = :D", {{"D", glider2}}), 0);
    EXPECT_EQ(Links(), 0);
}

// The flight dialog's button opens the linked flight on a connection of its own: its OK
// commits that flight alone, and "Zpět" of the outer dialog still takes back all its own work
// (here a payer row it removed), on both books.
TEST_F(GliderBookTest, TheLinkedFlightOfTheDialogCommitsApartFromTheOuterDialog)
{
    Db().Exec("UPDATE Lide SET Zal_Plat = 'T' WHERE Indx = '003'");
    auto g = Glider();
    const auto [glider, tow] = GliderWithTow(*g, "3", "2");
    g.reset();
    struct Side { bool Glider; QString Number, Linked; QString Book, Payers, LinkedBook; };
    for (const Side& s : {Side{false, tow, glider, "MoKn", "MoUhr", "PlKn"}, Side{true, glider, tow, "PlKn", "PlUhr", "MoKn"}}) {
        SCOPED_TRACE(s.Book.toStdString());
        const auto payers = [&] { return Count(QString("SELECT COUNT(*) FROM %1 WHERE Doklad = :D").arg(s.Payers), {{"D", s.Number}}); };
        const auto unpaid = [&] {
            return Count(QString("SELECT k.Cena - (SELECT SUM(u.Cena) FROM %1 u WHERE u.Doklad = k.CisDokl) FROM %2 k WHERE k.CisDokl = :D")
                             .arg(s.Payers, s.Book),
                         {{"D", s.Number}});
        };
        const int64_t before = payers();
        ASSERT_GE(before, 1);
        ASSERT_EQ(unpaid(), 0);
        std::unique_ptr<TDM_Kniha> book;
        if (s.Glider) book = Glider();
        else book = Motor();
        ASSERT_TRUE(book->LocateKey(s.Number));
        book->EditCurrent();
        TActivityDlg dlg;
        dlg.SetDataModule(book.get());
        dlg.show();
        QApplication::processEvents();
        dlg.btnDeletePmt->click(); // "Vyjmout", answered Yes
        EXPECT_EQ(payers(), before - 1);

        ASSERT_TRUE(dlg.btnVlek->isEnabled());
        QString nestedDatabase;
        QTimer::singleShot(0, [&] {
            auto* nested = qobject_cast<TActivityDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(nested);
            auto* linked = qobject_cast<TDM_Kniha*>(nested->DataModule());
            nestedDatabase = linked->ModuleDatabaseName;
            EXPECT_EQ(linked->T_Master->FieldByName("CisDokl").AsString(), s.Linked);
            EXPECT_FALSE(nested->btnVlek->isEnabled());
            linked->T_Master->FieldByName("Poznamka").SetAsString("Opraveno z " + s.Book);
            nested->Button1->click();
            EXPECT_FALSE(nested->isVisible()) << Prompts.Messages.join('|').toStdString();
        });
        dlg.btnVlek->click();
        EXPECT_NE(nestedDatabase.toLower(), book->ModuleDatabaseName.toLower());
        EXPECT_EQ(Eng.FindDatabase(nestedDatabase), nullptr); // the further connection is given back
        EXPECT_TRUE(book->InTransaction());
        EXPECT_EQ(payers(), before - 1);

        dlg.Button2->click(); // "Zpět"
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(payers(), before);
        EXPECT_EQ(unpaid(), 0);
        // the linked flight's change was its own transaction's
        engine::Cursor c = Db().Query(QString("SELECT Poznamka FROM %1 WHERE CisDokl = :D").arg(s.LinkedBook), {{"D", s.Linked}});
        ASSERT_TRUE(c.Next());
        EXPECT_EQ(c.Text(0), "Opraveno z " + s.Book);
    }
}

// A new motor flight with a tow number typed and left: the button may open the towed flight,
// and "Zpět" leaves neither the flight nor its link.
TEST_F(GliderBookTest, ATowNumberTypedIntoANewFlightGoesWithItsZpet)
{
    auto g = Glider();
    Flight(*g, "OK803", "5");
    const QString glider = Posted(*g);
    const int64_t flights = Count("SELECT COUNT(*) FROM MoKn");
    auto m = Motor();
    Flight(*m, "OKMUA", "2", 8);
    m->EnsureDefaultPayment();
    TActivityDlg dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.edtCisDoklVlek->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(dlg.edtCisDoklVlek, glider);
    dlg.bdedtDatum->Edit()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(m->TowNumber(), glider);
    EXPECT_TRUE(dlg.btnVlek->isEnabled());
    dlg.Button2->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MoKn"), flights);
    EXPECT_EQ(Links(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MoUhr WHERE Doklad NOT IN (SELECT CisDokl FROM MoKn)"), 0);
}

TEST_F(GliderBookTest, RefusedValuesAreRefusedAgainAtPost)
{
    auto m = Motor();
    // times refused while typing stay in the row; the post refuses them again
    Flight(*m, "OKMUA", "1");
    F(*m, "CasLetu").Clear();
    F(*m, "CasStartu").SetAsInteger(360);
    EXPECT_FALSE(Error([&] { F(*m, "CasPrist").SetAsInteger(300); }).isEmpty());
    EXPECT_EQ(Error([&] { m->T_Master->Post(); }), "Čas startu musí být menší než čas přistání");
    F(*m, "CasPrist").SetAsInteger(420);
    F(*m, "CasLetu").SetAsInteger(60);
    m->ComputePrice();
    // a glider in the motor book, an unknown member
    EXPECT_FALSE(Error([&] { F(*m, "Imatrikulace").SetAsString("OK801"); }).isEmpty());
    EXPECT_EQ(Error([&] { m->T_Master->Post(); }), "Imatrikulace OK801 není přípustná");
    F(*m, "Imatrikulace").SetAsString("OKMUA");
    EXPECT_FALSE(Error([&] { F(*m, "Clen2").SetAsString("999"); }).isEmpty());
    EXPECT_EQ(Error([&] { m->T_Master->Post(); }), "Pole 2. člen nemá korektní hodnotu");
    F(*m, "Clen2").Clear();
    m->EnsureDefaultPayment();
    m->PostRecord();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM MoKn"), 1);
}

TEST_F(GliderBookTest, ACopyIsPaidByTheDefaultPayerOfItsMember)
{
    Db().Exec("UPDATE KontaOzn SET LetyPlati = '009' WHERE Indx = '004'");
    auto g = Glider();
    Flight(*g, "OK801", "1");
    Posted(*g);
    g->Q_Read->ReopenWithSQL(true);
    g->CopyRecord();
    // member 1 of the copy changes: its payer row moves to the new member's payer
    F(*g, "Clen1").SetText("4");
    g->UpdateDefaultPayment();
    F(*g, "CasLetu").SetAsInteger(20);
    g->ComputePrice();
    const QString copy = Posted(*g);
    engine::Cursor c = Db().Query("SELECT Indx FROM PlUhr WHERE Doklad = :D", {{"D", copy}});
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "009");
    EXPECT_FALSE(c.Next());
}

TEST_F(GliderBookTest, AnUnreadableRoundingModeIsAnError)
{
    SetFlightRoundingModeHook({});
    auto g = Glider();
    g->InsertRecord();
    F(*g, "Imatrikulace").SetAsString("OK801");
    F(*g, "Sazba").SetAsString("C");
    F(*g, "CasLetu").SetAsInteger(30);
    g->LoadAircraftRate();
    EXPECT_FALSE(Error([&] { g->ComputePrice(); }).isEmpty());
    EXPECT_TRUE(F(*g, "Cena").IsNull());
    g->CancelRecord();
}
