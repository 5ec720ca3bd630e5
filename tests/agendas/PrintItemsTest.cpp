// Every print item of every list window prints: the windows are opened from the main menu
// (and the list windows their buttons and pop-up menus open), each item of their "Tisk" menu
// is chosen as the user chooses it, and the report is written to PDF on the test club. A
// template that names a field its data set lacks fails, with the field's name.
#include "accounts/AccountMenu.h"
#include "accounts/activity/Actual_dm.h"
#include "core/Dizizave_f.h"
#include "core/Settings.h"
#include "core/SingeltonForm_f.h"
#include "flights/FlightMenu.h"
#include "flights/para/PaBill_DM.h"
#include "flights/para/PaKn_DM.h"
#include "framework/DataView_f.h"
#include "framework/ModuleHooks.h"
#include "framework/RecordView_f.h"
#include "framework/TaskManager_DM.h"
#include "framework/print/Print_DM.h"
#include "framework/u_TaskManager.h"
#include "tests/support/AgendaRegistration.h"
#include "maintenance/demo/DemoClub.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "platform/report/ReportCheck.h"
#include "platform/report/Sestava.h"
#include "stock/StockMenu.h"
#include "tests/core/shell/ShellTestSupport.h"
#include "tests/fixtures/ReportCapture.h"
#include "tests/support/TestStorage.h"
#include "tests/support/TestSupport.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString PlainText(QString text) { return text.remove(u'&'); }

// Menu items left out: they end the program or change what the rest works on.
const QStringList NotPrinted = {"mnuKonec", "mnuUzaverka", "mnuZmenaRoku", "mnuDatoveSoubory", "mnuPracUzaverka",
                            "mnuZalohovaniDat"};

QSet<QWidget*> ShownWindows()
{
    QSet<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu*>(w)) out << w;
    return out;
}

class PrintItemsTest : public ::testing::Test {
protected:
    vltest::TempDir Tmp;
    vltest::TestStorage Storage{Tmp};
    TRecordingPrompter Prompts;
    std::unique_ptr<TTaskManager> Tm;
    std::unique_ptr<TReportCapture> Capture;
    std::unique_ptr<THlavni> Main;
    // every report written: "path › item: report key"; and what failed
    QStringList Printed, Faults;
    QString Item;       // the item being run
    bool Accept = false; // a modal window shown meanwhile: OK (a print's question) or Zpět

    void SetUp() override
    {
        engine::Engine& e = engine::Engine::Default();
        for (const char* d : {"Net", "Nastaveni", "temp"}) QDir().mkpath(Tmp.File(d));
        e.GetSession().SetNetDir(Tmp.File("Net"));
        registry::SetLocation(Tmp.File("registry"));
        // the parachute receipts open only with the reduced VAT rate set (in "Volby")
        TMainSettings().OpenSettingsKey(QStringLiteral("Options\\VATReport"), true)->WriteInteger(QStringLiteral("VATRateSmall"), 12);
        CreateTaskManagerTables(e.OpenDatabase("ClientSettings", Tmp.File("Nastaveni")));
        TClubSize club{20, 5, 10, 1};
        club.BankDocuments = 20;
        club.CashDocuments = 20;
        club.InternalMovements = 10;
        club.Flights = 60;
        engine::Database& year = e.OpenDatabase("data", Storage.Dir("data"));
        FillClub(year, club);
        CreateParaBookTables(year);
        CreateParaBillTables(year);
        e.OpenDatabase("Temp", Storage.Dir("temp"));
        Capture = std::make_unique<TReportCapture>(Tmp.File("print"), &vltest::RegisterAgendas);
        SetReportModuleFactory([this](TDM_Read&) {
            auto print = std::make_unique<TDM_Print>();
            print->RunPrintDialog = [this, p = print.get()] { Write(*p); };
            return std::unique_ptr<TDM_Report>(std::move(print));
        });
        SetCurrentPeriodNumberHook([] { return 1; });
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
        Prompts.Answer = false; // the walk changes nothing it is asked about
        Watch();
    }
    void TearDown() override
    {
        FinishAgendaWindows();
        Main.reset();
        InstallTaskDialogs(nullptr);
        SetSingeltonFormTaskManager(nullptr);
        TaskManager = nullptr;
        Tm.reset();
        SetCurrentPeriodNumberHook({});
        Capture.reset(); // the report factory goes with it
        for (const char* alias : {"data", "Temp", "ClientSettings"}) engine::Engine::Default().RemoveDatabase(alias);
        registry::SetLocation(QString());
    }

