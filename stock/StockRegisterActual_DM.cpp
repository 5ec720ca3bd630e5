/*
 * Recomputes supplies from the movements in SKPohyb through a chain of SQL statements, each
 * reading what an earlier one wrote. Signed lines go to a temporary table, their sums become the
 * "B" rows of SkZasNaSk, and "P" plus "B" rows are summed into "C" rows. The constructor prepares
 * the statements and SetDateLimit may narrow the turnover. After that either Execute rewrites the
 * rows, or SaveDatedStates works out states in temporary tables.
 */
#include "stock/StockRegisterActual_DM.h"
#include "core/Konstanty.h"
#include "framework/DataUtils.h"
#include "framework/TransferAdded_DM.h"
#include "framework/Waiting_f.h"
#include "platform/data/DBTables.h"

namespace {
// One selection of the turnover: the unit fields of the line, the sign, the levy flag of the
// document side and the date parameter.
QString TurnOverPart(const char* type, bool target, bool without, const char* sign, int n)
{
    // The sign is text put before the column name, so "-" gives -Mnozstvi and an empty sign gives
    // Mnozstvi; a plain SUM then nets the lines.
    const QString quantity = QStringLiteral("%1Mnozstvi").arg(QString::fromLatin1(sign));
    // One flag picks both the ZasSPD filter and the column that gets the quantity, and the other
    // column gets 0.0, so all parts have the same shape for UNION ALL. For type "SV", sign "-",
    // without true and n 2 the part selects 0.0 AS StavSeSPD and -Mnozstvi AS StavBezSPD, with
    // ZasSPD = 'T' and Datum <= :Date02.
    return QStringLiteral("SELECT %1 AS JedID, %2 AS JedVytvoreno, ZasID, ZasVytvoreno, Evidencni, "
                          "%3 AS StavSeSPD, %4 AS StavBezSPD FROM SKPohyb "
                          "WHERE Typ = '%5' AND ZasSPD = '%6' AND Datum <= :Date%7")
        .arg(target ? QStringLiteral("PrevJedID") : QStringLiteral("JedID"),
             target ? QStringLiteral("PrevJedVytvoreno") : QStringLiteral("JedVytvoreno"),
             without ? QStringLiteral("0.0") : quantity, without ? quantity : QStringLiteral("0.0"),
             QString::fromLatin1(type), without ? QStringLiteral("T") : QStringLiteral("F"))
        .arg(n, 2, 10, QLatin1Char('0'));
}

TQuery* ActualStatement(QObject* owner, const char* name, engine::Engine* engine, const QString& database, const QString& sql)
{
    auto* q = new TQuery(owner);
    q->setObjectName(QString::fromLatin1(name));
    q->SetEngine(engine);
    q->SetDatabaseName(database);
    q->SetSQL(sql);
    return q;
}
} // namespace

TDM_StockRegisterActual::TDM_StockRegisterActual(QObject* owner, engine::Engine* engine, const QString& databaseName)
    : QObject(owner)
{
    Q_SupplyClean = ActualStatement(this, "Q_SupplyClean", engine, databaseName,
                              QStringLiteral("DELETE FROM SkZasNaSk WHERE Obdobi = 'B' OR Obdobi = 'C'"));
    // Every document side is a line of its own, so two equal documents count twice.
    QStringList parts;
    int n = 0;
    // The first pass makes the 'T' parts with Date01 to Date04, the second the 'F' parts with
    // Date05 to Date08.
    for (bool without : {true, false}) {
        // An "SR" document enters twice, minus at JedID and plus at PrevJedID: a quantity of 10
        // gives -10 and +10, and the sum over all units stays the same.
        parts << TurnOverPart("SP", false, without, "", n + 1) << TurnOverPart("SV", false, without, "-", n + 2)
              << TurnOverPart("SR", false, without, "-", n + 3) << TurnOverPart("SR", true, without, "", n + 4);
        n += 4;
    }
    Q_TurnOver = ActualStatement(this, "Q_TurnOver", engine, databaseName, parts.join(QStringLiteral(" UNION ALL ")));
    // A date far ahead stands in each parameter until SetDateLimit is called, so the same SQL
    // serves for runs with and without a limit.
    for (const QString& p : TQuery::ScanParamNames(Q_TurnOver->SQLText())) Q_TurnOver->ParamByName(p).SetAsDate(QDate(3000, 1, 1));
    const QString group = QStringLiteral("JedID, JedVytvoreno, ZasID, ZasVytvoreno, Evidencni");
    const QString insert = QStringLiteral("INSERT INTO SkZasNaSk (JedID, JedVytvoreno, ZasID, ZasVytvoreno, Obdobi, Evidencni, "
                                          "StavSeSPD, StavBezSPD) ");
    // COALESCE turns a group with nothing but null quantities into 0, and rounding comes after the
    // summing, so single lines lose no fractions.
    Q_InsertSupplyChange = ActualStatement(
        this, "Q_InsertSupplyChange", engine, databaseName,
        insert + QStringLiteral("SELECT JedID, JedVytvoreno, ZasID, ZasVytvoreno, 'B', Evidencni, "
                                "ROUND(SUM(COALESCE(StavSeSPD, 0)), 2), ROUND(SUM(COALESCE(StavBezSPD, 0)), 2) "
                                "FROM :Temp:SkEvidObrat GROUP BY ") + group);
    // Reads the "B" rows, so it must run after Q_InsertSupplyChange. An opening of 100 and a
    // turnover of -30 give a "C" row of 70; a supply with only one of the two still gets its row.
    Q_InsertSupplyTotal = ActualStatement(
        this, "Q_InsertSupplyTotal", engine, databaseName,
        insert + QStringLiteral("SELECT JedID, JedVytvoreno, ZasID, ZasVytvoreno, 'C', Evidencni, "
                                "ROUND(SUM(COALESCE(StavSeSPD, 0)), 2), ROUND(SUM(COALESCE(StavBezSPD, 0)), 2) "
                                "FROM SkZasNaSk WHERE Obdobi = 'P' OR Obdobi = 'B' GROUP BY ") + group);
}

