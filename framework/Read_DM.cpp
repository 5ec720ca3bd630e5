/*
 * Feeds a list window and runs work over its rows. The constructor wires the query, its search
 * conditions and events; DM_FinEvCreate finishes the setup, after which the data sets can be
 * prepared and opened. Row actions pass from ForEachRecord or ForEachSelected through RunRows to
 * ProcessRecord, with the user's row put back afterwards. Printing and key collection share
 * KeyList and KeyFilterActive, which the query's record filter reads for each row it tests.
 */
#include "framework/Read_DM.h"
#include "core/Konstanty.h"
#include "framework/Report_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/Waiting_f.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"

TDM_Read::TDM_Read(QObject* owner) : QObject(owner)
{
    Q_Read = new TFilterQuery(this, QStringLiteral("Q_Read"));
    Q_Read->SetDatabaseName(QStringLiteral("Data"));
    Q_Read->OnFilterRecord = [this](TDataSet& ds, bool& accept) { Q_ReadFilterRecord(ds, accept); };
    Q_Read->OnEndNewFilter = [this](TFilterStatement&, QString& sql) { Q_ReadEndNewFilter(sql); };
    DS_Read = new TDataSource(this, Q_Read);
    DS_Read->setObjectName(QStringLiteral("DS_Read"));
    Sc_Read = new TSearchConditions(this);
    Sc_Read->setObjectName(QStringLiteral("Sc_Read"));
    ScSQLA_Read = new TSearchCondSQLAdaptor(this);
    ScSQLA_Read->setObjectName(QStringLiteral("ScSQLA_Read"));
    ScSQLA_Read->SetSearchConditions(Sc_Read);
    ScSQLA_Read->FilterQuery = Q_Read;
}

TDM_Read::~TDM_Read() { DM_FinEvDestroy(); }

// Kept apart from the constructor because CollectDetails is virtual: called during construction,
// it would not reach a descendant's version.
void TDM_Read::DM_FinEvCreate()
{
    Created = true;
    // a creator that gave the module a connection of its own ("data1", ...) keeps it
    if (ModuleDatabaseName.isEmpty()) ModuleDatabaseName = Q_Read->DatabaseName();
    // Emptied first so that a second run does not list the same details twice.
    Details.clear();
    CollectDetails();
    KeyFilterActive = false;
    Sc_Read->SetActive(true);
    KeepControlsEnabled = false;
}

void TDM_Read::DM_FinEvDestroy()
{
    // Descendants close their own tables in their destructors; here the list and details.
    try {
        // An exception leaving a destructor would end the program, so failures to close are
        // dropped.
        TDM_Read::CloseDatasets(false);
    } catch (...) {
    }
    Details.clear();
}

bool TDM_Read::CanModify() { return AccessRights().GetAccess(AccessObject) == 0; }

void TDM_Read::CollectDetails()
{
    // Only direct children that hang on a master data set count as details; other table copies are
    // neither opened nor closed with the list.
    for (TTableCopy* t : findChildren<TTableCopy*>(QString(), Qt::FindDirectChildrenOnly))
        if (t->MasterSource() && t->MasterSource()->DataSet())
            Details.append(t);
}

bool TDM_Read::ProcessRecord(const TRowAction& action)
{
    // An action that leaves stop alone lets the run go on; true makes RunRows break off.
    bool stop = false;
    action(stop);
    return stop;
}

void TDM_Read::OpenDetails(bool enable)
{
    for (TDataSet* d : Details) {
        if (auto* t = qobject_cast<TDBDataSet*>(d); t && !t->Active())
            OpenDataSet(*t);
        // Balances the DisableControls of CloseDetails(true), also for details that were already
        // open.
        if (enable) d->EnableControls();
    }
}

void TDM_Read::CloseDetails(bool disable)
{
    for (TDataSet* d : Details) {
        if (disable) d->DisableControls();
        // Must come before Close, as the values are saved only from a table that is still active.
        if (auto* t = qobject_cast<TTableCopy*>(d); t && t->Active())
            t->SaveRepeatValues();
        d->Close();
    }
}

void TDM_Read::DrawFieldCell(TField*, QFont&, QColor&, QColor&) {}

void TDM_Read::DisableControls() { Q_Read->DisableControls(); }
void TDM_Read::EnableControls() { Q_Read->EnableControls(); }

void TDM_Read::SetKeyFilter(QStringList* keyList)
{
    // A list already in place wins and the new one is ignored. The caller keeps ownership, so its
    // list must outlive the filter.
    if (KeyList) return;
    KeyList = keyList;
    KeyFilterActive = true;
    Q_Read->SetFiltered(false);
    Q_Read->SetFiltered(true);
}

