#pragma once
// Persons: accounts of kind "P" completed by a row of Lide, a row of checks (Prezkous),
// their licences, qualifications, specialities and memberships; members' logins.
#include "accounts/Konta_DM.h"
#include <functional>

class TDataSource;
class TQuery;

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

class TDM_Persons : public TDM_Kont {
    Q_OBJECT
public:
    explicit TDM_Persons(QObject* owner = nullptr);

    TTableCopy *T_Osob, *T_Prezkous;                       // extensions (Tag 1, Tag 0)
    TTableCopy *T_Pruk, *T_Kvalifik, *T_Odbo, *T_Clenstvi; // details
    TDataSource *DS_Osob, *DS_Prezkous, *DS_Pruk, *DS_Kvalifik, *DS_Odbo, *DS_Clenstvi;
    TTable* T_TypyClen; // lookup of the membership types
    TQuery* Q_Clenstvi; // the person's memberships of types that make a member

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    TDataDlgClass GetDataDlgClass() override;
    TFilterClass GetFilterClass() override;
    QString GetListReportName() override { return QStringLiteral("SeznamCl"); }
    QString GetDocumentReportName() override { return QStringLiteral("KartaCl"); }
    void OpenDatasets(bool enable) override;
    void CloseDatasets(bool disable) override;
    // Balances come from the account transfer; flight totals and work obligations are not
    // carried here.
    void TransferOpeningStates(const QString&, bool, const TInstanceParams*, const QString&) override {}
    // Lide, Odborn, Kvalifik, Prukazy and Prezkous of the added accounts; not memberships.
    void TransferAddedToNew() override;

    // "Člen klubu" of the account: a membership of a type with Clen = "T" (not while the
    // module deletes).
    void UpdateMemberFlag();
    bool HasMemberType();
    // The member's own row only, after a member login.
    bool MemberRestricted() const { return !MemberIndx.isEmpty(); }

private:
    void BuildReadSQL(bool withRates);
    void T_MasterBeforePostPerson(TDataSet& ds);
    void T_OsobNewRecord(TDataSet& ds);
    QString MemberIndx;
    int MemberVytvoreno = -1;
};
