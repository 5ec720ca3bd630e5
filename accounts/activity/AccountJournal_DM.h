#pragma once
// Statements of the selected accounts (":Temp:CEKontaVyb") over a date interval: the
// opening balance of the interval and every movement of it, credited to the bill of the
// selected account that is the movement account's transfer account. The work tables of
// "Temp" serve the activity window, the bills and the web export.
#include "accounts/activity/Actual_dm.h"
#include "platform/engine/TableDef.h"
#include <QDate>
#include <QStringList>
#include <functional>

// Opening balances of an interval: KontaOzn.Int_Stav_Poc = Stav_Poc + the movements up to
// the day before the start, Int_Dat_Od/Int_Dat_Do = the bounds. One transaction.
class TDM_ActualForInterval : public TDM_TransactionModule {
    Q_OBJECT
public:
    explicit TDM_ActualForInterval(QObject* owner = nullptr);
    QDate DateFrom, DateTo;                        // invalid: not set
    QString AccountIndex = QStringLiteral("%");   // a LIKE pattern
    TProgressReport Progress;
    void Execute();
};

class TDM_AccountJournal : public TDM_TransactionModule {
    Q_OBJECT
public:
    explicit TDM_AccountJournal(QObject* owner = nullptr);

    QDate DateFrom = QDate(1000, 1, 1), DateTo = QDate(3000, 1, 1);
    // Sets the bounds the interval has; the others keep 1.1.1000 and 1.1.3000.
    void SetInterval(const QDate& from, const QDate& to);
    bool NonBilledDocuments = false; // bank, cash, internal movements, stock marked "MimoFakt"
    bool NonBilledFlights = false;   // flights marked as internal tax documents
    bool Income = false;             // the movements that credit the account
    QStringList TextBefore, TextAfter;
    TProgressReport Progress;
    // When set, each header and line statement is handed over (name "FAKonta", "FALetKn",
    // "FAFinance", "FASKPohyb") with the layout of its table instead of being saved, and no
    // VAT sums are built; a statement the year has no sources for comes empty (no rows).
    std::function<void(const QString& sql, const engine::ParamList& params, const QString& name,
                       const QList<engine::FieldDef>& fields)>
        OnDataset;

    void Execute();

    // The statements (parameters :DateFrom, :DateTo, :NonBilledDocs, :NonBilledFlights,
    // :Income); empty when the year has none of their sources.
    QString HeaderSql() const;
    QString FlightLinesSql() const;
    QString FinanceLinesSql() const;
    QString StockLinesSql() const;

    // Layouts of the work tables.
    static void CreateBatchTable(engine::Database& temp);
    static void CreateSupplierTable(engine::Database& temp);

private:
    bool Has(const QString& table) const;
    bool HasField(const QString& table, const QString& field) const;
    void Step(int position);
};

// The activity of the selected accounts: interval opening balances (of the one selected
// account, or all), then the statements with every switch on.
class TDM_ActivityGenerator : public QObject {
    Q_OBJECT
public:
    explicit TDM_ActivityGenerator(QObject* owner = nullptr);
    engine::Engine* Engine = nullptr;
    QDate DateFrom, DateTo; // invalid: open
    TProgressReport Progress;
    decltype(TDM_AccountJournal::OnDataset) OnDataset;
    void Extract();
};

// The bills: statements without income, the batch's dates and the supplier from the
// machine settings.
class TDM_BillGenerator : public QObject {
    Q_OBJECT
public:
    explicit TDM_BillGenerator(QObject* owner = nullptr);
    engine::Engine* Engine = nullptr;
    QDate DateFrom, DateTo;
    bool NonBilledDocuments = false, NonBilledFlights = false, Income = false;
    QStringList TextBefore, TextAfter;
    QDate IssueDate, DueDate, TaxableSupplyDate;
    TProgressReport Progress;
    // The supplier's organisation, street, city, post code, company and tax number; by
    // default from the machine settings.
    std::function<QStringList()> SupplierValues;
    void Execute();
};
