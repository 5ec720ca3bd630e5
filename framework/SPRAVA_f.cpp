/*
 * Edits a code table in a single window, with a grid for choosing a row, a strip of field editors
 * below it and a column of buttons. The table's state steers the window: each state change runs
 * UpdateEditors, which opens the editors and locks the grid while a row is added or changed. The
 * edit buttons start or drop such a row, and done() posts it when the window closes, leaving the
 * first field of the current row in SelectedValue. New rows get their number in two steps, worked
 * out before the insert and written once the row exists. Fields have to be in Table1 before the
 * editors are built, or BuildEditors must run again.
 */
#include "framework/SPRAVA_f.h"
#include "core/Prompter.h"
#include "platform/Exception.h"
#include "framework/DataUtils.h"
#include "framework/ModuleHooks.h"
#include "framework/TransferAdded_DM.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbExceptions.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Guard.h"
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSpravaDom::TSpravaDom(QWidget* parent) : TSingeltonForm(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(560, 400);
    Table1 = new TTable(this, QStringLiteral("Table1"));
    Table1->SetDatabaseName(QStringLiteral("data"));
    Table1->BeforeInsert = [this](TDataSet& ds) { Table1BeforeInsert(ds); };
    Table1->OnNewRecord = [this](TDataSet& ds) { Table1NewRecord(ds); };
    Table1->BeforePost = [this](TDataSet& ds) {
        if (!UniqueNameField.isEmpty()) CheckUniqueText(ds, UniqueNameField);
    };
    DataSource1 = new TDataSource(this, Table1);
    // With AutoEdit off, typing into a control does not open the row for change; Button5 does that
    // through Table1->Edit().
    DataSource1->AutoEdit = false;
    DataSource1->OnStateChange = [this](TDataSource&) { UpdateEditors(); };

    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    auto* left = new QVBoxLayout;
    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetDataSource(DataSource1);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    left->addWidget(DBGrid1, 1);
    pnlEdit = new QFrame(this);
    pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
    pnlEdit->setFrameShape(QFrame::StyledPanel);
    left->addWidget(pnlEdit);
    main->addLayout(left, 1);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* buttons = new QVBoxLayout(Panel1);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto make = [this](const QString& t, const QString& n) {
        auto* b = new QPushButton(t, Panel1);
        b->setObjectName(n);
        b->setMinimumWidth(90);
        // QDialog makes its push buttons auto-default, and a focused one would then take Enter
        // away from Button3, the default button.
        b->setAutoDefault(false);
        return b;
    };
    Button3 = make(QStringLiteral("O&K"), QStringLiteral("Button3"));
    Button3->setDefault(true);
    Button4 = make(QStringLiteral("&Zavřít"), QStringLiteral("Button4"));
    Button1 = make(QStringLiteral("&Přidat"), QStringLiteral("Button1"));
    Button5 = make(QStringLiteral("&Opravit"), QStringLiteral("Button5"));
    Button2 = make(QStringLiteral("&Vyjmout"), QStringLiteral("Button2"));
    for (QPushButton* b : {Button3, Button4}) buttons->addWidget(b);
    buttons->addSpacing(12);
    for (QPushButton* b : {Button1, Button5, Button2}) buttons->addWidget(b);
    buttons->addStretch(1);
    main->addWidget(Panel1);
    DBGrid1->SetKeyButtons(Button1, nullptr, Button2); // Enter confirms the choice
    connect(Button3, &QPushButton::clicked, this, &QDialog::accept);
    // a double click on a row chooses it, as "O&K" does (not while a row is edited)
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (Table1->State() != dsEdit && Table1->State() != dsInsert && Button3->isVisible() && Button3->isEnabled())
            Button3->click();
    });
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    // An exception must not leave a Qt slot, so each handler that can raise one runs inside
    // RunShowingErrors.
    connect(Button1, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { Button1Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { Button5Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { Button2Click(); }); });
}

