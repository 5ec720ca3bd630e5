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

// The filter dialog of the log with its title.
TFilterClass LogDateFilterClass(TTable* table, const QString& title);
