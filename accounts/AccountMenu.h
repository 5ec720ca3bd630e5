#pragma once
// The main window's items of the account agendas.
class THlavni;
class QWidget;

// "Konta › Ostatní" opens the window of the other accounts.
void RegisterAccountAgendas(THlavni& main);
// Opens agenda 3: the window over a fresh module (the task manager takes this over).
QWidget* OpenOthersAgenda(QWidget* parent = nullptr);
