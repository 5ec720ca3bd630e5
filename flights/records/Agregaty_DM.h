#pragma once
// Components, services and documents of the aircraft with their date, starts and hours
// limits: the list of all aircraft's rows ("Stav agregátů, servisu, omezení") and the check
// that reads the limiting counters and marks the rows that reached a limit or its reserve.
#include "framework/Main_DM.h"
#include <QDate>
#include <QStringList>

namespace engine { class Engine; }

// One row's limits and readings (null members empty); today is the computer's date.
struct TComponentLimits {
    QVariant Datum, DnuPredem, PStartu, StartuPredem, PStartuNal, PHodin, HodinPredem, PHodinNal;
};
// Expired when (Datum - DnuPredem) <= today, (PStartu - StartuPredem) <= PStartuNal or
// (PHodin - HodinPredem) <= PHodinNal; a comparison with an empty value does not hold.
bool ComponentExpired(const TComponentLimits& limits, const QDate& today);

// The check over one aircraft (registration) or all (empty). Returns the components whose
// limiting counter has no reading (no initial value, or no flight day after its start
// date): their counted value stays empty.
QStringList CheckComponents(engine::Engine* engine, const QString& databaseName, const QString& registration,
                            const TProgressEvent& progress = {});

class TDM_Agregaty : public TDM_Main {
    Q_OBJECT
public:
    explicit TDM_Agregaty(QObject* owner = nullptr);

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    TFilterClass GetFilterClass() override;
    QString GetListReportName() override { return QStringLiteral("AgregKn"); }
    TDrawFieldCellEvent GetDrawFieldCellEvent() override;

    void RestrictPlane(const QString& registration) { Registration = registration; }
    // The check; the components without a reading are kept in Unread.
    void Actualize();
    // The check over all aircraft, then the extra warning thresholds of the next filter
    // (days, starts, minutes; 0 = not used).
    void PrepareView(int days, int starts, int minutes);
    QStringList Unread;

    void Q_ReadEndNewFilter(QString& sql) override;

private:
    QString Registration;
    int ThresholdDays = 0, ThresholdStarts = 0, ThresholdMinutes = 0;
};
