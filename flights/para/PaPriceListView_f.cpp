/*
 * Shows the price lists in a master-detail window and, when asked, hands back the name of the
 * current one. RunPriceListView opens the module's datasets if they are closed, binds the window
 * to the module and runs it modally; the name is read from Q_Read after the window is accepted.
 */
#include "flights/para/PaPriceListView_f.h"
#include "flights/para/PaPriceList_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TaskManager.h"

TPaPriceListView::TPaPriceListView(QWidget* parent) : TSpravaMD(parent)
{
    setObjectName(QStringLiteral("PaPriceListView"));
    setWindowTitle(QStringLiteral("Ceníky seskoků"));
    resize(420, 360);
}

QString TPaPriceListView::ChosenName() const
{
    TDM_Main* m = DataModule();
    if (!m || !m->Q_Read->Active() || m->Q_Read->IsEmpty()) return {};
    return m->Q_Read->FieldByName("Nazev").AsString();
}

bool RunPriceListView(QWidget* parent, TDM_PaPriceList& module, QString* chosen)
{
    bool ok = false;
    RunTempAgendaTask(8, [parent]() -> QWidget* { return new TPaPriceListView(parent); }, [&](QWidget& w) {
        auto& view = static_cast<TPaPriceListView&>(w);
        if (!module.IsOpen) module.OpenDatasets(true);
        view.SetDataModule(&module);
        // Without chosen the result stays false even after OK. Accepting an empty list sets chosen
        // to an empty string and also returns false.
        if (view.exec() == QDialog::Accepted && chosen) {
            *chosen = view.ChosenName();
            ok = !chosen->isEmpty();
        }
    });
    return ok;
}
