#pragma once
// Default report templates of the parachute book and its receipts.
#include <QByteArray>
#include <QMap>
#include <QString>

// "PaKn", "PaKnDet", "PaUcet", "PaUcetKn".
QMap<QString, QByteArray> ParaDefaultTemplates();
void RegisterParaTemplates();
