/*
 * Runs the dialog in which one master record is edited, over a data module that owns the row and
 * its transaction. Showing the dialog sets the key and OK states and remembers whether a
 * transaction is open. Confirming goes through DoValidate, which moves the control values into the
 * row and checks them, and then DoCommit, which posts. Cancelling hands the row back to the
 * module. A number clash or a lost document is told once to the user and then becomes EAbort, so
 * callers must let EAbort pass.
 */
#include "framework/DataDialog_f.h"
#include "core/PomProc.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "framework/Main_DM.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/EngineError.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Guard.h"
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {
const char SDocumentOutsideYear[] = "Datum dokladu %1 neleží v otevřeném roce %2. Přejete si doklad přesto uložit?";

// A document of a year database dated in another year than the open one: asked once.
void AskDocumentYear(TDM_Main& module, const TDataDlg& dialog)
{
    TField* date = module.MasterDateField;
    // The question concerns only modules with a filled date field whose database name starts with
    // "data", in any letter case.
    if (!date || date->IsNull() || !module.T_Master->DatabaseName().startsWith(QLatin1String("data"), Qt::CaseInsensitive))
        return;
    bool numeric = false;
    const int year = CurrentPeriodDescription().trimmed().toInt(&numeric);
    // The period description must be a plain year for the comparison to make sense. With "2023"
    // open, a date of 5.1.2024 leads to the question; a description like "2023/24" does not
    // convert to a number, so nothing is asked.
    if (!numeric || year <= 0 || date->AsDate().year() == year) return;
    if (AskYesNo(QString::fromUtf8(SDocumentOutsideYear).arg(date->AsDate().toString(QStringLiteral("d.M.yyyy")), QString::number(year))))
        return;
    // The user declined: the focus goes to the date, and the abort ends the commit before anything
    // is posted.
    if (QWidget* w = dialog.ControlOfField(date)) w->setFocus();
    throw EAbort();
}
} // namespace

TDataDlg::TDataDlg(QWidget* owner) : TAk_dialog(owner)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava dat"));
    btnOK = Button1;
    btnStorno = Button2;
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnStorno->setObjectName(QStringLiteral("btnStorno"));
    PnlControl = qobject_cast<QFrame*>(btnOK->parentWidget());
    if (PnlControl) PnlControl->setObjectName(QStringLiteral("PnlControl"));
    DS_Master = new TDataSource(this);
    DS_Master->setObjectName(QStringLiteral("DS_Master"));
    DS_Master->AutoEdit = false;
    auto* grid = new QGridLayout(ClientArea());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    lblKey = new QLabel(QStringLiteral("Číslo dokladu"), ClientArea());
    lblKey->setObjectName(QStringLiteral("lblKey"));
    dedtKey = new TDBEdit(ClientArea());
    dedtKey->setObjectName(QStringLiteral("dedtKey"));
    dedtKey->SetDataSource(DS_Master);
    lblKey->setBuddy(dedtKey);
    grid->addWidget(lblKey, 0, 0);
    grid->addWidget(dedtKey, 0, 1);
    grid->setColumnStretch(1, 1);
}

void TDataDlg::SetKeyEnabled(bool enabled) { SetControlEditable(dedtKey, enabled); }

void TDataDlg::SetDataModule(TDM_Main* module)
{
    Module = module;
    DS_Master->SetDataSet(module ? module->T_Master : nullptr);
}

int TDataDlg::fGetOperation() const { return Module ? int(Module->Operation) : -1; }

void TDataDlg::PrintDefault(bool list)
{
    if (Module) Module->PrintDefault(list, nullptr);
}

void TDataDlg::PostInsertedMaster()
{
    try {
        Module->PostInsertedMaster();
    } catch (const EAbort&) {
        // Caught ahead of the general handler, so that an abort is passed on and never examined as
        // a failure to report.
        throw;
    } catch (const std::exception& e) {
        // the action that needed the stored number ends
        if (ReportKeyClash(e) || ReportGivenUp(e)) throw EAbort();
        throw;
    }
    // Posting may have changed the row's state, and with it whether the key can still be edited.
    UpdateKeyState();
}

void TDataDlg::UpdateKeyState()
{
    if (!dedtKey->DataLink().DataSource() || !DS_Master->DataSet()) return;
    const TDataSetState s = DS_Master->DataSet()->State();
    // The key of an existing record is locked and that of a new one is open. In other states the
    // control stays as it was.
    if (s == dsEdit) SetKeyEnabled(false);
    else if (s == dsInsert) SetKeyEnabled(true);
}

void TDataDlg::SetOKEnabled(bool enabled) { btnOK->setEnabled(enabled); }

void TDataDlg::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    UpdateKeyState();
    FClosedByOK = false;
    // Remembered now because ReportGivenUp later has to tell a document that lost its transaction
    // from one that was never shown in one.
    FInTransaction = Module && Module->InTransaction();
    SetOKEnabled(Module && Module->CanModify() && Module->IsRecordAccessible());
}

