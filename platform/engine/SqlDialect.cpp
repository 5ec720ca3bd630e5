/*
 * Rewrites a statement from the program's own notation for the database in one pass over its
 * tokens. Table names, written :Alias:Table or with a .db ending, become quoted identifiers, the
 * former with the schema schemaFor gives for the alias, and named parameters become numbered ones.
 * Tokens it does not know are copied as they are. The result also lists the aliases met and the
 * parameter names in the order of their numbers, which the binding of values depends on.
 */
#include "platform/engine/SqlDialect.h"
#include "platform/engine/CzechText.h"
#include "platform/engine/SqlLexer.h"
#include "platform/engine/TableDef.h"

namespace engine {
namespace {

using Tokens = std::vector<SqlToken>;

// After a bare table name at i: ".DB" (any case) that qualifies nothing further.
bool DbSuffixAt(const Tokens& t, size_t i)
{
    return i + 1 < t.size() && t[i].Is('.') && t[i + 1].IsWord(QLatin1String("db"));
}

bool EndsWithDb(const QString& name)
{
    return name.endsWith(".db", Qt::CaseInsensitive);
}

} // namespace

// Doubles inner quotes, so a"b becomes "a""b" and cannot end the identifier early.
QString QuoteIdent(const QString& name)
{
    QString n = name;
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

QString QuoteText(const QString& text)
{
    QString t = text;
    t.replace('\'', "''");
    return '\'' + t + '\'';
}

TranslatedSql TranslateSql(const QString& s, const std::function<QString(const QString&)>& schemaFor)
{
    TranslatedSql out;
    QString& r = out.Sql;
    r.reserve(s.size() + 16);
    QStringList lowerNames;
    const Tokens t = SqlTokens(s);
    // Adds the alias on each use, so a table named twice gives two entries; an empty schema leaves
    // the table name unqualified.
    const auto table = [&](const QString& alias, const QString& name) {
        const QString schema = schemaFor(alias);
        out.Aliases << alias;
        if (!schema.isEmpty())
            r += QuoteIdent(schema) + '.';
        r += QuoteIdent(PlainTableName(name));
    };
    for (size_t k = 0; k < t.size(); ++k) {
        const SqlToken& c = t[k];
        switch (c.K) {
        case SqlToken::String:
            r += ComposedText(c.Text.toString()); // stored and compared composed, as bound text is
            continue;
        case SqlToken::QuotedName: {
            if (!c.Closed) {
                r += c.Text;
                continue;
            }
            const QString name = c.Name();
            if (name.startsWith(':')) { // ":Alias:Table" inside quotes
                const qsizetype colon = name.indexOf(':', 1);
                // A colon at index 1 would mean an empty alias, so "::T" is not taken for a table.
                // In ":Data:Items" the second colon is at 5, which gives the alias Data and the
                // name Items.
                if (colon > 1) {
                    table(name.mid(1, colon - 1), name.mid(colon + 1));
                    continue;
                }
            }
            // a double-quoted word that names no column is a text value
            r += EndsWithDb(name) ? QuoteIdent(PlainTableName(name)) : ComposedText(c.Text.toString());
            continue;
        }
        case SqlToken::Word:
            if (DbSuffixAt(t, k + 1)) {
                r += QuoteIdent(c.Text.toString());
                // Skips the dot and "db"; the loop's own increment then steps past the word.
                k += 2;
            } else {
                r += c.Text;
            }
            continue;
        default:
            break;
        }
        // For :Data:Items.db, tokens 0 to 5, k goes from 0 to 1 (Data), 2 (second colon), 3
        // (Items) and 5 (db), so the loop goes on at 6. A colon and word with no second colon and
        // name after them is a parameter.
        if (c.Is(':') && k + 1 < t.size() && t[k + 1].K == SqlToken::Word) {
            const QString name = t[k + 1].Text.toString();
            ++k;
            if (k + 2 < t.size() && t[k + 1].Is(':') && (t[k + 2].K == SqlToken::Word || t[k + 2].K == SqlToken::QuotedName)) {
                // :Alias:Table
                const SqlToken& named = t[k + 2];
                k += 1; // the second colon
                QString tableName;
                if (named.K == SqlToken::Word) {
                    tableName = named.Text.toString();
                    ++k;
                    if (DbSuffixAt(t, k + 1))
                        k += 2;
                } else if (named.Closed) {
                    tableName = named.Name();
                    ++k;
                }
                table(name, tableName);
                continue;
            }
            // Parameters are matched without regard to case: :Od, :Do and :od become ?1, ?2 and
            // ?1, and ParamNames holds Od and Do, in the spelling met first.
            const QString key = name.toLower();
            qsizetype idx = lowerNames.indexOf(key);
            if (idx < 0) {
                lowerNames << key;
                // Grows together with lowerNames, so the name at index 0 belongs to ?1.
                out.ParamNames << name;
                idx = lowerNames.size() - 1;
            }
            r += '?' + QString::number(idx + 1);
            continue;
        }
        r += c.Text;
    }
    return out;
}

} // namespace engine
