/*
 * Builds the entry dialogs for stock receipts, issues and transfers and carries what the user
 * enters into T_Master of the stock change module. Typed names and codes are checked when the user
 * leaves an edit and once more in ValidateRecord, while the chooser buttons write their result
 * directly. A chosen register place may bring a default supply, and a supply brings levy defaults
 * and, on an issue, a price type and price; each step ends by refreshing what is shown. The issue
 * and transfer dialogs extend these steps by calling the base step first. SetDataModule must come
 * before the dialog is shown, because showEvent opens the lookups with the module's engine.
 */
#include "stock/StockChangeDlg_f.h"
#include "accounts/accounts/NabKont_DM.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "framework/DBEditControls.h"
#include "framework/EditControls.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/ui/Guard.h"
#include "stock/StockChange_DM.h"
#include "stock/StockCodeLists_f.h"
#include "stock/StockUnitDlg_f.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {
// The index is the picker's level, 0 to 2 from the top down. The text is UTF-8, so it has to go
// through QString::fromUtf8.
const char* const LevelCaptions[] = {"Sklad", "Skladové místo", "Evidenční místo"};

// Puts each widget right after the one before it in the tab order. Since only the listed pairs
// change, a derived dialog can splice in its own controls: {rbZasSe, chkEvidencni, dmemPoznamka}
// makes Tab go from rbZasSe to the check box and from there to the note.
void TabChain(QWidget* dlg, const QList<QWidget*>& widgets)
{
    for (int i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(widgets[i - 1], widgets[i]);
    Q_UNUSED(dlg);
}

// Switching to another window or opening a popup also takes the focus, but the user is not done
// with the edit then, so a check at that moment would complain about half-typed text. The event
// may be cast only after its type is known to be FocusOut.
bool LeavingByUser(QEvent* e)
{
    if (e->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

// Runs a check and shows its error instead of letting it escape into Qt's event handling. The
// message box takes the focus and so causes further FocusOut events; busy stays true until after
// the message, because reset is declared outside the try, and those nested checks return at once.
// EAbort ends the check without a message.
void ShowingErrors(bool& busy, const std::function<void()>& f)
{
    if (busy) return;
    busy = true;
    struct R { bool& b; ~R() { b = false; } } reset{busy};
    try {
        f();
    } catch (const EAbort&) {
    } catch (const std::exception& x) {
        ShowError(ExceptionMessage(x));
    }
}
} // namespace

// --- TStockUnitPicker ---

TStockUnitPicker::TStockUnitPicker(QWidget* owner, QGridLayout* into, int row) : QObject(owner), Owner(owner)
{
    // The picker takes three grid rows, from row to row + 2, so whoever passes its own grid must
    // skip that many.
    for (int level = 0; level < 3; ++level) {
        Labels[level] = new QLabel(QString::fromUtf8(LevelCaptions[level]), owner);
        Edits[level] = new TBtnEditLookUp(owner);
        Edits[level]->setObjectName(QStringLiteral("edtUnit%1").arg(level + 1));
        Labels[level]->setBuddy(Edits[level]->Edit());
        into->addWidget(Labels[level], row + level, 0);
        into->addWidget(Edits[level], row + level, 1);
        // The filter sits on the inner edit, which is the widget that gets and loses the focus.
        Edits[level]->Edit()->installEventFilter(this);
        Edits[level]->OnButtonClick = [this, level](tButtonEdit&) { ButtonClick(level); };
        // A valid name enables the next level while the user is still typing. Tab skips disabled
        // widgets, and the full check that would enable it runs only once the focus has already
        // moved.
        Edits[level]->LookUp()->OnChange = [this, level](TEditLookUp& e) {
            if (level < 2 && e.IsValid()) Edits[level + 1]->setEnabled(true);
        };
    }
}

// Levels count from 0 here but from 1 in UnderFilter: level 1 gives UnderFilter(2, Chosen[0]),
// while level 0 has no unit above it and passes an empty one. Typing and the chooser button share
// this filter, so both offer the same units.
QString TStockUnitPicker::FilterOf(int level) const
{
    return TStockHierarchy::UnderFilter(level + 1, level > 0 ? Chosen[level - 1] : TStockUnitRef{});
}

// Reopens the lookup of one level for the unit now chosen above it. It has to run again whenever
// that unit changes, or names would still be searched under the old one. A level below an empty
// choice is disabled; level 0 stays enabled.
void TStockUnitPicker::Prepare(int level)
{
    TEditLookUp* l = Edits[level]->LookUp();
    l->LookUpTable()->Close();
    l->LookUpEngine = Engine;
    l->LookUpDatabaseName = Database;
    l->LookUpTableName = QStringLiteral("SkJednotka.DB");
    l->LookUpFieldName = QStringLiteral("Nazev");
    l->KeyFieldName = QStringLiteral("JedID");
    l->LookUpTableFilter = FilterOf(level);
    l->LookUpTableFiltered = true;
    l->OpenLookUp();
    Edits[level]->setEnabled(level == 0 || Chosen[level - 1].IsSet());
}

// Fills all three levels from the key of the lowest one without calling OnRegisterChosen, so
// showing a record does not write to it. An empty reference clears the picker.
void TStockUnitPicker::Show(const TStockUnitRef& registerPlace)
{
    for (TStockUnitRef& c : Chosen) c = {};
    if (registerPlace.IsSet()) {
        // up the hierarchy from the register place
        TTable units(nullptr, {}, QStringLiteral("SkJednotka.DB"));
        units.SetEngine(Engine);
        units.SetDatabaseName(Database);
        units.Open();
        TStockUnitRef unit = registerPlace;
        // Each turn stores the unit found and goes on with its parent key. For a place R under P
        // under S, level 2 gets R, level 1 gets P and level 0 gets S. A missing row or an empty
        // parent key ends the climb and leaves the levels above empty.
        for (int level = 2; level >= 0 && unit.IsSet(); --level) {
            if (!units.Locate(QStringLiteral("JedID;JedVytvoreno"), QVariantList{unit.Id, unit.Created})) break;
            Chosen[level] = {unit.Id, unit.Created, units.FieldByName("Nazev").AsString()};
            unit = {units.FieldByName("NadJedID").AsInteger(), units.FieldByName("NadJedVytvoreno").AsInteger(), {}};
        }
    }
    // A second loop is needed because Prepare reads the choice one level up, which the climb fills
    // last.
    for (int level = 0; level < 3; ++level) {
        Prepare(level);
        Edits[level]->SetText(Chosen[level].Name);
    }
}

// Makes unit the choice of a level and keeps the levels below consistent with it. Taking the same
// unit again only restores its stored name in the edit. A different unit at level 0 clears levels
// 1 and 2: Prepare(1) then enables level 1 under the new unit, and Prepare(2) finds Chosen[1]
// empty and disables level 2.
void TStockUnitPicker::Take(int level, const TStockUnitRef& unit)
{
    const bool same = unit.Id == Chosen[level].Id && unit.Created == Chosen[level].Created;
    Chosen[level] = unit;
    Edits[level]->SetText(unit.Name);
    if (same) return;
    for (int lower = level + 1; lower < 3; ++lower) {
        Chosen[lower] = {};
        Edits[lower]->SetText(QString());
        Prepare(lower);
    }
    // At level 2 the callback gets the new unit, which is empty when the user cleared the edit.
    if (level == 2 && OnRegisterChosen) OnRegisterChosen(unit);
    // A change higher up has just cleared the register place, so the callback gets an empty unit
    // and can drop the old key from the record.
    if (level < 2 && OnRegisterChosen && !Chosen[2].IsSet()) OnRegisterChosen({});
}

// Turns the typed name into a unit. With required false, as on leaving the edit, an empty text is
// accepted and clears the choice; with required true it is reported as missing.
void TStockUnitPicker::Validate(int level, bool required)
{
    const QString caption = QString::fromUtf8(LevelCaptions[level]);
    const QString name = Edits[level]->Text().trimmed();
    if (name.isEmpty()) {
        if (required) CheckControlValue(Edits[level]->Edit(), caption, true, false);
        if (Chosen[level].IsSet()) Take(level, {});
        return;
    }
    TLookUpTable* t = Edits[level]->LookUp()->LookUpTable();
    // The lookup must be open before the name is searched. Take below reads the row that
    // LocateText found, so it relies on CheckControlValue throwing when there is none.
    if (!Edits[level]->LookUp()->OpenLookUp() || !t->LocateText(name, false))
        CheckControlValue(Edits[level]->Edit(), caption, false, true);
    Take(level, {t->FieldByName("JedID").AsInteger(), t->FieldByName("JedVytvoreno").AsInteger(),
                 t->FieldByName("Nazev").AsString()});
}

// Goes from the top down, because a changed upper level clears and refilters the ones below, which
// then have to be filled again before the record can be saved.
void TStockUnitPicker::ValidateAll()
{
    for (int level = 0; level < 3; ++level) Validate(level, true);
}

// The levels above are checked first, since the list on offer is filtered by the one directly
// above. Running under Checking keeps the FocusOut caused by the opening chooser from starting
// another check. The current choice goes in through unit, and the new one comes back the same way.
void TStockUnitPicker::ButtonClick(int level)
{
    ShowingErrors(Checking, [&] {
        for (int upper = 0; upper < level; ++upper) Validate(upper, true);
        TStockUnitRef unit = Chosen[level];
        if (ChooseStockUnit(Owner, Engine, Database, FilterOf(level), unit)) Take(level, unit);
    });
}

bool TStockUnitPicker::eventFilter(QObject* o, QEvent* e)
{
    // The check runs beside the normal handling: the event goes on to the edit, which still has to
    // deal with losing the focus. An empty edit is allowed here and reported only by ValidateAll.
    if (LeavingByUser(e)) {
        auto* dlg = qobject_cast<TDataDlg*>(Owner);
        if (!(dlg && QApplication::focusWidget() == dlg->btnStorno))
            for (int level = 0; level < 3; ++level)
                if (o == Edits[level]->Edit()) ShowingErrors(Checking, [&] { Validate(level, false); });
    }
    return QObject::eventFilter(o, e);
}

// --- TStockChangeDlg ---

TStockChangeDlg::TStockChangeDlg(QWidget* owner) : TDataDlg(owner)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava skladového pohybu"));
    lblKey->setText(QStringLiteral("Číslo dokladu"));
    dedtKey->SetDataField(QStringLiteral("CisDokl"));
    // First free row of the form grid. Every control added below moves it on, and the derived
    // constructors continue from where it ends.
    NextRow = 1;
    lblTyp = new QLabel(ClientArea());
    lblTyp->setObjectName(QStringLiteral("lblTyp"));
    Form()->addWidget(new QLabel(QStringLiteral("Typ dokladu"), ClientArea()), NextRow, 0);
    Form()->addWidget(lblTyp, NextRow++, 1);
    auto* dateRow = new QHBoxLayout;
    dedtDatum = new TDBEdit(ClientArea());
    dedtDatum->setObjectName(QStringLiteral("dedtDatum"));
    dedtDatum->SetDataSource(DS_Master);
    dedtDatum->SetDataField(QStringLiteral("Datum"));
    dedtDatum->setMaximumWidth(110);
    btnDatum = new QToolButton(ClientArea());
    btnDatum->setObjectName(QStringLiteral("btnDatum"));
    btnDatum->setText(QStringLiteral("..."));
    // The button leaves the focus in the date edit, so a typed date may not be in the record yet
    // when it is clicked; btnDatumClick writes it first.
    btnDatum->setFocusPolicy(Qt::NoFocus);
    btnDatum->setToolTip(QStringLiteral("Datum dokladu jako pracovní datum"));
    connect(btnDatum, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btnDatumClick(); }); });
    dateRow->addWidget(dedtDatum);
    dateRow->addWidget(btnDatum);
    dateRow->addStretch(1);
    Form()->addWidget(new QLabel(QStringLiteral("Datum"), ClientArea()), NextRow, 0);
    Form()->addLayout(dateRow, NextRow++, 1);
    Place = new TStockUnitPicker(ClientArea(), Form(), NextRow);
    // The picker has placed its three levels in rows 3 to 5, so the supply goes to row 6.
    NextRow += 3;
    Place->OnRegisterChosen = [this](const TStockUnitRef&) { RegisterChosen(); };
    edtSupply = new TBtnEditLookUp(ClientArea());
    edtSupply->setObjectName(QStringLiteral("edtSupply"));
    edtSupply->OnButtonClick = [this](tButtonEdit&) { RunShowingErrors([this] { btnSupplyClick(); }); };
    Form()->addWidget(new QLabel(QStringLiteral("Zásoba"), ClientArea()), NextRow, 0);
    Form()->addWidget(edtSupply, NextRow++, 1);
    auto* quantity = new QHBoxLayout;
    dedtMnozstvi = new TDBEdit(ClientArea());
    dedtMnozstvi->setObjectName(QStringLiteral("dedtMnozstvi"));
    dedtMnozstvi->SetDataSource(DS_Master);
    dedtMnozstvi->SetDataField(QStringLiteral("Mnozstvi"));
    dedtMnozstvi->setMaximumWidth(110);
    lblJednotka = new TDBText(ClientArea());
    lblJednotka->SetDataSource(DS_Master);
    lblJednotka->SetDataField(QStringLiteral("Jednotka"));
    quantity->addWidget(dedtMnozstvi);
    quantity->addSpacing(12);
    quantity->addWidget(new QLabel(QStringLiteral("Jednotka:"), ClientArea()));
    quantity->addWidget(lblJednotka);
    quantity->addStretch(1);
    Form()->addWidget(new QLabel(QStringLiteral("Množství"), ClientArea()), NextRow, 0);
    Form()->addLayout(quantity, NextRow++, 1);
    rgZasSPD = LevyGroup(QStringLiteral("Zásoba"), "ZasSPD", rbZasBez, rbZasSe);
    Form()->addWidget(rgZasSPD, NextRow++, 1);
    dmemPoznamka = new TDBMemo(ClientArea());
    dmemPoznamka->setObjectName(QStringLiteral("dmemPoznamka"));
    dmemPoznamka->SetDataSource(DS_Master);
    dmemPoznamka->SetDataField(QStringLiteral("Poznamka"));
    dmemPoznamka->setMaximumHeight(60);
    // Row 90 keeps the note below whatever rows the derived dialogs add, and the span of -1
    // stretches it to the right edge of the grid, under their extra column too.
    Form()->addWidget(new QLabel(QStringLiteral("Poznámka"), ClientArea()), 90, 0);
    Form()->addWidget(dmemPoznamka, 90, 1, 1, -1);
    edtSupply->Edit()->installEventFilter(this);
    TabChain(this, {dedtDatum, Place->Edits[0]->Edit(), Place->Edits[1]->Edit(), Place->Edits[2]->Edit(), edtSupply->Edit(),
                    dedtMnozstvi, rbZasBez, rbZasSe, dmemPoznamka});
    resize(520, 480);
}

