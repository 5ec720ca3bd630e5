/*
 * Builds the summary tables in a year's database and carries stored summaries from an old year
 * into a new one. Both functions create short-lived pattern modules and take the table layouts,
 * row copying and cell keys from them, so a field added to a module reaches both paths. The
 * transfer moves rows first and conditions second, because the cell keys are asked of the new
 * database.
 */
#include "flights/summaries/SummaryP1_DM.h"
#include "flights/summaries/SummaryP2_DM.h"
#include "framework/SearchCondStoreBDE_DM.h"
#include "framework/YearTables.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"

void CreateSummaryTables(engine::Database& year)
{
    TDM_SummaryP1 p1;
    TDM_SummaryP2 p2;
    year.CreateTable(p1.T_Master->TableDefFromFields({QStringLiteral("PRZakladID")}));
    for (TDM_Summary* m : {static_cast<TDM_Summary*>(&p1), static_cast<TDM_Summary*>(&p2)}) {
        for (TTableCopy* t : m->findChildren<TTableCopy*>()) {
            // The header exists already, and two data sets may show one physical table, so a
            // second creation is skipped by name.
            if (t == m->T_Master || year.TableExists(engine::PlainTableName(t->TableName()))) continue;
            // A data set without a Key property gets no table here; a key such as
            // "PRZakladID;Poradi" gives two key fields.
            const QString key = t->property("Key").toString();
            if (key.isEmpty()) continue;
            year.CreateTable(t->TableDefFromFields(key.split(u';')));
        }
    }
    using engine::IndexDef;
    using engine::LinkDef;
    const auto names = [](const char* s) { return QString::fromLatin1(s).split(u';'); };
    const auto cells = [&](const char* table) {
        return TTableRule{table, "PRZakladID;Poradi", {IndexDef{"Poradi", names("Poradi")}, IndexDef{"PRZakladID", names("PRZakladID")}},
                          {LinkDef{"PRZaklad", names("PRZakladID"), "PRZaklad", true}}, ClearTableChecks};
    };
    // a summary's cells go with its header; the flight-time items of pattern 2 hang on its row
    ApplyTableRules(year, {{"PRZaklad", "PRZakladID", {}, {}, ClearTableChecks},
                           cells("PRLety"), cells("PRLide"), cells("PRVolne"),
                           {"PRLetadla", "PRZakladID", {}, {LinkDef{"Prehled_pro_nalet", names("PRZakladID"), "PRZaklad", true}}, ClearTableChecks},
                           {"PRLetyPol", "PRZakladID;RecID", {IndexDef{"PRZaklad_Poradi", names("PRZakladID;Poradi"), false, true}},
                            {LinkDef{"Nalet_ma_polozky", names("PRZakladID"), "PRLetadla", false}}, ClearTableChecks}});
}

void TransferSummaries(engine::Engine* eng, const QString& newDatabase, const QString& oldDatabase)
{
    const auto prepared = [&](TDM_Summary& m) {
        m.Engine = eng;
        m.DM_FinEvCreate();
        // DM_FinEvCreate bound the store before this name was set, so the store is bound again
        // below.
        m.ModuleDatabaseName = newDatabase;
        m.Store->SetEngine(eng);
        m.Store->SetDatabaseName(newDatabase);
    };
    TDM_SummaryP1 p1;
    TDM_SummaryP2 p2;
    prepared(p1);
    prepared(p2);
    // the headers of both patterns once, then each pattern's cell tables
    p1.TransferMasterToNew(oldDatabase, nullptr);
    p1.TransferDetailsToNew(oldDatabase);
    p2.TransferDetailsToNew(oldDatabase);

    TDM_SearchCondStoreBDE oldStore;
    oldStore.SetEngine(eng);
    oldStore.SetDatabaseName(oldDatabase);
    engine::Database& year = p1.ModuleDatabase();
    engine::Cursor c = year.Query(QStringLiteral("SELECT PRZakladID, VzorID FROM PRZaklad ORDER BY PRZakladID"));
    // Collected first, so that the cursor is closed before the loop runs its own queries.
    QList<QPair<int, int>> headers;
    while (c.Next()) headers.append({int(c.Int(0)), int(c.Int(1))});
    c.Close();
    for (const auto& [id, pattern] : headers) {
        // Any VzorID other than 2 is handled by pattern 1.
        TDM_Summary& m = pattern == 2 ? static_cast<TDM_Summary&>(p2) : static_cast<TDM_Summary&>(p1);
        for (const QString& key : m.CellKeys(year, id)) {
            if (!oldStore.ConditionsExist(key, id)) continue;
            TSearchConditions sc;
            sc.RootIndex = key;
            sc.ObjectID = id;
            sc.SearchCondStore = &oldStore;
            sc.LoadFromStore();
            // The loaded tree only changes stores here; key and number stay, which relies on
            // headers keeping their numbers in the new year.
            sc.SearchCondStore = m.Store;
            sc.SaveToStore();
        }
    }
}
