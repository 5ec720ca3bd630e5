#pragma once
// Stock units in three levels: stocks (1), stock places (2) and register places (3), one
// table for all of them; register places carry default accounts and opening supplies.
#include "framework/Extend_DM.h"
#include <QDate>
#include <functional>

class TDM_NabKont;
class TTable;

class TDM_StockUnit : public TDM_Extend {
    Q_OBJECT
public:
    // The level's module: 1 stock, 2 stock place, 3 register place.
    TDM_StockUnit(QObject* owner, int level);

    const int Level;
    TTable* T_SlaveStockUnit;     // units whose parent is the current one
    TDataSource* DS_SlaveStockUnit;
    TTableCopy* T_SupplyOnStock;  // SkZasNaSk of the current unit
    TDataSource* DS_SupplyOnStock;
    TTable* T_Supply;             // SkZasoba, for the supply's name and levy flag

    void DM_FinEvCreate() override;
    void OpenMaster(bool enable) override;
    void CloseMaster(bool disable) override;
    void BeforeDelete() override;
    void DeleteRecord() override;
    // Cards and lists print the current supplies.
    void BeforePrint() override { SetSupplyPeriodFilter(QStringLiteral("C")); }
    void AfterPrint() override { SetSupplyPeriodFilter(QString()); }

    // The marked units, or the current one (with the flag and fewer than two marked: the whole
    // list), into the selection table CESkladyVyb of "Temp".
    void StoreSelection(bool all) override;
    // Rebuilds the current supplies of every unit; unless in no-question mode it asks a last
    // document date ("Filtr dokladů", empty: every document) or is cancelled there. With a
    // date the stored supplies stay: the states at that date are computed apart and the
    // current unit's are shown.
    void ActualSupply();
    // The current unit's states of the last dated rebuild, as the message shows them.
    QString DatedSupplyReport(const QDate& date);
    void ActualSupplyNoAsk();
    bool NoQuestion = false;
    // Replaces the date question (the year closing's own, tests).
    std::function<bool(QDate& to)> AskDateLimit;
    // The question itself: "Datum do" of "Filtr dokladů"; false on cancel.
    static bool AskSupplyDateLimit(QDate& to);

    // Shows only the unit's supplies of that period kind ("P", "B", "C"); empty: all.
    void SetSupplyPeriodFilter(const QString& kind);
    QString SupplyPeriodFilter() const { return PeriodKind; }
    // The level's engine filter text ("Uroven = 2").
    QString LevelFilter() const;
    int CreatedIn() const;
    // The opening rows of the new period from the previous year's current rows (see
    // TDM_StockSupplyBalance), then the full rebuild.
    void CarryOpeningSupplies(const QString& sourceDatabase, bool keep);

protected:
    void T_MasterNewRecordUnit(TDataSet& ds);
    virtual void T_SupplyOnStockNewRecord(TDataSet& ds);

private:
    QString PeriodKind;
};

class TDM_Stock : public TDM_StockUnit {
    Q_OBJECT
public:
    explicit TDM_Stock(QObject* owner = nullptr);
    QString GetCaption() override { return QStringLiteral("Sklady"); }
    TDataDlgClass GetDataDlgClass() override;
    QString GetDocumentReportName() override { return QStringLiteral("SkJed"); }
    QString GetListReportName() override { return QStringLiteral("SkJedKn"); }
};

class TDM_StockPlace : public TDM_StockUnit {
    Q_OBJECT
public:
    explicit TDM_StockPlace(QObject* owner = nullptr);
    TTable* T_StockUnitUp; // units, for the parent's name

    QString GetCaption() override { return QStringLiteral("Skladová místa"); }
    TDataDlgClass GetDataDlgClass() override;
    QString GetDocumentReportName() override { return QStringLiteral("SkMis"); }
    QString GetListReportName() override { return QStringLiteral("SkMisKn"); }
    void OpenMaster(bool enable) override;
    void CloseMaster(bool disable) override;

    // The edited unit's parent.
    void SetParent(int unitId, int unitCreated);
    // The parent's name field of the master ("Sklad" for places, "Skladove_misto" below).
    QString ParentFieldName() const;

protected:
    TDM_StockPlace(QObject* owner, int level);
};

class TDM_StockRegister : public TDM_StockPlace {
    Q_OBJECT
public:
    explicit TDM_StockRegister(QObject* owner = nullptr);
    ~TDM_StockRegister() override;
    TTableCopy* T_StockUnitInfo; // SkJedInfo: the default accounts
    TDataSource* DS_StockUnitInfo;
    TTable* T_Accounts;          // KontaOzn, for the account names

    void DM_FinEvCreate() override;
    QString GetCaption() override { return QStringLiteral("Skladová evidenční místa"); }
    TDataDlgClass GetDataDlgClass() override;
    QString GetDocumentReportName() override { return QStringLiteral("SkEvid"); }
    QString GetListReportName() override { return QStringLiteral("SkEvidKn"); }
    void OpenDatasets(bool enable) override;
    void CloseDatasets(bool disable) override;
    void OpenMaster(bool enable) override;
    void CloseMaster(bool disable) override;
    void BeforeDelete() override;
    // The year-change slots, run with the new year current: SkJedInfo of the previous year
    // and its opening supplies kept as they are (the closing), the opening supplies replaced
    // from the previous year's current rows (the change of year), each followed by the full
    // rebuild; the units of the previous year still in use.
    void TransferDetailsToNew(const QString& sourceDatabase) override;
    void TransferOpeningStates(const QString& sourceDatabase, bool wholeTable, const TInstanceParams* params,
                               const QString& periodName) override;
    void TransferAddedToNew() override;

    // The account-list module of the dialog's account choosers.
    TDM_NabKont* GetAccountModule() const { return AccountModule; }

protected:
    void T_SupplyOnStockNewRecord(TDataSet& ds) override;

private:
    TDM_NabKont* AccountModule = nullptr;
};

// A unit as the hierarchy choosers keep it.
struct TStockUnitRef {
    int Id = 0;
    int Created = 0;
    QString Name;
    bool IsSet() const { return Id != 0 || Created != 0; }
};

// The level of an edited unit with its chosen parent and chosen unit; engine filter texts
// for the choosers that walk the hierarchy.
class TStockHierarchy : public QObject {
    Q_OBJECT
public:
    explicit TStockHierarchy(QObject* owner = nullptr, int level = 3);
    int Level;
    TStockUnitRef Parent;
    TStockUnitRef Unit;
    // Units of level - 1 under the chosen parent.
    QString ParentLevelFilter() const;
    // Units of level - 2.
    QString GrandparentLevelFilter() const;
    // Units of the level under the chosen unit.
    QString ChildLevelFilter() const;
    static QString UnderFilter(int level, const TStockUnitRef& parent);
};
