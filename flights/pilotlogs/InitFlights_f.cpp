/*
 * Three nested dialogs work on one shared TDM_InitFlights: the list of kinds, the form of one kind
 * and the form of one type. The kind form puts the module into insert or edit as it is built; its
 * OK commits the transaction and its Cancel rolls it back. The type form works inside that same
 * transaction and only posts or cancels its own row. Deleting a kind from the list skips the forms
 * and commits at once.
 */
#include "flights/pilotlogs/InitFlights_f.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "flights/common/AircraftKinds_f.h"
#include "flights/common/CodeListChoice.h"
#include "flights/pilotlogs/InitFlights_DM.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineError.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
// The list passed in decides the fate of the edit: those collected in Edits are written back by
// InitFlightsCommit, those in another list are not.
TDBEdit* InitFlightsEdit(QWidget* parent, TDataSource* src, const QString& field, QList<TDBEdit*>& all)
{
    auto* e = new TDBEdit(parent);
    e->setObjectName(QStringLiteral("dedt") + field);
    e->SetDataSource(src);
    e->SetDataField(field);
    all << e;
    return e;
}

// Text still being typed may not have reached the record, for instance when OK is triggered while
// the field has the focus. Call this before the record is checked or posted, or that last entry is
// missed.
void InitFlightsCommit(const QList<TDBEdit*>& edits)
{
    for (TDBEdit* e : edits)
        if (e->DataLink().IsModified()) e->DataLink().UpdateRecord();
}

QString InitFlightsKindName(TDM_InitFlights& m)
{
    const QVariant k = m.T_ScNal->FieldByName("Druh").Value();
    if (k.isNull()) return {};
    return m.T_ScNal->FieldByName("DruhNazev").AsString();
}

// The name (the lookup, the last column) shown first.
void InitFlightsNameFirst(TDBGrid* grid)
{
    QHeaderView* h = grid->horizontalHeader();
    // Moves the column on screen only; the order of the dataset's fields is unchanged. With fewer
    // than two columns there is nothing to move.
    if (h->count() > 1) h->moveSection(h->count() - 1, 0);
}

QPushButton* InitFlightsButton(QWidget* parent, QHBoxLayout* row, const char* text, const char* name)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default otherwise, and Enter could then press one of
    // these instead of the dialog's own button.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}
} // namespace

