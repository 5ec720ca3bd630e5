#pragma once
// The main window's code-list items of the flight agendas.
class THlavni;
class QWidget;

// "Číselníky": "Typy letadel", "Druhy letadel", "Pronajímatelé", "Úkoly", "Typy letů",
// "Další typy letů".
void RegisterFlightCodeLists(THlavni& main);

// Each opens its code list modally as a task of the code-list agenda 13 (its layout kept
// per user) and releases it afterwards; a caller that holds the list meanwhile shares it.
void OpenUkoly(QWidget* parent = nullptr);
void OpenTypyLetu(QWidget* parent = nullptr);
void OpenDalsiTypyLetu(QWidget* parent = nullptr);
void OpenDruhyLetadel(QWidget* parent = nullptr);
void OpenTypyLetadel(QWidget* parent = nullptr);
void OpenPronajimatele(QWidget* parent = nullptr);
