/*
 * Edits one price list for jumps: a header record with its name, VAT rate, pilot share coefficient
 * and price per jump, above a grid of the list's items. Both levels live in the data module's
 * tables, T_Master and T_PaCenikPol, so the dialog can work only once SetDataModule has run. A
 * button handler first puts the item table into insert or edit state, then runs a modal item
 * dialog on that row. Leaving the name field posts the header and reopens it for editing, so the
 * items are reread under the current name.
 */
#include "flights/para/PaPriceListDlg_f.h"
#include "flights/common/DetailGrid.h"
#include "flights/para/PaPriceListPol_f.h"
#include "flights/para/PaPriceList_DM.h"
#include "framework/u_TTableCopy.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TPaPriceListDlg::TPaPriceListDlg(QWidget* owner) : TDataDlg(owner)
{
    setWindowTitle(QStringLiteral("Ceník seskoků"));
    lblKey->setText(QStringLiteral("Název ceníku"));
    dedtKey->SetDataField(QStringLiteral("Nazev"));
    dedtKey->installEventFilter(this);
    auto* grid = static_cast<QGridLayout*>(ClientArea()->layout());
    auto edit = [&](const char* field, const char* label, const char* name) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataSource(DS_Master);
        e->SetDataField(QString::fromUtf8(field));
        // Read once before anything is added: the label itself makes the grid grow, so a second
        // rowCount() would put the edit one row lower.
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(QString::fromUtf8(label), ClientArea()), row, 0);
        grid->addWidget(e, row, 1);
        return e;
    };
    dedtSazbaDPH = edit("SazbaDPH", "Sazba DPH", "dedtSazbaDPH");
    dedtPodPilPara = edit("PodPilPara", "Koef. podílu vysazovače při výsadku", "dedtPodPilPara");
    dedtZaSeskok = edit("ZaSeskok", "Za seskok", "dedtZaSeskok");
    static const char* const texts[3] = {"Vložit", "Opravit", "Vyjmout"};
    QPushButton* b[3];
    grdPolozky = DetailGridBlock(ClientArea(), grid, QStringLiteral("Položky ceníku"), nullptr, b, texts);
    grdPolozky->setObjectName(QStringLiteral("grdPolozky"));
    btnInsert = b[0];
    btnEdit = b[1];
    btnDelete = b[2];
    btnInsert->setObjectName(QStringLiteral("btnInsert"));
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    // The handlers can throw from posting, and Qt does not support exceptions leaving a slot,
    // hence the wrapper on each connection.
    connect(btnInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnInsertClick(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnEditClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnDeleteClick(); }); });
    connect(grdPolozky, &QAbstractItemView::doubleClicked, this, [this] { RunShowingErrors([this] { btnEditClick(); }); });
    resize(440, 360);
}

TDM_PaPriceList* TPaPriceListDlg::PriceList() const { return static_cast<TDM_PaPriceList*>(DataModule()); }

void TPaPriceListDlg::SetDataModule(TDM_Main* module)
{
    // The base call comes first because PriceList() gets the module back through DataModule().
    TDataDlg::SetDataModule(module);
    grdPolozky->SetDataSource(PriceList()->DS_PaCenikPol);
}

// The name can be changed in every state; the items follow it.
void TPaPriceListDlg::SetKeyEnabled(bool) { TDataDlg::SetKeyEnabled(true); }

void TPaPriceListDlg::SetOKEnabled(bool enabled)
{
    TDataDlg::SetOKEnabled(enabled);
    for (QPushButton* b : {btnInsert, btnEdit, btnDelete}) b->setEnabled(enabled);
}

void TPaPriceListDlg::showEvent(QShowEvent* e)
{
    TDataDlg::showEvent(e);
    if (fGetOperation() == opEdit) btnInsert->setFocus();
    else dedtKey->setFocus();
}

bool TPaPriceListDlg::eventFilter(QObject* o, QEvent* e)
{
    // The filter is installed in the constructor, so focus events may come before a module is set
    // or while the dialog is hidden; neither may post the header.
    if (o == dedtKey && e->type() == QEvent::FocusOut && DataModule() && isVisible())
        RunShowingErrors([this] { dedtKeyExit(); });
    return TDataDlg::eventFilter(o, e);
}

void TPaPriceListDlg::dedtKeyExit()
{
    TTableCopy* m = PriceList()->T_Master;
    if (m->State() != dsInsert && m->State() != dsEdit) return;
    // Moves the typed text into the field, which the checks below read.
    if (dedtKey->DataLink().IsModified()) dedtKey->DataLink().UpdateRecord();
    // an empty name waits for the check at OK
    if (m->FieldByName("Nazev").IsNull() || m->FieldByName("Nazev").AsString().isEmpty()) return;
    try {
        m->Post();
        m->Edit();
    } catch (...) {
        // Browse state here means that Post succeeded and Edit failed. Edit is tried once more,
        // and the first error is still the one reported.
        if (m->State() == dsBrowse) {
            try { m->Edit(); } catch (...) {}
        }
        throw;
    }
    PriceList()->T_PaCenikPol->Refresh();
}

void TPaPriceListDlg::RunItemDialog()
{
    TPaPriceListPol dlg(this, PriceList());
    ItemDialog = &dlg;
    // Clears ItemDialog even when Execute throws. Declared after dlg, it is destroyed first, so
    // the pointer never outlives the dialog.
    struct R { QDialog*& d; ~R() { d = nullptr; } } reset{ItemDialog};
    dlg.Execute();
}

void TPaPriceListDlg::btnInsertClick()
{
    if (dedtKey->DataLink().IsModified()) dedtKey->DataLink().UpdateRecord();
    // The header goes before the item, with the typed name already in its field.
    PostInsertedMaster();
    PriceList()->T_PaCenikPol->Insert();
    RunItemDialog();
}

void TPaPriceListDlg::btnEditClick()
{
    // A double click on the grid also ends up here, so an empty list must be ignored.
    if (PriceList()->T_PaCenikPol->IsEmpty()) return;
    PriceList()->T_PaCenikPol->Edit();
    RunItemDialog();
}

void TPaPriceListDlg::btnDeleteClick()
{
    TTableCopy* t = PriceList()->T_PaCenikPol;
    if (!t->IsEmpty()) t->Delete();
}

TDataDlgClass TDM_PaPriceList::GetDataDlgClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TPaPriceListDlg(owner); };
}
