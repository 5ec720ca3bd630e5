#pragma once
// Persons: accounts of kind "P" completed by a row of Lide, a row of checks (Prezkous),
// their licences, qualifications, specialities and memberships; members' logins.
#include "accounts/accounts/Konta_DM.h"
#include <QVariant>
#include <functional>

class TDataSource;
class TQuery;
namespace engine { class Engine; }

// The logged-in member's account (index and creating period); false for every other login.
// By default the rights module of the running program answers.
bool MemberLoginAccount(QString& indx, int& vytvoreno);
void SetMemberLoginHook(std::function<bool(QString& indx, int& vytvoreno)> hook);
// Whether the current period is the newest one (passwords are set only there).
bool NewestPeriodCurrent();
void SetNewestPeriodHook(std::function<bool()> hook);

// The database login of a person's account: "c", the creating period as two digits and
// the index ("c05012").
QString MemberLoginName(int vytvoreno, const QString& indx);

class TDM_Persons;
// One run of the flight totals over the persons in ":Temp:CEKontaVyb": up to a day
// (invalid: none), on a connection of its own when asked, with its progress text. The
// flight books compute them and install the run; without it nothing is recomputed.
struct TPersonFlightsRun {
    QDate Limit;
    bool PrivateDatabase = false;
    QString Text;
};
std::function<void(TDM_Persons&, const TPersonFlightsRun&)>& PersonFlightsRecompute();

// A membership rate (TypyClSz) or flight rate (TypySaz) by its mark: its name and, for a
// membership rate, the yearly work obligation (null when the rate or the list is missing).
struct TPersonRate {
    bool Found = false;
    QString Name;
    QVariant YearlyHours;
};

// The year closing's carry of the persons' states into the new year (on "OldYear" and the
// new year's database): the flight totals of the persons carried over, and this year's work
// obligations from their membership rates with nothing fulfilled yet. created = the new
// year's period number.
void CarryPersonStatesIntoNewYear(engine::Engine* engine, const QString& database, int created);

class TDM_Persons : public TDM_Kont {
    Q_OBJECT
public:
    explicit TDM_Persons(QObject* owner = nullptr);

    TTableCopy *T_Osob, *T_Prezkous;                       // extensions (Tag 1, Tag 0)
    TTableCopy *T_Pruk, *T_Kvalifik, *T_Odbo, *T_Clenstvi; // details
    TDataSource *DS_Osob, *DS_Prezkous, *DS_Pruk, *DS_Kvalifik, *DS_Odbo, *DS_Clenstvi;
    TTable* T_TypyClen; // lookup of the membership types
    TQuery* Q_Clenstvi; // the person's memberships of types that make a member
    // The flight totals per kind and per type; never opened here (the filter's detail tables).
    TTable *T_ScNal, *T_DtNal;

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    TDataDlgClass GetDataDlgClass() override;
    TFilterClass GetFilterClass() override;
    QString GetListReportName() override { return QStringLiteral("SeznamCl"); }
    QString GetDocumentReportName() override { return QStringLiteral("KartaCl"); }
    void OpenDatasets(bool enable) override;
    void CloseDatasets(bool disable) override;
    // Lide and Prezkous, the licences, qualifications, specialities and memberships of the
    // old year; then the flight totals (all of the table) and this year's work obligations.
    void TransferDetailsToNew(const QString& sourceDatabase) override;
    // The flight totals only: the balances come from the account transfer.
    void TransferOpeningStates(const QString& sourceDatabase, bool wholeTable, const TInstanceParams* params,
                               const QString& periodName) override;
    // Lide, Odborn, Kvalifik, Prukazy and Prezkous of the added accounts; not memberships.
    void TransferAddedToNew() override;

    // "Člen klubu" of the account: a membership of a type with Clen = "T" (not while the
    // module deletes).
    void UpdateMemberFlag();
    bool HasMemberType();
    // The member's own row only, after a member login.
    bool MemberRestricted() const { return !MemberIndx.isEmpty(); }

    // After the balances, the work-hours accounts up to the same day: of the current account
    // on a connection of its own when only it is recomputed, else of all; Lide is re-read.
    void RunActualWithProgress(TDM_Actual& actual, const QString& text) override;
    void ActualWorkHours();
    // Year operations: every balance, then the flight totals (asking the day).
    void ActualAll(const TInstanceParams* params = nullptr) override;
    // "Aktualizace náletů": asks the day, then the flight totals of the listed persons.
    void ActualFlights();
    // Year closing: every listed person, no day limit, no question.
    void ActualFlightsAll();
    // The dialog's "Aktualizace": the current person's totals, on a connection of its own.
    void ActualFlightsOfCurrent(const QDate& limit);

    // Brig_hod := the work obligation of the membership interval (Den_Zvdn to Den_Uknc) from
    // the membership rate's yearly hours, to four decimals and then to the field's tenths.
    void RecomputeObligation();
    TPersonRate MemberRate(const QString& mark);
    TPersonRate FlightRate(const QString& mark);
    // Whether the current person has work-hours period accounts.
    bool HasWorkHourAccounts();

private:
    void BuildReadSQL(bool withRates);
    void RunFlights(const TPersonFlightsRun& run);
    // The stored Lide value of a field into the row being edited, or the row re-read.
    void ReadBackPersonField(const QString& field);
    void T_MasterBeforePostPerson(TDataSet& ds);
    void T_OsobNewRecord(TDataSet& ds);
    QString MemberIndx;
    int MemberVytvoreno = -1;
};
