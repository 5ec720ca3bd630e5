/*
 * Cuts a statement into tokens in one pass from left to right: SqlTokens picks the kind by the
 * character at hand and, where needed, the one after it, and LexQuoted finds where quoted text
 * ends. No character is dropped, and quoted text that never closes runs to the end of the
 * statement with Closed false instead of failing. The tokens hold views, so the statement's text
 * must outlive them; SqlToken::Name returns a copy of its own.
 */
#include "platform/engine/SqlLexer.h"

namespace engine {
namespace {

bool LexWordStart(QChar c) { return c.isLetter() || c == '_'; }
bool LexWordChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

// The end of a literal or quoted name opened at i by its mark; a doubled mark inside is one
// (not so in brackets). closed tells whether the end mark was found.
qsizetype LexQuoted(QStringView s, qsizetype i, QChar close, bool doubled, bool& closed)
{
    for (qsizetype j = i + 1; j < s.size(); ++j)
        if (s[j] == close) {
            // In 'it''s' the first inner mark is followed by another, so both are stepped over and
            // the scan ends at the last one.
            if (doubled && j + 1 < s.size() && s[j + 1] == close) {
                ++j;
                continue;
            }
            closed = true;
            return j + 1;
        }
    closed = false;
    return s.size();
}

} // namespace

QString SqlToken::Name() const
{
    if (K != QuotedName && K != BracketName)
        return Text.toString();
    // An unclosed name has only its opening mark to drop.
    QStringView inner = Text.mid(1, Text.size() - (Closed ? 2 : 1));
    if (K == BracketName)
        return inner.toString();
    QString out;
    out.reserve(inner.size());
    for (qsizetype j = 0; j < inner.size(); ++j) {
        out += inner[j];
        if (inner[j] == '"' && j + 1 < inner.size() && inner[j + 1] == '"')
            ++j;
    }
    return out;
}

std::vector<SqlToken> SqlTokens(QStringView s)
{
    std::vector<SqlToken> out;
    out.reserve(size_t(s.size() / 3) + 1);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        SqlToken t;
        t.Start = i;
        // Starting one past i makes each round consume something; a character that no branch
        // claims stays a one-character Punct.
        qsizetype e = i + 1;
        if (c.isSpace()) {
            t.K = SqlToken::Space;
            while (e < n && s[e].isSpace())
                ++e;
        } else if (LexWordStart(c)) {
            t.K = SqlToken::Word;
            while (e < n && LexWordChar(s[e]))
                ++e;
        } else if (c == '\'') {
            t.K = SqlToken::String;
            e = LexQuoted(s, i, c, true, t.Closed);
        } else if (c == '"') {
            t.K = SqlToken::QuotedName;
            e = LexQuoted(s, i, c, true, t.Closed);
        } else if (c == '[') {
            t.K = SqlToken::BracketName;
            e = LexQuoted(s, i, QChar(']'), false, t.Closed);
        } else if (c.isDigit() || (c == '?' && next.isDigit())) {
            t.K = c == '?' ? SqlToken::Param : SqlToken::Number;
            while (e < n && (s[e].isLetterOrNumber() || s[e] == '.'))
                ++e;
        } else if (c == '-' && next == '-') {
            t.K = SqlToken::Comment;
            const qsizetype j = s.indexOf(QLatin1Char('\n'), i);
            e = j < 0 ? n : j;
        } else if (c == '/' && next == '*') {
            t.K = SqlToken::Comment;
            const qsizetype j = s.indexOf(QLatin1String("*/"), i + 2);
            t.Closed = j >= 0;
            e = j < 0 ? n : j + 2;
        }
        t.Text = s.mid(i, e - i);
        out.push_back(t);
        i = e;
    }
    return out;
}

size_t NextSolid(const std::vector<SqlToken>& tokens, size_t i)
{
    // Comments are not skipped, so a caller may land on one.
    ++i;
    while (i < tokens.size() && tokens[i].K == SqlToken::Space)
        ++i;
    return i;
}

} // namespace engine
