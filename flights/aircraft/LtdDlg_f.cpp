/*
 * Edits one aircraft in the account dialog it extends: the account's fields sit in the module's
 * T_Master, the aircraft's own in T_Letadla, and tabs below show the detail tables. The
 * constructor builds the controls without data, SetDataModule binds them and creates the tabs, and
 * showEvent fills the lists that depend on the row. Insert actions on the tabs first call
 * PostNewAircraft, so a new aircraft is validated and posted before it gets details. Lessor and
 * kind of lease are linked through ShownLessor, which filters a private table of kinds.
 * SetOKEnabled decides between editing and looking.
 */
#include "flights/aircraft/LtdDlg_f.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "flights/common/AircraftCommon.h"
#include "flights/common/AircraftKinds_f.h"
#include "flights/common/CodeListChoice.h"
#include "flights/aircraft/Ltd_DM.h"
#include "flights/records/Agregat_f.h"
#include "flights/records/Agregaty_DM.h"
#include "flights/records/LtdAkrob_f.h"
#include "flights/records/LtdInitJournal_f.h"
#include "flights/aircraft/Sazby_f.h"
#include "accounts/accounts/KontoFlt_f.h"
#include "accounts/persons/Organizace_DM.h"
#include "flights/records/TechRecTexts.h"
#include "framework/drdbgrid.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The button takes no focus, so the Tab key runs from edit to edit. A caller that wants it
// reachable from the keyboard has to set the policy again, as is done for btnTyp.
QToolButton* ChooserButton(QWidget* parent, const QString& name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("…"));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// An edit with its chooser button and the name of the chosen account behind.
QWidget* AccountRow(QWidget* parent, TDBEdit* edit, QToolButton* button, QLabel* name)
{
    // Adding the three widgets to the layout makes them children of w, whatever parent they were
    // created with. The name takes the remaining width.
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    edit->setMaximumWidth(70);
    h->addWidget(edit);
    h->addWidget(button);
    h->addWidget(name, 1);
    return w;
}

// Builds one tab with a grid and its buttons and returns the pointers; the caller connects them.
// Copy and Check are created only with copyAndCheck, so code that handles blocks of both sorts has
// to test them.
TDetailGrid DetailBlock(QTabWidget* tabs, const QString& caption, TDataSource* source, bool copyAndCheck)
{
    TDetailGrid d;
    auto* page = new QWidget(tabs);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    d.Grid = new TDrawDBGrid(page);
    d.Grid->SetDataSource(source);
    // Rows are changed through their dialogs and not in the cells, which would get round the
    // checks and the posting of a new aircraft.
    d.Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d.Grid->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(d.Grid, 1);
    auto* row = new QHBoxLayout;
    auto make = [&](const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), page);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in an edit
        // could then press one of these.
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    d.Insert = make("Přidat");
    d.Edit = make("Opravit");
    if (copyAndCheck) d.Copy = make("Kopírovat");
    d.Delete = make("Vyjmout");
    if (copyAndCheck) d.Check = make("Kontrola");
    row->addStretch(1);
    v->addLayout(row);
    tabs->addTab(page, caption);
    return d;
}
} // namespace

// ---------------------------------------------------------------------------------------

TAeroRelationFrame::TAeroRelationFrame(QWidget* parent)
    : QFrame(parent), RelationLink(std::make_unique<TFieldDataLink>()), DocumentationLink(std::make_unique<TFieldDataLink>())
{
    // Two links are kept by hand because the relation decides whether the documentation box may be
    // changed. Each link's OnDataChange repaints its control, and the controls write back only on
    // the user's action; Showing tells the two directions apart.
    setObjectName(QStringLiteral("frmRelation"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    cmbRelation = new QComboBox(this);
    cmbRelation->setObjectName(QStringLiteral("cmbRelation"));
    chkOwnDocumentation = new QCheckBox(QStringLiteral("Akt. vlastní dokum."), this);
    chkOwnDocumentation->setObjectName(QStringLiteral("chkOwnDocumentation"));
    h->addWidget(cmbRelation);
    h->addWidget(chkOwnDocumentation);
    h->addStretch(1);
    RelationLink->SetFieldName(QStringLiteral("VztahKLetadlu"));
    DocumentationLink->SetFieldName(QStringLiteral("AktVlastniDokument"));
    RelationLink->OnDataChange = [this] { ShowRelation(); };
    DocumentationLink->OnDataChange = [this] { ShowDocumentation(); };
    // The value stored is the item's data. ShowRelation is called whatever happened in the block,
    // so after an edit that could not be started the combo goes back to the field's value.
    connect(cmbRelation, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        RunShowingErrors([&] {
            TField* f = RelationLink->Field();
            if (Showing || !f || !RelationLink->Edit()) return;
            f->SetAsInteger(cmbRelation->itemData(i).toInt());
        });
        ShowRelation();
    });
    connect(chkOwnDocumentation, &QCheckBox::toggled, this, [this](bool on) {
        // Unlike activated, toggled is also emitted when ShowDocumentation sets the box, and
        // without this test showing a row would start an edit of it.
        if (Showing) return;
        RunShowingErrors([&] {
            TField* f = DocumentationLink->Field();
            if (!f || !DocumentationLink->Edit()) return;
            // The field holds text, and ShowDocumentation and ValidateRecord compare it with
            // TrueText exactly, so no other spelling may be written.
            f->SetAsString(QString::fromLatin1(on ? TrueText : FalseText));
        });
        ShowDocumentation();
    });
    FillRelations();
}

TAeroRelationFrame::~TAeroRelationFrame() = default;

// Both fields belong to the same row and share the source. The controls are painted at once, not
// left to the next data change.
void TAeroRelationFrame::SetDataSource(TDataSource* source)
{
    RelationLink->SetDataSource(source);
    DocumentationLink->SetDataSource(source);
    ShowRelation();
    ShowDocumentation();
}

// The position in AircraftRelationTexts is the number stored in VztahKLetadlu: the first text is
// 0, the second 1. Reordering the texts would therefore change the meaning of saved rows. Clearing
// the combo loses its selection, so ShowRelation has to follow once a row is bound.
void TAeroRelationFrame::FillRelations()
{
    Showing = true;
    cmbRelation->clear();
    const QStringList texts = AircraftRelationTexts();
    for (int i = 0; i < texts.size(); ++i) cmbRelation->addItem(texts[i], i);
    Showing = false;
}

// The texts are read anew at each showing, and the selection is then restored from the field.
void TAeroRelationFrame::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    FillRelations();
    ShowRelation();
}

