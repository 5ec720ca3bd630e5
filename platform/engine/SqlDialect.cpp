#include "platform/engine/SqlDialect.h"
#include "platform/engine/CzechText.h"
#include "platform/engine/TableDef.h"

namespace engine {
namespace {

bool IsIdentStart(QChar c) { return c.isLetter() || c == '_'; }
bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

// Reads an identifier or a double-quoted name at i; returns its text (unquoted) or empty.
QString ReadName(const QString& s, qsizetype& i, bool& quoted)
{
    quoted = false;
    if (i < s.size() && s[i] == '"') {
        qsizetype j = i + 1;
        QString out;
        while (j < s.size()) {
            if (s[j] == '"') {
                if (j + 1 < s.size() && s[j + 1] == '"') { out += '"'; j += 2; continue; }
                break;
            }
            out += s[j++];
        }
        if (j >= s.size())
            return {};
        i = j + 1;
        quoted = true;
        return out;
    }
    qsizetype j = i;
    if (j >= s.size() || !IsIdentStart(s[j]))
        return {};
    while (j < s.size() && IsIdentChar(s[j]))
        ++j;
    QString out = s.mid(i, j - i);
    i = j;
    return out;
}

// After a bare table name: a following ".DB" (any case) that qualifies nothing further.
bool SkipDbSuffix(const QString& s, qsizetype& i)
{
    if (i + 2 < s.size() + 0 && s[i] == '.' && s.mid(i + 1, 2).compare("db", Qt::CaseInsensitive) == 0
        && (i + 3 >= s.size() || !IsIdentChar(s[i + 3]))) {
        i += 3;
        return true;
    }
    return false;
}

bool EndsWithDb(const QString& name)
{
    return name.endsWith(".db", Qt::CaseInsensitive);
}

} // namespace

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
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c == '\'') { // string literal
            qsizetype j = i + 1;
            while (j < n) {
                if (s[j] == '\'') {
                    if (j + 1 < n && s[j + 1] == '\'') { j += 2; continue; }
                    break;
                }
                ++j;
            }
            r += ComposedText(s.mid(i, j + 1 - i)); // stored and compared composed, as bound text is
            i = j + 1;
            continue;
        }
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            const qsizetype j = s.indexOf('\n', i);
            const qsizetype e = j < 0 ? n : j;
            r += s.mid(i, e - i);
            i = e;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const qsizetype j = s.indexOf("*/", i + 2);
            const qsizetype e = j < 0 ? n : j + 2;
            r += s.mid(i, e - i);
            i = e;
            continue;
        }
        if (c == '[') {
            const qsizetype j = s.indexOf(']', i);
            const qsizetype e = j < 0 ? n : j + 1;
            r += s.mid(i, e - i);
            i = e;
            continue;
        }
        if (c == '"') {
            qsizetype j = i;
            bool quoted = false;
            QString name = ReadName(s, j, quoted);
            if (j == i) { r += s.mid(i); break; }
            if (name.startsWith(':')) { // ":Alias:Table" inside quotes
                const qsizetype k = name.indexOf(':', 1);
                if (k > 1) {
                    const QString alias = name.mid(1, k - 1);
                    const QString schema = schemaFor(alias);
                    out.Aliases << alias;
                    if (!schema.isEmpty())
                        r += QuoteIdent(schema) + '.';
                    r += QuoteIdent(PlainTableName(name.mid(k + 1)));
                    i = j;
                    continue;
                }
            }
            // a double-quoted word that names no column is a text value
            r += EndsWithDb(name) ? QuoteIdent(PlainTableName(name)) : ComposedText(s.mid(i, j - i));
            i = j;
            continue;
        }
        if (c == ':' && i + 1 < n && (IsIdentStart(s[i + 1]))) {
            qsizetype j = i + 1;
            bool quoted = false;
            const QString name = ReadName(s, j, quoted);
            if (j < n && s[j] == ':' && j + 1 < n && (IsIdentStart(s[j + 1]) || s[j + 1] == '"')) {
                // :Alias:Table
                qsizetype k = j + 1;
                bool tq = false;
                QString table = ReadName(s, k, tq);
                if (!tq)
                    SkipDbSuffix(s, k);
                const QString schema = schemaFor(name);
                out.Aliases << name;
                if (!schema.isEmpty())
                    r += QuoteIdent(schema) + '.';
                r += QuoteIdent(PlainTableName(table));
                i = k;
                continue;
            }
            const QString key = name.toLower();
            qsizetype idx = lowerNames.indexOf(key);
            if (idx < 0) {
                lowerNames << key;
                out.ParamNames << name;
                idx = lowerNames.size() - 1;
            }
            r += '?' + QString::number(idx + 1);
            i = j;
            continue;
        }
        if (IsIdentStart(c)) {
            qsizetype j = i;
            bool quoted = false;
            const QString name = ReadName(s, j, quoted);
            qsizetype k = j;
            if (SkipDbSuffix(s, k)) {
                r += QuoteIdent(name);
                i = k;
                continue;
            }
            r += name;
            i = j;
            continue;
        }
        if (c.isDigit()) { // numbers (keeps "1.5" whole)
            qsizetype j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == '.'))
                ++j;
            r += s.mid(i, j - i);
            i = j;
            continue;
        }
        r += c;
        ++i;
    }
    return out;
}

} // namespace engine
