/*
 * Runs the main window: a menu built from a table, a workspace with a background picture, and a
 * status bar with organization, term, date and user. A menu click goes to RunHandler, which tries
 * the names it knows itself and then the handlers registered by name; the speed buttons merely
 * trigger the same menu items. ApplyRights supplies the access function that gates the menu, and
 * until then ChangeYear does nothing.
 */
#include "core/Dizizave_f.h"
#include "core/AKGeneral_f.h"
#include "core/About_f.h"
#include "core/CellStatusBar.h"
#include "core/Databases.h"
#include "core/Prompter.h"
#include "platform/Exception.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Guard.h"
#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QToolButton>

namespace {

const char* const NotAvailableText = "Tato funkce zatím není k dispozici";

// The main menu: level 0 menu bar, 1 item, 2 item of the submenu above it.
struct TMenuDef {
    // Becomes the action's object name, by which MenuItem and RunHandler find it, so it has to be
    // unique in the table.
    const char* Name;
    // UTF-8 text; the letter after "&" is the keyboard mnemonic.
    const char* Caption;
    int Tag;
    int Level;
};

// The order of rows is the structure: an entry belongs to the nearest row of a lower level above
// it. The first row must be level 0, and a level 2 row must directly follow a level 1 row or
// another level 2 row, because BuildMenu uses the current menu pointers without checking them.
const TMenuDef MenuDefs[] = {
    {"mnuAgenda", "&Agenda", 0, 0},
    {"mnuZmenaRoku", "&Změna roku", -34, 1},
    {"mnuUzaverka", "&Uzávěrka", -32, 1},
    {"mnuDatoveSoubory", "&Datové soubory", -33, 1},
    {"mnuCastecnaOprava", "&Částečná oprava", 0, 2},
    {"mnuZnovuvytvoreniIndexu", "Znovuvytvoření indexů", 0, 2},
    {"mnuZalohovaniDat", "Zá&lohování dat", -31, 1},
    {"mnuKonec", "Kone&c", 0, 1},

    {"mnuPrehledy", "Přehledy", 11, 0},
    {"mnuVzor1", "Vzor &1", 0, 1},
    {"mnuVzor2", "Vzor &2", 0, 1},

    {"mnuKonta", "&Konta", 0, 0},
    {"mnuLide", "&Lidé", 1, 1},
    {"mnuLetadla", "Le&tadla", 2, 1},
    {"mnuOstatni", "&Ostatní", 3, 1},
    {"mnuOrganizace", "O&rganizace", 4, 1},
    {"mnuSoucetKont", "&Součet kont", -19, 1},
    {"mnuUroky", "Ú&roky", 12, 1},

    {"mnuHlKnihy", "&Hl. knihy", 0, 0},
    {"mnuMotorova", "&Motorová", 5, 1},
    {"mnuPlachtarska", "&Plachtařská", 5, 1},
    {"mnuPara", "P&ara", 5, 1},
    {"mnuImportDoKnih", "&Import do knih", 29, 1},

    {"mnuFinEvid", "&Finanční evid.", 0, 0},
    {"mnuVnitrniPohyby", "Vn&itřní pohyby", 7, 1},
    {"mnuBanka", "&Banka", 6, 1},
    {"mnuPokladna", "&Pokladna", 6, 1},
    {"mnuDPHzLetu", "DPH z &letů", 16, 1},
    {"mnuParaUctenky", "P&ara účtenky", 10, 1},

    {"mnuPracCinnosti", "Evidence &pracovních činností", 0, 0},
    {"mnuOdpracovaneHodiny", "O&dpracované hodiny", 8, 1},
    {"mnuPracParametry", "&Parametry", 8, 1},
    {"mnuPracUzaverka", "&Uzávěrka", 8, 1},

    {"mnuSkladyMenu", "&Sklady", 0, 0},
    {"mnuSkladoveDoklady", "Skladové &doklady", 14, 1},
    {"mnuSklady", "&Sklady", 14, 1},
    {"mnuSkladovaMista", "Skladová &místa", 14, 1},
    {"mnuSkladovaEvidMista", "Skladová &evidenční místa", 14, 1},
    {"mnuSkladoveZasoby", "Skladové &zásoby", 14, 1},
    {"mnuSkladoveTypyCen", "Skladové typy &cen", 14, 1},
    {"mnuOdvodSpD", "&Odvod SpD", 14, 1},

    {"mnuCiselniky", "&Číselníky", 0, 0},
    {"mnuSazby", "&Sazby", 13, 1},
    {"mnuClenskeSazby", "&Členské sazby", 13, 1},
    {"mnuTypyClenstvi", "T&ypy členství", 13, 1},
    {"mnuTypyLetadel", "&Typy letadel", 13, 1},
    {"mnuDruhyLetadel", "&Druhy letadel", 13, 1},
    {"mnuPronajimatele", "Pro&najímatelé", 13, 1},
    {"mnuUkoly", "Ú&koly", 13, 1},
    {"mnuTypyLetu", "Typy l&etů", 13, 1},
    {"mnuDalsiTypyLetu", "Další t&ypy letů", 13, 1},
    {"mnuPrukazy", "&Průkazy", 13, 1},
    {"mnuOdbornosti", "&Odbornosti", 13, 1},
    {"mnuKvalifikace", "K&valifikace", 13, 1},
    {"mnuCenikSeskoku", "&Ceník seskoků", 13, 1},

    {"mnuNastroje", "&Nástroje", 0, 0},
    {"mnuZmenaHesla", "Změna &hesla", 0, 1},
    {"mnuZmenaData", "Z&měna data", 0, 1},
    {"mnuPristupovaPrava", "&Přístupová práva", -17, 1},
    {"mnuVolby", "&Volby", 0, 1},

    {"mnuNapoveda", "Nápo&věda", 0, 0},
    {"mnuObsah", "Obsah", 0, 1},
    {"mnuTemata", "Témata", 0, 1},
    {"mnuOAplikaci", "O aplikaci", 0, 1},
};

// Hidden speed buttons: hint and the menu item they run.
const struct { const char* Name; const char* Hint; const char* Item; } SpeedButtons[] = {
    {"sbOstatni", "Ostatní", "mnuOstatni"},
    {"sbLide", "Lidé", "mnuLide"},
    {"sbPlachtarska", "Plachtařská kniha", "mnuPlachtarska"},
    {"sbMotorova", "Motorová kniha", "mnuMotorova"},
    {"sbLetadla", "Letadla", "mnuLetadla"},
    {"sbVnitrniPohyby", "Vnitřní fin. pohyby", "mnuVnitrniPohyby"},
    {"sbBanka", "Banka", "mnuBanka"},
    {"sbPokladna", "Pokladna", "mnuPokladna"},
};

} // namespace

