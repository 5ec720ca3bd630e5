#pragma once
// Current balances of the accounts: the opening balance plus every movement of the year up
// to a date, credited to each account's transfer account; worked out by the engine in a few
// set-based statements over the movement tables that the year has.
#include "accounts/common/TransactionModule_DM.h"
#include "platform/engine/TableDef.h"
#include <QDate>
#include <QSet>
#include <QStringList>
#include <functional>

class TCurrencyExchangeRate;

// kind 0: start with the maximum, 1: position; the text of the step.
using TProgressReport = std::function<void(int kind, int value, const QString& text)>;

// The jump fee of each jump payer row (Para j, ParaUhr u): the rows of one jump and payer
// kind split the fee by their shares, cumulatively rounded in Indx order, so they pay it
// exactly once. JumpSharedPayersSql joins the share work-out to the payer rows given.
QString JumpShareSql();
QString JumpSharedPayersSql(const QString& payers);
QString JumpSharePartSql();

class TDM_Actual : public TDM_TransactionModule {
    Q_OBJECT
public:
    explicit TDM_Actual(QObject* owner = nullptr);

    void SetDateLimit(const QDate& date);
    QDate GetDateLimit() const { return DateLimit; }
    // A LIKE pattern; "%" (the default) is every account, an ordinary index that account.
    void SetAccountIndex(const QString& index);
    QString GetAccountIndex() const { return AccountIndex; }
    void SetExchangeRate(const TCurrencyExchangeRate& rate);
    TCurrencyExchangeRate& GetExchangeRate();

    // Only the sums ":Temp:ObratySum" (for one account only with WriteSums), no balance.
    bool SumsOnly = false;
    bool WriteSums = false;
    TProgressReport Progress;

    int StepCount() const { return SumsOnly ? 6 : 10; }
    void Run() { Execute(); }

    // The statement of all movements of the year's tables, one row per source and transfer
    // account (Indx, castka, Vydej); parameters :Date and :Indx.
    QString ChangesSql() const;

private:
    void Execute();
    QString Changes() const; // ChangesSql on the tables read last
    void UpdateBalances(engine::Database& db, const engine::ParamList& params, const QString& sums);
    void Step(int position);
    bool Has(const QString& table) const;
    QString ByBytes() const;

    QDate DateLimit = QDate(3000, 1, 1);
    QString AccountIndex = QStringLiteral("%");
    TCurrencyExchangeRate* Rate = nullptr;
    mutable QSet<QString> TablesOfYear; // lower-case, read once per run or ChangesSql
};