QList<QPair<QWidget*, TFieldDataLink*>> TDataDlg::BoundControls() const
{
    QList<QPair<QWidget*, TFieldDataLink*>> out;
    for (QWidget* w : findChildren<QWidget*>()) {
        TFieldDataLink* l = nullptr;
        if (auto* e = qobject_cast<TDBEdit*>(w)) l = &e->DataLink();
        else if (auto* c = qobject_cast<TDBComboBox*>(w)) l = &c->DataLink();
        else if (auto* lc = qobject_cast<TDBLookupComboBox*>(w)) l = &lc->DataLink();
        else if (auto* m = qobject_cast<TDBMemo*>(w)) l = &m->DataLink();
        else if (auto* cb = qobject_cast<TDBCheckBox*>(w)) l = &cb->DataLink();
        // Controls without a data source are left out, so callers can rely on the link having one.
        // Its field may still be null.
        if (l && l->DataSource()) out.append({w, l});
    }
    return out;
}

QWidget* TDataDlg::ControlOfField(const TField* field) const
{
    for (const auto& [w, l] : BoundControls())
        if (l->Field() == field) return w;
    return nullptr;
}

void TDataDlg::ValidateRecord()
{
    // Each control's value into the row; a value the field refuses keeps the focus there.
    for (const auto& [w, l] : BoundControls()) {
        // Skips untouched controls and those bound to another data set, such as detail rows; only
        // edits of the master row are written here.
        if (!l->Field() || l->Field()->DataSet() != DS_Master->DataSet() || !l->IsModified()) continue;
        try {
            l->UpdateRecord();
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
            // The focus moves first, so it already stands on the refused control if the check
            // throws.
            w->setFocus();
            CheckFieldValue(*l->Field(), false, true);
        }
    }
    // Comes after the controls are written and before the test for required fields, so that the
    // test sees the row with both the typed values and the module's own changes.
    Module->UpdateMasterRecord();
    TDataSet* ds = DS_Master->DataSet();
    for (int i = 0; ds && i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        // Only stored, writable fields can be demanded from the user. An auto-increment field is
        // exempt because its number is not typed in.
        if (f->Required && f->IsStored() && !f->ReadOnly && f->DataType() != TFieldType::AutoInc && f->IsNull()) {
            if (QWidget* w = ControlOfField(f)) w->setFocus();
            CheckFieldValue(*f, true, false);
        }
    }
    Module->CheckClosedPeriod();
}


void TDataDlg::PostRecord() { Module->PostRecord(); }

bool TDataDlg::ReportKeyClash(const std::exception& e)
{
    auto* x = dynamic_cast<const engine::EEngineError*>(&e);
    if (!x || x->ErrorCode() != engine::Code::KeyViolation) return false;
    // The key has to be enabled before it can take the focus, so its state is refreshed first.
    UpdateKeyState();
    if (dedtKey->isVisible() && dedtKey->isEnabled()) dedtKey->setFocus();
    ShowError(QString::fromUtf8(SDuplicateIndex));
    return true;
}

bool TDataDlg::ReportGivenUp(const std::exception& e) { return ReportGivenUp(ExceptionMessage(e)); }

bool TDataDlg::ReportGivenUp(const QString& why)
{
    if (!Module || !FInTransaction || !Module->DocumentGivenUp()) return false;
    ShowError(why);
    // Closing waits for the event loop, so the caller can first unwind with its EAbort. With the
    // dialog as context, the call is dropped if the dialog is destroyed before then.
    QTimer::singleShot(0, this, &QDialog::reject);
    return true;
}

void TDataDlg::DoValidate()
{
    // a write of an action in the dialog (a payer row, a service) failed for good and was told
    // then: the document went with its transaction, nothing is left to save
    if (ReportGivenUp(QString::fromUtf8(SDocumentGivenUp))) throw EAbort();
    // checks that post the new master early meet the clash of numbers here
    try {
        ValidateRecord();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // Either report has already shown its message, so the error goes on as a silent abort.
        // Other errors keep their type.
        if (ReportKeyClash(e) || ReportGivenUp(e)) throw EAbort();
        throw;
    }
}

void TDataDlg::DoCommit()
{
    // after every check: the question is the last word before the save
    AskDocumentYear(*Module, *this);
    try {
        PostRecord();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        if (ReportKeyClash(e) || ReportGivenUp(e)) throw EAbort();
        throw;
    }
    // Reached only when the post succeeded, so ClosedByOK stays false after a refused question or
    // a failed write.
    FClosedByOK = true;
}

void TDataDlg::DoCancel()
{
    FClosedByOK = false;
    if (!Module) return;
    try {
        // A failed cancel is shown but not passed on, so it does not stop the caller.
        Module->CancelRecord();
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
    }
}
