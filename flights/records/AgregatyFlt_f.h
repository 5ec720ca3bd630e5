#pragma once
// "Filtr agregátů, servisu, omezení": expired, aircraft, done, dates entered and done,
// printed, and other warning thresholds for the list (days, starts or days in operation,
// hours), which the check over all aircraft runs before.
#include "framework/Filter_f.h"

class QCheckBox;
class QLineEdit;
class TDM_Agregaty;
class TQueryPanel_boolean;
class TQueryPanel_date;
class TQueryPanel_text;
class TSearchConditions;

class TAgregatyFlt : public TFilter {
    Q_OBJECT
public:
    TAgregatyFlt(QWidget* owner, TSearchConditions* conditions, TDM_Agregaty* module);
    TQueryPanel_boolean *QueryPanel_Prosly, *QueryPanel_Provedeno, *QueryPanel_Tisknout;
    TQueryPanel_text* QueryPanel_Imatrikulace;
    TQueryPanel_date *QueryPanel_DatZadani, *QueryPanel_DatProvedeni;
    QCheckBox *chkDays, *chkStarts, *chkHours;
    QLineEdit *edtDays, *edtStarts, *edtHours;
    // The ticked thresholds (hours as minutes); 0 for an unticked one. Raises on a bad number.
    void Thresholds(int& days, int& starts, int& minutes) const;

protected:
    void DoCommit() override;

private:
    TDM_Agregaty* Module;
};
