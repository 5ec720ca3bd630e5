/*
 * Wires the buttons and menu items of the levy list and of the two lists that show its source
 * data. The levy list acts on the module attached at the time of a click and refreshes after an
 * accepted dialog. Each source list gets a module of its own, created in RunConTaxSource, which
 * takes over the levy module's engine and opens its data before the window is shown.
 */
#include "stock/StockConTaxView_f.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TaskManager.h"
#include "stock/StockCommon.h"
#include "stock/StockConTaxInit_f.h"
#include "stock/StockConTax_DM.h"
#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {
// m is owned here and the view gets only a plain pointer, so m has to outlive the view. The
// factory has to return a TStockConTaxSrcView, because the second callback casts without a check.
template <class M> void RunConTaxSource(TDataView* parent)
{
    auto* levy = qobject_cast<TDM_Read*>(parent->DataModule());
    std::unique_ptr<M> m(new M);
    if (levy) m->Engine = levy->Engine;
    m->DM_FinEvCreate();
    RunTempAgendaTask(StockAgenda, [parent]() -> QWidget* { return new TStockConTaxSrcView(parent); }, [&](QWidget& w) {
        auto& view = static_cast<TStockConTaxSrcView&>(w);
        m->OpenDatasets(true);
        view.SetDataModule(m.get());
        view.exec();
    });
}
} // namespace

TStockConTaxView::TStockConTaxView(QWidget* parent) : TDataView(parent)
{
    btnDetail->setText(QString::fromUtf8("Výpočet"));
    // The position counts the widgets already in MenuLayout, so the button for 1 must be inserted
    // before the one for 2.
    const auto button = [this](const char* text, const char* name, int at) {
        auto* b = new QPushButton(QString::fromUtf8(text), pnlMenu);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(96);
        MenuLayout->insertWidget(at, b);
        return b;
    };
    btnSrcChanges = button("Vstupy - sklad. ev.", "btnSrcChanges", 1);
    btnSrcFlights = button("Vstupy - let. knihy", "btnSrcFlights", 2);
    btnSelect->setEnabled(false);
    mnuPrintList->setVisible(false);
    pmnuPrintItem->setText(QStringLiteral("sestavy pro odvod SPD"));
    connect(pmnuPrintItem, &QAction::triggered, this, [this] {
        RunShowingErrors([this] {
            if (auto* m = qobject_cast<TDM_StockConTax*>(DataModule())) m->PrintLevyReport();
        });
    });
    connect(btnSrcChanges, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { ShowSourceChanges(); }); });
    connect(btnSrcFlights, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { ShowSourceFlights(); }); });
}

void TStockConTaxView::SetEditable(bool editable) { btnDetail->setEnabled(editable); }

// Any result other than Accepted leaves the list as it is.
void TStockConTaxView::btnDetailClick()
{
    auto* m = qobject_cast<TDM_StockConTax*>(DataModule());
    if (!m) return;
    TStockConTaxInit dialog(this, m);
    if (dialog.Execute() != QDialog::Accepted) return;
    m->RefreshRead();
}

void TStockConTaxView::ShowSourceChanges() { RunConTaxSource<TDM_StockConTaxSrcChngs>(this); }
void TStockConTaxView::ShowSourceFlights() { RunConTaxSource<TDM_StockConTaxSrcFlights>(this); }

TStockConTaxSrcView::TStockConTaxSrcView(QWidget* parent) : TDataView(parent)
{
    btnDetail->setEnabled(false);
    btnSelect->setEnabled(false);
    pmnuPrintItem->setVisible(false);
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(true); }); });
}

void TStockConTaxSrcView::SetDataModule(TDM_Read* module)
{
    TDataView::SetDataModule(module);
    // A null module and a module without a filter class both leave the button disabled.
    btnSelect->setEnabled(module && bool(module->GetFilterClass()));
}
