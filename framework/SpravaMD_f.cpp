/*
 * Lists the rows of a data module in a grid and has them changed in the module's own record
 * dialog. SetDataModule ties the grid to the module's read query and has to be called before the
 * buttons can do anything useful. Adding, changing and copying all pass through RunDialog, which
 * starts the operation on the module and then shows the dialog; deleting goes straight to the
 * module for the selected rows. After a change the read query is refreshed, since the grid shows
 * that query and not the record being edited.
 */
#include "framework/SpravaMD_f.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "framework/DataDialog_f.h"
#include "framework/Main_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/GridSelection.h"
#include "framework/drdbgrid.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

TSpravaMD::TSpravaMD(QWidget* parent) : TAKGeneral(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(640, 420);
    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    dgrRecords = new TDrawDBGrid(this);
    dgrRecords->setObjectName(QStringLiteral("dgrRecords"));
    dgrRecords->SetMultiSelect(true);
    dgrRecords->horizontalHeader()->setStretchLastSection(true);
    main->addWidget(dgrRecords, 1);
    pnlMenu = new QFrame(this);
    pnlMenu->setObjectName(QStringLiteral("pnlMenu"));
    auto* buttons = new QVBoxLayout(pnlMenu);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto make = [this](const QString& t, const QString& n) {
        auto* b = new QPushButton(t, pnlMenu);
        b->setObjectName(n);
        b->setMinimumWidth(90);
        b->setAutoDefault(false);
        return b;
    };
    btnInsert = make(QStringLiteral("&Přidat"), QStringLiteral("btnInsert"));
    Button3 = make(QStringLiteral("O&K"), QStringLiteral("Button3"));
    Button3->setDefault(true);
    Button4 = make(QStringLiteral("&Zavřít"), QStringLiteral("Button4"));
    btnEdit = make(QStringLiteral("&Opravit"), QStringLiteral("btnEdit"));
    btnDelete = make(QStringLiteral("&Vyjmout"), QStringLiteral("btnDelete"));
    for (QPushButton* b : {Button3, Button4}) buttons->addWidget(b);
    buttons->addSpacing(12);
    for (QPushButton* b : {btnInsert, btnEdit, btnDelete}) buttons->addWidget(b);
    buttons->addStretch(1);
    main->addWidget(pnlMenu);
    dgrRecords->SetKeyButtons(btnInsert, nullptr, btnDelete); // Enter confirms the choice
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnInsertClick(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnEditClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnDeleteClick(); }); });
    // A double click opens the record here; choosing a row is left to Enter and Button3.
    connect(dgrRecords, &QAbstractItemView::doubleClicked, this, [this] { RunShowingErrors([this] { btnEditClick(); }); });
}

void TSpravaMD::SetEditable(bool editable)
{
    // btnEdit is deliberately not switched, so a record can still be opened when the module does
    // not allow changes.
    btnInsert->setEnabled(editable);
    btnDelete->setEnabled(editable);
}

void TSpravaMD::SetDataModule(TDM_Main* module)
{
    Module = module;
    // The module must not be null, as it is used at once. Lending the grid's selection lets the
    // module's DeleteSelected know which rows are meant.
    LendSelection(*module, *dgrRecords);
    setWindowTitle(module->GetCaption());
    dgrRecords->SetOnDrawFieldCellEvent(module->GetDrawFieldCellEvent());
    dgrRecords->SetDataSource(module->DS_Read);
}

void TSpravaMD::showEvent(QShowEvent* e)
{
    TAKGeneral::showEvent(e);
    RunShowingErrors([this] {
        if (!Module) return;
        SetEditable(Module->CanModify());
        // A query that is already open is shown as it stands and not run again.
        if (!Module->Q_Read->Active()) Module->Q_Read->ReopenWithSQL(true);
        // Lent anew at each show, so the module follows this grid even if another one was lent to
        // it in the meantime.
        LendSelection(*Module, *dgrRecords);
    });
}

void TSpravaMD::RunDialog(void (TDM_Main::*operation)())
{
    (Module->*operation)();
    const TDataDlgClass cls = Module->GetDataDlgClass();
    if (!cls) {
        // The operation has already begun a record; with no dialog to finish it, it is cancelled
        // so that the module does not stay in the middle of a change.
        Module->CancelRecord();
        return;
    }
    std::unique_ptr<TDataDlg> dlg(cls(this));
    Dialog = dlg.get();
    // Clears Dialog on every way out, exceptions included. Being declared after dlg it is
    // destroyed first, so Dialog never points to a deleted window.
    struct R { TDataDlg*& d; ~R() { d = nullptr; } } reset{Dialog};
    dlg->SetDataModule(Module);
    if (dlg->Execute() == QDialog::Accepted) Module->RefreshRead();
}

// An empty list has nothing to change, copy or delete.
bool TSpravaMD::HasRows() const { return Module && Module->Q_Read->Active() && !Module->Q_Read->IsEmpty(); }

// No check for rows here, because an empty list must be able to receive its first one.
void TSpravaMD::btnInsertClick() { RunDialog(&TDM_Main::InsertRecord); }
void TSpravaMD::btnEditClick()
{
    if (HasRows()) RunDialog(&TDM_Main::EditCurrent);
}
void TSpravaMD::btnCopyClick()
{
    if (HasRows()) RunDialog(&TDM_Main::CopyRecord);
}

void TSpravaMD::btnDeleteClick()
{
    if (!HasRows() || !AskYesNo(QString::fromUtf8(SDeleteSelectedQuestion))) return;
    try {
        Module->DeleteSelected();
    } catch (...) {
        // The deletion may fail after some rows are already gone, so the list is read again before
        // the error is passed on to be shown.
        Module->RefreshRead();
        throw;
    }
    Module->RefreshRead();
}
