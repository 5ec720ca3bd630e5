#pragma once
// The aircraft agenda: an aircraft is an account of kind "A" (KontaOzn) whose index is its
// registration, completed by its Letadla row; rates, counters, components, aerobatic
// coefficients and stock consumption are its detail rows. The module owns the layouts of
// the aircraft tables.
#include "accounts/accounts/Konta_DM.h"
#include <QDate>
#include <QMap>
#include <QVariant>

class TMemoryDataSet;
class TTable;
class TTableCopy;

class TDM_Ltd : public TDM_Kont {
    Q_OBJECT
public:
    explicit TDM_Ltd(QObject* owner = nullptr);
    ~TDM_Ltd() override;

    TTableCopy* T_Letadla;      // extension (Tag 1)
    TDataSource* DS_Letadla;
    TTableCopy* T_Sazby;        // rates
    TDataSource* DS_Sazby;
    TTableCopy* T_DenikPoc;     // counters: definitions and initial states
    TDataSource* DS_DenikPoc;
    TTableCopy* T_Agregaty;     // components and limits
    TDataSource* DS_Agregaty;
    TTableCopy* T_LtdAkrobMot;  // aerobatic coefficients of the engine (LtdAkrob, Agregat 2)
    TDataSource* DS_LtdAkrobMot;
    TTableCopy* T_LtdAkrobVrt;  // ... of the propeller (LtdAkrob, Agregat 3)
    TDataSource* DS_LtdAkrobVrt;
    TTableCopy* T_KNSKTypSpotr; // stock consumption
    TDataSource* DS_KNSKTypSpotr;
    TTable* T_DenZaraz;         // counter kinds
    TMemoryDataSet* M_Zarazeni; // component classification texts
    // code lists of the lookups
    TTable *T_TypySaz, *T_Pronajim, *T_PronDruh, *T_TypyLtd, *T_DruhyLtd;
    TTable* T_SKTypyZas; // supply types (the stock's), for the consumption rows' names
    TDataSource *DS_TypySaz, *DS_Pronajim;
    // the module's own accounts, for the names of the payment, owner and service accounts
    TDM_NabKont* DM_Konta;

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    TDataDlgClass GetDataDlgClass() override;
    TFilterClass GetFilterClass() override;
    QString GetListReportName() override { return QStringLiteral("LtdKn"); }
    QString GetDocumentReportName() override { return QStringLiteral("KartaLtd"); }
    void OpenDatasets(bool enable) override;
    // The card ("KartaLtd") gets the counters' totals while it prints.
    void PrintReport(TDM_Report& report, const QString& reportName, bool list, const QStringList* params) override;
    void CloseDatasets(bool disable) override;
    void OpenMaster(bool enable) override;
    void CreateTables() override;
    void CreateDetailTables() override;
    // reserved 1: also the consumption rows of every exported aircraft, as a second table
    // "<name>_Spotreba".
    void Export(const QString& directory, const QString& fileName, int reserved = 0) override;

    // Year transfer: counter kinds, the Letadla rows, rates, counters (linked to the counter
    // each continues, without corrections and dates), components, all coefficients.
    void TransferDetailsToNew(const QString& sourceDatabase) override;
    // Letadla, rates, counters and components of the aircraft added in the old year.
    void TransferAddedToNew() override;
    // The account balances, then the components check over all aircraft (year change).
    void ActualAll(const TInstanceParams* params = nullptr) override;
    // The components check over all aircraft; the components whose counter has no reading
    // are reported.
    void CheckComponents();
    // The counter states: the final readings of the old year into the linked counters.
    void TransferOpeningStates(const QString& sourceDatabase, bool wholeTable, const TInstanceParams* params,
                               const QString& periodName) override;
    // The same; the counters whose reading could not be computed are reported and keep their value.
    void TransferCounterStates(const QString& sourceDatabase, const QString& oldYearName);
    // Set by the year closing: the old year's daily sums per aircraft are in Temp already.
    bool CounterSumsReady = false;

    // The year figures and the stock consumption of one aircraft or of all (empty) over the
    // range, under the progress window; the consumption rows are re-read when open.
    void RunStats(const QString& registration, const QDate& from, const QDate& to);
    void UpdateAircraftStats(const QDate& from, const QDate& to);
    void UpdateAllStats(const QDate& from, const QDate& to) { RunStats(QString(), from, to); }
    // The upper-cased book letter of the current aircraft's kind and its type's engines.
    void GetBookAndEngines(QString& book, int& engines);
    // The same for a registration (nothing for an unknown one).
    void GetBookAndEngines(const QString& registration, QString& book, int& engines);
    // The type's name, its engines and its kind's name for the current Letadla row; false
    // when the row names no type of the list.
    bool CurrentType(QString* name, int* engines = nullptr, QString* kind = nullptr) const;

private:
    // Totals of the printed card per registration and counter row kind (Zarazeni): hours, starts.
    bool CardTotals = false;
    QMap<QString, QMap<int, std::pair<QVariant, QVariant>>> CardTotalsCache;
    std::pair<QVariant, QVariant> CardTotal(const QString& registration, int zarazeni);
    void OpenLookups();
    void T_MasterBeforePostAircraft(TDataSet& ds);
    void T_LetadlaNewRecord(TDataSet& ds);
    void T_LetadlaBeforePost(TDataSet& ds);
    void NewCoefficient(TTableCopy& t, int part);
};

// Every table of the aircraft module, with keys, indexes, links and checks, and the counter
// kinds of a new year.
void CreateAircraftTables(engine::Database& year);
void AddAircraftTableRules(engine::Database& year);
// The counters of the aircraft carried into the year later (the accounts of ":Temp:Transfer")
// linked to themselves: ProvazatNa = Index on all their rows.
void LtdTransferStates(engine::Database& year);
// The counter kinds a new data set comes with (Index 1-16).
void FillCounterKinds(engine::Database& year);
