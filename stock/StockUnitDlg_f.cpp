/*
 * Builds the edit dialogs for the three levels of stock units, with the supply balance dialog and
 * the unit chooser they open. The constructors only create controls; SetDataModule then binds them
 * to the module's data sources, and showEvent loads the stored parents and resets the supply view,
 * so the module has to be set before the dialog is shown. A parent typed or picked by button goes
 * through ValidateParent or ValidateStock, which keep Hierarchy, the edits and the master record
 * in step. Saving repeats those checks with the parent required. Supply rows are edited in the
 * module's own table, which the balance dialog posts or cancels.
 */
#include "stock/StockUnitDlg_f.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/common/AllItemsFlt_f.h"
#include "accounts/accounts/NabKont_DM.h"
#include "accounts/accounts/NabKont_f.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "framework/GridColumns.h"
#include "framework/DBEditControls.h"
#include "framework/EditControls.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "framework/u_TaskManager.h"
#include "platform/ui/Guard.h"
#include "stock/StockCommon.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// In-place editing is off, so a double click or a key press never opens a cell; rows are changed
// through buttons and dialogs. The minimum height keeps a few rows visible when two grids share
// the dialog.
TDBGrid* Grid(QWidget* parent, const QString& name)
{
    auto* g = new TDBGrid(parent);
    g->setObjectName(name);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setMinimumHeight(90);
    return g;
}

// The caption names the level below the given one: a unit of level 1 lists places, one of level 2
// lists register places. The default text is what level 3 gets, but SetDataModule hides the label
// there.
QString ChildCaption(int level)
{
    switch (level) {
    case 1: return QStringLiteral("Skladová místa");
    case 2: return QStringLiteral("Skladová evidenční místa");
    default: return QStringLiteral("Skladové jednotky");
    }
}

// Leaving an edit towards "Zpět" checks nothing.
bool LeavingToCancel(const TDataDlg& dlg)
{
    // Qt records the new focus widget before it delivers FocusOut, so this already shows where the
    // focus is going and not the edit being left.
    return QApplication::focusWidget() == dlg.btnStorno;
}
} // namespace

// --- TStockUnitDlg ---

TStockUnitDlg::TStockUnitDlg(QWidget* owner) : TDataDlg(owner)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava"));
    lblKey->setText(QStringLiteral("Číslo"));
    dedtKey->SetDataField(QStringLiteral("JedID"));
    auto edit = [&](const char* field, const char* name) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataSource(DS_Master);
        e->SetDataField(QString::fromUtf8(field));
        return e;
    };
    dedtNazev = edit("Nazev", "dedtNazev");
    dedtDenZvdn = edit("DenZvdn", "dedtDenZvdn");
    dedtDenUknc = edit("DenUknc", "dedtDenUknc");
    chkHlavni = new TDBCheckBox(ClientArea());
    chkHlavni->setObjectName(QStringLiteral("chkHlavni"));
    chkHlavni->setText(QStringLiteral("Nabízet"));
    chkHlavni->SetDataSource(DS_Master);
    chkHlavni->SetDataField(QStringLiteral("Hlavni"));
    AddRow(QStringLiteral("Název"), dedtNazev);
    AddRow(QStringLiteral("Den zavedení"), dedtDenZvdn);
    AddRow(QStringLiteral("Den ukončení"), dedtDenUknc);
    AddRow(QString(), chkHlavni);
    for (TDBEdit* e : {dedtDenZvdn, dedtDenUknc}) e->setMaximumWidth(110);

    auto* lower = new QWidget(ClientArea());
    auto* v = new QVBoxLayout(lower);
    v->setContentsMargins(0, 6, 0, 0);
    lblChildren = new QLabel(QStringLiteral("Skladové jednotky"), lower);
    grdChildren = Grid(lower, QStringLiteral("grdChildren"));
    v->addWidget(lblChildren);
    v->addWidget(grdChildren, 1);
    rgSupply = new QGroupBox(QStringLiteral("Zásoba"), lower);
    rgSupply->setObjectName(QStringLiteral("rgSupply"));
    auto* rb = new QHBoxLayout(rgSupply);
    rbTotal = new QRadioButton(QStringLiteral("celková"), rgSupply);
    rbCurrent = new QRadioButton(QStringLiteral("běžného období"), rgSupply);
    rbPrevious = new QRadioButton(QStringLiteral("minulého období"), rgSupply);
    for (QRadioButton* b : {rbTotal, rbCurrent, rbPrevious}) {
        rb->addWidget(b);
        // Switching the choice fires toggled twice, once for the button going off and once for the
        // one going on. Testing the flag leaves one refresh per change.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on) RunShowingErrors([this] { SupplyKindChanged(); });
        });
    }
    rb->addStretch(1);
    v->addWidget(rgSupply);
    grdSupply = Grid(lower, QStringLiteral("grdSupply"));
    v->addWidget(grdSupply, 1);
    // Stays empty and hidden here; TStockRegisterDlg puts its three buttons in and shows it.
    pnlSupplyButtons = new QWidget(lower);
    pnlSupplyButtons->setObjectName(QStringLiteral("pnlSupplyButtons"));
    auto* bl = new QHBoxLayout(pnlSupplyButtons);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addStretch(1);
    pnlSupplyButtons->hide();
    v->addWidget(pnlSupplyButtons);
    // Row 100 lies well below the rows AddRow hands out, so rows added later still land above this
    // block. The column span of -1 reaches to the right edge, including columns 2 and 3 that
    // derived dialogs add.
    Form()->addWidget(lower, 100, 0, 1, -1);
    Form()->setRowStretch(100, 1);
    resize(560, 520);
}

