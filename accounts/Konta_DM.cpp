#include "accounts/Konta_DM.h"
#include "accounts/KontoFlt_f.h"
#include "accounts/Others_DM.h"
#include "core/Konstanty.h"
#include "framework/DataDialog_f.h"
#include "framework/TransferAdded_DM.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineError.h"

bool BalanceComputationAvailable() { return false; }

namespace {
// A delete refused by the references of the row: that row's transaction is rolled back.
class ERowRefused : public Exception {
public:
    ERowRefused() : Exception(QString::fromUtf8(SRecordReferenced)) {}
};
} // namespace

TDM_Kont::TDM_Kont(QObject* owner) : TDM_NabKont(owner) {}

void TDM_Kont::CreateTables() { CreateDetailTables(); }

void TDM_Kont::DeleteRecordAction(bool& stop)
{
    SyncMasterToRead();
    BeforeDelete();
    Operation = opDelete;
    TField& prevod = T_Master->FieldByName("Prevod");
    const QVariant oldPrevod = prevod.Value();
    T_Master->Edit();
    prevod.Clear();
    T_Master->Post();
    try {
        T_Master->Delete();
    } catch (const engine::EEngineError& e) {
        if (e.ErrorCode() != engine::Code::MasterHasDetails) throw;
        // The extension and detail rows went before the refusal: the row's own
        // transaction brings them back.
        if (UseTransactions && TransactionPerRecord) throw ERowRefused();
        // the row stays as it was; the loop goes on with the next one
        T_Master->Edit();
        prevod.SetValue(oldPrevod);
        T_Master->Post();
        if (FirstRefusal.isEmpty()) FirstRefusal = QString::fromUtf8(SRecordReferenced);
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
    } catch (const ERowRefused&) {
        // rolled back by the base; the extension rows are read again too
        for (TTableCopy* e : Extensions) {
            try { if (e->Active() && e->State() == dsBrowse) e->Refresh(); } catch (...) {}
        }
        if (FirstRefusal.isEmpty()) FirstRefusal = QString::fromUtf8(SRecordReferenced);
        return false;
    }
}

void TDM_Kont::DeleteSelected()
{
    FirstRefusal.clear();
    TDM_NabKont::DeleteSelected();
    if (!FirstRefusal.isEmpty()) {
        const QString text = FirstRefusal;
        FirstRefusal.clear();
        throw Exception(text);
    }
}

void TDM_Kont::TransferAddedToNew()
{
    QList<TTable*> tables;
    for (int tag : {1, 0})
        for (TTableCopy* e : Extensions)
            if ((e->property("Tag").toInt() == 1) == (tag == 1)) tables << e;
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

void TDM_Kont::AssignExistingAccount()
{
    // The other accounts (no person, aircraft or organisation) to choose from.
    const QString chosen = ChooseAccountIndex(this, nullptr, std::make_unique<TDM_Others>());
    if (chosen.isEmpty()) return;

    TakingOver = true;
    const bool filtered = T_Master->Filtered();
    struct R {
        TDM_Kont& m; bool filtered;
        ~R() {
            m.TakingOver = false;
            try { if (m.T_Master->State() == dsBrowse) m.T_Master->SetFiltered(filtered); } catch (...) {}
        }
    } restore{*this, filtered};
    T_Master->SetFiltered(false);
    OpenMaster(false);
    if (!FindMasterKey(chosen)) throw Exception(QString::fromUtf8(SRecordAlreadyDeleted));
    Operation = opEdit;
    StartTransactionIfNone();
    try {
        T_Master->Edit();
        // no extension row of this kind exists yet: the edit started none
        for (TTableCopy* e : Extensions)
            if (e->State() == dsEdit) e->Cancel();
        InsertExtensions();
    } catch (...) {
        CancelRecord();
        throw;
    }
    std::unique_ptr<TDataDlg> dialog(GetDataDlgClass()(nullptr));
    dialog->SetDataModule(this);
    try {
        dialog->exec();
    } catch (...) {
        if (InTransaction()) CancelRecord();
        throw;
    }
    if (InTransaction() || T_Master->State() != dsBrowse) CancelRecord();
}
