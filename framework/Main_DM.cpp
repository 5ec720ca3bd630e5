/*
 * Runs the record operations of a document, a master table with its details, and keeps the master
 * and the read list on the same row. Insert, edit and copy start a transaction if none is active
 * and leave it open; PostRecord commits it and CancelRecord rolls it back. Operation tells which
 * step the record is in, NewKey carries the new number to the new-record handler, and OldKey
 * carries the copied record's key to the copying of details. ProcessRecord instead gives a single
 * record action a transaction of its own.
 */
#include "framework/Main_DM.h"
#include "core/Konstanty.h"
#include "core/WorkingDate.h"
#include "framework/DataUtils.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include <QColor>
#include "platform/Clock.h"

namespace {
// A single value becomes a list of one, so keys of one field and of several take the same path to
// FindKey.
QVariantList AsList(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList{v};
}
// For messages: the key values 2004 and 15 give "2004;15".
QString KeyText(const QVariant& v)
{
    QStringList parts;
    for (const QVariant& x : AsList(v)) parts << x.toString();
    return parts.join(';');
}
} // namespace

TDM_Main::TDM_Main(QObject* owner) : TDM_Read(owner)
{
    T_Master = new TTableCopy(this, QStringLiteral("T_Master"), QStringLiteral("Master.DB"));
    T_Master->SetDatabaseName(QStringLiteral("data"));
    // The handlers go through lambdas to methods of this object, so a descendant's override of
    // T_MasterAfterPost or T_MasterBeforeDelete is the one that runs.
    T_Master->BeforePost = [this](TDataSet& ds) { T_MasterBeforePost(ds); };
    T_Master->AfterPost = [this](TDataSet& ds) { T_MasterAfterPost(ds); };
    T_Master->BeforeDelete = [this](TDataSet& ds) { T_MasterBeforeDelete(ds); };
    T_Master->OnNewRecord = [this](TDataSet& ds) { T_MasterNewRecord(ds); };
    DS_Master = new TDataSource(this, T_Master);
    DS_Master->setObjectName(QStringLiteral("DS_Master"));
    DS_Master->AutoEdit = false;
    SimpleBatchMove = new TSimpleBMove(this);
    SimpleBatchMove->setObjectName(QStringLiteral("SimpleBatchMove"));
    SimpleBatchMove->DestDB = QStringLiteral("data");
    T_ReadDetail = new TTable(this, QStringLiteral("T_ReadDetail"));
    T_ReadDetail->SetDatabaseName(QStringLiteral("Data"));
    T_ReadDetail->SetReadOnly(true);
    DS_ReadDetail = new TDataSource(this, T_ReadDetail);
    DS_ReadDetail->setObjectName(QStringLiteral("DS_ReadDetail"));
    DS_ReadDetail->AutoEdit = false;
    Q_Read->SetConditionMaster(T_Master);
}

TDM_Main::~TDM_Main()
{
    // In a destructor calls no longer reach descendants, so a descendant with further tables must
    // close them in its own. Exceptions are dropped, as one leaving a destructor would end the
    // program.
    try {
        TDM_Read::CloseRead(false);
        TDM_Main::CloseMaster(false);
    } catch (...) {
    }
}

void TDM_Main::DM_FinEvCreate()
{
    UseTransactions = true;
    AccessObject = -1;
    IsOpen = false;
    TDM_Read::DM_FinEvCreate();
    TransactionPerRecord = true;
    TField* d = T_Master->FindField(QStringLiteral("Datum"));
    // A "Datum" of another type is ignored. Without a date field the master's checks for a closed
    // period let the record through.
    MasterDateField = d && d->DataType() == TFieldType::Date ? d : nullptr;
    d = Q_Read->FindField(QStringLiteral("Datum"));
    ReadDateField = d && d->DataType() == TFieldType::Date ? d : nullptr;
    ScSQLA_Read->BaseDateTime = GetWorkingDate();
}

void TDM_Main::CollectDetails()
{
    for (TTableCopy* t : findChildren<TTableCopy*>(QString(), Qt::FindDirectChildrenOnly))
        if (t != T_Master && t->MasterSource())
            Details.append(t);
}

