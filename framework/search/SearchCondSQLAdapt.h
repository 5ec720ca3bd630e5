#pragma once
// Turns a condition set into the filter of a query: condition records with typed values,
// inserted into the base statement by the statement builder.
#include "framework/search/QueryMisc.h"
#include "framework/search/SearchConditions.h"

#include <QDate>
#include <functional>
#include <memory>

// Evaluates the date expression "AddMonths(SYSDATE,n)": the base date n years earlier.
class TExpressionEval {
public:
    explicit TExpressionEval(const QDate& base) : Base(base) {}
    void SetExpression(const QString& text) { Expr = text; }
    // The value unchanged when it holds no expression; the date as "dd.MM.yyyy" otherwise.
    // ok is false when the number cannot be read.
    QString Evaluate(bool* ok = nullptr) const;
private:
    QDate Base;
    QString Expr;
};

// The statement side of a filter query: the base statement, the current statement with
// the filter and sort order of the last run, and the parameters of that filter.
class TFilterStatement {
public:
    virtual ~TFilterStatement();

    TSqlTable ConditionMaster;
    // The alias the base statement gives the condition master's table (empty: its name).
    QString ConditionMasterAlias;
    // May change the finished statement before it is used.
    std::function<void(TFilterStatement&, QString& sql)> OnEndNewFilter;

    // Lines joined, each after a blank; ", " becomes ","; all upper-cased.
    void StoreBaseSQL(const QStringList& lines);
    const QString& BaseSQL() const { return Base; }
    const QString& CurrentSQL() const { return Current; }
    const QList<TSqlParam>& FilterParams() const { return Params; }

    virtual void BeginNewFilter();
    void AddCondition(const TCondition& c);
    void AddConditions(const TConditions& list);
    virtual void EndNewFilter();

    // Puts the column first in the ORDER BY of the current and the base statement.
    void SetOrderField(const QString& column);

protected:
    void SetCurrentSQL(const QString& sql) { Current = sql; }

private:
    QString Base;
    QString Current;
    QList<TSqlParam> Params;
    std::unique_ptr<TSQLStatement> Statement;
};

class TSearchCondSQLAdaptor : public TSearchCondAdapt {
    Q_OBJECT
public:
    explicit TSearchCondSQLAdaptor(QObject* owner = nullptr);
    ~TSearchCondSQLAdaptor() override;

    TFilterStatement* FilterQuery = nullptr;
    QDate BaseDateTime = QDate(1899, 12, 30);
    // The owner's table object of that component and table name; nullptr when none.
    std::function<const TSqlTable*(const QString& componentName, const QString& tableName)> FindTable;

    void Execute() override;

    // Operator, value and value type of a condition on a field.
    static void BuildRecord(TCondition& rec, const TSearchCondition& c, const TSqlField& f,
                            const TExpressionEval& eval);

private:
    void StartLevel(int level);
    void EndLevel(int level);
    void ProcessList(TSearchElementList& list);
    void ProcessCondition(TSearchCondEngine& e, TSearchCondition& c);

    std::unique_ptr<TConditions> Top;
    std::unique_ptr<TConditions> Group;
    std::unique_ptr<TExpressionEval> Eval;
    int GroupPos = 2;
};
