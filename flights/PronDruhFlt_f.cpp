/*
 * A dialog with a single grid on the module's lease kinds; accepting it, also by a double click,
 * leaves the choice as the current row of the module's data set.
 */
#include "flights/PronDruhFlt_f.h"
#include "flights/Pronajim_DM.h"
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
    // The source stays the module's own, so moving in the grid moves its current row.
    grdDruhy->SetDataSource(module->DS_PronDruh);
    grdDruhy->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(grdDruhy);
    connect(grdDruhy, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
    resize(360, 280);
}