void TSpravaDom::BuildEditors()
{
    // A widget accepts a new layout only once the old one is gone, and deleting a layout does not
    // delete the widgets in it, so the two are removed separately. On the first build both steps
    // find nothing to do.
    delete pnlEdit->layout();
    qDeleteAll(pnlEdit->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    // The pointers in Editors refer to the widgets just deleted and have to go before anything
    // walks the list.
    Editors.clear();
    auto* form = new QFormLayout(pnlEdit);
    form->setContentsMargins(6, 6, 6, 6);
    for (int i = 0; i < Table1->FieldCount(); ++i) {
        // Editors follow the order of the table's fields, so the first visible stored field is the
        // one that gets the focus from Button1Click and Button5Click.
        TField* f = Table1->Fields(i);
        if (!f->Visible || !f->IsStored()) continue;
        auto* e = new TDBEdit(pnlEdit);
        e->setObjectName(QStringLiteral("edt") + f->FieldName());
        e->SetDataSource(DataSource1);
        e->SetDataField(f->FieldName());
        form->addRow(f->DisplayLabel(), e);
        Editors << e;
    }
    // Building editors changes no table state, so OnStateChange will not fire; the new editors are
    // matched to the current state here.
    UpdateEditors();
}

void TSpravaDom::UpdateEditors()
{
    const bool editing = Table1->State() == dsEdit || Table1->State() == dsInsert;
    for (TDBEdit* e : Editors) SetControlEditable(e, editing);
    // A locked grid keeps the user from moving to another row while this one is still being typed.
    DBGrid1->setEnabled(!editing);
}

void TSpravaDom::SetEditable(bool editable)
{
    // OK and the close button are left alone, so a user without the right to edit can still pick a
    // row.
    for (QPushButton* b : {Button1, Button2, Button5}) b->setEnabled(editable);
}

void TSpravaDom::showEvent(QShowEvent* e)
{
    TSingeltonForm::showEvent(e);
    RunShowingErrors([this] {
        DBGrid1->setFocus();
        SetEditable(AccessRights().GetAccess(AccessObject) == 0);
        if (!Table1->Active()) Table1->Open();
        // An empty list means the strip was not built yet; later shows of the same window keep the
        // existing editors.
        if (Editors.isEmpty()) BuildEditors();
    });
}

void TSpravaDom::Button1Click()
{
    Table1->Insert();
    if (!Editors.isEmpty()) Editors.first()->setFocus();
}

void TSpravaDom::Button5Click()
{
    if (!Table1->Active() || Table1->IsEmpty()) Abort(); // nothing to change: silently, no dialog either
    Table1->Edit();
    if (!Editors.isEmpty()) Editors.first()->setFocus();
}

void TSpravaDom::Button2Click()
{
    // a row being added is only given up
    if (Table1->Active() && Table1->State() == dsInsert) return CancelRow();
    if (!Table1->Active() || Table1->IsEmpty()) return;
    if (AskYesNo(QStringLiteral("Opravdu chcete smazat vybraný záznam ?")))
        Table1->Delete();
}

void TSpravaDom::Table1BeforeInsert(TDataSet&)
{
    // Cleared on every insert, so that a table whose first field is not "Index" never receives a
    // number left from before.
    NextNumber = QVariant();
    if (Table1->FieldCount() == 0 || Table1->Fields(0)->FieldName().compare(QStringLiteral("Index"), Qt::CaseInsensitive) != 0)
        return;
    // the highest "Index" of the whole table, filter off meanwhile
    Table1->DisableControls();
    const bool filtered = Table1->Filtered();
    Table1->SetFiltered(false);
    // Starting from 0 gives the first row of an empty table number 1. With rows numbered 3, 7 and
    // 5 the new row gets 8; gaps are not filled.
    qint64 last = 0;
    TField* f = Table1->Fields(0);
    for (int r = 0; r < Table1->RecordCount(); ++r) {
        // While the scope lives, f reads row r, so the loop needs no cursor movement of its own.
        TDataSet::RowScope s(*Table1, r);
        last = std::max(last, f->AsLargeInt());
    }
    Table1->SetFiltered(filtered);
    Table1->EnableControls();
    NextNumber = last + 1;
}

void TSpravaDom::Table1NewRecord(TDataSet&)
{
    // An invalid NextNumber means the table is not numbered by "Index", and its first field is
    // left as the insert made it.
    if (NextNumber.isValid()) Table1->Fields(0)->SetValue(NextNumber);
}

// Closing the window, by OK, "Zavřít" or the close box, posts a row being edited with its
// checks; a refused post keeps the window open with the row as it was typed.
void TSpravaDom::done(int r)
{
    try {
        if (Table1->Active() && (Table1->State() == dsEdit || Table1->State() == dsInsert)) {
            UpdateEditors();
            // An editor can still hold typed text that its field has not received; it is handed
            // over before Post so that the checks and the stored row see it.
            for (TDBEdit* e : Editors) e->DataLink().UpdateRecord();
            Table1->Post();
        }
        // Set on every way of closing, not just on OK, so a caller has to look at the dialog
        // result before using it. It is empty when the table is closed or has no rows.
        SelectedValue = Table1->Active() && !Table1->IsEmpty() ? Table1->Fields(0)->AsString() : QString();
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
        return; // the row stays in its state, the window open
    }
    TSingeltonForm::done(r);
    // A window whose "Tag" property is 1 disposes of itself, and deleteLater waits until the
    // current event is finished. Without that property toInt gives 0 and the window stays for its
    // owner.
    if (property("Tag").toInt() == 1) deleteLater();
}

void TSpravaDom::CancelRow()
{
    // Cancel has to come first: the state change it causes unlocks the grid through UpdateEditors,
    // and a disabled grid cannot take the focus.
    Table1->Cancel();
    DBGrid1->setFocus();
}

// Escape gives up the row being added or changed; with none it closes the window.
void TSpravaDom::keyPressEvent(QKeyEvent* e)
{
    // QDialog answers Escape with reject, which leads to done() and would post the row. Catching
    // the key here is what makes Escape discard it.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && Table1->Active()
        && (Table1->State() == dsEdit || Table1->State() == dsInsert)) {
        RunShowingErrors([this] { CancelRow(); });
        e->accept();
        return;
    }
    TSingeltonForm::keyPressEvent(e);
}

QVariant TSpravaDom::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    // Opens the table on demand, so a lookup works on a window that was never shown; showEvent
    // then finds the table open and leaves it so.
    if (!Table1->Active()) Table1->Open();
    return Table1->Lookup(keyFields, keyValues, resultFields);
}

// The key fields come from IndexFieldNames, which therefore has to be set before the table is
// created.
void TSpravaDom::CreateTable() { Table1->CreateTable(SplitFieldNames(Table1->IndexFieldNames())); }

void TSpravaDom::TransferTableToNew(const QString& table, const QString& sourceDatabase, engine::Engine* engine,
                                    const QString& destDatabase)
{
    TSimpleBMove move(nullptr);
    move.Engine = engine;
    move.SourceDB = sourceDatabase;
    move.SourceTableName = table;
    move.DestDB = destDatabase;
    move.DestTableName = table;
    move.Mode = batAppend;
    move.Execute();
}

void TSpravaDom::TransferAddedToNew()
{
    TDM_TransferAdded t(nullptr);
    t.Engine = &Table1->Engine();
    t.DatabaseName = Table1->DatabaseName();
    // Rows are matched by KeyFieldName, "Index" unless changed, so a list with another key must
    // set it before this call.
    t.TransferAddedCodes(*Table1, KeyFieldName);
}
