/*
 * Adds up flights per Incl into the year's tables ScNal (by Druh) and DtNal (by Typ) and carries
 * such totals over from the old year. Obdobi tells three sets of rows apart: B is computed from
 * the flights, P is brought over by TransferFlightTotals, and C is the sum of both. Execute
 * gathers the flights in NalObrat in the Temp database, then replaces B and C in one transaction.
 * It only reads P, so carried totals must be in place beforehand for C to include them.
 */
#include "flights/ActualFlights_DM.h"
#include "flights/LogPrepare_DM.h"
#include "platform/engine/Engine.h"

namespace {
using engine::FieldDef;
using engine::FieldType;

// The sums of a kind row, in the order of ScNal after its key.
const char* const KindSumFields[] = {"Solo", "SoloPS", "Dvoji", "DvojiPS", "Instruktor", "InstruktorPS", "Pristroje",
                                     "PristrojePS", "Akrobacie", "AkrobaciePS", "VNoci", "VNociPS", "IFR", "IFRPS"};

// Puts each name in the place of %1: Solo and SoloPS with the pattern SUM(%1) become "SUM(Solo),
// SUM(SoloPS)".
QString TotalsFieldList(const char* const* fields, size_t n, const QString& pattern)
{
    QStringList out;
    for (size_t i = 0; i < n; ++i) out << pattern.arg(QString::fromLatin1(fields[i]));
    return out.join(QStringLiteral(", "));
}

// Column lists and value lists are both made here, which keeps the 16 sums in one order on both
// sides of an INSERT. A name added to KindSumFields also needs its expression at the same place in
// the SELECTs of Execute.
QString KindSums(const QString& pattern)
{
    return TotalsFieldList(KindSumFields, std::size(KindSumFields), pattern) + QStringLiteral(", ") +
           pattern.arg(QStringLiteral("DruhyPilot")) + QStringLiteral(", ") + pattern.arg(QStringLiteral("DruhyPilotPS"));
}

void CreateTotalsTable(engine::Database& db, const QString& name, const QList<FieldDef>& fields, const QStringList& key,
                       const QList<engine::IndexDef>& indexes = {})
{
    // An existing table is left as found, so a field added to the definition does not reach
    // databases that already have the table.
    if (db.TableExists(name)) return;
    engine::TableDef d;
    d.Name = name;
    d.Fields = fields;
    d.PrimaryKey = key;
    d.Indexes = indexes;
    db.CreateTable(d);
}
} // namespace

void CreateFlightTotalsTables(engine::Database& year)
{
    QList<FieldDef> kind = {FieldDef(QStringLiteral("Incl"), FieldType::String, 5, true),
                            FieldDef(QStringLiteral("Druh"), FieldType::Integer, 0, true),
                            FieldDef(QStringLiteral("DruhVytvoreno"), FieldType::Integer),
                            FieldDef(QStringLiteral("Obdobi"), FieldType::String, 1, true)};
    for (const char* f : KindSumFields) kind << FieldDef(QString::fromLatin1(f), FieldType::Integer);
    kind << FieldDef(QStringLiteral("PoslStart"), FieldType::Date) << FieldDef(QStringLiteral("DruhyPilot"), FieldType::Integer)
         << FieldDef(QStringLiteral("DruhyPilotPS"), FieldType::Integer);
    CreateTotalsTable(year, QStringLiteral("ScNal"), kind,
                      {QStringLiteral("Incl"), QStringLiteral("Druh"), QStringLiteral("DruhVytvoreno"), QStringLiteral("Obdobi")});
    // Druh is not part of this key, so a Typ has one row per Incl and Obdobi; the index Soucet
    // gives access by Druh instead.
    CreateTotalsTable(year, QStringLiteral("DtNal"),
                      {FieldDef(QStringLiteral("Incl"), FieldType::String, 5, true),
                       FieldDef(QStringLiteral("Typ"), FieldType::Integer, 0, true),
                       FieldDef(QStringLiteral("TypVytvoreno"), FieldType::Integer, 0, true),
                       FieldDef(QStringLiteral("Obdobi"), FieldType::String, 1, true),
                       FieldDef(QStringLiteral("Druh"), FieldType::Integer, 0, true),
                       FieldDef(QStringLiteral("DruhVytvoreno"), FieldType::Integer, 0, true),
                       FieldDef(QStringLiteral("Solo"), FieldType::Integer), FieldDef(QStringLiteral("Dvoji"), FieldType::Integer),
                       FieldDef(QStringLiteral("PoslStart"), FieldType::Date),
                       FieldDef(QStringLiteral("DruhyPilot"), FieldType::Integer)},
                      {QStringLiteral("Incl"), QStringLiteral("Typ"), QStringLiteral("TypVytvoreno"), QStringLiteral("Obdobi")},
                      {engine::IndexDef{QStringLiteral("Soucet"),
                                        {QStringLiteral("Incl"), QStringLiteral("Druh"), QStringLiteral("DruhVytvoreno"),
                                         QStringLiteral("Obdobi")}}});
}