    // The print dialog's work: the main template into a PDF of its own.
    void Write(TDM_Print& p)
    {
        const QString key = p.ReportName();
        const QString pdf = Tmp.File(QStringLiteral("pdf/%1.pdf").arg(Printed.size() + Faults.size()));
        QDir().mkpath(QFileInfo(pdf).absolutePath());
        try {
            p.PrintMainLayout();
            p.SavePdf(pdf);
        } catch (const std::exception& e) {
            Faults << Item + QStringLiteral(": ") + key + QStringLiteral(": ") + QString::fromUtf8(e.what());
            return;
        }
        if (const QStringList missing = ReportMissingFields(*p.repMaster); !missing.isEmpty())
            Faults << Item + QStringLiteral(": ") + key + QStringLiteral(" names ") + missing.join(u',');
        else if (QFileInfo(pdf).size() == 0)
            Faults << Item + QStringLiteral(": ") + key + QStringLiteral(": no PDF");
        else
            Printed << Item + QStringLiteral(": ") + key;
        if (const QString keep = qEnvironmentVariable("VL_KEEP_PAGES"); !keep.isEmpty())
            QFile::copy(pdf, QDir(keep).filePath(key + QStringLiteral(".pdf")));
    }

    // A modal window that shows while a print item runs is used once as the user would: a
    // list window has its print items chosen, a window with "Tisk" prints, a question gets
    // OK; then, as every other modal window, it is closed with Zpět.
    QList<QPointer<QDialog>> Used;
    void Watch()
    {
        QTimer::singleShot(5, this->Main.get(), [this] {
            Watch();
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            QPointer<QDialog> modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!modal) return;
            if (Accept && !Used.contains(modal)) {
                Used << modal;
                if (auto* v = qobject_cast<TDataView*>(modal.data())) {
                    PrintAll(*v, Item + QStringLiteral(" › ") + v->windowTitle(), 0);
                    if (modal) modal->reject();
                    return;
                }
                QPushButton* use = nullptr;
                for (QPushButton* b : modal->findChildren<QPushButton*>())
                    if (b->isVisibleTo(modal) && b->isEnabled() && (PlainText(b->text()) == QStringLiteral("Tisk") || (!use && b->isDefault())))
                        use = b;
                if (use) {
                    const bool print = PlainText(use->text()) == QStringLiteral("Tisk");
                    use->click();
                    if (print && modal) modal->reject();
                    return;
                }
            }
            modal->reject();
        });
    }

    void CloseNew(const QSet<QWidget*>& before)
    {
        for (QWidget* w : ShownWindows() - before) {
            QPointer<QWidget> p(w);
            w->close();
            QApplication::processEvents();
            if (p && p->isVisible()) p->hide();
        }
    }

    // Chooses every print item of the window; with depth left, runs its other buttons and
    // pop-up items and does the same in the list windows they open.
    void PrintAll(TDataView& view, const QString& path, int depth)
    {
        QPointer<TDataView> window(&view);
        emit view.pmnuPrint->aboutToShow();
        if (view.btnPrint->isVisibleTo(&view) && view.btnPrint->isEnabled())
            for (QAction* a : view.pmnuPrint->actions()) {
                if (a->isSeparator() || a->menu() || !a->isVisible() || !a->isEnabled()) continue;
                // a list without rows has no document to print
                const bool rows = !view.DataModule() || !view.DataModule()->Q_Read->IsEmpty();
                Run(path + QStringLiteral(" › Tisk › ") + PlainText(a->text()), rows || a != view.pmnuPrintItem,
                    [a] { a->trigger(); }, 0);
                if (!window) return;
            }
        if (depth <= 0) return;
        QList<QPair<QString, std::function<void()>>> items;
        // the agenda's own buttons: a list's common ones (record dialogs, the filter, export)
        // open no list window
        QList<QPushButton*> common{view.btnClose, view.btnPrint, view.btnExport, view.btnHelp, view.btnDetail,
                                   view.btnFind, view.btnSelect};
        if (auto* r = qobject_cast<TRecordView*>(&view)) common << r->btnInsert << r->btnDelete << r->btnCopy;
        for (QPushButton* b : view.findChildren<QPushButton*>()) {
            if (!b->isVisibleTo(&view) || !b->isEnabled() || common.contains(b) || b->menu()) continue;
            QPointer<QPushButton> p(b);
            items.append({PlainText(b->text()), [p] { if (p) p->click(); }});
        }
        for (QMenu* m : view.findChildren<QMenu*>()) {
            if (m == view.pmnuPrint) continue;
            emit m->aboutToShow();
            for (QAction* a : m->actions()) {
                if (a->isSeparator() || a->menu() || !a->isVisible() || !a->isEnabled()) continue;
                QPointer<QAction> p(a);
                items.append({PlainText(a->text()), [p] { if (p) p->trigger(); }});
            }
        }
        for (const auto& [text, run] : items) {
            if (!window) return;
            Run(path + QStringLiteral(" › ") + text, false, run, depth - 1);
        }
    }

    void Run(const QString& path, bool print, const std::function<void()>& run, int depth)
    {
        const QSet<QWidget*> before = ShownWindows();
        const qsizetype printed = Printed.size() + Faults.size(), said = Prompts.Texts.size();
        const QString outerItem = Item;
        const bool outerAccept = Accept;
        Item = path;
        Accept = print;
        run();
        QApplication::processEvents();
        Item = outerItem;
        Accept = outerAccept;
        if (print && Printed.size() + Faults.size() == printed)
            Faults << path + QStringLiteral(": nothing printed ") + Prompts.Texts.mid(said).join(u'|');
        else if (print && Prompts.Texts.size() > said)
            Faults << path + QStringLiteral(": ") + Prompts.Texts.mid(said).join(u'|');
        for (QWidget* w : ShownWindows() - before)
            if (auto* v = qobject_cast<TDataView*>(w); v && !v->isModal() && v->isVisible()) PrintAll(*v, path + QStringLiteral(" › ") + v->windowTitle(), depth);
        CloseNew(before);
    }
};

} // namespace

TEST_F(PrintItemsTest, EveryPrintItemOfEveryListWindowWritesItsReport)
{
    for (QAction* a : Main->MenuItems()) {
        if (a->menu() || !a->isEnabled() || !a->isVisible() || NotPrinted.contains(a->objectName())) continue;
        QPointer<QAction> item(a);
        Run(PlainText(a->text()), false, [item] { if (item) item->trigger(); }, 1);
        FinishAgendaWindows();
    }
    EXPECT_TRUE(Faults.isEmpty()) << Faults.join('\n').toStdString();
    const QString printed = Printed.join('\n');
    // among them the books' list and one flight
    for (const char* key : {": DoklPlKn", ": DoklMoKn", ": PlKn", ": MoKn"})
        EXPECT_TRUE(printed.contains(QString::fromLatin1(key))) << key << "\n" << printed.toStdString();
    EXPECT_GT(Printed.size(), 40) << printed.toStdString();
    std::printf("%lld reports printed\n", static_cast<long long>(Printed.size()));
}
