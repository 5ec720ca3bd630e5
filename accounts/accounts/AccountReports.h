#pragma once
// Default templates of the account reports: report key -> template bytes.
#include <QByteArray>
#include <QMap>
#include <QString>

QMap<QString, QByteArray> AccountDefaultTemplates();
// Adds them to the templates the data-set tool writes.
void RegisterAccountTemplates();
