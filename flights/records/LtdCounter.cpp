/*
 * Keeps the running values of an aircraft's counters (starts, flight days, minutes flown) and
 * carries them over into a new year's database. A counter takes its initial value and start date
 * from a DenikPoc row and is then fed daily sums in date order; an hours counter may add an
 * aerobatic increase to them. The sums are grouped from both flight books into a table of the Temp
 * database, so Prepare has to run before they are read. Lists on one engine share a module holding
 * the current database, aircraft and coefficients, so they select their own aircraft again before
 * using it. The closing functions store flight totals and stock consumption.
 */
#include "flights/records/LtdCounter.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "framework/TransferAdded_DM.h"
#include "flights/records/TechRecTexts.h"
#include "platform/engine/Engine.h"
#include <QMap>
#include <array>
#include <cmath>
#include <map>

namespace {
engine::Engine& CounterEngine(engine::Engine* e) { return e ? *e : engine::Engine::Default(); }

// n / 100 to the nearest integer, the half to the even one (n >= 0 in practice).
int CounterDivRoundEven(qint64 n)
{
    // C++ division cuts towards zero, so a negative n leaves a negative remainder. The correction
    // below turns the pair into a floor and a remainder of 0 to 99: -150 gives q = -1, r = -50,
    // then q = -2, r = 50, and the result is -2.
    qint64 q = n / 100, r = n % 100;
    if (r < 0) {
        r += 100;
        --q;
    }
    // An exact half goes up only from an odd quotient: 250 stays at 2, 350 becomes 4, and 251
    // becomes 3 because its remainder is over 50.
    if (r > 50 || (r == 50 && (q & 1))) ++q;
    return int(q);
}

// The map holds weak pointers, so it does not keep a module alive; the lists do, and an entry may
// outlive its module as an expired pointer. The key is the pointer as passed, null included.
std::map<engine::Engine*, std::weak_ptr<TDM_LtdCounter>>& CounterModules()
{
    static std::map<engine::Engine*, std::weak_ptr<TDM_LtdCounter>> modules;
    return modules;
}

// The SQL texts below spell this table name out, so the constant and the queries have to change
// together.
const char* const CounterDaySumsTable = "LetyLtdSum";

// A coefficient row from these columns on.
const char* const AkrobRowColumns = "StartDat, EndDat, Koef, MetdNavys";
// The fields are read by position, so their order must follow AkrobRowColumns; "at" lets a query
// put its own columns in front. A NULL end date becomes an invalid QDate, which Lookup takes as
// open-ended.
TLtdAkrobRow ReadAkrobRow(const engine::Cursor& c, int at)
{
    return {c.Date(at), c.IsNull(at + 1) ? QDate() : c.Date(at + 1), c.IsNull(at + 2) ? 0 : int(c.Int(at + 2)),
            c.IsNull(at + 3) ? 0 : int(c.Int(at + 3))};
}

// A counter row from these columns on (DenikPoc D joined with its kind DenZaraz Z).
const char* const CounterRowColumns = "D.Nazev, Z.Nazev, D.PStartu, D.PStartuKor, D.PHodin, D.PHodinKor, D.PocitatAkrob, "
                                      "D.Zarazeni, Z.Druh, Z.OdGo, D.StartDat, D.\"Index\"";
// Reads by position in the order of CounterRowColumns. The joined kind may be missing, so its
// columns get neutral values: no name is an empty kind, Druh 0 brings no aerobatic increase.
TLtdCounterRow ReadCounterRow(const engine::Cursor& c, int at)
{
    TLtdCounterRow r;
    r.Nazev = c.Text(at);
    r.KindName = c.Text(at + 1);
    // Starts, like Hours below, stays unset on NULL instead of becoming 0: AddRow tells by it
    // whether the row has a counter of that sort at all, and 0 is a proper initial value.
    if (!c.IsNull(at + 2)) r.Starts = c.Int(at + 2);
    r.StartsCorrection = c.IsNull(at + 3) ? 0 : c.Int(at + 3);
    if (!c.IsNull(at + 4)) r.Hours = c.Int(at + 4);
    r.HoursCorrection = c.IsNull(at + 5) ? 0 : c.Int(at + 5);
    r.PocitatAkrob = !c.IsNull(at + 6) && c.Bool(at + 6);
    // Zarazeni is the one-based Index of DenZaraz while Kind counts from zero: a stored 3 gives
    // Kind 2, and a counter without a kind gives -1. The queries by kind add the 1 back.
    r.Kind = c.IsNull(at + 7) ? -1 : int(c.Int(at + 7)) - 1;
    r.Druh = c.IsNull(at + 8) ? 0 : int(c.Int(at + 8));
    r.OdGo = !c.IsNull(at + 9) && c.Bool(at + 9);
    r.StartDat = c.IsNull(at + 10) ? QDate() : c.Date(at + 10);
    r.Index = int(c.Int(at + 11));
    return r;
}

// A daily sum from these columns on (LetyLtdSum).
const char* const DaySumColumns = "Datum, PStartu, PHodin, PHodinAkrob, PHodinAkrobDrak";
TLtdDaySum ReadDaySum(const engine::Cursor& c, int at)
{
    return {c.Date(at), int(c.Int(at + 1)), int(c.Int(at + 2)), int(c.Int(at + 3)), int(c.Int(at + 4))};
}

void FeedDay(TLtdCounterList& list, const TLtdDaySum& d)
{
    list.Feed(d.Starts, d.Minutes, d.AerobaticMinutes, d.AerobaticFlightMinutes, d.Datum);
}

// A counter of the kind the list adds.
std::unique_ptr<TLtdCounter> NewCounter(bool starts, bool flightDays)
{
    // The hours test comes first, so the flight days flag matters for starts counters only.
    if (!starts) return std::make_unique<TLtdHoursCounter>();
    if (flightDays) return std::make_unique<TLtdFlightDaysCounter>();
    return std::make_unique<TLtdStartsCounter>();
}
} // namespace

