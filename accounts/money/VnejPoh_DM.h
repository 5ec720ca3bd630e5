#pragma once
// The bank and cash books: documents of money that enters (receipt) or leaves (expense)
// the club, split over accounts. Agenda 0 the bank (VnejPohB, PodB, series "BV"), 1 the
// cash box (VnejPohP, PodP, series "PP" receipts and "PV" expenses, numbered apart).
#include "accounts/money/FinDoc_DM.h"

class TDM_VnejPoh;

// Opens the statement import over a book module (the import window and its module); none
// registered: the book has no import.
using TStatementImportOpener = std::function<void(TDM_VnejPoh& book)>;
void SetStatementImportOpener(TStatementImportOpener opener);
bool StatementImportAvailable();

class TDM_VnejPoh : public TDM_FinDoc {
    Q_OBJECT
public:
    explicit TDM_VnejPoh(QObject* owner = nullptr);

    TPayments* T_Payments;
    TDataSource* DS_Payments = nullptr;

    // 0 bank, 1 cash: the tables and the list's table; before the data sets are opened.
    virtual void SetAgenda(int agenda);
    int GetAgenda() const { return Agenda; }

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    TFilterClass GetFilterClass() override;
    TDataDlgClass GetDataDlgClass() override;
    QString GetListReportName() override { return QStringLiteral("VnejKn"); }
    QString GetDocumentReportName() override { return QStringLiteral("DoklVnej"); }
    void PostDetails() override;
    // The cash book numbers receipts and expenses in their own series: a new document
    // the series of the current list row's direction (both pending numbers at hand), a
    // copy the series of its own direction.
    QString GetNewDocumentNumber(QString& prefix) override;
    void AfterInsert() override;
    void RefreshRead() override;
    // reserved 1: every document once per account row, followed by the row's columns.
    void Export(const QString& directory, const QString& fileName, int reserved = 0) override;

    // The direction of a new cash document changed: its number becomes the pending number
    // of that series.
    void TypeChange(bool expense);
    // The account check of the selected documents (all when none is selected).
    void CheckAllDistributed();
    // The statement import over this book; the account module is closed meanwhile.
    void OpenImport();

    // Booking from the statement import: a staged document and its staged account rows.
    void InsertFromImport(TDataSet& document, TDataSet& shares);
    void ReplaceFromImport(TDataSet& document, TDataSet& shares);
    void CopyFromImport(TDataSet& document, TDataSet& shares);

    QString PendingReceiptNumber() const { return PendingReceipt; }
    QString PendingExpenseNumber() const { return PendingExpense; }

private:
    // Copy, share check and post of an imported document; a failure cancels the row.
    void PostImported(TDataSet& document, TDataSet& shares);
    // The next number of the receipt or expense series of the cash book.
    QString NextCashNumber(bool expense);
    int Agenda = 0;
    QString ReceiptPrefix = QStringLiteral("PP");
    QString ExpensePrefix = QStringLiteral("PV");
    QString PendingReceipt, PendingExpense;
    bool InsertExpense = false; // the direction of the number of the document being inserted
};