// The cast is unchecked: the client area must have a grid as its layout.
QGridLayout* TStockChangeDlg::Form() const { return static_cast<QGridLayout*>(ClientArea()->layout()); }

// The cast is unchecked here as well, so these dialogs work only with a TDM_StockChange, and only
// after SetDataModule.
TDM_StockChange* TStockChangeDlg::Changes() const { return static_cast<TDM_StockChange*>(DataModule()); }

// Makes a pair of radio buttons for a Boolean field, where true means the first button, "bez SPD".
// The buttons are not bound to the data: a click writes the field through the handler below, but
// code that changes the field must set the right button itself.
QGroupBox* TStockChangeDlg::LevyGroup(const QString& title, const char* field, QRadioButton*& without, QRadioButton*& with)
{
    auto* g = new QGroupBox(title, ClientArea());
    g->setObjectName(QStringLiteral("rg") + QString::fromLatin1(field));
    auto* h = new QHBoxLayout(g);
    without = new QRadioButton(QStringLiteral("bez SPD"), g);
    with = new QRadioButton(QStringLiteral("se SPD"), g);
    h->addWidget(without);
    h->addWidget(with);
    h->addStretch(1);
    const QString name = QString::fromLatin1(field);
    QRadioButton* w = without;
    // One handler is enough, because the two buttons exclude each other: choosing "se SPD"
    // unchecks this one, which fires toggled and writes false.
    connect(without, &QRadioButton::toggled, this, [this, name, w](bool) {
        TDataSet* ds = DS_Master->DataSet();
        // The buttons are also set when a record is merely shown, and a field can be written only
        // while the record is being edited or inserted.
        if (!ds || (ds->State() != dsEdit && ds->State() != dsInsert)) return;
        // An equal value is not written again, so showing a record does not count as a change. A
        // null field is written even when its AsBoolean already matches the button.
        if (ds->FieldByName(name).IsNull() || ds->FieldByName(name).AsBoolean() != w->isChecked())
            ds->FieldByName(name).SetAsBoolean(w->isChecked());
    });
    return g;
}

