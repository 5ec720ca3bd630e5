#pragma once
// The server's form of a statement that the translator (SqlDialect.h) made: one rewrite of
// passes in their order, each reading the statement through the one lexer (SqlLexer.h), and
// beside it the SQL of the _vl functions that stand in for the folder's.
#include <QHash>
#include <QString>

namespace engine {

enum class PgPass {
    Placeholders,   // ?n -> $n
    FunctionsCasts, // ROUND and the casts with a file's meaning
    Names,          // quoted names in lower case; the spelling of the names after AS kept
    Ilike,          // LIKE ignores case, as on a file
    NullsOrder,     // empty values first going up, last going down
    Sums,           // SUM -> _vl.sum: a sum of integers is an integer
    InsertSelect,   // INSERT INTO t SELECT ...: the target numbers its rows anew
};

// One pass; outNames (Names only) gets the spelling of the names the statement gives its
// columns ("AS Name"), by their lower case.
QString PgRewritePass(PgPass pass, const QString& sql, QHash<QString, QString>* outNames = nullptr);

// Every pass in order.
QString PgRewrite(const QString& translated, QHash<QString, QString>* outNames = nullptr);

// The statement before its first UNION outside parentheses and quotes; empty without one.
QString PgFirstUnionPart(const QString& sql);

// The _vl functions and aggregates the rewrite names (and those it leaves to the search
// path: ifnull, instr, substr of a date), made with the engine's tables of a server database.
extern const char* const PgStandInSql;

} // namespace engine
