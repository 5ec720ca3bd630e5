/*
 * Carries one record spread over the master and its extension tables through opening, insert,
 * edit, copy, post, cancel and delete. The extensions are picked from the module's child tables,
 * and the master's events drive them: its edit puts them into edit, its post writes them with its
 * key, and its delete removes their rows first. The Tag 1 table is written before the Tag 0 ones
 * and deleted after them. Insert and copy replace the inherited sequence; the other steps add to
 * it.
 */
#include "framework/Extend_DM.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "framework/DataUtils.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"

TDM_Extend::TDM_Extend(QObject* owner) : TDM_Main(owner)
{
    // AfterPost and BeforeDelete are already wired by TDM_Main to methods overridden here;
    // AfterEdit is added by this class.
    T_Master->AfterEdit = [this](TDataSet& ds) { T_MasterAfterEdit(ds); };
}

TDM_Extend::~TDM_Extend()
{
    // The extensions must be closed here, as the inherited destructor no longer reaches this
    // class's CloseDetails. An exception must not leave a destructor, so a failing close is
    // dropped and the next table still gets its turn.
    for (TTableCopy* e : Extensions) {
        try { e->Close(); } catch (...) {}
    }
}

void TDM_Extend::DM_FinEvCreate()
{
    Extensions.clear();
    TDM_Main::DM_FinEvCreate();
}

void TDM_Extend::CollectDetails()
{
    TDM_Main::CollectDetails();
    // The list is rebuilt, so a second call leaves no duplicates. A child with a master source
    // belongs to Details instead.
    Extensions.clear();
    for (TTableCopy* t : findChildren<TTableCopy*>(QString(), Qt::FindDirectChildrenOnly))
        if (t != T_Master && !t->MasterSource())
            Extensions.append(t);
}

void TDM_Extend::OpenDetails(bool enable)
{
    TDM_Main::OpenDetails(enable);
    for (TTableCopy* e : Extensions) {
        // OpenMaster comes here even when the master is already open, hence the test for tables
        // still closed.
        if (!e->Active()) {
            e->SetDatabaseName(ModuleDatabaseName);
            OpenDataSet(*e);
        }
        if (enable) e->EnableControls();
    }
}

void TDM_Extend::CloseDetails(bool disable)
{
    TDM_Main::CloseDetails(disable);
    for (TTableCopy* e : Extensions) {
        if (disable) e->DisableControls();
        e->Close();
    }
}

void TDM_Extend::CreateDetailTables()
{
    TDM_Main::CreateDetailTables();
    for (TTableCopy* e : Extensions) {
        PrepareDataSet(*e);
        e->CreateTable(SplitFieldNames(e->IndexFieldNames()));
    }
}

void TDM_Extend::CancelRecord()
{
    // The extensions leave their edit before the inherited step rolls back. One failing cancel
    // must not keep the others or the master from being cancelled.
    for (TTableCopy* e : Extensions) {
        try { if (e->Active()) e->Cancel(); } catch (...) {}
    }
    TDM_Main::CancelRecord();
}

void TDM_Extend::InsertExtensions()
{
    for (TTableCopy* e : Extensions) e->Insert();
}

void TDM_Extend::InsertRecord()
{
    Operation = opInsert;
    OpenMaster(false);
    BeforeInsert();
    try {
        // The number search moves and re-reads the master, so it must come before Insert. NewKey
        // must be set by then too, because T_MasterNewRecord writes it into the first field.
        NewKey = GetNewDocumentNumber(DocumentPrefix);
        StartTransactionIfNone();
        T_Master->Insert();
        InsertExtensions();
        AfterInsert();
    } catch (...) {
        CancelAll();
        throw;
    }
}

void TDM_Extend::CancelAll()
{
    for (TTableCopy* e : Extensions) {
        try { e->Cancel(); } catch (...) {}
    }
    // The master too, whatever step failed: its row is gone with the rollback.
    try { T_Master->Cancel(); } catch (...) {}
    RollbackIfActive();
}

void TDM_Extend::SetExtensionKey(TTableCopy& ext)
{
    // Fields are paired by their place in the two indexes, not by name: with indexes (A, B) and
    // (K1, K2), K1 takes A and K2 takes B. Fields beyond the shorter index stay as they are.
    const QList<TField*> dst = ext.IndexFields();
    const QList<TField*> src = T_Master->IndexFields();
    for (int i = 0; i < dst.size() && i < src.size(); ++i)
        dst[i]->SetValue(src[i]->Value());
}

