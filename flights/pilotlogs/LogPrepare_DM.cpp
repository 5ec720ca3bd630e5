/*
 * Turns the flights of a book into figures per crew member, driven by two role tables that say
 * what a pilot function means for member 1 and for member 2. PrepareSQL makes one SELECT of each
 * role and saves a row per flight and role through Execute, while TotalsSQL turns the same roles
 * into CASE expressions over grouped flights and only returns the text. Both statements take their
 * persons from the Temp table CEKontaVyb, so SelectAccounts has to fill it on the same engine
 * before either one runs. The period comes in through the parameters DateFrom and DateTo.
 */
#include "flights/pilotlogs/LogPrepare_DM.h"
#include "flights/books/KnihaSummary_DM.h"
#include "accounts/persons/PersonFlightTotals.h"
#include "core/Konstanty.h"
#include "framework/Waiting_f.h"
#include "platform/engine/Engine.h"

namespace {
// Only the exact text 'T' gives 1; a null falls into the ELSE and gives 0, so the result can be
// multiplied inside a SUM. The book must carry the alias K.
QString LogFlag(const char* field) { return QStringLiteral("CASE WHEN K.%1 = 'T' THEN 1 ELSE 0 END").arg(QString::fromLatin1(field)); }

// One role of a crew member: which member, the pilot functions, the flags and the PIC.
struct TLogRole {
    bool Second;          // the person is member 2
    // Pasted as it stands into an IN list, so "3, 4" matches both functions.
    const char* Functions;
    const char* Multi;    // "own" = the flight's flag, else a constant
    const char* Pic;      // "1", "2" or "2(1)"
    // Kept as 0 or 1 numbers because they go into the SQL as text, where TotalsSQL also multiplies
    // times and starts by them.
    int Velici, DruhyPilot, Dvoji, Instruktor;
};

// The examiner (function 4) counts as instructor, in the logs as on the board.
const TLogRole MotorRoles[] = {
    {false, "0", "0", "1", 1, 0, 0, 0},   {false, "1", "own", "2", 0, 0, 1, 0}, {false, "2", "1", "1", 1, 0, 0, 0},
    {false, "3, 4", "own", "1", 1, 0, 0, 0}, {true, "1, 4", "own", "2(1)", 1, 0, 0, 1}, {true, "2", "1", "1", 0, 1, 0, 0},
    {true, "3", "own", "1", 0, 0, 1, 0}};
// Multi and Pic stay empty because nothing reads them for gliders. Function 2 has no role here, so
// such a flight gives no row. Within one side a function may stand in one role only: a second one
// would double the flight in PrepareSQL and be passed over by the CASE in TotalsSQL. Function 1,
// for example, gives member 1 a Dvoji row and member 2 a Velici and Instruktor row.
const TLogRole GliderRoles[] = {{false, "0", "", "", 1, 0, 0, 0},     {false, "1", "", "", 0, 0, 1, 0},
                                {false, "3, 4", "", "", 1, 0, 0, 0}, {true, "1, 4", "", "", 1, 0, 0, 1},
                                {true, "3", "", "", 0, 0, 1, 0}};

// A role whose PIC is member 2 (or who is member 2) has no row without member 2.
bool LogNeedsSecond(const TLogRole& r, bool glider)
{
    // For motor flights function 1 has the PIC "2", so member 1 loses his row when member 2 is
    // empty; the glider role of the same function keeps it.
    return r.Second || (!glider && QLatin1String(r.Pic) != QLatin1String("1"));
}

// The members' accounts are joined for their names (K1, K2; member 2 needed or not).
QString LogJoins(const QString& source, const TLogRole& r, bool needSecond, bool cumulative)
{
    // The inner joins drop a flight whose aircraft, type or member 1 is not found. A type is
    // matched by its index together with Vytvoreno, so both must agree. In the cumulative case a
    // row of the summary book counts only for the account in its own Indx.
    return QStringLiteral(" FROM %1 K INNER JOIN :Temp:CEKontaVyb C ON (C.Indx = K.%2) "
                          "INNER JOIN Letadla L ON (L.Imatrikulace = K.Imatrikulace) "
                          "INNER JOIN TypyLtd T ON (T.\"Index\" = L.Typ AND T.Vytvoreno = L.TypVytvoreno) "
                          "INNER JOIN KontaOzn K1 ON (K1.Indx = K.Clen1) %3 JOIN KontaOzn K2 ON (K2.Indx = K.Clen2) "
                          "WHERE K.PilotMod IN (%4) AND K.Datum >= :DateFrom AND K.Datum <= :DateTo%5")
        .arg(source, r.Second ? QStringLiteral("Clen2") : QStringLiteral("Clen1"),
             needSecond ? QStringLiteral("INNER") : QStringLiteral("LEFT OUTER"), QString::fromLatin1(r.Functions),
             cumulative ? QStringLiteral(" AND K.Indx = C.Indx") : QString());
}
} // namespace