// The picker opens tables of its own, so it needs the engine and database before the first
// showEvent.
void TStockChangeDlg::SetDataModule(TDM_Main* module)
{
    TDataDlg::SetDataModule(module);
    Place->Engine = module->Engine;
    Place->Database = module->ModuleDatabaseName;
}

// The name comes from the record and not from the typed text, so after a key is written the edit
// shows the supply that the record really holds.
QString TStockChangeDlg::SupplyKeyText() const
{
    return Changes()->T_Master->FieldByName("ZasNazev").AsString();
}

void TStockChangeDlg::showEvent(QShowEvent* e)
{
    TDataDlg::showEvent(e);
    RunShowingErrors([this] {
        TTableCopy& t = *Changes()->T_Master;
        lblTyp->setText(t.FieldByName("TypPopis").AsString());
        // A new document starts with an empty place; otherwise the picker works out all three
        // levels from the stored register place.
        const bool stored = Changes()->Operation != opInsert;
        Place->Show(stored ? TStockUnitRef{t.FieldByName("JedID").AsInteger(), t.FieldByName("JedVytvoreno").AsInteger(), {}}
                           : TStockUnitRef{});
        TEditLookUp* l = edtSupply->LookUp();
        l->LookUpTable()->Close();
        l->LookUpEngine = Changes()->Engine;
        l->LookUpDatabaseName = Changes()->ModuleDatabaseName;
        l->LookUpTableName = QStringLiteral("SkZasoba.DB");
        l->LookUpFieldName = QStringLiteral("Nazev");
        l->KeyFieldName = QStringLiteral("ZasID");
        l->OpenLookUp();
        edtSupply->SetText(SupplyKeyText());
        (t.FieldByName("ZasSPD").AsBoolean() ? rbZasBez : rbZasSe)->setChecked(true);
        SetLevyGroupsEnabled(Changes()->SupplyHasLevy());
    });
    dedtDatum->setFocus();
}

