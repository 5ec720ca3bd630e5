#pragma once
// "Filtr odpracovaných hodin": date, worker and debit account, description, period, hours
// and points, document number.
#include "framework/Filter_f.h"

class TDM_Jobs;
class TQueryPanel_listtable;

class TJobsFlt : public TFilter {
    Q_OBJECT
public:
    TJobsFlt(QWidget* owner, TSearchConditions* conditions, TDM_Jobs* module);
    TQueryPanel_listtable *QueryPanel_KontoBrig, *QueryPanel_KontoDebet;
    void qpnlAccountButtonClick(TQueryPanel_listtable& panel);

private:
    TDM_Jobs* Module;
};