TDrawFieldCellEvent TDM_Main::GetDrawFieldCellEvent()
{
    return [this](TField* f, QFont& font, QColor& color, QColor& back) { DrawFieldCell(f, font, color, back); };
}

bool TDM_Main::InTransaction() const { return ModuleDatabase().InTransaction(); }

// A transaction already running is joined, so a later PostRecord or rollback ends that one as a
// whole.
void TDM_Main::StartTransactionIfNone()
{
    if (UseTransactions && !InTransaction())
        ModuleDatabase().StartTransaction();
}

void TDM_Main::RollbackIfActive()
{
    if (!UseTransactions) return;
    engine::Database& db = ModuleDatabase();
    if (!db.InTransaction()) return;
    db.Rollback();
    ReadRowsAgain();
}

void TDM_Main::ReadRowsAgain()
{
    // What a rollback removed must not stay in the loaded rows.
    try {
        // Tables in edit or insert are skipped, so callers cancel before they roll back. Errors
        // are dropped, because this often runs while another failure is being handled and must not
        // replace it.
        if (T_Master->Active() && T_Master->State() == dsBrowse) T_Master->Refresh();
        for (TDataSet* d : Details)
            if (d->Active() && d->State() == dsBrowse) d->Refresh();
    } catch (...) {
    }
}

// With both flags on, each record is committed by itself: when the third of five fails, the first
// two stay done. The answer is the action's own wish to stop.
bool TDM_Main::ProcessRecord(const TRowAction& action)
{
    if (!(TransactionPerRecord && UseTransactions))
        return TDM_Read::ProcessRecord(action);
    ModuleDatabase().StartTransaction();
    bool stop = false;
    try {
        action(stop);
    } catch (...) {
        // The master must be back in browse state before the rollback, or ReadRowsAgain would pass
        // it over.
        if (T_Master->State() == dsEdit || T_Master->State() == dsInsert) {
            try { T_Master->Cancel(); } catch (...) {}
        }
        RollbackIfActive();
        throw;
    }
    ModuleDatabase().Commit();
    return stop;
}

void TDM_Main::PrintReport(TDM_Report& report, const QString& reportName, bool list, const QStringList* params)
{
    OpenMaster(false);
    // While the flag is off, ProcessRecord hands the records to the inherited version without a
    // transaction for each. The local object turns it on again also when the report throws.
    TransactionPerRecord = false;
    struct R { TDM_Main* m; ~R() { m->TransactionPerRecord = true; } } restore{this};
    TDM_Read::PrintReport(report, reportName, list, params);
}

void TDM_Main::DrawFieldCell(TField*, QFont&, QColor& fontColor, QColor&)
{
    if (!IsReadRecordAccessible())
        fontColor = QColor(Qt::gray);
}

void TDM_Main::CreateTables()
{
    PrepareDataSet(*T_Master);
    T_Master->CreateTable(SplitFieldNames(T_Master->IndexFieldNames()));
    CreateDetailTables();
}

void TDM_Main::CreateDetailTables()
{
    for (TDataSet* d : Details)
        if (auto* t = qobject_cast<TTable*>(d)) {
            PrepareDataSet(*t);
            t->CreateTable(SplitFieldNames(t->IndexFieldNames()));
        }
}

void TDM_Main::OpenDatasets(bool enable)
{
    PrepareRead(enable);
    IsOpen = true;
}

void TDM_Main::CloseDatasets(bool disable)
{
    if (!IsOpen) return;
    CloseRead(disable);
    CloseMaster(disable);
}

void TDM_Main::RefreshRead()
{
    TDM_Read::RefreshRead();
    // Reading the list again can lose its place, so it is brought back to the master's row.
    if (T_Master->Active())
        LocateReadOnMaster();
}

bool TDM_Main::IsRecordAccessible()
{
    if (!MasterDateField || MasterDateField->IsNull()) return true;
    return AccessRights().IsDocumentDateOpen(MasterDateField->AsDate());
}

