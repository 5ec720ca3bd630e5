// The program's windows walked on the demo data as a user walks them: every main-menu item,
// and in every list window it opens each button and pop-up item, each window closed once
// with "Zavřít" and once with Escape. Run in CI under the address and undefined-behaviour
// sanitizers too, where a window freeing what it does not own is caught.
#include "apps/volarion/VolarionApp.h"
#include "core/Databases.h"
#include "core/Dizizave_f.h"
#include "flights/aircraft/LtdView_f.h"
#include "framework/DataDialog_f.h"
#include "framework/DataView_f.h"
#include "framework/NewDataSet.h"
#include "framework/u_TaskManager.h"
#include "framework/u_TFilterQuery.h"
#include "tests/support/AgendaRegistration.h"
#include "platform/registry/Registry.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "core/Settings.h"
#include "platform/ui/Prompter.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/TestSupport.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStack>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const char WalkPassword[] = "Prochazka-7";

// Items the walk does not run, each with its reason.
const QMap<QString, QString>& NotWalked()
{
    static const QMap<QString, QString> items = {
        {"mnuKonec", "ends the program"},
        {"mnuUzaverka", "closes the demo year for good and opens the next"},
        {"mnuZmenaRoku", "switches the period the rest of the walk works in"},
        {"mnuDatoveSoubory", "switches the data directory under the open windows"},
        {"mnuPracUzaverka", "closes the work hours of the year for good"},
        {"mnuZalohovaniDat", "writes a backup of the whole data directory: a test of its own"},
    };
    return items;
}

// One item of a window: what the user sees, and how it is run.
struct TItem {
    QString Text;
    std::function<void()> Run;
};

QString Plain(QString text) { return text.remove(u'&'); }

QPushButton* CloseButton(QWidget* w)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (Plain(b->text()) == QStringLiteral("Zavřít") && b->isVisibleTo(w) && b->isEnabled()) return b;
    return nullptr;
}

// The buttons and pop-up items of a list window that the user can press, "Zavřít" aside.
QList<TItem> ItemsOf(TDataView& view)
{
    QList<TItem> items;
    QSet<QMenu*> menus;
    for (QPushButton* b : view.findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(&view) || !b->isEnabled() || b == CloseButton(&view)) continue;
        if (QMenu* m = b->menu()) {
            menus << m; // a button with a menu: its items
            continue;
        }
        if (b == view.btnPrint) continue; // pops the print menu, walked below
        QPointer<QPushButton> p(b);
        items.append({Plain(b->text()), [p] { if (p) p->click(); }});
    }
    for (QMenu* m : view.findChildren<QMenu*>()) menus << m;
    for (QMenu* m : menus) {
        emit m->aboutToShow(); // the items' state follows the current row
        for (QAction* a : m->actions()) {
            if (a->isSeparator() || a->menu() || !a->isVisible() || !a->isEnabled()) continue;
            QPointer<QAction> p(a);
            items.append({Plain(a->text()), [p] { if (p) p->trigger(); }});
        }
    }
    return items;
}