void TAeroRelationFrame::ShowRelation()
{
    Showing = true;
    TField* f = RelationLink->Field();
    // A missing field or a null value becomes -1, which is no item's data; findData then returns
    // -1 too and the combo shows nothing selected.
    const int value = f && !f->IsNull() ? f->AsInteger() : -1;
    cmbRelation->setCurrentIndex(cmbRelation->findData(value));
    const bool editing = RelationLink->Editing();
    cmbRelation->setEnabled(f && editing);
    // The box can be changed only while the row is being edited and the relation leaves the choice
    // open. For a relation that needs own documentation it is locked, and ValidateRecord checks
    // the stored value.
    chkOwnDocumentation->setEnabled(f && editing && !RelationNeedsOwnDocumentation(value));
    Showing = false;
}

void TAeroRelationFrame::ShowDocumentation()
{
    Showing = true;
    TField* f = DocumentationLink->Field();
    chkOwnDocumentation->setChecked(f && f->AsString() == QLatin1String(TrueText));
    Showing = false;
}

// ---------------------------------------------------------------------------------------

TLtdDlg::TLtdDlg(QWidget* owner) : TKontoDlg(owner)
{
    lblKey->setText(QStringLiteral("Imatrikulace"));
    lblName->setText(QStringLiteral("Typ"));
    SetControlEditable(dedtName, false);
    // Relies on the base dialog having a grid layout with the name edit in it. The edit moves into
    // a row of its own at (1, 1), and row 3 must be free for the detail tabs.
    auto* grid = static_cast<QGridLayout*>(ClientArea()->layout());
    grid->removeWidget(dedtName);
    auto* typeRow = new QWidget(ClientArea());
    auto* th = new QHBoxLayout(typeRow);
    th->setContentsMargins(0, 0, 0, 0);
    btnTyp = ChooserButton(typeRow, QStringLiteral("btnTyp"));
    btnTyp->setFocusPolicy(Qt::StrongFocus); // the type is chosen from the keyboard too
    lblDruh = new QLabel(typeRow);
    lblDruh->setObjectName(QStringLiteral("lblDruh"));
    dedtName->setParent(typeRow);
    dedtName->setMaximumWidth(120);
    th->addWidget(dedtName);
    th->addWidget(btnTyp);
    th->addWidget(lblDruh, 1);
    grid->addWidget(typeRow, 1, 1);
    connect(btnTyp, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { btnTypClick(); }); });

    QWidget* inner = ScrollBox->widget();
    // Gives the edit its field name only. The data source follows in SetDataModule, as there is no
    // module yet, and a new edit has to be added to the lists there as well.
    auto edit = [&](const char* field, const char* name) {
        auto* e = new TDBEdit(inner);
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataField(QString::fromUtf8(field));
        return e;
    };
    frmRelation = new TAeroRelationFrame(inner);
    ScrollLayout->addRow(QStringLiteral("Vztah k letadlu"), frmRelation);
    cmbPronajim = new TDBComboBox(inner);
    cmbPronajim->setObjectName(QStringLiteral("cmbPronajim"));
    cmbPronajim->SetDataField(QStringLiteral("Pronajim"));
    // Lets eventFilter see the Delete key, which empties the lessor together with the kind of
    // lease.
    cmbPronajim->installEventFilter(this);
    ScrollLayout->addRow(QStringLiteral("Pronajímatel"), cmbPronajim);
    cmbPronDruh = new TDBLookupComboBox(inner);
    cmbPronDruh->setObjectName(QStringLiteral("cmbPronDruh"));
    cmbPronDruh->SetDataField(QStringLiteral("PronDruh"));
    ScrollLayout->addRow(QStringLiteral("Druh pronájmu"), cmbPronDruh);
    // the user's choice or typing (not the showing of a row) re-filters and clears the kind
    connect(cmbPronajim, qOverload<int>(&QComboBox::activated), this, [this](int) {
        RunShowingErrors([this] { LessorChanged(cmbPronajim->currentText()); });
    });
    connect(cmbPronajim->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        RunShowingErrors([&] { LessorChanged(t); });
    });

    dedtPrevod = edit("Prevod", "dedtPrevod");
    dedtMajitel = edit("Majitel", "dedtMajitel");
    dedtServis = edit("Servis", "dedtServis");
    btnPrevod = ChooserButton(inner, QStringLiteral("btnPrevod"));
    btnMajitel = ChooserButton(inner, QStringLiteral("btnMajitel"));
    btnServis = ChooserButton(inner, QStringLiteral("btnServis"));
    lblPrevodOzn = new QLabel(inner);
    lblMajitelOzn = new QLabel(inner);
    lblServisOzn = new QLabel(inner);
    ScrollLayout->addRow(QStringLiteral("Konto úhrady"), AccountRow(inner, dedtPrevod, btnPrevod, lblPrevodOzn));
    ScrollLayout->addRow(QStringLiteral("Organizace majitele"), AccountRow(inner, dedtMajitel, btnMajitel, lblMajitelOzn));
    ScrollLayout->addRow(QStringLiteral("Organizace servis"), AccountRow(inner, dedtServis, btnServis, lblServisOzn));
    // One handler serves the three buttons; the field name captured here tells AccountChooserClick
    // which account to set and in which table.
    for (auto [b, field] : {std::pair{btnPrevod, "Prevod"}, std::pair{btnMajitel, "Majitel"}, std::pair{btnServis, "Servis"}})
        connect(b, &QToolButton::clicked, this,
                [this, f = QString::fromLatin1(field)] { RunShowingErrors([this, f] { AccountChooserClick(f); }); });

    dedtPalSpotreba = edit("PalSpotreba", "dedtPalSpotreba");
    dedtPalSpotreba->setMaximumWidth(70);
    ScrollLayout->addRow(QStringLiteral("Tabulková/normovaná\nspotřeba paliva"), dedtPalSpotreba);
    dedtLetosPStartu = edit("LetosPStartu", "dedtLetosPStartu");
    dedtLetosPHodin = edit("LetosPHodin", "dedtLetosPHodin");
    dedtLetosAkrobPHodin = edit("LetosAkrobPHodin", "dedtLetosAkrobPHodin");
    {
        auto* w = new QWidget(inner);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        // The first edit has no label of its own because the form row is already called after it.
        // The loop moves all three from the scroll area into the shared line.
        for (auto [e, label] : {std::pair<TDBEdit*, const char*>{dedtLetosPStartu, nullptr}, {dedtLetosPHodin, "Letos - hodin"},
                                {dedtLetosAkrobPHodin, "Z toho akrobacie"}}) {
            if (label) h->addWidget(new QLabel(QString::fromUtf8(label), w));
            e->setParent(w);
            e->setMaximumWidth(70);
            h->addWidget(e);
        }
        h->addStretch(1);
        ScrollLayout->addRow(QStringLiteral("Letos - startů"), w);
    }
    dedtVCDrak = edit("VCDrak", "dedtVCDrak");
    dedtVCMotor = edit("VCMotor", "dedtVCMotor");
    dedtVCVrtule = edit("VCVrtule", "dedtVCVrtule");
    ScrollLayout->addRow(QStringLiteral("Výr. čís. draku"), dedtVCDrak);
    ScrollLayout->addRow(QStringLiteral("Výr. čís. motoru"), dedtVCMotor);
    ScrollLayout->addRow(QStringLiteral("Výr. čís. vrtule"), dedtVCVrtule);
    grpRightWing = new QGroupBox(QStringLiteral("Pravé křídlo 2 mot. letadla"), inner);
    grpRightWing->setObjectName(QStringLiteral("grpRightWing"));
    {
        auto* f = new QFormLayout(grpRightWing);
        dedtVCMotorPr = edit("VCMotorPr", "dedtVCMotorPr");
        dedtVCVrtulePr = edit("VCVrtulePr", "dedtVCVrtulePr");
        dedtVCMotorPr->setParent(grpRightWing);
        dedtVCVrtulePr->setParent(grpRightWing);
        f->addRow(QStringLiteral("Výr. čís. motoru"), dedtVCMotorPr);
        f->addRow(QStringLiteral("Výr. čís. vrtule"), dedtVCVrtulePr);
    }
    ScrollLayout->addRow(grpRightWing);
    memVCPoznamka = new TDBMemo(inner);
    memVCPoznamka->setObjectName(QStringLiteral("memVCPoznamka"));
    memVCPoznamka->SetDataField(QStringLiteral("VCPoznamka"));
    memVCPoznamka->setFixedHeight(48);
    ScrollLayout->addRow(QStringLiteral("Poznámka k výrobním číslům"), memVCPoznamka);
    memPoznamka = new TDBMemo(inner);
    memPoznamka->setObjectName(QStringLiteral("memPoznamka"));
    memPoznamka->SetDataField(QStringLiteral("Poznamka"));
    memPoznamka->setFixedHeight(48);
    ScrollLayout->addRow(QStringLiteral("Poznámka"), memPoznamka);

    tabDetails = new QTabWidget(ClientArea());
    tabDetails->setObjectName(QStringLiteral("tabDetails"));
    grid->addWidget(tabDetails, 3, 0, 1, 2);
    grid->setRowStretch(2, 3);
    grid->setRowStretch(3, 2);

    // A table of the dialog's own, so its filter on the shown lessor does not touch the module's
    // tables. It is read-only and ordered by Indx, the key that PronDruh stores. Its engine and
    // database are set in SetDataModule.
    LeaseKinds = new TTable(this, QStringLiteral("LeaseKinds"), QStringLiteral("PronDruh.DB"));
    LeaseKinds->SetDatabaseName(QStringLiteral("data"));
    LeaseKinds->AddFields({IntegerField("Indx"), StringField("Pronajim", 20), StringField("Nazev", 20)});
    LeaseKinds->SetIndexFieldNames(QStringLiteral("Indx"));
    LeaseKinds->SetReadOnly(true);
    DS_LeaseKinds = new TDataSource(this, LeaseKinds);
    // The type button is created after the base dialog's controls and would otherwise be reached
    // after them, although it stands right below the registration.
    setTabOrder(dedtKey, btnTyp);
    setTabOrder(btnTyp, dedtDenZvdn);
    resize(900, 720);
}