THlavni::THlavni(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Hlavni"));
    setWindowTitle(QStringLiteral("Volarion"));

    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    setMenuBar(mnuMain);
    BuildMenu();

    Workspace = new QWidget(this);
    Workspace->setObjectName(QStringLiteral("Workspace"));
    Workspace->setAutoFillBackground(true);
    Workspace->setBackgroundRole(QPalette::Dark);
    Workspace->installEventFilter(this);
    setCentralWidget(Workspace);

    BuildSpeedButtons();

    imgPozadi = new QLabel(Workspace);
    imgPozadi->setObjectName(QStringLiteral("imgPozadi"));
    imgPozadi->setScaledContents(true);
    imgPozadi->hide();

    stbMain = new TCellStatusBar(this);
    stbMain->setObjectName(QStringLiteral("stbMain"));
    // The order of these calls fixes the panel indexes used by the setters and by the double-click
    // handler: 0 organization, 1 term, 2 working date, 3 user. A panel inserted in between would
    // shift them.
    stbMain->AddPanel(220);
    stbMain->AddPanel(50, Qt::AlignCenter);
    stbMain->AddPanel(80, Qt::AlignCenter);
    stbMain->AddPanel(160);
    stbMain->AddPanel(50);
    setStatusBar(stbMain);
    connect(stbMain, &TCellStatusBar::CellDoubleClicked, this, [this](int cell) {
        if (cell == 1)
            ChangeYear();
        else if (cell == 2)
            ChangeWorkingDate();
    });
}