void TDM_Read::SetOrderBy(const QString& orderList) { Q_Read->ReplaceOrderBy(orderList); }
void TDM_Read::ClearOrderBy() { Q_Read->RestoreOrderBy(); }

bool TDM_Read::LocateKey(const QVariant& keyValues)
{
    // Takes one value for a single key column, or a list in the order of the key names for
    // several. The query must be open, since strIndFieldNames throws otherwise.
    return Q_Read->Locate(Q_Read->strIndFieldNames(), keyValues);
}

QString TDM_Read::GetKeyValues() { return Q_Read->strIndFieldValues(); }

void TDM_Read::CloseRead(bool disable)
{
    if (disable) Q_Read->DisableControls();
    Q_Read->Close();
}

void TDM_Read::PrepareRead(bool enable)
{
    // The connection is set only while the query is closed; an open one keeps the database and
    // engine it runs on.
    if (!Q_Read->Active()) {
        Q_Read->SetDatabaseName(ModuleDatabaseName);
        if (Engine) Q_Read->SetEngine(Engine);
    }
    Q_Read->StoreBaseSQL();
    if (enable) Q_Read->EnableControls();
}

void TDM_Read::PrepareDataSet(TDBDataSet& dataSet)
{
    if (dataSet.Active()) return;
    dataSet.SetDatabaseName(TDBDataSet::ResolveDatabaseName(dataSet.DatabaseName(), ModuleDatabaseName));
    if (Engine) dataSet.SetEngine(Engine);
}

void TDM_Read::OpenDataSet(TDBDataSet& dataSet)
{
    PrepareDataSet(dataSet);
    dataSet.Open();
}

engine::Database& TDM_Read::ModuleDatabase() const
{
    return (Engine ? *Engine : engine::Engine::Default()).GetDatabase(ModuleDatabaseName);
}

// Readies the list query without opening it, while the details are really opened. PrintReport and
// RefreshRead open the list query themselves.
void TDM_Read::OpenDatasets(bool enable)
{
    PrepareRead(enable);
    OpenDetails(enable);
}

void TDM_Read::CloseDatasets(bool disable)
{
    CloseRead(disable);
    CloseDetails(disable);
}

namespace {
// Keeps a data set's current row (and, when asked, its controls disabled) while it lives.
class TKeepRow {
public:
    TKeepRow(TDataSet& ds, bool disableControls) : Ds(ds), Disabled(disableControls)
    {
        if (Disabled) Ds.DisableControls();
        Bm = Ds.GetBookmark();
    }
    // The row goes back before the controls come on, so the window does not show the rows passed
    // on the way. The action may have removed the row, hence the validity test, and errors are
    // dropped because this can run while another exception is passing.
    ~TKeepRow()
    {
        try { if (!Bm.isEmpty() && Ds.BookmarkValid(Bm)) Ds.GotoBookmark(Bm); } catch (...) {}
        if (Disabled) Ds.EnableControls();
    }
    TKeepRow(const TKeepRow&) = delete;
    TKeepRow& operator=(const TKeepRow&) = delete;
private:
    TDataSet& Ds;
    bool Disabled;
    TBookmark Bm;
};
} // namespace

void TDM_Read::ProcessCurrent(const TRowAction& action)
{
    // With one row there is nothing to stop, so the result of ProcessRecord is not used.
    TKeepRow keep(*Q_Read, true);
    ProcessRecord(action);
}

// Runs the action from the current row on, with the progress window, until next() fails.
void TDM_Read::RunRows(int count, const TRowAction& action, const std::function<bool()>& next)
{
    TfrmWaiting* w = GetWaitingForm();
    // Releases the progress window on every way out, a throwing action included.
    struct Rel { ~Rel() { ReleaseWaitingForm(); } } rel;
    w->Start(count, QString::fromUtf8(SActionRunning));
    // The first row must already be current, as the action runs before next() is asked. Three rows
    // give three actions, three steps and three next() calls, the last returning false.
    do {
        if (ProcessRecord(action)) break;
        w->Step();
    } while (next());
}