// The texts a window cuts: a label or a box narrower than its text, an edit of a value
// narrower than the value, a number column of a grid narrower than its values, and in a
// record dialog an amount that a long text column pushes out of the grid's view.
QStringList ClippedTexts(QWidget& w)
{
    QStringList out;
    // measured as laid out, whether or not the event loop has run the layout yet
    if (w.layout())
        w.layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QLabel* l : w.findChildren<QLabel*>()) {
        if (!l->isVisibleTo(&w) || l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull()
            || l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            continue;
        const QString text = l->buddy() ? Plain(l->text()) : l->text();
        int need = 0;
        for (const QString& line : text.split(u'\n')) need = std::max(need, l->fontMetrics().horizontalAdvance(line));
        const int have = l->contentsRect().width() - 2 * l->margin() - std::max(l->indent(), 0);
        if (need > have) out << QStringLiteral("label \"%1\" %2 of %3 px").arg(text).arg(have).arg(need);
    }
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b)) continue;
        if (!b->isVisibleTo(&w) || b->text().isEmpty()) continue;
        if (b->sizeHint().width() > b->width())
            out << QStringLiteral("box \"%1\" %2 of %3 px").arg(Plain(b->text())).arg(b->width()).arg(b->sizeHint().width());
    }
    for (QLineEdit* e : w.findChildren<QLineEdit*>()) {
        if (!e->isVisibleTo(&w) || e->text().isEmpty() || e->echoMode() != QLineEdit::Normal) continue;
        if (!e->isReadOnly() && e->isEnabled()) continue; // what the user types scrolls
        const QMargins m = e->textMargins();
        const int have = e->contentsRect().width() - m.left() - m.right() - 4;
        const int need = e->fontMetrics().horizontalAdvance(e->text());
        if (need > have) out << QStringLiteral("value \"%1\" (%2) %3 of %4 px").arg(e->text(), e->objectName()).arg(have).arg(need);
    }
    const bool dialog = qobject_cast<TDataDlg*>(&w) != nullptr;
    for (TDBGrid* g : w.findChildren<TDBGrid*>()) {
        if (!g->isVisibleTo(&w) || !g->Model()) continue;
        TDataSetModel* model = g->Model();
        for (int c = 0; c < model->columnCount(); ++c) {
            const TField* f = model->ColumnField(c);
            if (!f || g->isColumnHidden(c)) continue;
            const TFieldType type = f->DataType();
            const bool money = type == TFieldType::Currency || type == TFieldType::Bcd;
            if (!money && type != TFieldType::Float && type != TFieldType::Integer && type != TFieldType::SmallInt) continue;
            const QString label = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            int need = 0;
            for (int r = 0; r < std::min(model->rowCount(), 200); ++r)
                need = std::max(need, g->fontMetrics().horizontalAdvance(model->data(model->index(r, c), Qt::DisplayRole).toString()) + 8);
            if (g->columnWidth(c) < need)
                out << QStringLiteral("column \"%1\" %2 of %3 px").arg(label).arg(g->columnWidth(c)).arg(need);
            // a record dialog's amount that a long text column beside it pushes out of view
            int text = 0;
            for (int t = 0; t < c; ++t)
                if (const TField* tf = model->ColumnField(t); tf && tf->DataType() == TFieldType::String && !g->isColumnHidden(t))
                    text = std::max(text, g->columnWidth(t));
            if (dialog && money && text > g->viewport()->width() / 3
                && g->columnViewportPosition(c) + g->columnWidth(c) > g->viewport()->width())
                out << QStringLiteral("column \"%1\" out of the grid's view").arg(label);
        }
    }
    return out;
}

// Runs items and walks every window they open: modal ones while they run (a watch on the
// event loop finds them), the others once the item has returned. List windows have their own
// items walked in turn, to MaxDepth; every window is closed, by "Zavřít" or by Escape.
class TWalker : public QObject {
public:
    int MaxDepth = 2;
    QStringList Opened; // "path › window title"
    QStringList Faults;
    // Each window must open wholly, title bar and frame, on the screen of the main window.
    const QScreen* Screen = nullptr;
    // Each window must show its texts whole (ClippedTexts).
    bool WholeTexts = false;

    TWalker() { Watch(); }

    // Runs the item twice when it opens a window: walked and closed with "Zavřít", then
    // opened again and closed with Escape.
    void Walk(const QString& path, const std::function<void()>& run, int depth)
    {
        const int before = Opened.size();
        RunOnce(path, run, depth, false);
        if (Opened.size() > before && depth < MaxDepth) RunOnce(path, run, MaxDepth, true);
    }

private:
    struct TRun {
        QString Path;
        int Depth;
        bool Escape;
    };
    QStack<TRun> Running;
    QList<QPointer<QWidget>> Visiting;

    bool IsVisiting(QWidget* w) const
    {
        for (const QPointer<QWidget>& p : Visiting)
            if (p == w) return true;
        return false;
    }

