#pragma once
// Rebuild of the turnover ("B") and current ("C") supplies of the register places from the
// stock documents, optionally up to a date.
#include <QDate>
#include <QObject>

class TQuery;
namespace engine { class Engine; }

class TDM_StockRegisterActual : public QObject {
    Q_OBJECT
public:
    explicit TDM_StockRegisterActual(QObject* owner = nullptr, engine::Engine* engine = nullptr,
                                     const QString& databaseName = QStringLiteral("data"));

    TQuery* Q_SupplyClean;        // every "B" and "C" row goes
    TQuery* Q_TurnOver;           // one signed line per document side, saved as SkEvidObrat
    TQuery* Q_InsertSupplyChange; // "B" rows: the sums of the lines
    TQuery* Q_InsertSupplyTotal;  // "C" rows: opening plus turnover

    // Only documents dated on or before the date count.
    void SetDateLimit(const QDate& date);
    void Execute();
    // The states of the register places at the date limit as "C" rows would hold them
    // (JedID, JedVytvoreno, ZasID, ZasVytvoreno, Evidencni, StavSeSPD, StavBezSPD), saved as
    // the table of "Temp"; SkZasNaSk is only read.
    void SaveDatedStates(const QString& tempTable);
};
