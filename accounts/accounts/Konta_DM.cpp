/*
 * Deletes accounts, carries their linked rows to a new period and starts the balance computation.
 * In a delete, a row that is still referenced raises ERowRefused within its own transaction;
 * ProcessRecord turns that into a kept text, and DeleteSelected raises the first such text after
 * the loop. The balance methods that ask for or take a date end in RunPrepared, which configures
 * TDM_Actual from OneAccount, HasDateLimit and DateLimit, so these must be set beforehand.
 * ActualAll does not read them.
 */
#include "accounts/accounts/Konta_DM.h"
#include "accounts/activity/Actual_dm.h"
#include "accounts/accounts/Others_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Term_DM.h"
#include "core/u_InstanceParams.h"
#include "framework/Waiting_f.h"
#include "framework/u_TaskManager.h"
#include "framework/TransferAdded_DM.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineError.h"

namespace {
// A delete refused by the references of the row: that row's transaction is rolled back.
class ERowRefused : public Exception {
public:
    using Exception::Exception;
};

// Other accounts transfer their movements to this one: their rows name it.
QString TransferRefusal() { return Format(SRecordReferencedTable, QStringLiteral("KontaOzn.DB")); }
} // namespace

TDM_Kont::TDM_Kont(QObject* owner) : TDM_NabKont(owner) {}

void TDM_Kont::CreateTables() { CreateDetailTables(); }

bool TDM_Kont::IsTransferAccountOfOthers()
{
    // The account's own row is left out, so one that names itself does not block its own deletion:
    // for 012, a row 015 with Prevod 012 counts, row 012 with Prevod 012 does not.
    engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT 1 FROM KontaOzn WHERE Prevod = :Indx AND Indx <> :Indx LIMIT 1"),
                                              {{QStringLiteral("Indx"), T_Master->FieldByName("Indx").AsString()}});
    return c.Next();
}

void TDM_Kont::DeleteRecordAction(bool& stop)
{
    SyncMasterToRead();
    // other accounts' movements reach their balances through this one
    if (IsTransferAccountOfOthers()) {
        // With a transaction per row the refusal must leave as an exception so that the row is
        // rolled back; without one the text is noted and the loop simply goes on.
        if (UseTransactions && TransactionPerRecord) throw ERowRefused(TransferRefusal());
        if (FirstRefusal.isEmpty()) FirstRefusal = TransferRefusal();
        stop = false;
        return;
    }
    BeforeDelete();
    Operation = opDelete;
    TField& prevod = T_Master->FieldByName("Prevod");
    // The row gives up its own reference to a transfer account before the delete. The old value is
    // kept because, without a transaction per row, nothing else would restore it after a refusal.
    const QVariant oldPrevod = prevod.Value();
    T_Master->Edit();
    prevod.Clear();
    T_Master->Post();
    try {
        T_Master->Delete();
    } catch (const engine::EEngineError& e) {
        // Only the "has details" code counts as a refusal of this row; any other engine error goes
        // on to the caller.
        if (e.ErrorCode() != engine::Code::MasterHasDetails) throw;
        // The extension and detail rows went before the refusal: the row's own
        // transaction brings them back.
        if (UseTransactions && TransactionPerRecord) throw ERowRefused(ReferencedDeleteText(e));
        // the row stays as it was; the loop goes on with the next one
        T_Master->Edit();
        prevod.SetValue(oldPrevod);
        T_Master->Post();
        // Only the first refusal is kept: with three refused rows the user sees the text of the
        // first.
        if (FirstRefusal.isEmpty()) FirstRefusal = ReferencedDeleteText(e);
        stop = false;
        return;
    }
    AfterDelete();
    stop = false;
}

bool TDM_Kont::ProcessRecord(const TRowAction& action)
{
    try {
        return TDM_NabKont::ProcessRecord(action);
    } catch (const ERowRefused& refused) {
        // rolled back by the base; the extension rows are read again too
        for (TTableCopy* e : Extensions) {
            // A failed refresh is swallowed so that the other extensions are still read and the
            // refusal below is still recorded.
            try { if (e->Active() && e->State() == dsBrowse) e->Refresh(); } catch (...) {}
        }
        if (FirstRefusal.isEmpty()) FirstRefusal = refused.Message();
        return false;
    }
}

void TDM_Kont::DeleteSelected()
{
    // Cleared first, so a text left by an earlier run that ended in an exception is not reported
    // again.
    FirstRefusal.clear();
    TDM_NabKont::DeleteSelected();
    if (!FirstRefusal.isEmpty()) {
        // Copied before the member is cleared. The exception comes after the loop, when the rows
        // that could be deleted are already gone.
        const QString text = FirstRefusal;
        FirstRefusal.clear();
        throw Exception(text);
    }
}

