#pragma once
// SQL condition records and the statement builder that inserts them into a SELECT text.
// Filter values never enter the text: each becomes a named parameter with a typed value.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

// Parameters the builder adds are named with this prefix; base statements must not use it.
inline constexpr char SearchParamPrefix[] = "VLSC";

// Currency columns hold ten-thousandths as integers.
enum class TSqlFieldKind { String, SmallInt, Integer, Boolean, Float, Currency, Date, Time, DateTime, Other };

// SQL alias of a field's table; Direct: the table is joined into the main statement. Not
// direct: conditions go into a subquery on the table even when the statement names it
// (a table joined only for a count).
struct TFieldInfo {
    QString Alias;
    bool Direct = false;
};

// A field as the builder sees it. For a lookup field, TableName and FieldName are those of
// the lookup data set and its result field.
struct TSqlField {
    QString FieldName;
    QString TableName;
    TSqlFieldKind Kind = TSqlFieldKind::String;
    std::optional<TFieldInfo> Info;
};

// A table object of a data module as the builder sees it.
struct TSqlTable {
    QString ComponentName;
    QString TableName;        // "PlKn.DB"
    QList<TSqlField> Fields;  // in field order
    QString MasterFields;     // ";"-separated link fields of a detail table
    QString MasterTableName;  // table of the data set of its master source; empty = none

    bool IsEmpty() const { return TableName.isEmpty(); }
    QString FirstFieldName() const { return Fields.isEmpty() ? QString() : Fields.first().FieldName; }
    const TSqlField* FindField(const QString& name) const;
};

struct TCondition {
    std::optional<TSqlField> Field; // none: the record is ignored
    TSqlTable Table;                // required
    QString Operator;               // with its blanks: " = ", " like ", " is "
    QString ValueField;             // when set, compared with this column (program text)
    QVariant Value;                 // typed value; bound as a parameter
    bool Negation = false;
    int GroupPosition = 0;          // 0 single, 2 first of a group, 1 further in the group
    bool Join = false;              // true: " OR " to the next one of the group, else " AND "
    bool OrEmpty = false;           // with " is ": a string field also matches empty text
};

class TConditions : public std::vector<TCondition> {
public:
    TCondition& AddCondition() { return emplace_back(); }
};

struct TSqlParam {
    QString Name;   // without the colon
    QVariant Value;
    bool operator==(const TSqlParam&) const = default;
};

// Walks a ";"-separated list of field names.
class TFieldNames {
public:
    void SetText(const QString& text);
    void First() { Pos = 0; }
    void Next() { ++Pos; }
    bool Eof() const { return Pos >= Names.size(); }
    QString Current() const { return Eof() ? QString() : Names.at(Pos); }
    int Index() const { return Pos; }
    int Count() const { return Text.count(u';') + 1; }
private:
    QString Text;
    QStringList Names;
    int Pos = 0;
};

class TSQLStatement {
public:
    TSQLStatement() = default;
    TSQLStatement(const TSQLStatement&) = delete;
    TSQLStatement& operator=(const TSQLStatement&) = delete;

    void SetSQL(const QString& sql);
    // alias: the name the statement gives the master's table (empty: its table name); its
    // own fields and the links of detail conditions are written with it.
    void SetMasterTable(const TSqlTable& table, const QString& alias = {});
    void AddCondition(const TCondition& c);
    QString GetSQL() const;
    // Values of the parameters of GetSQL(), in the order they were made.
    QList<TSqlParam> Params() const { return Root()->FParams; }

    static QString TableKey(const QString& tableName);
    static QString GetFieldReference(const TSqlField& f);

private:
    struct Sub {
        QString TableName;
        QString LinkField;
        std::unique_ptr<TSQLStatement> Statement;
    };
    const TSQLStatement* Root() const { return Owner ? Owner->Root() : this; }
    QString NewParam(const QVariant& value);
    QString BuildConditionText(const TCondition& c);
    void AddDirect(const TCondition& c);
    void AddDetailCondition(const TCondition& c);

    QString Text;
    TSqlTable Master;
    QString MasterKey;
    std::vector<Sub> Subs;
    bool Inserted = false;
    bool OwnWhere = true;
    bool BaseWrapped = false;
    QString Opener;
    TSQLStatement* Owner = nullptr;
    QList<TSqlParam> FParams;
    int ParamCount = 0;
};

// Replaces the ORDER BY list of a statement for a while.
class TSQLOrderBy {
public:
    void SetSQL(const QString& sql);
    void Replace(const QString& orderList);
    void Restore();
    QString GetSQL() const { return Text + CurrentList; }
private:
    QString Text;  // up to and including " ORDER BY "
    QString CurrentList;
    QString SavedList;
};

// Puts a column first in the ORDER BY list of a statement (appending " ORDER BY " when
// there is none). An entry keeps its direction when moved.
QString SetOrderField(const QString& sql, const QString& column);

// Runs of blanks outside quotes and comments become one blank.
QString CollapseBlanks(const QString& sql);