void TDM_Read::ForEachSelected(const TRowAction& action)
{
    const int n = Selection ? Selection->Count() : 0;
    if (n == 0) {
        ProcessCurrent(action);
        return;
    }
    if (n == 1) {
        // The move comes before ProcessCurrent notes its row, so the list ends on the selected row
        // and not on the one that was current before.
        Q_Read->GotoBookmark((*Selection)[0]);
        ProcessCurrent(action);
        return;
    }
    // A copy, so an action that changes the selection does not disturb the run.
    const QList<TBookmark> rows = Selection->List();
    TKeepRow keep(*Q_Read, true);
    int i = 0;
    Q_Read->GotoBookmark(rows[0]);
    RunRows(int(rows.size()), action, [&] {
        // Row 0 is already current. With three rows, i becomes 1 and 2 for the moves and 3 ends
        // the run.
        if (++i >= rows.size()) return false;
        Q_Read->GotoBookmark(rows[i]);
        return true;
    });
}

void TDM_Read::ForEachRecord(const TRowAction& action)
{
    // A selection narrows the run to its rows; only without one is the whole list walked.
    if (Selection && Selection->Count() > 0) {
        ForEachSelected(action);
        return;
    }
    TKeepRow keep(*Q_Read, !KeepControlsEnabled);
    Q_Read->First();
    // RunRows would call the action once even with no row, so an empty list ends here.
    if (Q_Read->Eof()) return;
    RunRows(Q_Read->RecordCount(), action, [&] {
        Q_Read->Next();
        return !Q_Read->Eof();
    });
}

void TDM_Read::ExportAll(TDataSet& source, const TRowAction& copy)
{
    // Walks the whole source whatever is selected and leaves its controls as they are.
    TKeepRow keep(source, false);
    source.First();
    if (source.Eof()) return;
    RunRows(source.RecordCount(), copy, [&] {
        source.Next();
        return !source.Eof();
    });
}

void TDM_Read::AddKeyToList(bool& stop)
{
    stop = false;
    if (KeyList) KeyList->append(Q_Read->strIndFieldValues());
}

void TDM_Read::GetSelectedKeys(QStringList& keys, bool onlyWhenSelected)
{
    Q_Read->DisableControls();
    struct E { TDM_Read* m; ~E() { m->Q_Read->EnableControls(); } } enable{this};
    const QString current = Q_Read->IsEmpty() ? QString() : Q_Read->strIndFieldValues();
    // KeyList is about to point to an empty list; with the filter still active, rows would be
    // tested against it and rejected.
    KeyFilterActive = false;
    // With onlyWhenSelected and nothing selected, keys stays as the caller passed it. Without the
    // flag, an empty selection means every row of the list.
    if (Selection && (!onlyWhenSelected || Selection->Count() > 0)) {
        QStringList fresh;
        // The outer list comes back on success and on failure alike, since fresh dies with this
        // block and KeyList must not point to it.
        QStringList* saved = KeyList;
        KeyList = &fresh;
        try {
            ForEachRecord([this](bool& stop) { AddKeyToList(stop); });
        } catch (...) {
            KeyList = saved;
            throw;
        }
        KeyList = saved;
        keys = fresh;
    }
    // A key of several columns is split again: "12;3" is looked up as the list 12, 3, and "12" as
    // a single value. Not finding the row is no error.
    try { if (!current.isEmpty()) LocateKey(current.split(';').size() > 1 ? QVariant(current.split(';')) : QVariant(current)); } catch (...) {}
}

void TDM_Read::SelectAll()
{
    if (!Selection) return;
    // Clearing is what makes ForEachRecord walk the whole list; with rows still selected it would
    // visit just those.
    Selection->Clear();
    ForEachRecord([this](bool& stop) {
        stop = false;
        Selection->Select(Q_Read->GetBookmark(), true);
    });
}

void TDM_Read::Q_ReadFilterRecord(TDataSet&, bool& accept)
{
    // Keys are compared as text in the form strIndFieldValues gives, so "12;3" admits only a row
    // whose key columns read 12 and 3. An active filter with an empty list admits nothing.
    accept = !KeyFilterActive || !KeyList || KeyList->contains(Q_Read->strIndFieldValues());
}

