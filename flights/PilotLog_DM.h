#pragma once
// The pilot logs of aeroplane and glider pilots: for every selected person (Temp
// CEKontaVyb) each flight of the book with his role and the minutes that count for it,
// detailed or cumulated over runs of like flights; built into ZapisnikLet / ZapisnikKluz
// of "Temp" and listed with the persons' names.
#include "framework/Read_DM.h"
#include <QDate>

class TDM_PilotLog : public TDM_Read {
    Q_OBJECT
public:
    TDM_PilotLog(QObject* owner, bool glider);

    QString GetCaption() override;
    QString GetListReportName() override { return Glider ? QStringLiteral("ZapKluPl") : QStringLiteral("ZapMotPl"); }

    void SetCumulative(bool on) { Cumulative = on; }
    bool IsCumulative() const { return Cumulative; }
    // Both bounds included; an invalid date leaves that side open.
    void SetDateRange(const QDate& from, const QDate& to);
    // Builds the log of the selection; the caption ends the window caption and is the
    // report's parameter. Then open the list (OpenDatasets, Q_Read).
    void Prepare(const QString& subject, const QString& caption);
    // The list report with the caption as its parameter.
    void PrintLog();
    QString LogTableName() const { return Glider ? QStringLiteral("ZapisnikKluz") : QStringLiteral("ZapisnikLet"); }
    bool IsGlider() const { return Glider; }
    // The statement that turns the pilot flights into the log.
    QString LogSQL() const;

protected:
    void ReadAfterOpen(TDataSet& ds);
    bool Glider;
    bool Cumulative = false;
    QDate From, To;
    QString Subject, CaptionText;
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
