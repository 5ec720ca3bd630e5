#pragma once
// Board logs of a motor aircraft and of a glider: one row per flying day, trip and places
// (the motor log also per aerobatic flag) with the crew, tasks, starts, real flight times
// (without the aerobatic increase) and the running counters of the aircraft.
#include "flights/common/Log_DM.h"
#include <QDate>
#include <QStringList>

class TLtdCounterList;
class TLtdCounter;
class TTable;

// One flight of the log, in date and start-time order.
struct TLogFlight {
    QDate Datum;
    int CasStartu = 0, CasPrist = 0, CasLetu = 0, PocStartu = 0, AkrobDoba = 0;
    bool AkrobLet = false;
    QString From, To, Route, Remark, Task, Crew1, Crew2, Launch;
    int PilotMod = 0;
    int Trip = 0;
};

// Trip numbers per day: flights from and to the same places without a route stay in one
// trip; a route flight is a trip of its own and closes it.
void GroupTrips(QList<TLogFlight>& flights);

// One row of the log: the flights of one date, trip and places (and aerobatic flag for motor).
struct TLogDay {
    QDate Datum;
    int Trip = 0;
    int Aerobatic = 0;
    QString From, To;
    int First = 0, Last = 0; // earliest take-off, latest landing
    int Starts = 0, Minutes = 0, AerobaticMinutes = 0, AerobaticFlightMinutes = 0;
    int Winch = 0, Aerotow = 0, SelfLaunch = 0;
    QString Crew, Functions, Tasks, Remarks, Routes;
};
// The rows of a board log; raises on an unknown launch method in the glider log.
QList<TLogDay> BuildLogDays(const QList<TLogFlight>& flights, bool motor);
// A list kept one item a line ("Novák, Král\nDvořák") as the page prints it: "Novák, Král, Dvořák".
QString LogItemsOnOneLine(const QString& text);

class TDM_LtdLog : public TDM_Log {
    Q_OBJECT
public:
    // motor: the motor board log; else the glider's
    explicit TDM_LtdLog(bool motor, QObject* owner = nullptr);
    ~TDM_LtdLog() override;
    const bool Motor;

    QString GetCaption() override;
    TDrawFieldCellEvent GetDrawFieldCellEvent() override;
    // The crew, tasks and remarks whole, their lines joined by commas.
    void PrintLog() override;
    void Prepare(const QString& subject, const QString& caption) override;
    void AfterOpenLog() override;
    // "Filtr palubního deníku letounu" / "... kluzáku": a date condition on the days.
    TFilterClass GetFilterClass() override;
    // The title of the days-in-operation column (the counter's name).
    QString FlightDaysTitle;

private:
    TTable* T_Condition;
    bool Printing = false;
    void CreateDayTable();
    QList<TLogFlight> ReadFlights();
};
