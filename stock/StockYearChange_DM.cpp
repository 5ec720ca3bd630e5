/*
 * Carries stock data from the previous year's database into the new year's with INSERT ... SELECT
 * statements. These run on the new database and read the old tables through names that carry the
 * old database's alias. One class turns closing balances into opening rows, the other copies the
 * units still in use and their account information. Both insert just the rows whose key is not
 * there yet, and both do their writing inside RunInTransaction.
 */
#include "stock/StockYearChange_DM.h"
#include "framework/TransferAdded_DM.h"
#include "platform/engine/Engine.h"
#include <QDate>

namespace {
// Without an engine of its own the step works on the default one; the database is looked up there
// by name.
engine::Database& YearDb(engine::Engine* e, const QString& name) { return (e ? *e : engine::Engine::Default()).GetDatabase(name); }

// For the alias OldYear and the table SkZasNaSk this gives ":OldYear:SkZasNaSk".
QString OldTable(const QString& alias, const char* table) { return QStringLiteral(":%1:%2").arg(alias, QLatin1String(table)); }
} // namespace

TDM_StockSupplyBalance::TDM_StockSupplyBalance(QObject* owner, int newPeriod, const QString& oldYearDatabase)
    : QObject(owner), NewPeriod(newPeriod), OldYear(oldYearDatabase)
{
}

void TDM_StockSupplyBalance::Execute(bool keep)
{
    engine::Database& db = YearDb(Engine, DatabaseName);
    const engine::ParamList v = {{QStringLiteral("V"), NewPeriod}};
    // The deletion and the refill belong together: if the insert fails, the old opening rows must
    // not be lost.
    RunInTransaction(db, [&] {
        if (!keep) db.Exec(QStringLiteral("DELETE FROM SkZasNaSk WHERE Obdobi = 'P' AND JedVytvoreno <> :V"), v);
        // A row is carried when either balance is non-zero, NULL counting as zero: 0 with 12.5
        // goes over, NULL with 0 does not. Its unit must be of level 3 in the old year. Units made
        // in period :V are left out here just as in the DELETE, so a repeated run puts back the
        // rows it removed. An opening row with the same unit, supply and Evidencni is kept and not
        // overwritten.
        db.Exec(QStringLiteral("INSERT INTO SkZasNaSk (JedID, JedVytvoreno, ZasID, ZasVytvoreno, Obdobi, Evidencni, StavSeSPD, "
                               "StavBezSPD, Hlavni) "
                               "SELECT C.JedID, C.JedVytvoreno, C.ZasID, C.ZasVytvoreno, 'P', C.Evidencni, C.StavSeSPD, "
                               "C.StavBezSPD, C.Hlavni FROM %1 C "
                               "WHERE C.Obdobi = 'C' AND (COALESCE(C.StavSeSPD, 0) <> 0 OR COALESCE(C.StavBezSPD, 0) <> 0) "
                               "AND C.JedVytvoreno <> :V "
                               "AND EXISTS (SELECT 1 FROM %2 J WHERE J.JedID = C.JedID AND J.JedVytvoreno = C.JedVytvoreno "
                               "AND J.Uroven = 3) "
                               "AND NOT EXISTS (SELECT 1 FROM SkZasNaSk P WHERE P.JedID = C.JedID AND P.JedVytvoreno = C.JedVytvoreno "
                               "AND P.ZasID = C.ZasID AND P.ZasVytvoreno = C.ZasVytvoreno AND P.Obdobi = 'P' "
                               "AND P.Evidencni = C.Evidencni)")
                    .arg(OldTable(OldYear, "SkZasNaSk"), OldTable(OldYear, "SkJednotka")),
                v);
    });
}

TDM_StockUnitTransAdded::TDM_StockUnitTransAdded(QObject* owner, int year, const QString& oldYearDatabase)
    : QObject(owner), Year(year), OldYear(oldYearDatabase)
{
}

