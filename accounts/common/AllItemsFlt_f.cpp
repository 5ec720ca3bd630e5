/*
 * Asks for a date range and writes it into a TDateTimeRange of the caller. AskDocumentDates runs
 * the dialog as a task and attaches the range; showEvent prepares the edits, DoValidate refuses
 * unreadable dates, and done copies the accepted dates. LoadState and SaveState carry the dates
 * from one opening to the next.
 */
#include "accounts/common/AllItemsFlt_f.h"
#include "framework/u_TaskManager.h"
#include "core/PomProc.h"
#include "core/u_InstanceParams.h"
#include "core/u_Time.h"
#include "framework/EditControls.h"
#include <QGridLayout>
#include <QLabel>

TAllItemsFlt::TAllItemsFlt(QWidget* parent) : TAk_dialog(parent)
{
    setObjectName(QStringLiteral("AllItemsFlt"));
    setWindowTitle(QStringLiteral("Filtr dokladů"));
    auto* grid = new QGridLayout(ClientArea());
    lblMinDate = new QLabel(QStringLiteral("Datum od"), ClientArea());
    lblMaxDate = new QLabel(QStringLiteral("Datum do"), ClientArea());
    edtMinDate = new TEditDate(ClientArea());
    edtMinDate->setObjectName(QStringLiteral("edtMinDate"));
    edtMaxDate = new TEditDate(ClientArea());
    edtMaxDate->setObjectName(QStringLiteral("edtMaxDate"));
    lblMinDate->setBuddy(edtMinDate);
    lblMaxDate->setBuddy(edtMaxDate);
    grid->addWidget(lblMinDate, 0, 0);
    grid->addWidget(edtMinDate, 0, 1);
    grid->addWidget(lblMaxDate, 1, 0);
    grid->addWidget(edtMaxDate, 1, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
}

bool TAllItemsFlt::IsMaxDateEmpty() const { return edtMaxDate->IsEmpty(); }
bool TAllItemsFlt::IsMinDateEmpty() const { return edtMinDate->IsEmpty(); }
QDate TAllItemsFlt::GetMaxDate() const { return edtMaxDate->GetDate(); }
QDate TAllItemsFlt::GetMinDate() const { return edtMinDate->GetDate(); }

void TAllItemsFlt::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    // the edits complete from the working date (their default)
    if (UpperLimitOnly) {
        edtMinDate->clear();
        SetControlEditable(edtMinDate, false);
        edtMaxDate->setFocus();
    } else {
        SetControlEditable(edtMinDate, true);
        edtMinDate->setFocus();
    }
}

// Blank dates are not refused here as missing; done leaves the matching end of the range alone.
// The lower date is skipped when only the upper one is asked.
void TAllItemsFlt::DoValidate()
{
    // a date that cannot be read keeps the dialog open on its edit
    for (TEditDate* e : {edtMinDate, edtMaxDate}) {
        if (e == edtMinDate && UpperLimitOnly) continue;
        e->CompleteText();
        try {
            e->Validate();
        } catch (...) {
            e->setFocus();
            throw;
        }
    }
}

// The range changes only when the dialog was accepted and has really closed. A blank edit keeps
// that end of the range as the caller set it, so with UpperLimitOnly the minimum is never touched.
// Both ends are set to midnight at the start of the typed day.
void TAllItemsFlt::done(int r)
{
    if (UpperLimitOnly) edtMinDate->clear();
    TAk_dialog::done(r);
    if (r != Accepted || isVisible() || !Range) return; // refused dates keep it open
    if (!IsMaxDateEmpty()) Range->SetMaximum(QDateTime(GetMaxDate(), QTime(0, 0)));
    if (!IsMinDateEmpty()) Range->SetMinimum(QDateTime(GetMinDate(), QTime(0, 0)));
}

void TAllItemsFlt::LoadState(TInstanceParams& node)
{
    TAk_dialog::LoadState(node);
    for (auto [edit, name] : {std::pair{edtMinDate, "MinDate"}, std::pair{edtMaxDate, "MaxDate"}})
        if (const TInstanceParam* p = node.FindParam(QString::fromLatin1(name))) edit->SetDate(p->Value.toDate());
}

// An empty or unreadable date is left out, so LoadState finds no parameter for it and leaves its
// edit alone.
void TAllItemsFlt::SaveState(TInstanceParams& node)
{
    TAk_dialog::SaveState(node);
    for (auto [edit, name] : {std::pair{edtMinDate, "MinDate"}, std::pair{edtMaxDate, "MaxDate"}}) {
        QDate d;
        if (!edit->IsEmpty() && TryTextToDate(edit->displayText(), d))
            node.AddParam(ParamType::Date, QString::fromLatin1(name)).Value = d;
    }
}

bool AskDocumentDates(TDateTimeRange& range, bool upperLimitOnly)
{
    bool ok = false;
    RunTempAgendaTask(13, [] { return new TAllItemsFlt(); }, [&](QWidget& w) {
        auto& dialog = static_cast<TAllItemsFlt&>(w);
        // Both setters must come before Execute: showEvent reads the flag and done writes through
        // the range pointer.
        dialog.SetUpperLimitOnly(upperLimitOnly);
        dialog.SetRange(&range);
        ok = dialog.Execute() == QDialog::Accepted;
    });
    return ok;
}
