/*
 * Keeps the quantities of each supply per stock unit on three levels: register places, stock
 * places and stocks. ActualAll rebuilds the register places and then adds them up through the two
 * levels above, in one transaction. Once a date limit is set, it writes the states at that date to
 * "Temp" instead. Between rebuilds BookMovement changes a single unit's row and leaves the units
 * above it untouched, so a caller books each unit it wants changed. Engine and DatabaseName have
 * to be set before the first call that reaches the database.
 */
#include "stock/StockCurrentSupply_DM.h"
#include "core/Konstanty.h"
#include "framework/TransferAdded_DM.h"
#include "framework/Waiting_f.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DBTables.h"
#include "platform/engine/Engine.h"
#include "stock/StockRegisterActual_DM.h"
#include <cmath>
#include <memory>

namespace {
TQuery* Statement(QObject* owner, const char* name, const QString& sql)
{
    auto* q = new TQuery(owner);
    q->setObjectName(QString::fromLatin1(name));
    q->SetSQL(sql);
    return q;
}

double Round2(double v) { return std::round(v * 100.0) / 100.0; }

const char* const ActualTempSQL =
    "SELECT M.NadJedID AS SJedID, M.NadJedVytvoreno AS SJedVytvoreno, R.NadJedID AS SMJedID, "
    "R.NadJedVytvoreno AS SMJedVytvoreno, Z.ZasID AS ZasID, Z.ZasVytvoreno AS ZasVytvoreno, Z.Obdobi AS Obdobi, "
    "Z.Evidencni AS Evidencni, ROUND(SUM(COALESCE(Z.StavSeSPD, 0)), 2) AS StavSeSPD, "
    "ROUND(SUM(COALESCE(Z.StavBezSPD, 0)), 2) AS StavBezSPD "
    "FROM SkZasNaSk Z "
    "INNER JOIN SkJednotka R ON (R.JedID = Z.JedID AND R.JedVytvoreno = Z.JedVytvoreno) "
    "INNER JOIN SkJednotka M ON (M.JedID = R.NadJedID AND M.JedVytvoreno = R.NadJedVytvoreno) "
    "GROUP BY M.NadJedID, M.NadJedVytvoreno, R.NadJedID, R.NadJedVytvoreno, Z.ZasID, Z.ZasVytvoreno, Z.Obdobi, Z.Evidencni";
const char* const InsertSums =
    "INSERT INTO SkZasNaSk (JedID, JedVytvoreno, ZasID, ZasVytvoreno, Obdobi, Evidencni, StavSeSPD, StavBezSPD) ";
} // namespace

TDM_StockCurrentSupply::TDM_StockCurrentSupply(QObject* owner) : QObject(owner)
{
    T_SupplyOnStock = new TTableCopy(this, QStringLiteral("T_SupplyOnStock"), QStringLiteral("SkZasNaSk.DB"));
    T_SupplyOnStock->AddFields({IntegerField("JedID", true), IntegerField("JedVytvoreno", true), IntegerField("ZasID", true),
                                IntegerField("ZasVytvoreno", true), StringField("Obdobi", 1, true),
                                StringField("Evidencni", 1, true), BCDField("StavSeSPD"), BCDField("StavBezSPD"),
                                BooleanField("Hlavni")});
    // BookMovement passes its key values in exactly this order.
    T_SupplyOnStock->SetIndexFieldNames(QStringLiteral("JedID;JedVytvoreno;ZasID;ZasVytvoreno;Obdobi;Evidencni"));
    T_SupplyOnStock->FieldByName("Obdobi").SetDisplayLabel(QString::fromUtf8("Období"));
    T_SupplyOnStock->FieldByName("StavSeSPD").SetDisplayLabel(QStringLiteral("Stav se SPD"));
    T_SupplyOnStock->FieldByName("StavBezSPD").SetDisplayLabel(QStringLiteral("Stav bez SPD"));

    // If several rows of a unit are marked, the sort makes the choice the same each time.
    Q_DefaultSupplyOnStock = Statement(this, "Q_DefaultSupplyOnStock",
                                       QStringLiteral("SELECT ZasID, ZasVytvoreno FROM SkZasNaSk WHERE JedID = :JedID "
                                                      "AND JedVytvoreno = :JedVytvoreno AND Obdobi = 'P' AND Hlavni = 'T' "
                                                      "ORDER BY ZasID, ZasVytvoreno"));
    // Units below level 3 hold sums; the register places stay, since the sums are made from them.
    Q_ActualDelete = Statement(this, "Q_ActualDelete",
                               QStringLiteral("DELETE FROM SkZasNaSk WHERE EXISTS (SELECT 1 FROM SkJednotka J "
                                              "WHERE J.JedID = SkZasNaSk.JedID AND J.JedVytvoreno = SkZasNaSk.JedVytvoreno "
                                              "AND J.Uroven < 3)"));
    Q_ActualTemp = Statement(this, "Q_ActualTemp", QString::fromLatin1(ActualTempSQL));
    Q_ActualStockPlace = Statement(this, "Q_ActualStockPlace",
                                   QString::fromLatin1(InsertSums)
                                       + QStringLiteral("SELECT SMJedID, SMJedVytvoreno, ZasID, ZasVytvoreno, Obdobi, Evidencni, "
                                                        "StavSeSPD, StavBezSPD FROM :Temp:SkZasNaSkAct"));
    // a place without a stock adds to no stock
    Q_ActualStock = Statement(this, "Q_ActualStock",
                              QString::fromLatin1(InsertSums)
                                  + QStringLiteral("SELECT SJedID, SJedVytvoreno, ZasID, ZasVytvoreno, Obdobi, Evidencni, "
                                                   "ROUND(SUM(StavSeSPD), 2), ROUND(SUM(StavBezSPD), 2) FROM :Temp:SkZasNaSkAct "
                                                   "WHERE SJedID IS NOT NULL AND SJedVytvoreno IS NOT NULL "
                                                   "GROUP BY SJedID, SJedVytvoreno, ZasID, ZasVytvoreno, Obdobi, Evidencni"));
}