TInitFlights::TInitFlights(QWidget* owner, TDM_InitFlights* module, bool newKind, int kind, int kindCreated)
    : TAk_dialog(owner), Module(module)
{
    setWindowTitle(QStringLiteral("Vložení/oprava počátečních náletů"));
    // The module must be on the right row before the controls are bound to it. If the kind cannot
    // be found, EditKind throws and the dialog is not built.
    if (newKind) Module->NewKind();
    else Module->EditKind(kind, kindCreated);
    TDataSource* ds = Module->DS_ScNal;
    auto* grid = new QGridLayout(ClientArea());
    grid->setContentsMargins(0, 0, 0, 0);
    edtDruh = new QLineEdit(ClientArea());
    edtDruh->setObjectName(QStringLiteral("edtDruh"));
    edtDruh->setReadOnly(true);
    edtDruh->setText(InitFlightsKindName(*Module));
    btnDruh = new QToolButton(ClientArea());
    btnDruh->setText(QStringLiteral("..."));
    // The kind is part of the row's key, so it can be chosen only for a new row.
    btnDruh->setEnabled(newKind);
    auto* druh = new QHBoxLayout;
    druh->addWidget(edtDruh, 1);
    druh->addWidget(btnDruh);
    grid->addWidget(new QLabel(QStringLiteral("Druh"), ClientArea()), 0, 0);
    grid->addLayout(druh, 0, 1, 1, 3);
    // Caption, field of minutes, field of starts. The order also fixes the positions in Edits,
    // which showEvent uses.
    const char* rows[][3] = {{"Sólo", "Solo", "SoloPS"}, {"Dvojí", "Dvoji", "DvojiPS"}, {"Druhý pil.", "DruhyPilot", "DruhyPilotPS"}};
    int r = 1;
    grid->addWidget(new QLabel(QStringLiteral("hod."), ClientArea()), r, 1);
    grid->addWidget(new QLabel(QStringLiteral("st."), ClientArea()), r++, 2);
    for (const auto& row : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row[0]), ClientArea()), r, 0);
        grid->addWidget(InitFlightsEdit(ClientArea(), ds, QString::fromLatin1(row[1]), Edits), r, 1);
        grid->addWidget(InitFlightsEdit(ClientArea(), ds, QString::fromLatin1(row[2]), Edits), r++, 2);
    }
    // Celkem and CelkemPS are calculated, so they go into a list of their own and are kept out of
    // the write-back of Edits.
    QList<TDBEdit*> totals;
    grid->addWidget(new QLabel(QStringLiteral("Celkem"), ClientArea()), r, 0);
    grid->addWidget(InitFlightsEdit(ClientArea(), ds, QStringLiteral("Celkem"), totals), r, 1);
    grid->addWidget(InitFlightsEdit(ClientArea(), ds, QStringLiteral("CelkemPS"), totals), r++, 2);
    for (TDBEdit* e : totals) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    auto* part = new QGroupBox(QStringLiteral("Z toho"), ClientArea());
    auto* pg = new QGridLayout(part);
    const char* parts[][3] = {{"Instruktor", "Instruktor", "InstruktorPS"}, {"Přístroje", "Pristroje", "PristrojePS"},
                              {"Akrobacie", "Akrobacie", "AkrobaciePS"}, {"V noci", "VNoci", "VNociPS"},
                              {"IFR", "IFR", "IFRPS"}};
    int pr = 0;
    for (const auto& row : parts) {
        pg->addWidget(new QLabel(QString::fromUtf8(row[0]), part), pr, 0);
        pg->addWidget(InitFlightsEdit(part, ds, QString::fromLatin1(row[1]), Edits), pr, 1);
        pg->addWidget(InitFlightsEdit(part, ds, QString::fromLatin1(row[2]), Edits), pr++, 2);
    }
    grid->addWidget(part, r++, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Poslední start"), ClientArea()), r, 0);
    grid->addWidget(InitFlightsEdit(ClientArea(), ds, QStringLiteral("PoslStart"), Edits), r++, 1);

    auto* types = new QGroupBox(QStringLiteral("Nálet na typech letadel"), ClientArea());
    auto* tl = new QVBoxLayout(types);
    grdTypy = new TDBGrid(types);
    grdTypy->setObjectName(QStringLiteral("grdTypy"));
    grdTypy->SetDataSource(Module->DS_DtNal);
    InitFlightsNameFirst(grdTypy);
    tl->addWidget(grdTypy, 1);
    auto* buttons = new QHBoxLayout;
    btnInsert = InitFlightsButton(types, buttons, "&Přidat", "btnInsert");
    btnEdit = InitFlightsButton(types, buttons, "&Opravit", "btnEdit");
    btnDelete = InitFlightsButton(types, buttons, "&Vyjmout", "btnDelete");
    buttons->addStretch(1);
    tl->addLayout(buttons);
    grid->addWidget(types, r++, 0, 1, 4);
    // r has already moved past the group of types, so r - 1 is its row and takes the spare height.
    grid->setRowStretch(r - 1, 1);

    // The handlers can throw, and an exception must not escape from a Qt slot, so each runs inside
    // RunShowingErrors.
    connect(btnDruh, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btnDruhClick(); }); });
    connect(btnInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnInsertClick(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnEditClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnDeleteClick(); }); });
    connect(grdTypy, &QAbstractItemView::doubleClicked, this, [this] { RunShowingErrors([this] { btnEditClick(); }); });
    UpdateButtons();
    resize(640, 600);
}

void TInitFlights::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    // The constructor has normally opened the transaction already, in which case this call changes
    // nothing.
    Module->StartTransaction();
    if (btnDruh->isEnabled()) btnDruh->setFocus();
    else if (!Edits.isEmpty()) Edits[1]->setFocus(); // "Sólo st."
}

// Type rows carry the kind's key, so they cannot be edited until a kind is chosen.
void TInitFlights::UpdateButtons()
{
    const bool kindChosen = !Module->T_ScNal->FieldByName("Druh").IsNull();
    for (QPushButton* b : {btnInsert, btnEdit, btnDelete}) b->setEnabled(kindChosen);
}

void TInitFlights::btnDruhClick()
{
    // SetKind would ignore the choice for a stored row, and the text shown would then differ from
    // the record.
    if (!Module->IsNewKind()) return;
    RunCodeListChooser<TSprDruhy>(&Module->T_ScNal->Engine(), [this](TSprDruhy& w) {
        Module->SetKind(w.SelectedIndex(), w.SelectedVytvoreno());
        edtDruh->setText(w.SelectedDruh);
    });
    UpdateButtons();
}

