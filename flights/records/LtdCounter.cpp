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
    qint64 q = n / 100, r = n % 100;
    if (r < 0) {
        r += 100;
        --q;
    }
    if (r > 50 || (r == 50 && (q & 1))) ++q;
    return int(q);
}

std::map<engine::Engine*, std::weak_ptr<TDM_LtdCounter>>& CounterModules()
{
    static std::map<engine::Engine*, std::weak_ptr<TDM_LtdCounter>> modules;
    return modules;
}

const char* const CounterDaySumsTable = "LetyLtdSum";
} // namespace

int AerobaticIncreasedMinutes(int minutes, int aerobaticMinutes, int coefficient, int method)
{
    // M x C / 100 + 0.01 and (A x C + 1) / 100 are both (n + 1) / 100 with an integer n
    switch (method) {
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
    if (!db.TableExists(QStringLiteral("LtdAkrob"))) return;
    engine::Cursor c = db.Query(QStringLiteral("SELECT StartDat, EndDat, Koef, MetdNavys FROM LtdAkrob "
                                               "WHERE Imatrikulace = :Imatrikulace AND Agregat = :Agregat ORDER BY StartDat"),
                                {{QStringLiteral("Imatrikulace"), registration}, {QStringLiteral("Agregat"), part}});
    while (c.Next())
        Rows.append({c.Date(0), c.IsNull(1) ? QDate() : c.Date(1), c.IsNull(2) ? 0 : int(c.Int(2)),
                     c.IsNull(3) ? 0 : int(c.Int(3))});
}

void TDM_LtdAkrob::Lookup(const QDate& date, int& coefficient, int& method)
{
    const auto valid = [&](const TLtdAkrobRow& r) {
        return r.StartDat.isValid() && r.StartDat <= date && (!r.EndDat.isValid() || date <= r.EndDat);
    };
    // days come in date order; a date before the current row starts the search again
    if (Current < Rows.size() && date < Rows[Current].StartDat) Current = 0;
    while (Current < Rows.size() && !valid(Rows[Current])) ++Current;
    if (Current >= Rows.size()) {
        Current = 0;
        throw Exception(Format(QString::fromUtf8(SAerobaticsCoefMissing), Registration, date.toString(QStringLiteral("d.M.yyyy"))));
    }
    coefficient = Rows[Current].Koef;
    method = Rows[Current].MetdNavys;
}

// ---------------------------------------------------------------------------------------
// The counter module

std::shared_ptr<TDM_LtdCounter> TDM_LtdCounter::Acquire(engine::Engine* engine)
{
    auto& modules = CounterModules();
    if (auto m = modules[engine].lock()) return m;
    auto m = std::make_shared<TDM_LtdCounter>(engine);
    modules[engine] = m;
    return m;
}

bool TDM_LtdCounter::Exists(engine::Engine* engine)
{
    auto& modules = CounterModules();
    const auto it = modules.find(engine);
    return it != modules.end() && !it->second.expired();
}

engine::Database& TDM_LtdCounter::Database() const { return CounterEngine(Engine).GetDatabase(DatabaseName); }

void TDM_LtdCounter::Use(const QString& databaseName, const QString& registration)
{
    const QString db = databaseName.isEmpty() ? QStringLiteral("data") : databaseName;
    if (db.compare(DatabaseName, Qt::CaseInsensitive) == 0 && registration == Registration) return;
    DatabaseName = db;
    Registration = registration;
    CoefsLoaded = false;
}

void TDM_LtdCounter::Coefficient(int druh, const QDate& date, int& coefficient, int& method)
{
    if (!CoefsLoaded) {
        EngineCoefs.Load(Database(), Registration, 2);
        PropellerCoefs.Load(Database(), Registration, 3);
        CoefsLoaded = true;
    }
    (druh == 2 || druh == 4 ? EngineCoefs : PropellerCoefs).Lookup(date, coefficient, method);
}

// ---------------------------------------------------------------------------------------
// Counters

QVariant TLtdCounter::GetValue() const
{
    // days before the start date add nothing: the reading is then the initial value
    if (!Active) return {};
    return Value;
}

bool TLtdCounter::Counts() const { return Active && (!Fed || !StartDat.isValid() || LastDate >= StartDat); }

void TLtdCounter::RememberDate(const QDate& date)
{
    LastDate = date;
    Fed = true;
}

void TLtdCounter::Init(const QString& registration)
{
    Registration = registration;
    Fed = false;
    LastDate = QDate();
    Value = 0;
    Active = false;
    try {
        LoadInitialValue();
    } catch (const ECounterNotValid&) {
        Active = false;
        if (Select != TSelect::ByIndex) {
            engine::Cursor c = Module->Database().Query(QStringLiteral("SELECT Nazev FROM DenZaraz WHERE \"Index\" = :n"),
                                                        {{QStringLiteral("n"), Kind + 1}});
            if (!c.Next()) throw Exception(QString::fromUtf8(SHoursKindUnknown));
            Nazev = KindName = c.Text(0);
        }
    }
}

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
    case TSelect::ByKind: where = QStringLiteral("(D.Zarazeni = :n) AND "); break;
    case TSelect::ByIndex: where = QStringLiteral("(D.\"Index\" = :n) AND "); break;
    case TSelect::Log: where = QStringLiteral("(D.VDeniku = 'T') AND "); break;
    }
    where += IsStarts() ? QStringLiteral("(D.PStartu IS NOT NULL) AND ") : QStringLiteral("(D.PHodin IS NOT NULL) AND ");
    engine::Cursor c = Module->Database().Query(
        QStringLiteral("SELECT D.Nazev, Z.Nazev, D.PStartu, D.PStartuKor, D.PHodin, D.PHodinKor, D.PocitatAkrob, "
                       "D.Zarazeni, Z.Druh, Z.OdGo, D.StartDat, D.\"Index\" FROM DenikPoc D "
                       "LEFT OUTER JOIN DenZaraz Z ON (Z.\"Index\" = D.Zarazeni) WHERE ")
            + where + QStringLiteral("(D.Imatrikulace = :Imatrikulace) ORDER BY D.Poradi, D.\"Index\""),
        Select == TSelect::Log
            ? engine::ParamList{{QStringLiteral("Imatrikulace"), Registration}}
            : engine::ParamList{{QStringLiteral("n"), Select == TSelect::ByIndex ? SelectValue : SelectValue + 1},
                                {QStringLiteral("Imatrikulace"), Registration}});
    if (!c.Next()) throw ECounterNotValid(QString::fromUtf8(SCounterNotSet));
    Nazev = c.Text(0);
    KindName = c.Text(1);
    // an empty correction is no correction
    Value = IsStarts() ? c.Int(2) + (c.IsNull(3) ? 0 : c.Int(3)) : c.Int(4) + (c.IsNull(5) ? 0 : c.Int(5));
    PocitatAkrob = !c.IsNull(6) && c.Bool(6);
    Kind = c.IsNull(7) ? -1 : int(c.Int(7)) - 1;
    Druh = c.IsNull(8) ? 0 : int(c.Int(8));
    OdGO = !c.IsNull(9) && c.Bool(9);
    StartDat = c.IsNull(10) ? QDate() : c.Date(10);
    Index = int(c.Int(11));
    Active = true;
}

