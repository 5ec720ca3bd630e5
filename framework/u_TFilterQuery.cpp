/*
 * Joins the filter statement to a live query: when the filter or the sort order changes, the query
 * is closed, given the new text and opened again with its parameter values kept. The adaptor
 * drives it through BeginNewFilter and EndNewFilter, and the latter reopens the query. The free
 * functions describe dataset fields and tables in the form the statement builder uses and find the
 * tables below an owner for the adaptor.
 */
#include "framework/u_TFilterQuery.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbExceptions.h"

TFilterQuery::TFilterQuery(QObject* owner, const QString& name) : TQuery(owner, name) {}
TFilterQuery::~TFilterQuery() = default;

void TFilterQuery::StoreBaseSQL()
{
    TFilterStatement::StoreBaseSQL(SQL());
}

// Text over 250 characters is cut once, at the first WHERE, else ON, else HAVING, because later
// matches overwrite pos. The + 1 leaves the blank on the first line: with " WHERE " at 120 that
// line has 121 characters.
QStringList TFilterQuery::SplitLines(const QString& sql)
{
    if (sql.size() <= 250)
        return {sql};
    int pos = -1;
    for (const char* key : {" HAVING ", " ON "}) {
        const int p = int(sql.indexOf(QLatin1String(key)));
        if (p >= 0) pos = p + 1;
    }
    const int w = int(sql.indexOf(QLatin1String(" WHERE ")));
    if (w >= 0) pos = w + 1;
    if (pos < 0)
        return {QString(), sql};
    return {sql.left(pos), sql.mid(pos)};
}

void TFilterQuery::ReopenWithSQL(bool current)
{
    const QString text = current ? CurrentSQL() : BaseSQL();
    DisableControls();
    try {
        // Values are saved by copy before the text changes and put back by name; the filter's
        // values follow, so they win where names meet.
        const QList<TParam> saved = TQuery::Params().List();
        Close();
        SetSQL(SplitLines(text));
        for (const TParam& p : saved)
            if (TParam* n = TQuery::Params().FindParam(p.Name)) *n = p;
        if (current)
            for (const TSqlParam& p : FilterParams())
                if (TParam* n = TQuery::Params().FindParam(p.Name)) n->Value = p.Value;
        Open();
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

void TFilterQuery::BeginNewFilter()
{
    // The master must be described before the base method runs, which hands it to the new
    // statement.
    if (FMaster)
        ConditionMaster = SqlTableOf(*FMaster);
    TFilterStatement::BeginNewFilter();
}

void TFilterQuery::EndNewFilter()
{
    TFilterStatement::EndNewFilter();
    ReopenWithSQL(true);
}

void TFilterQuery::SortBy(const QString& column)
{
    SetOrderField(column);
    ReopenWithSQL(true);
}

// The held OrderBy object marks that a replacement is in force; a second one is refused until
// RestoreOrderBy. If reopening fails, text and mark are both put back, so the call can be
// repeated.
void TFilterQuery::ReplaceOrderBy(const QString& orderList)
{
    if (OrderBy)
        throw EDatabaseError(QString::fromUtf8(FilterQueryText::OrderByExists));
    OrderBy = std::make_unique<TSQLOrderBy>();
    OrderBy->SetSQL(CurrentSQL());
    OrderBy->Replace(orderList);
    const QString saved = CurrentSQL();
    SetCurrentSQL(OrderBy->GetSQL());
    try {
        ReopenWithSQL(true);
    } catch (...) {
        SetCurrentSQL(saved);
        OrderBy.reset();
        throw;
    }
}

void TFilterQuery::RestoreOrderBy()
{
    if (!OrderBy)
        return;
    // Taken out of the member first, so a new replacement is possible even if reopening fails.
    std::unique_ptr<TSQLOrderBy> ob = std::move(OrderBy);
    ob->Restore();
    SetCurrentSQL(ob->GetSQL());
    ReopenWithSQL(true);
}

void TFilterQuery::DoAfterOpen()
{
    // The names are taken once and kept through later opens, at most IndFieldCount of them or as
    // many as there are fields.
    if (FIndNames.isEmpty())
        for (int i = 0; i < IndFieldCount && i < FieldCount(); ++i)
            FIndNames << Fields(i)->FieldName();
    TQuery::DoAfterOpen();
}

void TFilterQuery::CheckOpen() const
{
    if (!Active())
        throw EDatabaseError(QString::fromUtf8(FilterQueryText::NotOpen));
}

QString TFilterQuery::strIndFieldNames() const
{
    CheckOpen();
    return FIndNames.join(u';');
}

QString TFilterQuery::strIndFieldValues() const
{
    CheckOpen();
    QStringList values;
    for (const QString& n : FIndNames)
        values << FieldByName(n).AsString();
    return values.join(u';');
}

TSqlFieldKind SqlFieldKind(TFieldType type)
{
    switch (type) {
    case TFieldType::String: case TFieldType::Memo: return TSqlFieldKind::String;
    case TFieldType::SmallInt: return TSqlFieldKind::SmallInt;
    case TFieldType::Integer: case TFieldType::AutoInc: return TSqlFieldKind::Integer;
    case TFieldType::Boolean: return TSqlFieldKind::Boolean;
    case TFieldType::Float: case TFieldType::Bcd: return TSqlFieldKind::Float;
    case TFieldType::Currency: return TSqlFieldKind::Currency;
    case TFieldType::Date: return TSqlFieldKind::Date;
    case TFieldType::Time: return TSqlFieldKind::Time;
    case TFieldType::DateTime: return TSqlFieldKind::DateTime;
    default: return TSqlFieldKind::Other;
    }
}

TSqlTable SqlTableOf(const TTable& table)
{
    TSqlTable t;
    t.ComponentName = table.objectName();
    t.TableName = table.TableName();
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TField* f = table.Fields(i);
        TSqlField sf;
        sf.FieldName = f->FieldName();
        sf.TableName = table.TableName();
        sf.Kind = SqlFieldKind(f->DataType());
        // A lookup field is described by the table and field it shows. Without a TTable behind it,
        // it is left out, as are other fields that are not plain data fields.
        if (f->FieldKind() == fkLookup) {
            auto* lt = qobject_cast<const TTable*>(f->LookupDataSet);
            if (!lt)
                continue;
            sf.TableName = lt->TableName();
            sf.FieldName = f->LookupResultField;
            if (const TField* r = lt->FindField(f->LookupResultField))
                sf.Kind = SqlFieldKind(r->DataType());
        } else if (f->FieldKind() != fkData) {
            continue;
        }
        t.Fields << sf;
    }
    if (TDataSource* src = table.MasterSource(); src && src->DataSet()) {
        t.MasterFields = table.MasterFields();
        if (auto* m = qobject_cast<const TTable*>(src->DataSet()))
            t.MasterTableName = m->TableName();
    }
    return t;
}

// The returned pointer refers to one shared description that the next successful call overwrites,
// so callers must copy what they keep. The owner is held as a plain pointer and must outlive the
// finder. Names are compared with letter case, and nested children are searched too.
void BindOwnerTables(TSearchCondSQLAdaptor& adaptor, QObject* owner)
{
    auto last = std::make_shared<TSqlTable>();
    adaptor.FindTable = [owner, last](const QString& component, const QString& tableName) -> const TSqlTable* {
        if (!owner)
            return nullptr;
        for (TTable* t : owner->findChildren<TTable*>())
            if (t->objectName() == component && t->TableName() == tableName) {
                *last = SqlTableOf(*t);
                return last.get();
            }
        return nullptr;
    };
}
