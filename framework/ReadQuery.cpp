/*
 * Swaps the text of a list query while its parameter values carry over. Filtering, sorting and
 * replacing the ORDER BY each change the statement and then reopen through ReopenWithSQL. Opening
 * fixes the key columns by which rows are later named and found again.
 */
#include "framework/ReadQuery.h"
#include "platform/data/DbExceptions.h"

TReadQuery::TReadQuery(QObject* owner, const QString& name) : TQuery(owner, name) {}

void TReadQuery::StoreBaseSQL() { TFilterStatement::StoreBaseSQL(SQL()); }

void TReadQuery::ReopenWithSQL(bool current)
{
    // The base statement serves a call with current false; otherwise a replaced ORDER BY in force
    // wins over the current statement.
    const QString text = !current ? BaseSQL() : OrderOverride.isEmpty() ? CurrentSQL() : OrderOverride;
    DisableControls();
    struct E { TReadQuery* q; ~E() { q->EnableControls(); } } enable{this};
    // Values are taken before the text changes and put back by name, so parameters the new text
    // lacks drop out.
    const QList<TParam> saved = TQuery::Params().List();
    Close();
    SetSQL(text);
    for (const TParam& p : saved)
        if (TParam* n = TQuery::Params().FindParam(p.Name)) *n = p;
    // Runs after the saved values are back, so the filter's own values win.
    if (current)
        for (const TSqlParam& p : FilterParams())
            if (TParam* n = TQuery::Params().FindParam(p.Name)) n->Value = p.Value;
    Open();
}

void TReadQuery::BeginNewFilter()
{
    if (FMaster) {
        TSqlTable t;
        t.ComponentName = FMaster->objectName();
        t.TableName = FMaster->TableName();
        for (int i = 0; i < FMaster->FieldCount(); ++i)
            t.Fields.append({FMaster->Fields(i)->FieldName(), FMaster->TableName(), TSqlFieldKind::Other, {}});
        ConditionMaster = t;
    }
    TFilterStatement::BeginNewFilter();
}

void TReadQuery::EndNewFilter()
{
    TFilterStatement::EndNewFilter();
    ReopenWithSQL(true);
}

void TReadQuery::SortBy(const QString& column)
{
    if (CurrentSQL().isEmpty()) StoreBaseSQL();
    SetOrderField(column);
    ReopenWithSQL(true);
}

void TReadQuery::ReplaceOrderBy(const QString& orderList)
{
    if (!OrderOverride.isEmpty())
        throw EDatabaseError(QStringLiteral("Objekt TSQLOrderBy je již vytvořen"));
    TSQLOrderBy o;
    o.SetSQL(CurrentSQL());
    o.Replace(orderList);
    OrderOverride = o.GetSQL();
    // A statement that fails to open must not stay in force, or the next call would be refused
    // above.
    try {
        ReopenWithSQL(true);
    } catch (...) {
        OrderOverride.clear();
        throw;
    }
}

void TReadQuery::RestoreOrderBy()
{
    OrderOverride.clear();
    ReopenWithSQL(true);
}

void TReadQuery::DoAfterOpen()
{
    // Names are taken once, at the first open; a query with fewer columns than IndFieldCount gives
    // what it has.
    if (FIndNames.isEmpty())
        for (int i = 0; i < IndFieldCount && i < FieldCount(); ++i)
            FIndNames << Fields(i)->FieldName();
    BookmarkFieldCount = IndFieldCount;
    TQuery::DoAfterOpen();
}

QString TReadQuery::strIndFieldNames() const
{
    if (!Active()) throw EDatabaseError(QStringLiteral("Nemohu provést pokud nebyl otevřen dotaz"));
    return FIndNames.join(';');
}

QString TReadQuery::strIndFieldValues() const
{
    if (!Active()) throw EDatabaseError(QStringLiteral("Nemohu provést pokud nebyl otevřen dotaz"));
    QStringList v;
    for (const QString& n : FIndNames)
        v << FieldByName(n).AsString();
    return v.join(';');
}