bool TDM_Main::IsReadRecordAccessible()
{
    TField* f = ReadDateField;
    // The query may have had no such field when the module was set up, so an open query is asked
    // again. A field found this way may also be a DateTime, unlike ReadDateField. No date means
    // accessible.
    if (!f && Q_Read->Active()) {
        f = Q_Read->FindField(QStringLiteral("Datum"));
        if (f && f->DataType() != TFieldType::Date && f->DataType() != TFieldType::DateTime) f = nullptr;
    }
    if (!f || !Q_Read->Active() || f->IsNull()) return true;
    return AccessRights().IsDocumentDateOpen(f->AsDate());
}

void TDM_Main::CheckClosedPeriod()
{
    if (MasterDateField && !MasterDateField->IsNull())
        AccessRights().ValidateDocumentDate(MasterDateField->AsDate());
}

// Builds the next free key as series plus a number padded to NumberWidth. The quick way takes the
// highest key when the row count shows no gap below it, first by an SQL query and then on the
// re-read table; otherwise the rows are walked for the first gap. It moves the master's cursor and
// may change prefix, which is the caller's own variable. Width 0 means no automatic numbers, and
// the result is empty.
QString TDM_Main::GetNewDocumentNumber(QString& prefix)
{
    if (NumberWidth == 0) return {};
    TField* keyField = T_Master->Fields(0);
    QString series;
    if (!prefix.isEmpty()) {
        QString letters = prefix;
        // The letters come from the last row, not from prefix, since the second letter may have
        // moved on earlier. With letters "MO" and a period description "2004" the series is
        // "MO-04".
        if (!T_Master->IsEmpty()) {
            T_Master->Last();
            letters = keyField->AsString().left(prefix.size());
        }
        series = letters + QLatin1Char('-') + CurrentPeriodDescription().mid(2, 2);
    }
    // With series "MO-04" and width 4, number 18 gives "MO-040018".
    const auto build = [&](qint64 n) { return series + QStringLiteral("%1").arg(n, NumberWidth, 10, QLatin1Char('0')); };
    // A string key counts only in its full width: a short hand-typed key ("01", "MO-04002")
    // sorts after the full ones and would hide the highest number.
    const bool stringKey = keyField->DataType() == TFieldType::String;
    const auto fullWidth = [&](const QString& key) { return !stringKey || key.size() == series.size() + NumberWidth; };
    // Numbers 1..N without a gap: the last + 1 (after 9999 the second letter moves on).
    const auto next = [&](const QString& last, qint64 count, QString& out) {
        bool ok = false;
        const qint64 n = last.mid(series.size()).toLongLong(&ok);
        // Fewer rows than the highest number means a gap: "MO-040017" with 15 rows is refused,
        // with 17 rows it leads to 18.
        if (!ok || !fullWidth(last) || count < n) return false;
        qint64 following = n + 1;
        // At width 4, 9999 is followed by 10000, which has five digits: "MO" becomes "MP" and the
        // number starts again at 1, giving "MP-040001". Without a prefix the key simply grows a
        // digit.
        if (QString::number(following).size() > NumberWidth && !prefix.isEmpty()) {
            const QChar moved(series.at(1).unicode() + 1);
            if (prefix.size() > 1) prefix[1] = moved;
            series[1] = moved;
            following = 1;
        }
        out = build(following);
        return true;
    };
    // The quick path asks the table itself, so the whole table need not be read again.
    if (T_Master->Active()) {
        const QString name = keyField->FieldName();
        // INDEX is a reserved word in SQL, so a field of that name needs quotes.
        const QString key = name.compare(QLatin1String("Index"), Qt::CaseInsensitive) == 0 ? QLatin1Char('"') + name + QLatin1Char('"') : name;
        QString sql = QStringLiteral("SELECT COUNT(*), MAX(%1) FROM %2").arg(key, engine::PlainTableName(T_Master->TableName()));
        engine::ParamList params;
        if (!prefix.isEmpty()) {
            sql += QStringLiteral(" WHERE %1 LIKE :Series").arg(key);
            params.append({QStringLiteral("Series"), series + QLatin1Char('%')});
        }
        engine::Cursor c = T_Master->Database().Query(sql, params);
        QString out;
        // With no rows MAX is null, and the slower way below decides.
        if (c.Next() && !c.IsNull(1) && next(c.Text(1), c.Int(0), out)) return out;
    }
    const QString savedFilter = T_Master->Filter();
    const bool savedFiltered = T_Master->Filtered();
    // Puts the caller's filter back on every way out, exceptions included. Filtering is off while
    // the text changes.
    struct R {
        TTableCopy* t; QString f; bool on;
        ~R() { try { t->SetFiltered(false); t->SetFilter(f); t->SetFiltered(on); } catch (...) {} }
    } restore{T_Master, savedFilter, savedFiltered};
    T_Master->Refresh();
    T_Master->SetFiltered(false);
    if (!prefix.isEmpty()) {
        T_Master->SetFilter(QStringLiteral("%1='%2*'").arg(keyField->FieldName(), series));
        T_Master->SetFiltered(true);
    }
    if (!T_Master->IsEmpty()) {
        T_Master->Last();
        QString out;
        if (next(keyField->AsString(), T_Master->RecordCount(), out)) return out;
    }
    // Gap search.
    T_Master->DisableControls();
    struct E { TTableCopy* t; ~E() { t->EnableControls(); } } enable{T_Master};
    qint64 prev = 0;
    // Relies on the rows coming in ascending key order. Numbers 1, 2, 4 give 3, because 4 is
    // greater than 2 + 1; without a gap the result is the last + 1, and with no usable key it is
    // 1.
    for (T_Master->First(); !T_Master->Eof(); T_Master->Next()) {
        const QString key = keyField->AsString();
        if (!fullWidth(key)) continue;
        bool ok = false;
        const qint64 n = key.mid(series.size()).toLongLong(&ok);
        if (!ok) continue;
        if (n > prev + 1) return build(prev + 1);
        prev = n;
    }
    return build(prev + 1);
}

