#pragma once
// Work records of the open work-hours period: who worked, when, the hours towards the
// obligation, the hours or points to be paid and the account that bears them.
#include "framework/Main_DM.h"

namespace engine { class Database; }
class TDM_JobsTerms;
class TDM_NabKont;

class TDM_Jobs : public TDM_Main {
    Q_OBJECT
public:
    explicit TDM_Jobs(QObject* owner = nullptr);
    ~TDM_Jobs() override;

    TDM_NabKont* Accounts() const { return FAccounts; }
    TDM_JobsTerms* Terms() const { return FTerms; }
    // The period the list shows.
    int ViewedTerm() const { return FViewedTerm; }

    void DM_FinEvCreate() override;
    bool CanModify() override;
    TFilterClass GetFilterClass() override;
    QString GetCaption() override;
    TDataDlgClass GetDataDlgClass() override;
    QString GetListReportName() override { return QStringLiteral("BHKn"); }
    void CreateTables() override;
    bool IsRecordAccessible() override;
    bool IsReadRecordAccessible() override;
    void OpenDatasets(bool enable) override;
    void CloseDatasets(bool disable) override;

    void SetTerm(int number);
    void ComputePoints();
    void CheckHours();

private:
    bool InViewedOpenTerm(TField* term) const;
    TDM_NabKont* FAccounts = nullptr;
    TDM_JobsTerms* FTerms = nullptr;
    int FViewedTerm = -1;
};

// The tables of the work hours in a year: BHCinnost, BHObdobi, BHParametry and the
// work-hours accounts BHObdobiKonta, with their keys, indexes and links.
void CreateJobsTables(engine::Database& year);
void AddJobsTableRules(engine::Database& year);
