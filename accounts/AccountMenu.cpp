#include "accounts/AccountMenu.h"
#include "accounts/KontoView_f.h"
#include "accounts/Others_DM.h"
#include "core/Dizizave_f.h"
#include "framework/u_TFilterQuery.h"

QWidget* OpenOthersAgenda(QWidget* parent)
{
    auto* view = new TOthersView(parent);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowFlag(Qt::Window);
    TDM_Others* m = NewDataModule<TDM_Others>(view);
    m->OpenDatasets(true);
    view->SetDataModule(m);
    view->show();
    return view;
}

void RegisterAccountAgendas(THlavni& main)
{
    main.SetMenuHandler(QStringLiteral("mnuOstatni"), [w = &main] { OpenOthersAgenda(w); });
}
