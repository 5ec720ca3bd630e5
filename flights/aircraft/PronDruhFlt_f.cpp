/*
 * Lets the user pick a lessor, a kind of lease or a lease rate in a modal window and hands back
 * its name. Each chooser function opens a lessors module, moves it to the given lessor and kind
 * where it has them, and runs the window through RunTempAgendaTask. On OK over a non-empty list
 * the Nazev of the current row is copied into the caller's string; otherwise that string keeps its
 * value and the result is false.
 */
#include "flights/aircraft/PronDruhFlt_f.h"
#include "flights/aircraft/Pronajim_DM.h"
#include "framework/SpravaMD_f.h"
#include "framework/u_TTableCopy.h"
#include "framework/u_TaskManager.h"
#include "platform/ui/DBGrid.h"
#include <QHeaderView>
#include <QVBoxLayout>

TPronDruhFlt::TPronDruhFlt(QWidget* owner, TDM_Pronajim* module) : TAk_dialog(owner)
{
    setWindowTitle(QStringLiteral("Druhy pronájmů"));
    auto* v = new QVBoxLayout(ClientArea());
    v->setContentsMargins(0, 0, 0, 0);
    grdDruhy = new TDBGrid(ClientArea());
    grdDruhy->setObjectName(QStringLiteral("grdDruhy"));
    grdDruhy->SetDataSource(module->DS_PronDruh);
    grdDruhy->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(grdDruhy);
    // A double click counts as OK. The choice travels as the current row of the module's table, so
    // the dialog has no result to pass on.
    connect(grdDruhy, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
    resize(360, 280);
}

TPronSazFlt::TPronSazFlt(QWidget* owner, TDM_Pronajim* module) : TAk_dialog(owner)
{
    setWindowTitle(QStringLiteral("Sazby pronájmu"));
    auto* v = new QVBoxLayout(ClientArea());
    v->setContentsMargins(0, 0, 0, 0);
    grdSazby = new TDBGrid(ClientArea());
    grdSazby->setObjectName(QStringLiteral("grdSazby"));
    grdSazby->SetDataSource(module->DS_PronSaz);
    grdSazby->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(grdSazby);
    connect(grdSazby, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
    resize(420, 280);
}

// Unlike the two choosers below, this one keeps its module in the caller's pointer, so later calls
// reuse it, and it leaves DM_Pronajim untouched.
bool ChooseLessor(QWidget* owner, std::unique_ptr<TDM_Pronajim>& lessors, engine::Engine* engine, QString& name)
{
    if (!lessors) {
        lessors.reset(new TDM_Pronajim);
        lessors->Engine = engine;
        lessors->DM_FinEvCreate();
    }
    bool chosen = false;
    RunTempAgendaTask(13, [owner]() -> QWidget* { return new TSpravaMD(owner); }, [&](QWidget& w) {
        auto& list = static_cast<TSpravaMD&>(w);
        lessors->OpenDatasets(true);
        list.SetDataModule(lessors.get());
        // The name comes from the current row of Q_Read, so OK over a closed or empty query counts
        // as no choice.
        if (list.exec() == QDialog::Accepted && lessors->Q_Read->Active() && !lessors->Q_Read->IsEmpty()) {
            name = lessors->Q_Read->FieldByName("Nazev").AsString();
            chosen = true;
        }
    });
    return chosen;
}

bool ChooseLeaseRate(QWidget* owner, const QString& lessor, const QString& kind, QString& rate, engine::Engine* engine)
{
    TLessorsInUse use(engine);
    TDM_Pronajim& m = *use.Module;
    m.OpenDatasets(true);
    // The lessor must come first, because T_PronDruh holds just the kinds of the current one.
    // Either call throws on an unknown name, and then no window opens.
    m.LocateLessor(lessor);
    m.LocateLeaseKind(kind);
    bool chosen = false;
    RunTempAgendaTask(13, [&]() -> QWidget* { return new TPronSazFlt(owner, &m); }, [&](QWidget& w) {
        if (static_cast<TPronSazFlt&>(w).exec() == QDialog::Accepted && !m.T_PronSaz->IsEmpty()) {
            rate = m.T_PronSaz->FieldByName("Nazev").AsString();
            chosen = true;
        }
    });
    return chosen;
}

bool ChooseLeaseKind(QWidget* owner, const QString& lessor, QString& kind, engine::Engine* engine)
{
    // Declared ahead of the window so that the module outlives the grid bound to it.
    TLessorsInUse use(engine);
    TDM_Pronajim& m = *use.Module;
    m.OpenDatasets(true);
    m.LocateLessor(lessor);
    bool chosen = false;
    RunTempAgendaTask(13, [&]() -> QWidget* { return new TPronDruhFlt(owner, &m); }, [&](QWidget& w) {
        if (static_cast<TPronDruhFlt&>(w).exec() == QDialog::Accepted && !m.T_PronDruh->IsEmpty()) {
            kind = m.T_PronDruh->FieldByName("Nazev").AsString();
            chosen = true;
        }
    });
    return chosen;
}