// Reaches all eight parameters through their common prefix; the limit stays in force for later
// runs until it is set again.
void TDM_StockRegisterActual::SetDateLimit(const QDate& date) { SetParamsByPrefix(*Q_TurnOver, QStringLiteral("Date"), date); }

void TDM_StockRegisterActual::Execute()
{
    TfrmWaiting* w = GetWaitingForm();
    struct Release { ~Release() { ReleaseWaitingForm(); } } release;
    // The count equals the number of Step calls below, so a statement added here needs both.
    w->Start(4, QString::fromUtf8(SSupplyUpdateProgress));
    // the old rows stay unless every new one is written
    RunInTransaction(Q_SupplyClean->Database(), [&] {
        // Has to come first, or the old "B" rows would be added into the new totals; the "P" rows
        // stay, as the totals start from them.
        Q_SupplyClean->ExecSQL();
        w->Step();
        Q_TurnOver->SaveAnswer(QStringLiteral(":Temp:SkEvidObrat"));
        w->Step();
        Q_InsertSupplyChange->ExecSQL();
        w->Step();
        Q_InsertSupplyTotal->ExecSQL();
        w->Step();
    });
}

void TDM_StockRegisterActual::SaveDatedStates(const QString& tempTable)
{
    TfrmWaiting* w = GetWaitingForm();
    struct Release { ~Release() { ReleaseWaitingForm(); } } release;
    w->Start(3, QString::fromUtf8(SSupplyUpdateProgress));
    // Two helper tables take their names from the result: for "X" the turnover goes to XObrat, the
    // joined lines to XObratR and the sums to X.
    const QString lines = QStringLiteral(":Temp:") + tempTable + QStringLiteral("Obrat");
    Q_TurnOver->SaveAnswer(lines);
    w->Step();
    // the opening rows of the register places and the turnover lines up to the date
    auto* all = ActualStatement(this, "Q_DatedLines", &Q_TurnOver->Engine(), Q_TurnOver->DatabaseName(),
                                QStringLiteral("SELECT P.JedID AS JedID, P.JedVytvoreno AS JedVytvoreno, P.ZasID AS ZasID, "
                                               "P.ZasVytvoreno AS ZasVytvoreno, P.Evidencni AS Evidencni, "
                                               "COALESCE(P.StavSeSPD, 0) AS StavSeSPD, COALESCE(P.StavBezSPD, 0) AS StavBezSPD "
                                               "FROM SkZasNaSk P WHERE P.Obdobi = 'P' AND EXISTS (SELECT 1 FROM SkJednotka J "
                                               "WHERE J.JedID = P.JedID AND J.JedVytvoreno = P.JedVytvoreno AND J.Uroven = 3) "
                                               "UNION ALL SELECT JedID, JedVytvoreno, ZasID, ZasVytvoreno, Evidencni, "
                                               "COALESCE(StavSeSPD, 0), COALESCE(StavBezSPD, 0) FROM ")
                                    + lines);
    // Nulls are already 0 in both halves of the union, so the sums below do without COALESCE.
    all->SaveAnswer(lines + QStringLiteral("R"));
    w->Step();
    // The R after %1 is part of the table name and leads to the lines saved just above.
    auto* sums = ActualStatement(this, "Q_DatedStates", &Q_TurnOver->Engine(), Q_TurnOver->DatabaseName(),
                                 QStringLiteral("SELECT JedID, JedVytvoreno, ZasID, ZasVytvoreno, Evidencni, "
                                                "ROUND(SUM(StavSeSPD), 2) AS StavSeSPD, ROUND(SUM(StavBezSPD), 2) AS StavBezSPD "
                                                "FROM %1R GROUP BY JedID, JedVytvoreno, ZasID, ZasVytvoreno, Evidencni")
                                     .arg(lines));
    sums->SaveAnswer(QStringLiteral(":Temp:") + tempTable);
    w->Step();
    // Both belong to this object, so without the deletes each call would leave two more queries
    // behind until the module goes.
    delete all;
    delete sums;
}
