#pragma once
// The year-change steps of the stock, run in the new year with the previous year bound under
// its own database name (the year closing and the change of year call them):
// - TDM_StockSupplyBalance: the opening rows ("P") of the register places from the previous
//   year's current rows;
// - TDM_StockUnitTransAdded: the units of the previous year still in use that the new year
//   does not have yet, with their default accounts.
#include <QObject>
#include <QString>

namespace engine { class Engine; class Database; }

class TDM_StockSupplyBalance : public QObject {
    Q_OBJECT
public:
    // newPeriod: the number of the new year's period; rows of units made in it stay.
    TDM_StockSupplyBalance(QObject* owner, int newPeriod, const QString& oldYearDatabase = QStringLiteral("OldYear"));
    engine::Engine* Engine = nullptr;
    QString DatabaseName = QStringLiteral("data");
    // keep: the opening rows already there stay (at the closing, on fresh tables); without
    // it the opening rows of units older than the new period are replaced. Run twice, the
    // result is the same.
    void Execute(bool keep);

private:
    int NewPeriod;
    QString OldYear;
};

class TDM_StockUnitTransAdded : public QObject {
    Q_OBJECT
public:
    // year: the calendar year of the previous period; a unit ended in a later year is alive.
    TDM_StockUnitTransAdded(QObject* owner, int year, const QString& oldYearDatabase = QStringLiteral("OldYear"));
    engine::Engine* Engine = nullptr;
    QString DatabaseName = QStringLiteral("data");
    void Execute();

private:
    int Year;
    QString OldYear;
};
