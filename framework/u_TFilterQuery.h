#pragma once
// The read query of the list modules: a base statement, the current statement with the
// filter and sort order of the last run, and the key columns of its rows.
#include "framework/search/SearchCondSQLAdapt.h"
#include "platform/data/DBTables.h"
#include <memory>

class TSearchCondSQLAdaptor;

namespace FilterQueryText {
inline const char* const OrderByExists = "Objekt TSQLOrderBy je již vytvořen";
inline const char* const NotOpen = "Nemohu provést pokud nebyl otevřen dotaz";
} // namespace FilterQueryText

class TFilterQuery : public TQuery, public TFilterStatement {
    Q_OBJECT
public:
    explicit TFilterQuery(QObject* owner = nullptr, const QString& name = {});
    ~TFilterQuery() override;

    // The table whose fields the base statement selects directly.
    TTable* GetConditionMaster() const { return FMaster; }
    void SetConditionMaster(TTable* table) { FMaster = table; }
    int IndFieldCount = 1;
    // The column of the incremental search (the column the list is sorted by).
    QString SearchFieldName;

    // Base and current statement from the SQL lines.
    void StoreBaseSQL();
    using TFilterStatement::StoreBaseSQL;
    // Opens with the current statement (false: the base statement).
    void ReopenWithSQL(bool current = true);

    void BeginNewFilter() override;
    void EndNewFilter() override;
    // Puts the column first in the ORDER BY lists and reopens.
    void SortBy(const QString& column);
    void ReplaceOrderBy(const QString& orderList);
    void RestoreOrderBy();

    QStringList IndFieldNames() const { return FIndNames; }
    QString strIndFieldNames() const;
    QString strIndFieldValues() const;

    // The statement lines of a text: one line up to 250 characters, else two, split at a keyword.
    static QStringList SplitLines(const QString& sql);

protected:
    void DoAfterOpen() override;

private:
    void CheckOpen() const;
    TTable* FMaster = nullptr;
    QStringList FIndNames;
    std::unique_ptr<TSQLOrderBy> OrderBy;
};

// A table object as the statement builder sees it (lookup fields by their lookup table).
TSqlTable SqlTableOf(const TTable& table);
TSqlFieldKind SqlFieldKind(TFieldType type);
// Lets the adaptor resolve condition tables among the TTable children of owner.
void BindOwnerTables(TSearchCondSQLAdaptor& adaptor, QObject* owner);
