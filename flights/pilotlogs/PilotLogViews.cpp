/*
 * Connects the persons window to the modules that compute, list and print pilot flights. An action
 * takes the window's persons module and, where it covers several people, first writes the
 * selection to the Temp table CEKontaVyb; then it builds a result module and shows it in a
 * TLogListView or sends it to print. The result modules are locals of the functions, so they
 * outlive the window that reads them and are gone when the call returns.
 * InstallPersonFlightServices hands the functions out as pointers.
 */
#include "flights/pilotlogs/PilotLogViews.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/persons/PersonsView_f.h"
#include "accounts/persons/Persons_DM.h"
#include "core/u_Time.h"
#include "flights/pilotlogs/ActualFlights_DM.h"
#include "flights/pilotlogs/EMailSettings_f.h"
#include "flights/pilotlogs/InitFlights_f.h"
#include "flights/common/LogListView_f.h"
#include "core/Konstanty.h"
#include "flights/pilotlogs/PilotFlights_DM.h"
#include "flights/pilotlogs/PilotLog_DM.h"
#include "framework/Waiting_f.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TaskManager.h"
#include "platform/Exception.h"
#include "platform/engine/Engine.h"
#include <memory>

namespace {
constexpr int PersonsAgenda = 1;

// A view without a module and a view with a module of another class both give null from
// qobject_cast, so one exception covers both cases.
TDM_Persons& PersonsOf(TPersonsView& view)
{
    auto* m = qobject_cast<TDM_Persons*>(view.DataModule());
    if (!m) throw Exception(QStringLiteral("Seznam osob není otevřen"));
    return *m;
}

// The names of the persons the stored selection holds, for the log's title: up to three,
// then an ellipsis.
QString SelectionNames(TDM_Persons& persons)
{
    engine::Cursor c = persons.ModuleDatabase().Query(
        QStringLiteral("SELECT k.Oznaceni FROM KontaOzn k JOIN \":Temp:CEKontaVyb\" v ON v.Indx = k.Indx ORDER BY k.Indx"));
    QStringList names;
    while (c.Next()) {
        // The fourth row only proves that there are more names: five persons give three names and
        // "…", while exactly three end the loop without it.
        if (names.size() == 3) {
            names << QStringLiteral("…");
            break;
        }
        names << c.Text(0).trimmed();
    }
    return names.join(QStringLiteral(", "));
}

// The cumulative flag and the date range must be set before Prepare, because the log's
// BeforePrepare copies them into the module that collects the flights. The stored selection has to
// be in place as well: both the flights and the title built by SelectionNames come from it.
std::unique_ptr<TDM_PilotLog> BuildPilotLog(TDM_Persons& persons, bool glider, bool cumulative, const QDate& from,
                                            const QDate& to)
{
    std::unique_ptr<TDM_PilotLog> log(glider ? static_cast<TDM_PilotLog*>(new TDM_PilotGliLog)
                                             : static_cast<TDM_PilotLog*>(new TDM_PilotMotLog));
    log->Engine = persons.Engine;
    log->DM_FinEvCreate();
    log->SetCumulative(cumulative);
    log->SetDateRange(from, to);
    log->Prepare(QString(), SelectionNames(persons));
    log->OpenDatasets(true);
    log->Q_Read->ReopenWithSQL(true);
    return log;
}
} // namespace

void RunActualFlights(TPersonsView& view) { PersonsOf(view).ActualFlights(); }

// The flight totals of the selection, with the progress window.
static void RecomputePersonFlights(TDM_Persons& m, const TPersonFlightsRun& run)
{
    TDM_ActualFlights actual;
    actual.Engine = m.Engine;
    actual.DateLimit = run.Limit;
    actual.SetPrivateDatabase(run.PrivateDatabase);
    TfrmWaiting* w = GetWaitingForm();
    // Declared after the form is obtained, so the form is released on every way out, including an
    // exception from Execute.
    struct Release { ~Release() { ReleaseWaitingForm(); } } release;
    w->Start(20, run.Text);
    actual.Progress = [w](int position, const QString&) { w->SetPosition(position); };
    actual.Execute();
}

