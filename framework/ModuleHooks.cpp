/*
 * Holds the process-wide hooks through which the program supplies its services to the modules.
 * Each setter replaces the previous hook, and the matching call looks it up at that moment, so
 * installation must come before first use. An empty hook leads to a built-in fallback, except for
 * export, which raises an error.
 */
#include "framework/ModuleHooks.h"
#include "core/Prompter.h"
#include "core/WorkingDate.h"
#include "framework/print/Print_DM.h"
#include "platform/Exception.h"
#include <QDialog>
#include "platform/Clock.h"
#include "platform/ui/Guard.h"

namespace {
TClosedPeriodRights DefaultRights;
// A bare pointer: the installed object must outlive its use, or be replaced by nullptr before it
// is destroyed.
IAccessRights* Rights = nullptr;
std::function<QString()> PeriodHook;
TReportModuleFactory ReportFactory;
TExportModuleFactory ExportFactory;
TDialogTasks DialogTasks;
} // namespace

bool TClosedPeriodRights::IsDocumentDateOpen(const QDate& date) const
{
    // A missing document date counts as open, so ValidateDocumentDate lets it pass too. The last
    // argument stays false without a FirstOpenDate, whatever NewestPeriodCurrent says.
    return !date.isValid()
        || !IsInClosedPeriod(date, FirstOpenDate.startOfDay(), NewestPeriodCurrent && FirstOpenDate.isValid());
}

void TClosedPeriodRights::ValidateDocumentDate(const QDate& date) const
{
    if (!IsDocumentDateOpen(date))
        throw Exception(ClosedPeriodMessage(date, FirstOpenDate.startOfDay()));
}

IAccessRights& AccessRights() { return Rights ? *Rights : DefaultRights; }
void SetAccessRights(IAccessRights* rights) { Rights = rights; }

void SetCurrentPeriodHook(std::function<QString()> hook) { PeriodHook = std::move(hook); }
QString CurrentPeriodDescription()
{
    return PeriodHook ? PeriodHook() : QString::number(Today().year());
}

void SetReportModuleFactory(TReportModuleFactory f) { ReportFactory = std::move(f); }
void SetExportModuleFactory(TExportModuleFactory f) { ExportFactory = std::move(f); }

std::unique_ptr<TDM_Report> CreateReportModule(TDM_Read& owner)
{
    if (!ReportFactory) return std::make_unique<TDM_Print>();
    return ReportFactory(owner);
}

std::unique_ptr<IExportModule> CreateExportModule(TDM_Read& owner)
{
    if (!ExportFactory)
        throw Exception(QStringLiteral("Exportní modul není k dispozici"));
    return ExportFactory(owner);
}

void SetDialogTasks(TDialogTasks tasks) { DialogTasks = std::move(tasks); }

QDialog* CreateTaskDialog(const std::function<QDialog*(QWidget*)>& create, QWidget* owner, int mode)
{
    return DialogTasks.Create ? DialogTasks.Create(create, owner, mode) : create(owner);
}

void ReleaseTaskDialog(QDialog* dialog)
{
    if (!dialog) return;
    // Tested separately from Create: with only Create installed, its dialogs end in a plain delete
    // here.
    if (DialogTasks.Release) DialogTasks.Release(dialog);
    else delete dialog;
}

void RunShowingErrors(const std::function<void()>& f) noexcept
{
    try {
        f();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // Showing the message may itself throw; escaping this noexcept function would terminate
        // the program.
        try { ShowError(ExceptionMessage(e)); } catch (...) {}
    } catch (...) {
    }
}
