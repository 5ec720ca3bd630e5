/*
 * Gives the work-hours commands their dialogs and windows and runs the modules behind them. The
 * long operations share a pattern: take the waiting form, let a local guard release it on each
 * exit, and feed it through the callback made by JobsWaiting. The report command may first offer a
 * recalculation, then builds a module owned by its window, opens it and shows it through
 * JobsModal. The period dialog instead works on the shared TDM_JobsTerms.
 */
#include "accounts/workhours/JobsBonusViews_f.h"
#include "accounts/activity/AllItemsFlt_f.h"
#include "accounts/workhours/JobsClosing_DM.h"
#include "accounts/workhours/JobsParams_f.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "core/Singelton_DM.h"
#include "core/u_Time.h"
#include "framework/ModuleHooks.h"
#include "framework/Waiting_f.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

std::function<int(QDialog&)> JobsShowModal;

namespace {
int JobsModal(QDialog& d) { return JobsShowModal ? JobsShowModal(d) : d.exec(); }

TJobsProgress JobsWaiting(TfrmWaiting* w)
{
    return [w](int kind, int value, const QString& text) { w->ProgressEvent(kind, value, text); };
}
} // namespace

TJobsTermChange::TJobsTermChange(QWidget* parent, engine::Engine* engine) : TAk_dialog(parent)
{
    setObjectName(QStringLiteral("JobsTermChange"));
    setWindowTitle(QString::fromUtf8("Změna období"));
    // The terms object is shared: it is acquired here and given back in the destructor. An engine
    // set by an earlier user is kept.
    Terms = AcquireSingelton<TDM_JobsTerms>();
    if (!Terms->Engine) Terms->Engine = engine;
    Terms->EnsureOpen();
    auto* l = new QVBoxLayout(ClientArea());
    lbTerms = new QListWidget(ClientArea());
    lbTerms->setObjectName(QStringLiteral("lbTerms"));
    lbTerms->addItems(Terms->ListTerms());
    // Period numbers start at 1 and rows at 0, so period 3 selects row 2. A number beyond the list
    // selects nothing.
    if (TJobsTerm* t = Terms->CurrentTerm(); t && t->Number - 1 < lbTerms->count()) lbTerms->setCurrentRow(t->Number - 1);
    chkAllowChanges = new QCheckBox(QString::fromUtf8("Povolit změny"), ClientArea());
    chkAllowChanges->setObjectName(QStringLiteral("chkAllowChanges"));
    l->addWidget(lbTerms);
    l->addWidget(chkAllowChanges);
    resize(260, 320);
}

TJobsTermChange::~TJobsTermChange() { ReleaseSingelton(Terms); }

void TJobsTermChange::DoCommit()
{
    if (!lbTerms->currentItem()) return;
    const int number = lbTerms->currentItem()->text().trimmed().toInt();
    TfrmWaiting* w = GetWaitingForm();
    // The terms object can outlive this call, so its callback, which holds a bare pointer to the
    // form, is emptied before the form is released.
    struct Release { TDM_JobsTerms* t; ~Release() { t->Progress = {}; ReleaseWaitingForm(); } } release{Terms};
    Terms->Progress = JobsWaiting(w);
    // toInt gives 0 for text that is not a number; the row position then serves, so the first row
    // means period 1.
    Terms->ChangeTerm(number > 0 ? number : lbTerms->currentRow() + 1, chkAllowChanges->isChecked());
}

TJobsBonusRepView::TJobsBonusRepView(QWidget* parent) : TDataView(parent)
{
    setObjectName(QStringLiteral("JobsBonusRepView"));
    btnDetail->setVisible(false);
    btnSelect->setVisible(false);
    pmnuPrintItem->setVisible(false);
    connect(mnuPrintList, &QAction::triggered, this, [this] {
        RunShowingErrors([this] {
            if (auto* m = qobject_cast<TDM_JobsBonusRep*>(DataModule())) {
                // The period is read from the module when printing, so the heading matches the
                // data on show.
                const QStringList p = JobsReportParameters(m->Term);
                m->Print(m->GetListReportName(), true, &p);
            }
        });
    });
}

TJobsBonusRepCredView::TJobsBonusRepCredView(QWidget* parent) : TDataView(parent)
{
    setObjectName(QStringLiteral("JobsBonusRepCredView"));
    btnDetail->setVisible(false);
    btnSelect->setVisible(false);
    pmnuPrintItem->setVisible(false);
    connect(mnuPrintList, &QAction::triggered, this, [this] {
        RunShowingErrors([this] {
            if (auto* m = qobject_cast<TDM_JobsBonusRepCred*>(DataModule())) {
                const QStringList p = JobsReportParameters(m->Term);
                m->Print(m->GetListReportName(), true, &p);
            }
        });
    });
}

bool RunJobsRecalculation(engine::Engine* engine)
{
    TDateTimeRange range;
    if (!AskDocumentDates(range, true)) return false;
    TDM_JobsActualAcc calc;
    calc.Engine = engine;
    // Only the upper end of the range is used, cut to its day; without one the calculation keeps
    // its own limit.
    if (range.HasMaximum()) calc.SetDateLimit(range.Maximum().date());
    {
        TfrmWaiting* w = GetWaitingForm();
        struct Release { ~Release() { ReleaseWaitingForm(); } } release;
        calc.Progress = JobsWaiting(w);
        calc.ActualAll();
    }
    if (calc.NullLimitCount > 0) ShowInfo(QString::fromUtf8(SWorkDutyMissing));
    return true;
}

void RunJobsClosing(QWidget* owner)
{
    if (EditJobsParams(owner, 1) != QDialog::Accepted) return;
    if (!AskYesNo(QString::fromUtf8(SWorkHoursClosingQuestion))) return;
    TDM_JobsClosing closing;
    TfrmWaiting* w = GetWaitingForm();
    struct Release { ~Release() { ReleaseWaitingForm(); } } release;
    closing.Progress = JobsWaiting(w);
    closing.Execute();
}

void ShowJobsBonusReport(QWidget* owner, engine::Engine* engine, bool credit, bool canModify)
{
    // The result is ignored on purpose of the flow: cancelling the date question still leads to
    // the report.
    if (canModify && AskYesNo(QString::fromUtf8(SWorkHoursUpdateQuestion))) RunJobsRecalculation(engine);
    if (credit) {
        TJobsBonusRepCredView view(owner);
        auto* m = new TDM_JobsBonusRepCred(&view);
        m->Engine = engine;
        // Needs Engine already set, because it looks up the period that OpenDatasets passes to the
        // query and the caption shows.
        m->DM_FinEvCreate();
        m->OpenDatasets(true);
        view.SetDataModule(m);
        view.setWindowTitle(m->GetCaption());
        JobsModal(view);
        return;
    }
    TJobsBonusRepView view(owner);
    auto* m = new TDM_JobsBonusRep(&view);
    m->Engine = engine;
    m->DM_FinEvCreate();
    {
        TfrmWaiting* w = GetWaitingForm();
        struct Release { ~Release() { ReleaseWaitingForm(); } } release;
        m->Progress = JobsWaiting(w);
        // Builds the temporary table that the report query reads and settles the period, so it
        // must come before OpenDatasets.
        m->Prepare();
        // The module lives as long as the window, the waiting form only to the end of this block,
        // so the callback must not stay behind.
        m->Progress = {};
    }
    m->OpenDatasets(true);
    view.SetDataModule(m);
    view.setWindowTitle(m->GetCaption());
    JobsModal(view);
}
