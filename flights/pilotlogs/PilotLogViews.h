#pragma once
// The persons window's flight items: "Aktualizace náletů", the pilot logs shown in their
// window ("Zápisník") or printed for a date range.
#include <functional>

class TDataView;
class TPersonsView;
class TDM_Read;
class QWidget;

void InstallPersonFlightServices();
void RunActualFlights(TPersonsView& view);
void ShowPilotLog(TPersonsView& view, bool glider, bool cumulative);
void PrintPilotLog(TPersonsView& view, bool glider, bool cumulative);
// "přehled náletů podle kategorií" of the listed (or marked) persons.
void ShowFlightCategories(TPersonsView& view);
// "Nastavení E-Mail" as a task of agenda 13.
void ShowMailSettings(QWidget* parent, TDM_Read& persons, bool bulk);
// "Počáteční nálety" of the current person.
void RunPersonInitFlights(TPersonsView& view);
// Replaces the modal run of the log windows (tests).
inline std::function<void(TDataView&)> PilotLogWindowShown;
