/*
 * Recomputes the stored flight totals per person from both flight books, by kind in ScNal and by
 * type in DtNal. Flights up to DateLimit are gathered in the temporary NalObrat, summed into "B"
 * rows, and joined with the stored "P" rows into "C" rows, all in work copies of the two tables.
 * The stored rows are then compared with the copies and only the differences are replaced, in one
 * transaction. "P" rows are read but never changed here.
 */
#include "flights/pilotlogs/ActualFlights_DM.h"
#include "flights/pilotlogs/LogPrepare_DM.h"
#include "platform/engine/Engine.h"

namespace {
using engine::FieldDef;
using engine::FieldType;
} // namespace

void TDM_ActualFlights::Execute()
{
    // Progress is optional. The steps are fixed numbers that rise from 0 to 20, so a step added in
    // between has to fit the order.
    const auto step = [this](int n) { if (Progress) Progress(n, ProgressText); };
    step(0);
    engine::Engine& eng = Engine ? *Engine : engine::Engine::Default();
    engine::Database& temp = eng.GetDatabase(QStringLiteral("Temp"));
    AttachDatabase();
    // Detaches on every way out from here, exceptions included. Errors are swallowed because an
    // exception leaving a destructor would end the program.
    struct Detach { TDM_ActualFlights& m; ~Detach() { try { m.DetachDatabase(); } catch (...) {} } } detach{*this};
    engine::Database& db = Db();
    CreateFlightTotalsTables(db);

    engine::TableDef obrat;
    obrat.Name = QStringLiteral("NalObrat");
    obrat.Fields = {FieldDef(QStringLiteral("InCl"), FieldType::String, 5), FieldDef(QStringLiteral("Druh"), FieldType::Integer),
                    FieldDef(QStringLiteral("DruhVytvoreno"), FieldType::Integer), FieldDef(QStringLiteral("Typ"), FieldType::Integer),
                    FieldDef(QStringLiteral("TypVytvoreno"), FieldType::Integer)};
    for (const char* f : PersonKindSumFields()) obrat.Fields << FieldDef(QString::fromLatin1(f), FieldType::Integer);
    obrat.Fields << FieldDef(QStringLiteral("DruhyPilot"), FieldType::Integer) << FieldDef(QStringLiteral("DruhyPilotPS"), FieldType::Integer)
                 << FieldDef(QStringLiteral("PoslStart"), FieldType::Date);
    // the work tables' members are grouped and looked up by their bytes (nobody sees their order)
    obrat.Fields[0].ByBytes = true;
    temp.RenewTable(obrat);
    // the pilot-log roles of both books summed as they are read, never stored; grouped by
    // the bytes where the storage's planner wants it (Database::Hint)
    for (bool glider : {false, true}) {
        // Both books go into the same NalObrat, the second pass adding to the first; a person
        // found in both is brought together only by the later GROUP BY.
        TDM_LogPrepare prepare(this, glider);
        prepare.SetDateRange({}, DateLimit);
        // The columns listed here and those selected by TotalsSQL are matched by position, so the
        // two must change together.
        db.Exec(QStringLiteral("INSERT INTO :Temp:NalObrat (InCl, Druh, DruhVytvoreno, Typ, TypVytvoreno, ") +
                    PersonKindSums(QStringLiteral("%1")) + QStringLiteral(", PoslStart) ") + prepare.TotalsSQL(&db),
                {{QStringLiteral("DateFrom"), prepare.DateFrom()}, {QStringLiteral("DateTo"), prepare.DateTo()}});
        step(glider ? 12 : 6);
    }

    // The new "B" and "C" rows are worked out apart; only the rows that differ are then
    // deleted and written (a rerun over unchanged books writes nothing).
    const QString selected = QStringLiteral(" AND Incl IN (SELECT Indx FROM :Temp:CEKontaVyb)");
    // The copy takes its fields from the real table, so a new column there appears here by itself.
    // Required is dropped so that a work row may hold nulls, and the index on the primary key's
    // fields serves the row-by-row comparison below.
    const auto scratch = [&](const QString& table) {
        const engine::TableDef real = db.GetTableDef(table);
        engine::TableDef d;
        d.Name = table + QStringLiteral("Nove");
        for (engine::FieldDef f : real.Fields) {
            f.Required = false;
            f.ByBytes = f.Type == FieldType::String;
            d.Fields << f;
        }
        d.Indexes = {{d.Name + QStringLiteral("Key"), real.PrimaryKey, false, false}};
        temp.RenewTable(d);
    };
    scratch(QStringLiteral("ScNal"));
    scratch(QStringLiteral("DtNal"));
    const QString kindFields = QStringLiteral("Incl, Druh, DruhVytvoreno, Obdobi, ") + PersonKindSums(QStringLiteral("%1")) +
                               QStringLiteral(", PoslStart");
    const QString typeFields = QStringLiteral("Incl, Typ, TypVytvoreno, Obdobi, Druh, DruhVytvoreno, Solo, DruhyPilot, Dvoji, PoslStart");
    // Rows that carry no person are left out. Sums are not wrapped in COALESCE here, so a column
    // with nothing but nulls stays null in "B".
    db.Exec(QStringLiteral("INSERT INTO :Temp:ScNalNove (") + kindFields + QStringLiteral(") SELECT InCl, Druh, DruhVytvoreno, 'B', ") +
            PersonKindSums(QStringLiteral("SUM(%1)")) +
            QStringLiteral(", MAX(PoslStart) FROM :Temp:NalObrat WHERE InCl IS NOT NULL GROUP BY InCl, Druh, DruhVytvoreno"));
    // Rows are grouped by type, so the kind is not a grouping column and needs an aggregate; MAX
    // takes the highest one found.
    db.Exec(QStringLiteral("INSERT INTO :Temp:DtNalNove (") + typeFields +
            QStringLiteral(") SELECT InCl, Typ, TypVytvoreno, 'B', MAX(Druh), MAX(DruhVytvoreno), SUM(Solo), SUM(DruhyPilot), "
                           "SUM(Dvoji), MAX(PoslStart) FROM :Temp:NalObrat WHERE InCl IS NOT NULL "
                           "GROUP BY InCl, Typ, TypVytvoreno"));
    step(13);

    // Inside a caller's transaction the work joins it and leaves commit and rollback to the
    // caller.
    const bool own = !db.InTransaction();
    if (own) db.StartTransaction();
    try {
        // C = the new B + the brought P
        db.Exec(QStringLiteral("INSERT INTO :Temp:ScNalNove (") + kindFields + QStringLiteral(") SELECT Incl, Druh, DruhVytvoreno, 'C', ") +
                PersonKindSums(QStringLiteral("SUM(COALESCE(%1, 0))")) + QStringLiteral(", MAX(PoslStart) FROM (SELECT ") + kindFields +
                QStringLiteral(" FROM :Temp:ScNalNove WHERE Obdobi = 'B' UNION ALL SELECT ") + kindFields +
                QStringLiteral(" FROM ScNal WHERE Obdobi = 'P'") + selected +
                QStringLiteral(") AS n GROUP BY Incl, Druh, DruhVytvoreno"));
        // The same sum for the types, reading the brought rows from DtNal.
        db.Exec(QStringLiteral("INSERT INTO :Temp:DtNalNove (") + typeFields +
                QStringLiteral(") SELECT Incl, Typ, TypVytvoreno, 'C', MAX(Druh), MAX(DruhVytvoreno), SUM(COALESCE(Solo, 0)), "
                               "SUM(COALESCE(DruhyPilot, 0)), SUM(COALESCE(Dvoji, 0)), MAX(PoslStart) FROM (SELECT ") +
                typeFields + QStringLiteral(" FROM :Temp:DtNalNove WHERE Obdobi = 'B' UNION ALL SELECT ") + typeFields +
                QStringLiteral(" FROM DtNal WHERE Obdobi = 'P'") + selected + QStringLiteral(") AS n GROUP BY Incl, Typ, TypVytvoreno"));
        step(15);
        // a type's row names its kind's row: the types go first and come back last
        const auto same = [&](const engine::TableDef& def, const QString& a, const QString& b) {
            // Builds a condition that is true when two rows agree in every field. Nullable fields
            // need IS NOT DISTINCT FROM: null = null is not true in SQL, so a row holding a null
            // would look changed on each run and be rewritten.
            QStringList c;
            for (const engine::FieldDef& f : def.Fields)
                c << (f.Required ? QStringLiteral("%1.%3 = %2.%3") : QStringLiteral("%1.%3 IS NOT DISTINCT FROM %2.%3")).arg(a, b, f.Name);
            return c.join(QStringLiteral(" AND "));
        };
        const QString types = QStringLiteral("DtNal"), kinds = QStringLiteral("ScNal");
        const auto news = [](const QString& table) { return QStringLiteral(":Temp:") + table + QStringLiteral("Nove"); };
        const engine::TableDef kindDef = db.GetTableDef(kinds);
        // a type's row also goes when its kind's row changes; the kinds' rows that change are
        // looked up once, not again for every type's row
        const QString kindGoes = QStringLiteral(" OR (Incl, Druh, DruhVytvoreno, Obdobi) IN (SELECT k.Incl, k.Druh, k.DruhVytvoreno, "
                                                "k.Obdobi FROM ScNal k WHERE k.Obdobi IN ('B', 'C') "
                                                "AND NOT EXISTS (SELECT 1 FROM %1 n WHERE %2))")
                                     .arg(news(kinds), same(kindDef, QStringLiteral("n"), QStringLiteral("k")));
        for (const QString& table : {types, kinds}) {
            const engine::TableDef def = db.GetTableDef(table);
            // A stored row stays only if an identical new one exists. With 120 stored and 150
            // computed the row is deleted here and inserted again with 150; with 120 computed it
            // is not touched.
            db.Exec(QStringLiteral("DELETE FROM %1 WHERE Obdobi IN ('B', 'C')%2 AND (NOT EXISTS (SELECT 1 FROM %3 n WHERE %4)%5)")
                        .arg(table, selected, news(table), same(def, QStringLiteral("n"), table), table == types ? kindGoes : QString()));
        }
        // Kinds are inserted before types because a type row refers to its kind.
        for (const QString& table : {kinds, types}) {
            const engine::TableDef def = db.GetTableDef(table);
            QStringList fields;
            for (const engine::FieldDef& f : def.Fields) fields << f.Name;
            // Whatever is still missing after the deletes is inserted, including type rows removed
            // only because of their kind. The field list is written out on both sides, so the
            // column order of the work copy does not matter.
            db.Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 n WHERE NOT EXISTS (SELECT 1 FROM %1 s WHERE %4)")
                        .arg(table, fields.join(QStringLiteral(", ")), news(table), same(def, QStringLiteral("s"), QStringLiteral("n"))));
            step(table == types ? 19 : 17);
        }
        if (own) db.Commit();
    } catch (...) {
        // A failing rollback is swallowed so that the caller gets the error that caused it.
        if (own) try { db.Rollback(); } catch (...) {}
        throw;
    }
    step(20);
}
