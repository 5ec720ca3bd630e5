#include "flights/FlightMenu.h"
#include "core/Dizizave_f.h"
#include "flights/AircraftKinds_f.h"
#include "flights/FlightTypes_f.h"
#include "flights/Pronajim_DM.h"
#include "framework/SpravaMD_f.h"

namespace {
template <class T> void OpenCodeList(QWidget* parent)
{
    T* w = AcquireSingeltonForm<T>(parent, 13);
    struct R { TSingeltonForm* f; ~R() { ReleaseSingeltonForm(f); } } release{w};
    w->exec();
}
} // namespace

void OpenUkoly(QWidget* parent) { OpenCodeList<TSprUkol>(parent); }
void OpenTypyLetu(QWidget* parent) { OpenCodeList<TSprTypyLetu>(parent); }
void OpenDalsiTypyLetu(QWidget* parent) { OpenCodeList<TSprDalsiTypyLetu>(parent); }
void OpenDruhyLetadel(QWidget* parent) { OpenCodeList<TSprDruhy>(parent); }
void OpenTypyLetadel(QWidget* parent) { OpenCodeList<TSprTyp>(parent); }

void OpenPronajimatele(QWidget* parent)
{
    TSpravaMD w(parent);
    TDM_Pronajim* m = NewDataModule<TDM_Pronajim>(&w);
    m->OpenDatasets(true);
    w.SetDataModule(m);
    w.exec();
}

void RegisterFlightCodeLists(THlavni& main)
{
    QWidget* w = &main;
    main.SetMenuHandler(QStringLiteral("mnuTypyLetadel"), [w] { OpenTypyLetadel(w); });
    main.SetMenuHandler(QStringLiteral("mnuDruhyLetadel"), [w] { OpenDruhyLetadel(w); });
    main.SetMenuHandler(QStringLiteral("mnuPronajimatele"), [w] { OpenPronajimatele(w); });
    main.SetMenuHandler(QStringLiteral("mnuUkoly"), [w] { OpenUkoly(w); });
    main.SetMenuHandler(QStringLiteral("mnuTypyLetu"), [w] { OpenTypyLetu(w); });
    main.SetMenuHandler(QStringLiteral("mnuDalsiTypyLetu"), [w] { OpenDalsiTypyLetu(w); });
}
