#include "flights/vat/FlightVATView_f.h"
#include "core/Prompter.h"
#include "core/PomProc.h"
#include "flights/FlightMenu.h"
#include "flights/vat/FlightVAT_DM.h"
#include "framework/EditControls.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "platform/engine/Engine.h"
#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

std::function<int(TFlightVATInit&)> TVATFlightView::ShowInit;

TFlightVATInit::TFlightVATInit(QWidget* parent) : TAk_dialog(parent)
{
    setObjectName(QStringLiteral("FlightVATInit"));
    setWindowTitle(QString::fromUtf8("Daňový doklad z nalétaných hodin"));
    auto* g = new QGridLayout(ClientArea());
    edtStart = new TEditDate(ClientArea());
    edtStart->setObjectName(QStringLiteral("edtStart"));
    edtEnd = new TEditDate(ClientArea());
    edtEnd->setObjectName(QStringLiteral("edtEnd"));
    cmbCharge = new QComboBox(ClientArea());
    cmbCharge->setObjectName(QStringLiteral("cmbCharge"));
    cmbCharge->setEditable(true);
    btnRates = new QPushButton(QStringLiteral("..."), ClientArea());
    btnRates->setObjectName(QStringLiteral("btnRates"));
    btnRates->setAutoDefault(false);
    btnCompute = new QPushButton(QString::fromUtf8("&Výpočet"), ClientArea());
    btnCompute->setObjectName(QStringLiteral("btnCompute"));
    const auto label = [&](const char* text, QWidget* buddy, int row) {
        auto* l = new QLabel(QString::fromUtf8(text), ClientArea());
        l->setBuddy(buddy);
        g->addWidget(l, row, 0);
    };
    label("&Začátek období", edtStart, 0);
    g->addWidget(edtStart, 0, 1);
    label("&Konec období", edtEnd, 1);
    g->addWidget(edtEnd, 1, 1);
    label("&Sazba interních nákladů", cmbCharge, 2);
    g->addWidget(cmbCharge, 2, 1);
    g->addWidget(btnRates, 2, 2);
    g->addWidget(btnCompute, 3, 1);
    g->setRowStretch(4, 1);
    connect(btnCompute, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { Compute(); }); });
    connect(btnRates, &QPushButton::clicked, this, [this] {
        RunShowingErrors([this] {
            OpenSazby(this);
            FillRateTypes();
        });
    });
}

void TFlightVATInit::FillRateTypes()
{
    const QString current = cmbCharge->currentText();
    cmbCharge->clear();
    if (Module) {
        engine::Database& db = Module->ModuleDatabase();
        if (db.TableExists(QStringLiteral("Typysaz")))
            for (engine::Cursor c = db.Query(QStringLiteral("SELECT Oznaceni FROM Typysaz ORDER BY Oznaceni")); c.Next();)
                cmbCharge->addItem(c.Text(0));
    }
    cmbCharge->setCurrentText(current);
}

void TFlightVATInit::SetModule(TDM_FlightVAT* module)
{
    Module = module;
    if (!module) return;
    FillRateTypes();
    if (module->GetDateFrom().isValid()) edtStart->SetDate(module->GetDateFrom());
    if (module->GetDateTo().isValid()) edtEnd->SetDate(module->GetDateTo());
    cmbCharge->setCurrentText(module->GetChargeRate());
}

void TFlightVATInit::Compute()
{
    if (!Module) return;
    for (TEditDate* e : {edtStart, edtEnd}) {
        e->CompleteText();
        e->Validate();
    }
    TFlightVATSettings s;
    s.Start = edtStart->IsEmpty() ? QDate() : edtStart->GetDate();
    s.End = edtEnd->IsEmpty() ? QDate() : edtEnd->GetDate();
    s.TaxCharge = cmbCharge->currentText().trimmed().left(1);
    Module->SetDateFrom(s.Start);
    Module->SetDateTo(s.End);
    Module->SetChargeRate(s.TaxCharge);
    Module->Compute();
    if (Module->MissingRateRows > 0)
        ShowWarning(QString::fromUtf8("Některá letadla nemají nastavenu sazbu %1. Prosím použijte filtr pro výběr ovlivněných záznamů")
                        .arg(s.TaxCharge));
    Module->RefreshRead();
    s.Save();
}

TVATFlightView::TVATFlightView(QWidget* parent) : TDataView(parent)
{
    setObjectName(QStringLiteral("VATFlightView"));
    Init = new TFlightVATInit(this);
    btnDetail->setText(QString::fromUtf8("Výpočet"));
    btnSelect->setVisible(false); // the report's filter is not in the program yet
    pmnuPrintItem->setVisible(false);
    connect(mnuPrintList, &QAction::triggered, this, [this] {
        RunShowingErrors([this] {
            TDM_Read* m = DataModule();
            if (!m) return;
            const QStringList p = {QStringLiteral("Obdobi=") + Init->edtStart->ValueText() + QStringLiteral(" - ") +
                                   Init->edtEnd->ValueText()};
            m->Print(m->GetListReportName(), true, &p);
        });
    });
}

void TVATFlightView::SetDataModule(TDM_Read* module)
{
    TDataView::SetDataModule(module);
    Init->SetModule(qobject_cast<TDM_FlightVAT*>(module));
}

void TVATFlightView::SetEditable(bool editable) { btnDetail->setEnabled(editable); }

void TVATFlightView::btnDetailClick()
{
    TDataView::btnDetailClick();
    if (ShowInit) ShowInit(*Init);
    else Init->exec();
}
