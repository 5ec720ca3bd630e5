/*
 * Ties the menu items for maintenance and for the year to their windows and operations. The two
 * registering functions only store handlers, which run at a later click with the main window as
 * parent, or without one for the indexes. Closing a year runs from the dialog through a
 * confirmation to the operation, which is handed over as a function so that the question and the
 * final message stay in one place.
 */
#include "maintenance/MaintenanceMenu.h"
#include "accounts/persons/PersonsView_f.h"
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
#include "core/Prompter.h"
#include "core/u_InstanceParams.h"
#include "maintenance/AccountYear_f.h"
#include "maintenance/NewYear_f.h"
#include "maintenance/YearCloseTexts.h"
#include "maintenance/u_DBOperations.h"

void OpenDBFixer(QWidget* parent)
{
    if (TaskManager)
        TaskManager->SetActive(false);
    // Declared before the window and so destroyed after it: the background tasks start again only
    // when the window is gone, also after an exception. TaskManager may be null, hence the test in
    // both places.
    struct Again {
        ~Again() { if (TaskManager) TaskManager->SetActive(true); }
    } again;
    TfrmDBFixer w(parent);
    // Years are added from the current one down to 1, so with current number 3 the groups are 3,
    // 2, 1, followed by the central directory and the settings.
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
    // This is not a menu item: the function is stored in the slot that PersonsWebExport returns by
    // reference.
    PersonsWebExport() = &RunWebExport;
}

void RunYearClosing(QWidget* parent)
{
    TfrmNewYear dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
        return;
    TInstanceParams params;
    dlg.StoreParams(params);
    const QString year = QString::number(dlg.GetYear());
    // Captures local variables by reference, which works because ConfirmAndCloseYear calls the
    // function before it returns and does not keep it.
    ConfirmAndCloseYear(year, [&] {
        TDBOperations ops;
        ops.CloseYear(OpenYearData(), year, &params);
    });
}

bool ConfirmAndCloseYear(const QString& year, const std::function<void()>& close)
{
    if (!AskYesNo(QString::fromUtf8(SYearClosingQuestion).arg(year))) return false;
    // When the closing throws, the message of success is not shown and the exception goes on to
    // the caller; false means only that the user declined.
    close();
    ShowInfo(QString::fromUtf8(SYearClosingDone).arg(year));
    return true;
}

void RunChangeOfYear(QWidget* parent, const std::function<bool()>& isMemberLogin)
{
    TfrmChangeYear dlg(true, isMemberLogin, parent);
    dlg.exec();
}

void RunRecreateIndexes()
{
    // No and Abort have the same effect here: nothing is rebuilt.
    if (AskYesNoAbort(QString::fromUtf8(SRebuildIndexesQuestion)) != TAnswer::Yes)
        return;
    TDBOperations ops;
    ops.RecreateIndexes();
    ShowInfo(QString::fromUtf8(SRecreateIndexesDone));
}

void RegisterYearMenu(THlavni& main, std::function<bool()> isMemberLogin)
{
    QWidget* w = &main;
    main.SetMenuHandler(QStringLiteral("mnuUzaverka"), [w] { RunYearClosing(w); });
    // The check is captured by value, since the parameter no longer exists when the menu item is
    // clicked.
    main.SetMenuHandler(QStringLiteral("mnuZmenaRoku"), [w, isMemberLogin] { RunChangeOfYear(w, isMemberLogin); });
    main.SetMenuHandler(QStringLiteral("mnuZnovuvytvoreniIndexu"), [] { RunRecreateIndexes(); });
}
