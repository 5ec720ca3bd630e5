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

// The next character after i that is no white space (or a null QChar).
QChar NextNonSpace(const QString& s, qsizetype i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i < s.size() ? s[i] : QChar();
}

// The server's type for the type a cast names, or empty when the name means the same there.
QString ServerCastType(const QString& type, QChar next)
{
    const QString t = type.toUpper();
    if (t == QLatin1String("INTEGER") || t == QLatin1String("INT"))
        return QStringLiteral("bigint");
    if (t == QLatin1String("REAL") || t == QLatin1String("FLOAT"))
        return QStringLiteral("double precision");
    if (t == QLatin1String("DOUBLE") && next.toUpper() != 'P')
        return QStringLiteral("double precision");
    if (t == QLatin1String("CHAR") && next != '(')
        return QStringLiteral("text");
    return {};
}

} // namespace

// A double goes to the decimal value through its shortest text, which reads back as the same
// double: the decimal digits a file rounds (2.675 to 2.68), not the binary value's.
QString ServerFunctions(const QString& s)
{
    enum Kind { Plain, Round, Cast };
    struct Frame {
        Kind K;
        bool SecondArg = false;
        qsizetype Start = 0; // where the cast's value begins in r
    };
    QList<Frame> open;
    QString r;
    r.reserve(s.size() + 32);
    bool castType = false; // the word after AS of a cast's own level
    qsizetype asAt = 0;    // where that AS stands in r
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == '\'' || c == '"' || c == '[') { // literals and quoted names pass whole
            const QChar close = c == '[' ? QChar(']') : c;
            qsizetype j = i + 1;
            while (j < n && !(s[j] == close && !(close != ']' && j + 1 < n && s[j + 1] == close)))
                j += s[j] == close ? 2 : 1;
            r += s.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if ((c == '-' && i + 1 < n && s[i + 1] == '-') || (c == '/' && i + 1 < n && s[i + 1] == '*')) {
            const bool line = c == '-';
            const qsizetype j = line ? s.indexOf('\n', i) : s.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype e = j < 0 ? n : line ? j : j + 2;
            r += s.mid(i, e - i);
            i = e;
            continue;
        }
        if (IsIdentStart(c)) {
            qsizetype j = i;
            while (j < n && IsIdentChar(s[j]))
                ++j;
            const QString word = s.mid(i, j - i);
            const QChar next = NextNonSpace(s, j);
            i = j;
            if (castType) {
                castType = false;
                const QString type = ServerCastType(word, next);
                if (type == QLatin1String("bigint")) { // cut toward zero, as a file does, not rounded
                    const QString cut = QStringLiteral("trunc(((");
                    r.insert(open.last().Start, cut);
                    r.truncate(asAt + cut.size());
                    r += QStringLiteral(")::text)::numeric)::bigint");
                    r.remove(open.last().Start - 5, 4); // only the cast's parenthesis stays
                    continue;
                }
                r += type.isEmpty() ? word : type;
                continue;
            }
            if (!open.isEmpty() && open.last().K == Cast && word.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) {
                castType = true;
                asAt = r.size();
            }
            const bool round = word.compare(QLatin1String("ROUND"), Qt::CaseInsensitive) == 0;
            const bool cast = word.compare(QLatin1String("CAST"), Qt::CaseInsensitive) == 0;
            if ((round || cast) && next == '(') {
                i = s.indexOf('(', i) + 1;
                r += round ? QStringLiteral("(round(((") : word + '(';
                open << Frame{round ? Round : Cast, false, r.size()};
                continue;
            }
            r += word;
            continue;
        }
        if (c.isDigit() || c == '?') { // numbers and parameters whole
            qsizetype j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == '.'))
                ++j;
            r += s.mid(i, j - i);
            i = j;
            continue;
        }
        ++i;
        if (c == '(') {
            open << Frame{Plain};
        } else if (c == ',' && !open.isEmpty() && open.last().K == Round && !open.last().SecondArg) {
            open.last().SecondArg = true;
            r += QStringLiteral(")::text)::numeric, ((");
            continue;
        } else if (c == ')' && !open.isEmpty()) {
            const Frame f = open.takeLast();
            if (f.K == Round) {
                r += f.SecondArg ? QStringLiteral("))::integer)::double precision)")
                                 : QStringLiteral(")::text)::numeric)::double precision)");
                continue;
            }
        }
        r += c;
    }
    return r;
}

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