// Method 0 takes the percentage from the whole flight time, method 1 from the aerobatic minutes
// alone. With 60 minutes, 20 of them aerobatic, and coefficient 50, method 0 gives 60 + 30 = 90
// and method 1 gives 60 + 10 = 70. The added 1 lifts an exact half: 5 minutes at 50 make 251, so 3
// is added and not 2.
int AerobaticIncreasedMinutes(int minutes, int aerobaticMinutes, int coefficient, int method)
{
    // M x C / 100 + 0.01 and (A x C + 1) / 100 are both (n + 1) / 100 with an integer n
    switch (method) {
    // The product is formed in 64 bits so that large sums of minutes cannot overflow before the
    // division.
    case 0: return minutes + CounterDivRoundEven(qint64(minutes) * coefficient + 1);
    case 1: return minutes + CounterDivRoundEven(qint64(aerobaticMinutes) * coefficient + 1);
    default: throw Exception(Format(QString::fromUtf8(SAerobaticsMethodUnknown), method));
    }
}

// ---------------------------------------------------------------------------------------
// Coefficients

void TDM_LtdAkrob::Load(engine::Database& db, const QString& registration, int part)
{
    Registration = registration;
    Rows.clear();
    Current = 0;
    // A database without the table is no error here; the rows stay empty, and only a Lookup that
    // really needs a coefficient throws.
    if (!db.TableExists(QStringLiteral("LtdAkrob"))) return;
    engine::Cursor c = db.Query(QStringLiteral("SELECT ") + QLatin1String(AkrobRowColumns) +
                                    QStringLiteral(" FROM LtdAkrob WHERE Imatrikulace = :Imatrikulace AND Agregat = :Agregat "
                                                   "ORDER BY StartDat"),
                                {{QStringLiteral("Imatrikulace"), registration}, {QStringLiteral("Agregat"), part}});
    while (c.Next()) Rows.append(ReadAkrobRow(c, 0));
}

// Takes the rows as given, so the caller must pass them in StartDat order, as Load reads them;
// Lookup moves forward through them.
void TDM_LtdAkrob::Set(const QString& registration, const QList<TLtdAkrobRow>& rows)
{
    Registration = registration;
    Rows = rows;
    Current = 0;
}

void TDM_LtdAkrob::Lookup(const QDate& date, int& coefficient, int& method)
{
    // Both end dates belong to the period. A row without a start date never applies, one without
    // an end date applies from its start on.
    const auto valid = [&](const TLtdAkrobRow& r) {
        return r.StartDat.isValid() && r.StartDat <= date && (!r.EndDat.isValid() || date <= r.EndDat);
    };
    // days come in date order; a date before the current row starts the search again
    if (Current < Rows.size() && date < Rows[Current].StartDat) Current = 0;
    while (Current < Rows.size() && !valid(Rows[Current])) ++Current;
    // The position goes back to the start before the throw, so a later call with another date
    // searches all rows again. The output arguments are left as they were.
    if (Current >= Rows.size()) {
        Current = 0;
        throw Exception(Format(QString::fromUtf8(SAerobaticsCoefMissing), Registration, date.toString(QStringLiteral("d.M.yyyy"))));
    }
    // Current stays on the row found, so the following days of the same period are answered
    // without a search. With periods from 1 January to 31 March and from 1 April on, 5 April moves
    // to the second row, and a later call for 2 March starts over from the first.
    coefficient = Rows[Current].Koef;
    method = Rows[Current].MetdNavys;
}

// ---------------------------------------------------------------------------------------
// The counter module

std::shared_ptr<TDM_LtdCounter> TDM_LtdCounter::Acquire(engine::Engine* engine)
{
    auto& modules = CounterModules();
    // Only a module still held by someone is shared. Once its last holder is gone the lock fails,
    // and a fresh module without aircraft or coefficients takes its place in the map.
    if (auto m = modules[engine].lock()) return m;
    auto m = std::make_shared<TDM_LtdCounter>(engine);
    modules[engine] = m;
    return m;
}

bool TDM_LtdCounter::Exists(engine::Engine* engine)
{
    auto& modules = CounterModules();
    // Uses find and not the index operator, so that merely asking does not add an entry to the
    // map.
    const auto it = modules.find(engine);
    return it != modules.end() && !it->second.expired();
}

engine::Database& TDM_LtdCounter::Database() const { return CounterEngine(Engine).GetDatabase(DatabaseName); }

void TDM_LtdCounter::Use(const QString& databaseName, const QString& registration)
{
    const QString db = databaseName.isEmpty() ? QStringLiteral("data") : databaseName;
    // Selecting the same pair again costs nothing and keeps the loaded coefficients, which matters
    // because the lists call this before every feed. The database name is compared without regard
    // to case, the registration exactly.
    if (db.compare(DatabaseName, Qt::CaseInsensitive) == 0 && registration == Registration) return;
    DatabaseName = db;
    Registration = registration;
    // Coefficients belong to one aircraft in one database, so a change of either discards them,
    // also those handed over by SetCoefficients. The new ones are read at the first request.
    CoefsLoaded = false;
}

void TDM_LtdCounter::Coefficient(int druh, const QDate& date, int& coefficient, int& method)
{
    // Loading waits until a coefficient is needed, so an aircraft without increased counters never
    // causes the two queries. Agregat 2 holds the engine rows and 3 the propeller rows; Druh 2 and
    // 4 use the former, and the 3 and 5 that AddMinutes lets through use the latter.
    if (!CoefsLoaded) {
        EngineCoefs.Load(Database(), Registration, 2);
        PropellerCoefs.Load(Database(), Registration, 3);
        CoefsLoaded = true;
    }
    (druh == 2 || druh == 4 ? EngineCoefs : PropellerCoefs).Lookup(date, coefficient, method);
}

void TDM_LtdCounter::SetCoefficients(const QList<TLtdAkrobRow>& engineRows, const QList<TLtdAkrobRow>& propellerRows)
{
    EngineCoefs.Set(Registration, engineRows);
    PropellerCoefs.Set(Registration, propellerRows);
    // Marks the rows as loaded even when both lists are empty, so LtdAkrob is not queried until
    // Use switches to another aircraft or database.
    CoefsLoaded = true;
}

