#pragma once
// Interest of the accounts over an interval of days: debit interest below a debit limit and
// credit interest above a credit limit, worked out day by day from the movements; the
// results fill the year table Uroky (replaced by every run, never posted).
#include "framework/Read_DM.h"
#include <QDate>

namespace engine { class Database; }

// The values of one run: rates in % a year, limits in Kč.
struct TInterestParams {
    QDate FirstDay, LastDay;
    double Rate = 0, Limit = 0;
    double CreditRate = 0, CreditLimit = 0;
};

class TDM_Interests : public TDM_Read {
    Q_OBJECT
public:
    explicit TDM_Interests(QObject* owner = nullptr);

    void DM_FinEvCreate() override;
    QString GetCaption() override { return QString::fromUtf8("Úroky kont"); }
    QString GetListReportName() override { return QStringLiteral("KontUrok"); }
    void CreateTables() override;
    void OpenDatasets(bool enable) override;

    // Asks for the values (the settings dialog) and computes; the list is reopened also
    // after a failure. False when the dialog was cancelled.
    bool Run(QWidget* parent);
    // Shows the dialog; by default TIntrSettings (replaceable for tests).
    static std::function<bool(QWidget* parent, TInterestParams& params)> AskParams;

    void Compute(const TInterestParams& params);
    static constexpr int StepCount = 9;

    // The interest of one span of days at one balance (all in 1/10000 Kč), added to debit
    // and credit.
    void AddInterest(int days, qint64 balance);

private:
    void ComputeInterest(engine::Database& year, engine::Database& temp);
    QString MovementsSql(const QString& dateCondition) const;
    void Step(int position);

    QDate FirstDay, LastDay;
    qint64 Limit = 0, CreditLimit = 0;
    double DailyRate = 0, CreditDailyRate = 0;
    qint64 Debit = 0, Credit = 0;
    class TfrmWaiting* Waiting = nullptr;
};

// The layout of Uroky.
void CreateInterestTable(engine::Database& year);
