#pragma once
// Many rows into a table with few statements: multi-row INSERTs of a bounded size.
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace engine { class Database; }

void InsertRowsInBatches(engine::Database& db, const QString& table, const QStringList& fields,
                         const std::vector<QVariantList>& rows);
