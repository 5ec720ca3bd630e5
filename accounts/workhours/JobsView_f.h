#pragma once
// Agenda 18 "Evidence pracovních činností": the work records, the period being viewed
// beside the sort box; editable only while that period is the open one.
#include "framework/RecordView_f.h"

class QLabel;

class TJobsView : public TRecordView {
    Q_OBJECT
public:
    explicit TJobsView(QWidget* parent = nullptr);
    QLabel* lblTerm;
    QPushButton *btnBonusDebit, *btnBonusCredit, *btnActual, *btnTermChange;
    void UpdateTermInfo();
    void SetEditable(bool editable) override;

protected:
    void FormShow() override;
};