// While FocusOut is delivered, focusWidget is already the widget that gets the focus, so a click
// on btnStorno can be recognised and cancels without a check. An empty supply may be left too;
// ValidateRecord reports it on saving.
bool TStockChangeDlg::eventFilter(QObject* o, QEvent* e)
{
    if (LeavingByUser(e) && o == edtSupply->Edit() && QApplication::focusWidget() != btnStorno
        && !edtSupply->Text().trimmed().isEmpty())
        ShowingErrors(Checking, [&] { ValidateSupply(); });
    return TDataDlg::eventFilter(o, e);
}

void TStockChangeDlg::SetLevyGroupsEnabled(bool on) { rgZasSPD->setEnabled(on); }

void TStockChangeDlg::btnDatumClick()
{
    // Text still waiting in the edit goes into the record first, or the working date would be
    // taken from the previous value. An empty date leaves the working date as it is.
    if (dedtDatum->DataLink().IsModified()) dedtDatum->DataLink().UpdateRecord();
    TField& d = Changes()->T_Master->FieldByName("Datum");
    if (!d.IsNull()) Changes()->SetWorkingDate(d.AsDate());
}

// Runs when the register place changes or is cleared. Its key has two parts, which are always
// written or cleared together. If the module finds a default supply for the new place, that supply
// is treated like one the user has just chosen.
void TStockChangeDlg::RegisterChosen()
{
    TTableCopy& t = *Changes()->T_Master;
    const TStockUnitRef& r = Place->Chosen[2];
    if (r.IsSet()) {
        t.FieldByName("JedID").SetAsInteger(r.Id);
        t.FieldByName("JedVytvoreno").SetAsInteger(r.Created);
    } else {
        t.FieldByName("JedID").Clear();
        t.FieldByName("JedVytvoreno").Clear();
    }
    if (r.IsSet() && Changes()->SetDefaultSupply()) {
        edtSupply->SetText(SupplyKeyText());
        SupplyStep(true);
    }
    RefreshShown();
}

// Follows up a supply that was chosen or confirmed. Only a changed supply resets the levy choice
// to its defaults; for the same supply the user's own choice stays. The button is set by hand
// because it does not follow the field.
void TStockChangeDlg::SupplyStep(bool changed)
{
    SetLevyGroupsEnabled(Changes()->SupplyHasLevy());
    if (changed) {
        Changes()->SetLevyDefaults();
        (Changes()->T_Master->FieldByName("ZasSPD").AsBoolean() ? rbZasBez : rbZasSe)->setChecked(true);
    }
    RefreshShown();
}

// Looked-up and computed values (unit, names, VAT) follow the fields they come from.
void TStockChangeDlg::RefreshShown()
{
    // The record is brought up to date before the event, so that the controls read the new values
    // when they redraw.
    Changes()->UpdateMasterRecord();
    Changes()->T_Master->DataEvent(deRecordChange);
}

