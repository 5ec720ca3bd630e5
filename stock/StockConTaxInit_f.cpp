#include "stock/StockConTaxInit_f.h"
#include "core/Konstanty.h"
#include "flights/common/CodeListChoice.h"
#include "flights/common/FlightTypes_f.h"
#include "framework/EditControls.h"
#include "framework/ModuleHooks.h"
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
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::function<bool(QWidget*, QString&)> TStockConTaxInit::ChooseFlightType = [](QWidget*, QString& code) {
    return RunCodeListChooser<TSprTypyLetu>(nullptr, [&](TSprTypyLetu& w) {
        if (w.Table1->Active() && !w.Table1->IsEmpty()) code = w.Table1->FieldByName("Typ").AsString();
    }) && !code.isEmpty();
};

std::function<bool(QWidget*, QString&)> TStockConTaxInit::ChooseSupply = [](QWidget* parent, QString& name) {
    int id = 0, created = 0;
    if (!ChooseStockSupply(parent, nullptr, id, created)) return false;
    engine::Cursor c = engine::Engine::Default().GetDatabase(QStringLiteral("data")).Query(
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
    Calc->Engine = module->Engine;
    Calc->DatabaseName = module->ModuleDatabaseName.isEmpty() ? QStringLiteral("data") : module->ModuleDatabaseName;

    auto* v = new QVBoxLayout(ClientArea());
    v->addWidget(new QLabel(QString::fromUtf8("Filtr pro výpočet"), ClientArea()));
    auto* box = new QGroupBox(ClientArea());
    auto* g = new QGridLayout(box);
    edtStartDate = new TEditDate(box);
    edtStartDate->setObjectName(QStringLiteral("edtStartDate"));
    edtEndDate = new TEditDate(box);
    edtEndDate->setObjectName(QStringLiteral("edtEndDate"));
    auto* period = new QLabel(QString::fromUtf8("Období"), box);
    period->setBuddy(edtStartDate);
    g->addWidget(period, 0, 0);
    g->addWidget(edtStartDate, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("-"), box), 0, 2);
    g->addWidget(edtEndDate, 0, 3);
    chkEvidence = new QCheckBox(QString::fromUtf8("Zahrnout i evidenční pohyby"), box);
    chkEvidence->setObjectName(QStringLiteral("chkEvidence"));
    g->addWidget(chkEvidence, 1, 0, 1, 4);
    chkSupply = new QCheckBox(QString::fromUtf8("Zásoba"), box);
    chkSupply->setObjectName(QStringLiteral("chkSupply"));
    edtSupply = new QLineEdit(box);
    edtSupply->setObjectName(QStringLiteral("edtSupply"));
    edtSupply->setMaxLength(25);
    btnSupply = new QPushButton(QStringLiteral("..."), box);
    btnSupply->setObjectName(QStringLiteral("btnSupply"));
    btnSupply->setAutoDefault(false);
    btnSupply->setMaximumWidth(28);
    g->addWidget(chkSupply, 2, 0);
    g->addWidget(edtSupply, 2, 1, 1, 3);
    g->addWidget(btnSupply, 2, 4);
    g->setColumnStretch(3, 1);
    v->addWidget(box);
    const auto supplyEnabled = [this] {
        edtSupply->setEnabled(chkSupply->isChecked());
        btnSupply->setEnabled(chkSupply->isChecked());
    };
    connect(chkSupply, &QCheckBox::toggled, this, supplyEnabled);
    supplyEnabled();
    connect(edtSupply, &QLineEdit::textEdited, this, [this](const QString& t) { if (!t.isEmpty()) chkSupply->setChecked(true); });
    connect(btnSupply, &QPushButton::clicked, this, [this] {
        RunShowingErrors([this] {
            QString name;
            if (ChooseSupply && ChooseSupply(this, name)) edtSupply->setText(name);
        });
    });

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
    connect(btnInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { FlightTypeInsert(); }); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { FlightTypeEdit(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { FlightTypeDelete(); }); });
    resize(520, 420);
    LoadSettings();
}

TStockConTaxInit::~TStockConTaxInit() = default;

void TStockConTaxInit::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    RunShowingErrors([this] {
        TTable& t = *Module->T_ExFlightType;
        if (!t.Active()) Module->OpenDatasets(true);
        else t.Refresh();
    });
}

void TStockConTaxInit::LoadSettings()
{
    const TConTaxSettings s = TConTaxSettings::Load();
    if (s.StartDate.isValid()) edtStartDate->SetDate(s.StartDate);
    if (s.EndDate.isValid()) edtEndDate->SetDate(s.EndDate);
}

void TStockConTaxInit::SaveSettings()
{
    TConTaxSettings s;
    s.StartDate = edtStartDate->GetDate();
    s.EndDate = edtEndDate->GetDate();
    s.TotalApr = Calc->GetTotalApr();
    s.Total = Calc->GetTotal();
    s.Payment = Calc->GetPayment();
    s.Charge = Calc->GetChargeText();
    s.Save();
}

void TStockConTaxInit::PutFlightType(bool insert)
{
    TTable& t = *Module->T_ExFlightType;
    if (!insert && (!t.Active() || t.IsEmpty())) return;
    QString code;
    if (!ChooseFlightType || !ChooseFlightType(this, code)) return;
    try {
        insert ? t.Insert() : t.Edit();
        t.FieldByName("Typ").SetAsString(code);
        t.Post();
    } catch (...) {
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
    for (TEditDate* e : {edtStartDate, edtEndDate}) {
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
    if (edtStartDate->IsEmpty()) edtStartDate->setText(QStringLiteral("1.1.") + year);
    if (edtEndDate->IsEmpty()) edtEndDate->setText(QStringLiteral("31.12.") + year);
    for (TEditDate* e : {edtStartDate, edtEndDate}) e->CompleteText();
    if (!edtStartDate->GetDate().isValid() || !edtEndDate->GetDate().isValid())
        throw Exception(QString::fromUtf8(SConTaxPeriodInvalid));
    if (edtStartDate->GetDate() > edtEndDate->GetDate()) {
        edtEndDate->setFocus();
        throw Exception(QString::fromUtf8(SConTaxPeriodInvalid));
    }
    if (chkSupply->isChecked() && edtSupply->text().trimmed().isEmpty()) {
        edtSupply->setFocus();
        throw Exception(Format(SFieldRequired, QString::fromUtf8("Zásoba")));
    }
    Compute();
}

void TStockConTaxInit::Compute()
{
    Calc->SetStartDate(edtStartDate->GetDate());
    Calc->SetEndDate(edtEndDate->GetDate());
    Calc->SetEvidenceIncluded(chkEvidence->isChecked());
    Calc->SetStockName(edtSupply->text().trimmed());
    Calc->SetStockNameFilter(chkSupply->isChecked());
    Calc->Execute();
    InvalidFlights = Calc->InvalidFlightCount();
}

void TStockConTaxInit::DoCommit()
{
    SaveSettings();
    if (InvalidFlights > 0) ShowError(QString::fromUtf8(SConTaxInvalidFlights));
}
