/*
 * Checks how access levels switch menu items on and off, and how the main window routes menu,
 * status bar and speed button actions to handlers. A table tests the rule for a single item on a
 * throwaway menu bar; the later tests build a whole THlavni and feed it level functions through
 * ApplyRights. The window keeps the level function, so a test can change a captured variable and
 * then call EnableMenuByRights to have the levels read again. Handlers are installed by component
 * name, and messages are read from a recording prompter.
 */
#include "ShellTestSupport.h"
#include "core/CellStatusBar.h"
#include "core/Dizizave_f.h"
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QMap>
#include <gtest/gtest.h>

namespace {

// One row of the rights table: tags, starting state and level go in, the object asked for and the
// final state come out. An item with a positive tag is usable from read only up, one with a
// negative tag needs full access.
struct TGateCase {
    const char* What;
    // The magnitude is the object and the sign is the rule: 5 and -31 ask for objects 5 and 31,
    // and at read only the first is enabled while the second is not.
    int ItemTag;
    // Counts when the item's own tag is 0. With -19 on the item and 11 on the parent, object 19 is
    // asked for.
    int ParentTag;
    // A tagged item is set afresh whatever it was before, while an item without a tag on itself or
    // its parent keeps this state.
    bool InitiallyEnabled;
    int Level;           // level answered for every object
    int AskedObject;     // object the level function must be asked for (0 = not asked)
    bool Enabled;        // expected state of the item
};

// Example: own tag 0 under a parent with -33 takes over -33, so object 33 is asked for, and read
// only falls short of the full access a negative tag needs.
const TGateCase GateCases[] = {
    {"positive, full", 5, 0, true, alFull, 5, true},
    {"positive, read only", 5, 0, true, alReadOnly, 5, true},
    {"positive, none", 5, 0, true, alNone, 5, false},
    {"positive re-enables", 5, 0, false, alReadOnly, 5, true},
    {"negative, full", -31, 0, true, alFull, 31, true},
    {"negative, read only", -31, 0, true, alReadOnly, 31, false},
    {"negative, none", -31, 0, true, alNone, 31, false},
    {"inherited positive, read only", 0, 11, true, alReadOnly, 11, true},
    {"inherited positive, none", 0, 11, true, alNone, 11, false},
    {"inherited negative, full", 0, -33, true, alFull, 33, true},
    {"inherited negative, read only", 0, -33, true, alReadOnly, 33, false},
    {"own tag wins over parent", -19, 11, true, alReadOnly, 19, false},
    {"no tag stays enabled", 0, 0, true, alNone, 0, true},
    {"no tag stays disabled", 0, 0, false, alFull, 0, false},
};

} // namespace

TEST(MenuRights, EnableMenuItemByRightsTable)
{
    for (const TGateCase& c : GateCases) {
        SCOPED_TRACE(c.What);
        // Built anew for each row, since the call under test changes the item's state.
        QMenuBar bar;
        QMenu* top = bar.addMenu(QStringLiteral("top"));
        SetMenuItemTag(top->menuAction(), c.ParentTag);
        QAction* item = top->addAction(QStringLiteral("item"));
        SetMenuItemTag(item, c.ItemTag);
        item->setEnabled(c.InitiallyEnabled);
        // Stays 0 if the level function is never called, which is what the rows without a tag
        // expect.
        int asked = 0;
        EnableMenuItemByRights(item, [&](int object) { asked = object; return c.Level; });
        EXPECT_EQ(asked, c.AskedObject);
        EXPECT_EQ(item->isEnabled(), c.Enabled);
    }
}

TEST(MenuRights, ParentOfSubmenuItemIsTheSubmenu)
{
    THlavni w;
    // Follows one chain upwards: item, submenu, top-level menu, then null, as a top-level entry
    // has no parent item.
    EXPECT_EQ(MenuItemParent(w.MenuItem("mnuCastecnaOprava")), w.MenuItem("mnuDatoveSoubory"));
    EXPECT_EQ(MenuItemParent(w.MenuItem("mnuDatoveSoubory")), w.MenuItem("mnuAgenda"));
    EXPECT_EQ(MenuItemParent(w.MenuItem("mnuAgenda")), nullptr);
}

