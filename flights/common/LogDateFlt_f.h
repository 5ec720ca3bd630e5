#pragma once
// The date filter of the board logs and the aircraft books: one date condition on the
// days of the log's work table.
#include "framework/Filter_f.h"
#include "framework/ModuleHooks.h"

class TDM_Read;
class TQueryPanel_date;
class TSearchConditions;
class TTable;

class TLogDateFlt : public TFilter {
    Q_OBJECT
public:
    TLogDateFlt(QWidget* owner, TSearchConditions* conditions, TTable* table, const QString& title);
    TQueryPanel_date* QueryPanel_Datum;
};

// The log's work table (its date) as the condition master of the list, so that the
// filter's condition names the table the list reads under the given alias.
TTable* NewLogConditionTable(TDM_Read& log, const QString& tableName, const QString& alias = QStringLiteral("L"));
// The filter dialog of the log with its title.
TFilterClass LogDateFilterClass(TTable* table, const QString& title);
