#pragma once
// The price-list dialog "Ceník seskoků": the list's values and its items.
#include "framework/DataDialog_f.h"

class TDBGrid;
class TDM_PaPriceList;

class TPaPriceListDlg : public TDataDlg {
    Q_OBJECT
public:
    explicit TPaPriceListDlg(QWidget* owner = nullptr);
    TDBEdit *dedtSazbaDPH, *dedtPodPilPara, *dedtZaSeskok;
    TDBGrid* grdPolozky;
    QPushButton *btnInsert, *btnEdit, *btnDelete;
    QDialog* ItemDialog = nullptr;

    void SetDataModule(TDM_Main* module) override;
    void SetKeyEnabled(bool enabled) override;
    void SetOKEnabled(bool enabled) override;
    void btnInsertClick();
    void btnEditClick();
    void btnDeleteClick();
    // Leaving the name: the list row is posted and back in edit, the items follow it.
    void dedtKeyExit();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TDM_PaPriceList* PriceList() const;
    void RunItemDialog();
};