// ---------------------------------------------------------------------------------------
// Counters

QVariant TLtdCounter::GetValue() const
{
    // days before the start date add nothing: the reading is then the initial value
    if (!Active) return {};
    // An inactive counter has returned a null value above, which callers can tell from a real
    // reading of 0.
    return Value;
}

// Judges the day last remembered, so RememberDate has to come before it. The start date itself
// counts: with a start on 1 May, 30 April adds nothing and 1 May does. Without a start date, each
// day counts.
bool TLtdCounter::Counts() const { return Active && (!Fed || !StartDat.isValid() || LastDate >= StartDat); }

void TLtdCounter::RememberDate(const QDate& date)
{
    LastDate = date;
    Fed = true;
}

// Clears the reading but leaves kind, caption and selection alone, because the InitBy methods and
// AddRow set these before calling it.
void TLtdCounter::Reset(const QString& registration)
{
    Registration = registration;
    Fed = false;
    LastDate = QDate();
    Value = 0;
    Active = false;
}

void TLtdCounter::Init(const QString& registration)
{
    Reset(registration);
    try {
        LoadInitialValue();
    } catch (const ECounterNotValid&) {
        // A counter that is not set up stays in the list as inactive, so the positions of the
        // others hold. When it was chosen by kind or as the log counter, it still gets its kind's
        // name for display; one chosen by index already has its caption.
        Active = false;
        if (Select != TSelect::ByIndex) {
            engine::Cursor c = Module->Database().Query(QStringLiteral("SELECT Nazev FROM DenZaraz WHERE \"Index\" = :n"),
                                                        {{QStringLiteral("n"), Kind + 1}});
            if (!c.Next()) throw Exception(QString::fromUtf8(SHoursKindUnknown));
            Nazev = KindName = c.Text(0);
        }
    }
}

// Kind is set before Init because the fallback there looks the name up by it. When a row is found,
// Assign replaces it with the row's own kind.
void TLtdCounter::InitByKind(const QString& registration, int kind, bool log)
{
    Kind = kind;
    Select = log ? TSelect::Log : TSelect::ByKind;
    SelectValue = kind;
    Init(registration);
}

void TLtdCounter::InitByIndex(const QString& registration, int index, const QString& caption)
{
    Index = index;
    Caption = caption;
    Select = TSelect::ByIndex;
    SelectValue = index;
    Init(registration);
}

void TLtdCounter::LoadInitialValue()
{
    QString where;
    switch (Select) {
    // The selection by kind or index binds :n, the log selection has no such parameter; the
    // parameter list of the query below makes the same distinction and must stay in step.
    case TSelect::ByKind: where = QStringLiteral("(D.Zarazeni = :n) AND "); break;
    case TSelect::ByIndex: where = QStringLiteral("(D.\"Index\" = :n) AND "); break;
    case TSelect::Log: where = QStringLiteral("(D.VDeniku = 'T') AND "); break;
    }
    where += IsStarts() ? QStringLiteral("(D.PStartu IS NOT NULL) AND ") : QStringLiteral("(D.PHodin IS NOT NULL) AND ");
    engine::Cursor c = Module->Database().Query(
        QStringLiteral("SELECT ") + QLatin1String(CounterRowColumns) +
            QStringLiteral(" FROM DenikPoc D LEFT OUTER JOIN DenZaraz Z ON (Z.\"Index\" = D.Zarazeni) WHERE ") + where +
            QStringLiteral("(D.Imatrikulace = :Imatrikulace) ORDER BY D.Poradi, D.\"Index\""),
        Select == TSelect::Log
            ? engine::ParamList{{QStringLiteral("Imatrikulace"), Registration}}
            : engine::ParamList{{QStringLiteral("n"), Select == TSelect::ByIndex ? SelectValue : SelectValue + 1},
                                {QStringLiteral("Imatrikulace"), Registration}});
    // Several rows may match a kind or the log flag; the first by Poradi, then by Index, is taken.
    // No row at all is the case that Init turns into an inactive counter.
    if (!c.Next()) throw ECounterNotValid(QString::fromUtf8(SCounterNotSet));
    Assign(ReadCounterRow(c, 0));
}

void TLtdCounter::Assign(const TLtdCounterRow& row)
{
    Nazev = row.Nazev;
    KindName = row.KindName;
    // The reading starts from the stored value plus its correction: 1200 with a correction of -30
    // starts at 1170. A missing value counts as 0.
    Value = IsStarts() ? row.Starts.value_or(0) + row.StartsCorrection : row.Hours.value_or(0) + row.HoursCorrection;
    PocitatAkrob = row.PocitatAkrob;
    Kind = row.Kind;
    Druh = row.Druh;
    OdGO = row.OdGo;
    StartDat = row.StartDat;
    Index = row.Index;
    // Set last, when the row is complete; until then Feed skips the counter and GetValue returns
    // null.
    Active = true;
}

