#pragma once
// Work hours: the parameter row, the periods of the year (one open at a time), the
// work-hours accounts recalculated from the work records, the yearly obligation of a
// member and the carry-over of obligations into a new year.
#include "core/Singelton_DM.h"
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace engine { class Database; class Engine; }
class TTableCopy;
class TDataSource;

// Progress of a long computation: kind 0 start (pos = maximum), 1 step (pos), 2 end.
using TJobsProgress = std::function<void(int kind, int pos, const QString& text)>;

class TDM_JobsParams : public QObject {
    Q_OBJECT
public:
    explicit TDM_JobsParams(QObject* owner = nullptr);
    ~TDM_JobsParams() override;
    engine::Engine* Engine = nullptr;
    TTableCopy* T_BHParametry;
    TDataSource* DS_BHParametry;
    int LastTermNumber = -1;

    void Open();
    void Close();
    int ReadLastTermNumber();
    int GetPeriodLength() const;
    void Post();
    bool CanModify() const;
    void CreateTables(engine::Database& year);
    // Year closing: all rows of BHParametry of "OldYear" into the year of "data".
    void TransferToNewYear();
};

class TDM_JobsTerms;

// The parameters each period keeps a copy of, and that copy taken from BHParametry's row
// (one sub-select per field, in the same order).
QStringList JobsTermParameterNames();
QString JobsTermParameterValues();

class TJobsTerm {
public:
    TJobsTerm(TDM_JobsTerms* owner, int number) : Owner(owner), Number(number) {}
    TDM_JobsTerms* Owner;
    int Number;
    QString HranOdmenJedn;
};

class TDM_JobsTerms : public TDM_Singelton {
    Q_OBJECT
public:
    explicit TDM_JobsTerms(QObject* owner = nullptr);
    ~TDM_JobsTerms() override;
    engine::Engine* Engine = nullptr;
    TTableCopy* T_BHObdobi;
    TDataSource* DS_BHObdobi;
    std::function<void(int term)> OnTermChange;
    TJobsProgress Progress;

    void EnsureOpen();
    void FindOpenTerm();
    // The period open in the year's table now (another computer may have moved it); -1
    // when none is open or the table cannot say which.
    int OpenTermNumber() const;
    int LastTermNumber();
    QStringList ListTerms();
    // The period viewed is the open one and was not chosen for viewing only.
    bool IsCurrentOpen() const;
    TJobsTerm* CurrentTerm() const { return Current.get(); }
    void SelectDefaultTerm();
    void SetCurrentTerm(int number);
    void NotifyTermChange();
    void OpenTerm(int number);
    void ClearOpenFlags();
    void CreateFirstTerm();
    void CreateTables(engine::Database& year);
    int GetPeriodLength();
    bool IsYearFull();
    // True when the date lies in the current accounting year; month gets the date's month.
    static bool IsDateInCurrentYear(const QDate& date, int& month);
    double ComputeObligation(double yearlyHours, const QDate& endDate, const QDate& startDate);
    // The same for a period length and a year.
    static double ComputeObligation(double yearlyHours, const QDate& endDate, const QDate& startDate, int length,
                                    int year);
    void CanChangeTerm(int number, bool allowChanges);
    void ChangeTerm(int number, bool allowChanges);

private:
    engine::Database& Db() const;
    void Locate(int number);
    mutable int OpenNumber = -1;
    bool Opened = false;
    bool ViewOnly = false;
    std::unique_ptr<TJobsTerm> Current;
};

// Recalculation of the open period's work-hours accounts from its work records.
class TDM_JobsActualAcc : public QObject {
    Q_OBJECT
public:
    explicit TDM_JobsActualAcc(QObject* owner = nullptr);
    engine::Engine* Engine = nullptr;
    QString DatabaseName = QStringLiteral("data");
    TJobsProgress Progress;
    QString Indx = QStringLiteral("%");
    QDate DateLimit = QDate(3000, 1, 1);
    QString ProgressText;
    int NullLimitCount = 0;

    void SetAccount(const QString& index);
    void SetDateLimit(const QDate& date) { DateLimit = date; }
    void ActualAll();

private:
    engine::Database& Db() const;
    void ActualAllSteps(engine::Database& db);
    void Step(int position);
};

// New year: the members' obligations from their rate types, nothing fulfilled yet.
class TDM_TransferJobsOblig : public QObject {
    Q_OBJECT
public:
    explicit TDM_TransferJobsOblig(QObject* owner = nullptr) : QObject(owner) {}
    engine::Engine* Engine = nullptr;
    QString DatabaseName = QStringLiteral("data");
    void Execute();
};
