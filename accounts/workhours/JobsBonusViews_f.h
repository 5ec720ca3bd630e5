#pragma once
// The work-hours commands of agenda 18: the period change dialog, the recalculation with
// its date question, the closing and the two bonus report windows.
#include "core/Dialog_f.h"
#include "framework/DataView_f.h"
#include <functional>

class QCheckBox;
class QListWidget;
class TDM_JobsTerms;
namespace engine { class Engine; }

// "Změna období": the period to view and whether it may be changed.
class TJobsTermChange : public TAk_dialog {
    Q_OBJECT
public:
    explicit TJobsTermChange(QWidget* parent = nullptr, engine::Engine* engine = nullptr);
    ~TJobsTermChange() override;
    QListWidget* lbTerms;
    QCheckBox* chkAllowChanges;

protected:
    void DoCommit() override;

private:
    TDM_JobsTerms* Terms;
};

// "Odměny z kont" (list report "BHOdmDeb").
class TJobsBonusRepView : public TDataView {
    Q_OBJECT
public:
    explicit TJobsBonusRepView(QWidget* parent = nullptr);
};

// "Odměny na konta" (list report "BHOdmKrd").
class TJobsBonusRepCredView : public TDataView {
    Q_OBJECT
public:
    explicit TJobsBonusRepCredView(QWidget* parent = nullptr);
};

// "Aktualizace": asks "Datum do", recalculates the open period's work-hours accounts and
// tells when some obligations were missing. False when the question was cancelled.
bool RunJobsRecalculation(engine::Engine* engine);
// "Uzávěrka" of the work hours: the parameters in closing mode, the question, the closing.
void RunJobsClosing(QWidget* owner);
// The two bonus reports, after the offer to recalculate when the module may change.
void ShowJobsBonusReport(QWidget* owner, engine::Engine* engine, bool credit, bool canModify);
// Shows the dialogs (tests answer them here); the default runs them modally.
extern std::function<int(QDialog&)> JobsShowModal;
