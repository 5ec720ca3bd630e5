#pragma once
// The closing of a work-hours period and the two bonus reports of the period viewed.
#include "accounts/workhours/JobsTerms_DM.h"
#include "framework/Read_DM.h"

// Recalculates the open period, closes it and opens the next one unless the year is full;
// the closing and the new period are one transaction.
class TDM_JobsClosing : public QObject {
    Q_OBJECT
public:
    explicit TDM_JobsClosing(QObject* owner = nullptr);
    engine::Engine* Engine = nullptr;
    TJobsProgress Progress;
    bool OpenIsLast = false;
    bool YearFull = false;
    void ReadTermState();
    void Execute();
};

// The period the reports show: the one viewed (the open one unless another was chosen).
int JobsReportTerm(engine::Engine* engine);

// "Odměny z kont": per worker's money bonus, the part each debit account bears, in
// proportion to the bonus units recorded against it (work tables BHCinnBrigSum, BHOdmeny).
class TDM_JobsBonusRepPrep : public QObject {
    Q_OBJECT
public:
    explicit TDM_JobsBonusRepPrep(QObject* owner = nullptr);
    engine::Engine* Engine = nullptr;
    TJobsProgress Progress;
    int Term = -1;
    QString Unit; // "H" or "B"; the period's own when empty
    void Prepare();
};

class TDM_JobsBonusRep : public TDM_Read {
    Q_OBJECT
public:
    explicit TDM_JobsBonusRep(QObject* owner = nullptr);
    int Term = -1;
    TJobsProgress Progress;
    TTable* T_Odmeny; // the work table's fields the filter names
    void Prepare();
    QString GetCaption() override;
    TFilterClass GetFilterClass() override;
    QString GetListReportName() override { return QStringLiteral("BHOdmDeb"); }
};

// "Odměny na konta": what each worker is to be paid in the period.
class TDM_JobsBonusRepCred : public TDM_Read {
    Q_OBJECT
public:
    explicit TDM_JobsBonusRepCred(QObject* owner = nullptr);
    int Term = -1;
    TTable* T_Konta; // the work-hours accounts' fields the filter names
    void DM_FinEvCreate() override;
    void OpenDatasets(bool enable) override;
    QString GetCaption() override;
    TFilterClass GetFilterClass() override;
    QString GetListReportName() override { return QStringLiteral("BHOdmKrd"); }
};

// The report parameter line "za období 02.2004".
QStringList JobsReportParameters(int term);