void TDM_Read::PrintReport(TDM_Report& report, const QString& reportName, bool list, const QStringList* params)
{
    // The key of the current row can be read only from an open query.
    if (!Q_Read->Active()) Q_Read->Open();
    const QString current = Q_Read->IsEmpty() ? QString() : Q_Read->strIndFieldValues();
    Q_Read->DisableControls();
    bool enabled = false;
    QStringList* ownList = nullptr;
    bool switchedFilter = false;
    // Runs once, after success or failure. The list and flag are reset before filtering is
    // switched, so the rows hidden for the report return, and filtering ends on only if it was on
    // before.
    auto cleanup = [&] {
        if (!enabled) Q_Read->EnableControls();
        if (ownList) {
            KeyList = nullptr;
            delete ownList;
            ownList = nullptr;
            KeyFilterActive = false;
            Q_Read->SetFiltered(false);
            if (!switchedFilter) Q_Read->SetFiltered(true);
        }
        try {
            if (!current.isEmpty()) Q_Read->Locate(Q_Read->strIndFieldNames(), current.contains(';') ? QVariant(current.split(';')) : QVariant(current));
        } catch (...) {}
    };
    try {
        // A key filter already in force decides the rows, and no list is made here.
        if (!KeyFilterActive) {
            QStringList keys;
            bool filter = false;
            if (Selection) {
                const int n = Selection->Count();
                // A list report with no row or one row selected covers the whole list, and with
                // two or more just those. A document report takes the selected rows, or the
                // current one when none is selected.
                if (!(list && n < 2)) {
                    filter = true;
                    if (n == 0) {
                        if (!current.isEmpty()) keys << current;
                    } else {
                        for (const TBookmark& b : Selection->List()) {
                            Q_Read->GotoBookmark(b);
                            keys << Q_Read->strIndFieldValues();
                        }
                    }
                }
            } else if (!list) {
                filter = true;
                if (!current.isEmpty()) keys << current;
            }
            if (filter) {
                ownList = new QStringList(keys);
                KeyList = ownList;
                KeyFilterActive = true;
                // Noted before the switch below, for cleanup needs the earlier state.
                switchedFilter = !Q_Read->Filtered();
                Q_Read->SetFiltered(false); // the filter runs again with the new list
                Q_Read->SetFiltered(true);
            }
        }
        BeforePrint();
        report.SetDataModule(this);
        report.SetParameters(params);
        Q_Read->EnableControls();
        // Tells cleanup that the DisableControls above is already balanced.
        enabled = true;
        // AfterPrint follows Execute even when it throws, so what BeforePrint set up can be
        // undone.
        try {
            report.Execute(reportName, list);
        } catch (...) {
            AfterPrint();
            throw;
        }
        AfterPrint();
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

void TDM_Read::Print(const QString& reportName, bool list, const QStringList* params)
{
    std::unique_ptr<TDM_Report> report = CreateReportModule(*this);
    PrintReport(*report, reportName, list, params);
}

void TDM_Read::PrintDefault(bool list, const QStringList* params)
{
    Print(list ? GetListReportName() : GetDocumentReportName(), list, params);
}

void TDM_Read::Export(const QString& directory, const QString& fileName, int)
{
    std::unique_ptr<IExportModule> ex = CreateExportModule(*this);
    ex->SetTarget(directory, fileName);
    ex->SetSource(Q_Read);
    // The target must exist before the first row is copied. A selection limits the export to its
    // rows.
    ex->CreateTarget();
    ForEachRecord([&](bool& stop) { ex->CopyRecord(stop); });
}

void TDM_Read::RefreshRead()
{
    Q_Read->DisableControls();
    struct E { TDM_Read* m; ~E() { m->Q_Read->EnableControls(); } } enable{this};
    // A closed query has no row to return to, but it is opened below all the same.
    const TBookmark bm = Q_Read->Active() ? Q_Read->GetBookmark() : TBookmark();
    Q_Read->Close();
    Q_Read->Open();
    if (!Q_Read->IsEmpty() && !bm.isEmpty()) {
        try { if (Q_Read->BookmarkValid(bm)) Q_Read->GotoBookmark(bm); } catch (...) {}
    }
    try { if (Selection) Selection->Clear(); } catch (...) {}
}

TTable* NewConditionTable(TDM_Read& list, const QString& name, const QString& table, const QString& database,
                          const QString& alias, std::initializer_list<FieldSpec> fields,
                          std::initializer_list<std::pair<const char*, const char*>> labels)
{
    auto* t = new TTable(&list, name, table);
    // Case counts in this test: only "DATA" in capitals leaves the table's database name unset.
    if (database != QLatin1String("DATA")) t->SetDatabaseName(database);
    t->SetReadOnly(true);
    t->AddFields(fields);
    // Labels are looked up by field name, so the fields must have been added before.
    for (const auto& [field, label] : labels) t->FieldByName(QString::fromLatin1(field)).SetDisplayLabel(QString::fromUtf8(label));
    list.Q_Read->SetConditionMaster(t);
    list.Q_Read->ConditionMasterAlias = alias;
    BindOwnerTables(*list.ScSQLA_Read, &list);
    return t;
}
