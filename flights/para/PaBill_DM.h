#pragma once
// Parachute receipts ("Para účtenky", series "PU"): the payer's address, the jumps taken
// over from the jump billing with their prices, other fees and the total; saving a
// receipt marks its jumps in the parachute book as invoiced.
#include "framework/Main_DM.h"
#include "platform/data/Currency.h"

class TDM_NabLtd;
class TDM_PaKn;
class TDM_PaPriceList;
class TTableCopy;

class TDM_PaBill : public TDM_Main {
    Q_OBJECT
public:
    explicit TDM_PaBill(QObject* owner = nullptr);
    ~TDM_PaBill() override;

    TTableCopy* T_PaUcetSesk;  // jumps
    TDataSource* DS_PaUcetSesk;
    TTableCopy* T_PaUcetSluz;  // other fees
    TDataSource* DS_PaUcetSluz;

    void DM_FinEvCreate() override;
    QString GetCaption() override { return QStringLiteral("Para účtenky"); }
    TDataDlgClass GetDataDlgClass() override;
    TFilterClass GetFilterClass() override;
    QString GetListReportName() override { return QStringLiteral("PaUcetKn"); }
    QString GetDocumentReportName() override { return QStringLiteral("PaUcet"); }
    void OpenDatasets(bool enable) override;
    void CloseDatasets(bool disable) override;
    void OpenMaster(bool enable) override;
    void PostDetails() override;
    void PostRecord() override;
    void T_MasterBeforeDelete(TDataSet& ds) override;

    // From the book: the rate lookups and the price list come from the parachute book's
    // module; otherwise the receipt module has its own.
    void SetRateSource(TDM_PaKn* book);
    TDM_PaPriceList* GetPriceList();
    // The receipt, when it is open for editing and names the price list.
    QString DocumentNamingPriceList(const QString& name);
    TDM_NabLtd* RateSource() const { return Ltd; }
    void SetPeriodFrom(const QDate& d) { PeriodFrom = d; }
    void SetPeriodTo(const QDate& d) { PeriodTo = d; }
    void SetPayerIndex(const QString& index) { PayerIndex = index; }
    int ReducedVatRate() const { return VatRateSmall; }

    // A new receipt with the payer's address and the billing rows (the selected ones, or
    // all); a failure cancels the whole receipt.
    void CreateFromBilling(TDM_Read& billing);
    void FillPayerAddress();
    // One jump row from the billing's current row; a jump already on another receipt is
    // billed again only when the user confirms.
    void AddBillingRow(TDataSet& billing);
    // "Přepočítat": every jump row priced again by the receipt's price list, rate type or
    // typed rates (nothing without one of them).
    void Recalculate();
    void RecalculateRows();
    void ClearManualRates();
    // Every jump of the book on this receipt: invoiced, with this number on the
    // parachutist's rows.
    void SetInvoiceNumbers();
    // Prints "PaUcet" with the organisation's six texts.
    void PrintReceipt();
    // Number of the next row of a detail: the largest one + 1.
    int NextRowNumber(TTableCopy& detail);

protected:
    void T_MasterNewRecordBill(TDataSet& ds);
    void JumpCalcFields(TDataSet& ds);
    void FeeCalcFields(TDataSet& ds);

private:
    TDM_PaKn* Book = nullptr;
    TDM_NabLtd* Ltd = nullptr;
    TDM_NabLtd* OwnLtd = nullptr;
    TDM_PaPriceList* OwnPriceList = nullptr;
    bool HoldsPriceListName = false;
    QString PriceListDatabase;
    QDate PeriodFrom, PeriodTo;
    QString PayerIndex;
    int VatRateSmall = 0;
};

// PaUcet, PaUcetSesk, PaUcetSluz with keys and indexes.
void CreateParaBillTables(engine::Database& year);
// The reduced VAT rate of the VAT-report settings ("VATRateSmall"); a Czech error naming the
// setting when it is not set or not a number.
int ReadReducedVatRate();
