#pragma once
// The account dialog: index, name, days opened and closed, balances; the parent of the
// person, organisation and aircraft dialogs.
#include "framework/DataDialog_f.h"

class QScrollArea;
class QFormLayout;

class TKontoDlg : public TDataDlg {
    Q_OBJECT
public:
    explicit TKontoDlg(QWidget* owner = nullptr);

    QLabel* lblName;
    TDBEdit* dedtName;
    QScrollArea* ScrollBox;
    QFormLayout* ScrollLayout; // descendants add their edits here
    TDBEdit *dedtDenZvdn, *dedtDenUknc, *dedtStavAkt, *dedtStavPoc;
    QPushButton* btnActual;

    // Chooser mode: OK posts the account table itself (no transaction is open).
    void SetChooserMode(bool on) { ChooserMode = on; }
    bool IsChooserMode() const { return ChooserMode; }
    bool Posted() const { return FPosted; }

    void SetOKEnabled(bool enabled) override;
    void ValidateRecord() override;

    virtual void LockStartAmount();
    virtual void UnlockStartAmount();
    virtual void AfterActual() {}
    // "Aktualizace": this account's balance up to the date asked.
    void btnActualClick();

protected:
    void showEvent(QShowEvent* e) override;
    void DoCommit() override;
    void DoCancel() override;

private:
    bool ChooserMode = false;
    bool FPosted = false;
};