    static QSet<QWidget*> Shown()
    {
        QSet<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<QMenu*>(w)) out << w;
        return out;
    }

    void RunOnce(const QString& path, const std::function<void()>& run, int depth, bool escape)
    {
        const QSet<QWidget*> before = Shown();
        Running.push({path, depth, escape});
        run();
        QApplication::processEvents();
        Running.pop();
        // the windows that stay open (not modal): the agenda windows
        for (QWidget* w : Shown() - before)
            if (!IsVisiting(w) && w->isVisible()) Visit(*w, {path, depth, escape});
    }

    // A fresh timer each time, so that a modal window opened while another is walked is
    // found too.
    void Watch()
    {
        QTimer::singleShot(5, this, [this] {
            Watch();
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close(); // a pop-up menu: its items are walked from the window
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || Running.isEmpty() || IsVisiting(modal)) return;
            Visit(*modal, Running.top());
        });
    }

    void Visit(QWidget& w, TRun run) // a copy: the stack of runs grows while the window is walked
    {
        QPointer<QWidget> window(&w);
        Visiting << window;
        const QString at = run.Path + QStringLiteral(" › ") + w.windowTitle() + QStringLiteral(" [")
                           + QString::fromLatin1(w.metaObject()->className()) + u']';
        Opened << at;
        if (Screen) {
            // under a window manager the window is placed after it is shown: one that stays
            // off the screen for two seconds is off it
            const QRect area = Screen->availableGeometry();
            const bool placed = QTest::qWaitFor([&] { return !window || area.contains(window->frameGeometry()); }, 2000);
            if (!placed && window) {
                const QRect f = window->frameGeometry();
                Faults << at + QStringLiteral(": not wholly on the screen (%1, %2, %3×%4)").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height());
            }
        }
        // texts are measured on the offscreen screens, whose windows have their size at once; a
        // window manager gives a window its size later
        if (WholeTexts && window && QGuiApplication::platformName() != QLatin1String("xcb"))
            for (const QString& cut : ClippedTexts(w)) Faults << at + QStringLiteral(": ") + cut;
        if (auto* view = qobject_cast<TDataView*>(&w); view && run.Depth < MaxDepth)
            for (const TItem& item : ItemsOf(*view)) {
                if (!window) break;
                Walk(at + QStringLiteral(" › ") + item.Text, item.Run, run.Depth + 1);
            }
        if (window && w.inherits("TFilter") && !run.Escape) {
            // a filter first: its OK leads to the window behind it (or filters the list)
            Accept(*window, at);
        } else if (window) {
            Close(*window, run.Escape, at);
        }
        Visiting.removeAll(window);
        Visiting.removeAll(QPointer<QWidget>());
    }

    void Accept(QWidget& w, const QString& at)
    {
        QPointer<QWidget> window(&w);
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->isDefault() && b->isVisibleTo(&w)) {
                b->click();
                break;
            }
        QApplication::processEvents();
        if (window && window->isVisible()) {
            Faults << at + QStringLiteral(": OK does not close it");
            static_cast<QDialog*>(window.data())->reject();
        }
    }

    void Close(QWidget& w, bool escape, const QString& at)
    {
        QPointer<QWidget> window(&w);
        QPushButton* close = CloseButton(&w);
        if (escape || !close) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && w.isAncestorOf(focus) ? focus : &w, Qt::Key_Escape);
        } else {
            close->click();
        }
        QApplication::processEvents();
        if (window && window->isVisible()) {
            Faults << at + (escape || !close ? QStringLiteral(": Escape does not close it")
                                           : QStringLiteral(": \"Zavřít\" does not close it"));
            if (auto* d = qobject_cast<QDialog*>(window.data())) d->reject();
            else window->close();
        }
        // a list window of its own is finished once closed: not kept hidden, to come back stale
        if (window && !window->isModal() && qobject_cast<TDataView*>(window.data()))
            Faults << at + QStringLiteral(": closed but not finished");
    }
};

// Types the password into the login dialog once it shows and presses OK.
void AnswerLogin()
{
    QTimer::singleShot(20, [] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg) return AnswerLogin();
        for (QLineEdit* e : dlg->findChildren<QLineEdit*>()) e->setText(QString::fromLatin1(WalkPassword));
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->isDefault()) b->click();
    });
}

class WindowWalkTest : public ::testing::Test {
protected:
    // One demo data directory for the suite (it takes a while to fill).
    static vltest::TempDir* Demo;
    vltest::TempDir Tmp;
    vltest::TRecordingPrompter Prompts;
    std::unique_ptr<TVolarionApp> App;

    static void SetUpTestSuite()
    {
        Demo = new vltest::TempDir;
        registry::SetLocation(Demo->File("registry"));
        SetWorkstationDir(Demo->File("workstation"));
        vltest::RegisterAgendas();
        CreateDataDirectory(Demo->File("Klub"), QString::fromLatin1(WalkPassword));
        FillDemoYear(Demo->File("Klub"));
        registry::SetLocation(QString());
        SetWorkstationDir(QString());
    }
    static void TearDownTestSuite()
    {
        delete Demo;
        Demo = nullptr;
    }
    void SetUp() override
    {
        registry::SetLocation(Tmp.File("registry"));
        SetWorkstationDir(Tmp.File("workstation"));
        PrepareWorkstation(GetWorkstationDir(), Demo->File("Klub"), QStringLiteral("Aeroklub Dolní Lhota"));
        // the parachute receipts open only with the reduced VAT rate set (in "Volby")
        TMainSettings().OpenSettingsKey(QStringLiteral("Options\\VATReport"), true)->WriteInteger(QStringLiteral("VATRateSmall"), 12);
        SetPrompter(&Prompts);
        Prompts.Answer = false; // questions are declined: the walk changes nothing it is asked about
        App = std::make_unique<TVolarionApp>();
        AnswerLogin();
        ASSERT_TRUE(App->Start({}));
    }
    void TearDown() override
    {
        if (App && App->Window()) App->Window()->close();
        App.reset();
        SetPrompter(nullptr);
        SetWorkstationDir(QString());
        registry::SetLocation(QString());
    }
};
vltest::TempDir* WindowWalkTest::Demo = nullptr;

