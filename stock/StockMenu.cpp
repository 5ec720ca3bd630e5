/*
 * Ties the class name of each stock window to two callbacks, one that builds the view and one that
 * attaches its data module. The menu handlers then ask for a window by agenda number and name
 * alone, so the string in an Open function must equal the one given at registration. The price
 * types go another way, as a modal form that is acquired and released around its run.
 */
#include "stock/StockMenu.h"
#include "core/Dizizave_f.h"
#include "core/SingeltonForm_f.h"
#include "framework/u_TaskManager.h"
#include "stock/StockChange_DM.h"
#include "stock/StockCodeLists_f.h"
#include "stock/StockCommon.h"
#include "stock/StockConTaxView_f.h"
#include "stock/StockConTax_DM.h"
#include "stock/StockSupply_DM.h"
#include "stock/StockUnit_DM.h"
#include "stock/StockViews_f.h"

namespace {
// The cast in the second callback holds because both callbacks come from the same instantiation,
// so the widget handed in was built as View.
template <class View, class Module> void Register(QWidget* owner, const char* className)
{
    RegisterAgendaWindow(
        StockAgenda, QString::fromLatin1(className),
        [owner]() -> QWidget* {
            auto* view = new View(owner);
            // With a parent given, Qt would embed the view in the main window; this flag makes it
            // a window of its own.
            view->setWindowFlag(Qt::Window);
            return view;
        },
        [](QWidget& w) {
            auto& view = static_cast<View&>(w);
            Module* m = NewDataModule<Module>(&view);
            // The datasets are opened first, so the view is bound to tables that already hold
            // rows.
            m->OpenDatasets(true);
            view.SetDataModule(m);
        });
}
} // namespace

QWidget* OpenStockChanges() { return ShowAgendaWindow(StockAgenda, 2, QStringLiteral("TStockChangeView")); }
QWidget* OpenStocks() { return ShowAgendaWindow(StockAgenda, 2, QStringLiteral("TStockView")); }
QWidget* OpenStockPlaces() { return ShowAgendaWindow(StockAgenda, 2, QStringLiteral("TStockPlaceView")); }
QWidget* OpenStockRegisters() { return ShowAgendaWindow(StockAgenda, 2, QStringLiteral("TStockRegisterView")); }
QWidget* OpenStockConTax() { return ShowAgendaWindow(StockAgenda, 2, QStringLiteral("TStockConTaxView")); }
QWidget* OpenStockSupplies() { return ShowAgendaWindow(StockAgenda, 2, QStringLiteral("TStockSupplyView")); }

void OpenStockPriceTypes(QWidget* parent)
{
    TStockPriceType* w = AcquireSingeltonForm<TStockPriceType>(parent, 13);
    // A destructor gives the form back even when exec leaves by an exception.
    struct R { TSingeltonForm* f; ~R() { ReleaseSingeltonForm(f); } } release{w};
    w->exec();
}

void RegisterStockAgendas(THlavni& main)
{
    QWidget* owner = &main;
    Register<TStockChangeView, TDM_StockChange>(owner, "TStockChangeView");
    Register<TStockView, TDM_Stock>(owner, "TStockView");
    Register<TStockPlaceView, TDM_StockPlace>(owner, "TStockPlaceView");
    Register<TStockRegisterView, TDM_StockRegister>(owner, "TStockRegisterView");
    Register<TStockSupplyView, TDM_StockSupply>(owner, "TStockSupplyView");
    Register<TStockConTaxView, TDM_StockConTax>(owner, "TStockConTaxView");
    main.SetMenuHandler(QStringLiteral("mnuSkladoveDoklady"), [] { OpenStockChanges(); });
    main.SetMenuHandler(QStringLiteral("mnuSklady"), [] { OpenStocks(); });
    main.SetMenuHandler(QStringLiteral("mnuSkladovaMista"), [] { OpenStockPlaces(); });
    main.SetMenuHandler(QStringLiteral("mnuSkladovaEvidMista"), [] { OpenStockRegisters(); });
    main.SetMenuHandler(QStringLiteral("mnuSkladoveZasoby"), [] { OpenStockSupplies(); });
    main.SetMenuHandler(QStringLiteral("mnuOdvodSpD"), [] { OpenStockConTax(); });
    main.SetMenuHandler(QStringLiteral("mnuSkladoveTypyCen"), [owner] { OpenStockPriceTypes(owner); });
}
