/*
 * Serves the bank and the cash book with one class: SetAgenda chooses tables, list query and
 * number prefix. In the cash book receipts and expenses are numbered apart, so an insert prepares
 * a number for each direction and TypeChange switches between them. Imported documents run through
 * PostImported, which copies the document and its account rows, checks that the amount is fully
 * distributed and only then posts the master. The import opener is shared by all modules and has
 * to be registered before OpenImport can do anything.
 */
#include "accounts/money/VnejPoh_DM.h"
#include "accounts/accounts/Konta_DM.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "platform/data/DataSource.h"

namespace {
// A static inside a function is created at the first call, so the opener can be registered during
// program start whatever the order of other static objects.
TStatementImportOpener& ImportOpener()
{
    static TStatementImportOpener opener;
    return opener;
}

// The master's filter and its switch, put back when the scope ends.
struct TKeepFilter {
    TDataSet& Ds;
    QString Filter;
    bool Filtered;
    explicit TKeepFilter(TDataSet& ds) : Ds(ds), Filter(ds.Filter()), Filtered(ds.Filtered()) {}
    ~TKeepFilter()
    {
        // The filter is switched off before its text is put back, so the old text never runs half
        // restored; the switch comes last. Exceptions are swallowed because a destructor that
        // throws during unwinding would end the program.
        try {
            Ds.SetFiltered(false);
            Ds.SetFilter(Filter);
            Ds.SetFiltered(Filtered);
        } catch (...) {
        }
    }
};
} // namespace

void SetStatementImportOpener(TStatementImportOpener opener) { ImportOpener() = std::move(opener); }
bool StatementImportAvailable() { return bool(ImportOpener()); }

TDM_VnejPoh::TDM_VnejPoh(QObject* owner) : TDM_FinDoc(owner)
{
    AddDocumentFields(true, true, QStringLiteral("Evid. poh. - mimo fakturaci"));
    T_Payments = AddShareTable(QStringLiteral("T_Payments"), QStringLiteral("PodB.DB"), QStringLiteral("Konta"), DS_Payments);
    // The read-only detail of the list shows the same columns.
    AddShareFields(*T_ReadDetail);
    AddReadFields(true);
    // In a constructor the virtual call reaches this class's version, not one of a derived class.
    SetAgenda(0);
    BindOwnerTables(*ScSQLA_Read, this);
}

void TDM_VnejPoh::SetAgenda(int agenda)
{
    // Every value other than 1 means the bank.
    Agenda = agenda == 1 ? 1 : 0;
    const bool cash = Agenda == 1;
    const QString table = cash ? QStringLiteral("VnejPohP") : QStringLiteral("VnejPohB");
    T_Master->SetTableName(table + QStringLiteral(".DB"));
    T_Payments->SetTableName(cash ? QStringLiteral("PodP.DB") : QStringLiteral("PodB.DB"));
    Q_Read->SetSQL(QStringLiteral("SELECT CisDokl, Vyber, Datum, Popis, Castka, SazbaDPH, Evidencni AS Evid_poh_mimo_DPH, "
                                  "MimoFakt AS Evid_poh_mimo_fakt\nFROM\n%1\nORDER BY CisDokl")
                       .arg(table));
    DocumentPrefix = cash ? ReceiptPrefix : QStringLiteral("BV");
    NumberWidth = 4;
}

void TDM_VnejPoh::DM_FinEvCreate()
{
    TDM_FinDoc::DM_FinEvCreate();
    AccessObject = 6;
    SetAgenda(Agenda);
}

QString TDM_VnejPoh::GetCaption()
{
    return Agenda == 1 ? QStringLiteral("Finanční pohyby - Pokladna") : QStringLiteral("Finanční pohyby - Banka");
}

void TDM_VnejPoh::PostDetails() { T_Payments->CheckFullyDistributed(); }