void TDM_ActualFlights::Execute()
{
    const auto step = [this](int n) { if (Progress) Progress(n, ProgressText); };
    step(0);
    engine::Engine& eng = Engine ? *Engine : engine::Engine::Default();
    engine::Database& temp = eng.GetDatabase(QStringLiteral("Temp"));
    for (bool glider : {true, false}) {
        TDM_LogPrepare prepare(this, glider);
        prepare.Engine = Engine;
        prepare.SetDateRange({}, DateLimit);
        prepare.Execute();
    }
    AttachDatabase();
    // Detaches on every way out, an exception included. Errors are swallowed because one leaving a
    // destructor would end the program.
    struct Detach { TDM_ActualFlights& m; ~Detach() { try { m.DetachDatabase(); } catch (...) {} } } detach{*this};
    engine::Database& db = Db();
    CreateFlightTotalsTables(db);

    if (temp.TableExists(QStringLiteral("NalObrat"))) temp.DeleteTable(QStringLiteral("NalObrat"));
    engine::TableDef obrat;
    obrat.Name = QStringLiteral("NalObrat");
    obrat.Fields = {FieldDef(QStringLiteral("InCl"), FieldType::String, 5), FieldDef(QStringLiteral("Druh"), FieldType::Integer),
                    FieldDef(QStringLiteral("DruhVytvoreno"), FieldType::Integer), FieldDef(QStringLiteral("Typ"), FieldType::Integer),
                    FieldDef(QStringLiteral("TypVytvoreno"), FieldType::Integer)};
    for (const char* f : KindSumFields) obrat.Fields << FieldDef(QString::fromLatin1(f), FieldType::Integer);
    obrat.Fields << FieldDef(QStringLiteral("DruhyPilot"), FieldType::Integer) << FieldDef(QStringLiteral("DruhyPilotPS"), FieldType::Integer)
                 << FieldDef(QStringLiteral("PoslStart"), FieldType::Date);
    temp.CreateTable(obrat);
    // The text stops in the middle of the SELECT: common adds 12 sums, and each statement the last
    // 4 and MAX(Datum), which makes 16 sums for the 16 columns of KindSums. Values are matched by
    // position, so their order matters.
    const QString into = QStringLiteral("INSERT INTO NalObrat (InCl, Druh, DruhVytvoreno, Typ, TypVytvoreno, ") +
                         KindSums(QStringLiteral("%1")) + QStringLiteral(", PoslStart) SELECT Indx, Druh, DruhVytvoreno, TypID, TypVytvoreno, ");
    // Velici, Dvoji and the like act as factors: rows with CasLetu 30 and 45, PocStartu 2 and 1
    // and Velici 1 and 0 give Solo 30 and SoloPS 2. PristrojeDoba and NocniDoba are durations of
    // their own and are summed without CasLetu. COALESCE writes 0 where a group has no value.
    const QString common = QStringLiteral(
        "COALESCE(SUM(Velici * CasLetu), 0), COALESCE(SUM(Velici * PocStartu), 0), COALESCE(SUM(Dvoji * CasLetu), 0), "
        "COALESCE(SUM(Dvoji * PocStartu), 0), COALESCE(SUM(Instruktor * CasLetu), 0), COALESCE(SUM(Instruktor * PocStartu), 0), "
        "COALESCE(SUM(PristrojeDoba), 0), COALESCE(SUM(Pristroje * PocStartu), 0), COALESCE(SUM(AkrobLet * CasLetu), 0), "
        "COALESCE(SUM(AkrobLet * PocStartu), 0), COALESCE(SUM(NocniDoba), 0), COALESCE(SUM(NocniLet * PocStartu), 0), ");
    const QString group = QStringLiteral(" GROUP BY Indx, Druh, DruhVytvoreno, TypID, TypVytvoreno");
    temp.Exec(into + common +
              QStringLiteral("COALESCE(SUM(IFRDoba), 0), COALESCE(SUM(IFR * PocStartu), 0), COALESCE(SUM(DruhyPilot * CasLetu), 0), "
                             "COALESCE(SUM(DruhyPilot * PocStartu), 0), MAX(Datum) FROM LetyPilMoKn") + group);
    step(6);
    // a glider flight has no second pilot and no IFR
    temp.Exec(into + common + QStringLiteral("0, 0, 0, 0, MAX(Datum) FROM LetyPilPlKn") + group);
    step(12);

    // Inside a caller's transaction the changes join it, and commit or rollback is left to the
    // caller.
    const bool own = !db.InTransaction();
    if (own) db.StartTransaction();
    try {
        // Limits the work to the Incl values listed in CEKontaVyb. It starts with AND, so it can
        // only follow another condition.
        const QString selected = QStringLiteral(" AND Incl IN (SELECT Indx FROM :Temp:CEKontaVyb)");
        // P rows are spared: C is rebuilt from them, and this year's flights could not bring them
        // back.
        db.Exec(QStringLiteral("DELETE FROM DtNal WHERE Obdobi IN ('B', 'C')") + selected);
        step(13);
        db.Exec(QStringLiteral("DELETE FROM ScNal WHERE Obdobi IN ('B', 'C')") + selected);
        step(14);
        const QString kindFields = QStringLiteral("Incl, Druh, DruhVytvoreno, Obdobi, ") + KindSums(QStringLiteral("%1")) +
                                   QStringLiteral(", PoslStart");
        // NalObrat is split by Typ as well, so the rows of one Druh are summed once more. It must
        // hold selected Incl values only, since the B rows of others were not deleted.
        db.Exec(QStringLiteral("INSERT INTO ScNal (") + kindFields + QStringLiteral(") SELECT InCl, Druh, DruhVytvoreno, 'B', ") +
                KindSums(QStringLiteral("SUM(%1)")) +
                QStringLiteral(", MAX(PoslStart) FROM :Temp:NalObrat WHERE InCl IS NOT NULL GROUP BY InCl, Druh, DruhVytvoreno"));
        step(15);
        // Flights of one Typ under Druh 2 and 3 share a row that shows 3; the two kind columns
        // take their MAX separately.
        db.Exec(QStringLiteral("INSERT INTO DtNal (Incl, Typ, TypVytvoreno, Obdobi, Druh, DruhVytvoreno, Solo, DruhyPilot, Dvoji, PoslStart) "
                               "SELECT InCl, Typ, TypVytvoreno, 'B', MAX(Druh), MAX(DruhVytvoreno), SUM(Solo), SUM(DruhyPilot), "
                               "SUM(Dvoji), MAX(PoslStart) FROM :Temp:NalObrat WHERE InCl IS NOT NULL "
                               "GROUP BY InCl, Typ, TypVytvoreno"));
        step(16);
        // Reads the B rows written above, so it has to come after them. B with Solo 120 and P with
        // Solo 600 give C with 720, and an Incl with only P rows still gets its C.
        db.Exec(QStringLiteral("INSERT INTO ScNal (") + kindFields + QStringLiteral(") SELECT Incl, Druh, DruhVytvoreno, 'C', ") +
                KindSums(QStringLiteral("SUM(COALESCE(%1, 0))")) +
                QStringLiteral(", MAX(PoslStart) FROM ScNal WHERE Obdobi IN ('B', 'P')") + selected +
                QStringLiteral(" GROUP BY Incl, Druh, DruhVytvoreno"));
        step(18);
        db.Exec(QStringLiteral("INSERT INTO DtNal (Incl, Typ, TypVytvoreno, Obdobi, Druh, DruhVytvoreno, Solo, DruhyPilot, Dvoji, PoslStart) "
                               "SELECT Incl, Typ, TypVytvoreno, 'C', MAX(Druh), MAX(DruhVytvoreno), SUM(COALESCE(Solo, 0)), "
                               "SUM(COALESCE(DruhyPilot, 0)), SUM(COALESCE(Dvoji, 0)), MAX(PoslStart) FROM DtNal "
                               "WHERE Obdobi IN ('B', 'P')") +
                selected + QStringLiteral(" GROUP BY Incl, Typ, TypVytvoreno"));
        if (own) db.Commit();
    } catch (...) {
        if (own) try { db.Rollback(); } catch (...) {}
        throw;
    }
    step(20);
}

