/*
 * Builds the account dialog in code and decides which amounts may be changed in it. The
 * constructor adds the name, a scrolled form and the recompute button to the inherited layout;
 * showEvent then locks or unlocks the opening balance for the account at hand. OK and Cancel use
 * the inherited handling, except in chooser mode, where the dialog posts or cancels the master
 * table itself and remembers in FPosted that it did. The default dialog factory of TDM_NabKont is
 * defined here too.
 */
#include "accounts/accounts/KontoDlg_f.h"
#include "accounts/accounts/NabKont_DM.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/Konta_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "framework/Main_DM.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/EngineError.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Guard.h"
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

TKontoDlg::TKontoDlg(QWidget* owner) : TDataDlg(owner)
{
    setWindowTitle(QStringLiteral("Vstup/Oprava dat"));
    lblKey->setText(QStringLiteral("Index"));
    dedtKey->SetDataField(QStringLiteral("Indx"));
    // The cast is not checked at run time: the client area must keep a QGridLayout, whose rows 1
    // and 2 are filled here.
    auto* grid = static_cast<QGridLayout*>(ClientArea()->layout());
    lblName = new QLabel(QStringLiteral("Název"), ClientArea());
    dedtName = new TDBEdit(ClientArea());
    dedtName->setObjectName(QStringLiteral("dedtName"));
    dedtName->SetDataSource(DS_Master);
    dedtName->SetDataField(QStringLiteral("Oznaceni"));
    lblName->setBuddy(dedtName);
    grid->addWidget(lblName, 1, 0);
    grid->addWidget(dedtName, 1, 1);

    ScrollBox = new QScrollArea(ClientArea());
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(ScrollBox);
    ScrollLayout = new QFormLayout(inner);
    ScrollLayout->setContentsMargins(0, 0, 0, 0);
    ScrollBox->setWidget(inner);
    grid->addWidget(ScrollBox, 2, 0, 1, 2);
    // Row 2 takes the spare height, so enlarging the dialog enlarges the scrolled form and not the
    // gaps.
    grid->setRowStretch(2, 1);
    // Rows are appended to the form, so the order of the calls below is the order on screen.
    auto edit = [&](const char* field, const char* label, const char* name) {
        auto* e = new TDBEdit(inner);
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataSource(DS_Master);
        e->SetDataField(QString::fromUtf8(field));
        ScrollLayout->addRow(QString::fromUtf8(label), e);
        return e;
    };
    dedtDenZvdn = edit("Den_Zvdn", "Den zavedení", "dedtDenZvdn");
    dedtDenUknc = edit("Den_Uknc", "Den ukončení", "dedtDenUknc");
    dedtStavAkt = edit("Stav_Akt", "Konto - aktuální", "dedtStavAkt");
    dedtStavPoc = edit("Stav_Poc", "Konto - počátek", "dedtStavPoc");
    // The current balance is the result of the computation, so it is shown but not typed.
    SetControlEditable(dedtStavAkt, false);

    btnActual = new QPushButton(QStringLiteral("Aktualizace"), PnlControl);
    btnActual->setObjectName(QStringLiteral("btnActual"));
    btnActual->setAutoDefault(false);
    btnActual->setMinimumWidth(96);
    // Inserts before the last item of the button row: with three items the index is 2, ahead of
    // the third. In an empty row the index is -1, which Qt takes as the end.
    if (auto* l = qobject_cast<QBoxLayout*>(PnlControl ? PnlControl->layout() : nullptr)) l->insertWidget(l->count() - 1, btnActual);
    connect(btnActual, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnActualClick(); }); });
    resize(420, 280);
}

void TKontoDlg::btnActualClick()
{
    // Recomputing needs the editable account module; with any other data module the click does
    // nothing.
    auto* module = qobject_cast<TDM_Kont*>(DataModule());
    if (!module) return;
    TDateTimeRange range;
    module->UpperLimitOnly = true;
    module->Range = &range;
    // Range points to a local variable, so it has to be emptied on each way out, including a
    // cancelled date and an exception, or the module would keep a dangling pointer.
    struct Reset { TDM_Kont* m; ~Reset() { m->Range = nullptr; } } reset{module};
    if (!module->AskBalanceDate()) return;
    module->ActualAccountTo(range);
    AfterActual();
    module->RefreshRead();
}

void TKontoDlg::showEvent(QShowEvent* e)
{
    TDataDlg::showEvent(e);
    ScrollBox->verticalScrollBar()->setValue(0);
    TDataSet* ds = DS_Master->DataSet();
    // The opening balance can be changed only in the period that created the account: Vytvoreno 5
    // in period 5 unlocks it, in period 6 it is locked. A missing data set or field locks it as
    // well.
    TField* created = ds ? ds->FindField(QStringLiteral("Vytvoreno")) : nullptr;
    if (created && created->AsInteger() == CurrentPeriodNumber()) UnlockStartAmount();
    else LockStartAmount();
}

void TKontoDlg::LockStartAmount() { SetControlEditable(dedtStavPoc, false); }
void TKontoDlg::UnlockStartAmount() { SetControlEditable(dedtStavPoc, true); }

void TKontoDlg::SetOKEnabled(bool enabled)
{
    TDataDlg::SetOKEnabled(enabled);
    // only for a stored account, never for one being inserted
    btnActual->setEnabled(fGetOperation() == opEdit);
}

void TKontoDlg::ValidateRecord()
{
    // Text still held in an edit is written to its field first, so the checks below see it.
    // findChildren also reaches edits added by descendant dialogs.
    for (TDBEdit* e : findChildren<TDBEdit*>())
        if (e->DataLink().Field() && e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    TDataSet* ds = DS_Master->DataSet();
    const auto check = [&](TDBEdit* edit, const QString& field, const QString& caption) {
        // A value is missing only if the field is null and the edit is blank, so an opening
        // balance of 0 passes.
        if (ds->FieldByName(field).IsNull() && edit->text().trimmed().isEmpty())
            CheckControlValue(edit, caption, true, false);
    };
    check(dedtKey, QStringLiteral("Indx"), QStringLiteral("Index"));
    check(dedtStavPoc, QStringLiteral("Stav_Poc"), QStringLiteral("Konto - počátek"));
    DataModule()->CheckClosedPeriod();
}

void TKontoDlg::DoCommit()
{
    if (!ChooserMode) {
        TDataDlg::DoCommit();
        return;
    }
    try {
        DataModule()->T_Master->Post();
    } catch (const engine::EEngineError& e) {
        // Only a duplicate index is explained to the user here; other engine errors pass on
        // unchanged. The EAbort after the message keeps FPosted false.
        if (e.ErrorCode() != engine::Code::KeyViolation) throw;
        dedtKey->setFocus();
        ShowError(QString::fromUtf8(SDuplicateIndex));
        throw EAbort();
    }
    FPosted = true;
}

void TKontoDlg::DoCancel()
{
    if (!ChooserMode) {
        TDataDlg::DoCancel();
        return;
    }
    // Once the row is posted there is no pending edit left to cancel.
    if (FPosted) return;
    try {
        DataModule()->T_Master->Cancel();
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
    }
}

TDataDlgClass TDM_NabKont::GetDataDlgClass()
{
    // The factory returns a plain new object: when the owner is null the caller has to delete it,
    // as AssignExistingAccount does through a unique_ptr.
    return [](QWidget* owner) -> TDataDlg* { return new TKontoDlg(owner); };
}