QString TLtdStartsCounter::GetDisplayText() const
{
    const QVariant v = GetValue();
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

void TLtdStartsCounter::AddStarts(int starts, const QDate& date)
{
    RememberDate(date);
    if (Counts()) Value += starts;
}

void TLtdFlightDaysCounter::AddStarts(int, const QDate& date)
{
    const bool newDay = !Fed || date != LastDate;
    RememberDate(date);
    if (Counts() && newDay) Value += 1;
}

void TLtdHoursCounter::AddMinutes(int minutes, int aerobaticMinutes, int aerobaticFlightMinutes, const QDate& date)
{
    RememberDate(date);
    if (!Counts()) return;
    if (Kind == CounterKindAerobatic) {
        Value += aerobaticFlightMinutes;
        return;
    }
    const bool increases = PocitatAkrob && aerobaticMinutes > 0 && (Druh >= 2 && Druh <= 5);
    if (!increases) {
        Value += minutes;
        return;
    }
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

void TLtdCounterList::SetDatabase(const QString& databaseName)
{
    DatabaseName = databaseName;
    Use();
}

void TLtdCounterList::Use() { Module->Use(DatabaseName, Registration); }

TLtdCounter* TLtdCounterList::Added(std::unique_ptr<TLtdCounter> c)
{
    c->Module = Module.get();
    Items.push_back(std::move(c));
    return Items.back().get();
}

TLtdCounter* TLtdCounterList::AddByKind(bool starts, int kind)
{
    Use();
    std::unique_ptr<TLtdCounter> c;
    if (!starts) c = std::make_unique<TLtdHoursCounter>();
    else if (kind == CounterKindFlightDays) c = std::make_unique<TLtdFlightDaysCounter>();
    else c = std::make_unique<TLtdStartsCounter>();
    TLtdCounter* added = Added(std::move(c));
    added->InitByKind(Registration, kind, false);
    return added;
}

TLtdCounter* TLtdCounterList::AddLogCounter(bool starts)
{
    Use();
    std::unique_ptr<TLtdCounter> c;
    if (starts) c = std::make_unique<TLtdStartsCounter>();
    else c = std::make_unique<TLtdHoursCounter>();
    TLtdCounter* added = Added(std::move(c));
    added->InitByKind(Registration, 0, true);
    return added;
}

TLtdCounter* TLtdCounterList::AddByIndex(bool starts, int index, const QString& caption)
{
    Use();
    std::unique_ptr<TLtdCounter> c;
    if (!starts) c = std::make_unique<TLtdHoursCounter>();
    else {
        engine::Cursor k = Module->Database().Query(
            QStringLiteral("SELECT Zarazeni FROM DenikPoc WHERE Imatrikulace = :Imatrikulace AND \"Index\" = :n"),
            {{QStringLiteral("Imatrikulace"), Registration}, {QStringLiteral("n"), index}});
        const bool days = k.Next() && !k.IsNull(0) && k.Int(0) - 1 == CounterKindFlightDays;
        if (days) c = std::make_unique<TLtdFlightDaysCounter>();
        else c = std::make_unique<TLtdStartsCounter>();
    }
    TLtdCounter* added = Added(std::move(c));
    added->InitByIndex(Registration, index, caption);
    return added;
}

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

QVariant TLtdCounterList::GetValue(int position) const { return Items.at(position)->GetValue(); }

// ---------------------------------------------------------------------------------------
// Daily sums

void TDM_LtdCountersActual::Prepare(const QString& registration)
{
    const QString text = QString::fromUtf8(SAircraftHoursPrepareProgress);
    if (OnProgress) OnProgress(0, 5, text);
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
    def.PrimaryKey = {QStringLiteral("Imatrikulace"), QStringLiteral("Datum"), QStringLiteral("AkrobLetInt")};
    temp.RenewTable(def);
    if (OnProgress) OnProgress(1, 2, text);
    int step = 2;
    const QString like = registration.isEmpty() ? QStringLiteral("%") : registration;
    for (const char* book : {"PlKn", "MoKn"}) {
        ++step;
        if (!db.TableExists(QString::fromLatin1(book))) continue;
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
    engine::Cursor c = temp.Query(QStringLiteral("SELECT Datum, PStartu, PHodin, PHodinAkrob, PHodinAkrobDrak FROM LetyLtdSum "
                                                 "WHERE Imatrikulace = :Imatrikulace ORDER BY Datum, AkrobLetInt"),
                                  {{QStringLiteral("Imatrikulace"), list.Aircraft()}});
    while (c.Next()) list.Feed(int(c.Int(1)), int(c.Int(2)), int(c.Int(3)), int(c.Int(4)), c.Date(0));
}

// ---------------------------------------------------------------------------------------
// All counters of an aircraft

void TDM_LtdCountersInits::BuildCounters(TLtdCounterList& list)
{
    engine::Database& db = CounterEngine(Engine).GetDatabase(DatabaseName);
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
    index = order = 1;
    if (!c.Next()) return;
    if (!c.IsNull(0)) index = int(c.Int(0)) + 1;
    if (!c.IsNull(1)) order = int(c.Int(1)) + 1;
}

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
        engine::Cursor c = db.Query(QStringLiteral("SELECT Imatrikulace, \"Index\", Nazev, ProvazatNa, ProPStartu FROM DenikPoc "
                                                   "WHERE ProvazatNa IS NOT NULL ORDER BY Imatrikulace, \"Index\""));
        while (c.Next()) rows.append({c.Text(0), c.Text(2), int(c.Int(1)), int(c.Int(3)), !c.IsNull(4) && c.Bool(4)});
    }
    const QString text = QString::fromUtf8(SAircraftHoursProgress);
    if (progress) progress(0, int(rows.size()) * 2, text);
    struct TEnd { const TCounterProgress& p; ~TEnd() { if (p) p(2, 0, QString()); } } end{progress};
    QStringList unread;
    int step = 0;
    for (int first = 0; first < rows.size();) {
        int last = first;
        while (last < rows.size() && rows[last].Reg == rows[first].Reg) ++last;
        TLtdCounterList list(engine);
        list.SetDatabase(oldDatabase);
        list.SetAircraft(rows[first].Reg);
        for (int i = first; i < last; ++i) {
            engine::Cursor k = old.Query(QStringLiteral("SELECT 1 FROM DenikPoc WHERE Imatrikulace = :r AND \"Index\" = :n"),
                                         {{QStringLiteral("r"), rows[i].Reg}, {QStringLiteral("n"), rows[i].Link}});
            if (!k.Next())
                throw ECounterNotValid(Format(QString::fromUtf8(SPreviousYearCounterMissing), rows[i].Reg, oldYearName,
                                              rows[i].Name, oldYearName, rows[i].Name));
            list.AddByIndex(rows[i].Starts, rows[i].Link, rows[i].Name);
            if (progress) progress(1, ++step, text);
        }
        sums.FeedCounters(list);
        for (int i = first; i < last; ++i) {
            const QVariant value = list.GetValue(i - first);
            if (progress) progress(1, ++step, text);
            if (value.isNull()) {
                unread << rows[i].Reg + QStringLiteral(" ") + rows[i].Name;
                continue;
            }
            db.Exec(QStringLiteral("UPDATE DenikPoc SET %1 = :v WHERE Imatrikulace = :r AND \"Index\" = :n")
                        .arg(rows[i].Starts ? QStringLiteral("PStartu") : QStringLiteral("PHodin")),
                    {{QStringLiteral("v"), value.toLongLong()}, {QStringLiteral("r"), rows[i].Reg}, {QStringLiteral("n"), rows[i].Index}});
        }
        first = last;
    }
    return unread;
}

void UpdateFlightStats(engine::Engine* engine, const QString& databaseName, const QString& registration, const QDate& from,
                       const QDate& to)
{
    engine::Engine& eng = CounterEngine(engine);
    engine::Database& db = eng.GetDatabase(databaseName);
    engine::Database& temp = eng.GetDatabase(QStringLiteral("Temp"));
    const engine::ParamList params = {{QStringLiteral("Imatrikulace"), registration.isEmpty() ? QStringLiteral("%") : registration},
                                      {QStringLiteral("DateFrom"), from.isValid() ? from : QDate(1000, 1, 1)},
                                      {QStringLiteral("DateTo"), to.isValid() ? to : QDate(3000, 1, 1)}};
    using engine::FieldDef;
    using engine::FieldType;
    engine::TableDef def;
    def.Name = QStringLiteral("LtdNalety");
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
        engine::Cursor c = temp.Query(QStringLiteral("SELECT Imatrikulace, SUM(CasLetu), SUM(PocStartu), SUM(CasLetuAkrob) "
                                                     "FROM LtdNalety GROUP BY Imatrikulace"));
        while (c.Next()) sums.insert(c.Text(0), {c.IsNull(1) ? 0 : c.Int(1), c.IsNull(2) ? 0 : c.Int(2), c.IsNull(3) ? 0 : c.Int(3)});
    }
    QStringList fleet;
    {
        engine::Cursor c = db.Query(QStringLiteral("SELECT Imatrikulace FROM Letadla WHERE Imatrikulace LIKE :Imatrikulace"),
                                    {params.first()});
        while (c.Next()) fleet << c.Text(0);
    }
    for (const QString& reg : fleet) {
        const std::array<qint64, 3> s = sums.value(reg, {0, 0, 0});
        db.Exec(QStringLiteral("UPDATE Letadla SET LetosPHodin = :h, LetosPStartu = :s, LetosAkrobPHodin = :a "
                               "WHERE Imatrikulace = :r"),
                {{QStringLiteral("h"), s[0]}, {QStringLiteral("s"), s[1]}, {QStringLiteral("a"), s[2]}, {QStringLiteral("r"), reg}});
    }
}

