#pragma once
// The main window's code-list items of the flight agendas.
class THlavni;
class QWidget;

// "Číselníky": "Sazby", "Členské sazby", "Typy letadel", "Druhy letadel", "Pronajímatelé",
// "Úkoly", "Typy letů", "Další typy letů", "Ceník seskoků".
// Also installs the rate choosers of the person dialog.
void RegisterFlightCodeLists(THlavni& main);
// The person dialog's "Letová sazba" and "Členská sazba" buttons choose from the rate lists.
void InstallPersonRateChoosers();
// Registers the windows of the flight agendas (agenda 2 "Letadla") with the task manager,
// parented to the main window, and plugs in the menu items that open them.
void RegisterFlightAgendas(THlavni& main);
// Opens agenda 2 (or brings its open window forward); the aircraft window.
QWidget* OpenAircraftAgenda();
QWidget* OpenGliderBookAgenda();
QWidget* OpenMotorBookAgenda();
// The parachute book window (agenda 8).
QWidget* OpenParaBookAgenda();
// The parachute receipts window ("P&ara účtenky", agenda 8).
QWidget* OpenParaReceiptsAgenda();

// Each opens its code list modally as a task of the code-list agenda 13 (its layout kept
// per user) and releases it afterwards; a caller that holds the list meanwhile shares it.
void OpenUkoly(QWidget* parent = nullptr);
void OpenTypyLetu(QWidget* parent = nullptr);
void OpenDalsiTypyLetu(QWidget* parent = nullptr);
void OpenDruhyLetadel(QWidget* parent = nullptr);
void OpenTypyLetadel(QWidget* parent = nullptr);
void OpenPronajimatele(QWidget* parent = nullptr);
void OpenSazby(QWidget* parent = nullptr);
void OpenClenskeSazby(QWidget* parent = nullptr);
// The window "Ceníky seskoků" as a task of agenda 8.
void OpenCenikSeskoku(QWidget* parent = nullptr);
