#pragma once
// The main window's items of the stock agendas ("Sklady").
class THlavni;
class QWidget;

// Registers the stock windows of agenda 14 with the task manager, parented to the main
// window, and plugs in "Skladové doklady", "Sklady", "Skladová místa", "Skladová evidenční místa",
// "Skladové zásoby", "Skladové typy cen" and "Odvod SpD".
void RegisterStockAgendas(THlavni& main);
// Each opens its window (or brings the open one forward).
QWidget* OpenStockChanges();
QWidget* OpenStocks();
QWidget* OpenStockPlaces();
QWidget* OpenStockRegisters();
QWidget* OpenStockSupplies();
QWidget* OpenStockConTax();
// The price types' code list, modally as a task of agenda 13.
void OpenStockPriceTypes(QWidget* parent = nullptr);
