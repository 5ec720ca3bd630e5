#pragma once
// Default templates of the stock reports: report key -> template bytes.
#include <QByteArray>
#include <QMap>
#include <QString>

QMap<QString, QByteArray> StockDefaultTemplates();
// Adds them to the templates the data-set tool writes.
void RegisterStockTemplates();