// Links neighbours pairwise: for three widgets it sets first to second, then second to third. A
// list with fewer than two widgets changes nothing.
void TStockUnitDlg::TabChain(const QList<QWidget*>& widgets)
{
    for (int i = 1; i < widgets.size(); ++i) setTabOrder(widgets[i - 1], widgets[i]);
}

// The cast is unchecked, so the client area must keep a QGridLayout as its layout.
QGridLayout* TStockUnitDlg::Form() const { return static_cast<QGridLayout*>(ClientArea()->layout()); }

// An empty label leaves column 0 free, as for the check box. NextFormRow moves on by one per call,
// and TStockRegisterDlg also uses it as the height of its group of defaults.
void TStockUnitDlg::AddRow(const QString& label, QWidget* control)
{
    if (!label.isEmpty()) {
        auto* l = new QLabel(label, ClientArea());
        l->setBuddy(control);
        Form()->addWidget(l, NextFormRow, 0);
    }
    Form()->addWidget(control, NextFormRow, 1);
    ++NextFormRow;
}

// Null until a module is set, so code that can run earlier tests the result first. The cast is
// unchecked: the dialog must be given a module derived from TDM_StockUnit.
TDM_StockUnit* TStockUnitDlg::Units() const { return static_cast<TDM_StockUnit*>(DataModule()); }

void TStockUnitDlg::SetDataModule(TDM_Main* module)
{
    // The base call comes first because Units() reads the module back through DataModule().
    TDataDlg::SetDataModule(module);
    TDM_StockUnit* m = Units();
    grdChildren->SetDataSource(m->DS_SlaveStockUnit);
    grdSupply->SetDataSource(m->DS_SupplyOnStock);
    // the texts share what the states leave
    for (int i = 0; i < m->T_SupplyOnStock->FieldCount(); ++i)
        if (const TField* f = m->T_SupplyOnStock->Fields(i); f->Visible && f->DataType() == TFieldType::String)
            StretchColumn(*grdSupply, f->FieldName());
    // the supply's name first
    if (TField* name = m->T_SupplyOnStock->FindField(QStringLiteral("Nazev"))) {
        // FieldColumn gives a model column, while moveSection counts visual positions, hence the
        // conversion through visualIndex. A negative column means the grid does not show the
        // field, and then nothing is moved.
        const int column = grdSupply->Model()->FieldColumn(name);
        if (column >= 0) grdSupply->horizontalHeader()->moveSection(grdSupply->horizontalHeader()->visualIndex(column), 0);
    }
    lblChildren->setText(ChildCaption(m->Level));
    // Level 3 is the lowest one and has no child units, so the label and the grid disappear and
    // the supplies get their space.
    const bool children = m->Level < 3;
    lblChildren->setVisible(children);
    grdChildren->setVisible(children);
}

// The argument is ignored on purpose of the rule that the number is never typed here: whoever asks
// for it to be enabled, it stays locked.
void TStockUnitDlg::SetKeyEnabled(bool) { TDataDlg::SetKeyEnabled(false); }

// Gives the code that SetSupplyPeriodFilter takes. "C" is also the answer while no button is
// checked, as before the first show.
QString TStockUnitDlg::SupplyKind() const
{
    if (rbCurrent->isChecked()) return QStringLiteral("B");
    if (rbPrevious->isChecked()) return QStringLiteral("P");
    return QStringLiteral("C");
}

// Setting a button that is already checked emits no toggled signal, so the filter is then applied
// directly; otherwise setChecked reaches SupplyKindChanged through the signal. Either way it runs
// once. A kind other than "B" or "P" selects the total.
void TStockUnitDlg::SetSupplyKind(const QString& kind)
{
    QRadioButton* b = kind == QLatin1String("B") ? rbCurrent : kind == QLatin1String("P") ? rbPrevious : rbTotal;
    if (b->isChecked()) SupplyKindChanged();
    else b->setChecked(true);
}

void TStockUnitDlg::SupplyKindChanged()
{
    if (Units()) Units()->SetSupplyPeriodFilter(SupplyKind());
}

void TStockUnitDlg::showEvent(QShowEvent* e)
{
    TDataDlg::showEvent(e);
    SetKeyEnabled(false);
    // Each show starts from the total view, whatever was chosen last time. Errors are displayed
    // here because an exception must not leave a Qt event handler.
    RunShowingErrors([this] { SetSupplyKind(QStringLiteral("C")); });
    dedtNazev->setFocus();
}

void TStockUnitDlg::done(int r)
{
    TDataDlg::done(r);
    // The filter is lifted only when the dialog has really closed; if the base call leaves it
    // open, the grid keeps the chosen view. An exception is dropped here so that closing can
    // finish.
    if (!isVisible() && Units()) {
        try { Units()->SetSupplyPeriodFilter(QString()); } catch (...) {}
    }
}

