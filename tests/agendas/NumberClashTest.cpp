// Two workstations offered the same document number: whoever confirms second meets
// "Duplicitní index" in the record dialog opened from the menu, keeps what was typed, takes
// another number and saves the document with its account rows, on both storages.
#include "accounts/AccountMenu.h"
#include "accounts/money/DataFin_f.h"
#include "accounts/money/FinEvData_f.h"
#include "accounts/money/VlozPod_f.h"
#include "accounts/workhours/JobsDlg_f.h"
#include "accounts/workhours/Jobs_DM.h"
#include "core/Dizizave_f.h"
#include "core/SingeltonForm_f.h"
#include "flights/FlightMenu.h"
#include "flights/books/ActivityDlg_f.h"
#include "flights/books/FlightPrice.h"
#include "flights/para/PaKnDlg_f.h"
#include "flights/para/PaKn_DM.h"
#include "framework/DataDialog_f.h"
#include "framework/Main_DM.h"
#include "framework/RecordView_f.h"
#include "framework/DBEditControls.h"
#include "framework/EditControls.h"
#include "framework/TaskManager_DM.h"
#include "framework/u_TPayments.h"
#include "framework/u_TTableCopy.h"
#include "framework/u_TaskManager.h"
#include "maintenance/demo/DemoClub.h"
#include "platform/engine/Connection.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SqlDialect.h"
#include "platform/ui/DBControls.h"
#include "stock/StockChangeDlg_f.h"
#include "stock/StockMenu.h"
#include "stock/StockViews_f.h"
#include "tests/core/shell/ShellTestSupport.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/TestStorage.h"
#include "tests/support/TestSupport.h"
#include <QAction>
#include <QKeyEvent>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A document series: the menu item of its list window, its table (the number is the first
// field), the table of its account or line rows (if any), what a user types into a new
// document, what the refused early post of it left undone (done once the number is free),
// and how its list window starts a new document (default "Přidat").
struct TSeries {
    const char* Menu;
    const char* Table;
    const char* Accounts;
    std::function<void(TDataDlg&)> Fill;
    std::function<void(TDataDlg&)> Complete = {};
    std::function<void(TRecordView&)> Start = {};
};

void Type(QLineEdit* e, const QString& text)
{
    e->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    e->selectAll();
    // key by key, with their text (QTest's keys know ASCII only)
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &press);
        QApplication::sendEvent(e, &release);
    }
}

// One account row of the whole amount through the share dialog.
void AddShare(TDataFin& dlg, QPushButton* insert, const char* account)
{
    vltest::TModalAnswer<TVlozPod> answer([&](TVlozPod& d) {
        d.dedtIndx->setText(QString::fromLatin1(account));
        d.dedtIndx->DataLink().Modified();
        d.Button1->click();
    });
    insert->click();
}

void FillMoney(TDataDlg& d, const char* amount)
{
    auto& dlg = dynamic_cast<TDataFin&>(d);
    if (!dlg.Payers->IsEmpty()) return;
    Type(dlg.dedtCastka, QString::fromLatin1(amount));
    AddShare(dlg, dlg.btnInsertPayers, "4");
    // the first account row posts the document: refused, the payees wait for another number
    if (dlg.Payers->IsEmpty()) return;
    if (auto* internal = dynamic_cast<TFinEvData*>(&d)) AddShare(dlg, internal->btnInsertPayees, "5");
}

std::function<void(TDataDlg&)> Money(const char* amount)
{
    return [amount](TDataDlg& d) { FillMoney(d, amount); };
}