// Replaces the former selection completely; an empty list leaves nobody selected, and the
// statements then find no rows. The accounts must be distinct, since a repeated one would match
// each of its flights twice in the joins.
void SelectAccounts(engine::Engine* engine, const QStringList& accounts)
{
    engine::Database& temp = (engine ? *engine : engine::Engine::Default()).GetDatabase(QStringLiteral("Temp"));
    if (!temp.TableExists(QStringLiteral("CEKontaVyb"))) {
        engine::TableDef d;
        d.Name = QStringLiteral("CEKontaVyb");
        d.Fields = {engine::FieldDef(QStringLiteral("Indx"), engine::FieldType::String, 5),
                    engine::FieldDef(QStringLiteral("Param1"), engine::FieldType::String, 25)};
        temp.CreateTable(d);
    } else {
        // An existing table is emptied and keeps its structure, so it must already have the
        // columns Indx and Param1.
        temp.Exec(QStringLiteral("DELETE FROM CEKontaVyb"));
    }
    for (const QString& a : accounts)
        temp.InsertRow(QStringLiteral("CEKontaVyb"), {QStringLiteral("Indx"), QStringLiteral("Param1")}, {a, a});
}

TDM_LogPrepare::TDM_LogPrepare(QObject* owner, bool glider) : QObject(owner), Glider(glider) {}

engine::Database& TDM_LogPrepare::Db() const
{
    // Looked up on each call, so Engine and DatabaseName may still be set after construction, up
    // to the moment Execute is called.
    return (Engine ? *Engine : engine::Engine::Default()).GetDatabase(DatabaseName);
}

void TDM_LogPrepare::SetDateRange(const QDate& from, const QDate& to)
{
    // Replacing an invalid date with a far bound lets the SQL keep both conditions at all times. A
    // reversed pair is stored as given and matches no flight.
    From = from.isValid() ? from : QDate(1000, 1, 1);
    To = to.isValid() ? to : QDate(3000, 1, 1);
}

