#pragma once
// Default template of the work records' list report "BHKn".
#include <QByteArray>
#include <QMap>
#include <QString>

QMap<QString, QByteArray> JobsDefaultTemplates();
// Adds it to the templates the data-set tool writes.
void RegisterJobsTemplates();