TLtdDlg::~TLtdDlg() = default;

// The cast is unchecked, so the dialog may be given only a TDM_Ltd. Before SetDataModule the
// result can be null, which several methods test for.
TDM_Ltd* TLtdDlg::Aircraft() const { return static_cast<TDM_Ltd*>(DataModule()); }

void TLtdDlg::SetDataModule(TDM_Main* module)
{
    // The base call comes first because Aircraft() reads the module that it sets.
    TKontoDlg::SetDataModule(module);
    TDM_Ltd* m = Aircraft();
    // The payment account Prevod is a field of the account and not of the aircraft, so it hangs on
    // DS_Master, while the edits in the next loop use DS_Letadla. AccountChooserClick makes the
    // same distinction.
    for (TDBEdit* e : {dedtPrevod}) e->SetDataSource(DS_Master);
    for (TDBEdit* e : {dedtMajitel, dedtServis, dedtPalSpotreba, dedtLetosPStartu, dedtLetosPHodin, dedtLetosAkrobPHodin,
                       dedtVCDrak, dedtVCMotor, dedtVCVrtule, dedtVCMotorPr, dedtVCVrtulePr})
        e->SetDataSource(m->DS_Letadla);
    for (TDBMemo* e : {memVCPoznamka, memPoznamka}) e->SetDataSource(m->DS_Letadla);
    frmRelation->SetDataSource(m->DS_Letadla);
    cmbPronajim->SetDataSource(m->DS_Letadla);
    cmbPronDruh->SetDataSource(m->DS_Letadla);
    tabDetails->clear();
    // The module decides which data the tabs show, so they are built here and not in the
    // constructor. Only the components get the buttons for copying and checking.
    Rates = DetailBlock(tabDetails, QStringLiteral("Sazby"), m->DS_Sazby, false);
    Counters = DetailBlock(tabDetails, QStringLiteral("Knihy letadla - počáteční stav"), m->DS_DenikPoc, false);
    Components = DetailBlock(tabDetails, QStringLiteral("Agregáty, servis, omezení"), m->DS_Agregaty, true);
    EngineCoefficients = DetailBlock(tabDetails, QStringLiteral("Koeficient navýšení času pro akrobacii - motor"),
                                     m->DS_LtdAkrobMot, false);
    PropellerCoefficients = DetailBlock(tabDetails, QStringLiteral("Koeficient navýšení času pro akrobacii - vrtule"),
                                        m->DS_LtdAkrobVrt, false);
    {
        auto* page = new QWidget(tabDetails);
        auto* v = new QVBoxLayout(page);
        v->setContentsMargins(4, 4, 4, 4);
        grdConsumption = new TDBGrid(page);
        grdConsumption->setObjectName(QStringLiteral("grdConsumption"));
        grdConsumption->SetDataSource(m->DS_KNSKTypSpotr);
        grdConsumption->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grdConsumption->horizontalHeader()->setStretchLastSection(true);
        v->addWidget(grdConsumption);
        tabDetails->addTab(page, QStringLiteral("Spotřeba dle typu zásoby"));
    }
    // expired components in red
    Components.Grid->SetOnDrawFieldCellEvent([m](TField*, QFont&, QColor& color, QColor&) {
        // A null in Prosly keeps the normal colour, so only a component marked as expired stands
        // out.
        TField& f = m->T_Agregaty->FieldByName(QStringLiteral("Prosly"));
        if (!f.IsNull() && f.AsBoolean()) color = QColor(Qt::red);
    });
    // Each button's action runs inside RunShowingErrors, so a refused post or delete is handled
    // there and does not leave the slot as an exception.
    const auto on = [this](QPushButton* b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [f = std::move(f)] { RunShowingErrors(f); });
    };
    on(Rates.Insert, [this] { RateInsertClick(); });
    on(Rates.Edit, [this] { RateEditClick(); });
    connect(Rates.Grid, &QAbstractItemView::doubleClicked, this, [this] {
        // A double click does what the Edit button does and therefore respects its enabled state.
        if (Rates.Edit->isEnabled()) RunShowingErrors([this] { RateEditClick(); });
    });
    on(Counters.Insert, [this] { CounterInsertClick(); });
    on(Counters.Edit, [this] { CounterEditClick(); });
    // The part number is 2 for the engine and 3 for the propeller. It selects the table and is
    // also passed to the row dialog, so both sides have to use the same numbers.
    on(EngineCoefficients.Insert, [this] { CoefficientInsertClick(2); });
    on(EngineCoefficients.Edit, [this] { CoefficientEditClick(2); });
    on(PropellerCoefficients.Insert, [this] { CoefficientInsertClick(3); });
    on(PropellerCoefficients.Edit, [this] { CoefficientEditClick(3); });
    on(Components.Insert, [this] { ComponentInsertClick(); });
    on(Components.Edit, [this] { ComponentEditClick(); });
    on(Components.Copy, [this] { ComponentCopyClick(); });
    on(Components.Check, [this] { ComponentCheckClick(); });
    for (auto [grid, edit] : {std::pair{&Counters, &TLtdDlg::CounterEditClick}, std::pair{&Components, &TLtdDlg::ComponentEditClick}}) {
        // Points to the member block and not to a copy, so the handler sees the block's button as
        // it is at the time of the click.
        TDetailGrid* g = grid;
        connect(g->Grid, &QAbstractItemView::doubleClicked, this, [this, g, edit] {
            if (g->Edit->isEnabled()) RunShowingErrors([this, edit] { (this->*edit)(); });
        });
    }
    // The row's text is read at the click, so the question names the row that is current then.
    // Coefficients have no name and are shown by their start date.
    on(Rates.Delete, [this, m] { DeleteDetail(*m->T_Sazby, m->T_Sazby->FieldByName("Typ sazby").AsString()); });
    on(Components.Delete, [this, m] { DeleteDetail(*m->T_Agregaty, m->T_Agregaty->FieldByName("Nazev").AsString()); });
    on(Counters.Delete, [this, m] { DeleteDetail(*m->T_DenikPoc, m->T_DenikPoc->FieldByName("Nazev").AsString()); });
    on(EngineCoefficients.Delete,
       [this, m] { DeleteDetail(*m->T_LtdAkrobMot, m->T_LtdAkrobMot->FieldByName("StartDat").DisplayText()); });
    on(PropellerCoefficients.Delete,
       [this, m] { DeleteDetail(*m->T_LtdAkrobVrt, m->T_LtdAkrobVrt->FieldByName("StartDat").DisplayText()); });
    // The private table follows the module's engine and database name; a module opened on a
    // database other than "data" would otherwise offer kinds of lease from the wrong one.
    LeaseKinds->SetEngine(&m->T_Master->Engine());
    LeaseKinds->SetDatabaseName(TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), m->ModuleDatabaseName));
    LeaseKinds->OnFilterRecord = [this](TDataSet& ds, bool& accept) {
        // Reads ShownLessor for each record. Changing that member alone does not re-run the
        // filter, FilterLeaseKinds does.
        accept = ds.FieldByName(QStringLiteral("Pronajim")).AsString() == ShownLessor;
    };
    LeaseKinds->SetFiltered(true);
    cmbPronDruh->SetListSource(DS_LeaseKinds, QStringLiteral("Indx"), QStringLiteral("Nazev"));
}

