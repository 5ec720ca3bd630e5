#pragma once
// The shared values of one flight (date, aircraft, number, times, starts, motor hours) and
// its payer, handed from a book to another and compared to notice changes.
#include <QDate>
#include <QString>
#include <QVariant>

class TDataSet;

class TFlightBasic {
public:
    QDate Datum;
    QString Imatrikulace;
    QString CisDokl;
    QVariant CasStartu, CasPrist, CasLetu, PocStartu, PocMHod;
    QString Payer;
    TDataSet* Source = nullptr;
    TDataSet* Target = nullptr;

    // The eight values from the source's fields of those names.
    void ReadFromDataSet();
    // Date, aircraft, times, starts and motor hours into the target (not the number).
    void WriteToDataSet();
    // Level 1: all eight values equal the source's current ones; other levels false.
    bool SameFlight(int level) const;
    // Level 1: times, flight time, starts and motor hours equal; other levels false.
    bool SameTimes(int level) const;
};