TStockDlg::TStockDlg(QWidget* owner) : TStockUnitDlg(owner)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava skladu"));
}

// --- TStockPlaceDlg ---

TStockPlaceDlg::TStockPlaceDlg(QWidget* owner) : TStockUnitDlg(owner)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava skladového místa"));
    // Level 2 is just the starting value; SetDataModule replaces it with the module's level, which
    // is 3 for a register place.
    Hierarchy = new TStockHierarchy(this, 2);
    edtParent = new TBtnEditLookUp(ClientArea());
    edtParent->setObjectName(QStringLiteral("edtParent"));
    lblParent = new QLabel(QStringLiteral("Sklad"), ClientArea());
    lblParent->setBuddy(edtParent->Edit());
    // the parent goes above the name
    Form()->addWidget(lblParent, 0, 2);
    Form()->addWidget(edtParent, 0, 3);
    Form()->setColumnStretch(3, 1);
    TabChain({edtParent->Edit(), dedtNazev, dedtDenZvdn, dedtDenUknc, chkHlavni});
    edtParent->OnButtonClick = [this](tButtonEdit&) { btnParentClick(); };
    // Leaving the edit empty is accepted, so the user can move about freely. That a parent is
    // required is checked only by ValidateRecord.
    OnLeave(edtParent, [this] {
        if (!edtParent->Text().trimmed().isEmpty()) ValidateParent(false);
    });
    resize(640, 520);
}

// The filter goes on the inner line edit, since that is the object receiving FocusOut, and the
// same pointer is the key in LeaveChecks. A second call for the same edit replaces its check.
void TStockPlaceDlg::OnLeave(tButtonEdit* edit, std::function<void()> check)
{
    edit->Edit()->installEventFilter(this);
    LeaveChecks.insert(edit->Edit(), std::move(check));
}

// Leaving a parent edit by the keyboard or the mouse checks its name; a message box or
// another window taking the focus does not.
bool TStockPlaceDlg::eventFilter(QObject* o, QEvent* e)
{
    // InExitCheck stops re-entry: a failed check opens a message box, which moves the focus and
    // can send another FocusOut while the first is still being handled.
    if (e->type() == QEvent::FocusOut && LeaveChecks.contains(o) && !InExitCheck && !LeavingToCancel(*this)) {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) {
            InExitCheck = true;
            // The destructor clears the flag on every way out, including an exception. Without it
            // one failed check could switch off all later ones.
            struct R { bool& b; ~R() { b = false; } } reset{InExitCheck};
            try {
                LeaveChecks.value(o)();
            } catch (const std::exception& x) {
                ShowError(ExceptionMessage(x));
            }
        }
    }
    // The event is handed on whatever the check found, so a wrong name is reported but does not
    // hold the focus in the edit.
    return TStockUnitDlg::eventFilter(o, e);
}

TDM_StockPlace* TStockPlaceDlg::Places() const { return static_cast<TDM_StockPlace*>(DataModule()); }

// Closes the look-up, points it at the units allowed by the filter and opens it again. The filter
// is a finished text that does not follow Hierarchy by itself, so this must be called again when
// the stock changes, as SetStock does.
void TStockPlaceDlg::PrepareLookUp(TBtnEditLookUp& edit, const QString& filter)
{
    TEditLookUp* l = edit.LookUp();
    TDM_Main* m = DataModule();
    l->LookUpTable()->Close();
    l->LookUpEngine = m->Engine;
    l->LookUpDatabaseName = m->ModuleDatabaseName;
    l->LookUpTableName = QStringLiteral("SkJednotka.DB");
    l->LookUpFieldName = QStringLiteral("Nazev");
    l->KeyFieldName = QStringLiteral("JedID");
    l->LookUpTableFilter = filter;
    l->LookUpTableFiltered = true;
    l->OpenLookUp();
}

// Fails for an empty name, a look-up that cannot be opened and a name not in the filtered list;
// unit is written only on success. The name is returned as the table spells it, and callers put it
// back into the edit.
bool TStockPlaceDlg::FindUnit(TBtnEditLookUp& edit, TStockUnitRef& unit)
{
    TLookUpTable* t = edit.LookUp()->LookUpTable();
    const QString name = edit.Text().trimmed();
    if (name.isEmpty() || !edit.LookUp()->OpenLookUp() || !t->LocateText(name, false)) return false;
    unit.Id = t->FieldByName("JedID").AsInteger();
    unit.Created = t->FieldByName("JedVytvoreno").AsInteger();
    unit.Name = t->FieldByName("Nazev").AsString();
    return true;
}

void TStockPlaceDlg::SetDataModule(TDM_Main* module)
{
    TStockUnitDlg::SetDataModule(module);
    // Has to be set before showEvent asks Hierarchy for the filter of the parent look-up.
    Hierarchy->Level = Units()->Level;
    lblParent->setText(Hierarchy->Level == 2 ? QStringLiteral("Sklad") : QStringLiteral("Skladové místo"));
}