void TLtdDlg::SetOKEnabled(bool enabled)
{
    TKontoDlg::SetOKEnabled(enabled);
    // The test of b skips buttons that have not been built yet, as the tabs come into being only
    // in SetDataModule.
    for (QPushButton* b : {Rates.Insert, Rates.Delete, Components.Delete, Counters.Delete, EngineCoefficients.Delete,
                           PropellerCoefficients.Delete})
        if (b) b->setEnabled(enabled);
    if (Rates.Edit) Rates.Edit->setEnabled(true); // a rate can be looked at in a read-only dialog
    for (QPushButton* b : {Counters.Insert, EngineCoefficients.Insert, PropellerCoefficients.Insert, Components.Insert,
                           Components.Copy, Components.Check})
        if (b) b->setEnabled(enabled);
    // a row can be looked at in a read-only dialog
    for (QPushButton* b : {Counters.Edit, EngineCoefficients.Edit, PropellerCoefficients.Edit, Components.Edit})
        if (b) b->setEnabled(true);
    // Being allowed to save is not enough for the choosers: btnTypClick writes into the fields
    // without starting an edit, so the account has to be in dsEdit or dsInsert already.
    const bool editing = enabled && DS_Master->DataSet()
                         && (DS_Master->DataSet()->State() == dsEdit || DS_Master->DataSet()->State() == dsInsert);
    btnTyp->setEnabled(editing);
    for (QToolButton* b : {btnPrevod, btnMajitel, btnServis}) b->setEnabled(editing);
}

