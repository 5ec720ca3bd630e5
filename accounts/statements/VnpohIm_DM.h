#pragma once
// The statement import of the bank or cash book: "Naplnit" reads a statement file into
// the staging tables IMPohyb and IMUhrada (only what the book lacks or holds with another
// amount), the user completes the staged documents with the book's dialog, "Zaúčtovat"
// books the chosen ones into the book. Staged rows carry their book (Banka), so the bank
// and the cash import never see each other's rows.
#include "accounts/statements/StatementFiles.h"
#include "accounts/money/VnejPoh_DM.h"
#include <QColor>

// Background of a staged document's number: green when the book has no amount for the
// number and the document is distributed over at least one account, red when the book
// holds the number with an amount, silver otherwise; none for a row without a number.
QColor StagedNumberColour(const QString& number, const QVariant& bookAmount, int shareRows);

// What one "Zaúčtovat" did with the documents it was given.
struct TBookingResult {
    int Booked = 0;         // inserted into the book or replacing its document
    int NotDistributed = 0; // left: not distributed over accounts
    int Kept = 0;           // left: already in the book and not overwritten
    int NotReached = 0;     // left: the run was ended before them
    // The message of the window: how many were booked and why the others were left.
    QString Text() const;
};

class TDM_VnpohIm : public TDM_VnejPoh {
    Q_OBJECT
public:
    explicit TDM_VnpohIm(QObject* owner = nullptr);

    // The book the documents are booked into (not owned).
    TDM_VnejPoh* Book = nullptr;
    void SetBook(TDM_VnejPoh* book) { Book = book; }

    void SetAgenda(int agenda) override;
    QString GetCaption() override;
    TFilterClass GetFilterClass() override;
    QString GetListReportName() override { return QStringLiteral("DoklVnIm"); }
    QString GetDocumentReportName() override { return QStringLiteral("DoklVnIm"); }
    void OpenDatasets(bool enable) override;
    // Staged documents are never in a closed period.
    bool IsRecordAccessible() override { return true; }
    bool IsReadRecordAccessible() override { return true; }
    void CheckClosedPeriod() override {}
    void DrawFieldCell(TField* field, QFont& font, QColor& fontColor, QColor& background) override;
    void DM_FinEvCreate() override;

    // "Naplnit" after the file dialog: the file is read and checked whole, then (after the
    // question when the agenda has staged documents) the staging of the agenda is replaced
    // in one transaction. False when the user declined.
    bool ImportFile(const QString& path);
    // The replacement itself (no question).
    void StageDocuments(const QList<TStatementDocument>& documents);
    int StagedCount();
    // The book lacks the number or holds it with another amount.
    bool IsNewOrChanged(const QString& number, const Currency& amount);
    // "042: ..." gives 042 when that account exists; anything else gives none.
    QString AccountFromDescription(const QString& description);
    // "Zaúčtovat": the selected staged documents (or the current one) into the book, each
    // booked and removed from the staging in one transaction.
    TBookingResult BookImported();

private:
    void BookOne(bool& stop, TBookingResult& result);
    QString BookTable() const;
};