void TStockPlaceDlg::showEvent(QShowEvent* e)
{
    TStockUnitDlg::showEvent(e);
    RunShowingErrors([this] {
        TTableCopy* t = Places()->T_Master;
        // The parent is identified by two values together, its number and NadJedVytvoreno; the
        // name only serves the edit.
        Hierarchy->Unit = {t->FieldByName("NadJedID").AsInteger(), t->FieldByName("NadJedVytvoreno").AsInteger(),
                           t->FieldByName(Places()->ParentFieldName()).AsString()};
        PrepareLookUp(*edtParent, Hierarchy->ParentLevelFilter());
        edtParent->SetText(Hierarchy->Unit.Name);
    });
    // Overrides the focus the base gave to the name. On level 3 the register dialog puts it in the
    // stock edit instead.
    if (Hierarchy->Level == 2) edtParent->Edit()->setFocus();
}

// Turns the typed name into a unit and stores it in Hierarchy and in the master record. The empty
// edit passes unless required is set.
void TStockPlaceDlg::ValidateParent(bool required)
{
    const QString caption = lblParent->text();
    if (edtParent->Text().trimmed().isEmpty()) {
        if (required) CheckControlValue(edtParent->Edit(), caption, true, false);
        return;
    }
    TStockUnitRef unit;
    // The lines below take unit as found, so this check must leave by an exception for an unknown
    // name; otherwise an empty parent would be stored.
    if (!FindUnit(*edtParent, unit)) CheckControlValue(edtParent->Edit(), caption, false, true);
    edtParent->SetText(unit.Name);
    Hierarchy->Unit = unit;
    TTableCopy* t = Places()->T_Master;
    // The record is touched only when the parent really differs, so checking on leaving and again
    // on saving writes once. Both values count: with 7 and 2 stored, a unit 7 and 3 is another
    // parent and leads to SetParent(7, 3).
    if (t->FieldByName("NadJedID").AsInteger() != unit.Id || t->FieldByName("NadJedVytvoreno").AsInteger() != unit.Created)
        Places()->SetParent(unit.Id, unit.Created);
}

void TStockPlaceDlg::ValidateRecord()
{
    // The parent is settled before the base validates, so the base sees the record with its final
    // parent.
    ValidateParent(true);
    TStockUnitDlg::ValidateRecord();
}

bool TStockPlaceDlg::ChooseUnit(const QString& filter, TStockUnitRef& unit)
{
    return ChooseStockUnit(this, DataModule()->Engine, DataModule()->ModuleDatabaseName, filter, unit);
}

// unit is both input and output: the list opens on it when it can be found, and it receives the
// choice. On cancel or an empty list it stays as it was and the result is false.
bool ChooseStockUnit(QWidget* parent, engine::Engine* engine, const QString& database, const QString& filter,
                     TStockUnitRef& unit)
{
    bool chosen = false;
    RunTempAgendaTask(13, [&]() -> QWidget* { return new TSprStockUnit(parent, engine, database, filter); }, [&](QWidget& w) {
        auto& list = static_cast<TSprStockUnit&>(w);
        list.Locate(unit);
        if (list.exec() == QDialog::Accepted && !list.T_Units->IsEmpty()) {
            unit = list.Selected();
            chosen = true;
        }
    });
    return chosen;
}

// Returns the Indx of the chosen account, or an empty string on cancel or when there is no row to
// choose. The module must not be null.
QString ChooseStockAccount(QWidget* parent, TDM_NabKont* accounts)
{
    QString chosen;
    RunTempAgendaTask(13, [parent]() -> QWidget* { return new TNabKont(parent); }, [&](QWidget& w) {
        auto& chooser = static_cast<TNabKont&>(w);
        // Datasets that are already open are reused, and those opened here stay open for the next
        // choice.
        if (!accounts->Q_Read->Active()) accounts->OpenDatasets(true);
        chooser.SetAccountModule(accounts);
        if (chooser.exec() == QDialog::Accepted && accounts->Q_Read->Active() && !accounts->Q_Read->IsEmpty())
            chosen = accounts->Q_Read->FieldByName("Indx").AsString();
    });
    return chosen;
}

// The choice takes the same way as a typed name: its text goes into the edit and ValidateParent
// looks it up, then updates Hierarchy and the record.
void TStockPlaceDlg::btnParentClick()
{
    TStockUnitRef unit = Hierarchy->Unit;
    if (!ChooseUnit(Hierarchy->ParentLevelFilter(), unit)) return;
    edtParent->SetText(unit.Name);
    ValidateParent(true);
}

// --- TStockRegisterDlg ---

