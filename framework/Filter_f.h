#pragma once
// The base of the agendas' filter dialogs: the switch "Filtr Aktivní" above a scrolling
// column of condition panels bound to a list module's condition set.
#include "core/Dialog_f.h"

class TFilterCommandPanel;
class TPanelsMother;
class TSearchConditions;

class TFilter : public TAk_dialog {
    Q_OBJECT
public:
    explicit TFilter(QWidget* parent = nullptr);
    TPanelsMother* objMainPanel = nullptr;
    TFilterCommandPanel* FilterCommandPanel = nullptr;
    void fSetSearchConditions(TSearchConditions* sc);
    // Whether the last OK stored the conditions.
    bool ConditionsStored() const { return Stored; }

    void FormShow();
    void FilterCommandPanelActiveClick();

protected:
    void showEvent(QShowEvent* e) override;
    void DoCommit() override;

private:
    bool Muted = false;
    bool Stored = false;
};
