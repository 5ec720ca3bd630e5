#pragma once
// Default templates of the flight books: the book lists, one flight, the rental levy.
#include <QByteArray>
#include <QMap>
#include <QString>

QMap<QString, QByteArray> FlightBookDefaultTemplates();
void RegisterFlightBookTemplates();
