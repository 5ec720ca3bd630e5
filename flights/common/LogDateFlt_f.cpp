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
    fSetSearchConditions(conditions);
    resize(520, 240);
}

TTable* NewLogConditionTable(TDM_Read& log, const QString& tableName, const QString& alias)
{
    auto* t = new TTable(&log, QStringLiteral("T_") + tableName, tableName);
    t->SetDatabaseName(QStringLiteral("Temp"));
    t->AddFields({DateField("Datum")});
    log.Q_Read->SetConditionMaster(t);
    const auto ownTables = log.ScSQLA_Read->FindTable;
    auto aliased = std::make_shared<TSqlTable>();
    log.ScSQLA_Read->FindTable = [ownTables, aliased, t, alias](const QString& component, const QString& table) -> const TSqlTable* {
        if (component != t->objectName()) return ownTables ? ownTables(component, table) : nullptr;
        *aliased = SqlTableOf(*t);
        for (TSqlField& f : aliased->Fields) f.Info = TFieldInfo{alias, true};
        return aliased.get();
    };
    return t;
}

TFilterClass LogDateFilterClass(TTable* table, const QString& title)
{
    return [table, title](QWidget* owner, TSearchConditions* conditions) -> QDialog* {
        return new TLogDateFlt(owner, conditions, table, title);
    };
}
