#pragma once
// The main window's items of the account agendas.
class THlavni;
class QWidget;

// Registers the windows of the account agendas (agenda 3 "Ostatní") with the task
// manager, parented to the main window, and plugs in the menu items that open them.
void RegisterAccountAgendas(THlavni& main);
// Opens agenda 3 (or brings its open window forward); the window of the other accounts.
QWidget* OpenOthersAgenda();
// Agenda 1 "Lidé" and agenda 9 "Organizace".
QWidget* OpenPersonsAgenda();
QWidget* OpenOrganisationsAgenda();
