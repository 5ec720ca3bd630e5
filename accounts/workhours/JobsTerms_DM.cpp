/*
 * Keeps the work-hours parameters and the periods of a year, recalculates the accounts of the open
 * period and resets the members' obligations for a new year. The 'T' flag in BHObdobi decides
 * which period a recalculation works on, so a period has to be opened before its accounts can be
 * computed. Switching periods for changes recalculates where needed, moves the flag and then tells
 * the listener. A period's accounts build on the latest earlier row of the same account, so
 * periods have to be recalculated in ascending order.
 */
#include "accounts/workhours/JobsTerms_DM.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "framework/ModuleHooks.h"
#include "framework/TransferAdded_DM.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"

namespace {
// A null engine selects the default one, so the classes here also work when their Engine field was
// not set.
engine::Database& DatabaseOf(engine::Engine* e, const QString& name)
{
    return (e ? *e : engine::Engine::Default()).GetDatabase(name);
}
// toInt gives 0 when the description is not a plain number. No real date then matches the year.
int CurrentYear() { return CurrentPeriodDescription().toInt(); }
// Fields of the parameter copy a period keeps.
QList<FieldSpec> TermParameterFields()
{
    // This list defines the fields of the period table as well as the names and sub-selects below,
    // so their order agrees by construction. ActualAllSteps spells out the same nine names itself.
    // A new field must be added there too and must also exist in BHParametry.
    return {SmallIntField("OdmenDebetMod"), SmallIntField("OdmenKreditMod"), StringField("OdmenCentral", 1),
            BCDField("PovinnostHod"),       StringField("HranOdmenJedn", 1),  BCDField("HranOdmenHod"),
            IntegerField("BodZaHodPrum"),   StringField("ProplatSDluh", 1),   CurrencyField("CenaJedn")};
}
} // namespace

QStringList JobsTermParameterNames()
{
    QStringList out;
    for (const FieldSpec& f : TermParameterFields()) out << f.Name;
    return out;
}