QString TDM_VnejPoh::NextCashNumber(bool expense)
{
    // A reference to the member is passed on, so letters changed by the numbering are kept for the
    // next document of that direction.
    QString& prefix = expense ? ExpensePrefix : ReceiptPrefix;
    // The filter set below is temporary: keep restores the former one on return and also when the
    // numbering throws.
    TKeepFilter keep(*T_Master);
    T_Master->SetFiltered(false);
    // The last document of the direction gives the series letters (a series moves on
    // after 9999).
    T_Master->SetFilter(expense ? QStringLiteral("Vyber = True") : QStringLiteral("not (Vyber = True)"));
    T_Master->SetFiltered(true);
    return TDM_FinDoc::GetNewDocumentNumber(prefix);
}

QString TDM_VnejPoh::GetNewDocumentNumber(QString& prefix)
{
    if (Agenda != 1) return TDM_FinDoc::GetNewDocumentNumber(prefix);
    bool expense = false;
    if (Operation == opInsert) {
        // both series: the dialog's direction switches between them
        PendingExpense = NextCashNumber(true);
        PendingReceipt = NextCashNumber(false);
        // A new document proposes the direction of the current list row; with an empty list it is
        // a receipt. With PP0013 and PV0008 pending and an expense selected, PV0008 is returned
        // and PP0013 waits for TypeChange.
        if (Q_Read->Active() && !Q_Read->IsEmpty())
            if (TField* v = Q_Read->FindField(QStringLiteral("Vyber"))) expense = v->AsBoolean();
        // AfterInsert writes this direction into the new row, so number and direction agree from
        // the start.
        InsertExpense = expense;
        prefix = expense ? ExpensePrefix : ReceiptPrefix;
        return expense ? PendingExpense : PendingReceipt;
    }
    // Any operation but an insert takes the direction from the master record itself, which
    // therefore has to be moved to the list row first.
    if (Q_Read->Active() && !Q_Read->IsEmpty()) {
        SyncMasterToRead();
        expense = T_Master->FieldByName("Vyber").AsBoolean();
    }
    const QString number = NextCashNumber(expense);
    prefix = expense ? ExpensePrefix : ReceiptPrefix;
    return number;
}

void TDM_VnejPoh::AfterInsert()
{
    // the direction of the series the number belongs to
    if (Agenda == 1) T_Master->FieldByName("Vyber").SetAsBoolean(InsertExpense);
    TDM_FinDoc::AfterInsert();
}

void TDM_VnejPoh::TypeChange(bool expense)
{
    // The number changes only while a cash document is being inserted; a stored document keeps its
    // number.
    if (Agenda != 1 || T_Master->State() != dsInsert) return;
    UpdateMasterRecord();
    // NewKey and the field are set together, so the module and the row hold the same number.
    NewKey = expense ? PendingExpense : PendingReceipt;
    T_Master->FieldByName("CisDokl").SetAsString(NewKey);
}

void TDM_VnejPoh::RefreshRead()
{
    TDM_FinDoc::RefreshRead();
    if (T_ReadDetail->Active()) T_ReadDetail->Refresh();
}

void TDM_VnejPoh::CheckAllDistributed()
{
    OpenMaster(false);
    // a check writes nothing: no transaction per document
    const bool perRecord = TransactionPerRecord;
    TransactionPerRecord = false;
    // The destructor puts the setting back even if the check of a document throws and ends the
    // loop.
    struct R { TDM_VnejPoh* m; bool v; ~R() { m->TransactionPerRecord = v; } } restore{this, perRecord};
    ForEachRecord([this](bool& stop) {
        SyncMasterToRead();
        T_Payments->CheckFullyDistributed();
        stop = false;
    });
    // Reached only when no document raised an exception.
    ShowInfo(QString::fromUtf8(SAllDocumentsDistributed));
}

