#pragma once
// "Vložení úhrady": one account row of a money document (a payer, a payee or an account
// of a bank or cash document), entered as a share in per cent or as an amount, with the
// sums of the rows stored so far.
#include "core/Dialog_f.h"

class QLabel;
class QRadioButton;
class TDataSource;
class TDBEdit;
class TDM_NabKont;
class TPayments;
class tButtonDBEdit;

class TVlozPod : public TAk_dialog {
    Q_OBJECT
public:
    explicit TVlozPod(QWidget* owner = nullptr);

    TDataSource* DS_Podily;
    TDBEdit* dedtIndx;
    tButtonDBEdit* bdedtAccount;
    QRadioButton *rbPercent, *rbAmount; // "Zadání podílu": "Procentem", "Částkou"
    TDBEdit *dedtPodil, *dedtCena;
    QLabel *lblSumPodil, *lblSumCena;     // "Dosud zadáno:"

    // The accounts the chooser offers.
    void SetAccountModule(TDM_NabKont* module) { Accounts = module; }
    // The account table whose current row the dialog edits; the sums are of its document.
    void SetPayments(TPayments* payments);
    TPayments* Payments() const { return FPayments; }
    // 0 "Procentem", 1 "Částkou".
    int ItemIndex() const;
    void SetItemIndex(int index);

    void rgZadCastClick();
    void bdedtAccountClick();
    // The sums of the document's stored rows, read again.
    void RefreshSums();

protected:
    void showEvent(QShowEvent* e) override;
    void DoValidate() override;
    void DoCommit() override;
    void DoCancel() override;

private:
    TDM_NabKont* Accounts = nullptr;
    TPayments* FPayments = nullptr;
    QString Q_Test; // the sums of the document's rows; "#T" stands for the table
};
