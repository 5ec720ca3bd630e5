#include "accounts/Konta_DM.h"
#include "core/Konstanty.h"
#include "framework/TransferAdded_DM.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineError.h"

bool BalanceComputationAvailable() { return false; }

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
        // The row stays as it was, with the detail and extension rows that went before the
        // refusal; the loop goes on with the next one.
        if (UseTransactions && InTransaction()) {
            RollbackIfActive();
            for (TTableCopy* t : Extensions) {
                try { if (t->Active() && t->State() == dsBrowse) t->Refresh(); } catch (...) {}
            }
            ModuleDatabase().StartTransaction(); // the row's own, ended by the loop
        } else {
            if (!Details.isEmpty() || !Extensions.isEmpty()) throw; // the caller's transaction decides
            T_Master->Edit();
            prevod.SetValue(oldPrevod);
            T_Master->Post();
        }
        if (FirstRefusal.isEmpty()) FirstRefusal = QString::fromUtf8(SRecordReferenced);
        stop = false;
        return;
    }
    AfterDelete();
    stop = false;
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