// A flight as typed: aircraft, member, rate, take-off and landing; leaving the landing
// prices the flight and posts it with its payer.
void FillFlight(TDataDlg& d, const char* registration)
{
    auto& dlg = dynamic_cast<TActivityDlg&>(d);
    Type(dlg.bdedtImatrikulace->Edit(), QString::fromLatin1(registration));
    Type(dlg.bdedt1Clen->Edit(), QStringLiteral("1"));
    Type(dlg.bdedtSazba->Edit(), QStringLiteral("C"));
    Type(dlg.dedtCasStartu, QStringLiteral("1000"));
    Type(dlg.dedtCasPrist, QStringLiteral("1030"));
    dlg.dedtCasLetu->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A work record as typed: worker, debit account, hours to be rewarded.
void FillWork(TDataDlg& d)
{
    auto& dlg = dynamic_cast<TJobsDlg&>(d);
    Type(dlg.dedtKontoBrig->Edit(), QStringLiteral("1"));
    Type(dlg.dedtKontoDebet->Edit(), QStringLiteral("26"));
    Type(dlg.dedtOdmenitHod, QStringLiteral("3"));
    dlg.dmemPoznamka->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

// A stand-alone drop as typed: aircraft, take-off and landing; "Vložit" of a jumper posts
// the drop first.
void FillDrop(TDataDlg& d)
{
    auto& dlg = dynamic_cast<TPaKnDlg&>(d);
    Type(dlg.bdedtImatrikulace->Edit(), QStringLiteral("OKMUA"));
    Type(dlg.dedtCasStartu, QStringLiteral("1000"));
    Type(dlg.dedtCasPrist, QStringLiteral("1030"));
    dlg.dedtPocStartu->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    dlg.btnVlozit->click();
}

// A jumper of the drop: member, height and rate, with his payer rows.
void AddJumper(TDataDlg& d)
{
    auto& dlg = dynamic_cast<TPaKnDlg&>(d);
    TPaKnDlg::RunJumperDialog = [](TPaKnPara& p) {
        p.show();
        QApplication::processEvents();
        Type(p.bdedtIndx->Edit(), QStringLiteral("1"));
        Type(p.dedtVyska, QStringLiteral("1000"));
        Type(p.bdedtSazba->Edit(), QStringLiteral("C"));
        Type(p.bdedtIndxZaSesk->Edit(), QStringLiteral("10"));
        Type(p.edtPlatcePilot, QStringLiteral("2"));
        p.dmemPoznamka->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        p.Button1->click();
        return p.result();
    };
    dlg.btnVlozit->click();
    TPaKnDlg::RunJumperDialog = {};
}

// A stock document as typed: the register place (stock, place, register place), for a
// transfer the target one, the supply and the quantity.
void TypeStockPlace(TStockUnitPicker& picker, const QStringList& names)
{
    for (int level = 0; level < 3; ++level) Type(picker.Edits[level]->Edit(), names[level]);
}
void FillStock(TDataDlg& d)
{
    auto& dlg = dynamic_cast<TStockChangeDlg&>(d);
    TypeStockPlace(*dlg.Place, {QStringLiteral("Hangár"), QStringLiteral("Regál 1"), QStringLiteral("Místo 1.1.2")});
    if (auto* transfer = dynamic_cast<TStockTransferDlg*>(&d))
        TypeStockPlace(*transfer->Target, {QStringLiteral("Čerpací stanice"), QStringLiteral("Nádrž 1"), QStringLiteral("Místo 2.1.1")});
    Type(dlg.edtSupply->Edit(), QStringLiteral("Olej Aeroshell W100"));
    // the receipt brings what the issue and the transfer take after it
    Type(dlg.dedtMnozstvi, dynamic_cast<TStockIngoingDlg*>(&d) ? QStringLiteral("10") : QStringLiteral("5"));
    dlg.dmemPoznamka->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}
std::function<void(TRecordView&)> StockInsert(QAction* TStockChangeView::*item)
{
    return [item](TRecordView& v) { (static_cast<TStockChangeView&>(v).*item)->trigger(); };
}

class NumberClashTest : public ::testing::TestWithParam<bool> {
protected:
    vltest::TempDir Tmp;
    vltest::TestStorage Storage{Tmp, GetParam()};
    vltest::TRecordingPrompter Prompts;
    std::unique_ptr<TTaskManager> Tm;
    std::unique_ptr<THlavni> Main;
    engine::Engine Other; // the second workstation
    bool WithOther = true;

    void SetUp() override
    {
        engine::Engine& e = engine::Engine::Default();
        for (const char* d : {"Net", "Nastaveni", "priv2"}) QDir().mkpath(Tmp.File(d));
        // registered anew in this test's network directory, where the other workstation sees it
        // live and a lone one sees itself alone (an earlier test left it in that test's)
        e.GetSession().Close();
        e.GetSession().SetNetDir(Tmp.File("Net"));
        CreateTaskManagerTables(e.OpenDatabase("ClientSettings", Tmp.File("Nastaveni")));
        TClubSize club{20, 5, 10, 1};
        club.BankDocuments = club.CashDocuments = club.InternalMovements = 4;
        club.Flights = 12;
        engine::Database& year = e.OpenDatabase("data", Storage.Dir("data"));
        FillClub(year, club);
        CreateJobsTables(year);
        CreateParaBookTables(year);
        // a receipt of an earlier year: the row the other workstation's stock documents copy
        year.InsertRow("SKPohyb", {"CisDokl", "Typ", "Datum", "JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "ZasSPD", "Evidencni",
                                   "Mnozstvi"},
                       {"SP-030001", "SP", QDate(2003, 5, 1), 3, 1, 1, 1, false, "F", 1.0});
        year.InsertRow("BHParametry", {"ObdobDelka", "OdmenCentral", "HranOdmenJedn", "PovinnostHod", "HranOdmenHod",
                                       "BodZaHodPrum", "ProplatSDluh", "CenaJedn"},
                       {12, "T", "H", 0, 0, 10, "F", qlonglong(100 * 10000)});
        year.InsertRow("BHObdobi", {"CisObdobi", "Otevreno"}, {1, "T"});
        year.InsertRow("BHCinnost", {"CisDokl", "Datum", "KontoBrig", "CisObdobi", "PovinnostHod", "OdmenitHod", "OdmenitBod",
                                     "OdmenitBodZaHod", "KontoDebet"},
                       {"BH-000001", QDate(2004, 5, 1), "002", 1, 2, 0, 0, 10, "026"});
        if (WithOther) {
            Other.GetSession().SetPrivateDir(Tmp.File("priv2"));
            Other.GetSession().SetNetDir(Tmp.File("Net"));
            Other.OpenDatabase("data", Storage.Dir("data"));
        }
        SetPrompter(&Prompts);
        SetCurrentPeriodNumberHook([] { return 1; });
        SetFlightRoundingModeHook([] { return 0; });
        Tm = std::make_unique<TTaskManager>();
        Tm->SetDatabase("ClientSettings");
        Tm->SetUserName("1");
        Tm->SetActive(true);
        TaskManager = Tm.get();
        SetSingeltonFormTaskManager(Tm.get());
        InstallTaskDialogs(Tm.get());
        Main = std::make_unique<THlavni>();
        RegisterAccountAgendas(*Main);
        RegisterFlightCodeLists(*Main);
        RegisterFlightAgendas(*Main);
        RegisterStockAgendas(*Main);
    }
    void TearDown() override
    {
        FinishAgendaWindows();
        InstallTaskDialogs(nullptr);
        SetSingeltonFormTaskManager(nullptr);
        TaskManager = nullptr;
        Tm.reset();
        Main.reset();
        SetCurrentPeriodNumberHook({});
        SetFlightRoundingModeHook({});
        SetPrompter(nullptr);
        if (WithOther) Other.RemoveDatabase("data");
        engine::Engine::Default().RemoveDatabase("data");
        engine::Engine::Default().RemoveDatabase("ClientSettings");
    }
    int64_t Count(const QString& sql, const engine::ParamList& params)
    {
        engine::Cursor c = engine::Engine::Default().GetDatabase("data").Query(sql, params);
        return c.Next() ? c.Int(0) : -1;
    }
    // The other workstation saves a document under the number first (a copy of a stored one).
    void TakeNumber(const QString& table, const QString& number)
    {
        engine::Database& db = Other.GetDatabase("data");
        QStringList fields;
        for (const engine::FieldDef& f : db.GetTableDef(table).Fields)
            if (f.Type != engine::FieldType::AutoInc) fields << engine::QuoteIdent(f.Name);
        const QString key = fields.takeFirst();
        const engine::ParamList n{{QStringLiteral("N"), number}};
        if (db.Exec(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT :N, %3 FROM %1 WHERE %2 = (SELECT MIN(%2) FROM %1)")
                        .arg(engine::QuoteIdent(table), key, fields.join(QStringLiteral(", "))),
                    n) == 0)
            db.Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (:N)").arg(engine::QuoteIdent(table), key), n); // the first of its table
    }
    // The document of the list window's "Přidat", given to answer.
    bool Enter(TRecordView& list, const std::function<void(TDataDlg&)>& answer)
    {
        bool shown = false;
        vltest::TModalAnswer<TDataDlg> modal([&](TDataDlg& dlg) {
            shown = QTest::qWaitForWindowActive(&dlg);
            if (shown) answer(dlg);
        });
        list.btnInsert->click();
        return shown;
    }
    TRecordView* OpenList(const char* menu)
    {
        QSet<QWidget*> before;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) before << w;
        Main->MenuItem(QString::fromLatin1(menu))->trigger();
        QApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<TRecordView*>(w); v && v->isVisible() && !before.contains(v)) return v;
        return nullptr;
    }
};

} // namespace