void TDM_Main::InsertRecord()
{
    BeforeInsert();
    Operation = opInsert;
    OpenMaster(false);
    try {
        // The search for a number moves the master's cursor, so it is finished before Insert,
        // whose new-record handler needs NewKey.
        NewKey = GetNewDocumentNumber(DocumentPrefix);
        StartTransactionIfNone();
        T_Master->Insert();
        AfterInsert();
    } catch (...) {
        if (T_Master->State() == dsInsert) {
            try { T_Master->Cancel(); } catch (...) {}
        }
        RollbackIfActive();
        throw;
    }
}

// Edits the row the master already stands on, so the caller must position it first. Operation is
// set before Edit because a descendant's handler of that event may depend on it.
void TDM_Main::EditRecord()
{
    Operation = opEdit;
    OpenMaster(false);
    try {
        // The edit should start from the stored values, not from rows loaded earlier.
        T_Master->Refresh();
        for (TDataSet* d : Details) d->Refresh();
        StartTransactionIfNone();
        T_Master->Edit();
    } catch (...) {
        // Also a failure of a descendant's step ends the transaction: nothing is left open.
        if (T_Master->State() == dsEdit) {
            try { T_Master->Cancel(); } catch (...) {}
        }
        RollbackIfActive();
        throw;
    }
}

void TDM_Main::EditCurrent()
{
    OpenMaster(false);
    SyncMasterToRead();
    BeforeEdit();
    EditRecord();
    try {
        // EditRecord has already cleaned up after its own failures; this covers a failure once the
        // edit and its transaction are open.
        AfterEdit();
    } catch (...) {
        try { T_Master->Cancel(); } catch (...) {}
        RollbackIfActive();
        throw;
    }
}

