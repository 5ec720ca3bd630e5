/*
 * Brings rows of an earlier year's database into the current one with INSERT ... SELECT statements
 * built from table names. TransferAddedAccounts has to run before TransferLinkedRows, because it
 * saves the chosen accounts as :Temp:Transfer and the linked rows are picked by that table.
 * TransferAddedCodes and TransferTable do not read it. The work goes through Run, which turns a
 * failure into a message naming the table.
 */
#include "framework/TransferAdded_DM.h"
#include "core/Konstanty.h"
#include "framework/DataUtils.h"
#include "platform/Exception.h"
#include "platform/data/DBTables.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SqlDialect.h"

using engine::QuoteIdent;

TDM_TransferAdded::TDM_TransferAdded(QObject* owner, int year) : QObject(owner), Year(year) {}

engine::Database& TDM_TransferAdded::Db() const
{
    return (Engine ? *Engine : engine::Engine::Default()).GetDatabase(DatabaseName);
}

// Stav_Akt is held in ten-thousandths: the amount x 100 as an integer is Stav_Akt / 100.
QString TDM_TransferAdded::AddedSql()
{
    // With Year 2024 and Stav_Akt 0, a Den_Uknc starting with 2023 drops the account and one
    // starting with 2024 keeps it. A Stav_Akt of 99 still casts to 0, while 100 gives 1 and keeps
    // the account whatever its Den_Uknc.
    return QStringLiteral(
        "SELECT * FROM :OldYear:KontaOzn O WHERE "
        "(CAST(O.Stav_Akt / 100 AS INTEGER) <> 0 OR O.Den_Uknc IS NULL "
        "OR CAST(substr(O.Den_Uknc, 1, 4) AS INTEGER) >= :Year) "
        "AND O.Indx NOT IN (SELECT K.Indx FROM KontaOzn K)");
}

QString TDM_TransferAdded::TransferSql(const QString& table, const QString& keyField)
{
    return QStringLiteral("INSERT INTO %1 SELECT * FROM :OldYear:%1 S WHERE S.%2 IN (SELECT T.Indx FROM :Temp:Transfer T)")
        .arg(QuoteIdent(table), QuoteIdent(keyField));
}

QString TDM_TransferAdded::TransferAddedMastSql(const QString& table, const QString& keyField)
{
    // a key of several fields ("Index;Vytvoreno") is matched on all of them
    QStringList same;
    for (const QString& f : SplitFieldNames(keyField))
        same << QStringLiteral("D.%1 = S.%1").arg(QuoteIdent(f));
    return QStringLiteral("INSERT INTO %1 SELECT * FROM :OldYear:%1 S WHERE NOT EXISTS (SELECT 1 FROM %1 D WHERE %2)")
        .arg(QuoteIdent(table), same.join(QStringLiteral(" AND ")));
}

QString TDM_TransferAdded::TransferDataSql(const QString& table)
{
    // Nothing is compared with the target's rows, so a row whose unique key is already there makes
    // the statement fail.
    return QStringLiteral("INSERT INTO %1 SELECT * FROM :OldYear:%1").arg(QuoteIdent(table));
}

void TDM_TransferAdded::Run(const QString& tableText, const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception&) {
        // The cause is not carried over: the caller gets only the fixed text and the table.
        // Something thrown that is not a std::exception passes through unchanged.
        throw Exception(QString::fromUtf8(STransferTableError) + tableText);
    }
}

void TDM_TransferAdded::TransferAddedAccounts()
{
    Run(QStringLiteral("KontaOzn.db"), [this] {
        engine::Database& db = Db();
        // The selection is saved before the insert because AddedSql leaves out accounts already in
        // KontaOzn: run afterwards, it would no longer find the ones just added.
        db.SaveQueryResult(AddedSql(), {{QStringLiteral("Year"), Year}}, QStringLiteral(":Temp:Transfer"));
        db.Exec(QStringLiteral("INSERT INTO KontaOzn SELECT * FROM :Temp:Transfer"));
    });
}

void TDM_TransferAdded::TransferLinkedRows(const TTable& table, const QString& keyField)
{
    const QString name = TableFileName(table.TableName());
    Run(table.TableName(), [&] { Db().Exec(TransferSql(name, keyField)); });
}

void TDM_TransferAdded::TransferAddedCodes(const TTable& table, const QString& keyField)
{
    const QString name = TableFileName(table.TableName());
    Run(table.TableName(), [&] { Db().Exec(TransferAddedMastSql(name, keyField)); });
}

void TDM_TransferAdded::TransferTable(const TTable& table)
{
    const QString name = TableFileName(table.TableName());
    Run(table.TableName(), [&] { Db().Exec(TransferDataSql(name)); });
}

