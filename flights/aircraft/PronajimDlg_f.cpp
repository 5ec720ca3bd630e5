/*
 * Edits a lessor, its kinds of lease and their rates in three nested dialogs over one shared
 * TDM_Pronajim. Each parent dialog puts the detail table into insert or edit state and then runs
 * the child dialog, which posts the row in DoCommit or cancels it in DoCancel. A parent row has to
 * be stored before a detail row is inserted, since the detail carries its key: the lessor's Nazev
 * in PronDruh, the kind's Indx in PronSaz. Text still pending in an edit control is written to the
 * record before that post.
 */
#include "flights/aircraft/PronajimDlg_f.h"
#include "flights/aircraft/Pronajim_DM.h"
#include "flights/common/DetailGrid.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/EngineError.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Guard.h"
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
void Commit(TDataSet& ds)
{
    ds.Post();
}
// The order is fixed: the constructors take b[0] as insert, b[1] as edit and b[2] as delete.
const char* const GridButtons[3] = {"Přidat", "Opravit", "Vyjmout"};
} // namespace

TPronajimDlg::TPronajimDlg(QWidget* owner) : TDataDlg(owner)
{
    lblKey->setText(QStringLiteral("Název"));
    dedtKey->SetDataField(QStringLiteral("Nazev"));
    QPushButton* b[3];
    // The grid gets no data source yet, as the module is known only when SetDataModule is called.
    grdDruhy = DetailGridBlock(ClientArea(), ClientArea()->layout(), QStringLiteral("Druhy pronájmu"), nullptr, b, GridButtons);
    grdDruhy->setObjectName(QStringLiteral("grdDruhy"));
    btnInsert = b[0];
    btnEdit = b[1];
    btnDelete = b[2];
    // The handlers run inside RunShowingErrors because the table calls in them can throw, for
    // example when a kind in use is deleted.
    connect(btnInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnInsertClick(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnEditClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnDeleteClick(); }); });
    resize(440, 320);
}

TDM_Pronajim* TPronajimDlg::Lessors() const { return static_cast<TDM_Pronajim*>(DataModule()); }

// The base version goes first, because Lessors() reads the module back through DataModule().
void TPronajimDlg::SetDataModule(TDM_Main* module)
{
    TDataDlg::SetDataModule(module);
    grdDruhy->SetDataSource(Lessors()->DS_PronDruh);
}

// Adding and deleting kinds follows the OK button; btnEdit is left as it is, so a kind can still
// be opened. TPronDruh treats its rates in the same way.
void TPronajimDlg::SetOKEnabled(bool enabled)
{
    TDataDlg::SetOKEnabled(enabled);
    btnInsert->setEnabled(enabled);
    btnDelete->setEnabled(enabled);
}

void TPronajimDlg::btnInsertClick()
{
    // A name just typed may still sit only in the control. It has to reach the record before the
    // lessor is posted, as the new kind takes it over as its link.
    if (dedtKey->DataLink().IsModified()) dedtKey->DataLink().UpdateRecord();
    PostInsertedMaster();
    Lessors()->T_PronDruh->Insert();
    TPronDruh dlg(this, Lessors());
    KindDialog = &dlg;
    // Clears KindDialog on every way out, an exception included, because dlg lives on this stack
    // frame and the pointer would otherwise dangle.
    struct R { QDialog*& d; ~R() { d = nullptr; } } reset{KindDialog};
    dlg.Execute();
}

void TPronajimDlg::btnEditClick()
{
    if (Lessors()->T_PronDruh->IsEmpty()) return;
    Lessors()->T_PronDruh->Edit();
    TPronDruh dlg(this, Lessors());
    KindDialog = &dlg;
    struct R { QDialog*& d; ~R() { d = nullptr; } } reset{KindDialog};
    dlg.Execute();
}

void TPronajimDlg::btnDeleteClick()
{
    TTableCopy* t = Lessors()->T_PronDruh;
    if (t->IsEmpty()) return;
    // Deletion goes through DeleteLeaseKind rather than a plain Delete, so the kind and its rates
    // disappear in one transaction.
    if (AskYesNo(QStringLiteral("Opravdu chcete smazat sazbu ") + t->FieldByName("Nazev").AsString() + QStringLiteral("?")))
        Lessors()->DeleteLeaseKind();
}

// Expects T_PronDruh to be in insert or edit state already; the dialog binds its controls to the
// module's tables and does not own the module.
TPronDruh::TPronDruh(QWidget* owner, TDM_Pronajim* module) : TAk_dialog(owner), Module(module)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava druhu pronájmu"));
    auto* v = new QVBoxLayout(ClientArea());
    v->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    dedtNazev = new TDBEdit(ClientArea());
    dedtNazev->setObjectName(QStringLiteral("dedtNazev"));
    dedtNazev->SetDataSource(module->DS_PronDruh);
    dedtNazev->SetDataField(QStringLiteral("Nazev"));
    form->addRow(QStringLiteral("Název"), dedtNazev);
    v->addLayout(form);
    QPushButton* b[3];
    grdSazby = DetailGridBlock(ClientArea(), v, QStringLiteral("Sazby pronájmu"), module->DS_PronSaz, b, GridButtons);
    grdSazby->setObjectName(QStringLiteral("grdSazby"));
    btnInsert = b[0];
    btnEdit = b[1];
    btnDelete = b[2];
    connect(btnInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnInsertClick(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnEditClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnDeleteClick(); }); });
    // Must follow the creation of the buttons, since the override below enables or disables them
    // as well.
    SetOKEnabled(module->CanModify());
    resize(480, 320);
}