void TDM_Main::PostRecord()
{
    // a flag of a transaction before the document's is no answer about this one
    const bool inTransaction = InTransaction();
    try {
        BeforePost();
        if (T_Master->State() == dsEdit || T_Master->State() == dsInsert)
            T_Master->Post();
        try {
            // The master is already posted here. If a detail fails, it goes back to edit so the
            // document can be corrected and posted again in the same open transaction, unless the
            // engine has given that transaction up.
            PostDetails();
        } catch (...) {
            if (T_Master->State() == dsBrowse && !(inTransaction && TransactionGivenUp())) {
                try { T_Master->Edit(); } catch (...) {}
            }
            throw;
        }
        if (UseTransactions && InTransaction())
            ModuleDatabase().Commit();
    } catch (...) {
        if (inTransaction) DocumentGivenUp();
        throw;
    }
    // Reached only after the commit, so what AfterPost does is no longer part of that transaction.
    Operation = opPosted;
    AfterPost();
}

bool TDM_Main::TransactionGivenUp() const { return UseTransactions && ModuleDatabase().TransactionGivenUp(); }

// Tells whether the engine gave the transaction up, and if so ends the document as cancelled. Once
// Operation is opCancelled a repeated call only answers true.
bool TDM_Main::DocumentGivenUp()
{
    if (!TransactionGivenUp()) return false;
    if (Operation == opCancelled) return true;
    // nothing is left to post: the edits end and the rows are read as the engine left them
    for (TDataSet* d : Details)
        if (d->State() == dsEdit || d->State() == dsInsert) {
            try { d->Cancel(); } catch (...) {}
        }
    if (T_Master->State() == dsEdit || T_Master->State() == dsInsert) {
        try { T_Master->Cancel(); } catch (...) {}
    }
    Operation = opCancelled;
    ReadRowsAgain();
    return true;
}

void TDM_Main::CancelRecord()
{
    // A failing cancel must not leave the transaction open, so the error is kept until the
    // rollback is done. Operation then stays unchanged.
    std::exception_ptr failure;
    try {
        T_Master->Cancel();
    } catch (...) {
        failure = std::current_exception();
    }
    RollbackIfActive();
    if (failure) std::rethrow_exception(failure);
    Operation = opCancelled;
}

void TDM_Main::BeginCopy()
{
    OpenMaster(false);
    BeforeCopy();
    Operation = opCopy;
    QString key;
    if (OnCopyKey) OnCopyKey(key);
    // The handler may supply the key; a number is generated only when it leaves the key empty.
    if (key.isEmpty()) key = GetNewDocumentNumber(DocumentPrefix);
    NewKey = key;
    // The number search may have moved the master, so it is put on the row to copy only now, and
    // OldKey is read from there.
    SyncMasterToRead();
    OldKey = MasterIndexValues();
    StartTransactionIfNone();
}

void TDM_Main::CopyRecord()
{
    BeginCopy();
    try {
        T_Master->CopyRecord();
        // The copied master is stored under its new key before the detail rows are added to it.
        PostInsertedMaster();
        CopyDetailsOfOldKey();
        AfterCopy();
    } catch (...) {
        try { T_Master->Cancel(); } catch (...) {}
        RollbackIfActive();
        throw;
    }
}

void TDM_Main::CopyDetailsOfOldKey()
{
    for (TDataSet* d : Details) {
        auto* t = qobject_cast<TTableCopy*>(d);
        if (!t) continue;
        auto* pay = qobject_cast<TPayments*>(t);
        const bool sync = pay && pay->GetSynchronize();
        // Synchronizing is off while payments are copied in a batch; the previous setting returns
        // on success and on failure.
        if (pay) pay->SetSynchronize(false);
        try {
            t->CopyRecordsInBatch(OldKey);
        } catch (...) {
            if (t->State() == dsInsert || t->State() == dsEdit) {
                try { t->Cancel(); } catch (...) {}
            }
            if (pay) pay->SetSynchronize(sync);
            throw;
        }
        if (pay) pay->SetSynchronize(sync);
    }
}

QVariantList TDM_Main::OldKeyList() const { return AsList(OldKey); }
QVariantList TDM_Main::MasterKeyList() const { return AsList(MasterIndexValues()); }

