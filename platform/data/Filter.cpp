/*
 * Turns the text of a row filter into a tree of expression nodes that can be evaluated against a
 * data set's active row. ParseFilter runs a recursive-descent parser, which pulls one token at a
 * time from a lexer and builds nodes for comparisons, single operands and the words and, or, not.
 * Syntax errors raise a database error while parsing. Field names are only stored at that point
 * and are looked up at each evaluation, so the tree keeps no field pointers. Evaluation reads the
 * active row through the data set, so the caller must have made the wanted row active first.
 */
#include "platform/data/Filter.h"
#include "platform/data/DataSet.h"
#include "platform/data/DbExceptions.h"

namespace {

struct Token {
    enum Kind { End, Name, Str, Num, Op, LParen, RParen } K = End;
    QString Text;
};

// Holds exactly one token of lookahead in Cur. The constructor reads the first token, so Cur is
// valid before the parser asks for anything, and each Advance overwrites it.
class Lexer {
public:
    explicit Lexer(const QString& s) : S(s) { Advance(); }
    Token Cur;
    void Advance()
    {
        while (P < S.size() && S[P].isSpace()) ++P;
        // End is repeated on further calls, since P stays at the end of the text.
        if (P >= S.size()) { Cur = {Token::End, {}}; return; }
        const QChar c = S[P];
        if (c == '(') { ++P; Cur = {Token::LParen, "("}; return; }
        if (c == ')') { ++P; Cur = {Token::RParen, ")"}; return; }
        // Either quote opens a string and only the same one closes it. Doubled, it stands for
        // itself: 'O''Neil' gives O'Neil.
        if (c == '\'' || c == '"') {
            QString out;
            ++P;
            for (;;) {
                if (P >= S.size()) Fail(QStringLiteral("unterminated string"));
                if (S[P] == c) {
                    if (P + 1 < S.size() && S[P + 1] == c) { out += c; P += 2; continue; }
                    ++P;
                    break;
                }
                out += S[P++];
            }
            Cur = {Token::Str, out};
            return;
        }
        // Brackets allow names with spaces or other signs: [Order No] gives Order No, with blanks
        // inside the brackets kept.
        if (c == '[') {
            const qsizetype end = S.indexOf(']', P);
            if (end < 0) Fail(QStringLiteral("missing ]"));
            Cur = {Token::Name, S.mid(P + 1, end - P - 1)};
            P = end + 1;
            return;
        }
        if (c == '<' || c == '>' || c == '=') {
            QString op(c);
            ++P;
            // Takes the second character along, so that <= and <> arrive as one operator rather
            // than two.
            if (P < S.size() && (S[P] == '=' || (c == '<' && S[P] == '>'))) op += S[P++];
            Cur = {Token::Op, op};
            return;
        }
        // A minus or a point starts a number only when a digit follows directly: -5 and .5 are
        // numbers, while "- 5" ends in the error below.
        if (c.isDigit() || ((c == '-' || c == '.') && P + 1 < S.size() && S[P + 1].isDigit())) {
            const qsizetype b = P++;
            while (P < S.size() && (S[P].isDigit() || S[P] == '.')) ++P;
            Cur = {Token::Num, S.mid(b, P - b)};
            return;
        }
        if (c.isLetter() || c == '_') {
            const qsizetype b = P;
            while (P < S.size() && (S[P].isLetterOrNumber() || S[P] == '_')) ++P;
            Cur = {Token::Name, S.mid(b, P - b)};
            return;
        }
        Fail(QStringLiteral("unexpected '%1'").arg(c));
    }
    [[noreturn]] void Fail(const QString& what) const
    {
        DatabaseError(QString::fromUtf8(DbText::FilterSyntax).arg(what));
    }
    // Keywords arrive as Name tokens and are told apart here without regard to case; a quoted
    // 'and' is a Str token and stays a plain value.
    bool IsWord(const char* w) const { return Cur.K == Token::Name && Cur.Text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }
private:
    QString S;
    qsizetype P = 0;
};

// An operand: a field or a literal.
struct Operand {
    bool IsField = false;
    QString Name;     // field name
    QVariant Literal; // QString, double or bool
    // Sets field to null for a literal; Compare and BoolOperand use that to tell the two cases
    // apart.
    QVariant Get(TDataSet& ds, TField*& field) const
    {
        if (!IsField) { field = nullptr; return Literal; }
        field = &ds.FieldByName(Name);
        return field->Value();
    }
};

class Compare : public TFilterExpr {
public:
    Operand L, R;
    QString Op;
    // Works on a field value in a and the other operand in b, whichever side the field was written
    // on. The field's type decides how they are compared; with two fields it is the left one's.
    bool Evaluate(TDataSet& ds, int options) const override
    {
        TField* lf = nullptr;
        TField* rf = nullptr;
        QVariant a = L.Get(ds, lf);
        QVariant b = R.Get(ds, rf);
        TField* f = lf ? lf : rf;
        // With the field on the right, operands and operator are turned round together: 5 < Qty is
        // evaluated as Qty > 5.
        if (!lf && rf) { std::swap(a, b); }
        const QString op = (!lf && rf) ? Mirror(Op) : Op;
        if (!f)
            return CompareResult(Cmp(a, b, options), op);
        const bool text = f->DataType() == TFieldType::String || f->DataType() == TFieldType::Memo;
        if (text) {
            // In text fields null counts as the empty string, so Name = '' and Name = null both
            // accept a null field.
            QString h = a.isNull() ? QString() : a.toString();
            QString w = b.isNull() ? QString() : b.toString();
            if (b.typeId() == QMetaType::Bool) w = b.toBool() ? QStringLiteral("T") : QStringLiteral("F");
            // A whole number is written without decimals, so Code = 5 compares with the text "5".
            if (b.typeId() == QMetaType::Double && b.toDouble() == double(qint64(b.toDouble()))) w = QString::number(qint64(b.toDouble()));
            const Qt::CaseSensitivity cs = (options & foCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // A trailing * asks for a prefix match, unless foNoPartialCompare is set: Name = 'Ab*'
            // accepts "Abel". Only = and <> do this; the other operators compare the * as an
            // ordinary character.
            if (op == QLatin1String("=") && !(options & foNoPartialCompare) && w.endsWith('*'))
                return h.startsWith(w.chopped(1), cs);
            if (op == QLatin1String("<>") && !(options & foNoPartialCompare) && w.endsWith('*'))
                return !h.startsWith(w.chopped(1), cs);
            return CompareResult(h.compare(w, cs), op);
        }
        // For other types an empty string means null too. Null equals only null, so with a null
        // Qty, Qty = 5 is false, Qty <> 5 is true and Qty < 5 is false.
        if (a.isNull() || b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty())) {
            const bool bothNull = a.isNull() && (b.isNull() || b.toString().isEmpty());
            if (op == QLatin1String("=")) return bothNull;
            if (op == QLatin1String("<>")) return !bothNull;
            return false;
        }
        QVariant w;
        // Brings the other operand to the field's type so that Cmp gets like with like. A value
        // Convert rejects makes the comparison false for every operator, <> included, instead of
        // stopping the evaluation.
        try { w = f->Convert(b); } catch (const EDatabaseError&) { return false; }
        return CompareResult(Cmp(a, w, options), op);
    }
private:
    // Swaps the direction of an ordering operator; = and <> read the same both ways and pass
    // through.
    static QString Mirror(const QString& op)
    {
        if (op == QLatin1String("<")) return QStringLiteral(">");
        if (op == QLatin1String(">")) return QStringLiteral("<");
        if (op == QLatin1String("<=")) return QStringLiteral(">=");
        if (op == QLatin1String(">=")) return QStringLiteral("<=");
        return op;
    }
    // Returns a negative number, zero or a positive number, as CompareResult expects. Currency
    // pairs use their own < operator. A string on either side makes it a text comparison, as do
    // values QVariant cannot order.
    static int Cmp(const QVariant& a, const QVariant& b, int options)
    {
        if (a.typeId() == qMetaTypeId<Currency>() && b.typeId() == qMetaTypeId<Currency>()) {
            const auto x = a.value<Currency>(), y = b.value<Currency>();
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
            return a.toString().compare(b.toString(), (options & foCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive);
        const QPartialOrdering o = QVariant::compare(a, b);
        if (o == QPartialOrdering::Less) return -1;
        if (o == QPartialOrdering::Greater) return 1;
        if (o == QPartialOrdering::Equivalent) return 0;
        return a.toString().compare(b.toString());
    }
    static bool CompareResult(int c, const QString& op)
    {
        if (op == QLatin1String("=")) return c == 0;
        if (op == QLatin1String("<>")) return c != 0;
        if (op == QLatin1String("<")) return c < 0;
        if (op == QLatin1String(">")) return c > 0;
        if (op == QLatin1String("<=")) return c <= 0;
        return c >= 0;
    }
};

// A condition without an operator, such as a field name alone: a field is read through AsBoolean,
// a literal through QVariant's own conversion.
class BoolOperand : public TFilterExpr {
public:
    Operand V;
    bool Evaluate(TDataSet& ds, int) const override
    {
        TField* f = nullptr;
        const QVariant v = V.Get(ds, f);
        if (f) return f->AsBoolean();
        return v.toBool();
    }
};

class Logic : public TFilterExpr {
public:
    enum { And, Or, Not } K = And;
    // Not uses only A and leaves B empty.
    std::shared_ptr<TFilterExpr> A, B;
    bool Evaluate(TDataSet& ds, int o) const override
    {
        if (K == Not) return !A->Evaluate(ds, o);
        // The right side is evaluated only if the left one has not settled the result, so an
        // unknown field name there may go unnoticed until a row gets that far.
        if (K == And) return A->Evaluate(ds, o) && B->Evaluate(ds, o);
        return A->Evaluate(ds, o) || B->Evaluate(ds, o);
    }
};

// One method per precedence level, loosest first: or, and, not, then a comparison or a
// parenthesis. "a or b and c" becomes a or (b and c). Each method starts with Cur on its first
// token and leaves Cur on the first token it did not use.
class Parser {
public:
    explicit Parser(const QString& s) : Lx(s) {}
    std::shared_ptr<TFilterExpr> Parse()
    {
        auto e = ParseOr();
        // Whatever is left after a full expression is an error, such as the second name in "A = 1
        // B".
        if (Lx.Cur.K != Token::End) Lx.Fail(QStringLiteral("unexpected '%1'").arg(Lx.Cur.Text));
        return e;
    }
private:
    std::shared_ptr<TFilterExpr> ParseOr()
    {
        auto e = ParseAnd();
        while (Lx.IsWord("or")) {
            Lx.Advance();
            auto l = std::make_shared<Logic>();
            l->K = Logic::Or; l->A = e; l->B = ParseAnd();
            // The tree so far becomes the left child, so "a or b or c" groups as (a or b) or c and
            // is evaluated from left to right.
            e = l;
        }
        return e;
    }
    std::shared_ptr<TFilterExpr> ParseAnd()
    {
        auto e = ParseNot();
        while (Lx.IsWord("and")) {
            Lx.Advance();
            auto l = std::make_shared<Logic>();
            l->K = Logic::And; l->A = e; l->B = ParseNot();
            e = l;
        }
        return e;
    }
    std::shared_ptr<TFilterExpr> ParseNot()
    {
        if (Lx.IsWord("not")) {
            Lx.Advance();
            auto l = std::make_shared<Logic>();
            // Calls itself, so "not not a" is accepted. The comparison is read below this level:
            // "not A = 1 and B = 2" means (not A = 1) and B = 2.
            l->K = Logic::Not; l->A = ParseNot();
            return l;
        }
        return ParsePrimary();
    }
    std::shared_ptr<TFilterExpr> ParsePrimary()
    {
        // Parentheses enclose conditions, not operands: "(A) = 1" fails in Parse at the "=".
        if (Lx.Cur.K == Token::LParen) {
            Lx.Advance();
            auto e = ParseOr();
            if (Lx.Cur.K != Token::RParen) Lx.Fail(QStringLiteral("missing )"));
            Lx.Advance();
            return e;
        }
        Operand left = ParseOperand();
        if (Lx.Cur.K != Token::Op) {
            auto b = std::make_shared<BoolOperand>();
            b->V = left;
            return b;
        }
        auto c = std::make_shared<Compare>();
        c->L = left;
        c->Op = Lx.Cur.Text;
        Lx.Advance();
        c->R = ParseOperand();
        return c;
    }
    Operand ParseOperand()
    {
        Operand o;
        const Token t = Lx.Cur;
        switch (t.K) {
        case Token::Str: o.Literal = t.Text; break;
        case Token::Num: o.Literal = t.Text.toDouble(); break;
        case Token::Name:
            // The words true, false and null are literals in any case; null is stored as an empty
            // QVariant. Other names are taken as fields without checking that they exist.
            if (t.Text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) o.Literal = true;
            else if (t.Text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) o.Literal = false;
            else if (t.Text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) o.Literal = QVariant();
            else { o.IsField = true; o.Name = t.Text; }
            break;
        default:
            Lx.Fail(t.K == Token::End ? QStringLiteral("unexpected end") : QStringLiteral("unexpected '%1'").arg(t.Text));
        }
        Lx.Advance();
        return o;
    }
    Lexer Lx;
};

} // namespace

// The text must hold an expression: an empty or blank one raises "unexpected end", so a caller has
// to treat "no filter" itself.
std::shared_ptr<TFilterExpr> ParseFilter(const QString& text)
{
    return Parser(text).Parse();
}