void THlavni::BuildMenu()
{
    QMenu* top = nullptr;
    QMenu* sub = nullptr;
    for (const TMenuDef& d : MenuDefs) {
        const QString name = QString::fromLatin1(d.Name);
        const QString caption = QString::fromUtf8(d.Caption);
        QAction* item = nullptr;
        if (d.Level == 0) {
            top = mnuMain->addMenu(caption);
            top->setObjectName(name);
            item = top->menuAction();
            sub = nullptr;
        } else if (d.Level == 1) {
            // An item followed by level-2 entries opens a submenu.
            const bool hasSub = (&d + 1) < std::end(MenuDefs) && (&d + 1)->Level == 2;
            // One row of look-ahead decides: "mnuDatoveSoubory" is followed by a level 2 row and
            // becomes a submenu, "mnuZalohovaniDat" is not and becomes a plain action. The bounds
            // test stops the last row from looking past the table.
            if (hasSub) {
                sub = top->addMenu(caption);
                sub->setObjectName(name);
                item = sub->menuAction();
            } else {
                item = top->addAction(caption);
                sub = nullptr;
            }
        } else {
            item = sub->addAction(caption);
        }
        item->setObjectName(name);
        // The designed state is kept apart from isEnabled(), which gating by rights changes.
        // Without it, an item once disabled could not be told from one that is meant to stay off.
        item->setProperty("DesignEnabled", true);
        SetMenuItemTag(item, d.Tag);
        // The action of a menu only opens it, so just the items without one are connected. The
        // name is captured by value because the loop variable is gone by the time of the click.
        if (!item->menu())
            connect(item, &QAction::triggered, this, [this, name] { RunHandler(name); });
    }
    // With the property false, EnableMenuByRights passes these two over, so they stay off whatever
    // the rights. Both names stand in MenuDefs, so MenuItem finds them.
    for (const char* off : {"mnuObsah", "mnuTemata"}) {
        QAction* a = MenuItem(QString::fromLatin1(off));
        a->setEnabled(false);
        a->setProperty("DesignEnabled", false);
    }
}

void THlavni::BuildSpeedButtons()
{
    PnlSpeedButtons = new QWidget(Workspace);
    PnlSpeedButtons->setObjectName(QStringLiteral("PnlSpeedButtons"));
    PnlSpeedButtons->setFixedHeight(30);
    auto* row = new QHBoxLayout(PnlSpeedButtons);
    row->setContentsMargins(2, 2, 2, 2);
    for (const auto& b : SpeedButtons) {
        auto* button = new QToolButton(PnlSpeedButtons);
        button->setObjectName(QString::fromLatin1(b.Name));
        button->setToolTip(QString::fromUtf8(b.Hint));
        button->setAutoRaise(true);
        const QString item = QString::fromLatin1(b.Item);
        connect(button, &QToolButton::clicked, this, [this, item] {
            // The item is looked up at the click, so a button does nothing while rights keep its
            // menu item disabled, and otherwise takes the same way as a click in the menu.
            if (QAction* a = MenuItem(item); a && a->isEnabled())
                a->trigger();
        });
        row->addWidget(button);
    }
    row->addStretch(1);
    PnlSpeedButtons->hide();
}

QAction* THlavni::MenuItem(const QString& name) const
{
    for (QAction* a : MenuItems())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QList<QAction*> THlavni::MenuItems() const
{
    QList<QAction*> all;
    // A std::function, because the lambda has to call itself by name. A menu's own action is
    // listed before its entries, and the list is gathered anew on each call, so it reflects the
    // menu as it stands.
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& items) {
        for (QAction* a : items) {
            if (a->isSeparator())
                continue;
            all.append(a);
            if (a->menu())
                walk(a->menu()->actions());
        }
    };
    walk(mnuMain->actions());
    return all;
}

void THlavni::SetMenuHandler(const QString& name, std::function<void()> handler)
{
    // A second handler for the same name replaces the first. RunHandler deals with "mnuKonec" and
    // "mnuOAplikaci" itself and does not look here for them.
    Handlers.insert(name, std::move(handler));
}

void THlavni::RunHandler(const QString& name)
{
    // This runs from a Qt signal, and an exception must not escape into the event loop. EAbort
    // ends the action silently, other errors are shown.
    try {
        if (name == QLatin1String("mnuZmenaRoku"))
            ChangeYear();
        else if (name == QLatin1String("mnuUzaverka"))
            YearClosing();
        else if (name == QLatin1String("mnuZmenaData"))
            ChangeWorkingDate();
        else if (name == QLatin1String("mnuKonec"))
            close();
        else if (name == QLatin1String("mnuOAplikaci"))
            ShowAbout();
        else if (auto h = Handlers.value(name))
            h();
        else
            ShowInfo(QString::fromUtf8(NotAvailableText));
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
    }
}

void THlavni::ChangeYear()
{
    // Checked here as well as in the menu, because a double-click on the status bar arrives
    // without passing the menu item that rights may have disabled. Less than full access is
    // ignored without a message.
    if (!Level || Level(34) != alFull)
        return;
    // value() gives an empty function for a name that was not registered; it tests false and leads
    // to the notice.
    if (auto h = Handlers.value(QStringLiteral("mnuZmenaRoku")))
        h();
    else
        ShowInfo(QString::fromUtf8(NotAvailableText));
}

