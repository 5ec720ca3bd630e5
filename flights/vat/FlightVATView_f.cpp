/*
 * Shows the computed VAT document list and the dialog that starts its computation. TVATFlightView
 * owns one TFlightVATInit for its whole life and passes it the data module, from which the dialog
 * takes its starting values. The dialog's button pushes the values back into the module, runs the
 * computation and has the list read again.
 */
#include "flights/vat/FlightVATView_f.h"
#include "core/Prompter.h"
#include "core/PomProc.h"
#include "flights/common/CodeListChoice.h"
#include "flights/common/RateTypes_f.h"
#include "flights/vat/FlightVAT_DM.h"
#include "framework/EditControls.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "platform/engine/Engine.h"
#include <QAction>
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
    edtCharge = new TBtnEditLookUp(ClientArea());
    edtCharge->setObjectName(QStringLiteral("edtCharge"));
    edtCharge->LookUp()->LookUpTableName = QStringLiteral("Typysaz.DB");
    edtCharge->LookUp()->LookUpDatabaseName = QStringLiteral("data");
    edtCharge->LookUp()->LookUpFieldName = QStringLiteral("Oznaceni");
    edtCharge->LookUp()->KeyFieldName = QStringLiteral("Oznaceni");
    // Module is looked up when the button is pressed, since it is still null while this
    // constructor runs.
    edtCharge->CodeListForm = [this](QString& key, QString& text) {
        return RunCodeListChooser<TSprSaz>(Module ? Module->Engine : nullptr, [&](TSprSaz& w) { key = text = w.SelectedValue; });
    };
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
    label("&Sazba interních nákladů", edtCharge->Edit(), 2);
    g->addWidget(edtCharge, 2, 1);
    g->addWidget(btnCompute, 3, 1);
    g->setRowStretch(4, 1);
    // Exceptions must not leave a Qt slot, so the computation runs inside the error wrapper.
    connect(btnCompute, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { Compute(); }); });
}

void TFlightVATInit::SetModule(TDM_FlightVAT* module)
{
    // A null module is accepted: the fields stay as they are and Compute does nothing. An invalid
    // date in the module also leaves its field untouched.
    Module = module;
    if (!module) return;
    edtCharge->LookUp()->LookUpEngine = module->Engine;
    if (module->GetDateFrom().isValid()) edtStart->SetDate(module->GetDateFrom());
    if (module->GetDateTo().isValid()) edtEnd->SetDate(module->GetDateTo());
    edtCharge->SetText(module->GetChargeRate());
}

void TFlightVATInit::Compute()
{
    if (!Module) return;
    for (TEditDate* e : {edtStart, edtEnd}) {
        // Half-typed dates are completed first, so that Validate and GetDate see the final text.
        e->CompleteText();
        e->Validate();
    }
    TFlightVATSettings s;
    // An empty field becomes a null QDate, which the module replaces by the first or last day of
    // the year.
    s.Start = edtStart->IsEmpty() ? QDate() : edtStart->GetDate();
    s.End = edtEnd->IsEmpty() ? QDate() : edtEnd->GetDate();
    // Sazba_pro_DPH holds one character, so only the first one after trimming counts.
    s.TaxCharge = edtCharge->Text().trimmed().left(1);
    // The module's Compute takes no arguments, so all three values have to be set before the call.
    Module->SetDateFrom(s.Start);
    Module->SetDateTo(s.End);
    Module->SetChargeRate(s.TaxCharge);
    Module->Compute();
    if (Module->MissingRateRows > 0)
        ShowWarning(QString::fromUtf8("Některá letadla nemají nastavenu sazbu %1. Prosím použijte filtr pro výběr ovlivněných záznamů")
                        .arg(s.TaxCharge));
    Module->RefreshRead();
    // Saved last: if the computation throws, the stored settings remain those of the previous run.
    s.Save();
}

TVATFlightView::TVATFlightView(QWidget* parent) : TDataView(parent)
{
    setObjectName(QStringLiteral("VATFlightView"));
    Init = new TFlightVATInit(this);
    btnDetail->setText(QString::fromUtf8("Výpočet"));
    pmnuPrintItem->setVisible(false);
    connect(mnuPrintList, &QAction::triggered, this, [this] {
        RunShowingErrors([this] {
            TDM_Read* m = DataModule();
            if (!m) return;
            // The period printed in the report is the text of the dialog's two date fields.
            const QStringList p = {QStringLiteral("Obdobi=") + Init->edtStart->ValueText() + QStringLiteral(" - ") +
                                   Init->edtEnd->ValueText()};
            m->Print(m->GetListReportName(), true, &p);
        });
    });
}

void TVATFlightView::SetDataModule(TDM_Read* module)
{
    TDataView::SetDataModule(module);
    // The cast gives null for a module of another class, which SetModule accepts.
    Init->SetModule(qobject_cast<TDM_FlightVAT*>(module));
}

// The rows are computed, not edited, so only the button that opens the computation follows the
// flag.
void TVATFlightView::SetEditable(bool editable) { btnDetail->setEnabled(editable); }

void TVATFlightView::btnDetailClick()
{
    TDataView::btnDetailClick();
    // The result of the dialog is ignored because the work is done by its own button, not on
    // closing.
    if (ShowInit) ShowInit(*Init);
    else Init->exec();
}