TEST_P(NumberClashTest, TheSecondToConfirmANumberIsToldDuplicitniIndexAndSavesUnderAnother)
{
    const TSeries series[] = {
        {"mnuMotorova", "MoKn", "MoUhr", [](TDataDlg& d) { FillFlight(d, "OKMUA"); }},
        {"mnuPlachtarska", "PlKn", "PlUhr", [](TDataDlg& d) { FillFlight(d, "OK801"); }},
        {"mnuBanka", "VnejPohB", "PodB", Money("250"), Money("250")},
        {"mnuPokladna", "VnejPohP", "PodP", Money("120"), Money("120")},
        {"mnuVnitrniPohyby", "FinEv", "Platci", Money("80"), Money("80")},
        {"mnuOdpracovaneHodiny", "BHCinnost", nullptr, FillWork},
        {"mnuPara", "PaKn", "ParaUhr", FillDrop, AddJumper},
        {"mnuSkladoveDoklady", "SKPohyb", nullptr, FillStock, {}, StockInsert(&TStockChangeView::mnuInsertIngoing)},
        {"mnuSkladoveDoklady", "SKPohyb", nullptr, FillStock, {}, StockInsert(&TStockChangeView::mnuInsertOutgoing)},
        {"mnuSkladoveDoklady", "SKPohyb", nullptr, FillStock, {}, StockInsert(&TStockChangeView::mnuInsertTransfer)},
    };
    for (const TSeries& s : series) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(s.Menu)).arg(&s - series).toStdString());
        TRecordView* list = OpenList(s.Menu);
        ASSERT_TRUE(list);
        Prompts.Messages.clear();
        QString taken, saved;
        bool walked = false;
        vltest::TModalAnswer<TDataDlg> answer([&](TDataDlg& dlg) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            TDM_Main* m = dlg.DataModule();
            taken = dlg.dedtKey->text();
            TakeNumber(QString::fromLatin1(s.Table), taken);
            s.Fill(dlg);
            // the clash meets an early post of the document or the OK
            if (Prompts.Messages.isEmpty()) dlg.btnOK->click();
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
            EXPECT_EQ(Prompts.Messages, QStringList{"Duplicitní index"});
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(dlg.focusWidget(), dlg.dedtKey);
            EXPECT_EQ(m->T_Master->State(), dsInsert);
            EXPECT_FALSE(dlg.dedtKey->isReadOnly());
            // not shown as locked either
            EXPECT_EQ(dlg.dedtKey->palette().color(QPalette::Base), QApplication::palette(dlg.dedtKey).color(QPalette::Base));
            EXPECT_TRUE(m->InTransaction());
            saved = taken.left(taken.size() - 4) + QStringLiteral("9990");
            Type(dlg.dedtKey, saved);
            // what an early post did not do is done once the number is free
            if (s.Complete) s.Complete(dlg);
            dlg.btnOK->click();
            EXPECT_FALSE(dlg.isVisible()) << Prompts.Messages.join('|').toStdString();
            EXPECT_EQ(Prompts.Messages.size(), 1) << Prompts.Messages.join('|').toStdString();
            EXPECT_FALSE(m->InTransaction());
            walked = true;
        });
        if (s.Start) s.Start(*list);
        else list->btnInsert->click();
        ASSERT_TRUE(walked) << Prompts.Messages.join('|').toStdString();
        const QString key = engine::QuoteIdent(engine::Engine::Default().GetDatabase("data").GetTableDef(s.Table).Fields.first().Name);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :N").arg(s.Table, key), {{"N", saved}}), 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :N").arg(s.Table, key), {{"N", taken}}), 1);
        if (s.Accounts) {
            EXPECT_GE(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Doklad = :N").arg(s.Accounts), {{"N", saved}}), 1);
        }
        list->close();
        QApplication::processEvents();
    }
}