// Turns the closing C rows of the old year into the opening P rows of this one: Solo 720 there
// arrives as 720 here, and Execute later adds the new flights. No transaction is opened here.
void TransferFlightTotals(engine::Database& year, int created, bool wholeTable)
{
    CreateFlightTotalsTables(year);
    const engine::ParamList p = {{QStringLiteral("Vytvoreno"), created}};
    // Leaves out rows of KontaOzn whose Vytvoreno equals created; a null Vytvoreno fails the
    // comparison and is left out too.
    const QString carried = QStringLiteral(" Incl IN (SELECT Indx FROM KontaOzn WHERE Vytvoreno <> :Vytvoreno)");
    // With wholeTable nothing is deleted, so the caller must make sure that these Incl values have
    // no P rows yet, or the inserts meet keys already taken.
    if (!wholeTable) {
        year.Exec(QStringLiteral("DELETE FROM DtNal WHERE Obdobi = 'P' AND") + carried, p);
        year.Exec(QStringLiteral("DELETE FROM ScNal WHERE Obdobi = 'P' AND") + carried, p);
    }
    const QString kindFields = QStringLiteral("Druh, DruhVytvoreno, ") + KindSums(QStringLiteral("%1")) + QStringLiteral(", PoslStart");
    // Both %1 are replaced by the same list, so columns are matched by name and their order in the
    // old table does not matter.
    year.Exec(QStringLiteral("INSERT INTO ScNal (Incl, Obdobi, %1) SELECT Incl, 'P', %1 FROM :OldYear:ScNal WHERE Obdobi = 'C' AND")
                      .arg(kindFields) + carried,
              p);
    const QString typeFields = QStringLiteral("Typ, TypVytvoreno, Druh, DruhVytvoreno, Solo, Dvoji, PoslStart, DruhyPilot");
    year.Exec(QStringLiteral("INSERT INTO DtNal (Incl, Obdobi, %1) SELECT Incl, 'P', %1 FROM :OldYear:DtNal WHERE Obdobi = 'C' AND")
                      .arg(typeFields) + carried,
              p);
}
