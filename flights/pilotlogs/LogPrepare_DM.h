#pragma once
// The pilot flights of the selected persons (Temp CEKontaVyb): one row per flight and role
// with the role flags, from the book or (cumulative) from its summary book, saved as
// LetyPilMoKn / LetyPilPlKn of "Temp" for the pilot logs; the members' flight totals sum the
// same roles straight from the book (TotalsSQL).
#include <QDate>
#include <QObject>

namespace engine { class Engine; class Database; }

// Makes the given accounts the whole selection (Temp CEKontaVyb, created when missing).
void SelectAccounts(engine::Engine* engine, const QStringList& accounts);

class TDM_LogPrepare : public QObject {
    Q_OBJECT
public:
    TDM_LogPrepare(QObject* owner, bool glider);

    engine::Engine* Engine = nullptr; // the process's engine when none
    QString DatabaseName = QStringLiteral("data");
    bool Cumulative = false;

    // Bounds of the flights' dates, both included; an invalid date leaves that side open
    // (1.1.1000 and 1.1.3000).
    void SetDateRange(const QDate& from, const QDate& to);
    QDate DateFrom() const { return From; }
    QDate DateTo() const { return To; }
    QString TableName() const { return Glider ? QStringLiteral("LetyPilPlKn") : QStringLiteral("LetyPilMoKn"); }
    // Builds the table; returns its row count.
    int64_t Execute();
    // The statement over the book (or its summary book); parameters DateFrom and DateTo.
    QString PrepareSQL() const;
    // The members' flight totals of the book (not cumulative) per selected account, aircraft
    // kind and type: the account, Druh, DruhVytvoreno, TypID, TypVytvoreno, the sums named as
    // the totals' fields (PersonKindSums) and PoslStart; one pass over the book, the same
    // parameters. With hints, the statement carries that storage's hints for its planner
    // (engine::Database::Hint): the flights grouped by the bytes of their texts, the book
    // read whole rather than through its date index.
    QString TotalsSQL(const engine::Database* hints = nullptr) const;
    bool IsGlider() const { return Glider; }

protected:
    virtual void BeforePrepare();
    virtual void AfterPrepare() {}

private:
    engine::Database& Db() const;
    bool Glider;
    QDate From{1000, 1, 1}, To{3000, 1, 1};
    int64_t Rows = 0;
};

class TDM_PreparePilotFlightsMoKn : public TDM_LogPrepare {
    Q_OBJECT
public:
    explicit TDM_PreparePilotFlightsMoKn(QObject* owner = nullptr) : TDM_LogPrepare(owner, false) {}
};

class TDM_PreparePilotFlightsPlKn : public TDM_LogPrepare {
    Q_OBJECT
public:
    explicit TDM_PreparePilotFlightsPlKn(QObject* owner = nullptr) : TDM_LogPrepare(owner, true) {}
};
