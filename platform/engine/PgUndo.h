#pragma once
// Undo records of the server storage, applied by the rollback of a session's work and by
// the snapshot that leaves the work of open transactions out (internal to the engine).
#include "platform/engine/PgRes.h"
#include <QStringList>

namespace engine {

class PgServer;

// An undo record a table refused (a key taken meanwhile, a row that no longer fits).
struct PgRefusedUndo {
    QString Schema, Table, Reason, Data;
    qlonglong Rid = 0;
};

// The query of the undo records that where (a condition on session and txn) selects, in the
// order of their replay, a statement's rows (rids) one by one as records of single rows:
// sch, tbl, op, rid, rid2 and data as text, which PgApplyUndo reads.
QString PgUndoRecordsSql(const QString& where);

// Applies the selected undo records (sch, tbl, op, rid, rid2, data), in the order given, to
// the rows; only those of the schemas given (all when empty). The caller's server
// transaction has vl.replay set. With refused given, a record a table refuses is left out
// and added there; without, it fails the whole.
void PgApplyUndo(PgServer& pg, const PgRes& sel, const QStringList& schemas, QList<PgRefusedUndo>* refused = nullptr);

} // namespace engine
