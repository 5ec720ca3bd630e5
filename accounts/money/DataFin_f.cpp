/*
 * Builds the common part of the money document dialogs: the fields of the document in a grid
 * layout and, below them, a grid of payers with its buttons. AddShareGrid can add further account
 * grids under the last row. RunShares leads the user through entering or correcting account rows
 * in TVlozPod, one row after another, and DeleteShare removes the current row. The master record
 * is reached through DS_Master and DataModule().
 */
#include "accounts/money/DataFin_f.h"
#include "accounts/money/VlozPod_f.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "framework/DBEditControls.h"
#include "framework/Main_DM.h"
#include "framework/u_TPayments.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TDataFin::TDataFin(QWidget* owner) : TDataDlg(owner)
{
    dedtKey->SetDataField(QStringLiteral("CisDokl"));
    dedtKey->setMaximumWidth(120);
    // The cast is unchecked: the client area must already have a grid layout from TDataDlg. The
    // key edit is taken out and put back to get its place and alignment in column 1.
    Fields = static_cast<QGridLayout*>(ClientArea()->layout());
    Fields->removeWidget(dedtKey);
    Fields->addWidget(dedtKey, 0, 1, Qt::AlignLeft);
    auto label = [&](const QString& text, QWidget* buddy, int row) {
        auto* l = new QLabel(text, ClientArea());
        l->setBuddy(buddy);
        Fields->addWidget(l, row, 0);
    };
    auto edit = [&](const char* field, const char* name, int width) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromLatin1(name));
        e->SetDataSource(DS_Master);
        e->SetDataField(QString::fromLatin1(field));
        // Width 0 means no upper limit, so dedtPopis can grow with the dialog.
        if (width) e->setMaximumWidth(width);
        return e;
    };
    bdedtDatum = new tButtonDBEdit(ClientArea());
    bdedtDatum->setObjectName(QStringLiteral("bdedtDatum"));
    bdedtDatum->SetDataSource(DS_Master);
    bdedtDatum->SetDataField(QStringLiteral("Datum"));
    bdedtDatum->SetButtonCaption(QStringLiteral("..."));
    bdedtDatum->setMaximumWidth(140);
    bdedtDatum->FirstSpaceClick = false;
    bdedtDatum->OnButtonClick = [this](tButtonDBEdit&) { bdedtDatumButtonClick(); };
    label(QStringLiteral("Datum"), bdedtDatum->Edit(), 1);
    Fields->addWidget(bdedtDatum, 1, 1, Qt::AlignLeft);
    // row 2: the direction of the bank and cash documents
    dedtPopis = edit("Popis", "dedtPopis", 0);
    label(QStringLiteral("Popis"), dedtPopis, 3);
    Fields->addWidget(dedtPopis, 3, 1);
    dedtCastka = edit("Castka", "dedtCastka", 140);
    label(QStringLiteral("Částka k úhradě"), dedtCastka, 4);
    Fields->addWidget(dedtCastka, 4, 1, Qt::AlignLeft);
    dedtSazbaDPH = edit("SazbaDPH", "dedtSazbaDPH", 60);
    label(QStringLiteral("Sazba DPH"), dedtSazbaDPH, 5);
    Fields->addWidget(dedtSazbaDPH, 5, 1, Qt::AlignLeft);
    auto check = [&](const char* field, const char* name, const QString& text) {
        auto* c = new TDBCheckBox(ClientArea());
        c->setObjectName(QString::fromLatin1(name));
        c->setText(text);
        c->SetDataSource(DS_Master);
        c->SetDataField(QString::fromLatin1(field));
        return c;
    };
    dchkEvidencni = check("Evidencni", "dchkEvidencni", QStringLiteral("Evidenční pohyb - mimo DPH"));
    dchkMimoFakt = check("MimoFakt", "dchkMimoFakt", QStringLiteral("Evidenční pohyb mimo fakturaci"));
    auto* checks = new QHBoxLayout;
    checks->addWidget(dchkEvidencni);
    checks->addSpacing(16);
    checks->addWidget(dchkMimoFakt);
    checks->addStretch(1);
    Fields->addLayout(checks, 6, 1);
    dgrdPayers = AddShareGrid(QStringLiteral("Plátci"), lblPayers, btnInsertPayers, btnEditPayers, btnDeletePayers,
                              QStringLiteral("Payers"));
    // The handlers can throw, and an exception must not pass through a Qt signal; RunShowingErrors
    // stands between them for each of the three buttons.
    connect(btnInsertPayers, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnInsertPayersClick(); }); });
    connect(btnEditPayers, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnEditPayersClick(); }); });
    connect(btnDeletePayers, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnDeletePayersClick(); }); });
    resize(560, 460);
}