TEST(MainWindow, MenuHoldsEveryItem)
{
    THlavni w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Volarion"));
    const QList<QAction*> items = w.MenuItems();
    EXPECT_EQ(w.mnuMain->actions().size(), 10);
    // MenuItems counts the 10 top-level menus as well as the 54 entries below them, so a new entry
    // changes this number.
    EXPECT_EQ(items.size(), 10 + 54);
    QSet<QString> names;
    // The set drops repeats, so its size matches the list just when no name occurs twice. Names
    // are the keys for MenuItem and SetMenuHandler, where a duplicate would be ambiguous.
    for (QAction* a : items)
        names.insert(a->objectName());
    EXPECT_EQ(names.size(), items.size()) << "component names must be unique";

    // An empty Parent stands for a top-level menu, for which MenuItemParent returns null.
    struct { const char* Name; const char* Caption; int Tag; const char* Parent; } expected[] = {
        {"mnuZmenaRoku", "&Změna roku", -34, "mnuAgenda"},
        {"mnuUzaverka", "&Uzávěrka", -32, "mnuAgenda"},
        {"mnuZnovuvytvoreniIndexu", "Znovuvytvoření indexů", 0, "mnuDatoveSoubory"},
        {"mnuZalohovaniDat", "Zá&lohování dat", -31, "mnuAgenda"},
        {"mnuPrehledy", "Přehledy", 11, ""},
        {"mnuVzor2", "Vzor &2", 0, "mnuPrehledy"},
        {"mnuSoucetKont", "&Součet kont", -19, "mnuKonta"},
        {"mnuImportDoKnih", "&Import do knih", 29, "mnuHlKnihy"},
        {"mnuPracUzaverka", "&Uzávěrka", 8, "mnuPracCinnosti"},
        {"mnuSkladovaEvidMista", "Skladová &evidenční místa", 14, "mnuSkladyMenu"},
        {"mnuDalsiTypyLetu", "Další t&ypy letů", 13, "mnuCiselniky"},
        {"mnuPristupovaPrava", "&Přístupová práva", -17, "mnuNastroje"},
        {"mnuOAplikaci", "O aplikaci", 0, "mnuNapoveda"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.Name);
        QAction* a = w.MenuItem(QString::fromLatin1(e.Name));
        // The lines below dereference the action, so a missing item has to end the test here.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(e.Caption));
        EXPECT_EQ(MenuItemTag(a), e.Tag);
        QAction* parent = MenuItemParent(a);
        EXPECT_EQ(parent ? parent->objectName() : QString(), QString::fromLatin1(e.Parent));
    }
    // Off before any rights are applied; MenuByRights checks that full access does not switch
    // mnuObsah on either.
    EXPECT_FALSE(w.MenuItem("mnuObsah")->isEnabled());
    EXPECT_FALSE(w.MenuItem("mnuTemata")->isEnabled());
    EXPECT_EQ(w.MenuItem("mnuCiselniky")->menu()->actions().size(), 13);
    EXPECT_EQ(w.findChildren<QWidget*>(QRegularExpression("^sb")).size(), 8);
    // isVisibleTo works although the window was never shown; isVisible would be false here in any
    // case and prove nothing.
    EXPECT_FALSE(w.PnlSpeedButtons->isVisibleTo(&w));
}