TStockRegisterDlg::TStockRegisterDlg(QWidget* owner) : TStockPlaceDlg(owner)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava skladové evidenční jednotky"));
    edtStock = new TBtnEditLookUp(ClientArea());
    edtStock->setObjectName(QStringLiteral("edtStock"));
    lblStock = new QLabel(QStringLiteral("Sklad"), ClientArea());
    lblStock->setBuddy(edtStock->Edit());
    // stock above place, both right of the number and the name
    Form()->removeWidget(lblParent);
    Form()->removeWidget(edtParent);
    Form()->addWidget(lblStock, 0, 2);
    Form()->addWidget(edtStock, 0, 3);
    Form()->addWidget(lblParent, 1, 2);
    Form()->addWidget(edtParent, 1, 3);
    edtStock->OnButtonClick = [this](tButtonEdit&) { btnStockClick(); };
    // Unlike the parent's check this one also runs for an empty edit, because emptying the stock
    // has to clear the place too.
    OnLeave(edtStock, [this] { ValidateStock(); });
    edtParent->OnButtonClick = [this](tButtonEdit&) {
        // Brings Hierarchy up to the stock now in the edit before the place chooser takes its
        // filter from it.
        ValidateStock();
        btnParentClick();
    };

    grpDefaults = new QGroupBox(QStringLiteral("Přednastavené hodnoty"), ClientArea());
    grpDefaults->setObjectName(QStringLiteral("grpDefaults"));
    auto* g = new QGridLayout(grpDefaults);
    // Builds one row of account edit and description. The description's field is the account's
    // field with "Nazev" added, so KontoKredit is paired with KontoKreditNazev. The data sources
    // follow in SetDataModule, as no module is known yet.
    auto account = [&](int row, const char* field, const char* label, const char* name, TDBText*& text) {
        auto* e = new tButtonDBEdit(grpDefaults);
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataField(QString::fromUtf8(field));
        e->setMaximumWidth(110);
        e->OnButtonClick = [this](tButtonDBEdit& b) { RunShowingErrors([&] { ChooseAccount(b); }); };
        text = new TDBText(grpDefaults);
        text->SetDataField(QString::fromUtf8(field) + QStringLiteral("Nazev"));
        text->setMinimumWidth(160);
        g->addWidget(new QLabel(QString::fromUtf8(label), grpDefaults), row, 0);
        g->addWidget(e, row, 1);
        g->addWidget(text, row, 2);
        return e;
    };
    dedtKontoKredit = account(0, "KontoKredit", "Konto kreditní", "dedtKontoKredit", lblKontoKredit);
    dedtKontoDebet = account(1, "KontoDebet", "Konto debetní", "dedtKontoDebet", lblKontoDebet);
    dedtKontoSpotr = account(2, "KontoSpotr", "Konto spotřeby", "dedtKontoSpotr", lblKontoSpotr);
    g->setColumnStretch(2, 1);
    Form()->addWidget(grpDefaults, 2, 2, NextFormRow, 2);

    auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text), pnlSupplyButtons);
        b->setObjectName(QString::fromUtf8(name));
        // Keeps Enter in one of the edits from pressing a supply button.
        b->setAutoDefault(false);
        // The panel's layout ends with a stretch, so inserting at count - 1 puts each button just
        // before it: the first goes to index 0, the second to 1, the third to 2, in the order they
        // are created.
        static_cast<QHBoxLayout*>(pnlSupplyButtons->layout())->insertWidget(pnlSupplyButtons->layout()->count() - 1, b);
        return b;
    };
    btnSupplyInsert = button("Vložit", "btnSupplyInsert");
    btnSupplyEdit = button("Opravit", "btnSupplyEdit");
    btnSupplyDelete = button("Vyjmout", "btnSupplyDelete");
    connect(btnSupplyInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnSupplyInsertClick(); }); });
    connect(btnSupplyEdit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnSupplyEditClick(); }); });
    connect(btnSupplyDelete, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnSupplyDeleteClick(); }); });
    pnlSupplyButtons->show();
    TabChain({edtStock->Edit(), edtParent->Edit(), dedtNazev, dedtDenZvdn, dedtDenUknc, chkHlavni, dedtKontoKredit->Edit(),
              dedtKontoDebet->Edit(), dedtKontoSpotr->Edit(), rbTotal, grdSupply, btnSupplyInsert});
    // a stock typed in full opens the place edit at once, so that Tab goes there
    edtStock->LookUp()->OnChange = [this](TEditLookUp& e) {
        // This only enables. Hierarchy->Parent is set later by ValidateStock, and SetStock
        // disables the place again when the stock is emptied.
        if (e.IsValid()) edtParent->setEnabled(true);
    };
    resize(780, 560);
}

TDM_StockRegister* TStockRegisterDlg::Registers() const { return static_cast<TDM_StockRegister*>(DataModule()); }

void TStockRegisterDlg::SetDataModule(TDM_Main* module)
{
    TStockPlaceDlg::SetDataModule(module);
    for (tButtonDBEdit* e : {dedtKontoKredit, dedtKontoDebet, dedtKontoSpotr}) e->SetDataSource(Registers()->DS_StockUnitInfo);
    for (TDBText* t : {lblKontoKredit, lblKontoDebet, lblKontoSpotr}) t->SetDataSource(Registers()->DS_StockUnitInfo);
}

// Decides whether supplies may be added, changed or deleted; for units of other periods the
// balance dialog opens for viewing only.
bool TStockRegisterDlg::IsCurrentPeriodUnit() const { return Registers()->CreatedIn() == CurrentPeriodNumber(); }

