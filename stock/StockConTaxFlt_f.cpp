/*
 * Builds a filter dialog that narrows flights by supply name and by an interval of consumption,
 * and supplies the factory that creates it. Both panels bind to fields of the module's T_Flights,
 * so the module must exist before the dialog and outlive it. Picking a supply goes through the
 * chooser shared with the computation dialog.
 */
#include "stock/StockConTaxFlt_f.h"
#include "framework/EditControls.h"
#include "framework/QueryPanels.h"
#include "platform/data/DBTables.h"
#include "stock/StockConTaxInit_f.h"
#include "stock/StockConTax_DM.h"

TStockConTaxFlightFlt::TStockConTaxFlightFlt(QWidget* owner, TSearchConditions* conditions, TDM_StockConTaxSrcFlights* module)
    : TFilter(owner)
{
    setWindowTitle(QString::fromUtf8("Filtr letů, které neodpovídají LP"));
    fSetSearchConditions(conditions);
    QueryPanel_Palivo = new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_Palivo"));
    QueryPanel_Palivo->SetField(&module->T_Flights->FieldByName("PalNazev"));
    QueryPanel_Palivo->SetShowNegation(true);
    QueryPanel_Palivo->SetLookUp(QStringLiteral("SkZasoba.DB"), QStringLiteral("data"), QStringLiteral("Nazev"), QStringLiteral("Nazev"));
    // The lookup list gets the same engine as the chooser on the button, so both offer the
    // supplies of one engine.
    QueryPanel_Palivo->Edit->LookUp()->LookUpEngine = module->Engine;
    QueryPanel_Palivo->Edit->OnButtonClick = [this, module](tButtonEdit&) {
        TStockConTaxInit::ChooseSupplyInto(this, module->Engine, *QueryPanel_Palivo);
    };
    objMainPanel->AddPanel(QueryPanel_Palivo);
    QueryPanel_Spotreba = new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_Spotreba"));
    QueryPanel_Spotreba->SetField(&module->T_Flights->FieldByName("PalSpotrebaLet"));
    QueryPanel_Spotreba->SetShowNegation(true);
    objMainPanel->AddPanel(QueryPanel_Spotreba);
    resize(620, 240);
}

// The returned factory captures this, so it must not be called once the module is gone.
TFilterClass TDM_StockConTaxSrcFlights::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* {
        return new TStockConTaxFlightFlt(owner, conditions, this);
    };
}