TEST_F(WindowWalkTest, EveryMenuItemAndTheWindowsItOpens)
{
    THlavni* main = App->Window();
    TWalker walker;
    int items = 0;
    for (QAction* a : main->MenuItems()) {
        if (a->menu() || !a->isEnabled() || !a->isVisible() || NotWalked().contains(a->objectName())) continue;
        ++items;
        QPointer<QAction> item(a);
        walker.Walk(Plain(a->text()), [item] { if (item) item->trigger(); }, 0);
        ASSERT_TRUE(main->isVisible()) << a->objectName().toStdString();
    }
    EXPECT_GT(items, 40);
    EXPECT_TRUE(walker.Faults.isEmpty()) << walker.Faults.join('\n').toStdString();
    // the walk reached the windows of the agendas' own buttons
    const QString opened = walker.Opened.join('\n');
    for (const char* w : {"TLtdCounterLogView", "TAgregatyView", "TLogListView", "TPaBillView"})
        EXPECT_TRUE(opened.contains(QString::fromLatin1(w))) << w << "\n" << opened.toStdString();
    // the board log of the aircraft the list stands on: a motor aircraft's or a glider's
    EXPECT_TRUE(opened.contains("TLtdMotLog") || opened.contains("TLtdGliLog")) << opened.toStdString();
    std::printf("%lld windows walked\n", static_cast<long long>(walker.Opened.size()));
}

// The aircraft window's eleven lists, each opened twice (closed with "Zavřít", then with
// Escape): the single-engine tow plane's books and the twin's engine and propeller books,
// the board log, all counters and the components.
TEST_F(WindowWalkTest, TheAircraftListsOpenAndCloseTwice)
{
    App->Window()->MenuItem("mnuLetadla")->trigger();
    QApplication::processEvents();
    auto* aircraft = qobject_cast<TLtdView*>(OpenAgendaWindowOf(2));
    ASSERT_TRUE(aircraft);
    TWalker walker;
    QStringList lists;
    auto walk = [&](QAction* a) {
        lists << a->text();
        walker.Walk(a->text(), [a] { a->trigger(); }, 0);
    };
    for (const char* registration : {"OKMUA", "OKIRQ"}) {
        ASSERT_TRUE(aircraft->DataModule()->Q_Read->Locate("Indx", QString::fromLatin1(registration))) << registration;
        emit aircraft->pmnuBooks->aboutToShow();
        for (QAction* a : aircraft->mnuBooks)
            if (a->isEnabled()) walk(a);
    }
    for (QPushButton* b : {aircraft->btnBoardLog, aircraft->btnAllCounters, aircraft->btnComponents}) {
        lists << b->text();
        walker.Walk(b->text(), [b] { b->click(); }, 0);
    }
    // the airframe book of both, and ten lists more
    EXPECT_EQ(QSet<QString>(lists.begin(), lists.end()).size(), 11) << lists.join('|').toStdString();
    // each twice; the components behind their filter, closed the second time with it
    const qsizetype shown = std::count_if(walker.Opened.begin(), walker.Opened.end(),
                                          [](const QString& at) { return at.count(QStringLiteral(" › ")) == 1; });
    EXPECT_EQ(shown, 2 * lists.size() + 1) << walker.Opened.join('\n').toStdString();
    EXPECT_TRUE(walker.Faults.isEmpty()) << walker.Faults.join('\n').toStdString();
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
}

} // namespace

namespace {
// Every window of the menu and of its lists on the screen a suite runs with: wholly on the
// screen, its texts whole.
void WalkOnScreen(THlavni& main, const QSize& screen, const char* config)
{
    ASSERT_TRUE(main.screen());
    if (main.screen()->geometry().size() != screen)
        GTEST_SKIP() << "needs the screen of tests/support/" << config << " (ctest gives it to this suite)";
    TWalker walker;
    walker.Screen = main.screen();
    walker.WholeTexts = true;
    walker.MaxDepth = 1;
    for (QAction* a : main.MenuItems()) {
        if (a->menu() || !a->isEnabled() || !a->isVisible() || NotWalked().contains(a->objectName())) continue;
        QPointer<QAction> item(a);
        walker.Walk(Plain(a->text()), [item] { if (item) item->trigger(); }, 0);
    }
    EXPECT_GT(walker.Opened.size(), 40);
    EXPECT_TRUE(walker.Faults.isEmpty()) << walker.Faults.join('\n').toStdString();
}
} // namespace

// On a notebook's screen of 1366×768 (the suite runs with that screen and the window
// manager's frames).
class SmallScreenWalkTest : public WindowWalkTest {};

TEST_F(SmallScreenWalkTest, EveryWindowOpensWhollyOnTheScreen) { WalkOnScreen(*App->Window(), {1366, 768}, "SmallScreen.json"); }

// On a desktop's screen of 1920×1080.
class WideScreenWalkTest : public WindowWalkTest {};

TEST_F(WideScreenWalkTest, EveryWindowOpensWhollyOnTheScreen) { WalkOnScreen(*App->Window(), {1920, 1080}, "WideScreen.json"); }
