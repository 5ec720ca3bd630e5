#include "stock/StockRegistration.h"
#include "framework/YearTables.h"
#include "stock/StockCodeLists_f.h"
#include "stock/StockReports.h"
#include "stock/StockSupply_DM.h"
#include "stock/StockTables.h"
#include "stock/StockUnit_DM.h"

void RegisterStockModules()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterYearTableCreator(140, QStringLiteral("TDM_StockRegister"), [](engine::Database& y) { CreateStockModuleTables(y); });
    // the stock code lists add the rules of every stock table, whose parents they hold
    RegisterYearTableCreator(220, QStringLiteral("TStockCodeLists"), [](engine::Database& y) { CreateStockCodeTables(y); });

    // the code lists first (the places of all agendas' lists in one order)
    RegisterYearCarryCodeList(110, QString::fromLatin1(TStockPriceType::TableFile));
    RegisterYearCarryCodeList(120, QString::fromLatin1(TStockSupplyType::TableFile));
    RegisterYearCarryStep(140, QStringLiteral("TDM_StockSupply"), [](const TYearCarry& c) { CarryModuleToNewYear<TDM_StockSupply>(c, true, true); });
    // stocks, stock places and register places with their accounts and opening supplies
    RegisterYearCarryStep(170, QStringLiteral("TDM_StockRegister"), [](const TYearCarry& c) { CarryModuleToNewYear<TDM_StockRegister>(c, true, true); });

    // The change of year forward: added code-list rows; the opening states (the places of all
    // agendas' steps in one order).
    RegisterYearAddedCodes(30, QStringLiteral("TStockPriceType"), [] { TStockPriceType().TransferAddedToNew(); });
    RegisterYearAddedCodes(40, QStringLiteral("TStockSupplyType"), [] { TStockSupplyType().TransferAddedToNew(); });
    RegisterYearOpeningModule(20, QStringLiteral("TDM_StockSupply"), MakeYearOpeningModule<TDM_StockSupply>);
    RegisterYearOpeningModule(60, QStringLiteral("TDM_StockRegister"), MakeYearOpeningModule<TDM_StockRegister>);

    RegisterStockTemplates();
}