QString JobsTermParameterValues()
{
    // The sub-selects follow the order of JobsTermParameterNames, so both strings can be used as
    // the column list and the value list of one insert. They read the row with the lowest RecID
    // and give NULL when BHParametry is empty.
    QStringList values;
    for (const QString& f : JobsTermParameterNames())
        values << QStringLiteral("(SELECT %1 FROM BHParametry ORDER BY RecID LIMIT 1)").arg(f);
    return values.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- parameters

TDM_JobsParams::TDM_JobsParams(QObject* owner) : QObject(owner)
{
    T_BHParametry = new TTableCopy(this, QStringLiteral("T_BHParametry"), QStringLiteral("BHParametry.DB"));
    T_BHParametry->SetDatabaseName(QStringLiteral("data"));
    T_BHParametry->AddFields({AutoIncField("RecID"), SmallIntField("ObdobDelka"), SmallIntField("ObdobJednotka"),
                              SmallIntField("OdmenDebetMod"), SmallIntField("OdmenKreditMod"),
                              StringField("OdmenCentral", 1), BCDField("PovinnostHod"), StringField("HranOdmenJedn", 1),
                              BCDField("HranOdmenHod"), IntegerField("BodZaHodPrum"), StringField("ProplatSDluh", 1),
                              CurrencyField("CenaJedn")});
    const char* labels[][2] = {{"ObdobDelka", "Délka období"},
                               {"ObdobJednotka", "Jednotka období"},
                               {"OdmenCentral", "Výpočet odměny podle centrálních údajů"},
                               {"PovinnostHod", "Brigádnická povinnost v hodinách"},
                               {"HranOdmenJedn", "Jednotka pro výpočet odměn"},
                               {"HranOdmenHod", "Hranice pro proplácení v hodinách"},
                               {"BodZaHodPrum", "Počet bodů za hodinu v průměru"}};
    for (const auto& l : labels) T_BHParametry->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    // The length is counted in months, as the divisions of 12 in ComputeObligation show. One month
    // gives twelve periods, and twelve months give a single one.
    T_BHParametry->FieldByName("ObdobDelka").MinValue = 1;
    T_BHParametry->FieldByName("ObdobDelka").MaxValue = 12;
    T_BHParametry->SetIndexFieldNames(QStringLiteral("RecID"));
    DS_BHParametry = new TDataSource(this, T_BHParametry);
}

TDM_JobsParams::~TDM_JobsParams()
{
    // An exception leaving a destructor would end the program, so a failed close is swallowed.
    try {
        Close();
    } catch (...) {
    }
}

int TDM_JobsParams::ReadLastTermNumber()
{
    auto* terms = AcquireSingelton<TDM_JobsTerms>();
    // The guard gives the shared object back on every way out, also when opening throws.
    struct R { TDM_JobsTerms* t; ~R() { ReleaseSingelton(t); } } release{terms};
    // An engine set by an earlier user of the shared object is kept. It has to be set before
    // EnsureOpen, which passes it to the table only on the first successful opening.
    if (!terms->Engine) terms->Engine = Engine;
    terms->EnsureOpen();
    LastTermNumber = terms->LastTermNumber();
    return LastTermNumber;
}

void TDM_JobsParams::Open()
{
    // The last period is read before the parameter table is opened. If the periods cannot be read,
    // the exception leaves this table closed.
    ReadLastTermNumber();
    if (Engine) T_BHParametry->SetEngine(Engine);
    T_BHParametry->Open();
}

void TDM_JobsParams::Close()
{
    if (T_BHParametry->Active()) T_BHParametry->Close();
}

// Reads the current row, so Open must have been called before.
int TDM_JobsParams::GetPeriodLength() const { return T_BHParametry->FieldByName("ObdobDelka").AsInteger(); }

void TDM_JobsParams::Post()
{
    // Posting outside an insert or edit is skipped, so the call does no harm when nothing is being
    // edited.
    if (T_BHParametry->State() == dsInsert || T_BHParametry->State() == dsEdit) T_BHParametry->Post();
}

// This is right 8, the one CanChangeTerm asks for the last period. Level 0 is required here, while
// level 1 is enough there for viewing.
bool TDM_JobsParams::CanModify() const { return AccessRights().GetAccess(8) == 0; }

void TDM_JobsParams::CreateTables(engine::Database& year)
{
    year.CreateTable(T_BHParametry->TableDefFromFields({"RecID"}));
}

void TDM_JobsParams::TransferToNewYear()
{
    TDM_TransferAdded t(nullptr, CurrentYear());
    t.Engine = Engine;
    t.TransferTable(*T_BHParametry);
}

// ---------------------------------------------------------------- periods

TDM_JobsTerms::TDM_JobsTerms(QObject* owner) : TDM_Singelton(owner)
{
    T_BHObdobi = new TTableCopy(this, QStringLiteral("T_BHObdobi"), QStringLiteral("BHObdobi.DB"));
    T_BHObdobi->SetDatabaseName(QStringLiteral("data"));
    T_BHObdobi->AddFields({IntegerField("CisObdobi", true), StringField("Otevreno", 1)});
    // The parameter copy comes from the shared list, so the table definition made in CreateTables
    // includes it too.
    for (const FieldSpec& f : TermParameterFields()) T_BHObdobi->AddField(f.Type, f.Name, f.Size, f.Required);
    T_BHObdobi->SetIndexFieldNames(QStringLiteral("CisObdobi"));
    DS_BHObdobi = new TDataSource(this, T_BHObdobi);
}

TDM_JobsTerms::~TDM_JobsTerms()
{
    try {
        if (T_BHObdobi->Active()) T_BHObdobi->Close();
    } catch (...) {
    }
}

engine::Database& TDM_JobsTerms::Db() const { return DatabaseOf(Engine, QStringLiteral("data")); }

void TDM_JobsTerms::EnsureOpen()
{
    // Opened is set as the last step. If two periods are flagged open, FindOpenTerm throws and the
    // next call goes through the opening again.
    if (Opened) return;
    if (Engine) T_BHObdobi->SetEngine(Engine);
    T_BHObdobi->Open();
    FindOpenTerm();
    SelectDefaultTerm();
    Opened = true;
}

void TDM_JobsTerms::FindOpenTerm()
{
    T_BHObdobi->SetFilter(QStringLiteral("Otevreno = 'T'"));
    T_BHObdobi->SetFiltered(true);
    // The filter must go also when the check below throws. Otherwise Last, FindKey and the listing
    // would work on the open periods alone.
    struct R { TTableCopy* t; ~R() { try { t->SetFiltered(false); } catch (...) {} } } unfilter{T_BHObdobi};
    const int n = T_BHObdobi->RecordCount();
    if (n > 1) throw Exception(QString::fromUtf8(SOpenWorkPeriodUnknown));
    // With no open period the number is -1. More than one is an error, because nothing tells which
    // of them is meant.
    OpenNumber = n == 0 ? -1 : T_BHObdobi->FieldByName("CisObdobi").AsInteger();
}

int TDM_JobsTerms::LastTermNumber()
{
    // Refreshing first shows periods added elsewhere. The index on CisObdobi makes the last row
    // the highest number, and an empty table gives 0. The call moves the table's cursor, so
    // callers must not rely on the row they were on.
    T_BHObdobi->Refresh();
    if (T_BHObdobi->IsEmpty()) return 0;
    T_BHObdobi->Last();
    return T_BHObdobi->FieldByName("CisObdobi").AsInteger();
}

QStringList TDM_JobsTerms::ListTerms()
{
    QStringList out;
    T_BHObdobi->Refresh();
    for (T_BHObdobi->First(); !T_BHObdobi->Eof(); T_BHObdobi->Next()) out << T_BHObdobi->FieldByName("CisObdobi").AsString();
    return out;
}

int TDM_JobsTerms::OpenTermNumber() const
{
    // During opening the number found by FindOpenTerm is used. Afterwards the database is asked
    // each time, since the flag may have been moved elsewhere, and the cached number is updated
    // even though the method is const.
    if (!Opened) return OpenNumber;
    engine::Cursor c = Db().Query(QStringLiteral("SELECT MIN(CisObdobi), COUNT(*) FROM BHObdobi WHERE Otevreno = 'T'"));
    // The aggregate query gives one row even for an empty table. A count of 1 makes MIN the open
    // period, while 0 or 2 open periods both give -1.
    OpenNumber = c.Next() && c.Int(1) == 1 ? int(c.Int(0)) : -1;
    return OpenNumber;
}

bool TDM_JobsTerms::IsCurrentOpen() const
{
    // A period opened for viewing does not count as open here, even if its number is that of the
    // open period.
    if (!Current || ViewOnly) return false;
    const int open = OpenTermNumber();
    return open != -1 && Current->Number == open;
}

void TDM_JobsTerms::SelectDefaultTerm()
{
    // Without an open period the last one is shown. In an empty table n is 0 and no period becomes
    // current, so CurrentTerm can return null.
    const int n = OpenNumber != -1 ? OpenNumber : LastTermNumber();
    if (n > 0) SetCurrentTerm(n);
}

void TDM_JobsTerms::Locate(int number)
{
    if (!T_BHObdobi->FindKey({number})) throw Exception(Format(STermSwitchFailed, QString::number(number)));
}

void TDM_JobsTerms::SetCurrentTerm(int number)
{
    // The old period is dropped first, so a number that cannot be found leaves no current period.
    // Pointers obtained from CurrentTerm earlier are invalid after this line.
    Current.reset();
    auto term = std::make_unique<TJobsTerm>(this, number);
    Locate(number);
    term->HranOdmenJedn = T_BHObdobi->FieldByName("HranOdmenJedn").AsString();
    Current = std::move(term);
}

void TDM_JobsTerms::NotifyTermChange()
{
    if (OnTermChange && Current) OnTermChange(Current->Number);
}

void TDM_JobsTerms::ClearOpenFlags()
{
    // Finding nothing to clear is fine, but more than one cleared row is an error. OpenTerm calls
    // this inside its transaction, so the rollback there brings the flags back.
    const qint64 n = Db().Exec(QStringLiteral("UPDATE BHObdobi SET Otevreno = 'F' WHERE Otevreno = 'T'"));
    if (n > 1) throw Exception(Format(SOpenPeriodsCount, n));
    OpenNumber = -1;
}

void TDM_JobsTerms::OpenTerm(int number)
{
    T_BHObdobi->Refresh();
    // Looking the period up before the transaction makes an unknown number fail before a flag has
    // been touched.
    Locate(number);
    engine::Database& db = Db();
    const int previous = OpenNumber;
    db.StartTransaction();
    try {
        ClearOpenFlags();
        // The flags were cleared by direct SQL behind the table's back, so its rows are reread and
        // the period is located again before the edit.
        T_BHObdobi->Refresh();
        Locate(number);
        T_BHObdobi->Edit();
        T_BHObdobi->FieldByName("Otevreno").SetAsString(QStringLiteral("T"));
        try {
            T_BHObdobi->Post();
        } catch (...) {
            // Cancel takes the table out of edit mode before the outer handler rolls back and
            // refreshes it.
            T_BHObdobi->Cancel();
            throw;
        }
        db.Commit();
    } catch (...) {
        db.Rollback();
        try { T_BHObdobi->Refresh(); } catch (...) {}
        // ClearOpenFlags may already have set the number to -1, so the value from before the call
        // is restored together with the data.
        OpenNumber = previous;
        throw;
    }
    OpenNumber = number;
}

void TDM_JobsTerms::CreateFirstTerm()
{
    // The table is opened directly and not through EnsureOpen, which would also choose a default
    // period. The guard closes it again, and Opened stays unchanged.
    if (Engine) T_BHObdobi->SetEngine(Engine);
    T_BHObdobi->Open();
    struct R { TTableCopy* t; ~R() { try { t->Close(); } catch (...) {} } } close{T_BHObdobi};
    T_BHObdobi->Insert();
    try {
        T_BHObdobi->FieldByName("CisObdobi").SetAsInteger(1);
        T_BHObdobi->FieldByName("Otevreno").SetAsString(QStringLiteral("T"));
        T_BHObdobi->Post();
    } catch (...) {
        T_BHObdobi->Cancel();
        throw;
    }
    // the period's copy of the year's parameters: its bonus unit is there before any recalculation
    QStringList set;
    // The period row must be posted before this update, and BHParametry should already hold its
    // row. With an empty BHParametry the sub-selects would store NULL in the copy.
    for (const QString& f : JobsTermParameterNames())
        set << QStringLiteral("%1 = (SELECT %1 FROM BHParametry ORDER BY RecID LIMIT 1)").arg(f);
    Db().Exec(QStringLiteral("UPDATE BHObdobi SET %1 WHERE CisObdobi = 1").arg(set.join(QStringLiteral(", "))));
}

void TDM_JobsTerms::CreateTables(engine::Database& year)
{
    year.CreateTable(T_BHObdobi->TableDefFromFields({"CisObdobi"}));
    // The parameter table belongs to the same year, so both tables are created by this one call.
    TDM_JobsParams params;
    params.CreateTables(year);
}

int TDM_JobsTerms::GetPeriodLength()
{
    // A temporary parameter object reads the stored length on each call, so a change made
    // meanwhile is seen. Its Open also reads the last period number through the shared periods
    // object.
    TDM_JobsParams params;
    params.Engine = Engine;
    params.Open();
    return params.GetPeriodLength();
}

// True when the existing periods leave no month for another one to start in. With a length of 3,
// three periods give 9 and there is room, while four give 12 and the year is full. With a length
// of 5, two periods give 10, so a third may still be added.
bool TDM_JobsTerms::IsYearFull() { return GetPeriodLength() * LastTermNumber() > 11; }

bool TDM_JobsTerms::IsDateInCurrentYear(const QDate& date, int& month)
{
    // The month is written only on success and keeps the caller's value otherwise.
    if (!date.isValid() || date.year() != CurrentYear()) return false;
    month = date.month();
    return true;
}

double TDM_JobsTerms::ComputeObligation(double yearlyHours, const QDate& endDate, const QDate& startDate)
{
    return ComputeObligation(yearlyHours, endDate, startDate, GetPeriodLength(), CurrentYear());
}

// Shares out the yearly hours by whole periods, counting both the period of the start and that of
// the end. Take 40 hours, a length of 3, a start in May and an end in August. There are 4 periods
// of 10 hours. The start lies in the second, leaving 3 periods or 30 hours, and the end in the
// third takes off one more, which gives 20. If neither date lies in the year, or the length is not
// positive, the full yearly hours are returned.
double TDM_JobsTerms::ComputeObligation(double y, const QDate& e, const QDate& s, int length, int year)
{
    const bool sIn = s.isValid() && s.year() == year;
    const bool eIn = e.isValid() && e.year() == year;
    if ((!sIn && !eIn) || length <= 0) return y;
    const int periods = 12 / length;
    const double g = y / (12.0 / length);
    double result = sIn ? (periods - (s.month() - 1) / length) * g : y;
    if (eIn) result -= g * (periods - (e.month() - 1) / length - 1);
    return result;
}

void TDM_JobsTerms::CanChangeTerm(int number, bool allowChanges)
{
    // Right 8 governs the last period and right 9 the others. Level 0 allows everything, level 1
    // only viewing, and other levels end in the exception.
    const int level = AccessRights().GetAccess(number == LastTermNumber() ? 8 : 9);
    if (level == 0 || (level == 1 && !allowChanges)) return;
    throw EAccessDenied(QString::fromUtf8(SNoRight));
}

void TDM_JobsTerms::ChangeTerm(int number, bool allowChanges)
{
    // The rights are checked before anything is recalculated or a flag is moved.
    CanChangeTerm(number, allowChanges);
    if (!allowChanges) {
        // viewing only: the open period stays open for everyone
        SetCurrentTerm(number);
        // Set only after the period was found. It makes IsCurrentOpen answer false.
        ViewOnly = true;
        NotifyTermChange();
        return;
    }
    const int c = OpenTermNumber();
    if (c != -1) {
        const int n = LastTermNumber();
        // The recalculation is skipped only when the open period is the last one and an earlier
        // one is chosen. If period 2 is open, 4 is the last and 3 is wanted, then 2, 3 and 4 are
        // recalculated in turn and 3 is opened at the end.
        if (c != n || number >= n) {
            TDM_JobsActualAcc calc;
            calc.Engine = Engine;
            calc.Progress = Progress;
            calc.ActualAll();
            for (int e = c + 1; e <= n; ++e) {
                // ActualAll works on the flagged period, so the flag must move before each
                // recalculation. Ascending order matters because a later period carries totals
                // from the earlier ones.
                OpenTerm(e);
                calc.ActualAll();
            }
        }
    }
    OpenTerm(number);
    SetCurrentTerm(number);
    ViewOnly = false;
    NotifyTermChange();
}

// ---------------------------------------------------------------- recalculation

TDM_JobsActualAcc::TDM_JobsActualAcc(QObject* owner) : QObject(owner), ProgressText(QString::fromUtf8(SWorkHoursUpdateProgress)) {}

engine::Database& TDM_JobsActualAcc::Db() const { return DatabaseOf(Engine, DatabaseName); }

// The index is used as a LIKE pattern. The default "%" takes in every account, while a plain index
// limits the recalculation to one.
void TDM_JobsActualAcc::SetAccount(const QString& index)
{
    Indx = index;
    ProgressText = Format(SAccountWorkHoursUpdateProgress, index);
}

void TDM_JobsActualAcc::Step(int position)
{
    if (Progress) Progress(1, position, ProgressText);
}

void TDM_JobsActualAcc::ActualAll()
{
    // every step or none: a failure part-way leaves the work-hours accounts as they were
    engine::Database& db = Db();
    // Inside a caller's transaction the steps simply join it, and commit or rollback is left to
    // the caller.
    const bool own = !db.InTransaction();
    if (own) db.StartTransaction();
    try {
        ActualAllSteps(db);
        if (own) db.Commit();
    } catch (...) {
        // A failing rollback is swallowed so that the caller gets the error that caused it.
        if (own) try { db.Rollback(); } catch (...) {}
        throw;
    }
}

void TDM_JobsActualAcc::ActualAllSteps(engine::Database& db)
{
    NullLimitCount = 0;
    if (Progress) Progress(0, 30, ProgressText);
    engine::Cursor open = db.Query(QStringLiteral("SELECT CisObdobi, OdmenCentral FROM BHObdobi WHERE Otevreno = 'T'"));
    // Without an open period there is nothing to compute. The end of progress is still reported,
    // so a progress display can finish.
    if (!open.Next()) {
        if (Progress) Progress(2, 30, ProgressText);
        return;
    }
    const qint64 term = open.Int(0);
    const bool central = open.Text(1) == QLatin1String("T");
    engine::Cursor last = db.Query(QStringLiteral("SELECT MAX(CisObdobi) FROM BHObdobi"));
    last.Next();
    const bool isLast = last.Int(0) == term;
    engine::Cursor len = db.Query(QStringLiteral("SELECT ObdobDelka FROM BHParametry"));
    // The length is a divisor in the SQL below, so a missing, NULL or non-positive value is
    // replaced by 12, one period a year.
    const qint64 length = len.Next() && !len.IsNull(0) && len.Int(0) > 0 ? len.Int(0) : 12;

    const engine::ParamList base = {{"O", term}, {"Indx", Indx}};
    const QString rows = QStringLiteral(" WHERE CisObdobi = :O AND KontoBrig LIKE :Indx");
    const auto run = [&](const QString& sql, const engine::ParamList& extra = {}) {
        engine::ParamList p = base;
        p += extra;
        return db.Exec(sql, p);
    };
    // 1: the open last period takes the current parameters
    if (isLast) {
        // An earlier period that was reopened does not come here and is computed with the
        // parameters it kept. More than one updated row means several open periods, and the
        // exception stops the recalculation.
        QStringList sets;
        for (const char* f : {"CenaJedn", "OdmenDebetMod", "OdmenKreditMod", "OdmenCentral", "PovinnostHod", "HranOdmenJedn",
                              "HranOdmenHod", "BodZaHodPrum", "ProplatSDluh"})
            sets << QStringLiteral("%1 = (SELECT %1 FROM BHParametry ORDER BY RecID LIMIT 1)").arg(QLatin1String(f));
        if (db.Exec(QStringLiteral("UPDATE BHObdobi SET ") + sets.join(QStringLiteral(", ")) +
                    QStringLiteral(" WHERE Otevreno = 'T'")) > 1)
            throw Exception(Format(SSqlUnexpected, QStringLiteral("1")));
    }
    Step(1);
    // Read again because the update above may have changed OdmenCentral in the period's copy.
    engine::Cursor params = db.Query(QStringLiteral("SELECT OdmenCentral FROM BHObdobi WHERE CisObdobi = :O"), {{"O", term}});
    const bool centralNow = params.Next() ? params.Text(0) == QLatin1String("T") : central;
    Step(4);
    Step(7);
    // The rows are rebuilt from scratch, so a repeated run does not add hours twice. Suppose the
    // records give 3.5 obligation hours and 4 bonus hours, and the latest earlier row has 10 + 4
    // fulfilled. The new row gets 7.5 hours worked, 14 carried over and 21.5 after the period. An
    // account that skipped periods carries from its last row before the gap. Without an earlier
    // row the carried values are NULL until step 12.
    run(QStringLiteral("DELETE FROM BHObdobiKonta") + rows);
    Step(9);
    // 5: one row per account that worked in the period, carrying its latest earlier row
    run(QStringLiteral(
            "INSERT INTO BHObdobiKonta (KontoBrig, CisObdobi, OdpracHod, OdpracPovinHod, PozOdmenaHod, PozOdmenaBod, "
            "OdmenaHod, OdmenaBod, OdmenaPen, PovinCelHod, PovinZusProplatHod, PovinSplnenCelHod, PovinSplnenPoCelHod, "
            "PovinSplnenHod) "
            "SELECT c.KontoBrig, :O, ROUND(c.P + c.H, 1), c.P, c.H, c.B, 0, 0, 0, 0, 0, "
            "ROUND(l.PovinSplnenCelHod + l.PovinSplnenHod, 1), ROUND(l.PovinSplnenCelHod + l.PovinSplnenHod + c.P + c.H, 1), "
            "ROUND(c.P + c.H, 1) "
            "FROM (SELECT KontoBrig, ROUND(SUM(COALESCE(PovinnostHod, 0)), 1) AS P, ROUND(SUM(COALESCE(OdmenitHod, 0)), 1) AS H, "
            "SUM(COALESCE(OdmenitBod, 0)) AS B FROM BHCinnost WHERE CisObdobi = :O AND KontoBrig LIKE :Indx "
            "AND Datum <= :D GROUP BY KontoBrig) c "
            "LEFT JOIN BHObdobiKonta l ON l.KontoBrig = c.KontoBrig AND l.CisObdobi = (SELECT MAX(k.CisObdobi) "
            "FROM BHObdobiKonta k WHERE k.KontoBrig = c.KontoBrig AND k.CisObdobi < :O)"),
        {{"D", DateLimit.toString(QStringLiteral("yyyy-MM-dd"))}});
    Step(14);
    // The bonus statements further down read these three settings from the account row, so they
    // have to be copied before them.
    run(QStringLiteral("UPDATE BHObdobiKonta SET HranOdmenJedn = (SELECT HranOdmenJedn FROM BHObdobi WHERE CisObdobi = :O), "
                       "BodZaHodPrum = (SELECT BodZaHodPrum FROM BHObdobi WHERE CisObdobi = :O), "
                       "ProplatSDluh = (SELECT ProplatSDluh FROM BHObdobi WHERE CisObdobi = :O)") + rows);
    Step(15);
    // 7, 8: obligations of the member's rate type or of the period
    const QString rateType = QStringLiteral("(SELECT t.%1 FROM Lide p JOIN TypyClSz t ON t.Oznaceni = p.Clen_Saz "
                                            "WHERE p.Indx = BHObdobiKonta.KontoBrig)");
    const QString hasRateType = QStringLiteral("EXISTS (SELECT 1 FROM Lide p JOIN TypyClSz t ON t.Oznaceni = p.Clen_Saz "
                                               "WHERE p.Indx = BHObdobiKonta.KontoBrig)");
    // Without the central rule, members with a rate type take its values, and the NOT EXISTS
    // branch below gives the rest the period's values. With the central rule the second update
    // covers all the selected rows. PovinCelHod holds the obligation of the preceding periods: in
    // period 4 with 5 hours each it is 15. The source is repeated in the SET list because an SQL
    // update reads the old column values.
    if (!centralNow)
        run(QStringLiteral("UPDATE BHObdobiKonta SET PovinCelHod = (CisObdobi - 1) * %1, PovinnostHod = %1, HranOdmenHod = %2")
                    .arg(rateType.arg(QStringLiteral("PovinnostHod")), rateType.arg(QStringLiteral("HranOdmenHod"))) +
            rows + QStringLiteral(" AND ") + hasRateType);
    Step(16);
    const QString termValue = QStringLiteral("(SELECT %1 FROM BHObdobi WHERE CisObdobi = :O)");
    run(QStringLiteral("UPDATE BHObdobiKonta SET PovinCelHod = (CisObdobi - 1) * %1, PovinnostHod = %1, HranOdmenHod = %2")
                .arg(termValue.arg(QStringLiteral("PovinnostHod")), termValue.arg(QStringLiteral("HranOdmenHod"))) +
        rows + (centralNow ? QString() : QStringLiteral(" AND NOT ") + hasRateType));
    Step(17);
    // 9, 10: only the past periods since the account was opened
    const engine::ParamList years = {{"Year", CurrentYear()}, {"L", length}};
    // The year is taken from the first four characters of the date as text, and the month below
    // from characters 6 and 7.
    const QString openedYear = QStringLiteral("(SELECT CAST(SUBSTR(CAST(a.Den_Zvdn AS VARCHAR(10)), 1, 4) AS INTEGER) FROM KontaOzn a "
                                              "WHERE a.Indx = BHObdobiKonta.KontoBrig)");
    // Periods before the one in which the account was opened are not owed. With a length of 3 and
    // an opening in August, (8 - 1) / 3 skips two periods, so period 4 owes 4 - 1 - 2 = 1 earlier
    // period.
    run(QStringLiteral("UPDATE BHObdobiKonta SET PovinCelHod = (CisObdobi - 1 - (SELECT (CAST(SUBSTR(CAST(a.Den_Zvdn AS VARCHAR(10)), 6, 2) "
                       "AS INTEGER) - 1) / :L FROM KontaOzn a WHERE a.Indx = BHObdobiKonta.KontoBrig)) * PovinnostHod") +
            rows + QStringLiteral(" AND ") + openedYear + QStringLiteral(" = :Year"),
        years);
    Step(20);
    // In the example above period 2 would come out at -1 periods, so negative results become 0.
    // Accounts opened in a later year owe nothing from before either.
    run(QStringLiteral("UPDATE BHObdobiKonta SET PovinCelHod = 0") + rows + QStringLiteral(" AND ((PovinCelHod < 0 AND ") +
            openedYear + QStringLiteral(" = :Year) OR ") + openedYear + QStringLiteral(" > :Year)"),
        years);
    Step(22);
    // 11: missing limits count and become 0
    engine::Cursor nulls = db.Query(QStringLiteral("SELECT COUNT(*) FROM BHObdobiKonta") + rows +
                                        QStringLiteral(" AND (PovinnostHod IS NULL OR HranOdmenHod IS NULL)"),
                                    base);
    // The count must be taken before the loop below replaces the NULLs with 0. It stays in
    // NullLimitCount for the caller to read.
    NullLimitCount = nulls.Next() ? int(nulls.Int(0)) : 0;
    for (const char* f : {"PovinnostHod", "HranOdmenHod", "PovinCelHod"})
        run(QStringLiteral("UPDATE BHObdobiKonta SET %1 = 0").arg(QLatin1String(f)) + rows +
            QStringLiteral(" AND %1 IS NULL").arg(QLatin1String(f)));
    // 12: no earlier period
    run(QStringLiteral("UPDATE BHObdobiKonta SET PovinSplnenCelHod = 0, PovinSplnenPoCelHod = OdpracHod") + rows +
        QStringLiteral(" AND PovinSplnenCelHod IS NULL"));
    Step(23);
    // 13: the obligation the bonus hours must cover first
    const QString rest = QStringLiteral("ROUND((PovinCelHod + HranOdmenHod) - PovinSplnenCelHod - (OdpracHod - PozOdmenaHod), 1)");
    // Continuing the example with 15 hours owed and a limit of 5, (15 + 5) - 14 - (7.5 - 4) leaves
    // 2.5 hours for the bonus hours to cover. A result of 0 or less is not written, so the 0 from
    // the insert stays.
    run(QStringLiteral("UPDATE BHObdobiKonta SET PovinZusProplatHod = ") + rest + rows + QStringLiteral(" AND ") + rest +
        QStringLiteral(" > 0"));
    // When the bonus hours can cover the rest, only that part counts as fulfilled: 7.5 - 4 + 2.5 =
    // 6, and 14 + 6 = 20 matches obligation plus limit. When they cannot, the row keeps the
    // inserted values, in which all the hours worked count.
    Step(24);
    // 14
    run(QStringLiteral("UPDATE BHObdobiKonta SET PovinSplnenHod = ROUND(OdpracHod - PozOdmenaHod + PovinZusProplatHod, 1), "
                       "PovinSplnenPoCelHod = ROUND(PovinSplnenCelHod + OdpracHod - PozOdmenaHod + PovinZusProplatHod, 1)") +
        rows + QStringLiteral(" AND PovinZusProplatHod <= PozOdmenaHod"));
    // The bonus condition compares the fulfilled hours with obligation plus limit, so it has to
    // come after the update above. In the example 6 + 14 - 15 - 5 is 0, which is enough.
    // ProplatSDluh 'T' lifts the condition.
    Step(25);
    // 15, 16: the bonus
    const QString paid = QStringLiteral(" AND (ProplatSDluh = 'T' OR ROUND(PovinSplnenHod + PovinSplnenCelHod - PovinCelHod - "
                                        "HranOdmenHod, 1) >= 0)");
    // hours are stored to a tenth as REAL: the bonus is worked out in whole tenths and
    // the money in ten-thousandths, so no point or haler is lost to the binary fractions
    const QString price = QStringLiteral("COALESCE(%1, 0)").arg(termValue.arg(QStringLiteral("CenaJedn")));
    // Rounding before the cast matters, because a product slightly below a whole number would
    // otherwise lose a tenth. NULL counts as 0.
    const auto tenths = [](const char* field) {
        return QStringLiteral("CAST(ROUND(COALESCE(%1, 0) * 10) AS INTEGER)").arg(QLatin1String(field));
    };
    // The covered hours are converted to points and deducted. With 50 points, 2.5 hours and 8
    // points per hour this is 500 - 25 * 8 = 300 tenths, or 30 points.
    const QString pointTenths = QStringLiteral("(PozOdmenaBod * 10 - %1 * BodZaHodPrum)").arg(tenths("PovinZusProplatHod"));
    const QString points = pointTenths + QStringLiteral(" / 10");
    // Rows that fail the conditions keep the zero bonus from the insert. This includes a NULL
    // BodZaHodPrum, since the comparison is then not true.
    run(QStringLiteral("UPDATE BHObdobiKonta SET OdmenaBod = %1, OdmenaPen = %1 * %2, OdmenaHod = 0").arg(points, price) + rows +
            QStringLiteral(" AND HranOdmenJedn = 'B' AND ") + pointTenths + QStringLiteral(" > 0") + paid);
    Step(26);
    // In the example 40 - 25 = 15 tenths, so 1.5 hours are paid.
    const QString hourTenths = QStringLiteral("(%1 - %2)").arg(tenths("PozOdmenaHod"), tenths("PovinZusProplatHod"));
    // Dividing by 10.0 keeps the half hour. The money is multiplied first and divided by 10
    // afterwards, so rounding happens once, at the end.
    run(QStringLiteral("UPDATE BHObdobiKonta SET OdmenaHod = %1 / 10.0, OdmenaPen = %2, OdmenaBod = 0")
                .arg(hourTenths, SqlDivRoundEven(hourTenths + QStringLiteral(" * ") + price, QStringLiteral("10"))) +
            rows + QStringLiteral(" AND HranOdmenJedn = 'H' AND ") + hourTenths + QStringLiteral(" > 0") + paid);
    Step(27);
    // 17, 18: the persons' fulfilled obligation of the year
    if (isLast) {
        // Everyone selected is set to 0 first, because the next update reaches only persons who
        // have account rows. It takes the row with the highest period number. A reopened earlier
        // period leaves Lide unchanged.
        db.Exec(QStringLiteral("UPDATE Lide SET PovinSplnenCelHod = 0 WHERE Indx LIKE :Indx"), {{"Indx", Indx}});
        Step(28);
        db.Exec(QStringLiteral("UPDATE Lide SET PovinSplnenCelHod = (SELECT k.PovinSplnenPoCelHod FROM BHObdobiKonta k "
                               "WHERE k.KontoBrig = Lide.Indx ORDER BY k.CisObdobi DESC LIMIT 1) WHERE Indx LIKE :Indx "
                               "AND EXISTS (SELECT 1 FROM BHObdobiKonta k WHERE k.KontoBrig = Lide.Indx)"),
                {{"Indx", Indx}});
    }
    Step(30);
    if (Progress) Progress(2, 30, ProgressText);
}

// ---------------------------------------------------------------- new year

void TDM_TransferJobsOblig::Execute()
{
    engine::Database& db = DatabaseOf(Engine, DatabaseName);
    // The placeholder turns one condition into two: NOT selects members whose account has an end
    // date, and an empty text those without one. Persons with an empty Clen_Saz fall outside both.
    const QString withType = QStringLiteral("COALESCE(Clen_Saz, '') <> '' AND Indx IN (SELECT Indx FROM KontaOzn WHERE "
                                            "Den_Uknc IS %1 NULL)");
    // Members whose account has ended owe nothing in the new year. The next statement gives the
    // others the yearly hours of their rate type, or NULL if no type matches.
    db.Exec(QStringLiteral("UPDATE Lide SET Brig_hod = 0 WHERE ") + withType.arg(QStringLiteral("NOT")));
    db.Exec(QStringLiteral("UPDATE Lide SET Brig_hod = (SELECT t.PovinnostCelHod FROM TypyClSz t WHERE t.Oznaceni = "
                           "Lide.Clen_Saz) WHERE ") +
            withType.arg(QString()));
    // This has no condition, so persons without a rate type also start the year with nothing
    // fulfilled.
    db.Exec(QStringLiteral("UPDATE Lide SET PovinSplnenCelHod = 0"));
}
