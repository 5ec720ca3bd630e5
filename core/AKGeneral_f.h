#pragma once
#include "core/iTaskManager.h"
#include <QDialog>
#include <memory>

class QWidget;

// Base of every window of the program: minimising it minimises the whole application,
// the delete question, editable/read-only controls, and the saved layout.
class TAKGeneral : public QDialog, public ITaskManagerClient {
    Q_OBJECT
public:
    explicit TAKGeneral(QWidget* parent = nullptr);
    ~TAKGeneral() override;

    void LoadState(TInstanceParams& node) override;
    void SaveState(TInstanceParams& node) override;
    QString GetStateName() const override;

    // Applies the layout kept by LoadState again: grids get their columns only once the
    // window has its module, so the columns follow at the first showing (or on this call).
    void ApplySavedLayout();
    // Whether a saved layout (size, position, columns) was restored into the window.
    bool LayoutRestored() const { return Restored; }

    bool ConfirmDelete();
    static void SetControlsEditable(const QList<QWidget*>& controls, bool editable);
    static void SetControlEditable(QWidget* control, bool editable);

protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<TInstanceParams> SavedLayout;
    bool Restored = false;
};

// Opens the menu of the program's main window whose mnemonic the key is (Alt+K opens
// "&Konta"), so the main menu answers its keys from every agenda window. False when none.
bool OpenMainMenuByKey(const QKeyEvent* e);

// Fits a window into the available area of its screen, title bar and frame included:
// too large a window shrinks (not below its minimum size), one that sticks out moves in.
void KeepOnScreen(QWidget& window);

// Minimises every visible top-level window of the application.
void MinimizeApplication();
