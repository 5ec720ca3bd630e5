#pragma once
// Aircraft counters: hours, starts, days in operation and aerobatic time of the airframe,
// engines and propellers, each from its initial value (DenikPoc) at its start date, grown
// by the daily sums of the aircraft's own-documentation flights. No widgets: callers show
// progress through the TCounterProgress callback.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace engine { class Engine; class Database; }

// kind = Zarazeni - 1
inline constexpr int CounterKindAerobatic = 14;
inline constexpr int CounterKindFlightDays = 15;

// kind 0 start with the total, 1 step with the position, 2 end
using TCounterProgress = std::function<void(int kind, int value, const QString& text)>;

// Minutes increased for aerobatics: method 0 from the whole time M, method 1 from the
// aerobatic time A; coefficient in percent, the half to the even integer. Other methods
// raise an error.
int AerobaticIncreasedMinutes(int minutes, int aerobaticMinutes, int coefficient, int method);

class TDM_LtdCounter;

// One aerobatic coefficient row (LtdAkrob).
struct TLtdAkrobRow {
    QDate StartDat, EndDat;
    int Koef = 0;
    int MetdNavys = 0;
};

// The dated coefficients of one aircraft and part (2 engine, 3 propeller), searched forward
// from the last row found.
class TDM_LtdAkrob {
public:
    void Load(engine::Database& db, const QString& registration, int part);
    // The rows read beforehand, in the order of their start dates.
    void Set(const QString& registration, const QList<TLtdAkrobRow>& rows);
    // The coefficient and method valid on the date; raises when none is.
    void Lookup(const QDate& date, int& coefficient, int& method);
    QString Registration;

private:
    QList<TLtdAkrobRow> Rows;
    int Current = 0;
};

// A counter's row as a counter reads it: DenikPoc with its kind's name, group and flag.
struct TLtdCounterRow {
    QString Nazev, KindName;
    std::optional<qint64> Starts, Hours;           // the initial values
    qint64 StartsCorrection = 0, HoursCorrection = 0; // an empty correction is none
    bool PocitatAkrob = false;
    int Kind = -1; // Zarazeni - 1
    int Druh = 0;
    bool OdGo = false;
    QDate StartDat;
    int Index = 0;
};

class TLtdCounter {
public:
    virtual ~TLtdCounter() = default;
    // The value; null when the aircraft has no such counter. Days before the start date add
    // nothing, so a counter that starts after the last flight reads its initial value.
    virtual QVariant GetValue() const;
    virtual void LoadInitialValue();
    // Starts and days as a number, empty without the counter; nothing for hours.
    virtual QString GetDisplayText() const { return {}; }
    // The first counter row of the kind (with the log flag: the first shown in the board log).
    virtual void InitByKind(const QString& registration, int kind, bool log);
    virtual void InitByIndex(const QString& registration, int index, const QString& caption);
    virtual bool IsStarts() const { return false; }

    // Whether a day fed now counts: active, and no day fed yet or the last one not before
    // the start date.
    bool Counts() const;

    QString Nazev, KindName, Caption, Registration;
    bool PocitatAkrob = false;
    int Kind = -1;
    int Index = 0;
    int Coefficient = 0, Method = 0; // last looked up
    bool OdGO = false;
    int Druh = 0;
    QDate LastDate;
    bool Fed = false;
    QDate StartDat;
    bool Active = false;
    qint64 Value = 0;

protected:
    friend class TLtdCounterList;
    TDM_LtdCounter* Module = nullptr;
    enum class TSelect { ByKind, ByIndex, Log } Select = TSelect::ByKind;
    int SelectValue = 0;
    void Init(const QString& registration);
    // Not fed, no value, inactive.
    void Reset(const QString& registration);
    // The row's initial value and settings: active.
    void Assign(const TLtdCounterRow& row);
    void RememberDate(const QDate& date);
};

class TLtdStartsCounter : public TLtdCounter {
public:
    QString GetDisplayText() const override;
    bool IsStarts() const override { return true; }
    virtual void AddStarts(int starts, const QDate& date);
};

class TLtdFlightDaysCounter : public TLtdStartsCounter {
public:
    void AddStarts(int starts, const QDate& date) override;
};

class TLtdHoursCounter : public TLtdCounter {
public:
    void AddMinutes(int minutes, int aerobaticMinutes, int aerobaticFlightMinutes, const QDate& date);
};

// The counters of one aircraft. Every list shares the one counter module of its engine;
// the module lives as long as any list uses it.
class TLtdCounterList {
public:
    explicit TLtdCounterList(engine::Engine* engine = nullptr);
    ~TLtdCounterList();
    TLtdCounterList(const TLtdCounterList&) = delete;
    TLtdCounterList& operator=(const TLtdCounterList&) = delete;

