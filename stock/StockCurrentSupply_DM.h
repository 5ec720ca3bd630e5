#pragma once
// The current supplies of the stock units (SkZasNaSk): the booking of one document movement
// into a current row and the full rebuild of every level.
#include <QDate>
#include <QObject>

class TQuery;
class TTableCopy;
namespace engine { class Engine; class Database; }

class TDM_StockCurrentSupply : public QObject {
    Q_OBJECT
public:
    explicit TDM_StockCurrentSupply(QObject* owner = nullptr);

    engine::Engine* Engine = nullptr; // the process's engine when none
    QString DatabaseName = QStringLiteral("data");

    TTableCopy* T_SupplyOnStock;   // SkZasNaSk on its full key
    TQuery* Q_DefaultSupplyOnStock;
    TQuery* Q_ActualDelete;        // rows of stocks and stock places
    TQuery* Q_ActualTemp;          // register places summed per place and stock: SkZasNaSkAct
    TQuery* Q_ActualStockPlace;
    TQuery* Q_ActualStock;

    // The rebuild counts only documents dated on or before the date.
    void SetDateLimit(const QDate& date);
    bool HasDateLimit() const { return DateLimitSet; }
    QDate GetDateLimit() const { return DateLimit; }
    // Register places from the documents, then the sums of the places and stocks. With a
    // date limit the states of every level at that date go to the work table DatedTable of
    // "Temp" (JedID, JedVytvoreno, ZasID, ZasVytvoreno, Evidencni, StavSeSPD, StavBezSPD);
    // the stored supplies are then only read.
    void ActualAll();
    static QString DatedTable() { return QStringLiteral("SkZasNaSkDat"); }
    // Books a signed quantity into the unit's current row and returns the row's new value in
    // the chosen column (without levy: StavBezSPD, else StavSeSPD); overDraw: below 0.
    double BookMovement(int unitId, int unitCreated, int supplyId, int supplyCreated, QChar recordFlag, bool withoutLevy,
                        bool add, double quantity, bool& overDraw);
    // The first supply of the unit's opening rows marked "Nabízet".
    bool GetDefaultSupply(int unitId, int unitCreated, int& supplyId, int& supplyCreated);
    void OpenSupplyTable();
    void CloseSupplyTable();

private:
    void SaveDatedStates();
    engine::Database& Db() const;
    QDate DateLimit;
    bool DateLimitSet = false;
    double OverDrawThreshold = 0;
};