void TDM_StockUnitTransAdded::Execute()
{
    engine::Database& db = YearDb(Engine, DatabaseName);
    const QString units = OldTable(OldYear, "SkJednotka"), supplies = OldTable(OldYear, "SkZasNaSk");
    // For Year 2003 the limit is 2004-01-01: a unit ended on 2003-12-31 is no longer alive, one
    // ending on 2004-01-01 still is.
    const engine::ParamList next = {{QStringLiteral("Next"), QDate(Year + 1, 1, 1).toString(QStringLiteral("yyyy-MM-dd"))}};
    const auto alive = [](const char* a) { return QStringLiteral("(%1.DenUknc IS NULL OR %1.DenUknc >= :Next)").arg(QLatin1String(a)); };
    const auto under = [&](const char* child, const char* parent) {
        return QStringLiteral("%1.NadJedID = %2.JedID AND %1.NadJedVytvoreno = %2.JedVytvoreno").arg(QLatin1String(child), QLatin1String(parent));
    };
    // a register place in use: alive, or holding a non-zero current row
    const QString registerKept =
        QStringLiteral("(%1 OR EXISTS (SELECT 1 FROM %2 Z WHERE Z.JedID = R.JedID AND Z.JedVytvoreno = R.JedVytvoreno "
                       "AND Z.Obdobi = 'C' AND (COALESCE(Z.StavSeSPD, 0) <> 0 OR COALESCE(Z.StavBezSPD, 0) <> 0)))")
            .arg(alive("R"), supplies);
    // P is the alias of the enclosing query. The text is left without a closing bracket so that
    // further conditions can be added with AND.
    const QString registersOf = QStringLiteral("SELECT 1 FROM %1 R WHERE R.Uroven = 3 AND %2").arg(units, under("R", "P"));
    // Use is passed upwards: when a register place, its place and its stock all ended in 2003 but
    // the register place still holds 5, all three are copied.
    const QString placeKept = QStringLiteral("(%1 OR EXISTS (%2 AND %3))").arg(alive("P"), registersOf, registerKept);
    const QString stockKept = QStringLiteral("(%1 OR EXISTS (SELECT 1 FROM %2 P WHERE P.Uroven = 2 AND %3 AND (%4 OR NOT EXISTS (%5) "
                                             "OR EXISTS (%5 AND %6))))")
                                  .arg(alive("S"), units, under("P", "S"), alive("P"), registersOf, registerKept);
    // The columns come from the new year's table and are named on both sides, so their order may
    // differ between the years, but the old table must have them all.
    QStringList fields;
    for (const engine::FieldDef& f : db.GetTableDef(QStringLiteral("SkJednotka")).Fields) fields << f.Name;
    const auto copy = [&](const char* alias, int level, const QString& kept) {
        QStringList source;
        for (const QString& f : fields) source << QLatin1String(alias) + QLatin1Char('.') + f;
        db.Exec(QStringLiteral("INSERT INTO SkJednotka (%1) SELECT %2 FROM %3 %4 WHERE %4.Uroven = %5 AND %6 "
                               "AND NOT EXISTS (SELECT 1 FROM SkJednotka N WHERE N.JedID = %4.JedID AND N.JedVytvoreno = %4.JedVytvoreno)")
                    .arg(fields.join(QStringLiteral(", ")), source.join(QStringLiteral(", ")), units, QLatin1String(alias))
                    .arg(level)
                    .arg(kept),
                next);
    };
    QStringList infoFields;
    for (const engine::FieldDef& f : db.GetTableDef(QStringLiteral("SkJedInfo")).Fields) infoFields << f.Name;
    QStringList infoSource;
    for (const QString& f : infoFields) infoSource << QStringLiteral("I.") + f;
    // one transaction of its own, or the carrying module's
    RunInTransaction(db, [&] {
        // Levels go from the top down, so a parent is there before its children. The conditions
        // fit this: a kept register place also keeps its place, and a kept place its stock.
        copy("S", 1, stockKept);
        copy("P", 2, placeKept);
        copy("R", 3, registerKept);
        // Runs after the units because it looks them up in the new table. Units that were there
        // before also get their information row if they lack one.
        db.Exec(QStringLiteral("INSERT INTO SkJedInfo (%1) SELECT %2 FROM %3 I WHERE EXISTS (SELECT 1 FROM SkJednotka N "
                               "WHERE N.JedID = I.JedID AND N.JedVytvoreno = I.JedVytvoreno) AND NOT EXISTS (SELECT 1 FROM SkJedInfo K "
                               "WHERE K.JedID = I.JedID AND K.JedVytvoreno = I.JedVytvoreno)")
                    .arg(infoFields.join(QStringLiteral(", ")), infoSource.join(QStringLiteral(", ")), OldTable(OldYear, "SkJedInfo")));
    });
}