void TDM_Main::PostInsertedMaster()
{
    // Stores the new row yet leaves it open for further changes. In another state nothing happens.
    if (T_Master->State() == dsInsert) {
        T_Master->Post();
        T_Master->Edit();
    }
}

void TDM_Main::UpdateMasterRecord() { T_Master->UpdateRecord(); }

void TDM_Main::SyncMasterToRead() { GotoMaster(*Q_Read); }

void TDM_Main::OpenMaster(bool enable)
{
    if (!T_Master->Active()) {
        OpenDataSet(*T_Master);
        if (enable) T_Master->EnableControls();
    }
    // Called even when the master was already open, since a detail may still be closed.
    OpenDetails(enable);
}

void TDM_Main::CloseMaster(bool disable)
{
    if (!T_Master->Active()) return;
    // Details close before the master they are linked to, and the repeat values are saved while
    // its table is still open.
    CloseDetails(disable);
    T_Master->SaveRepeatValues();
    T_Master->Close();
}

void TDM_Main::DeleteRecordAction(bool& stop)
{
    SyncMasterToRead();
    DeleteRecord();
    stop = false;
}

// Acts on the master's current row and starts no transaction itself.
void TDM_Main::DeleteRecord()
{
    if (!IsRecordAccessible())
        throw Exception(Format(SRecordNotAccessible, T_Master->Fields(0)->AsString()));
    BeforeDelete();
    Operation = opDelete;
    T_Master->Delete();
    AfterDelete();
}

void TDM_Main::DeleteSelected()
{
    OpenMaster(false);
    Operation = opDelete;
    ForEachSelected([this](bool& stop) { DeleteRecordAction(stop); });
}

void TDM_Main::T_MasterBeforeDelete(TDataSet&)
{
    CheckClosedPeriod();
    // Details go from the last collected to the first. The loop takes the current row until none
    // is left, so an empty table is passed over. EAbort goes on unchanged, while other errors
    // become a message naming the table that holds the record.
    for (int i = int(Details.size()) - 1; i >= 0; --i) {
        TDataSet* d = Details[i];
        d->First();
        while (!d->IsEmpty()) {
            try {
                d->Delete();
            } catch (const EAbort&) {
                throw;
            } catch (const std::exception&) {
                auto* t = qobject_cast<TTable*>(d);
                throw Exception(Format(SRecordReferencedTable, t ? t->TableName() : d->objectName()));
            }
        }
    }
}

void TDM_Main::T_MasterNewRecord(TDataSet&)
{
    T_Master->Fields(0)->SetAsString(NewKey);
}

void TDM_Main::T_MasterBeforePost(TDataSet& ds)
{
    // The event comes first, so a date it fills in is checked against the closed period as well.
    if (BeforePostEvent) BeforePostEvent(ds);
    CheckClosedPeriod();
}

void TDM_Main::T_MasterAfterPost(TDataSet& ds)
{
    if (AfterPostEvent) AfterPostEvent(ds);
}

QVariant TDM_Main::MasterIndexValues() const
{
    QString names = T_Master->IndexFieldNames();
    // Without a named index the first field serves as the key.
    if (names.isEmpty()) names = T_Master->Fields(0)->FieldName();
    return T_Master->FieldValues(names);
}

QString TDM_Main::GetMasterKey() const
{
    const QList<TField*> f = T_Master->IndexFields();
    return f.isEmpty() ? QString() : f.first()->AsString();
}

bool TDM_Main::FindMasterKey(const QVariant& keyValues)
{
    BeforeFindKey();
    return T_Master->FindKey(AsList(keyValues));
}

void TDM_Main::DeleteByKey(const QVariant& keyValues)
{
    OpenMaster(false);
    // The open master is searched by the given key; the list's current row plays no part, unlike
    // in DeleteRecordAction.
    if (!FindMasterKey(keyValues))
        throw Exception(Format(SDocumentNumberNotFound, KeyText(keyValues)));
    DeleteRecord();
}

void TDM_Main::EditByKey(const QVariant& keyValues)
{
    OpenMaster(false);
    if (!FindMasterKey(keyValues))
        throw Exception(Format(SDocumentNumberNotFound, KeyText(keyValues)));
    EditRecord();
}