QString TDM_LogPrepare::PrepareSQL() const
{
    // The cumulative sources are Temp tables that BeforePrepare has to build first; the plain
    // books are read from the module's own database.
    const QString source = Cumulative ? (Glider ? QStringLiteral(":Temp:PlKnSest") : QStringLiteral(":Temp:MoKnSest"))
                                      : (Glider ? QStringLiteral("PlKn") : QStringLiteral("MoKn"));
    QStringList parts;
    if (!Glider) {
        for (const TLogRole& r : MotorRoles) {
            // "own" becomes an expression on the flight's Vicepilotni column, while "0" and "1" go
            // into the SELECT as constants.
            const QString multi = QString::fromLatin1(r.Multi) == QLatin1String("own") ? LogFlag("Vicepilotni") : QString::fromLatin1(r.Multi);
            // With A as member 1 and B as member 2, "1" gives "A", "2" gives "B" and "2(1)" gives
            // "B (A)". The last two need no text for a missing member 2, because LogNeedsSecond
            // makes his join an inner one for them.
            const QString pic = QString::fromLatin1(r.Pic);
            // expressions throughout, so that the saved column is as wide as the longest
            const QString picSql = pic == QLatin1String("1")   ? QStringLiteral("COALESCE(K1.Oznaceni, '')")
                                   : pic == QLatin1String("2") ? QStringLiteral("COALESCE(K2.Oznaceni, '')")
                                                               : QStringLiteral("K2.Oznaceni || ' (' || K1.Oznaceni || ')'");
            const bool needSecond = LogNeedsSecond(r, false);
            // The arg calls fill the lowest free markers in turn: the four texts take %1 to %4,
            // the four numbers %5 to %8 and the last two flags %9 and %10, so their order must not
            // change. LogJoins fills its own markers and is appended afterwards. UNION ALL matches
            // columns by position, which holds because all the roles share this one list.
            parts << QStringLiteral("SELECT C.Indx AS Indx, K.Datum AS Datum, K.MistVzletu AS MistVzletu, K.CasStartu AS CasStartu, "
                                    "K.MistPrist AS MistPrist, K.CasPrist AS CasPrist, T.Nazev AS Typ, T.Druh AS Druh, "
                                    "K.Imatrikulace AS Imatrikulace, %1 AS Vicepilotni, K.CasLetu AS CasLetu, "
                                    "K.PocStartu AS PocStartu, %2 AS PIC, %3 AS NocniLet, K.NocniDoba AS NocniDoba, "
                                    "%4 AS IFR, K.IFRDoba AS IFRDoba, %5 AS Velici, %6 AS DruhyPilot, %7 AS Dvoji, "
                                    "%8 AS Instruktor, %9 AS Pristroje, K.PristrojeDoba AS PristrojeDoba, %10 AS AkrobLet, "
                                    "K.Poznamka AS Poznamka, K.Ukol AS Ukol, T.\"Index\" AS TypID, T.Vytvoreno AS TypVytvoreno, "
                                    "T.DruhVytvoreno AS DruhVytvoreno")
                         .arg(multi, picSql, LogFlag("NocniLet"), LogFlag("IFR"))
                         .arg(r.Velici).arg(r.DruhyPilot).arg(r.Dvoji).arg(r.Instruktor)
                         .arg(LogFlag("Pristroje"), LogFlag("AkrobLet")) +
                     LogJoins(source, r, needSecond, Cumulative);
        }
    } else {
        // Here r.Second alone decides about the inner join, which is what LogNeedsSecond would
        // answer for a glider. Member 1 therefore keeps his row when flying without member 2.
        for (const TLogRole& r : GliderRoles)
            parts << QStringLiteral("SELECT C.Indx AS Indx, K.Datum AS Datum, K.CasStartu AS CasStartu, T.Nazev AS Typ, "
                                    "T.Druh AS Druh, K.Imatrikulace AS Imatrikulace, K1.Oznaceni AS Clen1, "
                                    "COALESCE(K2.Oznaceni, '                    ') AS Clen2, K.PilotMod AS PilotMod, "
                                    "K.Ukol AS Ukol, K.Trat AS Trat, %1 AS Dvoji, %2 AS Velici, K.CasLetu AS CasLetu, "
                                    "K.PocStartu AS PocStartu, K.ZpusVzlet AS ZpusVzlet, %3 AS Instruktor, %4 AS Pristroje, "
                                    "K.PristrojeDoba AS PristrojeDoba, %5 AS NocniLet, K.NocniDoba AS NocniDoba, "
                                    "%6 AS AkrobLet, K.Poznamka AS Poznamka, K.PocetKM AS PocetKM, T.\"Index\" AS TypID, "
                                    "T.Vytvoreno AS TypVytvoreno, T.DruhVytvoreno AS DruhVytvoreno")
                         .arg(r.Dvoji).arg(r.Velici).arg(r.Instruktor)
                         .arg(LogFlag("Pristroje"), LogFlag("NocniLet"), LogFlag("AkrobLet")) +
                     LogJoins(source, r, r.Second, Cumulative);
    }
    // UNION ALL keeps equal rows; a plain UNION would merge two flights that happen to agree in
    // all the columns.
    return parts.join(QStringLiteral(" UNION ALL "));
}