    void SetAircraft(const QString& registration);
    QString Aircraft() const { return Registration; }
    // The database the counter rows and coefficients are read from ("data" by default).
    void SetDatabase(const QString& databaseName);
    TLtdCounter* AddByKind(bool starts, int kind);
    TLtdCounter* AddByIndex(bool starts, int index, const QString& caption);
    // What AddByIndex makes of the aircraft's row of that index, from the row read beforehand
    // (null: the aircraft has no such row).
    TLtdCounter* AddRow(bool starts, int index, const QString& caption, const TLtdCounterRow* row);
    // The dated coefficients of the aircraft read beforehand (its engine's and propeller's),
    // instead of from the database.
    void SetCoefficients(const QList<TLtdAkrobRow>& engineRows, const QList<TLtdAkrobRow>& propellerRows);
    // The first starts or hours counter shown in the board log (VDeniku), whatever its kind.
    TLtdCounter* AddLogCounter(bool starts);
    void Feed(int starts, int minutes, int aerobaticMinutes, int aerobaticFlightMinutes, const QDate& date);
    QVariant GetValue(int position) const;
    int Count() const { return int(Items.size()); }
    TLtdCounter* At(int position) const { return Items.at(position).get(); }
    void Clear() { Items.clear(); }

private:
    std::shared_ptr<TDM_LtdCounter> Module;
    QString Registration, DatabaseName;
    std::vector<std::unique_ptr<TLtdCounter>> Items;
    void Use();
    TLtdCounter* Added(std::unique_ptr<TLtdCounter> c);
};

// The shared counter module: reads counter rows and the coefficients.
class TDM_LtdCounter {
public:
    explicit TDM_LtdCounter(engine::Engine* engine) : Engine(engine) {}
    // Points the module at a database and an aircraft (the coefficients are re-read on a change).
    void Use(const QString& databaseName, const QString& registration);
    engine::Database& Database() const;
    void Coefficient(int druh, const QDate& date, int& coefficient, int& method);
    // The coefficients of the current aircraft read beforehand.
    void SetCoefficients(const QList<TLtdAkrobRow>& engineRows, const QList<TLtdAkrobRow>& propellerRows);

    // The shared module of an engine (made on first use).
    static std::shared_ptr<TDM_LtdCounter> Acquire(engine::Engine* engine);
    static bool Exists(engine::Engine* engine);

    engine::Engine* Engine;
    QString DatabaseName = QStringLiteral("data");
    QString Registration;

private:
    TDM_LtdAkrob EngineCoefs, PropellerCoefs;
    bool CoefsLoaded = false;
};

// One daily sum of an aircraft's flights (a row of LetyLtdSum).
struct TLtdDaySum {
    QDate Datum;
    int Starts = 0, Minutes = 0, AerobaticMinutes = 0, AerobaticFlightMinutes = 0;
};

// The daily sums of own-documentation flights (Temp LetyLtdSum): one row per aircraft, date
// and aerobatic flag.
class TDM_LtdCountersActual {
public:
    explicit TDM_LtdCountersActual(engine::Engine* engine = nullptr) : Engine(engine) {}
    void SetDatabase(const QString& databaseName) { DatabaseName = databaseName; }
    // One aircraft, or all for an empty registration.
    void Prepare(const QString& registration = QString());
    // The daily sums of the list's aircraft, in date order.
    void FeedCounters(TLtdCounterList& list);
    // The daily sums of every aircraft in one read, each aircraft's in the order FeedCounters
    // feeds them.
    QHash<QString, QList<TLtdDaySum>> AllDaySums();
    static void Feed(TLtdCounterList& list, const QList<TLtdDaySum>& days);
    TCounterProgress OnProgress;

private:
    engine::Engine* Engine;
    QString DatabaseName = QStringLiteral("data");
};

// Builds every counter of an aircraft (DenikPoc rows in display order) into a list.
class TDM_LtdCountersInits {
public:
    explicit TDM_LtdCountersInits(engine::Engine* engine = nullptr) : Engine(engine) {}
    void SetAircraft(const QString& registration) { Registration = registration; }
    void SetDatabase(const QString& databaseName) { DatabaseName = databaseName; }
    void BuildCounters(TLtdCounterList& list);

private:
    engine::Engine* Engine;
    QString Registration;
    QString DatabaseName = QStringLiteral("data");
};

// Every counter of the aircraft computed over the year's flights (a fresh list, sums
// prepared for it alone).
void ComputeAircraftCounters(engine::Engine* engine, const QString& registration, TLtdCounterList& list);

// Index and Poradi for a new counter row of the aircraft: the largest + 1 (1 and 1 for none).
void NextCounterIndexAndOrder(engine::Database& db, const QString& registration, int& index, int& order);

// The counters of the new year (newDatabase) linked to a counter of the old year (ProvazatNa)
// take that counter's final reading (initial value, correction and the old year's flights
// from its start date) as their initial value. A counter whose reading cannot be computed
// keeps its value and is returned ("registration name"); a link to a counter the old year
// does not have, or a coefficient missing, raises before any counter is written. sumsReady: Temp LetyLtdSum already holds the old year's daily sums of
// every aircraft (the year closing's recompute has just made them).
QStringList TransferCounterStates(engine::Engine* engine, const QString& oldDatabase, const QString& oldYearName,
                                  const QString& newDatabase = QStringLiteral("data"), const TCounterProgress& progress = {},
                                  bool sumsReady = false);

// The year figures of the aircraft (Letadla LetosPStartu, LetosPHodin, LetosAkrobPHodin)
// from their own-documentation flights in the range (open bounds: all); one aircraft or all
// (empty). An aircraft without flights gets 0.
void UpdateFlightStats(engine::Engine* engine, const QString& databaseName, const QString& registration,
                       const QDate& from = {}, const QDate& to = {});

// What the aircraft consumed from stock per supply type (KNSKTypSpotr) from the issues ("SV")
// to their accounts in the range: the quantity to two places and per flight hour of the
// year figures (LetosPHodin; empty without flown time). One aircraft or all (empty); the
// rows of the others stay.
void UpdateStockConsumption(engine::Engine* engine, const QString& databaseName, const QString& registration,
                            const QDate& from = {}, const QDate& to = {});
