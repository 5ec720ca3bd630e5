#include "flights/aircraft/PronDruhFlt_f.h"
#include "flights/aircraft/Pronajim_DM.h"
#include "framework/u_TTableCopy.h"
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