// Finds the supply by its typed name and stores its two-part key. Leaving the edit without
// changing the supply gives changed as false, so the levy choice and, on an issue, the price type
// are not reset.
void TStockChangeDlg::ValidateSupply()
{
    TTableCopy& t = *Changes()->T_Master;
    const QString name = edtSupply->Text().trimmed();
    if (name.isEmpty()) CheckControlValue(edtSupply->Edit(), QStringLiteral("Zásoba"), true, false);
    TLookUpTable* s = edtSupply->LookUp()->LookUpTable();
    if (!edtSupply->LookUp()->OpenLookUp() || !s->LocateText(name, false))
        CheckControlValue(edtSupply->Edit(), QStringLiteral("Zásoba"), false, true);
    const int id = s->FieldByName("ZasID").AsInteger(), created = s->FieldByName("ZasVytvoreno").AsInteger();
    // The comparison must come before the key is written. The null test covers a record without a
    // supply, whose key could otherwise seem equal when read as an integer.
    const bool changed = t.FieldByName("ZasID").AsInteger() != id || t.FieldByName("ZasVytvoreno").AsInteger() != created
                         || t.FieldByName("ZasID").IsNull();
    if (changed) {
        t.FieldByName("ZasID").SetAsInteger(id);
        t.FieldByName("ZasVytvoreno").SetAsInteger(created);
    }
    edtSupply->SetText(SupplyKeyText());
    SupplyStep(changed);
}

void TStockChangeDlg::btnSupplyClick()
{
    int id = 0, created = 0;
    if (!ChooseStockSupply(this, Changes()->Engine, id, created)) return;
    // Both tables are reread before the key is written, so the name shown for it comes from
    // current rows.
    Changes()->T_Supplies->Refresh();
    edtSupply->LookUp()->LookUpTable()->Refresh();
    TTableCopy& t = *Changes()->T_Master;
    // Worked out before the writes below; after them the keys would be equal and the defaults
    // would never be set.
    const bool changed = t.FieldByName("ZasID").AsInteger() != id || t.FieldByName("ZasVytvoreno").AsInteger() != created;
    t.FieldByName("ZasID").SetAsInteger(id);
    t.FieldByName("ZasVytvoreno").SetAsInteger(created);
    edtSupply->SetText(SupplyKeyText());
    SupplyStep(changed);
}

// The place comes first, because a changed place can put in a default supply, which ValidateSupply
// then checks. A typed quantity is written to the record before the null test, as saving need not
// have taken the focus from its edit.
void TStockChangeDlg::ValidateRecord()
{
    Place->ValidateAll();
    ValidateSupply();
    if (dedtMnozstvi->DataLink().IsModified()) dedtMnozstvi->DataLink().UpdateRecord();
    if (Changes()->T_Master->FieldByName("Mnozstvi").IsNull())
        CheckControlValue(dedtMnozstvi, QStringLiteral("Množství"), true, false);
    TDataDlg::ValidateRecord();
}

void TStockChangeDlg::DoCommit()
{
    // When the base commit throws, the warning is not reached.
    TDataDlg::DoCommit();
    // the document stays saved; the warning once per save
    if (Changes()->OverDraw) ShowWarning(QString::fromUtf8(SSupplyOverdrawn));
}

// --- TStockIngoingDlg ---

TStockIngoingDlg::TStockIngoingDlg(QWidget* owner) : TStockChangeDlg(owner)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava příjemky"));
    chkEvidencni = new TDBCheckBox(ClientArea());
    chkEvidencni->setObjectName(QStringLiteral("chkEvidencni"));
    chkEvidencni->setText(QStringLiteral("Evidenční pohyb - mimo SpD"));
    chkEvidencni->SetDataSource(DS_Master);
    chkEvidencni->SetDataField(QStringLiteral("Evidencni"));
    Form()->addWidget(chkEvidencni, NextRow++, 1);
    TabChain(this, {rbZasSe, chkEvidencni, dmemPoznamka});
}

// --- TStockOutgoingDlg ---

