#pragma once
// Aircraft books: day by day (and per aerobatic flag) the flights of one aircraft with the
// running values of the book's counters, after a first row of their initial values; the
// airframe, engine and propeller books, all books, and all counters of the aircraft.
#include "flights/common/Log_DM.h"
#include <memory>

class TLtdCounterList;
class TLtdCounter;
class TTable;

// Counter columns the books' own reports print (calculated "Pocitadlo1", ...).
inline constexpr int BookReportCounters = 12;

class TDM_LtdCounterLog : public TDM_Log {
    Q_OBJECT
public:
    explicit TDM_LtdCounterLog(QObject* owner = nullptr);
    ~TDM_LtdCounterLog() override;

    // Builds the book of the aircraft from its flight book ("M" motor, "P" glider).
    void SetAircraft(const QString& registration, const QString& bookLetter);

    virtual void GetAerobaticCoef(const QDate& date, int aerobaticMinutes, int& coefficient, int& method);
    // Adds the book's counters to the list and sets the title and the report.
    virtual void SetupBookCounters(TLtdCounterList& list) = 0;
    virtual QString AerobaticRemark(int aerobaticMinutes, int aerobaticFlightMinutes);

    QString GetCaption() override;
    TDrawFieldCellEvent GetDrawFieldCellEvent() override;
    // A date condition on the days: "Filtr knih letadla" (engine and propeller books),
    // "Filtr" (airframe and all books), "Filtr všech náletů" (all counters).
    TFilterClass GetFilterClass() override;
    virtual QString FilterTitle() const { return QString::fromUtf8("Filtr knih letadla"); }
    // The counters' titles for the book's own report: "Nazev1=...", ... (its columns
    // "Pocitadlo1", ... carry the counters' values).
    QStringList CounterParams() const;
    // Prints the book's own report with its caption.
    void PrintBook();
    QString Title;
    QStringList CounterColumns; // in column order

protected:
    std::unique_ptr<TLtdCounterList> Counters;
    TTable* T_Condition;
};

// Book kinds 1-6: engine and propeller books.
class TDM_LtdBook : public TDM_LtdCounterLog {
    Q_OBJECT
public:
    explicit TDM_LtdBook(int kind, QObject* owner = nullptr);
    const int Kind;
    void SetupBookCounters(TLtdCounterList& list) override;
    void GetAerobaticCoef(const QDate& date, int aerobaticMinutes, int& coefficient, int& method) override;
};

// Book kinds 0 (airframe) and 7 (all books).
class TDM_LtdDrakBook : public TDM_LtdBook {
    Q_OBJECT
public:
    using TDM_LtdBook::TDM_LtdBook;
    void SetupBookCounters(TLtdCounterList& list) override;
    void GetAerobaticCoef(const QDate&, int, int& coefficient, int& method) override { coefficient = method = 0; }
    QString AerobaticRemark(int aerobaticMinutes, int aerobaticFlightMinutes) override;
    QString FilterTitle() const override { return QStringLiteral("Filtr"); }

private:
    TLtdCounter* Aerobatics = nullptr;
};

// Every counter of the aircraft ("Všechny nálety").
class TDM_LtdAllCountersLog : public TDM_LtdCounterLog {
    Q_OBJECT
public:
    using TDM_LtdCounterLog::TDM_LtdCounterLog;
    void SetupBookCounters(TLtdCounterList& list) override;
    QString FilterTitle() const override { return QString::fromUtf8("Filtr všech náletů"); }
};

// The module of a book kind 0-7; raises "Neznámý typ knihy..." for another.
std::unique_ptr<TDM_LtdCounterLog> NewAircraftBook(int kind, QObject* owner = nullptr);
