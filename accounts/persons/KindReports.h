#pragma once
// Default templates of the persons' and organisations' reports.
#include <QByteArray>
#include <QMap>
#include <QString>

void AddKindTemplates(QMap<QString, QByteArray>& out);