void TStockRegisterDlg::showEvent(QShowEvent* e)
{
    TStockPlaceDlg::showEvent(e);
    RunShowingErrors([this] {
        // the stock of the stored place
        TDM_StockRegister* m = Registers();
        TStockUnitRef stock;
        // Climbs two levels: the first look-up finds the stored place and returns the key of its
        // stock in v[0] and v[1], the second finds that stock's name.
        const QVariant up = m->T_StockUnitUp->Lookup(QStringLiteral("JedID;JedVytvoreno"),
                                                     QVariantList{Hierarchy->Unit.Id, Hierarchy->Unit.Created},
                                                     QStringLiteral("NadJedID;NadJedVytvoreno;Nazev"));
        // Cleared first, so a new unit or a place that is not found shows no stock and leaves the
        // place edit disabled.
        Hierarchy->Parent = {};
        if (Hierarchy->Unit.IsSet() && up.typeId() == QMetaType::QVariantList) {
            const QVariantList v = up.toList();
            const QVariant name = m->T_StockUnitUp->Lookup(QStringLiteral("JedID;JedVytvoreno"), QVariantList{v[0], v[1]},
                                                           QStringLiteral("Nazev"));
            stock = {v[0].toInt(), v[1].toInt(), name.toString()};
        }
        PrepareLookUp(*edtStock, Hierarchy->GrandparentLevelFilter());
        SetStock(stock);
        // Set again because SetStock has just reopened the place look-up with a new filter.
        edtParent->SetText(Hierarchy->Unit.Name);
    });
    // Stands outside the guarded block, so the buttons get their state even when loading the
    // parents failed.
    UpdateSupplyButtons();
    edtStock->Edit()->setFocus();
}

// Parent must be stored before ParentLevelFilter is called, or the places of the former stock
// would be offered. The text of the place and Hierarchy->Unit are left to the caller.
void TStockRegisterDlg::SetStock(const TStockUnitRef& stock)
{
    Hierarchy->Parent = stock;
    edtStock->SetText(stock.Name);
    PrepareLookUp(*edtParent, Hierarchy->ParentLevelFilter());
    edtParent->setEnabled(stock.IsSet());
}

void TStockRegisterDlg::ValidateStock()
{
    if (edtStock->Text().trimmed().isEmpty()) {
        if (Hierarchy->Parent.IsSet()) {
            SetStock({});
            edtParent->SetText(QString());
        }
        return;
    }
    TStockUnitRef stock;
    if (!FindUnit(*edtStock, stock)) CheckControlValue(edtStock->Edit(), lblStock->text(), false, true);
    // The same stock again only gets its name respelled as in the table; the place already chosen
    // is kept.
    if (stock.Id == Hierarchy->Parent.Id && stock.Created == Hierarchy->Parent.Created) {
        edtStock->SetText(stock.Name);
        return;
    }
    SetStock(stock);
    // another stock: the place chosen before is not one of its places
    edtParent->SetText(QString());
    // Otherwise the place chooser would start from the old place. The master record keeps its
    // former parent until ValidateParent accepts a new one.
    Hierarchy->Unit = {};
}

// The choice goes through ValidateStock, so picking the present stock again keeps the place, while
// another one clears it.
void TStockRegisterDlg::btnStockClick()
{
    TStockUnitRef stock = Hierarchy->Parent;
    if (!ChooseUnit(Hierarchy->GrandparentLevelFilter(), stock)) return;
    edtStock->SetText(stock.Name);
    ValidateStock();
    edtParent->Edit()->setFocus();
}

void TStockRegisterDlg::ValidateRecord()
{
    // ValidateStock accepts an empty stock, so the requirement is tested here. The stock comes
    // before the place because the place is searched among the units of that stock.
    if (edtStock->Text().trimmed().isEmpty()) CheckControlValue(edtStock->Edit(), lblStock->text(), true, false);
    ValidateStock();
    TStockPlaceDlg::ValidateRecord();
}

// One handler serves all three accounts: the field to write is read from the edit whose button was
// pressed. Cancelling gives an empty string and keeps the old value.
void TStockRegisterDlg::ChooseAccount(tButtonDBEdit& edit)
{
    const QString chosen = ChooseStockAccount(this, Registers()->GetAccountModule());
    if (chosen.isEmpty()) return;
    TTableCopy* info = Registers()->T_StockUnitInfo;
    if (info->State() != dsEdit && info->State() != dsInsert) info->Edit();
    info->FieldByName(edit.Edit()->DataLink().FieldName()).SetAsString(chosen);
}

void TStockRegisterDlg::SetOKEnabled(bool enabled)
{
    // Remembered because UpdateSupplyButtons needs it again whenever the supply view changes.
    OKEnabled = enabled;
    TStockPlaceDlg::SetOKEnabled(enabled);
    UpdateSupplyButtons();
}

void TStockRegisterDlg::SupplyKindChanged()
{
    TStockPlaceDlg::SupplyKindChanged();
    UpdateSupplyButtons();
}

// Opening supplies only: "Opravit" in the view of the past period, "Vložit" and "Vyjmout"
// only for a register place of the current period.
void TStockRegisterDlg::UpdateSupplyButtons()
{
    // Can be called before the buttons exist or a module is set; there is nothing to update then.
    if (!btnSupplyInsert || !DataModule()) return;
    const bool opening = SupplyKind() == QLatin1String("P") && OKEnabled;
    const bool current = opening && IsCurrentPeriodUnit();
    // With "P" chosen and OK enabled, a unit of an earlier period gets only this button, and
    // RunSupplyDialog then shows the supply without letting it be changed. In the views "C" and
    // "B" all three are disabled.
    btnSupplyEdit->setEnabled(opening);
    btnSupplyInsert->setEnabled(current);
    btnSupplyDelete->setEnabled(current);
}