void TDM_Extend::PostExtensions()
{
    for (int tag : {1, 0})
        for (TTableCopy* e : Extensions) {
            // Rows in browse state have nothing pending. The key is written just before the post,
            // so an inserted extension row needs none until then.
            if (e->property("Tag").toInt() != tag || (e->State() != dsEdit && e->State() != dsInsert)) continue;
            SetExtensionKey(*e);
            try {
                e->Post();
            } catch (...) {
                try { e->Cancel(); } catch (...) {}
                throw;
            }
        }
}

void TDM_Extend::PostInsertedMaster()
{
    TDM_Main::PostInsertedMaster(); // the master post posts the pending extension rows
    // The master's return to edit does not bring the extensions along, since T_MasterAfterEdit
    // acts only for opEdit. Tag 1 is therefore reopened here.
    for (TTableCopy* e : Extensions)
        if (e->property("Tag").toInt() == 1 && e->State() == dsBrowse && !e->IsEmpty()) e->Edit();
}

QVariantList TDM_Extend::ReadKey() const
{
    QVariantList key;
    for (const QString& n : SplitFieldNames(Q_Read->strIndFieldNames()))
        key << Q_Read->FieldByName(n).Value();
    return key;
}

void TDM_Extend::SyncMasterToRead()
{
    TDM_Main::SyncMasterToRead();
    const QVariantList key = ReadKey();
    for (TTableCopy* e : Extensions) {
        // A miss may only mean that the loaded rows are old, so the table is re-read once before
        // the row counts as missing. A missing row is reported and replaced by an inserted one,
        // which receives its key at the next master post.
        bool found = !e->IsEmpty() && e->FindKey(key);
        if (!found) {
            e->Refresh();
            found = !e->IsEmpty() && e->FindKey(key);
        }
        if (!found) {
            QStringList text;
            for (const QVariant& v : key) text << v.toString();
            ShowError(Format(SRecordNotFoundInTable, text.join(';'), e->TableName()));
            e->Insert();
        }
    }
}

void TDM_Extend::T_MasterAfterEdit(TDataSet&)
{
    if (Operation != opEdit) return;
    for (TTableCopy* e : Extensions)
        if (e->State() == dsBrowse && !e->IsEmpty()) e->Edit();
}

void TDM_Extend::T_MasterAfterPost(TDataSet& ds)
{
    TDM_Main::T_MasterAfterPost(ds);
    PostExtensions();
}

void TDM_Extend::T_MasterBeforeDelete(TDataSet& ds)
{
    // The inherited step deletes the details first. An extension without a row for the key is
    // passed over.
    TDM_Main::T_MasterBeforeDelete(ds);
    const QVariantList key = MasterKeyList();
    auto drop = [&](TTableCopy* e) {
        if (!e->IsEmpty() && e->FindKey(key)) e->Delete();
    };
    for (TTableCopy* e : Extensions)
        if (e->property("Tag").toInt() != 1) drop(e);
    for (TTableCopy* e : Extensions)
        if (e->property("Tag").toInt() == 1) drop(e);
}

void TDM_Extend::CopyRecord()
{
    BeginCopy();
    try {
        T_Master->CopyRecord();
        PostInsertedMaster();
        for (int tag : {1, 0})
            for (TTableCopy* e : Extensions) {
                if (e->property("Tag").toInt() != tag) continue;
                // PostInsertedMaster may have left this table in edit; that ends before FindKey
                // moves to the row of the old key.
                if (e->State() == dsEdit || e->State() == dsInsert) e->Cancel();
                if (e->IsEmpty() || !e->FindKey(OldKeyList())) continue;
                e->CopyRecord();
                SetExtensionKey(*e);
                e->Post();
                // PostExtensions skips rows in browse state, so the copy returns to edit for a
                // later master post to write it again.
                if (tag == 0) e->Edit();
            }
        CopyDetailsOfOldKey();
        AfterCopy();
    } catch (...) {
        CancelAll();
        throw;
    }
}

void TDM_Extend::TransferDetailsToNew(const QString& sourceDatabase)
{
    // AppendFromSource reads SourceDatabase, and the inherited call that also sets it comes only
    // after this loop.
    SourceDatabase = sourceDatabase;
    for (int tag : {1, 0})
        for (TTableCopy* e : Extensions)
            if (e->property("Tag").toInt() == tag) AppendFromSource(*e);
    TDM_Main::TransferDetailsToNew(sourceDatabase);
}