void TDM_Kont::TransferAddedToNew()
{
    QList<TTable*> tables;
    // Two passes put extensions with Tag 1 before the others: for persons T_Osob (1) precedes
    // T_Prezkous (0), whatever their order in Extensions. An extension without the property reads
    // as 0 and falls into the second pass.
    for (int tag : {1, 0})
        for (TTableCopy* e : Extensions)
            if ((e->property("Tag").toInt() == 1) == (tag == 1)) tables << e;
    // Details that are not a TTable, such as queries, give null in the cast and are left out.
    for (TDataSet* d : Details)
        if (auto* t = qobject_cast<TTable*>(d)) tables << t;
    if (tables.isEmpty()) return;
    TDM_TransferAdded transfer(nullptr, CurrentPeriodDescription().toInt());
    transfer.Engine = Engine;
    transfer.DatabaseName = TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName);
    for (TTable* t : tables) {
        // the field that carries the account's index: the table's first key field
        const QString key = SplitFieldNames(t->IndexFieldNames()).value(0, QStringLiteral("Indx"));
        transfer.TransferLinkedRows(*t, key);
        if (t->Active()) t->Refresh();
    }
}

// ---------------------------------------------------------------- balances

bool TDM_Kont::RunActual()
{
    UpperLimitOnly = true;
    if (!AskBalanceDate()) return false;
    RunPrepared();
    return true;
}

void TDM_Kont::RunActualForRange(const TDateTimeRange& range)
{
    HasDateLimit = range.HasMaximum();
    // Without a maximum the date is emptied too, so a limit from an earlier run does not linger.
    DateLimit = HasDateLimit ? range.Maximum().date() : QDate();
    RunPrepared();
}

void TDM_Kont::RunPrepared()
{
    TDM_Actual actual;
    actual.Engine = Engine;
    // Without DM_Term, or when the current term has no dual prices, no exchange rate is set.
    if (DM_Term) {
        TTermCurrencyParams& currency = DM_Term->GetCurrentTerm().GetCurrencyParams();
        if (currency.UseDualPrices) actual.SetExchangeRate(currency.GetExchangeRate());
    }
    if (HasDateLimit) actual.SetDateLimit(DateLimit);
    QString text = QString::fromUtf8(SAccountStatesProgress);
    if (OneAccount) {
        const QString indx = T_Master->FieldByName("Indx").AsString();
        actual.SetAccountIndex(indx);
        actual.SetPrivateDatabase(true);
        text = Format(SAccountUpdateProgress, indx);
    }
    RunActualWithProgress(actual, text);
}

void TDM_Kont::RunActualWithProgress(TDM_Actual& actual, const QString& text)
{
    TfrmWaiting* waiting = GetWaitingForm();
    // The destructor gives the waiting form back even when Start or Run throws.
    struct Release { ~Release() { ReleaseWaitingForm(); } } release;
    waiting->Start(actual.StepCount(), text);
    actual.Progress = [waiting, text](int kind, int value, const QString&) { waiting->ProgressEvent(kind, value, text); };
    actual.Run();
}

void TDM_Kont::ActualAll(const TInstanceParams* params)
{
    TDM_Actual actual;
    actual.Engine = Engine;
    // params may be null by default and is dereferenced right after this test, so
    // UseDualForTransfer has to return false for null.
    if (UseDualForTransfer(params))
        if (const TInstanceParams* node = params->FindNode(QStringLiteral("RateToDualCurrency"))) {
            TCurrencyExchangeRate rate;
            rate.LoadFromParams(*node);
            actual.SetExchangeRate(rate);
        }
    RunActualWithProgress(actual, QString::fromUtf8(SAccountStatesProgress));
}

bool TDM_Kont::ActualAccounts()
{
    OneAccount = false;
    return RunActual();
}

void TDM_Kont::ActualAccountTo(const TDateTimeRange& range)
{
    OneAccount = true;
    // The flag falls back even when the computation throws; otherwise a later RunActual would
    // compute a single account.
    struct Reset { TDM_Kont& m; ~Reset() { m.OneAccount = false; } } reset{*this};
    RunActualForRange(range);
    // the dialog's row takes the new balance, keeping what is being typed
    TField& current = T_Master->FieldByName("Stav_Akt");
    engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT Stav_Akt FROM KontaOzn WHERE Indx = :Indx"),
                                              {{QStringLiteral("Indx"), T_Master->FieldByName("Indx").AsString()}});
    if (!c.Next()) return;
    // In browse state nothing is being typed, so the whole row can be read again; in an edit or
    // insert only Stav_Akt is replaced below.
    if (T_Master->State() == dsBrowse) {
        T_Master->Refresh();
        return;
    }
    // The field may be read-only, so the flag is lifted just for this assignment and then put back
    // as it was.
    const bool was = current.ReadOnly;
    current.ReadOnly = false;
    // A null balance stays null instead of turning into 0; otherwise the stored integer is already
    // the raw Currency value and must not be scaled.
    if (c.IsNull(0)) current.Clear();
    else current.SetAsCurrency(Currency::FromRaw(c.Int(0)));
    current.ReadOnly = was;
}
