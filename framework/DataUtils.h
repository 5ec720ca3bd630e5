#pragma once
// Small shared routines over fields, queries and tables; and the batch move by names.
#include "platform/data/DBTables.h"
#include <QObject>

class TField;
class TDataSet;
class TQuery;

void MemoFromStrings(TField& memo, const QStringList& lines);
// "Ano" stores "T", "Ne" stores "F", any other text clears the field.
void SetYesNoField(TField& field, const QString& text);
QString GetYesNoText(const TField& field);
// Display text of a Boolean field: "Ano", "Ne" or empty (an OnGetText handler).
void YesNoDisplayText(TField& field, QString& text, bool displayText);
// Hours:minutes as minutes; empty text clears the field.
void SetMinutesFieldText(TField& field, const QString& text);
QString GetMinutesText(const TField& field);
QString GetMinutesFieldText(const TField& field);
void SetParamsByPrefix(TQuery& query, const QString& prefix, const QVariant& value);
// Upper case with every ".DB" removed.
QString TableFileName(const QString& tableName);
// Saves the answer under the table name (an alias may lead it, ":Temp:Transfer"),
// replacing an existing table; returns the row count.
int64_t SaveQueryResult(TQuery& query, const QString& tableName);
// 1 for an empty data set, else the last row's value + 1 (filter off meanwhile).
int NextIntegerKey(TDataSet& dataSet, const QString& fieldName);
// Refuses the current row when another row of the data set has the same text in the field
// (case and blanks around it aside).
void CheckUniqueText(TDataSet& dataSet, const QString& fieldName);
void ReplaceInSQL(TQuery& query, const QString& oldText, const QString& newText);
// A code renamed from one name to another is carried into the rows that name it without a
// table link: each reference "Table.Field" whose table the database holds. Runs in the
// caller's transaction, if any.
void CarryRenamedName(engine::Database& db, const QString& from, const QString& to, const QStringList& references);
// Of the rows the references name the code in, the first that another session holds (its
// record lock, or its open transaction's change of the row, as the engine's lock tells): its
// table and its document number ("CisDokl" or "Doklad", empty where the table has neither);
// an empty table when none is held. A rename carried into rows held elsewhere would be
// written over by their post.
struct THeldRow {
    QString Table;
    QString Document;
};
THeldRow RowHeldNaming(engine::Database& db, const QString& name, const QStringList& references);

enum TBatchMode { batAppend, batCopy, batUpdate };

// A batch move between two tables named by database and table name.
class TSimpleBMove : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QString SourceDB, SourceTableName, DestDB, DestTableName, DestTableType;
    TDBDataSet* Source = nullptr;
    TTable* Destination = nullptr;
    TBatchMode Mode = batAppend;
    QStringList Mappings; // "dest=src"
    // Rows refused by a key, check or link are skipped instead of stopping the move.
    bool SkipProblems = false;
    engine::Engine* Engine = nullptr; // the process's engine when none
    int64_t MovedCount = 0;
    void Execute();
};