// The log is built before the task starts, so a failure in building it leaves no window open. The
// callbacks capture the local log by reference and are valid only while this function runs.
void ShowPilotLog(TPersonsView& view, bool glider, bool cumulative)
{
    TDM_Persons& m = PersonsOf(view);
    m.StoreSelection(false);
    std::unique_ptr<TDM_PilotLog> log = BuildPilotLog(m, glider, cumulative, {}, {});
    RunTempAgendaTask(PersonsAgenda,
                      [&view, glider]() -> QWidget* {
                          return new TLogListView(&view, glider ? QStringLiteral("TPilotGliLog") : QStringLiteral("TPilotMotLog"));
                      },
                      [&](QWidget& w) {
                          // The cast is unchecked and relies on the factory callback above
                          // creating a TLogListView; the two must be changed together.
                          auto& list = static_cast<TLogListView&>(w);
                          list.setWindowTitle(log->GetCaption());
                          list.SetDataModule(log.get());
                          list.PrintHandler = [&] { log->PrintLog(); };
                          if (PilotLogWindowShown) PilotLogWindowShown(list);
                          else list.exec();
                      });
}

void PrintPilotLog(TPersonsView& view, bool glider, bool cumulative)
{
    TDM_Persons& m = PersonsOf(view);
    TDateTimeRange range;
    m.UpperLimitOnly = false;
    m.Range = &range;
    // m.Range points at a local variable, so the guard clears it on a cancelled dialog and on an
    // exception too; otherwise the persons module would keep a dangling pointer.
    struct R { TDM_Persons& m; ~R() { m.Range = nullptr; } } reset{m};
    if (!m.AskBalanceDate()) return;
    m.StoreSelection(true);
    // A side the user left open becomes an invalid QDate, which SetDateRange takes as no bound.
    std::unique_ptr<TDM_PilotLog> log =
        BuildPilotLog(m, glider, cumulative, range.HasMinimum() ? range.Minimum().date() : QDate(),
                      range.HasMaximum() ? range.Maximum().date() : QDate());
    log->PrintLog();
}

void ShowFlightCategories(TPersonsView& view)
{
    TDM_Persons& m = PersonsOf(view);
    m.StoreSelection(true);
    TDM_PilotFlights totals;
    totals.Engine = m.Engine;
    totals.DM_FinEvCreate();
    // The totals are built from the selection stored above, so StoreSelection has to come first.
    totals.Build();
    RunTempAgendaTask(PersonsAgenda, [&view]() -> QWidget* { return new TLogListView(&view, QStringLiteral("TPilotFlights")); },
                      [&](QWidget& w) {
                          auto& list = static_cast<TLogListView&>(w);
                          list.setWindowTitle(totals.GetCaption());
                          list.SetDataModule(&totals);
                          list.PrintHandler = [&] { totals.Print(totals.GetListReportName(), true, nullptr); };
                          if (PilotLogWindowShown) PilotLogWindowShown(list);
                          else list.exec();
                      });
}

void ShowMailSettings(QWidget* parent, TDM_Read& persons, bool bulk)
{
    RunTempAgendaTask(13, [parent]() -> QWidget* { return new TEMailSettings(parent); }, [&](QWidget& w) {
        auto& dialog = static_cast<TEMailSettings&>(w);
        dialog.SetDataModule(&persons);
        dialog.SetBulkLetter(bulk);
        dialog.Execute();
    });
}

// The starting totals of the person the list stands on, on a connection of their own;
// only an account created in the current period changes them.
void RunPersonInitFlights(TPersonsView& view)
{
    TDM_Persons& m = PersonsOf(view);
    // With a closed or empty list there is no current person, and the call ends without a message.
    if (!m.Q_Read->Active() || m.Q_Read->IsEmpty()) return;
    const QString indx = m.Q_Read->FieldByName("Indx").AsString();
    const QString name = (m.Q_Read->FieldByName("Prijmeni").AsString() + u' ' + m.Q_Read->FieldByName("Jmeno").AsString()).trimmed();
    engine::Cursor c = m.ModuleDatabase().Query(QStringLiteral("SELECT Vytvoreno FROM KontaOzn WHERE Indx = :Indx"),
                                                {{QStringLiteral("Indx"), indx}});
    // A missing account row makes Next return false, so the totals open read-only. An account with
    // Vytvoreno 24 is editable in period 24 and no longer in period 25.
    const bool editable = c.Next() && int(c.Int(0)) == CurrentPeriodNumber();
    RunInitFlights(&view, m.Engine, m.ModuleDatabaseName, indx, indx + QStringLiteral(" ") + name, editable);
}

// The functions carry no state of their own, so a repeated call just stores the same pointers
// again. The recomputation has a hook outside the service table and is set separately.
void InstallPersonFlightServices()
{
    TPersonFlightServices& s = PersonFlightServices();
    s.ActualFlights = &RunActualFlights;
    PersonFlightsRecompute() = &RecomputePersonFlights;
    s.ShowPilotLog = &ShowPilotLog;
    s.PrintPilotLog = &PrintPilotLog;
    s.FlightCategories = &ShowFlightCategories;
    s.InitFlights = &RunPersonInitFlights;
    s.Mail = &ShowMailSettings;
}
