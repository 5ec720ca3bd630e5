#pragma once
// Stock documents: receipts "SP", issues "SV" and transfers "SR" of a supply on a register
// place, each type numbered in its own series.
#include "framework/Main_DM.h"

class TDM_NabKont;
class TDM_StockCurrentSupply;
class TDM_StockSupply;
class TTable;

class TDM_StockChange : public TDM_Main {
    Q_OBJECT
public:
    explicit TDM_StockChange(QObject* owner = nullptr);
    ~TDM_StockChange() override;

    TTable* T_Units;      // SkJednotka, for the names of the register places and their parents
    TTable* T_Supplies;   // SkZasoba, for the supply's name, unit and levy flag
    TTable* T_PriceTypes; // SkTypyCen
    TTable* T_Accounts;   // KontaOzn, for the account names
    TTable* T_UnitInfo;   // SkJedInfo, the register places' default accounts
    // The stock place and the stock of the register place, as the list joins them (SM, S):
    // the filter's conditions on them name these aliases.
    TTable* T_StockPlace;
    TTable* T_Stock;

    void DM_FinEvCreate() override;
    QString GetCaption() override { return QStringLiteral("Skladové pohyby"); }
    TDataDlgClass GetDataDlgClass() override;
    QString GetDocumentReportName() override { return QStringLiteral("SkPohyb"); }
    QString GetListReportName() override { return QStringLiteral("SkPohKn"); }
    TFilterClass GetFilterClass() override;
    void OpenDatasets(bool enable) override;
    void CloseDatasets(bool disable) override;
    void OpenMaster(bool enable) override;
    void CloseMaster(bool disable) override;
    void DeleteRecord() override;
    void CopyRecord() override;
    QString GetNewDocumentNumber(QString& prefix) override;
    // The saved document books its quantities into the current supplies.
    void PostDetails() override;
    // The stored booking is taken back before the document is edited or deleted.
    void EditRecord() override;
    void BeforeDelete() override;

    // Books the document's sides (reverse: takes them back); sets OverDraw when a booking
    // of the document leaves a register place below zero.
    void BookDocument(bool reverse);
    bool OverDraw = false;
    TDM_StockCurrentSupply* CurrentSupply() const { return Supplies; }

    // 0 receipt "SP", 1 issue "SV", 2 transfer "SR": the number series and the record dialog.
    void SetDocumentType(int type);
    int DocumentType() const { return Type; }
    // "SP"/"SV"/"SR" to "Příjemka"/"Výdejka"/"Převodka" or to 0/1/2; another code raises
    // ESystemError "Neznámá operace/typ záznamu".
    static QString TypeText(const QString& code);
    static int TypeCode(const QString& code);
    static QString TypeOf(int type);
    // The record dialog for the type of the current list row.
    TDataDlgClass DialogClassOfCurrentRow();

    // The defaults of a document, each as the dialogs apply them.
    void SetPriceFromType(bool typeChanged);
    void ComputePrice();
    void SetLevyDefaults();
    void SetDefaultPriceType();
    // The register place's opening supply marked "Nabízet"; false when it has none.
    bool SetDefaultSupply();
    void SetDefaultAccounts();
    void SetConsumptionFromDebit();
    // Whether the document's supply is kept with the levy.
    bool SupplyHasLevy() const;

    TDM_StockSupply* SupplyModule() const { return Supply; }
    TDM_NabKont* GetAccountModule() const { return AccountModule; }

private:
    void T_MasterNewRecordDocument(TDataSet& ds);
    void MasterCalcFields(TDataSet& ds);
    TDM_StockSupply* Supply = nullptr;
    TDM_StockCurrentSupply* Supplies = nullptr;
    TDM_NabKont* AccountModule = nullptr;
    QString SupplyDatabase; // the further year connection of the price module, if any
    int Type = 1;
};