TStockOutgoingDlg::TStockOutgoingDlg(QWidget* owner) : TStockChangeDlg(owner)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava výdejky"));
    auto* right = new QGridLayout;
    // The current row of the right-hand grid. The helpers below read it by reference, so label and
    // buttonEdit must be called before row is moved on; edit only makes the control and leaves
    // placing it to the caller.
    int row = 0;
    auto label = [&](const char* text) { right->addWidget(new QLabel(QString::fromUtf8(text), ClientArea()), row, 0); };
    auto edit = [&](const char* field, const char* name) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataSource(DS_Master);
        e->SetDataField(QString::fromUtf8(field));
        e->setMaximumWidth(110);
        return e;
    };
    // Makes an edit with a button and puts it into the current row. With text given, a label bound
    // to textField follows it; with nullptr, textField is not used. The stretch comes last and
    // keeps the controls to the left.
    auto buttonEdit = [&](const char* field, const char* name, TDBText** text, const char* textField) {
        auto* e = new tButtonDBEdit(ClientArea());
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataSource(DS_Master);
        e->SetDataField(QString::fromUtf8(field));
        e->setMaximumWidth(110);
        auto* h = new QHBoxLayout;
        h->addWidget(e);
        if (text) {
            *text = new TDBText(ClientArea());
            (*text)->SetDataSource(DS_Master);
            (*text)->SetDataField(QString::fromLatin1(textField));
            (*text)->setMinimumWidth(140);
            h->addWidget(*text);
        }
        h->addStretch(1);
        right->addLayout(h, row, 1);
        return e;
    };
    label("Typ ceny");
    dedtCenaOzn = buttonEdit("CenaOzn", "dedtCenaOzn", &lblCenaNazev, "CenaNazev");
    ++row;
    label("Jednotková cena");
    dedtCenaJedn = edit("CenaJedn", "dedtCenaJedn");
    right->addWidget(dedtCenaJedn, row++, 1);
    auto* price = new QHBoxLayout;
    dedtCena = edit("Cena", "dedtCena");
    dedtCenaBezDPH = edit("CenaBezDPH", "dedtCenaBezDPH");
    dedtDPH = edit("DPH", "dedtDPH");
    // These three amounts are only displayed; the user enters the price type, the unit price and
    // the quantity.
    SetControlEditable(dedtCena, false);
    SetControlEditable(dedtCenaBezDPH, false);
    SetControlEditable(dedtDPH, false);
    price->addWidget(dedtCena);
    price->addWidget(new QLabel(QStringLiteral("= bez DPH"), ClientArea()));
    price->addWidget(dedtCenaBezDPH);
    price->addWidget(new QLabel(QStringLiteral("+ DPH"), ClientArea()));
    price->addWidget(dedtDPH);
    price->addStretch(1);
    label("Cena");
    right->addLayout(price, row++, 1);
    label("Konto spotřeby");
    dedtKontoSpotr = buttonEdit("KontoSpotr", "dedtKontoSpotr", nullptr, nullptr);
    {
        auto* t = new TDBText(ClientArea());
        t->SetDataSource(DS_Master);
        t->SetDataField(QStringLiteral("KontoSpotrNazev"));
        // The cell holds the box that buttonEdit has just added, so this must come before ++row.
        // Position 1 lies between the edit and the stretch.
        static_cast<QHBoxLayout*>(right->itemAtPosition(row, 1)->layout())->insertWidget(1, t);
    }
    ++row;
    label("Konto kreditní");
    dedtKontoKredit = buttonEdit("KontoKredit", "dedtKontoKredit", nullptr, nullptr);
    {
        auto* t = new TDBText(ClientArea());
        t->SetDataSource(DS_Master);
        t->SetDataField(QStringLiteral("KontoKreditNazev"));
        static_cast<QHBoxLayout*>(right->itemAtPosition(row, 1)->layout())->insertWidget(1, t);
    }
    ++row;
    label("Konto debetní");
    dedtKontoDebet = buttonEdit("KontoDebet", "dedtKontoDebet", nullptr, nullptr);
    {
        auto* t = new TDBText(ClientArea());
        t->SetDataSource(DS_Master);
        t->SetDataField(QStringLiteral("KontoDebetNazev"));
        static_cast<QHBoxLayout*>(right->itemAtPosition(row, 1)->layout())->insertWidget(1, t);
    }
    ++row;
    auto check = [&](const char* field, const char* text, const char* name) {
        auto* c = new TDBCheckBox(ClientArea());
        c->setObjectName(QString::fromUtf8(name));
        c->setText(QString::fromUtf8(text));
        c->SetDataSource(DS_Master);
        c->SetDataField(QString::fromUtf8(field));
        return c;
    };
    auto* sale = new QHBoxLayout;
    chkProdej = check("Prodej", "Prodej", "chkProdej");
    dedtProdejDokl = edit("ProdejDokl", "dedtProdejDokl");
    sale->addWidget(chkProdej);
    sale->addWidget(new QLabel(QStringLiteral("Prodejní doklad"), ClientArea()));
    sale->addWidget(dedtProdejDokl);
    sale->addStretch(1);
    right->addLayout(sale, row++, 1);
    // The signal also comes when the check box merely shows another record, so UpdateSale must
    // cope with a record that is not being edited.
    connect(chkProdej, &QCheckBox::toggled, this, [this] { RunShowingErrors([this] { UpdateSale(); }); });
    rgProdejSPD = LevyGroup(QStringLiteral("Výdej"), "ProdejSPD", rbProdejBez, rbProdejSe);
    right->addWidget(rgProdejSPD, row++, 1);
    chkEvidencni = check("Evidencni", "Evidenční pohyb - mimo SPD", "chkEvidencni");
    right->addWidget(chkEvidencni, row++, 1);
    chkMimoFakt = check("MimoFakt", "Evidenční pohyb - mimo fakturaci", "chkMimoFakt");
    right->addWidget(chkMimoFakt, row++, 1);
    right->setRowStretch(row, 1);
    // The grid stands beside the base fields in column 2. NextRow is 9 here, so it covers rows 1
    // to 9 and ends well above the note in row 90.
    Form()->addLayout(right, 1, 2, NextRow, 1);
    Form()->setColumnStretch(2, 1);

    dedtCenaOzn->OnButtonClick = [this](tButtonDBEdit&) { RunShowingErrors([this] { btnCenaOznClick(); }); };
    for (tButtonDBEdit* a : {dedtKontoSpotr, dedtKontoKredit, dedtKontoDebet})
        a->OnButtonClick = [this](tButtonDBEdit& b) { RunShowingErrors([&] { ChooseAccount(b); }); };
    // Registers what has to happen when the user leaves a widget. The map is keyed by the widget
    // itself, which is how eventFilter finds the function. dedtMnozstvi belongs to the base dialog
    // but is registered here, since the quantity changes the price of an issue.
    auto leave = [this](QWidget* w, std::function<void()> f) {
        w->installEventFilter(this);
        LeaveChecks.insert(w, std::move(f));
    };
    leave(dedtCenaOzn->Edit(), [this] { PriceTypeStep(dedtCenaOzn->Edit()->DataLink().IsModified()); });
    leave(dedtCenaJedn, [this] { Changes()->ComputePrice(); });
    leave(dedtMnozstvi, [this] { Changes()->ComputePrice(); });
    leave(dedtKontoSpotr->Edit(), [this] { ValidateAccount(*dedtKontoSpotr, QStringLiteral("Konto spotřeby")); });
    leave(dedtKontoKredit->Edit(), [this] { ValidateAccount(*dedtKontoKredit, QStringLiteral("Konto kreditní")); });
    // The consumption account is derived from the debit account only after that account has been
    // found; an unknown one throws before this step.
    leave(dedtKontoDebet->Edit(), [this] {
        ValidateAccount(*dedtKontoDebet, QStringLiteral("Konto debetní"));
        Changes()->SetConsumptionFromDebit();
    });
    // The controls of the right-hand column go between the quantity and the supply's levy buttons,
    // which the base dialog had put next to each other.
    TabChain(this, {dedtMnozstvi, dedtCenaOzn->Edit(), dedtCenaJedn, dedtKontoSpotr->Edit(), dedtKontoKredit->Edit(),
                    dedtKontoDebet->Edit(), chkProdej, dedtProdejDokl, rbProdejBez, rbProdejSe, chkEvidencni, chkMimoFakt,
                    rbZasBez, rbZasSe, dmemPoznamka});
    resize(980, 520);
}

