/*
 * Provides a filter dialog with a single date condition on the work table's Datum field, and a
 * factory that builds it for a given table and title.
 */
#include "flights/common/LogDateFlt_f.h"
#include "framework/Read_DM.h"
#include "framework/QueryPanels.h"
#include "framework/search/SearchCondSQLAdapt.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DBTables.h"

TLogDateFlt::TLogDateFlt(QWidget* owner, TSearchConditions* conditions, TTable* table, const QString& title) : TFilter(owner)
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("TLogDateFlt"));
    QueryPanel_Datum = new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_Datum"));
    QueryPanel_Datum->SetField(&table->FieldByName("Datum"));
    QueryPanel_Datum->SetFixedCaption(QStringLiteral("Datum"));
    objMainPanel->AddPanel(QueryPanel_Datum);
    // The conditions are handed over once the date panel is in place.
    fSetSearchConditions(conditions);
    resize(520, 240);
}

TFilterClass LogDateFilterClass(TTable* table, const QString& title)
{
    // The table is captured as a plain pointer, so it must outlive the returned factory.
    return [table, title](QWidget* owner, TSearchConditions* conditions) -> QDialog* {
        return new TLogDateFlt(owner, conditions, table, title);
    };
}