void TPronDruh::SetOKEnabled(bool enabled)
{
    TAk_dialog::SetOKEnabled(enabled);
    btnInsert->setEnabled(enabled);
    btnDelete->setEnabled(enabled);
}

void TPronDruh::btnInsertClick()
{
    TTableCopy* kind = Module->T_PronDruh;
    if (dedtNazev->DataLink().IsModified()) dedtNazev->DataLink().UpdateRecord();
    // The rate rows link to the kind by Indx, so a kind under edit is stored before its first rate
    // is inserted. Edit() then reopens it, which lets the user go on changing the name and lets
    // DoCommit post it again.
    if (kind->State() == dsInsert || kind->State() == dsEdit) {
        kind->Post();
        Posted = true;
        kind->Edit();
    }
    Module->T_PronSaz->Insert();
    TPronSaz dlg(this, Module);
    RateDialog = &dlg;
    struct R { QDialog*& d; ~R() { d = nullptr; } } reset{RateDialog};
    dlg.Execute();
}

void TPronDruh::btnEditClick()
{
    if (Module->T_PronSaz->IsEmpty()) return;
    Module->T_PronSaz->Edit();
    TPronSaz dlg(this, Module);
    RateDialog = &dlg;
    struct R { QDialog*& d; ~R() { d = nullptr; } } reset{RateDialog};
    dlg.Execute();
}

void TPronDruh::btnDeleteClick()
{
    TTableCopy* t = Module->T_PronSaz;
    if (t->IsEmpty()) return;
    if (AskYesNo(QStringLiteral("Opravdu chcete smazat sazbu ") + t->FieldByName("Nazev").AsString() + QStringLiteral("?")))
        t->Delete();
}

// Posts the kind if it is still being edited. A key violation puts the focus on the name, shows
// the duplicate message and leaves by EAbort, so the commit does not pass for a success; other
// engine errors go on to the caller unchanged.
void TPronDruh::DoCommit()
{
    TTableCopy* kind = Module->T_PronDruh;
    if (dedtNazev->DataLink().IsModified()) dedtNazev->DataLink().UpdateRecord();
    try {
        if (kind->State() == dsInsert || kind->State() == dsEdit) Commit(*kind);
    } catch (const engine::EEngineError& e) {
        if (e.ErrorCode() != engine::Code::KeyViolation) throw;
        dedtNazev->setFocus();
        ShowError(QString::fromUtf8(SDuplicateIndex));
        throw EAbort();
    }
}

// An error while cancelling is shown here and goes no further, so it does not stop the dialog from
// being cancelled.
void TPronDruh::DoCancel()
{
    try {
        TTableCopy* kind = Module->T_PronDruh;
        if (kind->State() == dsInsert || kind->State() == dsEdit) kind->Cancel();
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
    }
}

TPronSaz::TPronSaz(QWidget* owner, TDM_Pronajim* module) : TAk_dialog(owner), Module(module)
{
    setWindowTitle(QStringLiteral("Sazby pronájmu"));
    auto* form = new QFormLayout(ClientArea());
    // Builds one edit bound to a PronSaz field and adds it to the form; the object name is set
    // separately from the field name.
    auto edit = [&](const char* field, const char* label, const char* name) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataSource(module->DS_PronSaz);
        e->SetDataField(QString::fromUtf8(field));
        form->addRow(QString::fromUtf8(label), e);
        return e;
    };
    dedtNazev = edit("Nazev", "Název", "dedtNazev");
    dedtZaHod = edit("ZaHod", "Za hodinu", "dedtZaHod");
    dedtZaStart = edit("ZaStart", "Za start", "dedtZaStart");
    chkHlavni = new TDBCheckBox(ClientArea());
    chkHlavni->setObjectName(QStringLiteral("chkHlavni"));
    chkHlavni->setText(QStringLiteral("Nabízet při zadávání do knih"));
    chkHlavni->SetDataSource(module->DS_PronSaz);
    chkHlavni->SetDataField(QStringLiteral("Hlavni"));
    form->addRow(QString(), chkHlavni);
    SetOKEnabled(module->CanModify());
    resize(360, 170);
}

// The three edits are flushed first, because Post stores only what has reached the record.
void TPronSaz::DoCommit()
{
    for (TDBEdit* e : {dedtNazev, dedtZaHod, dedtZaStart})
        if (e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    Commit(*Module->T_PronSaz);
}

// Cancel is called only on a row in insert or edit state: a new rate is dropped, an existing one
// gets its stored values back.
void TPronSaz::DoCancel()
{
    TTableCopy* t = Module->T_PronSaz;
    if (t->State() == dsInsert || t->State() == dsEdit) t->Cancel();
}

// Defined beside the dialogs so that the data module's own source needs no dialog header.
TDataDlgClass TDM_Pronajim::GetDataDlgClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TPronajimDlg(owner); };
}
