#pragma once
// The list query of the list modules: a query with a base statement, the current statement
// of the last filter run and sort order, and the key columns of its rows.
#include "framework/search/SearchCondSQLAdapt.h"
#include "platform/data/DBTables.h"

class TReadQuery : public TQuery, public TFilterStatement {
    Q_OBJECT
public:
    explicit TReadQuery(QObject* owner = nullptr, const QString& name = {});

    TTable* GetConditionMaster() const { return FMaster; }
    void SetConditionMaster(TTable* table) { FMaster = table; }
    int IndFieldCount = 1;
    QString SearchFieldName; // the column of the incremental search

    void StoreBaseSQL();
    void ReopenWithSQL(bool current = true);
    void BeginNewFilter() override;
    void EndNewFilter() override;
    // Puts the column first in the ORDER BY lists and reopens.
    void SortBy(const QString& column);
    void ReplaceOrderBy(const QString& orderList);
    void RestoreOrderBy();

    QString strIndFieldNames() const;
    QString strIndFieldValues() const;

protected:
    void DoAfterOpen() override;

private:
    TTable* FMaster = nullptr;
    QStringList FIndNames;
    QString OrderOverride; // current statement with a replaced ORDER BY, while in force
};
