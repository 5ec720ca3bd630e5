#pragma once
#include "core/UserAccessMenu.h"
#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class TCellStatusBar;

// Values the status bar shows.
struct TStatusValues {
    QString Organization;   // panel 0
    QString TermName;       // panel 1, the current accounting period
    QDate WorkingDate;      // panel 2
    QString UserName;       // panel 3
};

// Lines of the about box.
struct TAboutInfo {
    QString DataVersion;     // central data version
    QString LocalVersion;    // machine value "Version"
    QString ProgramVersion;  // of this build
    QString EngineVersion;
    QString ClientVersion = {};
};

// The main window: menu, hidden speed buttons, background picture, status bar.
class THlavni : public QMainWindow {
    Q_OBJECT
public:
    explicit THlavni(QWidget* parent = nullptr);

    QMenuBar* mnuMain = nullptr;
    QWidget* PnlSpeedButtons = nullptr;
    QLabel* imgPozadi = nullptr;
    TCellStatusBar* stbMain = nullptr;

    // Menu item by its component name (mnuUzaverka, mnuLide, ...).
    QAction* MenuItem(const QString& name) const;
    QList<QAction*> MenuItems() const;   // every item, top-level menus included
    // What an item does; items without a handler say the function is not available yet.
    // For mnuZmenaRoku and mnuUzaverka the handler runs after the window's own checks.
    void SetMenuHandler(const QString& name, std::function<void()> handler);

    // Status bar.
    void ShowStatus(const TStatusValues& values);
    void SetOrganizationPanel(const QString& text);
    void SetTermPanel(const QString& text);
    void SetUserPanel(const QString& text);
    void TermChanged(const QString& termName) { SetTermPanel(termName); }
    void WorkingDateChanged(const QDate& date);

    // Rights: keeps the level function and enables the menu by it (may be run again).
    void ApplyRights(const TAccessLevelFunc& level);
    void EnableMenuByRights();

    // Background picture; false when the file cannot be loaded (the picture is cleared).
    bool SetBackgroundPicture(const QString& path);
    void ClearBackgroundPicture();
    void CenterPicture();

    void ChangeYear();          // only with full access on object 34
    void ChangeWorkingDate();
    void YearClosing();

    // Whether the current period is the newest one (year closing refuses otherwise).
    std::function<bool()> IsNewestTerm;
    TAboutInfo AboutInfo;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void BuildMenu();
    void BuildSpeedButtons();
    void RunHandler(const QString& name);
    void ShowAbout();

    QWidget* Workspace = nullptr;
    QHash<QString, std::function<void()>> Handlers;
    TAccessLevelFunc Level;
};
