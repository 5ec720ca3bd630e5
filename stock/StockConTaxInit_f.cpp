/*
 * Collects the conditions of a levy computation, maintains the list of counted flight types and
 * runs the computation. The constructor restores the last period from the settings, and showing
 * the dialog opens or refreshes the flight types. DoValidate completes and checks the period and
 * then calls Compute, which passes the conditions to Calc; DoCommit stores the totals that Calc
 * holds, so it depends on a finished DoValidate. Flight types are written to the module's table at
 * once, independently of that path.
 */
#include "stock/StockConTaxInit_f.h"
#include "core/Konstanty.h"
#include "flights/common/CodeListChoice.h"
#include "flights/common/FlightTypes_f.h"
#include "framework/EditControls.h"
#include "framework/ModuleHooks.h"
#include "framework/QueryPanels.h"
#include "framework/search/SearchConditions.h"
#include "platform/Exception.h"
#include "platform/data/DBTables.h"
#include "platform/engine/Engine.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Prompter.h"
#include "stock/StockConTaxCalc_DM.h"
#include "stock/StockConTax_DM.h"
#include "stock/StockTaxTexts.h"
#include "stock/StockUnitDlg_f.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The callback copies Typ from the current row only if the table is open and has rows. Otherwise
// code keeps what the caller passed, so callers pass an empty string, which then counts as no
// choice.
std::function<bool(QWidget*, QString&)> TStockConTaxInit::ChooseFlightType = [](QWidget*, QString& code) {
    return RunCodeListChooser<TSprTypyLetu>(nullptr, [&](TSprTypyLetu& w) {
        if (w.Table1->Active() && !w.Table1->IsEmpty()) code = w.Table1->FieldByName("Typ").AsString();
    }) && !code.isEmpty();
};

// The supply window returns the two-part key ZasID and ZasVytvoreno, but the panels filter by
// name, so the name is read back from SkZasoba. A key without a row counts as no choice and leaves
// name untouched.
std::function<bool(QWidget*, engine::Engine*, QString&)> TStockConTaxInit::ChooseSupply = [](QWidget* parent, engine::Engine* eng,
                                                                                             QString& name) {
    int id = 0, created = 0;
    if (!ChooseStockSupply(parent, eng, id, created)) return false;
    engine::Cursor c = (eng ? *eng : engine::Engine::Default()).GetDatabase(QStringLiteral("data")).Query(
        QStringLiteral("SELECT Nazev FROM SkZasoba WHERE ZasID = :I AND ZasVytvoreno = :V"),
        {{QStringLiteral("I"), id}, {QStringLiteral("V"), created}});
    if (!c.Next()) return false;
    name = c.Text(0);
    return true;
};

