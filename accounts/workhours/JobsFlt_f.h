#pragma once
// Filters of the work hours: the work records ("Filtr odpracovaných hodin") and the two
// bonus reports of a period.
#include "framework/Filter_f.h"

class TDM_Jobs;
class TDM_JobsBonusRep;
class TDM_JobsBonusRepCred;
class TQueryPanel_listtable;

// Date, worker and debit account, description, period, hours and points, document number.
class TJobsFlt : public TFilter {
    Q_OBJECT
public:
    TJobsFlt(QWidget* owner, TSearchConditions* conditions, TDM_Jobs* module);
    TQueryPanel_listtable *QueryPanel_KontoBrig, *QueryPanel_KontoDebet;
};

// "Odměny z kont": the account paid, the debit account and the money it bears.
class TJobBonusRepFlt : public TFilter {
    Q_OBJECT
public:
    TJobBonusRepFlt(QWidget* owner, TSearchConditions* conditions, TDM_JobsBonusRep* module);
    TQueryPanel_listtable *QueryPanel_KontoBrig, *QueryPanel_KontoDebet;
};

// "Odměny na konta": the worker's account and the period's hours, points and money.
class TJobsBonusRepCredFlt : public TFilter {
    Q_OBJECT
public:
    TJobsBonusRepCredFlt(QWidget* owner, TSearchConditions* conditions, TDM_JobsBonusRepCred* module);
    TQueryPanel_listtable* QueryPanel_KontoBrig;
};