// Expects the supply row to be in insert or edit state already; the dialog then posts or cancels
// it.
void TStockRegisterDlg::RunSupplyDialog()
{
    TDM_StockRegister* m = Registers();
    TStockSupplyBalance dlg(this, m, IsCurrentPeriodUnit());
    SupplyDialog = &dlg;
    // Declared after dlg and so destroyed before it: SupplyDialog is null again before the dialog
    // it points to is gone, also after an exception.
    struct R { QDialog*& d; ~R() { d = nullptr; } } reset{SupplyDialog};
    if (dlg.Execute() == QDialog::Accepted && IsCurrentPeriodUnit())
        ShowWarning(QString::fromUtf8(SSupplyOverdrawWarning));
}

void TStockRegisterDlg::btnSupplyInsertClick()
{
    // The unit is checked and posted before the row is appended, so an error in either step leaves
    // no unfinished supply row behind.
    ValidateRecord();
    PostInsertedMaster();
    Registers()->T_SupplyOnStock->Append();
    RunSupplyDialog();
}

void TStockRegisterDlg::btnSupplyEditClick()
{
    TTableCopy* t = Registers()->T_SupplyOnStock;
    if (t->IsEmpty()) return;
    ValidateRecord();
    PostInsertedMaster();
    // Puts the row into edit state for the dialog's bound controls; DoCommit or DoCancel ends that
    // state.
    t->Edit();
    RunSupplyDialog();
}

void TStockRegisterDlg::btnSupplyDeleteClick()
{
    TTableCopy* t = Registers()->T_SupplyOnStock;
    if (t->IsEmpty()) return;
    if (AskYesNo(QStringLiteral("Opravdu chcete smazat položku?"))) t->Delete();
}

void TStockRegisterDlg::DoCommit()
{
    TStockPlaceDlg::DoCommit();
}

// --- TStockSupplyBalance ---

TStockSupplyBalance::TStockSupplyBalance(QWidget* owner, TDM_StockRegister* module, bool editable)
    : TAk_dialog(owner), Module(module), Editable(editable)
{
    setWindowTitle(QStringLiteral("Zásoba na skladě"));
    auto* form = new QGridLayout(ClientArea());
    form->setContentsMargins(0, 0, 0, 0);
    edtSupply = new tButtonEdit(ClientArea());
    edtSupply->setObjectName(QStringLiteral("edtSupply"));
    edtSupply->Edit()->setReadOnly(true); // chosen through the button only
    edtSupply->OnButtonClick = [this](tButtonEdit&) { RunShowingErrors([this] { btnSupplyClick(); }); };
    auto edit = [&](const char* field, const char* name) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataSource(module->DS_SupplyOnStock);
        e->SetDataField(QString::fromUtf8(field));
        e->setMaximumWidth(120);
        return e;
    };
    dedtStavSeSPD = edit("StavSeSPD", "dedtStavSeSPD");
    dedtStavBezSPD = edit("StavBezSPD", "dedtStavBezSPD");
    auto check = [&](const char* field, const char* text, const char* name) {
        auto* c = new TDBCheckBox(ClientArea());
        c->setObjectName(QString::fromUtf8(name));
        c->setText(QString::fromUtf8(text));
        c->SetDataSource(module->DS_SupplyOnStock);
        c->SetDataField(QString::fromUtf8(field));
        return c;
    };
    chkHlavni = check("Hlavni", "Nabízet", "chkHlavni");
    chkEvidencni = check("Evidencni", "Evidenční počátek - mimo SpD", "chkEvidencni");
    int row = 0;
    form->addWidget(new QLabel(QStringLiteral("Název"), ClientArea()), row, 0);
    // row++ stands in the second call of each pair, so the label and its control share a row.
    // After five controls row is 5, the free row that takes the stretch.
    form->addWidget(edtSupply, row++, 1);
    form->addWidget(new QLabel(QStringLiteral("Stav se SPD"), ClientArea()), row, 0);
    form->addWidget(dedtStavSeSPD, row++, 1);
    form->addWidget(new QLabel(QStringLiteral("Stav bez SPD"), ClientArea()), row, 0);
    form->addWidget(dedtStavBezSPD, row++, 1);
    form->addWidget(chkHlavni, row++, 1);
    form->addWidget(chkEvidencni, row++, 1);
    form->setColumnStretch(1, 1);
    form->setRowStretch(row, 1);
    // This edit is not bound to a field, so its text is copied by hand here and in SetSupply.
    edtSupply->SetText(module->T_SupplyOnStock->FieldByName("Nazev").AsString());
    UpdateState();
    resize(420, 200);
}

// StavBezSPD can be edited only if the chosen supply has SPDOddel set, so this must run again
// after each change of supply. When not editable, OK is disabled as well and the dialog can only
// be cancelled.
void TStockSupplyBalance::UpdateState()
{
    const bool levy = Module->T_SupplyOnStock->FieldByName("SPDOddel").AsBoolean();
    edtSupply->Button()->setEnabled(Editable);
    SetControlEditable(dedtStavSeSPD, Editable);
    SetControlEditable(dedtStavBezSPD, Editable && levy);
    chkHlavni->setEnabled(Editable);
    chkEvidencni->setEnabled(Editable);
    SetOKEnabled(Editable);
}

