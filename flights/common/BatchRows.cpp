/*
 * Inserts many rows with few statements: the rows are cut into batches, and each batch becomes one
 * INSERT with a group of named parameters per row. No transaction is opened here, so whether
 * earlier batches survive a later failure depends on the caller's.
 */
#include "flights/common/BatchRows.h"
#include "platform/engine/Engine.h"

void InsertRowsInBatches(engine::Database& db, const QString& table, const QStringList& fields,
                         const std::vector<QVariantList>& rows)
{
    if (rows.empty() || fields.isEmpty()) return;
    // well under the parameter limits of both storages
    const size_t perStatement = std::max<size_t>(1, 2000 / size_t(fields.size()));
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, fields.join(QStringLiteral(", ")));
    // With 8 fields a batch holds 2000 / 8 = 250 rows, so 600 rows go out as 250, 250 and 100.
    for (size_t start = 0; start < rows.size(); start += perStatement) {
        const size_t end = std::min(rows.size(), start + perStatement);
        QString sql = head;
        engine::ParamList params;
        params.reserve(int((end - start) * size_t(fields.size())));
        for (size_t r = start; r < end; ++r) {
            sql += r == start ? QStringLiteral("(") : QStringLiteral(", (");
            for (int f = 0; f < fields.size(); ++f) {
                const QString name = QStringLiteral("b%1_%2").arg(r - start).arg(f);
                if (f) sql += QStringLiteral(", ");
                sql += QLatin1Char(':') + name;
                // A row shorter than the field list is filled up with nulls; surplus values are
                // ignored.
                params.push_back({name, f < rows[r].size() ? rows[r][f] : QVariant()});
            }
            sql += QLatin1Char(')');
        }
        db.Exec(sql, params);
    }
}
