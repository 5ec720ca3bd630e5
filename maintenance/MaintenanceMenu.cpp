#include "maintenance/MaintenanceMenu.h"
#include "accounts/PersonsView_f.h"
#include "core/Databases.h"
#include "core/Dizizave_f.h"
#include "core/Konstanty.h"
#include "core/Term_DM.h"
#include "framework/u_TaskManager.h"
#include "maintenance/BackupAndRestore_f.h"
#include "maintenance/DBFixer_f.h"
#include "maintenance/ImportBookXML_f.h"
#include "maintenance/SelfCareExport_f.h"
#include "maintenance/Survey_u.h"
#include "maintenance/u_BackUp.h"

void OpenDBFixer(QWidget* parent)
{
    if (TaskManager)
        TaskManager->SetActive(false);
    struct Again {
        ~Again() { if (TaskManager) TaskManager->SetActive(true); }
    } again;
    TfrmDBFixer w(parent);
    for (int n = DM_Term->GetCurrentTerm().GetNumber(); n >= 1; --n)
        w.AddDirectory(GetDataRootDir() + YearDirNameOf(n), YearDirNameOf(n), TSurveyedGroup::YearDirectory);
    w.AddDirectory(GetSupportDir(GetCurrentDataDir()), QString::fromLatin1(SupportDirName), TSurveyedGroup::OtherDirectory);
    w.AddDirectory(GetClientSettingsDir(), QStringLiteral("Nastaveni"), TSurveyedGroup::OtherDirectory);
    w.exec();
}

void OpenBackUpAndRestore(QWidget* parent)
{
    TfrmBackUpAndRestore w(parent);
    w.exec();
}

void RegisterMaintenanceMenu(THlavni& main)
{
    QWidget* w = &main;
    main.SetMenuHandler(QStringLiteral("mnuCastecnaOprava"), [w] { OpenDBFixer(w); });
    main.SetMenuHandler(QStringLiteral("mnuZalohovaniDat"), [w] { OpenBackUpAndRestore(w); });
    main.SetMenuHandler(QStringLiteral("mnuImportDoKnih"), [w] { RunBookImport(w); });
    PersonsWebExport() = &RunWebExport;
}