void TStockOutgoingDlg::SetDataModule(TDM_Main* module) { TStockChangeDlg::SetDataModule(module); }

void TStockOutgoingDlg::showEvent(QShowEvent* e)
{
    TStockChangeDlg::showEvent(e);
    RunShowingErrors([this] {
        (Changes()->T_Master->FieldByName("ProdejSPD").AsBoolean() ? rbProdejBez : rbProdejSe)->setChecked(true);
        // Called directly, because toggled is not fired when the box is already in the state of
        // the record; an unticked sale would otherwise leave the document number editable.
        UpdateSale();
    });
}

// The sale document number belongs only to a sale: without one its edit is locked and a stored
// number is cleared. The number is cleared only while the record can be written. A disabled btnOK
// keeps the edit locked even for a sale.
void TStockOutgoingDlg::UpdateSale()
{
    const bool sale = chkProdej->isChecked();
    SetControlEditable(dedtProdejDokl, sale && btnOK->isEnabled());
    TTableCopy& t = *Changes()->T_Master;
    if (!sale && !t.FieldByName("ProdejDokl").IsNull() && (t.State() == dsEdit || t.State() == dsInsert))
        t.FieldByName("ProdejDokl").Clear();
}

// The typed text goes into the record first, since the registered functions compute from the
// fields, and the refresh then shows their results. The base filter still runs afterwards for the
// supply edit and for everything else.
bool TStockOutgoingDlg::eventFilter(QObject* o, QEvent* e)
{
    if (LeavingByUser(e) && LeaveChecks.contains(o) && QApplication::focusWidget() != btnStorno) {
        if (auto* edit = qobject_cast<TDBEdit*>(o)) {
            const bool modified = edit->DataLink().IsModified();
            ShowingErrors(Checking, [&] {
                if (modified) edit->DataLink().UpdateRecord();
                LeaveChecks.value(o)();
                RefreshShown();
            });
        }
    }
    return TStockChangeDlg::eventFilter(o, e);
}

// Checks the value in the field and not the text in the edit, so pending text must have been
// written before. An empty account passes here; ValidateRecord reports it as missing. An account
// found without a name counts as unknown.
void TStockOutgoingDlg::ValidateAccount(tButtonDBEdit& edit, const QString& caption)
{
    const QString index = edit.Edit()->DataLink().Field()->AsString();
    if (index.isEmpty()) return;
    QString name;
    if (!Changes()->GetAccountModule()->FindAccountName(index, name) || name.isEmpty())
        CheckControlValue(edit.Edit(), caption, false, true);
}

// One handler serves all three account edits: the field to write is taken from the edit that was
// clicked. A chosen debit account also sets the consumption account, as it does when typed.
void TStockOutgoingDlg::ChooseAccount(tButtonDBEdit& edit)
{
    const QString chosen = ChooseStockAccount(this, Changes()->GetAccountModule());
    if (chosen.isEmpty()) return;
    Changes()->T_Master->FieldByName(edit.Edit()->DataLink().FieldName()).SetAsString(chosen);
    if (&edit == dedtKontoDebet) Changes()->SetConsumptionFromDebit();
}

void TStockOutgoingDlg::btnCenaOznClick()
{
    QString code;
    if (!ChoosePriceType(this, &code)) return;
    Changes()->T_PriceTypes->Refresh();
    // Compared before the new code is written. Choosing the same code again still recomputes the
    // price, but not as a change of type.
    const bool changed = Changes()->T_Master->FieldByName("CenaOzn").AsString() != code;
    Changes()->T_Master->FieldByName("CenaOzn").SetAsString(code);
    PriceTypeStep(changed);
}

// Takes the unit price from the price type and then computes the amounts from it, so the order
// matters. When no price is found, the controls are refreshed, the focus returns to the price type
// and the error goes on to the caller, which shows it or stops the save.
void TStockOutgoingDlg::PriceTypeStep(bool typeChanged)
{
    try {
        Changes()->SetPriceFromType(typeChanged);
        Changes()->ComputePrice();
    } catch (const EPriceNotFound&) {
        RefreshShown();
        dedtCenaOzn->Edit()->setFocus();
        throw;
    }
    RefreshShown();
}

// The base step may already have put in a supply and its price. The default accounts follow only
// for a chosen place, so clearing the place leaves them alone. They are written after the base
// refresh, hence the second one.
void TStockOutgoingDlg::RegisterChosen()
{
    TStockChangeDlg::RegisterChosen();
    if (Place->Chosen[2].IsSet()) Changes()->SetDefaultAccounts();
    RefreshShown();
}

