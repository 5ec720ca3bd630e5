#pragma once
// The pilot logs of aeroplane and glider pilots: for every selected person (Temp
// CEKontaVyb) each flight of the book with his role and the minutes that count for it,
// detailed or cumulated over runs of like flights; built into ZapisnikLet / ZapisnikKluz
// of "Temp" and listed with the persons' names.
#include "flights/common/Log_DM.h"
#include <QDate>

// Prepare (TDM_Log) builds the pilot flights of the selection, then the log statement's
// answer; the caption ends the window caption and is the report's parameter. Then open the
// list (OpenDatasets, Q_Read).
class TDM_PilotLog : public TDM_Log {
    Q_OBJECT
public:
    TDM_PilotLog(QObject* owner, bool glider);

    // The log table as the filter's condition master: date, kind and type keys, with the
    // type name (TypNazev) and the kind name (DruhNazev) looked up.
    TTable* T_Log;
    TTable *T_TypyLtd, *T_DruhyLtd;
    TFilterClass GetFilterClass() override;

    QString GetCaption() override;
    bool IsCumulative() const { return Cumulative; }
    using TDM_Log::SetDateRange;
    // Both bounds included; an invalid date leaves that side open.
    void SetDateRange(const QDate& from, const QDate& to);
    QString LogTableName() const { return TableName; }
    bool IsGlider() const { return Glider; }
    // The statement that turns the pilot flights into the log.
    QString LogSQL() const;

protected:
    // The pilot flights of the selection, detailed or cumulative; an unknown launch
    // method of a glider flight is refused.
    void BeforePrepare() override;
    void ReadAfterOpen(TDataSet& ds);
    bool Glider;
};

class TDM_PilotMotLog : public TDM_PilotLog {
    Q_OBJECT
public:
    explicit TDM_PilotMotLog(QObject* owner = nullptr) : TDM_PilotLog(owner, false) {}
};

class TDM_PilotGliLog : public TDM_PilotLog {
    Q_OBJECT
public:
    explicit TDM_PilotGliLog(QObject* owner = nullptr) : TDM_PilotLog(owner, true) {}
};
