#include "accounts/AccountMenu.h"
#include "accounts/KontoView_f.h"
#include "accounts/Others_DM.h"
#include "core/Dizizave_f.h"
#include "framework/u_TaskManager.h"

namespace {
constexpr int AgendaOthers = 3;
}

QWidget* OpenOthersAgenda() { return ShowAgendaWindow(AgendaOthers, 2); }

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
}
