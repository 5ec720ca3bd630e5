#pragma once
// The main window's items of the data maintenance.
class THlavni;
class QWidget;

// "Datové soubory › Částečná oprava" and "Zálohování dat".
void RegisterMaintenanceMenu(THlavni& main);
// The window "Datové soubory" over the year directories of the current period and every
// earlier one (newest first), "Podpora" and "Nastaveni"; the task manager rests meanwhile.
void OpenDBFixer(QWidget* parent);
void OpenBackUpAndRestore(QWidget* parent);