engine::Database& TDM_StockCurrentSupply::Db() const
{
    return (Engine ? *Engine : engine::Engine::Default()).GetDatabase(DatabaseName);
}

// Nothing in this class takes the limit back, so each later ActualAll on this object writes dated
// states and does not rebuild SkZasNaSk.
void TDM_StockCurrentSupply::SetDateLimit(const QDate& date)
{
    DateLimit = date;
    DateLimitSet = true;
}

void TDM_StockCurrentSupply::SaveDatedStates()
{
    const QString places = QStringLiteral(":Temp:") + DatedTable() + QStringLiteral("R");
    {
        TDM_StockRegisterActual registers(this, Engine, DatabaseName);
        registers.SetDateLimit(DateLimit);
        registers.SaveDatedStates(DatedTable() + QStringLiteral("R"));
    }
    // the register places, then their sums per stock place and per stock (a register place
    // whose stock place is missing adds to neither)
    const QString sum = QStringLiteral("D.ZasID, D.ZasVytvoreno, D.Evidencni, ROUND(SUM(D.StavSeSPD), 2), "
                                       "ROUND(SUM(D.StavBezSPD), 2) FROM %1 D "
                                       "INNER JOIN SkJednotka R ON (R.JedID = D.JedID AND R.JedVytvoreno = D.JedVytvoreno) "
                                       "INNER JOIN SkJednotka M ON (M.JedID = R.NadJedID AND M.JedVytvoreno = R.NadJedVytvoreno) ")
                            .arg(places);
    const QString group = QStringLiteral(", D.ZasID, D.ZasVytvoreno, D.Evidencni");
    // Stacks the three levels into one table. Two register places with 3 and 4 in one stock place
    // give rows of 3 and 4, then one row of 7 for the stock place, and 7 again for the stock if it
    // has no other places.
    const QString sql =
        QStringLiteral("SELECT JedID, JedVytvoreno, ZasID, ZasVytvoreno, Evidencni, StavSeSPD, StavBezSPD FROM %1 "
                       "UNION ALL SELECT R.NadJedID, R.NadJedVytvoreno, ").arg(places)
        + sum + QStringLiteral("GROUP BY R.NadJedID, R.NadJedVytvoreno") + group
        + QStringLiteral(" UNION ALL SELECT M.NadJedID, M.NadJedVytvoreno, ") + sum
        + QStringLiteral("WHERE M.NadJedID IS NOT NULL AND M.NadJedVytvoreno IS NOT NULL GROUP BY M.NadJedID, M.NadJedVytvoreno")
        + group;
    Db().SaveQueryResult(sql, {}, QStringLiteral(":Temp:") + DatedTable());
}

