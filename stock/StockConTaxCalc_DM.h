#pragma once
// The fuel levy of one period: the levy-free quantities of the supplies kept with the levy
// (opening state, receipts, issues into aircraft and sales) and the flights' consumption
// outside aerial work, spread over the fuels by each aircraft's fuelling shares. The work
// tables of "Temp" (SPDSKZasoba, SPDSKPohyb, SPDSKImatrSpotrZas, SPDKniha, SPDSoucty,
// SPDSouhrn) are replaced by every run; SPDTypLetu (the counted flight types) is kept.
// Quantities are exact: hundredths of a unit in the documents, thousandths in the flights.
#include <QDate>
#include <QHash>
#include <QObject>
#include <memory>

namespace engine { class Engine; class Database; struct Param; }
class TFilterStatement;
class TSearchCondSQLAdaptor;
class TSearchConditions;
class TTable;

// One result row (quantities in thousandths of a unit, money in ten-thousandths).
struct TConTaxSupply {
    int ZasID = 0, ZasVytvoreno = 0;
    qint64 Opening = 0, Bought = 0, Fuelled = 0, OutsideFlights = 0, OutsideIssues = 0, SoldFree = 0, SoldWithLevy = 0;
    qint64 RateRaw = 0;
    // hundredths of a thousand units: the quantity with levy, halves up
    qint64 BasisHundredths() const;
    // whole currency units: the basis times the rate, raised from .01
    qint64 LevyDue() const;
    qint64 WithLevy() const { return SoldWithLevy + OutsideFlights + OutsideIssues; }
};

// A money amount as the levy reports show it: "1 005,50 Kč".
QString ConTaxMoneyText(double value);

class TDM_StockConTaxCalc : public QObject {
    Q_OBJECT
public:
    explicit TDM_StockConTaxCalc(QObject* owner = nullptr);

    ~TDM_StockConTaxCalc() override;

    engine::Engine* Engine = nullptr; // the process's engine when none
    QString DatabaseName = QStringLiteral("data");
    // Engine and database of the computation and of the condition tables.
    void SetDatabase(engine::Engine* engine, const QString& databaseName);

    // SKPohyb as the dialog's conditions see it (the movements' alias D): document number
    // and type, "Období", the supply by name, the accounts, the quantity and the record-only
    // flag. The conditions limit the movements of the period.
    TTable* T_StockChange;
    TTable* T_Supplies; // the supply names of T_StockChange
    TSearchConditions* Sc_StockChange;
    TSearchCondSQLAdaptor* ScSQLA_StockChange;

    void SetStartDate(const QDate& d) { StartDate = d; }
    void SetEndDate(const QDate& d) { EndDate = d; }
    // Record-only movements ("Evidencni" T) count too.
    void SetEvidenceIncluded(bool on) { EvidenceIncluded = on; }
    void SetStockName(const QString& name) { StockName = name; }
    void SetStockNameFilter(bool on) { StockNameFilter = on; }

    // Runs the computation; the current supplies of the year are only read.
    void Execute();

    // Rows of SPDKniha whose aircraft has no consumption set.
    int InvalidFlightCount() const { return InvalidFlights; }
    // The quantity with levy rounded to whole units, ties to even.
    qint64 GetTotal() const;
    // The same quantity in thousands, to hundredths, halves up (as every supply's basis).
    double GetTotalApr() const;
    // The levy of all supplies (the sum of their levy due), in currency.
    double GetPayment() const;
    // The rates of the supplies with levy due, as the report names them.
    QString GetChargeText() const;
    const QList<TConTaxSupply>& Result() const { return Rows; }

    // SPDTypLetu, made when missing.
    static void EnsureFlightTypeTable(engine::Database& temp);
    static void EnsureSummaryTable(engine::Database& temp);

private:
    engine::Database& Db() const;
    engine::Database& Temp() const;
    void OpeningStates();
    QString EvidenceRule() const;
    QList<engine::Param> PeriodParams() const;
    void Movements();
    void SharesAndFlights();
    void Sums();

    QDate StartDate, EndDate;
    bool EvidenceIncluded = false;
    QString StockName;
    bool StockNameFilter = false;
    int InvalidFlights = 0;
    qint64 TotalMilli = 0;
    QList<TConTaxSupply> Rows;
    QHash<quint64, qint64> FlightsMilli; // per supply key
    std::unique_ptr<TFilterStatement> Q_StockChange; // the movements with the conditions
    class TfrmWaiting* Waiting = nullptr;
};
