#pragma once
// A code list over an editable module whose rows are edited in the module's record dialog.
#include "core/AKGeneral_f.h"

class QFrame;
class QPushButton;
class TDataDlg;
class TDM_Main;
class TDrawDBGrid;

class TSpravaMD : public TAKGeneral {
    Q_OBJECT
public:
    explicit TSpravaMD(QWidget* parent = nullptr);

    TDrawDBGrid* dgrRecords;
    QFrame* pnlMenu;
    QPushButton *btnInsert, *Button3, *Button4, *btnEdit, *btnDelete;

    virtual void SetEditable(bool editable);
    void SetDataModule(TDM_Main* module);
    TDM_Main* DataModule() const { return Module; }

    void btnInsertClick();
    void btnEditClick();
    void btnCopyClick();
    void btnDeleteClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool HasRows() const;

private:
    void RunDialog(void (TDM_Main::*operation)());
    TDM_Main* Module = nullptr;
    TDataDlg* Dialog = nullptr;
};
