/*
 * Adds changing commands to the list window. Insert, edit and copy go through RunCommand, which
 * makes the dialog, starts the module's operation, runs the dialog and rereads the list if it was
 * accepted. Deleting asks first and works without a dialog. Module, set by SetDataModule, must be
 * in place before a command runs.
 */
#include "framework/RecordView_f.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "framework/DataDialog_f.h"
#include "framework/Main_DM.h"
#include "framework/drdbgrid.h"
#include "framework/u_TFilterQuery.h"
#include <QInputDialog>
#include <QPushButton>
#include <QVBoxLayout>

TRecordView::TRecordView(QWidget* parent) : TDataView(parent)
{
    auto make = [this](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, pnlMenu);
        b->setObjectName(name);
        b->setMinimumWidth(96);
        b->setAutoDefault(false);
        return b;
    };
    btnInsert = make(QStringLiteral("Přidat"), QStringLiteral("btnInsert"));
    btnCopy = make(QStringLiteral("Kopírovat"), QStringLiteral("btnCopy"));
    btnDelete = make(QStringLiteral("Vyjmout"), QStringLiteral("btnDelete"));
    btnDetail->setText(QStringLiteral("Opravit"));
    // Inserting at 0 pushes the first inherited item to 1, so copy and delete follow it at 2 and
    // 3.
    MenuLayout->insertWidget(0, btnInsert);
    MenuLayout->insertWidget(2, btnCopy);
    MenuLayout->insertWidget(3, btnDelete);
    MenuLayout->insertSpacing(4, 10);
    auto on = [this](QPushButton* b, void (TRecordView::*slot)()) {
        // Errors from a command are shown here, since exceptions must not escape into Qt's event
        // handling.
        connect(b, &QPushButton::clicked, this, [this, slot] { RunShowingErrors([&] { (this->*slot)(); }); });
    };
    dgrRecords->SetKeyButtons(btnInsert, btnDetail, btnDelete);
    on(btnInsert, &TRecordView::btnInsertClick);
    on(btnCopy, &TRecordView::btnCopyClick);
    on(btnDelete, &TRecordView::btnDeleteClick);
}

void TRecordView::SetEditable(bool editable)
{
    // The edit button is left alone, so the record dialog can still be reached from a list that is
    // not editable.
    for (QPushButton* b : {btnInsert, btnDelete, btnCopy}) b->setEnabled(editable);
}

void TRecordView::SetDataModule(TDM_Read* module)
{
    // A module that is not a TDM_Main leaves Module null, and the commands need it set.
    Module = qobject_cast<TDM_Main*>(module);
    TDataView::SetDataModule(module);
}

TDataDlg* TRecordView::CreateDataDialog()
{
    const TDataDlgClass cls = Module->GetDataDlgClass();
    if (!cls) return nullptr;
    return static_cast<TDataDlg*>(CreateTaskDialog([&](QWidget* owner) -> QDialog* { return cls(owner); }, this, 2));
}

void TRecordView::RunCommand(int command, void (TDM_Main::*operation)())
{
    Command = command;
    Dialog = CreateDataDialog();
    // Frees the dialog on each way out, also when the operation throws before it is shown.
    struct Release {
        TRecordView* v;
        ~Release() { ReleaseTaskDialog(v->Dialog); v->Dialog = nullptr; }
    } release{this};
    // A failure before the dialog shows (a locked row, a closed period) passes on.
    (Module->*operation)();
    // The operation has already begun on the record, so without a dialog it has to be cancelled.
    if (!Dialog) {
        Module->CancelRecord();
        return;
    }
    Dialog->SetDataModule(Module);
    Result = Dialog->Execute();
    if (Result == QDialog::Accepted) Module->RefreshRead();
}

// IsEmpty is asked only of an open query.
bool TRecordView::HasRows() const { return Module->Q_Read->Active() && !Module->Q_Read->IsEmpty(); }

// An empty list has nothing to change, copy or delete.
void TRecordView::btnInsertClick() { RunCommand(0, &TDM_Main::InsertRecord); }
void TRecordView::btnEditClick()
{
    if (HasRows()) RunCommand(1, &TDM_Main::EditCurrent);
}
void TRecordView::btnCopyClick()
{
    if (HasRows()) RunCommand(2, &TDM_Main::CopyRecord);
}

void TRecordView::btnDeleteClick()
{
    if (!HasRows()) return;
    // Recorded before the question, so LastCommand gives 3 even when the user declines.
    Command = 3;
    if (!AskYesNo(QString::fromUtf8(SDeleteSelectedQuestion))) return;
    try {
        Module->DeleteSelected();
    } catch (...) {
        // The list is reread after a failure too, before the error passes on, so the window shows
        // what is stored.
        Module->RefreshRead();
        throw;
    }
    Module->RefreshRead();
}

void TRecordView::btnCloseClick()
{
    hide();
    TDataView::btnCloseClick();
}

void TRecordView::AskKeyValue(QString& key)
{
    // A closed query or one without fields gives an empty label, and the prompt still appears.
    TField* f = Module->Q_Read->Active() && Module->Q_Read->FieldCount() ? Module->Q_Read->Fields(0) : nullptr;
    const QString label = f ? f->DisplayLabel() : QString();
    bool ok = false;
    const QString v = QInputDialog::getText(this, Format(SInsertFieldValueCaption, label),
                                            Format(SEnterFieldValuePrompt, label), QLineEdit::Normal, QString(), &ok);
    // Cancelling and confirming an empty entry both give an empty key; the value passed in is
    // lost.
    key = ok ? v : QString();
}