// Alt and a letter opens one menu of the menu bar, not two in turn.
TEST(MainWindow, MenuBarAcceleratorsAreDistinct)
{
    THlavni w;
    // Captions grouped by their lower-cased mnemonic, so "&Konta" goes under k and two captions
    // under one letter would share an accelerator.
    QMap<QChar, QStringList> menus;
    for (QAction* a : w.menuBar()->actions()) {
        const QString text = a->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        // Skips captions without an ampersand or with one at the very end, where reading the next
        // character would run past the text.
        if (amp >= 0 && amp + 1 < text.size()) menus[text.at(amp + 1).toLower()] << text;
    }
    // Without this the loop below would pass on an empty map.
    EXPECT_GE(menus.size(), 8);
    for (auto it = menus.constBegin(); it != menus.constEnd(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.value().join(" ").toStdString();
}

TEST(MainWindow, MenuByRights)
{
    THlavni w;
    // Read only for everything separates the two kinds of tag: mnuSoucetKont has -19 and goes off,
    // while items with positive tags stay on.
    w.ApplyRights([](int) { return int(alReadOnly); });
    EXPECT_TRUE(w.MenuItem("mnuLide")->isEnabled());
    EXPECT_FALSE(w.MenuItem("mnuSoucetKont")->isEnabled());
    EXPECT_FALSE(w.MenuItem("mnuDatoveSoubory")->isEnabled());
    EXPECT_TRUE(w.MenuItem("mnuVzor1")->isEnabled());
    EXPECT_TRUE(w.MenuItem("mnuKonec")->isEnabled());
    EXPECT_FALSE(w.MenuItem("mnuObsah")->isEnabled());
    EXPECT_TRUE(w.MenuItem("mnuOAplikaci")->isEnabled());
    // Third-level items follow their parent and are not touched themselves.
    EXPECT_TRUE(w.MenuItem("mnuCastecnaOprava")->isEnabled());

    // Full access on object 1 alone: mnuLide stays on and mnuLetadla goes off.
    w.ApplyRights([](int object) { return object == 1 ? int(alFull) : int(alNone); });
    EXPECT_TRUE(w.MenuItem("mnuLide")->isEnabled());
    EXPECT_FALSE(w.MenuItem("mnuLetadla")->isEnabled());
    EXPECT_FALSE(w.MenuItem("mnuVzor1")->isEnabled());
    EXPECT_TRUE(w.MenuItem("mnuZmenaHesla")->isEnabled());

    // Applied again after a change of user or period, the menu follows the new levels.
    w.ApplyRights([](int) { return int(alFull); });
    EXPECT_TRUE(w.MenuItem("mnuLetadla")->isEnabled());
    EXPECT_TRUE(w.MenuItem("mnuSoucetKont")->isEnabled());
    EXPECT_FALSE(w.MenuItem("mnuObsah")->isEnabled());

    // A disabled top-level menu leaves its items alone.
    w.MenuItem("mnuKonta")->setEnabled(false);
    // At alNone mnuLide would be switched off if its menu were visited, so its staying on shows
    // that the disabled menu was skipped.
    w.ApplyRights([](int) { return int(alNone); });
    EXPECT_TRUE(w.MenuItem("mnuLide")->isEnabled());
}

TEST(MainWindow, MenuHandlers)
{
    TRecordingPrompter prompter;
    THlavni w;
    // Captured by reference, so a later assignment changes what the level function answers without
    // a new ApplyRights.
    int level34 = alReadOnly;
    w.ApplyRights([&](int object) { return object == 34 ? level34 : int(alFull); });

    // No handler is set yet, so the item reports that the function is not available.
    w.MenuItem("mnuLide")->trigger();
    EXPECT_EQ(prompter.Texts, QStringList{"Tato funkce zatím není k dispozici"});

    int opened = 0;
    w.SetMenuHandler("mnuLide", [&] { ++opened; });
    w.MenuItem("mnuLide")->trigger();
    EXPECT_EQ(opened, 1);
    // The hidden speed button runs the same item.
    w.findChild<QToolButton*>("sbLide")->click();
    EXPECT_EQ(opened, 2);

    int years = 0;
    w.SetMenuHandler("mnuZmenaRoku", [&] { ++years; });
    // Called directly, because QAction ignores trigger() on a disabled item; this shows that the
    // method checks the level itself.
    w.ChangeYear();
    EXPECT_EQ(years, 0) << "change of year needs full access on 34";
    level34 = alFull;
    // The item was disabled at read only and has to be enabled again before trigger() can have an
    // effect.
    w.EnableMenuByRights();
    w.MenuItem("mnuZmenaRoku")->trigger();
    EXPECT_EQ(years, 1);

    int closings = 0;
    bool newest = false;
    // Asked when the year-end closing is started: on false the handler is not run and an error is
    // shown instead.
    w.IsNewestTerm = [&] { return newest; };
    w.SetMenuHandler("mnuUzaverka", [&] { ++closings; });
    prompter.Texts.clear();
    w.MenuItem("mnuUzaverka")->trigger();
    EXPECT_EQ(closings, 0);
    EXPECT_EQ(prompter.Texts, QStringList{"Nacházíte se v minulém roce. Uzávěrku je možné provést pouze z běžného roku"});
    EXPECT_EQ(prompter.Kinds.last(), TMsgKind::Error);
    newest = true;
    w.MenuItem("mnuUzaverka")->trigger();
    EXPECT_EQ(closings, 1);

    // An error of a handler is shown, not passed into the event loop.
    prompter.Texts.clear();
    // Throws a plain std::runtime_error, so the window has to catch more than the program's own
    // Exception.
    w.SetMenuHandler("mnuBanka", [] { throw std::runtime_error("Chyba banky"); });
    w.MenuItem("mnuBanka")->trigger();
    EXPECT_EQ(prompter.Texts, QStringList{"Chyba banky"});
}

TEST(MainWindow, StatusBarCellsAndDoubleClicks)
{
    TRecordingPrompter prompter;
    THlavni w;
    w.resize(900, 500);
    w.show();
    // The cells get their final geometry with the shown window, and the widths and click points
    // below depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.ShowStatus({QStringLiteral("Aeroklub Dolní Lhota"), QStringLiteral("2026"), QDate(2026, 3, 5),
                  QStringLiteral("Jiří Šťastný")});
    TCellStatusBar* bar = w.stbMain;
    ASSERT_EQ(bar->PanelCount(), 5);
    EXPECT_EQ(bar->PanelText(0), QStringLiteral("Aeroklub Dolní Lhota"));
    EXPECT_EQ(bar->PanelText(1), QStringLiteral("2026"));
    // Day and month are written without leading zeros, so 2026-03-05 becomes 5.3.2026.
    EXPECT_EQ(bar->PanelText(2), QStringLiteral("5.3.2026"));
    EXPECT_EQ(bar->PanelText(3), QStringLiteral("Jiří Šťastný"));
    EXPECT_EQ(bar->PanelText(4), QString());
    // Together 560 pixels, which leaves free space to the right of the last cell in a window 900
    // wide.
    const int widths[] = {220, 50, 80, 160, 50};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bar->Panel(i)->width(), widths[i]);

    int years = 0, dates = 0;
    // Full access is needed here because the change of year is refused below that level.
    w.ApplyRights([](int) { return int(alFull); });
    w.SetMenuHandler("mnuZmenaRoku", [&] { ++years; });
    w.SetMenuHandler("mnuZmenaData", [&] { ++dates; });
    // Clicks go to the bar itself, at a point in its coordinates. The hit test is checked first,
    // so a wrong cell is told apart from a handler that did not run.
    auto click = [&](int cell) {
        const QPoint p = bar->Panel(cell)->geometry().center();
        EXPECT_EQ(bar->GetMousePointCell(p), cell);
        QTest::mouseDClick(bar, Qt::LeftButton, {}, p);
    };
    // Cell 1 holds the year and cell 2 the date; each runs its menu handler once, while cells 4
    // and 0 change neither counter.
    click(1);
    click(2);
    click(4);
    click(0);
    EXPECT_EQ(years, 1);
    EXPECT_EQ(dates, 1);
    EXPECT_TRUE(prompter.Texts.isEmpty());
    // The point lies in the free space past the fifth cell, which answers -1.
    EXPECT_EQ(bar->GetMousePointCell(QPoint(bar->width() - 3, 1)), -1);
}