QString TDM_LogPrepare::TotalsSQL(const engine::Database* hints) const
{
    // Cumulative is not looked at here: the totals come from the book itself, and BeforePrepare is
    // not needed for them.
    const QString source = Glider ? QStringLiteral("PlKn") : QStringLiteral("MoKn");
    // One pass over the book sums its flights per crew, aircraft and pilot function; each
    // member's roles then follow from the function, so the few groups are split between the
    // two members, meet the selection, the aircraft and their types, and are summed per kind
    // and type.
    const auto times = [](const QString& f) { return QStringLiteral("SUM(%1 * K.PocStartu)").arg(f); };
    // The columns ending in PS count starts: a flight with 3 starts adds 3 when its flag is 'T'
    // and 0 otherwise. Akrobacie takes the whole flight time of flagged flights, while Pristroje
    // and VNoci sum durations entered in fields of their own.
    QStringList groupSums = {QStringLiteral("SUM(K.CasLetu) AS Cas"), QStringLiteral("SUM(K.PocStartu) AS Starty"),
                             QStringLiteral("SUM(K.PristrojeDoba) AS Pristroje"), times(LogFlag("Pristroje")) + QStringLiteral(" AS PristrojePS"),
                             QStringLiteral("SUM(%1 * K.CasLetu) AS Akrobacie").arg(LogFlag("AkrobLet")),
                             times(LogFlag("AkrobLet")) + QStringLiteral(" AS AkrobaciePS"), QStringLiteral("SUM(K.NocniDoba) AS VNoci"),
                             times(LogFlag("NocniLet")) + QStringLiteral(" AS VNociPS")};
    // a glider flight has no second pilot and no IFR
    if (!Glider)
        groupSums << QStringLiteral("SUM(K.IFRDoba) AS IFR") << times(LogFlag("IFR")) + QStringLiteral(" AS IFRPS");
    QStringList all, members;
    // The first pass reads the groups from member 1's side, the second from member 2's, so a
    // flight of two selected members counts once for each of them.
    for (bool second : {false, true}) {
        QStringList functions, needing;
        QString velici, druhy, dvoji, instruktor;
        const auto add = [&](const TLogRole& r) {
            if (r.Second != second) return;
            const QString f = QString::fromLatin1(r.Functions);
            functions << f;
            if (LogNeedsSecond(r, Glider)) needing << f;
            const QString when = QStringLiteral(" WHEN g.PilotMod IN (%1) THEN ").arg(f);
            // For member 2 of a motor flight this grows to WHEN 1, 4 THEN 1, WHEN 2 THEN 0, WHEN 3
            // THEN 0.
            velici += when + QString::number(r.Velici);
            druhy += when + QString::number(r.DruhyPilot);
            dvoji += when + QString::number(r.Dvoji);
            instruktor += when + QString::number(r.Instruktor);
        };
        if (Glider) for (const TLogRole& r : GliderRoles) add(r);
        else for (const TLogRole& r : MotorRoles) add(r);
        all << functions;
        // The CASE can do without an ELSE because the WHERE of the same SELECT admits only the
        // functions that have a WHEN.
        const auto flag = [](const QString& whens) { return QStringLiteral("(CASE") + whens + QStringLiteral(" END)"); };
        // Applies a role flag to a group's time and starts together: with Cas 90 and Starty 4 the
        // flag 1 gives 90 and 4, the flag 0 gives 0 and 0.
        const auto both = [](const QString& f, const char* name) {
            return QStringLiteral("%1 * g.Cas AS %2, %1 * g.Starty AS %2PS").arg(f, QLatin1String(name));
        };
        // For gliders the IFR and DruhyPilot columns are constant zeros, so both kinds of book
        // deliver the same columns to the outer sums.
        QString sql = QStringLiteral("SELECT g.%1 AS Clen, g.Imatrikulace AS Imatrikulace, %2, %3, %4, g.Pristroje AS Pristroje, "
                                     "g.PristrojePS AS PristrojePS, g.Akrobacie AS Akrobacie, g.AkrobaciePS AS AkrobaciePS, "
                                     "g.VNoci AS VNoci, g.VNociPS AS VNociPS, %5, g.PoslStart AS PoslStart FROM g "
                                     "WHERE g.PilotMod IN (%6)")
                          .arg(second ? QStringLiteral("Clen2") : QStringLiteral("Clen1"), both(flag(velici), "Solo"),
                               both(flag(dvoji), "Dvoji"), both(flag(instruktor), "Instruktor"),
                               Glider ? QStringLiteral("0 AS IFR, 0 AS IFRPS, 0 AS DruhyPilot, 0 AS DruhyPilotPS")
                                      : QStringLiteral("g.IFR AS IFR, g.IFRPS AS IFRPS, ") + both(flag(druhy), "DruhyPilot"),
                               functions.join(QStringLiteral(", ")));
        // The books' links make both members accounts: member 2 is there when his field is
        // filled (always on his own side, on member 1's only for some roles).
        if (!second && !needing.isEmpty())
            sql += QStringLiteral(" AND (g.PilotMod NOT IN (%1) OR g.Clen2 IS NOT NULL)").arg(needing.join(QStringLiteral(", ")));
        members << sql;
    }
    // Only equal texts are dropped. The motor roles leave 0, 1, 2, 3, 4, 1, 4, 3, and a function
    // repeated inside an IN list does no harm.
    all.removeDuplicates();
    // Texts equal by the Czech rules are equal bytes, so the book's groups and the members
    // may be sorted and matched by the bytes, not by the collation.
    const QString bytes = hints ? hints->Hint(engine::Database::SqlHint::ByBytes) : QString();
    // the whole book read in its order rather than each row through the date index
    const QString day = (hints ? hints->Hint(engine::Database::SqlHint::NotByIndex) : QString()) + QStringLiteral("K.Datum");
    // Flights without member 2 form groups with a null Clen2, which the later join to the
    // selection drops from member 2's side. Grouping comes before the joins to aircraft and types,
    // so these meet the groups and not each flight. The closing arg belongs to the last literal
    // alone.
    return QStringLiteral("WITH g AS (SELECT K.Clen1 AS Clen1, K.Clen2 AS Clen2, K.Imatrikulace AS Imatrikulace, "
                          "K.PilotMod AS PilotMod, %1, MAX(K.Datum) AS PoslStart FROM %2 K "
                          "WHERE K.PilotMod IN (%3) AND %5 >= :DateFrom AND %5 <= :DateTo "
                          "GROUP BY K.Clen1%4, K.Clen2%4, K.Imatrikulace%4, K.PilotMod) ")
               .arg(groupSums.join(QStringLiteral(", ")), source, all.join(QStringLiteral(", ")), bytes, day) +
           QStringLiteral("SELECT C.Indx AS Indx, T.Druh AS Druh, T.DruhVytvoreno AS DruhVytvoreno, T.\"Index\" AS TypID, "
                          "T.Vytvoreno AS TypVytvoreno, ") +
           PersonKindSums(QStringLiteral("COALESCE(SUM(m.%1), 0) AS %1")) +
           QStringLiteral(", MAX(m.PoslStart) AS PoslStart FROM (") + members.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") AS m INNER JOIN :Temp:CEKontaVyb C ON (C.Indx = m.Clen%1) "
                          "INNER JOIN Letadla L ON (L.Imatrikulace = m.Imatrikulace) "
                          "INNER JOIN TypyLtd T ON (T.\"Index\" = L.Typ AND T.Vytvoreno = L.TypVytvoreno) "
                          "GROUP BY C.Indx%1, T.Druh, T.DruhVytvoreno, T.\"Index\", T.Vytvoreno")
               .arg(bytes);
}

void TDM_LogPrepare::BeforePrepare()
{
    // The summary gets the same engine and database as this module, because PrepareSQL then reads
    // its result from the Temp of that engine. Without Cumulative the book is read directly and
    // there is nothing to build.
    if (!Cumulative) return;
    TDM_KnihaSummary summary(this, Glider);
    summary.Engine = Engine;
    summary.DatabaseName = DatabaseName;
    summary.SetSelectionOnly();
    summary.Execute();
}

int64_t TDM_LogPrepare::Execute()
{
    BeforePrepare();
    TfrmWaiting* w = GetWaitingForm();
    // A local object gives the waiting form back on every way out, also when the query throws.
    struct Release { ~Release() { ReleaseWaitingForm(); } } release;
    w->Start(1, QString::fromUtf8(SPilotLogProgress));
    Rows = Db().SaveQueryResult(PrepareSQL(), {{QStringLiteral("DateFrom"), From}, {QStringLiteral("DateTo"), To}},
                                QStringLiteral(":Temp:") + TableName());
    w->Complete();
    // Runs after the table has been saved, so a derived class can work on the finished rows.
    AfterPrepare();
    return Rows;
}
