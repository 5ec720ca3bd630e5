/*
 * The dialogs work on the current rows of one TDM_Pronajim, which they hold by plain pointer and
 * do not own. The module therefore has to outlive them.
 */
#pragma once
// Dialogs of the lessors: the lessor with its kinds of lease, a kind with its rates, a rate.
#include "framework/DataDialog_f.h"

class TDBGrid;
class TDBCheckBox;
class TDM_Pronajim;

class TPronajimDlg : public TDataDlg {
    Q_OBJECT
public:
    explicit TPronajimDlg(QWidget* owner = nullptr);
    TDBGrid* grdDruhy;
    QPushButton *btnInsert, *btnEdit, *btnDelete;
    void SetDataModule(TDM_Main* module) override;
    void SetOKEnabled(bool enabled) override;
    void btnInsertClick();
    void btnEditClick();
    void btnDeleteClick();
    // The kind dialog while it runs, otherwise null. It lives on the stack of the click handler,
    // so it must not be deleted through this pointer.
    QDialog* KindDialog = nullptr;

private:
    // An unchecked cast of DataModule(): valid only after SetDataModule has been given a
    // TDM_Pronajim.
    TDM_Pronajim* Lessors() const;
};

class TPronDruh : public TAk_dialog {
    Q_OBJECT
public:
    TPronDruh(QWidget* owner, TDM_Pronajim* module);
    TDBEdit* dedtNazev;
    TDBGrid* grdSazby;
    QPushButton *btnInsert, *btnEdit, *btnDelete;
    void SetOKEnabled(bool enabled) override;
    void btnInsertClick();
    void btnEditClick();
    void btnDeleteClick();
    // Set and cleared like KindDialog, for the rate dialog.
    QDialog* RateDialog = nullptr;

protected:
    void DoCommit() override;
    void DoCancel() override;

private:
    TDM_Pronajim* Module;
    bool Posted = false;
};

class TPronSaz : public TAk_dialog {
    Q_OBJECT
public:
    TPronSaz(QWidget* owner, TDM_Pronajim* module);
    TDBEdit *dedtNazev, *dedtZaHod, *dedtZaStart;
    TDBCheckBox* chkHlavni;

protected:
    void DoCommit() override;
    void DoCancel() override;

private:
    TDM_Pronajim* Module;
};
