/*
 * Drives the list window of the work records by adding a period label and four buttons to the
 * inherited list. The buttons open the bonus reports, the recalculation and the period change
 * inside RunShowingErrors, then refresh the list or the label. UpdateTermInfo ties the window to
 * TDM_Jobs: it shows the viewed period and passes CanModify to SetEditable, so it has to run again
 * when the period changes.
 */
#include "accounts/workhours/JobsView_f.h"
#include "accounts/workhours/JobsBonusViews_f.h"
#include "accounts/workhours/Jobs_DM.h"
#include <QAction>
#include <QPushButton>
#include <QVBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

TJobsView::TJobsView(QWidget* parent) : TRecordView(parent)
{
    lblTerm = new QLabel(pnlGridFunc);
    lblTerm->setObjectName(QStringLiteral("lblTerm"));
    if (auto* l = qobject_cast<QHBoxLayout*>(pnlGridFunc->layout())) l->insertWidget(2, lblTerm);
    resize(900, 520);
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(true); }); });
    const auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text), pnlMenu);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(96);
        // The new button goes in front of the last three items of MenuLayout. Since the count
        // grows with each call, the buttons keep the order of the calls.
        MenuLayout->insertWidget(MenuLayout->count() - 3, b);
        return b;
    };
    btnBonusDebit = button("Odměny z kont", "btnBonusDebit");
    btnBonusCredit = button("Odměny na konta", "btnBonusCredit");
    btnActual = button("Aktualizace", "btnActual");
    btnTermChange = button("Změna období", "btnTermChange");
    // Asked for at the click, because the data module may be set only after construction.
    const auto engine = [this] { return DataModule() ? DataModule()->Engine : nullptr; };
    for (auto [b, credit] : {std::pair{btnBonusDebit, false}, std::pair{btnBonusCredit, true}})
        connect(b, &QPushButton::clicked, this, [this, engine, credit = credit] {
            RunShowingErrors([&] {
                if (TDM_Read* m = DataModule()) ShowJobsBonusReport(this, engine(), credit, m->CanModify());
                if (TDM_Read* m = DataModule()) m->RefreshRead();
            });
        });
    connect(btnActual, &QPushButton::clicked, this, [this, engine] {
        RunShowingErrors([&] {
            if (RunJobsRecalculation(engine()) && DataModule()) DataModule()->RefreshRead();
        });
    });
    connect(btnTermChange, &QPushButton::clicked, this, [this, engine] {
        RunShowingErrors([&] {
            TJobsTermChange dialog(this, engine());
            if (dialog.Execute() == QDialog::Accepted) UpdateTermInfo();
        });
    });
}

void TJobsView::SetEditable(bool editable)
{
    TRecordView::SetEditable(editable);
    btnActual->setEnabled(editable);
}

void TJobsView::FormShow()
{
    TRecordView::FormShow();
    UpdateTermInfo();
}

void TJobsView::UpdateTermInfo()
{
    auto* m = qobject_cast<TDM_Jobs*>(DataModule());
    if (!m) return;
    // No period is held as -1 and is shown as 0.
    lblTerm->setText(QStringLiteral("Otevřené období: %1").arg(m->ViewedTerm() < 0 ? 0 : m->ViewedTerm()));
    SetEditable(m->CanModify());
}