TStockConTaxInit::TStockConTaxInit(QWidget* parent, TDM_StockConTax* module) : TAk_dialog(parent), Module(module)
{
    setObjectName(QStringLiteral("StockConTaxInit"));
    setWindowTitle(QString::fromUtf8("Odvod spotřební daně"));
    Calc = new TDM_StockConTaxCalc(this);
    // This has to precede the panels, because the supply lookup below takes its database name from
    // Calc.
    Calc->SetDatabase(module->Engine, module->ModuleDatabaseName.isEmpty() ? QStringLiteral("data") : module->ModuleDatabaseName);

    auto* v = new QVBoxLayout(ClientArea());
    v->addWidget(new QLabel(QString::fromUtf8("Filtr pro výpočet"), ClientArea()));
    objMainPanel = new TPanelsMother(ClientArea());
    objMainPanel->setObjectName(QStringLiteral("objMainPanel"));
    objMainPanel->TaskAgenda = 13; // as the dialog's code lists
    TTable& changes = *Calc->T_StockChange;
    QueryPanel_Obdobi = new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_Obdobi"));
    QueryPanel_Obdobi->SetField(&changes.FieldByName("Datum"));
    QueryPanel_Evidencni = new TQueryPanel_boolean(nullptr, QStringLiteral("QueryPanel_Evidencni"));
    QueryPanel_Evidencni->SetField(&changes.FieldByName("Evidencni"));
    QueryPanel_Evidencni->ValueChecked = QStringLiteral("T");
    QueryPanel_Evidencni->ValueUnChecked = QStringLiteral("F");
    // the box lets the record-only movements in: its condition "F" holds while it is clear
    QueryPanel_Evidencni->OnStoreSearchElement = [](TParentPanel& p, const QString& name) {
        p.StoreElement();
        // The active state is the inverse of the box. Ticked gives Active = false, so both T and F
        // movements pass; clear gives Active = true and only F passes. StoreElement runs first, as
        // the condition is then fetched by name and overridden.
        p.SearchConditions->RootList().GetCondition(name)->Active = !p.GetActiveCondition();
    };
    QueryPanel_Evidencni->OnReadSearchElement = [](TParentPanel& p, const QString& name) {
        // Undoes the inversion made on storing: an inactive condition ticks the box. If no simple
        // condition has this name, the box keeps its state.
        if (auto* c = dynamic_cast<TSearchCondition*>(p.SearchConditions->RootList().Find(name)))
            p.ActiveCondition->setChecked(!c->Active);
    };
    QueryPanel_Zasoba = new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_Zasoba"));
    QueryPanel_Zasoba->SetField(&changes.FieldByName("Zasoba"));
    QueryPanel_Zasoba->SetLookUp(QStringLiteral("SkZasoba.DB"), Calc->DatabaseName, QStringLiteral("Nazev"), QStringLiteral("Nazev"));
    QueryPanel_Zasoba->Edit->LookUp()->LookUpEngine = module->Engine;
    QueryPanel_Zasoba->Edit->OnButtonClick = [this](tButtonEdit&) {
        RunShowingErrors([this] { ChooseSupplyInto(this, Module->Engine, *QueryPanel_Zasoba); });
    };
    for (TParentPanel* p : std::initializer_list<TParentPanel*>{QueryPanel_Obdobi, QueryPanel_Evidencni, QueryPanel_Zasoba}) {
        p->SetShowNegation(false);
        objMainPanel->AddPanel(p);
    }
    objMainPanel->SearchConditions = Calc->Sc_StockChange;
    // the three panels and the whole caption of the box, without scrolling
    QCheckBox* box = QueryPanel_Evidencni->ActiveCondition;
    box->setFixedWidth(qMax(box->width(), box->sizeHint().width()));
    objMainPanel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    objMainPanel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is fixed for exactly three panels and scrolling is off, so a further panel needs
    // a larger factor or it would be cut off. With a DeltaY of 30 and a frame of 1 the result is 3
    // * 30 + 2 * 1 = 92.
    objMainPanel->setFixedHeight(3 * objMainPanel->DeltaY() + 2 * objMainPanel->frameWidth());
    objMainPanel->setMinimumWidth(objMainPanel->Column()->minimumSizeHint().width() + 2 * objMainPanel->frameWidth());
    v->addWidget(objMainPanel);

    v->addWidget(new QLabel(QString::fromUtf8("Typy letů pro jiné než letecké práce"), ClientArea()));
    auto* row = new QHBoxLayout;
    grdFlightTypes = new TDBGrid(ClientArea());
    grdFlightTypes->setObjectName(QStringLiteral("grdFlightTypes"));
    grdFlightTypes->SetDataSource(module->DS_ExFlightType);
    grdFlightTypes->horizontalHeader()->setStretchLastSection(true);
    row->addWidget(grdFlightTypes, 1);
    auto* buttons = new QVBoxLayout;
    const auto button = [&](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text), ClientArea());
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default, so without this Enter could trigger one of
        // them while the user is editing a condition.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnInsert = button("Přidat", "btnInsert");
    btnEdit = button("Opravit", "btnEdit");
    btnDelete = button("Vyjmout", "btnDelete");
    buttons->addStretch(1);
    row->addLayout(buttons);
    v->addLayout(row, 1);
    // The table operations can throw and Qt does not support exceptions leaving a slot, hence the
    // wrapper around each handler.
    connect(btnInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { FlightTypeInsert(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { FlightTypeEdit(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { FlightTypeDelete(); }); });
    resize(520, 420);
    LoadSettings();
}

TStockConTaxInit::~TStockConTaxInit() = default;

// Shared by this dialog and the flight filter. When nothing is chosen the panel stays as it was;
// otherwise an open lookup is refreshed before the name is set, so that a newly added supply is
// among its rows.
void TStockConTaxInit::ChooseSupplyInto(QWidget* parent, engine::Engine* eng, TQueryPanel_listtable& panel)
{
    QString name;
    if (!ChooseSupply || !ChooseSupply(parent, eng, name)) return;
    // the chooser may have added the supply
    if (TEditLookUp* e = panel.Edit->LookUp(); e->LookUpActive()) e->LookUpTable()->Refresh();
    panel.SetValueText(name);
    panel.Edit->SetText(name);
}

void TStockConTaxInit::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    RunShowingErrors([this] {
        TTable& t = *Module->T_ExFlightType;
        if (!t.Active()) Module->OpenDatasets(true);
        else t.Refresh();
    });
}

// Only the period is restored. An invalid stored date leaves its edit alone, and DoValidate later
// fills an empty one.
void TStockConTaxInit::LoadSettings()
{
    const TConTaxSettings s = TConTaxSettings::Load();
    if (s.StartDate.isValid()) QueryPanel_Obdobi->EditFrom->SetDate(s.StartDate);
    if (s.EndDate.isValid()) QueryPanel_Obdobi->EditTo->SetDate(s.EndDate);
}

