#include "accounts/AccountMenu.h"
#include "accounts/KontoView_f.h"
#include "accounts/Others_DM.h"
#include "accounts/KindView_f.h"
#include "accounts/Organizace_DM.h"
#include "accounts/PersonCodeLists_f.h"
#include "accounts/PersonsView_f.h"
#include "accounts/Persons_DM.h"
#include "core/SingeltonForm_f.h"
#include "core/Dizizave_f.h"
#include "framework/u_TaskManager.h"

namespace {
constexpr int AgendaOthers = 3;
constexpr int AgendaPersons = 1;
constexpr int AgendaOrganisations = 9;

// An agenda window over its own module, parented to the main window.
template <class View, class Module> void RegisterKindAgenda(int agenda, const char* className, QWidget* owner)
{
    RegisterAgendaWindow(
        agenda, QString::fromLatin1(className),
        [owner]() -> QWidget* {
            auto* view = new View(owner);
            view->setWindowFlag(Qt::Window);
            return view;
        },
        [](QWidget& w) {
            auto& view = static_cast<View&>(w);
            Module* m = NewDataModule<Module>(&view);
            m->OpenDatasets(true);
            view.SetDataModule(m);
        });
}

template <class T> void OpenPersonCodeList(QWidget* parent)
{
    T* w = AcquireSingeltonForm<T>(parent, 13);
    struct R { TSingeltonForm* f; ~R() { ReleaseSingeltonForm(f); } } release{w};
    w->exec();
}
}

QWidget* OpenOthersAgenda() { return ShowAgendaWindow(AgendaOthers, 2); }
QWidget* OpenPersonsAgenda() { return ShowAgendaWindow(AgendaPersons, 2); }
QWidget* OpenOrganisationsAgenda() { return ShowAgendaWindow(AgendaOrganisations, 2); }

void RegisterAccountAgendas(THlavni& main)
{
    QWidget* owner = &main;
    RegisterAgendaWindow(
        AgendaOthers, QStringLiteral("TOthersView"),
        [owner]() -> QWidget* {
            auto* view = new TOthersView(owner);
            view->setWindowFlag(Qt::Window);
            return view;
        },
        [](QWidget& w) {
            auto& view = static_cast<TOthersView&>(w);
            TDM_Others* m = NewDataModule<TDM_Others>(&view);
            m->OpenDatasets(true);
            view.SetDataModule(m);
        });
    main.SetMenuHandler(QStringLiteral("mnuOstatni"), [] { OpenOthersAgenda(); });
    RegisterKindAgenda<TPersonsView, TDM_Persons>(AgendaPersons, "TPersonsView", owner);
    RegisterKindAgenda<TOrganizaceView, TDM_Organizace>(AgendaOrganisations, "TOrganizaceView", owner);
    main.SetMenuHandler(QStringLiteral("mnuLide"), [] { OpenPersonsAgenda(); });
    main.SetMenuHandler(QStringLiteral("mnuOrganizace"), [] { OpenOrganisationsAgenda(); });
    main.SetMenuHandler(QStringLiteral("mnuTypyClenstvi"), [owner] { OpenPersonCodeList<TSprTypyClen>(owner); });
    main.SetMenuHandler(QStringLiteral("mnuPrukazy"), [owner] { OpenPersonCodeList<TSprPruk>(owner); });
    main.SetMenuHandler(QStringLiteral("mnuOdbornosti"), [owner] { OpenPersonCodeList<TSprOdbo>(owner); });
    main.SetMenuHandler(QStringLiteral("mnuKvalifikace"), [owner] { OpenPersonCodeList<TSprKvalif>(owner); });
}
