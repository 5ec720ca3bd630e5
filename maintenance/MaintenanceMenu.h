#pragma once
// The main window's items of the data maintenance.
class THlavni;
class QWidget;
#include <functional>

// "Datové soubory › Částečná oprava" and "Zálohování dat".
void RegisterMaintenanceMenu(THlavni& main);
// The window "Datové soubory" over the year directories of the current period and every
// earlier one (newest first), "Podpora" and "Nastaveni"; the task manager rests meanwhile.
void OpenDBFixer(QWidget* parent);
void OpenBackUpAndRestore(QWidget* parent);
// "Uzávěrka" (the new-year dialog, then the closing), "Změna roku" and "Znovuvytvoření indexů"
// (after its question). The window's own checks (newest period, access) run first.
void RegisterYearMenu(THlavni& main, std::function<bool()> isMemberLogin);
void RunYearClosing(QWidget* parent);
// The closing of the dialog's year: asked first, then run, then reported done. False when
// the user declined.
bool ConfirmAndCloseYear(const QString& year, const std::function<void()>& close);
void RunChangeOfYear(QWidget* parent, const std::function<bool()>& isMemberLogin);
void RunRecreateIndexes();