void TInitFlights::RunTypeDialog()
{
    TNalet dlg(this, Module);
    dlg.Execute();
    // Adding a type has stored the kind row, so the choice of kind stays locked even if the type
    // dialog was cancelled.
    btnDruh->setEnabled(Module->IsNewKind());
}

void TInitFlights::btnInsertClick()
{
    // InsertType posts the kind row, so the typed values have to be in the record before that.
    InitFlightsCommit(Edits);
    Module->InsertType();
    // Reached only when the kind row was posted. If its key already exists, InsertType throws and
    // the button stays enabled for another choice.
    btnDruh->setEnabled(false);
    RunTypeDialog();
}

void TInitFlights::btnEditClick()
{
    if (Module->T_DtNal->IsEmpty()) return;
    Module->EditType();
    RunTypeDialog();
}

void TInitFlights::btnDeleteClick()
{
    if (Module->T_DtNal->IsEmpty() || !AskYesNo(QString::fromUtf8(SDeleteItemQuestion))) return;
    // Takes place inside the dialog's transaction, so Cancel of this dialog brings the row back.
    // The kind's sums are recomputed at once.
    Module->DeleteType();
}

void TInitFlights::DoValidate()
{
    // Has to come first, so that the post in DoCommit works with what the fields show.
    InitFlightsCommit(Edits);
    if (Module->T_ScNal->FieldByName("Druh").IsNull()) {
        btnDruh->setFocus();
        throw Exception(Format(SFieldRequired, QStringLiteral("Druh")));
    }
}

// A key violation means that the person already has a row of this kind. The transaction is still
// open, so the choice of kind is offered again instead of losing the entry. The message has been
// shown by then, and EAbort takes the place of the engine's error to stop the commit. Other errors
// pass through unchanged.
void TInitFlights::DoCommit()
{
    try {
        Module->Commit();
    } catch (const engine::EEngineError& e) {
        if (e.ErrorCode() != engine::Code::KeyViolation) throw;
        btnDruh->setEnabled(true);
        btnDruh->setFocus();
        ShowError(QString::fromUtf8(SDuplicateIndex));
        throw EAbort();
    }
}

// Undoes the type rows added, changed or deleted since the dialog opened, along with the kind row.
void TInitFlights::DoCancel() { Module->Rollback(); }

// The caller must already have put the type row into insert or edit, as btnInsertClick and
// btnEditClick do, because the controls bind to the current row.
TNalet::TNalet(QWidget* owner, TDM_InitFlights* module) : TAk_dialog(owner), Module(module)
{
    setWindowTitle(QStringLiteral("Nálet"));
    TDataSource* ds = Module->DS_DtNal;
    auto* grid = new QGridLayout(ClientArea());
    grid->setContentsMargins(0, 0, 0, 0);
    edtTyp = new QLineEdit(ClientArea());
    edtTyp->setObjectName(QStringLiteral("edtTyp"));
    edtTyp->setReadOnly(true);
    edtTyp->setText(Module->T_DtNal->FieldByName("TypNazev").AsString());
    btnTyp = new QToolButton(ClientArea());
    btnTyp->setText(QStringLiteral("..."));
    auto* typ = new QHBoxLayout;
    typ->addWidget(edtTyp, 1);
    typ->addWidget(btnTyp);
    grid->addWidget(new QLabel(QStringLiteral("Typ letounu"), ClientArea()), 0, 0);
    grid->addLayout(typ, 0, 1);
    const char* rows[][2] = {{"Sólo", "Solo"}, {"Dvojí", "Dvoji"}, {"Druhý pilot", "DruhyPilot"}, {"Dat. posledního startu", "PoslStart"}};
    int r = 1;
    for (const auto& row : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row[0]), ClientArea()), r, 0);
        grid->addWidget(InitFlightsEdit(ClientArea(), ds, QString::fromLatin1(row[1]), Edits), r++, 1);
    }
    grid->setRowStretch(r, 1);
    connect(btnTyp, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btnTypClick(); }); });
    resize(360, 220);
}

void TNalet::btnTypClick()
{
    TSprTyp* w = AcquireSingeltonForm<TSprTyp>(this, 13);
    // Gives the shared form back on each way out: a choice, a cancel or an exception.
    struct R { TSingeltonForm* f; ~R() { ReleaseSingeltonForm(f); } } release{w};
    // The engine is set only while the table is closed; a form that is already open keeps the one
    // it has.
    if (!w->Table1->Active()) w->Table1->SetEngine(&Module->T_DtNal->Engine());
    // Passes both parts of the kind's key, so the offered types are narrowed to the kind being
    // edited.
    w->FilterByKind(Module->T_ScNal->FieldByName("Druh").AsInteger(), Module->T_ScNal->FieldByName("DruhVytvoreno").AsInteger());
    if (w->exec() != QDialog::Accepted) return;
    Module->SetType(w->SelectedIndex(), w->SelectedVytvoreno());
    edtTyp->setText(w->SelectedNazev());
}