namespace {
// A commit refused at OK: on a folder by a full disk (a lone workstation keeps its last
// write for the commit), on the server because the server ended the connection meanwhile
// (the other workstation ends its backend).
class CommitFailureTest : public NumberClashTest {
protected:
    CommitFailureTest() { WithOther = GetParam(); }
    void RefuseTheCommit()
    {
        if (!GetParam()) {
            engine::SimulateFullDiskAtNextCommit();
            return;
        }
        engine::Cursor pid = engine::Engine::Default().GetDatabase("data").Query("SELECT pg_backend_pid()");
        ASSERT_TRUE(pid.Next());
        const qlonglong backend = pid.Int(0);
        pid.Close();
        engine::Database& other = Other.GetDatabase("data");
        engine::Cursor end = other.Query("SELECT pg_terminate_backend(:P)", {{"P", backend}});
        ASSERT_TRUE(end.Next());
        end.Close();
        for (int i = 0; i < 500; ++i) {
            engine::Cursor c = other.Query("SELECT count(*) FROM pg_stat_activity WHERE pid = :P", {{"P", backend}});
            if (c.Next() && c.Int(0) == 0) break;
            c.Close();
            QTest::qWait(10);
        }
    }
};
} // namespace

// The user is told in Czech why (the full disk; the ended connection that took the row's
// lock), the dialog closes with nothing of the document left, and the next one saves under
// the same number. The refusal meets the master's post at OK, before the commit: the
// folder's held write of the account row fails when that post commits it, the server's
// lock went with the connection.
TEST_P(CommitFailureTest, ARefusedCommitLeavesNothingAndTheNextDocumentSaves)
{
    TRecordView* list = OpenList("mnuBanka");
    ASSERT_TRUE(list);
    QString refused;
    ASSERT_TRUE(Enter(*list, [&](TDataDlg& dlg) {
        refused = dlg.dedtKey->text();
        FillMoney(dlg, "250"); // the account row posts the document
        ASSERT_EQ(Count("SELECT COUNT(*) FROM PodB WHERE Doklad = :N", {{"N", refused}}), 1);
        Prompts.Messages.clear();
        RefuseTheCommit();
        dlg.btnOK->click();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        EXPECT_FALSE(dlg.isVisible()) << "nothing is left to confirm";
        EXPECT_FALSE(dlg.DataModule()->InTransaction());
    }));
    ASSERT_EQ(Prompts.Messages.size(), 1) << Prompts.Messages.join('|').toStdString();
    const QString said = Prompts.Messages.first();
    EXPECT_TRUE(said.contains(GetParam() ? QStringLiteral("Spojení s databázovým serverem se přerušilo") : QStringLiteral("není dost volného místa")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("disk is full")) || said.contains(QStringLiteral("terminat"))) << said.toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VnejPohB WHERE CisDokl = :N", {{"N", refused}}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PodB WHERE Doklad = :N", {{"N", refused}}), 0);

    Prompts.Messages.clear();
    QString saved;
    ASSERT_TRUE(Enter(*list, [&](TDataDlg& dlg) {
        saved = dlg.dedtKey->text();
        FillMoney(dlg, "250");
        dlg.btnOK->click();
        EXPECT_FALSE(dlg.isVisible());
    })) << Prompts.Messages.join('|').toStdString();
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(saved, refused) << "the number the refused document did not keep";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VnejPohB WHERE CisDokl = :N", {{"N", saved}}), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PodB WHERE Doklad = :N", {{"N", saved}}), 1);
    list->close();
    QApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(Storages, CommitFailureTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });

INSTANTIATE_TEST_SUITE_P(Storages, NumberClashTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