// Lets the user choose an account for Prevod, Majitel or Servis. A new aircraft is validated and
// posted before the list opens, and stays posted when the user then chooses nothing.
void TLtdDlg::AccountChooserClick(const QString& field)
{
    TDM_Ltd* m = Aircraft();
    if (!m) return;
    PostNewAircraft();
    const QString index = ChooseAccountIndex(m, this, std::make_unique<TDM_NabOrganizace>());
    if (index.isEmpty()) return;
    TTable& t = field == QLatin1String("Prevod") ? static_cast<TTable&>(*m->T_Master) : *m->T_Letadla;
    // After the posting above, or if the row was not being edited, the table may be in dsBrowse,
    // where a field cannot be set.
    if (t.State() == dsBrowse) t.Edit();
    t.FieldByName(field).SetAsString(index);
    UpdateRightWing(); // and the accounts' names
}

void TLtdDlg::AfterActual()
{
    auto* m = Aircraft();
    if (!m || !m->Range) return;
    // A side without a bound is passed as an invalid QDate, so a range from 1 May with no end
    // gives that day and an invalid second date.
    m->UpdateAircraftStats(m->Range->HasMinimum() ? m->Range->Minimum().date() : QDate(),
                           m->Range->HasMaximum() ? m->Range->Maximum().date() : QDate());
}