void TDM_StockCurrentSupply::ActualAll()
{
    if (DateLimitSet) {
        SaveDatedStates();
        return;
    }
    // The statements must work on the same database as Db(), whose transaction is opened below.
    for (TQuery* q : {Q_ActualDelete, Q_ActualTemp, Q_ActualStockPlace, Q_ActualStock}) {
        q->SetEngine(Engine);
        q->SetDatabaseName(DatabaseName);
    }
    // the register places and the sums above them together, or the old rows stay
    RunInTransaction(Db(), [&] {
        {
            // The register places come first because the sums below are read from them.
            auto registers = std::make_unique<TDM_StockRegisterActual>(this, Engine, DatabaseName);
            registers->Execute();
        }
        TfrmWaiting* w = GetWaitingForm();
        // The destructor gives the form back even when one of the statements throws.
        struct Release { ~Release() { ReleaseWaitingForm(); } } release;
        w->Start(4, QString::fromUtf8(SStockSumProgress));
        // Old sum rows must go before Q_ActualTemp reads the table, or they would be joined like
        // register places and added to the level above: a stock place's 15 would land in its stock
        // a second time.
        Q_ActualDelete->ExecSQL();
        w->Step();
        Q_ActualTemp->SaveAnswer(QStringLiteral(":Temp:SkZasNaSkAct"));
        w->Step();
        Q_ActualStockPlace->ExecSQL();
        w->Step();
        Q_ActualStock->ExecSQL();
        w->Step();
    });
    // An open table would otherwise go on showing the replaced rows.
    if (T_SupplyOnStock->Active()) T_SupplyOnStock->Refresh();
}

void TDM_StockCurrentSupply::OpenSupplyTable()
{
    if (T_SupplyOnStock->Active()) return;
    T_SupplyOnStock->SetEngine(Engine);
    T_SupplyOnStock->SetDatabaseName(DatabaseName);
    T_SupplyOnStock->Open();
}

void TDM_StockCurrentSupply::CloseSupplyTable() { T_SupplyOnStock->Close(); }

double TDM_StockCurrentSupply::BookMovement(int unitId, int unitCreated, int supplyId, int supplyCreated, QChar recordFlag,
                                            bool withoutLevy, bool add, double quantity, bool& overDraw)
{
    OpenSupplyTable();
    TTableCopy& t = *T_SupplyOnStock;
    const double signedQuantity = add ? quantity : -quantity;
    const char* column = withoutLevy ? "StavBezSPD" : "StavSeSPD";
    const QString flag(recordFlag);
    // the rows of other workstations and of a rebuild count
    t.Refresh();
    const auto key = [&](const char* kind) {
        return QVariantList{unitId, unitCreated, supplyId, supplyCreated, QString::fromLatin1(kind), flag};
    };
    // The current row 'C' is tried first, then the opening row 'P', and only then is a new row
    // made, so a unit keeps one current row per supply and flag.
    if (t.FindKey(key("C"))) {
        t.Edit();
    } else if (t.FindKey(key("P"))) {
        t.CopyRecord(); // the opening row with its "Nabízet" becomes the current row
        t.FieldByName("Obdobi").SetAsString(QStringLiteral("C"));
    } else {
        t.Insert();
        t.FieldByName("JedID").SetAsInteger(unitId);
        t.FieldByName("JedVytvoreno").SetAsInteger(unitCreated);
        t.FieldByName("ZasID").SetAsInteger(supplyId);
        t.FieldByName("ZasVytvoreno").SetAsInteger(supplyCreated);
        t.FieldByName("Obdobi").SetAsString(QStringLiteral("C"));
        t.FieldByName("Evidencni").SetAsString(flag);
        t.FieldByName("Hlavni").SetAsBoolean(false);
    }
    double result = 0;
    try {
        TField& f = t.FieldByName(column);
        // A null state counts as 0, as in a new row. Rounding to two places at each booking keeps
        // binary remainders from piling up: 0.1 + 0.2 becomes 0.3.
        result = Round2((f.IsNull() ? 0.0 : f.AsFloat()) + signedQuantity);
        f.SetAsFloat(result);
        t.Post();
    } catch (...) {
        // a booking that did not land must not pass for one
        try { t.Cancel(); } catch (...) {}
        // Passes on the booking's own error even when Cancel failed as well, because that second
        // error ends in its own handler. overDraw is not set in this case.
        throw;
    }
    // Tested after rounding, so a remainder such as -0.001 counts as 0 and not as an overdraw.
    overDraw = result < OverDrawThreshold;
    return result;
}

// Without a marked row it returns false and leaves both results as they were, so callers have to
// check the answer first.
bool TDM_StockCurrentSupply::GetDefaultSupply(int unitId, int unitCreated, int& supplyId, int& supplyCreated)
{
    engine::Cursor c = Db().Query(Q_DefaultSupplyOnStock->SQLText(),
                                  {{QStringLiteral("JedID"), unitId}, {QStringLiteral("JedVytvoreno"), unitCreated}});
    if (!c.Next()) return false;
    supplyId = int(c.Int(0));
    supplyCreated = int(c.Int(1));
    return true;
}