// Adds the issue's own levy choice and price to the base step. The buttons are set each time, but
// the price type is replaced only for a changed supply.
void TStockOutgoingDlg::SupplyStep(bool changed)
{
    TStockChangeDlg::SupplyStep(changed);
    rgProdejSPD->setEnabled(Changes()->SupplyHasLevy());
    (Changes()->T_Master->FieldByName("ProdejSPD").AsBoolean() ? rbProdejBez : rbProdejSe)->setChecked(true);
    if (!changed) return;
    const QString before = Changes()->T_Master->FieldByName("CenaOzn").AsString();
    Changes()->SetDefaultPriceType();
    // A new supply needs a new price even if its type stays the same: from "A" to "A" passes true
    // because before is not empty, and from empty to "A" passes true because the code differs.
    // Only empty to empty passes false.
    PriceTypeStep(before != Changes()->T_Master->FieldByName("CenaOzn").AsString() || !before.isEmpty());
}

// The base checks settle the place, supply and quantity, on which the price depends. The price is
// then computed once more without a change of type, before the required fields are tested, so a
// unit price filled in by that step counts. The accounts are looked up last, when none of them can
// be empty.
void TStockOutgoingDlg::ValidateRecord()
{
    TStockChangeDlg::ValidateRecord();
    PriceTypeStep(false);
    TTableCopy& t = *Changes()->T_Master;
    // The order of the rows decides which missing field is reported first.
    const struct { QWidget* w; const char* field; const char* caption; } required[] = {
        {dedtKontoKredit->Edit(), "KontoKredit", "Konto kreditní"}, {dedtKontoDebet->Edit(), "KontoDebet", "Konto debetní"},
        {dedtKontoSpotr->Edit(), "KontoSpotr", "Konto spotřeby"}, {dedtCenaOzn->Edit(), "CenaOzn", "Typ ceny"},
        {dedtCenaJedn, "CenaJedn", "Jednotková cena"}};
    for (const auto& r : required)
        if (t.FieldByName(r.field).IsNull()) CheckControlValue(r.w, QString::fromUtf8(r.caption), true, false);
    ValidateAccount(*dedtKontoKredit, QStringLiteral("Konto kreditní"));
    ValidateAccount(*dedtKontoDebet, QStringLiteral("Konto debetní"));
    ValidateAccount(*dedtKontoSpotr, QStringLiteral("Konto spotřeby"));
}

// --- TStockTransferDlg ---

TStockTransferDlg::TStockTransferDlg(QWidget* owner) : TStockChangeDlg(owner)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava"));
    grpTarget = new QGroupBox(QStringLiteral("Sklad, na který se zásoba převede"), ClientArea());
    grpTarget->setObjectName(QStringLiteral("grpTarget"));
    auto* g = new QGridLayout(grpTarget);
    Target = new TStockUnitPicker(grpTarget, g, 0);
    // Row 3 is the first one below the three levels and takes up the spare height of the box.
    g->setRowStretch(3, 1);
    // Both pickers name their edits edtUnit1 to edtUnit3, so the target's are renamed to keep
    // object names distinct: edtUnit2 becomes edtTarget2.
    for (TBtnEditLookUp* e : Target->Edits) e->setObjectName(e->objectName().replace(QLatin1String("edtUnit"), QLatin1String("edtTarget")));
    // The target place only stores its two-part key; unlike the source place, it sets no supply or
    // other defaults.
    Target->OnRegisterChosen = [this](const TStockUnitRef& r) {
        TTableCopy& t = *Changes()->T_Master;
        if (r.IsSet()) {
            t.FieldByName("PrevJedID").SetAsInteger(r.Id);
            t.FieldByName("PrevJedVytvoreno").SetAsInteger(r.Created);
        } else {
            t.FieldByName("PrevJedID").Clear();
            t.FieldByName("PrevJedVytvoreno").Clear();
        }
    };
    Form()->addWidget(grpTarget, 1, 2, 6, 1);
    // The target levels come between the quantity and the levy buttons.
    TabChain(this, {dedtMnozstvi, Target->Edits[0]->Edit(), Target->Edits[1]->Edit(), Target->Edits[2]->Edit(), rbZasBez,
                    rbZasSe, dmemPoznamka});
    Form()->setColumnStretch(2, 1);
    resize(900, 480);
}

void TStockTransferDlg::SetDataModule(TDM_Main* module)
{
    TStockChangeDlg::SetDataModule(module);
    Target->Engine = module->Engine;
    Target->Database = module->ModuleDatabaseName;
}

void TStockTransferDlg::showEvent(QShowEvent* e)
{
    TStockChangeDlg::showEvent(e);
    RunShowingErrors([this] {
        TTableCopy& t = *Changes()->T_Master;
        // A stored record may have no target yet, so besides the operation the key itself is
        // tested; without it the picker starts empty.
        const bool stored = Changes()->Operation != opInsert && !t.FieldByName("PrevJedID").IsNull();
        Target->Show(stored ? TStockUnitRef{t.FieldByName("PrevJedID").AsInteger(), t.FieldByName("PrevJedVytvoreno").AsInteger(), {}}
                            : TStockUnitRef{});
    });
}

// All three target levels are required as well, and they are checked after the source place,
// supply and quantity have passed.
void TStockTransferDlg::ValidateRecord()
{
    TStockChangeDlg::ValidateRecord();
    Target->ValidateAll();
}

// Picks the dialog by document type: 0 opens the receipt, 2 the transfer, and any other value,
// such as 1, the issue. A new type without a case of its own would therefore open as an issue.
TDataDlgClass TDM_StockChange::GetDataDlgClass()
{
    switch (Type) {
    case 0: return [](QWidget* owner) -> TDataDlg* { return new TStockIngoingDlg(owner); };
    case 2: return [](QWidget* owner) -> TDataDlg* { return new TStockTransferDlg(owner); };
    default: return [](QWidget* owner) -> TDataDlg* { return new TStockOutgoingDlg(owner); };
    }
}
