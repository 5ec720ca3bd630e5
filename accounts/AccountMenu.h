#pragma once
// The main window's items of the account and money agendas.
class THlavni;
class QWidget;

// Registers the windows of the account and money agendas with the task manager, parented
// to the main window, and plugs in the menu items that open them: agenda 3 "Ostatní",
// agenda 7 "Vnitřní pohyby", agenda 6 "Banka" and "Pokladna".
void RegisterAccountAgendas(THlavni& main);
// Opens the agenda's window (or brings its open window forward).
QWidget* OpenOthersAgenda();
QWidget* OpenInternalMovementsAgenda();
// 0 the bank book, 1 the cash book.
QWidget* OpenBookAgenda(int agenda);
// Agenda 1 "Lidé" and agenda 9 "Organizace".
QWidget* OpenPersonsAgenda();
QWidget* OpenOrganisationsAgenda();
// Opens agenda 18 "Evidence pracovních činností" (or brings its window forward).
QWidget* OpenJobsAgenda();
// Agenda 12 "Úroky kont".
QWidget* OpenInterestsAgenda();
