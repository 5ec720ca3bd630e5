#pragma once
// The receipt dialog "Para účtenka" with its fee dialog "Jiné poplatky", the receipt list
// and filter, and the jump billing window "Vyúčtování seskoků" with its filter.
#include "framework/DataDialog_f.h"
#include "framework/DataView_f.h"
#include "framework/Filter_f.h"
#include "framework/ModuleHooks.h"
#include "framework/RecordView_f.h"
#include <functional>

class QLineEdit;
class TDBEdit;
class TDBGrid;
class TDBText;
class TDM_PaBill;
class TDM_PaBilling;
class TDM_PaKn;
class TPaKnView;
class TQueryPanel_date;
class TQueryPanel_listtable;
class tButtonDBEdit;

class TPaBillService : public TAk_dialog {
    Q_OBJECT
public:
    TPaBillService(QWidget* owner, TDM_PaBill* module);
    TDBEdit *dedtPopis, *dedtCena, *dedtSazbaDPH;

protected:
    void DoCommit() override;
    void DoCancel() override;

private:
    TDM_PaBill* Module;
};

class TPaBillDlg : public TDataDlg {
    Q_OBJECT
public:
    explicit TPaBillDlg(QWidget* owner = nullptr);
    tButtonDBEdit *bdedtSazba, *bdedtCenik;
    TDBText* dtxtSazNazev;
    TDBEdit *dedtSazLetH, *dedtSazStart, *dedtSazMotH, *dedtSazbaDPH, *dedtZaSesk;
    TDBGrid *grdSeskoky, *grdPoplatky;
    QPushButton *btnPrepocitat, *btnVlozit, *btnOpravit, *btnVyjmout, *btnTisk;
    // The fee dialog as it is shown (tests answer it).
    static inline std::function<int(TPaBillService& dialog)> RunServiceDialog;

    void SetDataModule(TDM_Main* module) override;
    TDM_PaBill* Bill() const;
    // One pricing source at a time: what was typed into one clears the others.
    void PricingTyped(QWidget* edit);
    void btnTiskClick();

private:
    void RunService(bool insert);
};

class TPaBillView : public TRecordView {
    Q_OBJECT
public:
    explicit TPaBillView(QWidget* parent = nullptr);
    void SetEditable(bool editable) override;
};

class TPaBillFlt : public TFilter {
    Q_OBJECT
public:
    TPaBillFlt(QWidget* owner, TSearchConditions* conditions, TDM_PaBill* module);
    TQueryPanel_date* PanelJumpDate;
    TQueryPanel_listtable* PanelAircraft;

private:
    TDM_PaBill* Module;
};

class TPaBillingFlt : public TFilter {
    Q_OBJECT
public:
    TPaBillingFlt(QWidget* owner, TSearchConditions* conditions, TDM_PaBilling* module);
    TQueryPanel_date* PanelDate;
    TQueryPanel_listtable *PanelPara, *PanelPayer;
    // The period and the person the confirmed conditions name.
    void TakeBillingValues();

protected:
    void DoCommit() override;

private:
    TDM_PaBilling* Module;
};

class TPaBillingView : public TDataView {
    Q_OBJECT
public:
    explicit TPaBillingView(QWidget* parent = nullptr);
    TDM_PaKn* Book = nullptr;
    QAction* mnuUctenky;
    // The receipt dialog as it is shown (tests answer it).
    static inline std::function<int(TPaBillDlg& dialog)> RunBillDialog;
    TDM_PaBilling* Billing() const;
    // A receipt of the selected rows (or all) for the billing's person and period.
    void MakeReceipt();
};

TDataDlgClass BillDialogClass();
TFilterClass BillFilterClass(TDM_PaBill* module);
TFilterClass BillingFilterClass(TDM_PaBilling* module);
// The billing window over the drops of the book window (its selection, or its list).
void OpenBillingFromBook(TPaKnView& view);
