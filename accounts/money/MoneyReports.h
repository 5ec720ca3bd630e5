#pragma once
// Default templates of the money documents' reports: "FinKn" and "DoklFin" (internal
// movements), "VnejKn" and "DoklVnej" (bank and cash books, headed with the parameter
// "Nadpis", the book's caption).
#include <QByteArray>
#include <QMap>
#include <QString>

QMap<QString, QByteArray> MoneyDefaultTemplates();
// Adds them to the templates the data-set tool writes.
void RegisterMoneyTemplates();
