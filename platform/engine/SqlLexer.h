#pragma once
// The one lexer of the program's SQL: the translator (SqlDialect.cpp) and every pass of the
// server's rewrite (PgRewrite.cpp) read a statement as its tokens, so literals, quoted names
// and comments are skipped alike everywhere. The tokens of a statement give it back whole.
#include <QString>
#include <QStringView>
#include <vector>

namespace engine {

struct SqlToken {
    enum Kind {
        Space,       // a run of white space
        Word,        // a letter or "_", then letters, digits, "_" and "$"
        QuotedName,  // "name", a doubled "" for one "
        BracketName, // [name]
        String,      // 'text', a doubled '' for one '
        Number,      // a digit, then letters, digits and "."
        Param,       // "?" and a digit, then what a number holds
        Comment,     // "--" up to the line's end, "/*" up to "*/"
        Punct,       // any other one character
    };
    Kind K = Punct;
    QStringView Text;
    qsizetype Start = 0;  // where the token begins in the statement
    bool Closed = true;   // a literal, name in quotes or comment that reaches its end mark

    bool IsWord(QLatin1StringView word) const { return K == Word && Text.compare(word, Qt::CaseInsensitive) == 0; }
    bool Is(char c) const { return K == Punct && Text.front() == QLatin1Char(c); }
    qsizetype End() const { return Start + Text.size(); }
    // A name in quotes or brackets without its marks (a doubled quote as one); a word itself.
    QString Name() const;
};

std::vector<SqlToken> SqlTokens(QStringView sql);

// The index of the first token after i that is no white space, or tokens.size().
size_t NextSolid(const std::vector<SqlToken>& tokens, size_t i);

} // namespace engine
