#pragma once
// The last tow (aircraft, pilot, flight type) kept in the work table LifterInfo of the
// workstation's Temp database, and the glider flight being towed now (in memory).
#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>

namespace engine { class Database; class Engine; }

class TDM_LifterInfo : public QObject {
    Q_OBJECT
public:
    // Opens LifterInfo in the engine's "Temp" database, creating it when missing.
    explicit TDM_LifterInfo(engine::Engine* engine = nullptr, QObject* owner = nullptr);
    ~TDM_LifterInfo() override;

    QString Imat() const { return FImat; }
    QString Pilot() const { return FPilot; }
    QString FlightType() const { return FFlightType; }
    void SetImat(const QString& v);
    void SetPilot(const QString& v);
    void SetFlightType(const QString& v);

    // The glider flight being towed.
    QString GliderMember, GliderRate;
    bool GliderInvoiced = false, GliderTaxDocument = false;
    QDate GliderDate;
    QVariant GliderTakeOff;

private:
    void Write();
    engine::Database* Temp = nullptr;
    QString FImat, FPilot, FFlightType;
};
