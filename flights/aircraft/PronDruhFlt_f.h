#pragma once
// The lease-kind chooser "Druhy pronájmů": the kinds of lease of the lessors module's
// current lessor; OK leaves the chosen kind current.
#include "core/Dialog_f.h"

class TDBGrid;
class TDM_Pronajim;

class TPronDruhFlt : public TAk_dialog {
    Q_OBJECT
public:
    TPronDruhFlt(QWidget* owner, TDM_Pronajim* module);
    TDBGrid* grdDruhy;
};

// The lease-rate chooser "Sazby pronájmu": the rates of the module's current lease kind.
class TPronSazFlt : public TAk_dialog {
    Q_OBJECT
public:
    TPronSazFlt(QWidget* owner, TDM_Pronajim* module);
    TDBGrid* grdSazby;
};
