#pragma once
// The base of the glider and motor books: one row per flight (PlKn, MoKn) with its times,
// crew, aircraft, rate values, price, rental and payer rows (PlUhr, MoUhr); the field rules
// of a flight, the checks after the master is posted, the default payer and the price.
#include "flights/books/FlightPrice.h"
#include "framework/Main_DM.h"
#include <functional>

class TDM_Export;
class TDM_Vlek;
class TFlightBasic;
class TTable;
class TDM_NabLtd;
class TDM_NabPilot;
class TDM_NabOrganizace;
class TPayments;
class TQuery;

class TDM_Kniha : public TDM_Main {
    Q_OBJECT
public:
    // glider: the glider book's record (PlKn, PlUhr, series "PO"), else the motor book's.
    explicit TDM_Kniha(QObject* owner = nullptr, bool glider = false);
    ~TDM_Kniha() override;

    TPayments* T_Payments;
    TDataSource* DS_Payments;
    TQuery* Q_Pronajim;  // lessor, lease kind and lease rates of the flight's aircraft
    TTable* T_Vlek;      // the tow link of the flight (glider side or tow side)
    TDataSource* DS_Vlek;
    TTable* T_Letadla;   // the flight's aircraft row
    TDataSource* DS_Letadla;
    int LinkedAgenda = 0;
    // Hands a flight to the parachute book (set by the parachute book once it exists).
    static inline std::function<void(TDM_Kniha& book, const TFlightBasic& flight)> DropBookReceiver;

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    void OpenDatasets(bool enable) override;
    void CloseDatasets(bool disable) override;
    void OpenMaster(bool enable) override;
    void CloseMaster(bool disable) override;
    void PostDetails() override;
    void DeleteRecordAction(bool& stop) override;
    void BeforeInsert() override;
    void BeforeEdit() override;
    void BeforeCopy() override;
    void AfterEdit() override { ReopenLease(); }
    void OpenDetails(bool enable) override;
    void CloseDetails(bool disable) override;
    void RefreshLookups() override;
    void CancelRecord() override;
    void T_MasterBeforeDelete(TDataSet& ds) override;
    TDataDlgClass GetDataDlgClass() override;
    QString GetListReportName() override { return Glider ? QStringLiteral("PlKn") : QStringLiteral("MoKn"); }
    QString GetDocumentReportName() override { return Glider ? QStringLiteral("DoklPlKn") : QStringLiteral("DoklMoKn"); }
    // The list rows (the selected ones, or all) into a dBASE table; times as "h:mm" text.
    void Export(const QString& directory, const QString& fileName, int reserved = 0) override;

    // --- operations the books override ---
    virtual void InsertDefaultPayment();
    virtual bool IsGliderBook() const { return Glider; }
    virtual void FillPartialTimes();
    // The flight linked through Vlek in the other book; empty when none.
    virtual QString GetLinkedDocument();
    virtual void ComputePrice();
    virtual bool LoadAircraftRate();
    virtual void UpdateDefaultPayment();
    virtual void ApplyPilotRate();
    // Deletes the linked flight of the other book.
    virtual void DeleteLinkedDocument(const QString& number);
    // Removes an empty tow link row.
    virtual void CheckTowLink();
    // Export hooks: the time columns are written as text.
    virtual void DM_ExportOnCreateExportField(TField& field, bool& asText);
    virtual void DM_ExportOnExportField(TField& field, bool& asText);
    // The book list with its title: organisation, book caption and period.
    virtual void PrintBook();

    // --- pricing ---
    // "Letadlo %s nemá sazbu %s" when the aircraft lacks the flight's rate type; false
    // without a rate type.
    bool CheckAircraftRate();
    bool NoPriceBase();
    void ComputeInstructorPrice();

    // --- crew, payers and rental ---
    void LoadPilotInfo();
    QString GetPilotPayer(const QString& account);
    void EnsureDefaultPayment();
    bool LocatePayment(const QString& account);
    void ClearRental();
    bool ApplyDefaultRental();
    void RefreshLeasePrices();
    void ComputeRentalPrice();
    bool CheckInstructorAccount();
    void ReplaceInstructorAccount(const QString& oldAccount, const QString& newAccount);
    void SetInstructorAccount(int mode, const QString& account);
    void CheckNightDuration();
    void CheckAerobaticDuration();
    void CheckInstrumentDuration();
    void CheckIFRDuration();
    void CheckAircraftOffered(const QString& registration);
    bool IsPerformedElsewhere();
    // Posts a new flight, then the open tow link row; a failure leaves the row in edit.
    void PostTowLink();
    // The number typed into the tow link edit (the other book's flight); empty removes the
    // link at the next CheckTowLink. The number must exist and be linked to no other flight.
    void SetTowNumber(const QString& number);
    QString TowNumber() const;
    // The registration's aircraft kind name (DruhyLtd.Druh) and type name.
    QString AircraftKind();
    QString AircraftTypeName();
    // Hands the flight with its default payer to the parachute book.
    void PassFlightToDropBook();
    // The refusals of the field rules once more, on the whole row.
    void CheckFlightRules();
    // The other book's module on the given engine and database.
    virtual TDM_Kniha* NewLinkedBook(engine::Engine* engine, const QString& database);
    void InsertPaymentsFromQuery(TDataSet& query);
    void DeleteMotorFlightPayments();
    // The bounds of the list's date panel ("querypanel_date1"); false when the list's
    // conditions are off or have no such panel.
    bool GetFilterDateRange(QString& from, QString& to);
    // The list columns that show times as "h:mm" (the motor book adds IFR_Doba).
    virtual QStringList TimeColumns() const;

    TDM_NabLtd* AircraftChooser() const { return DM_NabLtd; }
    TDM_NabPilot* PilotChooser() const { return DM_NabPilot; }
    TDM_NabOrganizace* OrganisationChooser() const { return DM_NabOrganizace; }
    QString DefaultPayer() const { return FDefaultPayer; }
    QString ProposedRate() const { return FProposedRate; }
    bool AdvancePayer() const { return FAdvancePayer; }

protected:
    void T_MasterNewRecordFlight(TDataSet& ds);
    void T_MasterBeforePostFlight(TDataSet& ds);
    void T_MasterAfterCopy(TDataSet& ds);
    void TimeChange(TField& field);
    void MemberChange(TField& field, const char* nameField);
    void ImatrikulaceChange(TField& field);
    void SouhrnChange(TField& field);
    void SouhrnValidate(TField& field);
    void CenaChange(TField& field);
    void PricesCalcFields(TDataSet& ds);
    void ReopenLease();
    void CheckPartialDuration(const char* field, const char* what);
    void ReadAfterOpen(TDataSet& ds);

private:
    void AddFlightFields();
    void ResetPilotInfo();
    TFlightRates Rates() const;
    TFlightQuantities Quantities() const;
    bool Glider;
    TDM_NabLtd* DM_NabLtd = nullptr;
    TDM_NabPilot* DM_NabPilot = nullptr;
    TDM_NabOrganizace* DM_NabOrganizace = nullptr;
protected:
    TDM_Vlek* DM_Vlek = nullptr;
    // Own side and other side of the tow link table.
    QString TowOwnField() const;
    QString TowOtherField() const;
private:
    QString FDefaultPayer, FPreviousDefaultPayer, FProposedRate, FLastMember;
    bool FAdvancePayer = false;
    bool FLastMemberRead = false;
};

// The flight and payer tables of both books with keys, indexes, links and checks.
void CreateFlightBookTables(engine::Database& year);
void AddFlightBookTableRules(engine::Database& year);