void TDM_Main::GotoMaster(TFilterQuery& query)
{
    QVariantList key;
    for (const QString& n : SplitFieldNames(query.strIndFieldNames()))
        key << query.FieldByName(n).Value();
    BeforeFindKey();
    // The loaded rows may be older than the list: look again after a re-read.
    if (!T_Master->IsEmpty() && T_Master->FindKey(key)) return;
    T_Master->Refresh();
    if (T_Master->IsEmpty()) return;
    if (!T_Master->FindKey(key)) {
        // The row is gone from the master but still in the list, so the list is read again before
        // the error is raised.
        query.Close();
        query.Open();
        throw Exception(QString::fromUtf8(SRecordAlreadyDeleted));
    }
}

void TDM_Main::LocateReadOnMaster()
{
    if (!Q_Read->Active() || Q_Read->IsEmpty() || T_Master->IsEmpty()) return;
    const QStringList names = SplitFieldNames(Q_Read->strIndFieldNames());
    const QList<TField*> idx = T_Master->IndexFields();
    // Compares by position: the first key field of the list with the first index field of the
    // master, and so on up to the shorter of the two.
    auto same = [&] {
        for (int i = 0; i < names.size() && i < idx.size(); ++i)
            if (Q_Read->FieldByName(names[i]).Value() != idx[i]->Value()) return false;
        return true;
    };
    // A list already in place is not moved. When no row matches, the scan leaves it at its end.
    if (same()) return;
    for (Q_Read->First(); !Q_Read->Eof(); Q_Read->Next())
        if (same()) return;
}

// Shows the rows of the given detail for the list's current row: the same table, index and master
// fields, but linked to DS_Read instead of the master. A null source just leaves the table closed.
void TDM_Main::SetReadDetail(TDataSource* source)
{
    T_ReadDetail->Close();
    auto* t = source ? qobject_cast<TTable*>(source->DataSet()) : nullptr;
    if (!t) return;
    T_ReadDetail->SetTableName(t->TableName());
    T_ReadDetail->SetIndexFieldNames(t->IndexFieldNames());
    T_ReadDetail->SetMasterSource(DS_Read);
    T_ReadDetail->SetMasterFields(t->MasterFields());
    OpenDataSet(*T_ReadDetail);
}

void TDM_Main::SetWorkingDate(const QDate& date)
{
    if (WorkingDate) WorkingDate->SetDate(date);
}

QDate TDM_Main::GetWorkingDate() const
{
    return WorkingDate ? WorkingDate->GetDate() : Today();
}

void TDM_Main::DateFieldSetText(TField& field, const QString& text)
{
    field.SetAsString(CompleteDate(text));
}

void TDM_Main::AppendFromSource(TTable& table)
{
    PrepareDataSet(table);
    SimpleBatchMove->Engine = Engine;
    // Both ends are given by database and table name, the same table name on each side. Mode is
    // not set here and stays as the caller left it.
    SimpleBatchMove->Source = nullptr;
    SimpleBatchMove->SourceDB = SourceDatabase;
    SimpleBatchMove->SourceTableName = table.TableName();
    SimpleBatchMove->Destination = nullptr;
    SimpleBatchMove->DestDB = TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName);
    SimpleBatchMove->DestTableName = table.TableName();
    SimpleBatchMove->Execute();
    // The rows were written past the open table, which must be read again to show them.
    if (table.Active()) table.Refresh();
}

void TDM_Main::TransferMasterToNew(const QString& sourceDatabase, const TInstanceParams*)
{
    SourceDatabase = sourceDatabase;
    // TransferDetailsToNew does not set the mode, so the master's transfer should come first.
    SimpleBatchMove->Mode = batAppend;
    AppendFromSource(*T_Master);
}

void TDM_Main::TransferDetailsToNew(const QString& sourceDatabase)
{
    SourceDatabase = sourceDatabase;
    for (TDataSet* d : Details)
        if (auto* t = qobject_cast<TTable*>(d)) AppendFromSource(*t);
}
