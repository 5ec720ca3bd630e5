#pragma once
// The one translator of the program's local SQL into SQLite's:
//   ":Alias:Table" and ":Alias:"Table.DB"" -> the alias's schema (attached under its name),
//   table names written "Lide.DB", "Lide.db" or "\"Lide.DB\"" -> "Lide",
//   named parameters ":Name" -> ?n, one number per name (letter case ignored).
// Strings in single quotes, comments and bracketed names pass unchanged; double-quoted
// words stay as SQLite reads them (a column when one has that name, else a string).
#include <QString>
#include <QStringList>
#include <functional>

namespace engine {

struct TranslatedSql {
    QString Sql;
    QStringList ParamNames; // index i is parameter ?(i+1)
    QStringList Aliases;    // aliases the statement names
};

// schemaFor(alias) returns the schema to write for an alias ("" for the main file) or throws.
TranslatedSql TranslateSql(const QString& sql, const std::function<QString(const QString&)>& schemaFor);

// The server's forms of the functions and casts that mean otherwise there, in translated SQL:
//   ROUND(x[, n]) rounds the decimal value half away from zero, as on a file (the server has
//   no round of a double to n places and rounds a double alone half to even);
//   CAST(x AS INTEGER) is 64-bit and cuts a fraction off, AS REAL/FLOAT/DOUBLE is a double,
//   AS CHAR (no length) text.
QString ServerFunctions(const QString& translated);

QString QuoteIdent(const QString& name);
QString QuoteText(const QString& text);

} // namespace engine