void TDM_VnejPoh::Export(const QString& directory, const QString& fileName, int reserved)
{
    if (reserved == 0) {
        TDM_FinDoc::Export(directory, fileName, reserved);
        return;
    }
    // The account rows of each exported document, found by its number (whatever the
    // list's controls do while the rows are walked).
    TTable shares(nullptr, QStringLiteral("T_ExportShares"), T_Payments->TableName());
    shares.SetDatabaseName(QStringLiteral("data"));
    AddAccountRowFields(shares, AccountModule()->T_Master);
    // The range below works on the leading field of this index, so Doklad has to stay first.
    shares.SetIndexFieldNames(QStringLiteral("Doklad;Indx"));
    OpenDataSet(shares);
    std::unique_ptr<IExportModule> ex = CreateExportModule(*this);
    ex->SetTarget(directory, fileName);
    ex->SetSource(Q_Read);
    ex->SetDetail(&shares);
    ex->CreateTarget();
    ForEachRecord([&](bool& stop) {
        const QVariantList key{Q_Read->FieldByName("CisDokl").Value()};
        // The same key at both ends limits the table to the rows of one document before it is
        // copied.
        shares.SetRange(key, key);
        ex->CopyRecord(stop);
    });
}

void TDM_VnejPoh::OpenImport()
{
    const TStatementImportOpener opener = ImportOpener();
    if (!opener) return;
    TDM_Kont* accounts = AccountModule();
    // The account data sets are closed while the import runs and opened again on both ways out,
    // after success and after an exception, which is then passed on.
    accounts->CloseDatasets(true);
    accounts->CloseMaster(true);
    auto reopen = [accounts] {
        accounts->OpenDatasets(true);
        accounts->OpenMaster(true);
    };
    try {
        opener(*this);
    } catch (...) {
        reopen();
        throw;
    }
    reopen();
}

// T_Master must already be in insert or edit state. Staged fields that do not exist are skipped,
// and the document is stored before its account rows, which refer to it by Doklad.
void TDM_VnejPoh::CopyFromImport(TDataSet& document, TDataSet& shares)
{
    for (const char* name : {"CisDokl", "Datum", "Castka", "Vyber", "Popis", "Evidencni"})
        if (TField* f = document.FindField(QString::fromLatin1(name)))
            T_Master->FieldByName(QString::fromLatin1(name)).SetValue(f->Value());
    PostInsertedMaster();
    for (shares.First(); !shares.Eof(); shares.Next()) {
        T_Payments->Append();
        try {
            T_Payments->InputAmount = true; // the amount is the input, the share follows
            for (const char* name : {"Doklad", "Indx", "Cena"})
                if (TField* f = shares.FindField(QString::fromLatin1(name)); f && !f->IsNull())
                    T_Payments->FieldByName(QString::fromLatin1(name)).SetValue(f->Value());
            T_Payments->Post();
        } catch (...) {
            // A failing Cancel is ignored so that the first exception, which holds the real
            // reason, reaches the caller.
            try { T_Payments->Cancel(); } catch (...) {}
            throw;
        }
    }
}

void TDM_VnejPoh::PostImported(TDataSet& document, TDataSet& shares)
{
    try {
        CopyFromImport(document, shares);
        // The check needs all account rows in place, and the master is posted only if it passes.
        PostDetails();
        T_Master->Post();
    } catch (...) {
        try { T_Master->Cancel(); } catch (...) {}
        throw;
    }
}

void TDM_VnejPoh::InsertFromImport(TDataSet& document, TDataSet& shares)
{
    // No number left from an earlier insert may remain; the imported document brings its own
    // CisDokl.
    NewKey.clear();
    OpenMaster(false);
    Operation = opInsert;
    T_Master->Insert(); // the new-document defaults apply
    PostImported(document, shares);
}

void TDM_VnejPoh::ReplaceFromImport(TDataSet& document, TDataSet& shares)
{
    OpenMaster(false);
    // The document may have been deleted since the list was read. The list is then reopened, so it
    // no longer shows it, before the error is raised.
    if (!FindMasterKey(document.FieldByName("CisDokl").Value())) {
        Q_Read->Close();
        Q_Read->Open();
        throw Exception(QString::fromUtf8(SRecordAlreadyDeleted));
    }
    // The old account rows go first, so the distribution check counts only the imported ones.
    T_Payments->First();
    while (!T_Payments->IsEmpty()) T_Payments->Delete();
    Operation = opEdit;
    T_Master->Edit();
    PostImported(document, shares);
}