TEST(MainWindow, BackgroundPicture)
{
    THlavni w;
    w.resize(800, 600);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // A file that cannot be loaded gives false and leaves the picture hidden.
    EXPECT_FALSE(w.SetBackgroundPicture(QStringLiteral("/nonexistent/obrazek.bmp")));
    EXPECT_FALSE(w.imgPozadi->isVisible());

    QTemporaryDir dir;
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString file = dir.filePath("pozadi.bmp");
    ASSERT_TRUE(img.save(file));
    ASSERT_TRUE(w.SetBackgroundPicture(file));
    QWidget* client = w.centralWidget();
    const QRect r = w.imgPozadi->geometry();
    EXPECT_EQ(r.size(), QSize(200, 100));
    // Centred across the client area: a width of 800 gives (800 - 200) / 2 = 300.
    EXPECT_EQ(r.left(), (client->width() - 200) / 2);
    // The height of the speed button panel is left free at the top even though the panel is
    // hidden. With a client 500 high and a panel of 30 the picture starts at (500 + 30 - 100) / 2
    // = 215, the middle of the strip below the panel.
    EXPECT_EQ(r.top(), (client->height() + w.PnlSpeedButtons->height() - 100) / 2);
    w.ClearBackgroundPicture();
    EXPECT_FALSE(w.imgPozadi->isVisible());
}
