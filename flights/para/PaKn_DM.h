#pragma once
// The parachute book: one drop (PaKn) per carrying flight, its jumpers (Para) and the
// jumpers' payer rows (ParaUhr); the drop link to the motor book (Vysadek). A drop edited
// from a motor flight (shared mode) rebuilds that flight's price and payer rows.
#include "flights/para/u_BPayments.h"
#include "flights/books/u_FlightBasic.h"
#include "framework/Main_DM.h"
#include "platform/Exception.h"
#include <memory>

class TDM_Kniha;
class TDM_NabLtd;
class TDM_NabKont;
class TDM_NabPilot;
class TDM_PaPriceList;
class TTable;
class TTableCopy;

// The aircraft has no rate of the jumper's rate type.
class EChargeNotFound : public Exception {
public:
    using Exception::Exception;
};

class TDM_PaKn : public TDM_Main {
    Q_OBJECT
public:
    explicit TDM_PaKn(QObject* owner = nullptr);
    ~TDM_PaKn() override;

    TTableCopy* T_Para;     // the drop's jumpers
    TDataSource* DS_Para;
    TTable* T_Vysadek;      // the motor flight carrying the drop
    TDataSource* DS_Vysadek;

    void DM_FinEvCreate() override;
    QString GetCaption() override { return QStringLiteral("Para kniha"); }
    TDataDlgClass GetDataDlgClass() override;
    TFilterClass GetFilterClass() override;
    QString GetListReportName() override { return QStringLiteral("PaKn"); }
    QString GetDocumentReportName() override { return QStringLiteral("PaKnDet"); }
    void OpenDatasets(bool enable) override;
    void CloseDatasets(bool disable) override;
    void OpenMaster(bool enable) override;
    void OpenDetails(bool enable) override;
    void CloseDetails(bool disable) override;
    void InsertRecord() override;
    void EditRecord() override;
    void CancelRecord() override;
    void CopyRecord() override;
    void PostDetails() override;
    void AfterPost() override;
    void DeleteRecordAction(bool& stop) override;
    void T_MasterBeforeDelete(TDataSet& ds) override;

    // Shared mode: the motor book's aircraft and pilot choosers; the drop's post rebuilds
    // the motor flight's price and payers in that module.
    void UseMotorBookChoosers(TDM_Kniha* motor);
    bool IsShared() const { return Motor != nullptr; }
    TDM_Kniha* MotorBook() const { return Motor; }
    // The flight's date, aircraft, times, starts and motor hours into the drop; its payer
    // is proposed as the pilot's payer.
    void SetMotorFlight(const TFlightBasic& flight);
    QString MotorFlightPayer() const { return MotorFlight ? MotorFlight->Payer : QString(); }
    // The motor flight linked to the drop; empty when none.
    QString GetMotorFlight();
    void DeleteMotorFlight(const QString& number);

    // --- jumpers ---
    void InsertJumper();
    void EditJumper();
    // A copy of the current jumper with its payer rows, left in edit.
    void CopyJumper();
    // Posts the jumper and its shares, then reprices every jumper of the drop.
    void PostJumper();
    void CancelJumper();
    void DeleteJumper();
    void RepriceJumpers();
    void ReplacePilotPayer(const QString& oldAccount, const QString& newAccount);
    void JumperChanged();
    void JumperRateChanged();
    void PriceListChanged();
    void HeightChanged();
    void RateValuesChanged();
    // Koef, the calculated values and the price of the current jumper; with readList the
    // price list gives the price, VAT, pilot share and fee per jump.
    void PriceJumper(bool readList);
    // The edited jumper's shares (null outside a jumper's edit).
    TBPayments* Shares() const { return FShares.get(); }
    TBPayment& GetShare(QChar type);
    // The current jumper's payer rows are on a receipt.
    bool IsBilled();
    // Sum of the heights of the drop's jumpers other than the current one, plus its height.
    int TotalHeight();
    TDM_PaPriceList* GetPriceList();
    // The drop, when it is open for editing and names the price list.
    QString DocumentNamingPriceList(const QString& name);

    // --- checks of the dialogs ---
    // The three typed times completed into the drop (one empty one computed).
    void CompleteDropTimes(const QString& start, const QString& landing, const QString& duration);
    // Number, date and aircraft filled, a flight time above 0:00, at least one start.
    void CheckDropFields();
    // The jumper dialog's OK: the payers into the shares, then the required fields;
    // focus gets the field to return to.
    void CheckJumper(const QString& pilotPayer, const QString& jumperPayer, QString& focus);
    TDM_NabLtd* AircraftChooser() const { return Ltd; }
    TDM_NabKont* PilotChooser() const { return Pilots; }

    // The motor book's drop hooks (opening a drop from a flight, UpdateDrop, deleting).
    static void InstallMotorBookHooks();

protected:
    void T_MasterNewRecordDrop(TDataSet& ds);
    void T_ParaNewRecord(TDataSet& ds);
    void ParaCalcFields(TDataSet& ds);
    void LoadJumperInfo();
    void ApplyJumperRate();
    bool LoadDropRate();
    void ApplyDropRate();
    void WriteMotorFlight();

private:
    struct TDropRate {
        bool Loaded = false;
        Currency PerHour, PerStart, PerMotorHour, Jump;
        int Vat = 0;
        int PilotShare = 0;
    } Rate;
    struct TJumperInfo {
        QString Last;
        bool Read = false;
        QString ProposedRate;
        bool Advance = false, PreviousAdvance = false;
        QString Payer, PreviousPayer;
    } Info;
    qint64 CurrentJumperId() const;
    void SaveRepeatValues();
    void LoadRepeatValues();
    TDM_Kniha* Motor = nullptr;
    std::unique_ptr<TFlightBasic> MotorFlight;
    std::unique_ptr<TBPayments> FShares;
    TDM_NabLtd* Ltd = nullptr;
    TDM_NabPilot* OwnPilots = nullptr;
    TDM_NabKont* Pilots = nullptr;
    TDM_PaPriceList* PriceList = nullptr;
    QString PriceListDatabase;
    bool DeletingDrop = false;
    int RepriceTotal = -1; // the drop's total height while every jumper is repriced
};

// PaKn, Para, ParaUhr and the drop link Vysadek with keys and indexes.
void CreateParaBookTables(engine::Database& year);
// Keys, indexes and links of PaKn, Para, ParaUhr and Vysadek.
void AddParaBookTableRules(engine::Database& year);
