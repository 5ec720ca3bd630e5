#pragma once
// Default templates of the aircraft reports: "LtdKn" (list), "KartaLtd" (aircraft cards
// with their counters), "StatLtd" (flights and consumption of a date range).
#include <QByteArray>
#include <QMap>
#include <QString>

QMap<QString, QByteArray> AircraftDefaultTemplates();
// Adds them to the templates the data-set tool writes.
void RegisterAircraftTemplates();
// The hand-over protocol ("LtdProt", with two engines "LtdProt2").
QByteArray HandOverProtocolTemplate(bool twoEngines);