QString TLtdStartsCounter::GetDisplayText() const
{
    const QVariant v = GetValue();
    // An inactive counter shows an empty text and not 0.
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

void TLtdStartsCounter::AddStarts(int starts, const QDate& date)
{
    RememberDate(date);
    if (Counts()) Value += starts;
}

void TLtdFlightDaysCounter::AddStarts(int, const QDate& date)
{
    // Must be worked out before RememberDate overwrites LastDate. A day with both ordinary and
    // aerobatic flights arrives as two rows of one date and still adds 1, provided the two rows
    // follow each other. The number of starts plays no part.
    const bool newDay = !Fed || date != LastDate;
    RememberDate(date);
    if (Counts() && newDay) Value += 1;
}

void TLtdHoursCounter::AddMinutes(int minutes, int aerobaticMinutes, int aerobaticFlightMinutes, const QDate& date)
{
    RememberDate(date);
    if (!Counts()) return;
    // This kind adds the whole time of the flights flagged as aerobatic, not the aerobatic
    // minutes, and no coefficient applies to it.
    if (Kind == CounterKindAerobatic) {
        Value += aerobaticFlightMinutes;
        return;
    }
    // The coefficient is asked for only when all conditions hold, because Lookup throws if no
    // period covers the day. Days without aerobatics therefore need no coefficient rows.
    const bool increases = PocitatAkrob && aerobaticMinutes > 0 && (Druh >= 2 && Druh <= 5);
    if (!increases) {
        Value += minutes;
        return;
    }
    // Coefficient and Method are fields, so the counter keeps the pair last used after the call.
    Module->Coefficient(Druh, date, Coefficient, Method);
    Value += AerobaticIncreasedMinutes(minutes, aerobaticMinutes, Coefficient, Method);
}

// ---------------------------------------------------------------------------------------
// The list

TLtdCounterList::TLtdCounterList(engine::Engine* engine)
    : Module(TDM_LtdCounter::Acquire(engine)), DatabaseName(QStringLiteral("data"))
{
}

TLtdCounterList::~TLtdCounterList() = default;

void TLtdCounterList::SetAircraft(const QString& registration)
{
    Registration = registration;
    Use();
}

// Neither this nor SetAircraft reloads counters already in the list, so both have to be called
// before counters are added.
void TLtdCounterList::SetDatabase(const QString& databaseName)
{
    DatabaseName = databaseName;
    Use();
}

// Another list on the same engine may have switched the shared module in the meantime, so the
// methods that query or feed call this first.
void TLtdCounterList::Use() { Module->Use(DatabaseName, Registration); }

TLtdCounter* TLtdCounterList::Added(std::unique_ptr<TLtdCounter> c)
{
    // The module must be in place before any InitBy call, since the initial value is read through
    // it. The list owns the counter; the pointer returned is for use only, and stays valid when
    // more counters are added because the list stores pointers.
    c->Module = Module.get();
    Items.push_back(std::move(c));
    return Items.back().get();
}

TLtdCounter* TLtdCounterList::AddByKind(bool starts, int kind)
{
    Use();
    TLtdCounter* added = Added(NewCounter(starts, kind == CounterKindFlightDays));
    added->InitByKind(Registration, kind, false);
    return added;
}

TLtdCounter* TLtdCounterList::AddLogCounter(bool starts)
{
    Use();
    std::unique_ptr<TLtdCounter> c;
    // The log counter is never made a flight days counter, since its row, and with it its kind, is
    // known only after the object exists.
    if (starts) c = std::make_unique<TLtdStartsCounter>();
    else c = std::make_unique<TLtdHoursCounter>();
    TLtdCounter* added = Added(std::move(c));
    // The kind 0 does not select the row here; it only gives the name looked up when the aircraft
    // has no log counter.
    added->InitByKind(Registration, 0, true);
    return added;
}

TLtdCounter* TLtdCounterList::AddByIndex(bool starts, int index, const QString& caption)
{
    Use();
    bool days = false;
    if (starts) {
        // The class of the counter has to be chosen before its row is loaded, so the kind is
        // fetched by a query of its own. An unknown index or a missing kind gives a plain starts
        // counter.
        engine::Cursor k = Module->Database().Query(
            QStringLiteral("SELECT Zarazeni FROM DenikPoc WHERE Imatrikulace = :Imatrikulace AND \"Index\" = :n"),
            {{QStringLiteral("Imatrikulace"), Registration}, {QStringLiteral("n"), index}});
        days = k.Next() && !k.IsNull(0) && k.Int(0) - 1 == CounterKindFlightDays;
    }
    TLtdCounter* added = Added(NewCounter(starts, days));
    added->InitByIndex(Registration, index, caption);
    return added;
}

// Does what AddByIndex does but from a row already read, without any query, which suits work over
// many aircraft. A null row is allowed and leaves the counter inactive.
TLtdCounter* TLtdCounterList::AddRow(bool starts, int index, const QString& caption, const TLtdCounterRow* row)
{
    Use();
    TLtdCounter* added = Added(NewCounter(starts, starts && row && row->Kind == CounterKindFlightDays));
    added->Index = index;
    added->Caption = caption;
    added->Select = TLtdCounter::TSelect::ByIndex;
    added->SelectValue = index;
    // Has to precede Assign, as it would otherwise wipe the value just taken from the row.
    added->Reset(Registration);
    // the row without the counter's value: inactive, as InitByIndex leaves it
    if (row && (starts ? row->Starts : row->Hours)) added->Assign(*row);
    return added;
}

void TLtdCounterList::SetCoefficients(const QList<TLtdAkrobRow>& engineRows, const QList<TLtdAkrobRow>& propellerRows)
{
    // Selects the aircraft first, because switching the module afterwards would drop the rows just
    // given. They last until the shared module is switched to another aircraft or database.
    Use();
    Module->SetCoefficients(engineRows, propellerRows);
}

// Takes one daily sum at a time, in date order with the rows of one date together; flight days
// counters and the search for coefficients rely on that. Feeding the same days twice adds them
// twice.
void TLtdCounterList::Feed(int starts, int minutes, int aerobaticMinutes, int aerobaticFlightMinutes, const QDate& date)
{
    Use();
    for (const auto& c : Items) {
        if (!c->Active) continue;
        if (auto* s = dynamic_cast<TLtdStartsCounter*>(c.get())) s->AddStarts(starts, date);
        else if (auto* h = dynamic_cast<TLtdHoursCounter*>(c.get()))
            h->AddMinutes(minutes, aerobaticMinutes, aerobaticFlightMinutes, date);
    }
}

// Positions follow the order in which counters were added, inactive ones included.
QVariant TLtdCounterList::GetValue(int position) const { return Items.at(position)->GetValue(); }

// ---------------------------------------------------------------------------------------
// Daily sums

void TDM_LtdCountersActual::Prepare(const QString& registration)
{
    const QString text = QString::fromUtf8(SAircraftHoursPrepareProgress);
    if (OnProgress) OnProgress(0, 5, text);
    // The destructor reports phase 2 on every way out, also when a query throws, so a progress
    // display is closed in any case.
    struct TEnd { const TCounterProgress& p; ~TEnd() { if (p) p(2, 0, QString()); } } end{OnProgress};
    engine::Engine& eng = CounterEngine(Engine);
    engine::Database& temp = eng.GetDatabase(QStringLiteral("Temp"));
    engine::Database& db = eng.GetDatabase(DatabaseName);
    const QString table = QString::fromLatin1(CounterDaySumsTable);
    using engine::FieldDef;
    using engine::FieldType;
    engine::TableDef def;
    def.Name = table;
    def.Fields = {FieldDef(QStringLiteral("Imatrikulace"), FieldType::String, 5), FieldDef(QStringLiteral("Datum"), FieldType::Date),
                  FieldDef(QStringLiteral("AkrobLetInt"), FieldType::Integer), FieldDef(QStringLiteral("PStartu"), FieldType::Integer),
                  FieldDef(QStringLiteral("PHodin"), FieldType::Integer), FieldDef(QStringLiteral("PHodinAkrob"), FieldType::Integer),
                  FieldDef(QStringLiteral("PHodinAkrobDrak"), FieldType::Integer)};
    // One row per aircraft, day and aerobatic flag, so at most two rows for a day.
    def.PrimaryKey = {QStringLiteral("Imatrikulace"), QStringLiteral("Datum"), QStringLiteral("AkrobLetInt")};
    temp.RenewTable(def);
    if (OnProgress) OnProgress(1, 2, text);
    int step = 2;
    const QString like = registration.isEmpty() ? QStringLiteral("%") : registration;
    for (const char* book : {"PlKn", "MoKn"}) {
        // Counted before the table test, so the glider book is step 3 and the motor book step 4
        // even when one of them does not exist.
        ++step;
        if (!db.TableExists(QString::fromLatin1(book))) continue;
        // PHodinAkrob sums the aerobatic minutes, PHodinAkrobDrak the full time of flights flagged
        // as aerobatic. One flagged flight of 40 minutes with 15 of aerobatics gives PHodin 40,
        // PHodinAkrob 15 and PHodinAkrobDrak 40. NULL amounts count as 0, and rows without a date
        // are left out.
        db.Exec(QStringLiteral("INSERT INTO :Temp:LetyLtdSum (Imatrikulace, Datum, AkrobLetInt, PStartu, PHodin, PHodinAkrob, "
                               "PHodinAkrobDrak) SELECT K.Imatrikulace, K.Datum, "
                               "CASE WHEN K.AkrobLet = 'T' THEN 1 ELSE 0 END, "
                               "CAST(SUM(COALESCE(K.PocStartu, 0)) AS INTEGER), CAST(SUM(COALESCE(K.CasLetu, 0)) AS INTEGER), "
                               "CAST(SUM(COALESCE(K.AkrobDoba, 0)) AS INTEGER), "
                               "CAST(SUM(CASE WHEN K.AkrobLet = 'T' THEN COALESCE(K.CasLetu, 0) ELSE 0 END) AS INTEGER) "
                               "FROM ")
                    + QString::fromLatin1(book)
                    // every row is read anyway (LIKE takes no index): the conditions and the
                    // grouping are written so that the planner scans the book rather than
                    // walk an index and fetch each row
                    + QStringLiteral(" K WHERE (K.VztahKLetadlu IN (0, 2) OR K.AktVlastniDokument = 'T') "
                                     "AND K.Imatrikulace LIKE :Imatrikulace AND CASE WHEN K.Datum IS NULL THEN 0 ELSE 1 END = 1 "
                                     "GROUP BY CASE WHEN K.AkrobLet = 'T' THEN 1 ELSE 0 END, K.Datum, K.Imatrikulace"),
                {{QStringLiteral("Imatrikulace"), like}});
        if (OnProgress) OnProgress(1, step, text);
    }
    if (OnProgress) OnProgress(1, 5, text);
}

void TDM_LtdCountersActual::FeedCounters(TLtdCounterList& list)
{
    engine::Database& temp = CounterEngine(Engine).GetDatabase(QStringLiteral("Temp"));
    // The order is part of the contract with Feed: ascending dates, and the two rows of a day next
    // to each other. Only the list's own aircraft is read, so Prepare must have covered it.
    engine::Cursor c = temp.Query(QStringLiteral("SELECT ") + QLatin1String(DaySumColumns) +
                                      QStringLiteral(" FROM LetyLtdSum WHERE Imatrikulace = :Imatrikulace ORDER BY Datum, AkrobLetInt"),
                                  {{QStringLiteral("Imatrikulace"), list.Aircraft()}});
    while (c.Next()) FeedDay(list, ReadDaySum(c, 0));
}

QHash<QString, QList<TLtdDaySum>> TDM_LtdCountersActual::AllDaySums()
{
    engine::Database& temp = CounterEngine(Engine).GetDatabase(QStringLiteral("Temp"));
    engine::Cursor c = temp.Query(QStringLiteral("SELECT Imatrikulace, ") + QLatin1String(DaySumColumns) +
                                  QStringLiteral(" FROM LetyLtdSum ORDER BY Imatrikulace, Datum, AkrobLetInt"));
    // The query's order carries over into each list, so an aircraft's days can be fed just as they
    // are. An aircraft without flights has no entry.
    QHash<QString, QList<TLtdDaySum>> out;
    while (c.Next()) out[c.Text(0)].append(ReadDaySum(c, 1));
    return out;
}

void TDM_LtdCountersActual::Feed(TLtdCounterList& list, const QList<TLtdDaySum>& days)
{
    for (const TLtdDaySum& d : days) FeedDay(list, d);
}

// ---------------------------------------------------------------------------------------
// All counters of an aircraft

void TDM_LtdCountersInits::BuildCounters(TLtdCounterList& list)
{
    engine::Database& db = CounterEngine(Engine).GetDatabase(DatabaseName);
    // The rows are collected first and the cursor is closed with its block, because AddByIndex
    // runs queries of its own on the same database.
    QList<std::tuple<bool, int, QString>> rows;
    {
        engine::Cursor c = db.Query(QStringLiteral("SELECT D.\"Index\", D.PStartu, D.Nazev FROM DenikPoc D "
                                                   "LEFT OUTER JOIN DenZaraz Z ON (Z.\"Index\" = D.Zarazeni) "
                                                   "WHERE D.Imatrikulace = :Imatrikulace ORDER BY D.Poradi, D.\"Index\""),
                                    {{QStringLiteral("Imatrikulace"), Registration}});
        while (c.Next()) rows.append({!c.IsNull(1), int(c.Int(0)), c.Text(2)});
    }
    list.SetAircraft(Registration);
    for (const auto& [starts, index, name] : rows) list.AddByIndex(starts, index, name);
}

void ComputeAircraftCounters(engine::Engine* engine, const QString& registration, TLtdCounterList& list)
{
    TDM_LtdCountersInits inits(engine);
    inits.SetAircraft(registration);
    // The counters must exist before the sums are fed, as Feed reaches only those already in the
    // list.
    inits.BuildCounters(list);
    TDM_LtdCountersActual sums(engine);
    sums.Prepare(registration);
    sums.FeedCounters(list);
}

void NextCounterIndexAndOrder(engine::Database& db, const QString& registration, int& index, int& order)
{
    engine::Cursor c = db.Query(QStringLiteral("SELECT MAX(D.\"Index\"), MAX(D.Poradi) FROM DenikPoc D "
                                               "WHERE D.Imatrikulace = :Imatrikulace"),
                                {{QStringLiteral("Imatrikulace"), registration}});
    // MAX over no rows yields NULL, so the first counter of an aircraft gets 1 and 1. With a
    // highest Index of 7 and a highest Poradi of 4 the result is 8 and 5; gaps left by deleted
    // rows are not filled.
    index = order = 1;
    if (!c.Next()) return;
    if (!c.IsNull(0)) index = int(c.Int(0)) + 1;
    if (!c.IsNull(1)) order = int(c.Int(1)) + 1;
}

namespace {
// Starts decides whether Value goes to PStartu or to PHodin.
struct TCounterState {
    QString Reg;
    int Index;
    bool Starts;
    qint64 Value;
};

// The new initial values in one statement per 500 counters: each counter's row is matched to
// its values' row (registration, index, starts, hours; the columns that VALUES names alike
// in both storages).
void WriteCounterStates(engine::Database& db, const QList<TCounterState>& states)
{
    // Each counter binds four parameters, so a statement carries at most 2000. With 1200 counters
    // the statements take 500, 500 and 200; an empty list sends none.
    constexpr qsizetype chunk = 500;
    for (qsizetype first = 0; first < states.size(); first += chunk) {
        QStringList rows;
        engine::ParamList params;
        for (qsizetype i = first; i < std::min(first + chunk, states.size()); ++i) {
            const TCounterState& s = states[i];
            // Parameter names are numbered from 0 within each statement, not through the whole
            // list.
            const QString n = QString::number(i - first);
            rows << QStringLiteral("(:r%1, :i%1, :s%1, :h%1)").arg(n);
            // The column that does not belong to the counter is bound as NULL, and COALESCE in the
            // UPDATE then keeps what the row already has there.
            params << engine::Param{QStringLiteral("r") + n, s.Reg} << engine::Param{QStringLiteral("i") + n, s.Index}
                   << engine::Param{QStringLiteral("s") + n, s.Starts ? QVariant(s.Value) : QVariant()}
                   << engine::Param{QStringLiteral("h") + n, s.Starts ? QVariant() : QVariant(s.Value)};
        }
        // the server types the values' columns as text
        db.Exec(QStringLiteral("UPDATE DenikPoc SET PStartu = COALESCE(CAST(n.column3 AS INTEGER), PStartu), "
                               "PHodin = COALESCE(CAST(n.column4 AS INTEGER), PHodin) FROM (VALUES ") +
                    rows.join(QStringLiteral(", ")) +
                    QStringLiteral(") AS n WHERE DenikPoc.Imatrikulace = n.column1 "
                                   "AND DenikPoc.\"Index\" = CAST(n.column2 AS INTEGER)"),
                params);
    }
}
} // namespace

// Replays the old year's days over the old counters and stores the final readings as initial
// values of the new year's rows linked to them by ProvazatNa. Returns registration and name of the
// counters that gave no reading; their rows stay unchanged. With sumsReady the caller vouches that
// LetyLtdSum already holds the old year's sums.
QStringList TransferCounterStates(engine::Engine* engine, const QString& oldDatabase, const QString& oldYearName,
                                  const QString& newDatabase, const TCounterProgress& progress, bool sumsReady)
{
    engine::Engine& eng = CounterEngine(engine);
    engine::Database& db = eng.GetDatabase(newDatabase);
    engine::Database& old = eng.GetDatabase(oldDatabase);
    TDM_LtdCountersActual sums(engine);
    sums.SetDatabase(oldDatabase);
    if (!sumsReady) sums.Prepare();
    struct TRow { QString Reg, Name; int Index, Link; bool Starts; };
    QList<TRow> rows;
    {
        // The order by registration is needed by the main loop, which takes each run of equal
        // registrations as one aircraft. ProPStartu, not the stored values, tells a starts counter
        // from an hours counter; NULL means hours.
        engine::Cursor c = db.Query(QStringLiteral("SELECT Imatrikulace, \"Index\", Nazev, ProvazatNa, ProPStartu FROM DenikPoc "
                                                   "WHERE ProvazatNa IS NOT NULL ORDER BY Imatrikulace, \"Index\""));
        while (c.Next()) rows.append({c.Text(0), c.Text(2), int(c.Int(1)), int(c.Int(3)), !c.IsNull(4) && c.Bool(4)});
    }
    const QString text = QString::fromUtf8(SAircraftHoursProgress);
    // Each counter makes two steps, one when it is added and one when it is read, so 30 counters
    // give 60.
    if (progress) progress(0, int(rows.size()) * 2, text);
    // Stands before the early return, so the progress is closed also when no counter is linked.
    struct TEnd { const TCounterProgress& p; ~TEnd() { if (p) p(2, 0, QString()); } } end{progress};
    if (rows.isEmpty()) return {};
    // the old year's counters, coefficients and daily sums, each read once for every aircraft
    QHash<std::pair<QString, int>, TLtdCounterRow> oldRows;
    {
        engine::Cursor c = old.Query(QStringLiteral("SELECT D.Imatrikulace, ") + QLatin1String(CounterRowColumns) +
                                     QStringLiteral(" FROM DenikPoc D LEFT OUTER JOIN DenZaraz Z ON (Z.\"Index\" = D.Zarazeni)"));
        while (c.Next()) {
            TLtdCounterRow r = ReadCounterRow(c, 1);
            // The key is registration plus index, because a counter's index is looked up within
            // its aircraft.
            oldRows.insert({c.Text(0), r.Index}, std::move(r));
        }
    }
    QHash<QString, std::array<QList<TLtdAkrobRow>, 2>> coefficients; // the engine's and the propeller's
    if (old.TableExists(QStringLiteral("LtdAkrob"))) {
        engine::Cursor c = old.Query(QStringLiteral("SELECT Imatrikulace, Agregat, ") + QLatin1String(AkrobRowColumns) +
                                     QStringLiteral(" FROM LtdAkrob WHERE Agregat IN (2, 3) ORDER BY Imatrikulace, Agregat, StartDat"));
        while (c.Next()) coefficients[c.Text(0)][c.Int(1) == 2 ? 0 : 1].append(ReadAkrobRow(c, 2));
    }
    const QHash<QString, QList<TLtdDaySum>> days = sums.AllDaySums();
    QStringList unread;
    QList<TCounterState> states;
    int step = 0;
    for (int first = 0; first < rows.size();) {
        // The aircraft's rows are those from first up to, but not including, last.
        int last = first;
        while (last < rows.size() && rows[last].Reg == rows[first].Reg) ++last;
        const QString& reg = rows[first].Reg;
        TLtdCounterList list(engine);
        // Database and aircraft are selected before the coefficients, since either change would
        // discard them.
        list.SetDatabase(oldDatabase);
        list.SetAircraft(reg);
        const auto coefs = coefficients.constFind(reg);
        // An aircraft without coefficient rows is given empty lists, which keeps the module from
        // querying LtdAkrob for it. If one of its counters then needs a coefficient, Lookup throws
        // and the transfer stops.
        if (coefs != coefficients.cend()) list.SetCoefficients((*coefs)[0], (*coefs)[1]);
        else list.SetCoefficients({}, {});
        for (int i = first; i < last; ++i) {
            const auto linked = oldRows.constFind({reg, rows[i].Link});
            // A link to a counter the old year does not have ends the whole transfer, and no new
            // value has been written by then.
            if (linked == oldRows.cend())
                throw ECounterNotValid(Format(QString::fromUtf8(SPreviousYearCounterMissing), reg, oldYearName, rows[i].Name,
                                              oldYearName, rows[i].Name));
            // The sort of counter comes from the new row and the values from the old one. If the
            // old row lacks that value, the counter is inactive and is reported as unread.
            list.AddRow(rows[i].Starts, rows[i].Link, rows[i].Name, &*linked);
            if (progress) progress(1, ++step, text);
        }
        // An aircraft that did not fly gets an empty list, so its counters pass on their old
        // initial values with the corrections.
        TDM_LtdCountersActual::Feed(list, days.value(reg));
        for (int i = first; i < last; ++i) {
            // Each row added exactly one counter, so row i stands at position i - first: rows 5 to
            // 7 are positions 0 to 2.
            const QVariant value = list.GetValue(i - first);
            if (progress) progress(1, ++step, text);
            if (value.isNull()) {
                unread << reg + QStringLiteral(" ") + rows[i].Name;
                continue;
            }
            states.append({reg, rows[i].Index, rows[i].Starts, value.toLongLong()});
        }
        first = last;
    }
    // nothing is written unless every counter was read
    WriteCounterStates(db, states);
    return unread;
}

void UpdateFlightStats(engine::Engine* engine, const QString& databaseName, const QString& registration, const QDate& from,
                       const QDate& to)
{
    engine::Engine& eng = CounterEngine(engine);
    engine::Database& db = eng.GetDatabase(databaseName);
    engine::Database& temp = eng.GetDatabase(QStringLiteral("Temp"));
    // An empty registration matches all aircraft, and an invalid date is replaced by a bound far
    // outside real use, so one SQL text serves each case.
    const engine::ParamList params = {{QStringLiteral("Imatrikulace"), registration.isEmpty() ? QStringLiteral("%") : registration},
                                      {QStringLiteral("DateFrom"), from.isValid() ? from : QDate(1000, 1, 1)},
                                      {QStringLiteral("DateTo"), to.isValid() ? to : QDate(3000, 1, 1)}};
    using engine::FieldDef;
    using engine::FieldType;
    engine::TableDef def;
    def.Name = QStringLiteral("LtdNalety");
    // The table has no primary key, so an aircraft found in both books may have two rows here.
    def.Fields = {FieldDef(QStringLiteral("Imatrikulace"), FieldType::String, 5), FieldDef(QStringLiteral("CasLetu"), FieldType::Integer),
                  FieldDef(QStringLiteral("PocStartu"), FieldType::Integer), FieldDef(QStringLiteral("CasLetuAkrob"), FieldType::Integer)};
    temp.RenewTable(def);
    for (const char* book : {"MoKn", "PlKn"}) {
        if (!db.TableExists(QString::fromLatin1(book))) continue;
        db.Exec(QStringLiteral("INSERT INTO :Temp:LtdNalety (Imatrikulace, CasLetu, PocStartu, CasLetuAkrob) "
                               "SELECT K.Imatrikulace, CAST(SUM(COALESCE(K.CasLetu, 0)) AS INTEGER), "
                               "CAST(SUM(COALESCE(K.PocStartu, 0)) AS INTEGER), CAST(SUM(COALESCE(K.AkrobDoba, 0)) AS INTEGER) FROM ")
                    + QString::fromLatin1(book)
                    + QStringLiteral(" K WHERE (K.VztahKLetadlu IN (0, 2) OR K.AktVlastniDokument = 'T') AND "
                                     "K.Imatrikulace LIKE :Imatrikulace AND K.Datum >= :DateFrom AND K.Datum <= :DateTo "
                                     "GROUP BY K.Imatrikulace"),
                params);
    }
    QMap<QString, std::array<qint64, 3>> sums;
    {
        // Joins the two books: 300 minutes in one and 120 in the other give 420.
        engine::Cursor c = temp.Query(QStringLiteral("SELECT Imatrikulace, SUM(CasLetu), SUM(PocStartu), SUM(CasLetuAkrob) "
                                                     "FROM LtdNalety GROUP BY Imatrikulace"));
        while (c.Next()) sums.insert(c.Text(0), {c.IsNull(1) ? 0 : c.Int(1), c.IsNull(2) ? 0 : c.Int(2), c.IsNull(3) ? 0 : c.Int(3)});
    }
    QStringList fleet;
    {
        // Takes its single parameter from the front of params, so the registration has to stay
        // first there.
        engine::Cursor c = db.Query(QStringLiteral("SELECT Imatrikulace FROM Letadla WHERE Imatrikulace LIKE :Imatrikulace"),
                                    {params.first()});
        while (c.Next()) fleet << c.Text(0);
    }
    for (const QString& reg : fleet) {
        // Aircraft without flights in the period are written as zeros, which replaces totals left
        // from an earlier run.
        const std::array<qint64, 3> s = sums.value(reg, {0, 0, 0});
        db.Exec(QStringLiteral("UPDATE Letadla SET LetosPHodin = :h, LetosPStartu = :s, LetosAkrobPHodin = :a "
                               "WHERE Imatrikulace = :r"),
                {{QStringLiteral("h"), s[0]}, {QStringLiteral("s"), s[1]}, {QStringLiteral("a"), s[2]}, {QStringLiteral("r"), reg}});
    }
}

// Divides by LetosPHodin, which UpdateFlightStats writes, so that function has to run before this
// one and for the same period.
void UpdateStockConsumption(engine::Engine* engine, const QString& databaseName, const QString& registration,
                            const QDate& from, const QDate& to)
{
    engine::Engine& eng = CounterEngine(engine);
    engine::Database& db = eng.GetDatabase(databaseName);
    const QString like = registration.isEmpty() ? QStringLiteral("%") : registration;
    // the old rows stay unless every new one is written
    RunInTransaction(db, [&] {
        db.Exec(QStringLiteral("DELETE FROM KNSKTypSpotr WHERE Indx LIKE :Indx"), {{QStringLiteral("Indx"), like}});
        // Without the stock tables there is nothing to sum, so the old rows go and no new ones
        // come.
        if (!db.TableExists(QStringLiteral("SKPohyb")) || !db.TableExists(QStringLiteral("SkZasoba"))) return;
        // Serves both as the flown time and as the set of known aircraft against which the
        // accounts are checked.
        QMap<QString, qint64> minutes;
        {
            engine::Cursor c = db.Query(QStringLiteral("SELECT Imatrikulace, LetosPHodin FROM Letadla WHERE Imatrikulace LIKE :Indx"),
                                        {{QStringLiteral("Indx"), like}});
            while (c.Next()) minutes.insert(c.Text(0), c.IsNull(1) ? 0 : c.Int(1));
        }
        // A stock item is identified by its ID together with ZasVytvoreno, so the join needs both.
        // The sums are per account and stock type; items without a type are left out.
        engine::Cursor c = db.Query(
            QStringLiteral("SELECT P.KontoSpotr, Z.TypZasID, Z.TypZasVytvoreno, SUM(P.Mnozstvi) FROM SKPohyb P "
                           "INNER JOIN SkZasoba Z ON (Z.ZasID = P.ZasID AND Z.ZasVytvoreno = P.ZasVytvoreno) "
                           "WHERE P.Typ = 'SV' AND P.KontoSpotr LIKE :Indx AND P.Datum >= :DateFrom AND P.Datum <= :DateTo "
                           "AND Z.TypZasID IS NOT NULL "
                           "GROUP BY P.KontoSpotr, Z.TypZasID, Z.TypZasVytvoreno ORDER BY P.KontoSpotr, Z.TypZasID"),
            {{QStringLiteral("Indx"), like},
             {QStringLiteral("DateFrom"), from.isValid() ? from : QDate(1000, 1, 1)},
             {QStringLiteral("DateTo"), to.isValid() ? to : QDate(3000, 1, 1)}});
        while (c.Next()) {
            const QString account = c.Text(0);
            if (!minutes.contains(account)) continue; // consumed by an account that is no aircraft
            // Rounds the summed quantity to two decimals, and the hourly rate is computed from
            // this rounded figure.
            const double quantity = std::round(c.Value(3).toDouble() * 100) / 100;
            // The time is in minutes, hence the factor 60: a quantity of 12.5 over 300 minutes is
            // 2.5 per hour. With no flown time the rate is stored as NULL, which also avoids a
            // division by zero.
            const qint64 flown = minutes.value(account);
            // per flight hour; none without flown time
            const QVariant perHour = flown > 0 ? QVariant(quantity / double(flown) * 60) : QVariant();
            db.InsertRow(QStringLiteral("KNSKTypSpotr"), {"Indx", "TypZasID", "TypZasVytvoreno", "Mnozstvi", "PrumSpotreba"},
                         {account, c.Value(1), c.Value(2), quantity, perHour});
        }
    });
}