void TNalet::DoValidate()
{
    InitFlightsCommit(Edits);
    // Typ is part of the row's key and has no default, so a new row cannot be posted without a
    // choice.
    if (Module->T_DtNal->FieldByName("Typ").IsNull()) {
        btnTyp->setFocus();
        throw Exception(Format(SFieldRequired, QStringLiteral("Typ letounu")));
    }
}

// Also brings the kind's sums up to date. Nothing is final until the kind dialog commits.
void TNalet::DoCommit() { Module->PostType(); }
// Drops the pending type row only; a kind row posted by InsertType stays in the open transaction.
void TNalet::DoCancel() { Module->CancelType(); }

TInitFlightsList::TInitFlightsList(QWidget* owner, TDM_InitFlights* module, const QString& personText, bool editable)
    : TAk_dialog(owner), Module(module)
{
    setWindowTitle(QStringLiteral("Počáteční nálety - %1").arg(personText));
    // Each change is committed or rolled back before control returns to the list, so the list
    // itself has nothing left to undo.
    Button2->hide();
    auto* v = new QVBoxLayout(ClientArea());
    v->setContentsMargins(0, 0, 0, 0);
    grdDruhy = new TDBGrid(ClientArea());
    grdDruhy->setObjectName(QStringLiteral("grdDruhy"));
    grdDruhy->SetDataSource(Module->DS_ScNal);
    InitFlightsNameFirst(grdDruhy);
    v->addWidget(grdDruhy, 1);
    auto* buttons = new QHBoxLayout;
    btnInsert = InitFlightsButton(ClientArea(), buttons, "&Přidat", "btnInsert");
    btnEdit = InitFlightsButton(ClientArea(), buttons, "&Opravit", "btnEdit");
    btnDelete = InitFlightsButton(ClientArea(), buttons, "&Vyjmout", "btnDelete");
    buttons->addStretch(1);
    v->addLayout(buttons);
    grdDruhy->SetKeyButtons(btnInsert, btnEdit, btnDelete);
    for (QPushButton* b : {btnInsert, btnEdit, btnDelete}) b->setEnabled(editable);
    connect(btnInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { Run(true); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { Run(false); }); });
    connect(grdDruhy, &QAbstractItemView::doubleClicked, this, [this] {
        // The grid sends double clicks even when the buttons are disabled, so the state of btnEdit
        // guards a list that is not editable.
        if (btnEdit->isEnabled()) RunShowingErrors([this] { Run(false); });
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        RunShowingErrors([this] {
            TTableCopy* t = Module->T_ScNal;
            if (t->IsEmpty() || !AskYesNo(Format(QString::fromUtf8(SKindHoursDeleteQuestion), InitFlightsKindName(*Module))))
                return;
            Module->DeleteKind(t->FieldByName("Druh").AsInteger(), t->FieldByName("DruhVytvoreno").AsInteger());
            // DeleteKind leaves its transaction open, and no dialog follows here to close it.
            Module->Database().Commit();
        });
    });
    resize(760, 320);
}

// For a new kind the two zeros are placeholders that the dialog does not use. An edit needs a
// current row, so an empty list ends the call.
void TInitFlightsList::Run(bool newKind)
{
    TTableCopy* t = Module->T_ScNal;
    if (!newKind && t->IsEmpty()) return;
    const int kind = newKind ? 0 : t->FieldByName("Druh").AsInteger();
    const int created = newKind ? 0 : t->FieldByName("DruhVytvoreno").AsInteger();
    TInitFlights dlg(this, Module, newKind, kind, created);
    dlg.Execute();
    // Shows the stored state after either outcome, OK or Cancel.
    t->Refresh();
}

void RunInitFlights(QWidget* owner, engine::Engine* engine, const QString& yearDatabase, const QString& indx,
                    const QString& personText, bool editable)
{
    // Declared before the list so that it is destroyed after it: the grids are gone before the
    // module closes its tables and drops the connection.
    TDM_InitFlights m(engine, yearDatabase, indx);
    TInitFlightsList list(owner, &m, personText, editable);
    list.Execute();
}