void THlavni::ChangeWorkingDate()
{
    if (auto h = Handlers.value(QStringLiteral("mnuZmenaData")))
        h();
    else
        ShowInfo(QString::fromUtf8(NotAvailableText));
}

void THlavni::YearClosing()
{
    // The check is optional: while IsNewestTerm is unset, closing is let through. The exception is
    // turned into a message by RunHandler.
    if (IsNewestTerm && !IsNewestTerm())
        throw Exception(QStringLiteral(
            "Nacházíte se v minulém roce. Uzávěrku je možné provést pouze z běžného roku"));
    if (auto h = Handlers.value(QStringLiteral("mnuUzaverka")))
        h();
    else
        ShowInfo(QString::fromUtf8(NotAvailableText));
}

void THlavni::ShowAbout()
{
    // Works on a copy, so the version read below does not change AboutInfo. Without a "Support"
    // connection the version already held there is shown.
    TAboutInfo info = AboutInfo;
    // the version stored with the central data, as it stands now
    if (engine::Engine::Default().FindDatabase(QStringLiteral("Support"))) {
        TDM_Version version;
        version.SetDatabase(QStringLiteral("Support"));
        info.DataVersion = version.GetDataVersion();
    }
    auto* box = new TAboutBox(info, this);
    box->exec();
}

void THlavni::ShowStatus(const TStatusValues& values)
{
    SetOrganizationPanel(values.Organization);
    SetTermPanel(values.TermName);
    WorkingDateChanged(values.WorkingDate);
    SetUserPanel(values.UserName);
}

void THlavni::SetOrganizationPanel(const QString& text) { stbMain->SetPanelText(0, text); }
void THlavni::SetTermPanel(const QString& text) { stbMain->SetPanelText(1, text); }
void THlavni::SetUserPanel(const QString& text) { stbMain->SetPanelText(3, text); }

void THlavni::WorkingDateChanged(const QDate& date)
{
    // An invalid date empties the panel; 5 March 2024 is shown as 5.3.2024.
    stbMain->SetPanelText(2, date.isValid() ? date.toString(QStringLiteral("d.M.yyyy")) : QString());
}

void THlavni::ApplyRights(const TAccessLevelFunc& level)
{
    // Kept, not just applied once, because ChangeYear asks it again later.
    Level = level;
    EnableMenuByRights();
}

void THlavni::EnableMenuByRights()
{
    if (!Level)
        return;
    for (QAction* top : mnuMain->actions()) {
        // A disabled top menu is left as it is. The loop below goes one level deep: for a submenu
        // only its own action is passed on, not its entries.
        if (!top->menu() || !top->isEnabled())
            continue;
        // Items are judged from their designed state, so that gating again after a change
        // of user or period also enables what the new levels allow.
        for (QAction* item : top->menu()->actions())
            if (!item->isSeparator() && item->property("DesignEnabled").toBool())
                EnableMenuItemByRights(item, Level);
    }
}

bool THlavni::SetBackgroundPicture(const QString& path)
{
    QPixmap pix;
    // An empty path or a file that cannot be loaded also takes away the former picture, so the
    // window never keeps a picture other than the one last asked for.
    if (path.isEmpty() || !pix.load(path)) {
        ClearBackgroundPicture();
        return false;
    }
    imgPozadi->setPixmap(pix);
    // The label takes the picture's size before CenterPicture, which computes the position from
    // the label's width and height.
    imgPozadi->resize(pix.size());
    imgPozadi->show();
    CenterPicture();
    return true;
}

void THlavni::ClearBackgroundPicture()
{
    imgPozadi->clear();
    imgPozadi->hide();
}

void THlavni::CenterPicture()
{
    // A picture wider than the workspace gives a negative offset, so it is cut equally on both
    // sides.
    const int left = (Workspace->width() - imgPozadi->width()) / 2;
    // The button panel's height of 30 counts even while the panel is hidden: with a workspace 600
    // high and a picture 400 high, top is (600 + 30 - 400) / 2 = 115.
    const int top = (Workspace->height() + PnlSpeedButtons->height() - imgPozadi->height()) / 2;
    imgPozadi->move(left, top);
}

bool THlavni::eventFilter(QObject* o, QEvent* e)
{
    if (o == Workspace && e->type() == QEvent::Resize)
        CenterPicture();
    // The event is only observed; passing it on lets the workspace handle its resize as usual.
    return QMainWindow::eventFilter(o, e);
}

void THlavni::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // The same event type also arrives when the window is restored or maximized, so the state
    // itself has to be asked.
    if (e->type() == QEvent::WindowStateChange && isMinimized())
        MinimizeApplication();
}
