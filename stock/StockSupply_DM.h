#pragma once
// Supplies kept in stock with their unit prices by price type, and the carry-over of the
// supplies still in use into a new year.
#include "framework/Main_DM.h"
#include "platform/data/Currency.h"

class TTable;

class TDM_StockSupply : public TDM_Main {
    Q_OBJECT
public:
    explicit TDM_StockSupply(QObject* owner = nullptr);

    TTableCopy* T_SupplyPrice;  // SkZasCena of the current supply
    TDataSource* DS_SupplyPrice;
    TTable* T_SupplyType;       // SKTypyZas, for the type's name
    TTable* T_PriceType;        // SkTypyCen, for the price type's name and VAT rate

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    TDataDlgClass GetDataDlgClass() override;
    QString GetDocumentReportName() override { return QStringLiteral("SkZas"); }
    QString GetListReportName() override { return QStringLiteral("SkZasKn"); }
    void OpenMaster(bool enable) override;
    void CloseMaster(bool disable) override;
    void DeleteRecord() override;
    // The supplies still in use in the old year and their prices (year change).
    void TransferAddedToNew() override;

    // CenaJed of the supply's price row of that type. An unknown supply raises
    // ESystemError, a missing price row EPriceNotFound.
    Currency GetUnitPrice(int supplyId, int supplyCreated, const QString& priceType);
    // CenaOzn of the supply's price row marked "Nabízet"; empty when none is.
    QString GetDefaultPriceType(int supplyId, int supplyCreated);
    // SazbaDPH of the price type; an unknown code raises EPriceNotFound.
    int GetPriceTypeVAT(const QString& priceType);

private:
    bool LocateSupply(int supplyId, int supplyCreated);
    void T_MasterNewRecordSupply(TDataSet& ds);
    void T_SupplyPriceNewRecord(TDataSet& ds);
};

// Carries into the new year ("data") the supplies of the previous year (":OldYear:") that
// do not end before Year or are still held on a register place, and their price rows.
class TDM_StockSupplyTransAdded : public QObject {
    Q_OBJECT
public:
    explicit TDM_StockSupplyTransAdded(QObject* owner = nullptr);
    engine::Engine* Engine = nullptr;
    QString DatabaseName = QStringLiteral("data");
    QString OldYearDatabase = QStringLiteral("OldYear");
    int Year = 0; // the new period's year
    void Execute();
    static QString SupplySql();
    static QString PriceSql();
};