// Puts a caption and a grid with three buttons under the rows used so far and returns the grid;
// the label and buttons come back through the reference parameters. When row 6 is the last one
// used, rowCount() is 7, so the caption takes row 7 and the grid row 8; the next call takes 9 and
// 10.
TDBGrid* TDataFin::AddShareGrid(const QString& caption, QLabel*& label, QPushButton*& insert, QPushButton*& edit,
                                QPushButton*& remove, const QString& suffix)
{
    const int row = Fields->rowCount();
    label = new QLabel(caption, ClientArea());
    label->setObjectName(QStringLiteral("lbl") + suffix);
    Fields->addWidget(label, row, 0, 1, 2);
    auto* box = new QHBoxLayout;
    auto* grid = new TDBGrid(ClientArea());
    grid->setObjectName(QStringLiteral("dgrd") + suffix);
    // Rows are not edited in the grid itself; changes go through the buttons.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setMinimumHeight(110);
    label->setBuddy(grid);
    box->addWidget(grid, 1);
    auto* buttons = new QVBoxLayout;
    auto make = [&](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, ClientArea());
        b->setObjectName(name + suffix);
        // Otherwise Enter in an edit of the dialog could press one of these buttons.
        b->setAutoDefault(false);
        b->setMinimumWidth(80);
        buttons->addWidget(b);
        // Collected so that SetOKEnabled can switch the buttons of all account grids together with
        // OK.
        ShareButtons << b;
        return b;
    };
    insert = make(QStringLiteral("Vložit"), QStringLiteral("btnInsert"));
    remove = make(QStringLiteral("Vyjmout"), QStringLiteral("btnDelete"));
    edit = make(QStringLiteral("Opravit"), QStringLiteral("btnEdit"));
    buttons->addStretch(1);
    box->addLayout(buttons);
    Fields->addLayout(box, row + 1, 0, 1, 2);
    // the grids take what the dialog grows by, to its bottom
    Fields->setRowStretch(row + 1, 1);
    return grid;
}

void TDataFin::SetOKEnabled(bool enabled)
{
    TDataDlg::SetOKEnabled(enabled);
    for (QPushButton* b : ShareButtons) b->setEnabled(enabled);
}

// Opens TVlozPod over a new row or the current one. Each OK that leaves
// table->IsFullyDistributed() false appends another row and opens the dialog again, after a
// correction as well as after an insert; a cancel or a full distribution ends the loop. Correcting
// in an empty table does nothing.
void TDataFin::RunShares(TPayments* table, bool insert)
{
    TDM_Main* module = DataModule();
    if (!table || !module) return;
    if (!insert && table->IsEmpty()) return;
    module->UpdateMasterRecord();
    TVlozPod dialog(this);
    dialog.SetAccountModule(AccountModule);
    dialog.SetPayments(table);
    // When Append fails halfway, the table may be left in the insert state; the unfinished row is
    // cancelled so that the table is usable again. An error of Cancel is swallowed, so the caller
    // gets the first one.
    auto next = [table] {
        try {
            table->Append();
        } catch (...) {
            if (table->State() == dsInsert) {
                try { table->Cancel(); } catch (...) {}
            }
            throw;
        }
    };
    if (insert) {
        // A document that is still being inserted is dealt with before its first account row is
        // appended.
        PostInsertedMaster();
        next();
    } else {
        table->Edit();
        UpdateKeyState();
    }
    while (dialog.exec() == QDialog::Accepted && !table->IsFullyDistributed()) next();
}

// A missing, closed or empty table is passed over silently.
void TDataFin::DeleteShare(TPayments* table)
{
    if (table && table->Active() && !table->IsEmpty()) table->Delete();
}

// Works only while the document is being inserted or edited. The typed text goes through the
// module into the field first, then the edit is reset to the field; a date that is not null also
// becomes the working date.
void TDataFin::bdedtDatumButtonClick()
{
    TDM_Main* module = DataModule();
    TDataSet* ds = DS_Master->DataSet();
    if (!module || !ds || (ds->State() != dsInsert && ds->State() != dsEdit)) return;
    TField& datum = ds->FieldByName(QStringLiteral("Datum"));
    module->DateFieldSetText(datum, bdedtDatum->Text());
    bdedtDatum->Edit()->DataLink().Reset();
    if (!datum.IsNull()) module->SetWorkingDate(datum.AsDate());
}

QWidget* TDataFin::FirstControl() const { return bdedtDatum->Edit(); }

void TDataFin::showEvent(QShowEvent* e)
{
    TDataDlg::showEvent(e);
    // Set after the base class has handled the event, so its own focus choice does not win;
    // without a first control the focus stays where it is.
    if (QWidget* w = FirstControl()) w->setFocus();
}
