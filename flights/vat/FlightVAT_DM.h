#pragma once
// Agenda 16 "Daňový doklad z nalétaných hodin": the flights and jumps marked as internal
// tax documents, priced at least at the aircraft's rate of a chosen rate type, with the VAT
// in the price (work table ":Temp:LetyDPH").
#include "core/u_Time.h"
#include "framework/Read_DM.h"
#include "platform/data/Currency.h"
#include <QDate>

// One row's price: the recomputed one when the aircraft's per-hour rate of the chosen type
// is above the charged one, else the flight's own. Money in ten-thousandths.
struct TFlightVATPrice {
    bool Recomputed = false;
    Currency Price;  // with VAT; recomputed prices in whole units, half up
    Currency Vat;    // price × rate / (100 + rate), to the ten-thousandth
    int VatRate = 0;
};

// The inputs of one row (NULL values as std::nullopt-like flags: Has... false).
struct TFlightVATInput {
    int Minutes = 0;
    double Starts = 0, MotorHours = 0;
    double Koef = 1;                 // jumps: the jumper's coefficient
    bool HasChargedRate = false;     // the flight's own per-hour rate
    Currency ChargedRate;
    Currency OwnPrice;
    int OwnVatRate = 0;
    bool HasRate = false;            // the aircraft's per-hour rate of the chosen type
    Currency RateHour, RateStart;
    bool HasRateWinch = false, HasRateMotor = false;
    Currency RateWinch, RateMotor;
    int RateVat = 0;
    bool Winch = false;              // gliders: a winch launch
    bool MotorTerm = false;          // the motor-hour term applies
};
TFlightVATPrice ComputeFlightVATPrice(const TFlightVATInput& in);

class TDM_FlightVAT : public TDM_Read {
    Q_OBJECT
public:
    explicit TDM_FlightVAT(QObject* owner = nullptr);
    QString GetCaption() override { return QString::fromUtf8("Daňový doklad z nalétaných hodin"); }
    QString GetListReportName() override { return QStringLiteral("LetyDPH"); }
    TFilterClass GetFilterClass() override;
    TTable* T_LetyDPH; // the work table's fields the filter names
    void DrawFieldCell(TField* field, QFont& font, QColor& fontColor, QColor& background) override;
    void DM_FinEvCreate() override;
    void OpenDatasets(bool enable) override;

    void SetDateFrom(const QDate& d) { DateFrom = d; }
    void SetDateTo(const QDate& d) { DateTo = d; }
    void SetChargeRate(const QString& code) { ChargeRate = code; }
    QDate GetDateFrom() const { return DateFrom; }
    QDate GetDateTo() const { return DateTo; }
    QString GetChargeRate() const { return ChargeRate; }
    // Rows of aircraft without a rate of the chosen type (in red).
    int MissingRateRows = 0;
    TProgressEvent Progress;

    void Compute();
    // Creates the empty work table when there is none.
    void EnsureTable();

private:
    QDate DateFrom, DateTo;
    QString ChargeRate;
};

// The settings of the agenda (machine key Options\VATReport): empty dates stand for the
// whole accounting year.
struct TFlightVATSettings {
    QDate Start, End;
    QString TaxCharge;
    static TFlightVATSettings Load();
    void Save() const;
};