// The totals are read from Calc, so this is meaningful only after Compute has run.
void TStockConTaxInit::SaveSettings()
{
    TConTaxSettings s;
    s.StartDate = QueryPanel_Obdobi->EditFrom->GetDate();
    s.EndDate = QueryPanel_Obdobi->EditTo->GetDate();
    s.TotalApr = Calc->GetTotalApr();
    s.Total = Calc->GetTotal();
    s.Payment = Calc->GetPayment();
    s.Charge = Calc->GetChargeText();
    s.Save();
}

void TStockConTaxInit::PutFlightType(bool insert)
{
    TTable& t = *Module->T_ExFlightType;
    // Editing needs a current row, so a closed or empty table ends here before the chooser opens.
    if (!insert && (!t.Active() || t.IsEmpty())) return;
    QString code;
    if (!ChooseFlightType || !ChooseFlightType(this, code)) return;
    try {
        insert ? t.Insert() : t.Edit();
        t.FieldByName("Typ").SetAsString(code);
        t.Post();
    } catch (...) {
        // Leaves the insert or edit state after a failure. An error from Cancel itself is
        // swallowed so that the caller sees the original one.
        try { t.Cancel(); } catch (...) {}
        throw;
    }
}

void TStockConTaxInit::FlightTypeInsert() { PutFlightType(true); }
void TStockConTaxInit::FlightTypeEdit() { PutFlightType(false); }

void TStockConTaxInit::FlightTypeDelete()
{
    TTable& t = *Module->T_ExFlightType;
    if (t.Active() && !t.IsEmpty()) t.Delete();
}

void TStockConTaxInit::DoValidate()
{
    TEditDate* start = QueryPanel_Obdobi->EditFrom;
    TEditDate* end = QueryPanel_Obdobi->EditTo;
    for (TEditDate* e : {start, end}) {
        // Completes a partly typed date before it is validated; a date that fails gets the focus
        // and the exception goes on.
        e->CompleteText();
        try {
            e->Validate();
        } catch (...) {
            e->setFocus();
            throw;
        }
    }
    // an empty period is the current period's year
    const QString year = CurrentPeriodDescription().trimmed();
    // Each bound is filled separately. With the year 2024, an empty start and an end of 15.3.2024
    // give 1.1.2024 to 15.3.2024.
    if (start->IsEmpty()) start->setText(QStringLiteral("1.1.") + year);
    if (end->IsEmpty()) end->setText(QStringLiteral("31.12.") + year);
    for (TEditDate* e : {start, end}) e->CompleteText();
    if (!start->GetDate().isValid() || !end->GetDate().isValid())
        throw Exception(QString::fromUtf8(SConTaxPeriodInvalid));
    // Equal dates pass, giving a period of one day.
    if (start->GetDate() > end->GetDate()) {
        end->setFocus();
        throw Exception(QString::fromUtf8(SConTaxPeriodInvalid));
    }
    // An active supply condition needs a name; an inactive one may stay empty.
    if (QueryPanel_Zasoba->GetActiveCondition() && QueryPanel_Zasoba->GetValueText().trimmed().isEmpty()) {
        QueryPanel_Zasoba->Edit->setFocus();
        throw Exception(Format(SFieldRequired, QString::fromUtf8("Zásoba")));
    }
    // Computing is part of validation, so a failure here leaves DoValidate by an exception just as
    // a failed check does.
    Compute();
}

void TStockConTaxInit::Compute()
{
    // the names as the supply window left them
    Calc->T_Supplies->Close();
    // The conditions must be stored before Execute, since they limit the movements it reads. The
    // setters then pass the same choices as plain values.
    objMainPanel->StoreConditions();
    Calc->SetStartDate(QueryPanel_Obdobi->EditFrom->GetDate());
    Calc->SetEndDate(QueryPanel_Obdobi->EditTo->GetDate());
    Calc->SetEvidenceIncluded(QueryPanel_Evidencni->ActiveCondition->isChecked());
    Calc->SetStockName(QueryPanel_Zasoba->GetValueText().trimmed());
    Calc->SetStockNameFilter(QueryPanel_Zasoba->GetActiveCondition());
    Calc->Execute();
    // Kept for DoCommit, which decides by it whether to show the message.
    InvalidFlights = Calc->InvalidFlightCount();
}

// Flights without consumption do not block the result: the settings are saved first and the
// message follows.
void TStockConTaxInit::DoCommit()
{
    SaveSettings();
    if (InvalidFlights > 0) ShowError(QString::fromUtf8(SConTaxInvalidFlights));
}
