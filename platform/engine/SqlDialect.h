#pragma once
// The one translator of the program's local SQL into SQLite's:
//   ":Alias:Table" and ":Alias:"Table.DB"" -> the alias's schema (attached under its name),
//   table names written "Lide.DB", "Lide.db" or "\"Lide.DB\"" -> "Lide",
//   named parameters ":Name" -> ?n, one number per name (letter case ignored).
// Strings in single quotes, comments and bracketed names pass unchanged; double-quoted
// words stay as SQLite reads them (a column when one has that name, else a string). It reads
// the statement through the one lexer (SqlLexer.h); the server's further passes are in
// PgRewrite.h.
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

QString QuoteIdent(const QString& name);
QString QuoteText(const QString& text);

} // namespace engine