void TLtdDlg::showEvent(QShowEvent* e)
{
    TKontoDlg::showEvent(e);
    TDM_Ltd* m = Aircraft();
    if (!m) return;
    RunShowingErrors([&] {
        // Clearing and refilling would change the combo's text and look like a choice. The field's
        // value is therefore read before clear and put back afterwards with the signals still
        // blocked.
        cmbPronajim->blockSignals(true);
        const QString current = m->T_Letadla->FieldByName("Pronajim").AsString();
        cmbPronajim->clear();
        if (m->T_Pronajim->Active()) {
            m->T_Pronajim->Refresh();
            for (int r = 0; r < m->T_Pronajim->RecordCount(); ++r) {
                // Each row is read within a scope that ends with the loop body, and the text is
                // copied into the combo before that.
                TDataSet::RowScope s(*m->T_Pronajim, r);
                cmbPronajim->addItem(m->T_Pronajim->FieldByName("Nazev").AsString());
            }
        }
        cmbPronajim->setCurrentText(current);
        cmbPronajim->blockSignals(false);
        // Called directly and not through LessorChanged, which would clear the stored kind of
        // lease just because the dialog was opened.
        FilterLeaseKinds(current);
        UpdateRightWing();
        // a new aircraft starts at the proposed key, which the registration replaces
        if (DS_Master->DataSet() && DS_Master->DataSet()->State() == dsInsert) {
            dedtKey->setFocus();
            dedtKey->selectAll();
        }
    });
}

void TLtdDlg::done(int r)
{
    TKontoDlg::done(r);
    // The base dialog can stay open after done, for example when saving is refused, and the list
    // of kinds is then still needed. Once the dialog is hidden the filter and the table are
    // released; FilterLeaseKinds opens the table again at the next showing.
    if (!isVisible()) {
        LeaseKinds->SetFiltered(false);
        LeaseKinds->Close();
    }
}

// Brings everything that follows from the type and the chosen accounts up to date: the kind's
// label, the serial numbers of the right engine and propeller, and the account names. It has to be
// called after each change of the type or of an account.
void TLtdDlg::UpdateRightWing()
{
    TDM_Ltd* m = Aircraft();
    QString name, kind;
    int engines = 0;
    const bool known = m && m->CurrentType(&name, &engines, &kind);
    lblDruh->setText(known ? kind : QString());
    // The second set of numbers is open only for a known type with two or more engines. Without a
    // type, engines stays 0 and the group is locked.
    const bool two = known && engines > 1;
    SetControlEditable(dedtVCMotorPr, two);
    SetControlEditable(dedtVCVrtulePr, two);
    grpRightWing->setEnabled(two);
    const auto accountName = [m](const char* field) {
        if (!m) return QString();
        // Looks in the aircraft's table first and then in the account's, since the names belong to
        // fields of both. A name found in neither gives an empty label.
        TField* f = m->T_Letadla->FindField(QString::fromLatin1(field));
        if (!f) f = m->T_Master->FindField(QString::fromLatin1(field));
        return f ? f->AsString() : QString();
    };
    lblPrevodOzn->setText(accountName("PrevodOzn"));
    lblMajitelOzn->setText(accountName("MajitelOzn"));
    lblServisOzn->setText(accountName("ServisOzn"));
}