void TStockSupplyBalance::SetSupply(int id, int created)
{
    TTableCopy* t = Module->T_SupplyOnStock;
    // Both parts of the key are written before the name and SPDOddel are read back, as those
    // belong to the newly chosen supply.
    t->FieldByName("ZasID").SetAsInteger(id);
    t->FieldByName("ZasVytvoreno").SetAsInteger(created);
    edtSupply->SetText(t->FieldByName("Nazev").AsString());
    UpdateState();
}

void TStockSupplyBalance::btnSupplyClick()
{
    int id = 0, created = 0;
    if (ChooseStockSupply(this, Module->Engine, id, created)) SetSupply(id, created);
}

void TStockSupplyBalance::DoValidate()
{
    // Text still being typed reaches its field only here if OK is pressed from the keyboard
    // without leaving the edit.
    for (TDBEdit* e : {dedtStavSeSPD, dedtStavBezSPD})
        if (e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    if (Module->T_SupplyOnStock->FieldByName("ZasID").IsNull())
        CheckControlValue(edtSupply->Edit(), QStringLiteral("Název"), true, false);
}

void TStockSupplyBalance::DoCommit()
{
    TTableCopy* t = Module->T_SupplyOnStock;
    if (t->State() == dsEdit || t->State() == dsInsert) t->Post();
}

// Undoes what the caller began: a row appended for a new supply disappears, an edited one gets its
// stored values back.
void TStockSupplyBalance::DoCancel()
{
    TTableCopy* t = Module->T_SupplyOnStock;
    if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
}

// --- TSprStockUnit ---

TSprStockUnit::TSprStockUnit(QWidget* owner, engine::Engine* engine, const QString& database, const QString& filter)
    : TAk_dialog(owner)
{
    setObjectName(QStringLiteral("TSprStockUnit"));
    setWindowTitle(QStringLiteral("Nabídka skladových jednotek"));
    T_Units = new TTable(this, QStringLiteral("T_Units"), QStringLiteral("SkJednotka.DB"));
    T_Units->SetEngine(engine);
    T_Units->SetDatabaseName(database.isEmpty() ? QStringLiteral("data") : database);
    T_Units->SetReadOnly(true);
    // the parent's key stays in the row: the filter of a lower level names it
    T_Units->AddFields({IntegerField("JedID"), IntegerField("JedVytvoreno"), IntegerField("Uroven"), StringField("Nazev", 25),
                        DateField("DenZvdn"), DateField("DenUknc"), IntegerField("NadJedID"), IntegerField("NadJedVytvoreno")});
    T_Units->SetIndexFieldNames(QStringLiteral("Nazev"));
    // Hidden but kept in the table, since Selected and Locate work with the key.
    for (const char* f : {"JedID", "JedVytvoreno", "Uroven", "NadJedID", "NadJedVytvoreno"}) T_Units->FieldByName(f).Visible = false;
    T_Units->FieldByName("Nazev").SetDisplayLabel(QStringLiteral("Název"));
    T_Units->FieldByName("DenZvdn").SetDisplayLabel(QStringLiteral("Den zavedení"));
    T_Units->FieldByName("DenUknc").SetDisplayLabel(QStringLiteral("Den ukončení"));
    // Set before opening, so the list never starts on a row that the filter excludes.
    T_Units->SetFilter(filter);
    T_Units->SetFiltered(true);
    T_Units->Open();
    auto* src = new TDataSource(this, T_Units);
    auto* v = new QVBoxLayout(ClientArea());
    v->setContentsMargins(0, 0, 0, 0);
    grdUnits = Grid(ClientArea(), QStringLiteral("grdUnits"));
    grdUnits->SetDataSource(src);
    v->addWidget(grdUnits);
    connect(grdUnits, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
    resize(420, 320);
}

// An empty list gives a default reference rather than values read from a row that does not exist.
TStockUnitRef TSprStockUnit::Selected() const
{
    if (T_Units->IsEmpty()) return {};
    return {T_Units->FieldByName("JedID").AsInteger(), T_Units->FieldByName("JedVytvoreno").AsInteger(),
            T_Units->FieldByName("Nazev").AsString()};
}

// Compares both parts of the key. For a unit that is not set the search is skipped and the cursor
// stays where it was.
bool TSprStockUnit::Locate(const TStockUnitRef& unit)
{
    return unit.IsSet()
           && T_Units->Locate(QStringLiteral("JedID;JedVytvoreno"), QVariantList{unit.Id, unit.Created});
}

// Returns a factory, not a dialog: each call of it creates a new dialog belonging to the given
// owner. The two below do the same for their levels.
TDataDlgClass TDM_Stock::GetDataDlgClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TStockDlg(owner); };
}

TDataDlgClass TDM_StockPlace::GetDataDlgClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TStockPlaceDlg(owner); };
}

TDataDlgClass TDM_StockRegister::GetDataDlgClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TStockRegisterDlg(owner); };
}

// Only the end of the range is used. If it is left open, the result is true and to keeps the
// caller's value; on cancel the result is false and to is unchanged too.
bool TDM_StockUnit::AskSupplyDateLimit(QDate& to)
{
    TDateTimeRange range;
    if (!AskDocumentDates(range, true)) return false;
    if (range.HasMaximum()) to = range.Maximum().date();
    return true;
}