void UpdateStockConsumption(engine::Engine* engine, const QString& databaseName, const QString& registration,
                            const QDate& from, const QDate& to)
{
    engine::Engine& eng = CounterEngine(engine);
    engine::Database& db = eng.GetDatabase(databaseName);
    const QString like = registration.isEmpty() ? QStringLiteral("%") : registration;
    // the old rows stay unless every new one is written
    RunInTransaction(db, [&] {
        db.Exec(QStringLiteral("DELETE FROM KNSKTypSpotr WHERE Indx LIKE :Indx"), {{QStringLiteral("Indx"), like}});
        if (!db.TableExists(QStringLiteral("SKPohyb")) || !db.TableExists(QStringLiteral("SkZasoba"))) return;
        QMap<QString, qint64> minutes;
        {
            engine::Cursor c = db.Query(QStringLiteral("SELECT Imatrikulace, LetosPHodin FROM Letadla WHERE Imatrikulace LIKE :Indx"),
                                        {{QStringLiteral("Indx"), like}});
            while (c.Next()) minutes.insert(c.Text(0), c.IsNull(1) ? 0 : c.Int(1));
        }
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
            const double quantity = std::round(c.Value(3).toDouble() * 100) / 100;
            const qint64 flown = minutes.value(account);
            // per flight hour; none without flown time
            const QVariant perHour = flown > 0 ? QVariant(quantity / double(flown) * 60) : QVariant();
            db.InsertRow(QStringLiteral("KNSKTypSpotr"), {"Indx", "TypZasID", "TypZasVytvoreno", "Mnozstvi", "PrumSpotreba"},
                         {account, c.Value(1), c.Value(2), quantity, perHour});
        }
    });
}