void TLtdDlg::btnTypClick()
{
    TDM_Ltd* m = Aircraft();
    RunCodeListChooser<TSprTyp>(&m->T_Master->Engine(), [&](TSprTyp& types) {
        // Index 0 alone does not mean that nothing was chosen; only together with an empty name
        // does it leave the aircraft unchanged.
        if (types.SelectedIndex() == 0 && types.SelectedNazev().isEmpty()) return;
        if (m->T_TypyLtd->Active()) m->T_TypyLtd->Refresh(); // a type added in the list meanwhile
        if (m->T_DruhyLtd->Active()) m->T_DruhyLtd->Refresh();
        // A type is identified by two numbers, its index and Vytvoreno, so both must be written
        // together. ValidateRecord treats a null in either as a missing type. The type's name goes
        // into the account's Oznaceni, which the read-only edit shows.
        m->T_Letadla->FieldByName("Typ").SetAsInteger(types.SelectedIndex());
        m->T_Letadla->FieldByName("TypVytvoreno").SetAsInteger(types.SelectedVytvoreno());
        m->T_Master->FieldByName("Oznaceni").SetAsString(types.SelectedNazev());
    });
    UpdateRightWing();
}

void TLtdDlg::ValidateRecord()
{
    TKontoDlg::ValidateRecord();
    TDM_Ltd* m = Aircraft();
    // Text still standing in a control has not reached its field yet, for instance in the edit
    // that has the focus. The checks below read the fields, so pending input is written first,
    // then likewise for the memos and the lessor.
    for (TDBEdit* e : findChildren<TDBEdit*>())
        if (e->DataLink().Field() && e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    for (TDBMemo* e : {memVCPoznamka, memPoznamka})
        if (e->DataLink().Field() && e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    if (cmbPronajim->DataLink().Field() && cmbPronajim->DataLink().IsModified()) cmbPronajim->DataLink().UpdateRecord();
    TTable& a = *m->T_Letadla;
    if (a.FieldByName("Typ").IsNull() || a.FieldByName("TypVytvoreno").IsNull())
        CheckControlValue(btnTyp, QStringLiteral("Typ"), true, false);
    // checked here, before the account is posted: a refused Letadla row would be cancelled
    const TField& relation = a.FieldByName("VztahKLetadlu");
    // A relation left empty is not checked. One that needs own documentation requires exactly
    // TrueText in AktVlastniDokument, so a null fails as well.
    if (!relation.IsNull() && RelationNeedsOwnDocumentation(relation.AsInteger())
        && a.FieldByName("AktVlastniDokument").AsString() != QLatin1String(TrueText))
        CheckControlValue(frmRelation->chkOwnDocumentation, QStringLiteral("Aktualizace vlastní dokumentace"), false, true);
}

// Called at the start of the insert actions, because a detail row needs an aircraft that is
// already stored. Outside dsInsert it returns at once, so repeated calls do no harm.
void TLtdDlg::PostNewAircraft()
{
    if (DS_Master->DataSet()->State() != dsInsert) return;
    // Must precede the posting, or the aircraft could be stored without a type or with pending
    // input missing.
    ValidateRecord();
    PostInsertedMaster();
}

// Rates keep a dialog holder of their own, while counters, coefficients and components share
// RowDialog.
void TLtdDlg::RunRateDialog() { RunRowDialog<TSazby>(RateDialog, this, Aircraft()); }

void TLtdDlg::RateInsertClick()
{
    PostNewAircraft();
    Aircraft()->T_Sazby->Insert();
    RunRateDialog();
}

void TLtdDlg::RateEditClick()
{
    TTable* t = Aircraft()->T_Sazby;
    if (t->IsEmpty()) return;
    // An enabled OK button stands for a dialog that may save. Otherwise the row is left in browse
    // state and its dialog only shows it; the other edit handlers follow the same pattern.
    if (btnOK->isEnabled()) t->Edit();
    RunRateDialog();
}

void TLtdDlg::CounterInsertClick()
{
    PostNewAircraft();
    Aircraft()->T_DenikPoc->Insert();
    engine::Engine* e = &Aircraft()->T_Master->Engine();
    // The 0 marks a new row, and CounterEditClick passes 1 for an existing one. The previous
    // year's database is looked up through the module's engine at each call.
    RunRowDialog<TLtdInitJournal>(RowDialog, this, Aircraft(), 0, PreviousYearDatabase(e));
}

void TLtdDlg::CounterEditClick()
{
    TTable* t = Aircraft()->T_DenikPoc;
    if (t->IsEmpty()) return;
    if (btnOK->isEnabled()) t->Edit();
    engine::Engine* e = &Aircraft()->T_Master->Engine();
    RunRowDialog<TLtdInitJournal>(RowDialog, this, Aircraft(), 1, PreviousYearDatabase(e));
}

// Part 2 means the engine's table, and any other value the propeller's, which the buttons call as
// 3.
void TLtdDlg::CoefficientInsertClick(int part)
{
    PostNewAircraft();
    (part == 2 ? Aircraft()->T_LtdAkrobMot : Aircraft()->T_LtdAkrobVrt)->Insert();
    RunRowDialog<TLtdAkrob>(RowDialog, this, Aircraft(), part);
}

void TLtdDlg::CoefficientEditClick(int part)
{
    TTable* t = part == 2 ? Aircraft()->T_LtdAkrobMot : Aircraft()->T_LtdAkrobVrt;
    if (t->IsEmpty()) return;
    if (btnOK->isEnabled()) t->Edit();
    RunRowDialog<TLtdAkrob>(RowDialog, this, Aircraft(), part);
}

void TLtdDlg::ComponentInsertClick()
{
    PostNewAircraft();
    Aircraft()->T_Agregaty->Insert();
    RunRowDialog<TAgregat>(RowDialog, this, Aircraft());
    // Read again after the dialog has closed, whether or not the row was saved.
    Aircraft()->T_Agregaty->Refresh();
}

void TLtdDlg::ComponentEditClick()
{
    TTable* t = Aircraft()->T_Agregaty;
    if (t->IsEmpty()) return;
    if (btnOK->isEnabled()) t->Edit();
    RunRowDialog<TAgregat>(RowDialog, this, Aircraft());
}

void TLtdDlg::ComponentCopyClick()
{
    TTableCopy* t = Aircraft()->T_Agregaty;
    if (t->IsEmpty()) return;
    // CopyRecord works from the current row, hence the test for an empty table before it. The
    // dialog then opens on the copy.
    t->CopyRecord();
    RunRowDialog<TAgregat>(RowDialog, this, Aircraft());
}

void TLtdDlg::ComponentCheckClick()
{
    PostNewAircraft();
    TDM_Ltd* m = Aircraft();
    QStringList unread;
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor at the end of the block, also when the check throws, and before the
        // message is shown. Without it a failed check would leave the wait cursor on.
        struct TRestore { ~TRestore() { QGuiApplication::restoreOverrideCursor(); } } restore;
        unread = CheckComponents(&m->T_Master->Engine(), m->ModuleDatabaseName.isEmpty() ? QStringLiteral("data") : m->ModuleDatabaseName,
                                 m->T_Master->FieldByName("Indx").AsString());
    }
    // The check is given the engine and not this table, so the grid has to read the rows again to
    // show its results.
    m->T_Agregaty->Refresh();
    QString text = QString::fromUtf8(SCheckDone);
    // Components that could not be read are listed below the closing text after a blank line, one
    // to a line; with none, the message is the closing text alone.
    if (!unread.isEmpty()) text += QStringLiteral("\n\n") + QString::fromUtf8(SComponentsUnread) + QStringLiteral("\n") + unread.join(QStringLiteral("\n"));
    ShowMessage(text);
}

// Asks before deleting and serves all five detail tables, with the text naming the row. On an
// empty table it returns without a question.
void TLtdDlg::DeleteDetail(TTable& table, const QString& text)
{
    if (table.IsEmpty()) return;
    if (AskYesNo(QString::fromUtf8(SDeleteRateQuestion) + text + QStringLiteral("?"))) table.Delete();
}

void TLtdDlg::FilterLeaseKinds(const QString& lessor)
{
    // Set before the table is opened or refreshed, because the filter compares each record with
    // it.
    ShownLessor = lessor;
    if (!LeaseKinds->Active()) LeaseKinds->Open();
    else LeaseKinds->Refresh();
    // Switching the filter off and on makes the table apply it again with the new lessor. The
    // combo's list is filled only after that, or it would still offer the previous lessor's kinds.
    LeaseKinds->SetFiltered(false);
    LeaseKinds->SetFiltered(true);
    cmbPronDruh->FillList();
}

// Follows a lessor chosen or typed by the user. A kind belongs to one lessor, so the stored kind
// is cleared along with the change; outside an edit only the offered list changes.
void TLtdDlg::LessorChanged(const QString& text)
{
    TDM_Ltd* m = Aircraft();
    if (!m) return;
    TTable& a = *m->T_Letadla;
    if (a.State() == dsEdit || a.State() == dsInsert) {
        // The combo writes its text only if the field does not hold it yet, which keeps an
        // unchanged value from being written once more.
        if (a.FieldByName("Pronajim").AsString() != text) cmbPronajim->DataLink().UpdateRecord();
        a.FieldByName("PronDruh").Clear();
    }
    FilterLeaseKinds(text);
}

bool TLtdDlg::eventFilter(QObject* o, QEvent* e)
{
    // Delete empties the whole lessor instead of one character.
    if (o == cmbPronajim && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        RunShowingErrors([this] {
            TTable& a = *Aircraft()->T_Letadla;
            if (a.State() != dsEdit && a.State() != dsInsert) return;
            a.FieldByName("Pronajim").Clear();
            a.FieldByName("PronDruh").Clear();
            // Setting the text from code does not emit textEdited, so LessorChanged is not run and
            // the list of kinds has to be filtered here.
            cmbPronajim->setCurrentText(QString());
            FilterLeaseKinds(QString());
        });
        // The key is consumed even when the row is not being edited, so the combo cannot change
        // its text without the field.
        return true;
    }
    return TKontoDlg::eventFilter(o, e);
}

TDataDlgClass TDM_Ltd::GetDataDlgClass()
{
    // Defined beside the dialog so that the module's own source needs no knowledge of TLtdDlg. The
    // new dialog is owned by the widget passed in.
    return [](QWidget* owner) -> TDataDlg* { return new TLtdDlg(owner); };
}
