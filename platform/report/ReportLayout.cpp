// Laying out a report: expressions of the template's texts, bands over the data.
#include "platform/data/Currency.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportCheck.h"
#include "platform/report/ReportDataSource.h"
#include "platform/report/ReportFormat.h"
#include "platform/report/Sestava.h"
#include <QDate>
#include <QHash>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>
#include "platform/Clock.h"

namespace {

// Placeholder for the page total, which is unknown while pages are being filled. Eval puts it into
// the text and Run swaps it for the number once the last page exists.
const QChar PagesMark(0xE000);

QString UnknownFieldText(const QString& name) { return QStringLiteral("Neznámé pole \"%1\" v předloze").arg(name); }

// ---- values ----

int IndexOfCi(const QStringList& list, const QString& name)
{
    // The first match wins when two names differ only in case; -1 means not found, and callers
    // test for that before indexing.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

bool IsCurrencyValue(const QVariant& v) { return v.metaType() == QMetaType::fromType<Currency>(); }
bool IsInt(const QVariant& v)
{
    // The exact integer paths go through toLongLong, so only types listed here take them. A type
    // left out is not numeric at all unless IsNumeric adds it, and "+" then joins it as text.
    const int t = v.metaType().id();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Short
        || t == QMetaType::UInt || t == QMetaType::UShort;
}
bool IsNumeric(const QVariant& v)
{
    return IsInt(v) || IsCurrencyValue(v) || v.metaType().id() == QMetaType::Double
        || v.metaType().id() == QMetaType::Float;
}
double ToDouble(const QVariant& v)
{
    if (IsCurrencyValue(v)) return v.value<Currency>().ToDouble();
    return v.toDouble();
}
bool Truth(const QVariant& v)
{
    // The type is tested before the text: a number is true when not zero, and text is true unless
    // empty or exactly "F". A null value becomes empty text and is therefore false.
    if (v.metaType().id() == QMetaType::Bool) return v.toBool();
    if (IsNumeric(v)) return ToDouble(v) != 0;
    const QString s = v.toString();
    return !s.isEmpty() && s != QLatin1String("F");
}

// A running total: integers and money stay exact, other numbers are summed as doubles.
struct TTotal {
    // Three partial sums are kept apart, so that a column of whole numbers or money is not passed
    // through double before Value() picks the result type.
    qint64 Int = 0;
    Currency Money;
    double Real = 0;
    bool HasMoney = false, HasReal = false;
    qint64 Count = 0;
    void Add(const QVariant& v)
    {
        if (v.isNull()) return;
        ++Count;
        if (IsCurrencyValue(v)) { Money += v.value<Currency>(); HasMoney = true; }
        else if (IsInt(v)) Int += v.toLongLong();
        else { Real += v.toDouble(); HasReal = true; }
    }
    QVariant Value() const
    {
        // The widest type seen decides the result: one double makes it all a double, otherwise
        // money absorbs the integers (2 and 3.50 in money give 5.50 in money). With nothing added
        // the result is the integer 0, not null.
        if (HasReal) return Real + double(Int) + Money.ToDouble();
        if (HasMoney) return QVariant::fromValue(Money + Currency::FromInt(Int));
        return Int;
    }
};

// ---- expressions ----

enum class Op { Const, Field, Page, Pages, Date, Time, Sum, Count, If, Plural, Add, Sub, Mul, Div, Neg,
                Eq, Ne, Lt, Gt, Le, Ge };

// Kind decides which members count: Value for Const, Slot and Field for Field, Acc for Sum and
// Count, Args for operands in source order.
struct TNode {
    Op Kind = Op::Const;
    QVariant Value;
    int Slot = 0, Field = -1, Acc = -1;
    // Each child lives on the heap, so its address survives moves of the tree and of the vectors
    // above it. TAccumulator::Arg relies on that.
    std::vector<std::unique_ptr<TNode>> Args;
};

// Each Sum or Count written in the template gets its own accumulator, even when two texts hold the
// same expression. The parser appends it, Accumulate feeds it, Reset clears it and Eval reads it
// through its index.
struct TAccumulator {
    // Index of the source whose rows feed the total; 0 is the master.
    int Slot = 0;
    int Level = -1;                        // group level that resets it; -1 the whole report
    bool IsCount = false;
    const TNode* Arg = nullptr;            // nullptr for Count() of rows
    TTotal Total;
};

// Slot 0 is the master, present even when the report has no master source, and details follow from
// 1. A slot number of 0 can therefore also stand for "no detail".
struct TSlot {
    QString Name;                          // data source name (and band name for details)
    QString BandName;
    TReportDataSource* Source = nullptr;
    QStringList Fields;
    // Only slot 0 gets this sized to its fields; detail values are read straight from their
    // source.
    std::vector<char> Used;                // master: fields copied into the row snapshot
};

struct TEvalContext {
    std::vector<TSlot>* Slots = nullptr;
    // A copy is needed because group footers print after the master source has already moved to
    // the next row or to its end, while they must show the row that closed the group.
    std::vector<QVariant>* MasterRow = nullptr;
    std::vector<QVariant>* MasterSums = nullptr;   // the row's stored values, for sums of a field
    // Switches Field nodes from the displayed value to the stored one; Accumulate turns it on for
    // a single evaluation.
    bool Summing = false;
    std::vector<TAccumulator>* Accs = nullptr;
    int Page = 0;
    QDate Today;
    QTime Now;
};

QVariant Eval(const TNode& n, const TEvalContext& c);

QVariant Arith(Op op, const QVariant& a, const QVariant& b)
{
    // Unless both sides are numbers, plus joins texts, so 'No. ' + 5 gives "No. 5" and a null side
    // adds an empty text.
    if (op == Op::Add && !(IsNumeric(a) && IsNumeric(b)))
        return a.toString() + b.toString();
    if (op == Op::Add || op == Op::Sub) {
        if (IsCurrencyValue(a) || IsCurrencyValue(b)) {
            const Currency x = IsCurrencyValue(a) ? a.value<Currency>() : Currency::FromDouble(a.toDouble());
            const Currency y = IsCurrencyValue(b) ? b.value<Currency>() : Currency::FromDouble(b.toDouble());
            // Money stays money only next to money or an integer: 10.50 + 2 is 12.50 in money, but
            // 10.50 + 0.5 with a double operand gives the double 11.
            if (!(IsCurrencyValue(a) ? true : IsInt(a)) || !(IsCurrencyValue(b) ? true : IsInt(b)))
                return op == Op::Add ? ToDouble(a) + ToDouble(b) : ToDouble(a) - ToDouble(b);
            return QVariant::fromValue(op == Op::Add ? x + y : x - y);
        }
        if (IsInt(a) && IsInt(b))
            return op == Op::Add ? a.toLongLong() + b.toLongLong() : a.toLongLong() - b.toLongLong();
        return op == Op::Add ? ToDouble(a) + ToDouble(b) : ToDouble(a) - ToDouble(b);
    }
    if (op == Op::Mul) {
        // Only two integers multiply exactly. Money times anything becomes a double, so the
        // product takes the double path in TTotal as well.
        if (IsInt(a) && IsInt(b)) return a.toLongLong() * b.toLongLong();
        return ToDouble(a) * ToDouble(b);
    }
    const double d = ToDouble(b);
    // Division yields a double even for integers (7 / 2 is 3.5). A zero divisor gives a null
    // instead of an error, and Sum and Count(x) skip nulls.
    return d == 0 ? QVariant() : QVariant(ToDouble(a) / d);
}

// Returns -1, 0 or 1 for two numbers or two dates. Any other pair is compared as case-sensitive
// text where only the sign matters, so the number 10 sorts before the text '9', and a null equals
// ''.
int Compare(const QVariant& a, const QVariant& b)
{
    if (IsNumeric(a) && IsNumeric(b)) {
        const double x = ToDouble(a), y = ToDouble(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.metaType().id() == QMetaType::QDate && b.metaType().id() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    return QString::compare(a.toString(), b.toString());
}

QVariant Eval(const TNode& n, const TEvalContext& c)
{
    switch (n.Kind) {
    case Op::Const: return n.Value;
    case Op::Field:
        // Master fields come from the snapshot, which holds only fields marked Used; Body fills
        // Row and SumRow together.
        if (n.Slot == 0) return (c.Summing ? *c.MasterSums : *c.MasterRow)[n.Field];
        // Detail fields are read live, so the expression has to be evaluated while the detail
        // source stands on the wanted row.
        return c.Summing ? (*c.Slots)[n.Slot].Source->SumValue(n.Field) : (*c.Slots)[n.Slot].Source->Value(n.Field);
    case Op::Page: return c.Page;
    case Op::Pages: return QString(PagesMark);
    case Op::Date: return c.Today;
    case Op::Time: return c.Now;
    case Op::Sum: return (*c.Accs)[n.Acc].Total.Value();
    case Op::Count: return (*c.Accs)[n.Acc].Total.Count;
    // Only the chosen branch is evaluated; Args holds the condition, the value if true and the
    // value if false.
    case Op::If: return Eval(*n.Args[Truth(Eval(*n.Args[0], c)) ? 1 : 2], c);
    case Op::Plural:
        // The count is rounded to a whole number before the noun is chosen, halves away from zero:
        // 1.5 becomes 2 and takes the "few" form.
        return CzechPlural(std::llround(ToDouble(Eval(*n.Args[0], c))), Eval(*n.Args[1], c).toString(),
                           Eval(*n.Args[2], c).toString(), Eval(*n.Args[3], c).toString());
    case Op::Neg: {
        const QVariant v = Eval(*n.Args[0], c);
        if (IsCurrencyValue(v)) return QVariant::fromValue(-v.value<Currency>());
        if (IsInt(v)) return -v.toLongLong();
        return -v.toDouble();
    }
    case Op::Add: case Op::Sub: case Op::Mul: case Op::Div:
        return Arith(n.Kind, Eval(*n.Args[0], c), Eval(*n.Args[1], c));
    default: {
        // The six comparison operators share this branch; Compare does the work and the operator
        // only reads the sign.
        const int r = Compare(Eval(*n.Args[0], c), Eval(*n.Args[1], c));
        switch (n.Kind) {
        case Op::Eq: return r == 0;
        case Op::Ne: return r != 0;
        case Op::Lt: return r < 0;
        case Op::Gt: return r > 0;
        case Op::Le: return r <= 0;
        default: return r >= 0;
        }
    }
    }
}

// Parses one expression of a text element: numbers, 'strings', fields (Field or
// Source.Field), + - * / comparisons, and the functions Page, Pages, Date, Time,
// Param(name|n), Sum(x), Count([x]), If(c, a, b), Plural(n, one, few, many).
class TParser {
public:
    // One Scope serves all expressions of a text element, so UsesPages gathers over its segments.
    // The parser also writes outside itself: it appends to Accs and marks Used in slot 0.
    struct Scope {
        std::vector<TSlot>* Slots;
        std::vector<TAccumulator>* Accs;
        const QStringList* Params;
        int BandSlot;                      // slot of a detail band, 0 otherwise
        int Level;                         // group level of a group band, -1 otherwise
        bool UsesPages = false;
        QStringList* Missing = nullptr;    // set: unknown fields are listed here, not raised
    };
    // The text is held by reference and must outlive the parser. The finished tree keeps copies,
    // so it does not depend on the text.
    TParser(const QString& text, Scope& scope) : S(text), Sc(scope) {}

    // Recursive descent, loosest binding first: Comparison, Sum, Product, Unary, Primary. Text
    // left after a complete expression is an error, which also rejects "a = b = c", since
    // Comparison takes just one operator.
    std::unique_ptr<TNode> Parse()
    {
        auto n = Comparison();
        Skip();
        if (P < S.size()) Error();
        return n;
    }

private:
    [[noreturn]] void Error() const
    {
        throw EReportError(QStringLiteral("Chybný výraz v předloze: %1").arg(S));
    }
    void Skip() { while (P < S.size() && S[P].isSpace()) ++P; }
    bool Eat(QLatin1String tok)
    {
        Skip();
        // On a mismatch only the spaces have been skipped, so the caller can try another token at
        // the same place.
        if (QStringView(S).mid(P).startsWith(tok)) { P += tok.size(); return true; }
        return false;
    }
    static std::unique_ptr<TNode> Make(Op op, std::unique_ptr<TNode> a, std::unique_ptr<TNode> b = {})
    {
        auto n = std::make_unique<TNode>();
        n->Kind = op;
        n->Args.push_back(std::move(a));
        if (b) n->Args.push_back(std::move(b));
        return n;
    }
    std::unique_ptr<TNode> Comparison()
    {
        auto a = Sum();
        // Longer operators come first; otherwise "<" would match the start of "<=" and leave "="
        // where an operand is expected.
        static const std::pair<const char*, Op> ops[] = {
            {"<>", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge}, {"=", Op::Eq}, {"<", Op::Lt}, {">", Op::Gt}};
        for (const auto& [tok, op] : ops)
            if (Eat(QLatin1String(tok))) return Make(op, std::move(a), Sum());
        return a;
    }
    std::unique_ptr<TNode> Sum()
    {
        auto a = Product();
        // The loop wraps the tree built so far as the left operand, so 10 - 3 - 2 is (10 - 3) - 2
        // = 5, not 9. Product does the same for "*" and "/".
        for (;;) {
            if (Eat(QLatin1String("+"))) a = Make(Op::Add, std::move(a), Product());
            else if (Eat(QLatin1String("-"))) a = Make(Op::Sub, std::move(a), Product());
            else return a;
        }
    }
    std::unique_ptr<TNode> Product()
    {
        auto a = Unary();
        for (;;) {
            if (Eat(QLatin1String("*"))) a = Make(Op::Mul, std::move(a), Unary());
            else if (Eat(QLatin1String("/"))) a = Make(Op::Div, std::move(a), Unary());
            else return a;
        }
    }
    std::unique_ptr<TNode> Unary()
    {
        // The recursion accepts repeated signs such as "--5", and the minus binds tighter than
        // "*": -a * b is (-a) * b.
        if (Eat(QLatin1String("-"))) return Make(Op::Neg, Unary());
        return Primary();
    }
    std::unique_ptr<TNode> Const(QVariant v)
    {
        auto n = std::make_unique<TNode>();
        n->Value = std::move(v);
        return n;
    }
    std::unique_ptr<TNode> Primary()
    {
        Skip();
        if (P >= S.size()) Error();
        const QChar ch = S[P];
        if (Eat(QLatin1String("("))) {
            auto n = Comparison();
            if (!Eat(QLatin1String(")"))) Error();
            return n;
        }
        if (ch == u'\'' || ch == u'"') {
            // A string runs to the next quote of the same kind. There is no escape, so a text
            // holding one kind of quote has to be enclosed in the other.
            const qsizetype end = S.indexOf(ch, P + 1);
            if (end < 0) Error();
            QString text = S.mid(P + 1, end - P - 1);
            P = end + 1;
            return Const(text);
        }
        if (ch.isDigit()) {
            const qsizetype start = P;
            while (P < S.size() && (S[P].isDigit() || S[P] == u'.')) ++P;
            const QString t = S.mid(start, P - start);
            // The point decides the type, and that matters next to money: adding 1 keeps the
            // result in money, while adding 1.0 turns it into a double.
            if (t.contains(u'.')) return Const(t.toDouble());
            return Const(t.toLongLong());
        }
        if (!ch.isLetter() && ch != u'_') Error();
        const qsizetype start = P;
        while (P < S.size() && (S[P].isLetterOrNumber() || S[P] == u'_' || S[P] == u'.')) ++P;
        const QString name = S.mid(start, P - start);
        // A parenthesis after the name, even behind spaces, makes it a function call. Names may
        // contain dots, which FieldRef splits.
        if (Eat(QLatin1String("("))) return Function(name.toLower());
        // These words are taken before fields are looked up, so a field called Date can be reached
        // only with its source, as in Source.Date.
        const QString lower = name.toLower();
        if (lower == QLatin1String("page")) return Simple(Op::Page);
        if (lower == QLatin1String("pages")) { Sc.UsesPages = true; return Simple(Op::Pages); }
        if (lower == QLatin1String("date")) return Simple(Op::Date);
        if (lower == QLatin1String("time")) return Simple(Op::Time);
        return FieldRef(name);
    }
    std::unique_ptr<TNode> Simple(Op op)
    {
        auto n = std::make_unique<TNode>();
        n->Kind = op;
        return n;
    }
    std::unique_ptr<TNode> FieldRef(const QString& name)
    {
        auto& sl = *Sc.Slots;
        auto find = [&](int slot, const QString& field) {
            return IndexOfCi(sl[slot].Fields, field);
        };
        int slot = -1, field = -1;
        const qsizetype dot = name.indexOf(u'.');
        // A qualified name is split at the first dot, and the part before it may be either the
        // data source name or the detail's band name. The first matching slot is used, the master
        // being tried first.
        if (dot > 0) {
            const QString src = name.left(dot);
            for (size_t i = 0; i < sl.size() && slot < 0; ++i)
                if (src.compare(sl[i].Name, Qt::CaseInsensitive) == 0
                    || src.compare(sl[i].BandName, Qt::CaseInsensitive) == 0)
                    slot = int(i);
            if (slot >= 0) field = find(slot, name.mid(dot + 1));
        } else {
            // A plain name belongs to the detail band's own source when it has such a field, and
            // only then to the master. In a detail band a master field of the same name needs its
            // source in front.
            if (Sc.BandSlot > 0 && (field = find(Sc.BandSlot, name)) >= 0) slot = Sc.BandSlot;
            else if (!sl.empty() && sl[0].Source && (field = find(0, name)) >= 0) slot = 0;
        }
        if (slot < 0 || field < 0) {
            if (!Sc.Missing) throw EReportError(UnknownFieldText(name));
            // When collecting, each name is listed once regardless of case. The null constant lets
            // parsing go on, so one pass can find further unknown fields.
            if (!Sc.Missing->contains(name, Qt::CaseInsensitive)) Sc.Missing->append(name);
            return Const(QVariant());
        }
        auto n = std::make_unique<TNode>();
        n->Kind = Op::Field;
        n->Slot = slot;
        n->Field = field;
        // Without this mark Body would not copy the field and Row would keep a null for it, so all
        // texts must be parsed before the first row is read.
        if (slot == 0) sl[0].Used[field] = 1;
        return n;
    }
    // Finds the first detail slot in the tree, depth first, or 0 when there is none. A sum mixing
    // master and detail fields thus runs over the detail's rows.
    static int SlotOf(const TNode* n)
    {
        if (!n) return 0;
        if (n->Kind == Op::Field) return n->Slot;
        for (const auto& a : n->Args)
            if (const int s = SlotOf(a.get())) return s;
        return 0;
    }
    std::unique_ptr<TNode> Function(const QString& name)
    {
        if (name == QLatin1String("param")) {
            // Param(Name), Param('Name') or Param(1)
            const qsizetype end = S.indexOf(u')', P);
            if (end < 0) Error();
            QString key = S.mid(P, end - P).trimmed();
            P = end + 1;
            if (key.size() >= 2 && (key[0] == u'\'' || key[0] == u'"') && key.back() == key[0])
                key = key.mid(1, key.size() - 2);
            bool isIndex = false;
            // Quotes are already stripped, so Param('1') means the first parameter just as
            // Param(1) does. The value is fixed here, at parse time, and becomes a constant.
            const qint64 index = key.toLongLong(&isIndex);
            return Const(isIndex ? ParamValue(index) : ParamValue(key));
        }
        std::vector<std::unique_ptr<TNode>> args;
        if (!Eat(QLatin1String(")"))) {
            do args.push_back(Comparison()); while (Eat(QLatin1String(",")));
            if (!Eat(QLatin1String(")"))) Error();
        }
        auto n = std::make_unique<TNode>();
        if ((name == QLatin1String("sum") && args.size() == 1) || (name == QLatin1String("count") && args.size() <= 1)) {
            n->Kind = name == QLatin1String("sum") ? Op::Sum : Op::Count;
            TAccumulator acc;
            acc.IsCount = n->Kind == Op::Count;
            // A total in a group band restarts with its group. Elsewhere the level is -1 and the
            // total runs through the whole report, in detail bands too.
            acc.Level = Sc.Level;
            // Count() has no field to tell its source, so it counts rows of the detail band it
            // stands in, or master rows in any other band.
            acc.Slot = args.empty() ? Sc.BandSlot : SlotOf(args[0].get());
            n->Args = std::move(args);
            acc.Arg = n->Args.empty() ? nullptr : n->Args[0].get();
            // The node keeps an index rather than a pointer, because Accs may move its contents as
            // later expressions add to it.
            n->Acc = int(Sc.Accs->size());
            Sc.Accs->push_back(acc);
            return n;
        }
        if (name == QLatin1String("plural") && args.size() == 4) {
            n->Kind = Op::Plural;
            n->Args = std::move(args);
            return n;
        }
        if (name == QLatin1String("if") && args.size() == 3) {
            n->Kind = Op::If;
            n->Args = std::move(args);
            return n;
        }
        // The four plain words also work with empty parentheses, as in Page(). An unknown name or
        // a wrong number of arguments falls through to the error.
        if (args.empty()) {
            if (name == QLatin1String("page")) return Simple(Op::Page);
            if (name == QLatin1String("pages")) { Sc.UsesPages = true; return Simple(Op::Pages); }
            if (name == QLatin1String("date")) return Simple(Op::Date);
            if (name == QLatin1String("time")) return Simple(Op::Time);
        }
        Error();
    }
    // Parameters are "Name=value" texts. With "Sklad=Hlavní" in first place, both 1 and "sklad"
    // give "Hlavní"; by number, an entry without "=" is returned whole. An index outside 1 to the
    // list size or an unknown name gives empty text, not an error.
    QVariant ParamValue(const QVariant& key) const
    {
        const QStringList& params = *Sc.Params;
        if (IsInt(key)) {
            const qint64 i = key.toLongLong();
            if (i < 1 || i > params.size()) return QString();
            const QString& p = params[i - 1];
            const qsizetype eq = p.indexOf(u'=');
            return eq < 0 ? p : p.mid(eq + 1);
        }
        const QString prefix = key.toString() + u'=';
        for (const QString& p : params)
            if (p.startsWith(prefix, Qt::CaseInsensitive)) return p.mid(prefix.size());
        return QString();
    }

    const QString& S;
    qsizetype P = 0;
    Scope& Sc;
};

// ---- compiled template ----

struct TSegment {
    // Literal text printed before Expr. "Strana [Page] z [Pages]" becomes two segments, "Strana "
    // with Page and " z " with Pages; text after the last expression gets a segment with a null
    // Expr.
    QString Literal;
    std::unique_ptr<TNode> Expr;
    QString Format;
};

struct TCompiledElement {
    // Points into the template (or at TitleElement), so the template must stay unchanged while a
    // TLayout uses it.
    const TReportElement* Element = nullptr;
    std::vector<TSegment> Segments;
    bool IsConst = true, UsesPages = false;
    // Filled once at compile time when IsConst holds, so Texts need not evaluate it again for each
    // row.
    QString ConstText;
    int Font = 0;
    int Image = -1;
};

struct TCompiledBand {
    const TReportBand* Band = nullptr;
    // Slot of the detail for Detail and DetailHeader bands, 0 for the rest; Level is likewise -1
    // except in group bands.
    int Slot = 0;
    int Level = -1;
    std::vector<TCompiledElement> Elements;
};

// Compile turns the template into bands and accumulators, Body walks the master rows with their
// details and places bands on pages, and Run then fills in the page total and fits the texts. An
// instance is good for one Run or one MissingFields: Compile appends to its lists without clearing
// them, so a second pass would double them.
class TLayout {
public:
    // Each detail must have a data source, since it is used here without a test, while a report
    // without a master is allowed. The order of pushes matters: the master has to land at index 0.
    TLayout(TSestava& report, const QList<TSestDetail>& details) : R(report)
    {
        TSlot master;
        master.Source = R.MasterSource;
        if (master.Source) {
            master.Name = master.Source->Name();
            master.Fields = master.Source->FieldNames();
        }
        master.Used.assign(master.Fields.size(), 0);
        Slots.push_back(master);
        for (const TSestDetail& d : details) {
            TSlot s;
            s.Source = d.DataSource;
            s.Name = d.DataSource->Name();
            s.BandName = d.Name;
            s.Fields = d.DataSource->FieldNames();
            Slots.push_back(s);
        }
        Out = std::make_shared<TPreparedReport>();
    }

    std::shared_ptr<TPreparedReport> Run()
    {
        const TPredloha& t = R.Predloha;
        Out->PageWidth = t.Page.Width();
        Out->PageHeight = t.Page.Height();
        Compile();
        Body();
        // Evaluated after Body, so the title sees the last master row and the finished totals.
        if (Title.Element) Out->Title = Text(Title).simplified();
        // Must come before FitTexts, because the number that replaces the mark has a different
        // width.
        for (auto& page : Out->Pages)
            for (auto& item : page.Items)
                if (item.Text.contains(PagesMark))
                    item.Text.replace(PagesMark, QString::number(Out->Pages.size()));
        FitTexts();
        return Out;
    }

    // The fields the template names that its sources lack; nothing is laid out.
    QStringList MissingFields()
    {
        QStringList missing;
        // A set pointer switches the parser and the group lookup from raising to listing.
        // Malformed expressions still throw EReportError.
        Missing = &missing;
        Compile();
        Missing = nullptr;
        return missing;
    }

private:
    void Compile()
    {
        // Ctx holds pointers to members of this object, so a TLayout must not be copied or moved
        // once compiled.
        Ctx.Slots = &Slots;
        Ctx.MasterRow = &Row;
        Ctx.MasterSums = &SumRow;
        Ctx.Accs = &Accs;
        // The time is read once, so Date and Time agree on all pages even if the layout takes a
        // while.
        const QDateTime at = R.PrintedAt.isValid() ? R.PrintedAt : Now();
        Ctx.Today = at.date();
        Ctx.Now = at.time();
        Row.assign(Slots[0].Fields.size(), QVariant());
        SumRow.assign(Slots[0].Fields.size(), QVariant());
        const TPredloha& t = R.Predloha;
        // The order in which group fields first appear in the template sets their levels, 0 being
        // the outermost. A header and a footer of the same field share one level.
        QStringList groupFields;
        for (const TReportBand& b : t.Bands)
            if ((b.Kind == TBandKind::GroupHeader || b.Kind == TBandKind::GroupFooter)
                && IndexOfCi(groupFields, b.Field) < 0)
                groupFields.append(b.Field);
        for (const QString& f : groupFields) {
            const int i = IndexOfCi(Slots[0].Fields, f);
            if (i < 0 && !Missing) throw EReportError(UnknownFieldText(f));
            if (i < 0 && !Missing->contains(f, Qt::CaseInsensitive)) Missing->append(f);
            // In listing mode an unknown field still gets an index, so GroupFields stays parallel
            // to groupFields and levels remain valid.
            GroupFields.push_back(std::max(i, 0));
        }
        Headers.resize(GroupFields.size());
        Footers.resize(GroupFields.size());
        PrevKeys.resize(GroupFields.size());
        if (!t.Title.isEmpty()) {
            TitleElement.Text = t.Title;
            TCompiledBand none;
            Title = CompileElement(TitleElement, none);
        }
        Bands.reserve(t.Bands.size());
        for (const TReportBand& b : t.Bands) {
            TCompiledBand cb;
            cb.Band = &b;
            if (b.Kind == TBandKind::Detail || b.Kind == TBandKind::DetailHeader) {
                // There is no break, so if several details share a band name, the last one
                // supplies the rows.
                for (size_t i = 1; i < Slots.size(); ++i)
                    if (Slots[i].BandName.compare(b.Name, Qt::CaseInsensitive) == 0) cb.Slot = int(i);
                if (cb.Slot == 0) continue;    // no data source of that name: the band is left out
            }
            if (b.Kind == TBandKind::GroupHeader || b.Kind == TBandKind::GroupFooter)
                cb.Level = IndexOfCi(groupFields, b.Field);
            for (const TReportElement& e : b.Elements)
                cb.Elements.push_back(CompileElement(e, cb));
            Bands.push_back(std::move(cb));
        }
        // Pointers to bands are taken only now that Bands is complete; adding a band later could
        // leave them dangling.
        for (TCompiledBand& cb : Bands) {
            switch (cb.Band->Kind) {
            case TBandKind::Title: Titles.push_back(&cb); break;
            case TBandKind::PageHeader: PageHeaders.push_back(&cb); break;
            case TBandKind::ColumnHeader: ColumnHeaders.push_back(&cb); break;
            case TBandKind::GroupHeader: Headers[cb.Level].push_back(&cb); break;
            case TBandKind::Master: Masters.push_back(&cb); break;
            case TBandKind::Detail: DetailBands.push_back(&cb); break;
            case TBandKind::GroupFooter: Footers[cb.Level].push_back(&cb); break;
            case TBandKind::Summary: Summaries.push_back(&cb); break;
            // The footers' height is summed in advance, as Bottom() has to reserve the space long
            // before EndPage prints them.
            case TBandKind::PageFooter: PageFooters.push_back(&cb); FooterHeight += cb.Band->Height; break;
            case TBandKind::DetailHeader: DetailHeaders.push_back(&cb); break;
            }
        }
        for (const TAccumulator& a : Accs) (a.Slot == 0 ? MasterAccs : DetailAccs).push_back(int(&a - Accs.data()));
    }

    int FontIndex(const TReportElement& e)
    {
        QFont f(e.FontFamily.isEmpty() ? R.Predloha.FontFamily : e.FontFamily);
        f.setPointSizeF(e.FontSize);
        f.setBold(e.Bold);
        f.setItalic(e.Italic);
        return FontIndex(f);
    }

    int FontIndex(const QFont& f)
    {
        // Equal fonts share one entry, so items can refer to a font by its index.
        for (qsizetype i = 0; i < Out->Fonts.size(); ++i)
            if (Out->Fonts[i] == f) return int(i);
        Out->Fonts.append(f);
        return int(Out->Fonts.size() - 1);
    }

    TCompiledElement CompileElement(const TReportElement& e, const TCompiledBand& band)
    {
        TCompiledElement ce;
        ce.Element = &e;
        if (e.ElementKind == TReportElement::ImageElement) {
            QImage img;
            img.loadFromData(e.ImageData);
            Out->Images.append(img);
            ce.Image = int(Out->Images.size() - 1);
            return ce;
        }
        if (e.ElementKind != TReportElement::TextElement) return ce;
        ce.Font = FontIndex(e);
        // The title is compiled with an empty band, slot 0 and level -1, so its plain names mean
        // master fields and its totals span the report.
        TParser::Scope scope{&Slots, &Accs, &R.Parameters, band.Slot, band.Level, false, Missing};
        const QString& s = e.Text;
        QString literal;
        for (qsizetype i = 0; i < s.size(); ++i) {
            // Doubled brackets stand for one literal bracket, while a single "]" outside an
            // expression is plain text.
            if (s[i] == u'[' && i + 1 < s.size() && s[i + 1] == u'[') { literal += u'['; ++i; continue; }
            if (s[i] == u']' && i + 1 < s.size() && s[i + 1] == u']') { literal += u']'; ++i; continue; }
            if (s[i] != u'[') { literal += s[i]; continue; }
            // The expression ends at the first "]", even one inside quotes, because brackets are
            // matched before the expression is parsed.
            const qsizetype end = s.indexOf(u']', i + 1);
            if (end < 0) throw EReportError(QStringLiteral("Chybný výraz v předloze: %1").arg(s));
            QString expr = s.mid(i + 1, end - i - 1);
            TSegment seg;
            seg.Literal = literal;
            literal.clear();
            seg.Format = e.Format;
            const qsizetype bar = expr.lastIndexOf(u'|');
            // The last "|" starts a format that overrides the element's own, as in [Castka|money].
            // If a single quote follows it, the bar is taken as part of a string, as in If(a, '|',
            // 'b').
            if (bar >= 0 && !expr.mid(bar).contains(u'\'')) {
                seg.Format = expr.mid(bar + 1).trimmed();
                expr.truncate(bar);
            }
            seg.Expr = TParser(expr, scope).Parse();
            ce.Segments.push_back(std::move(seg));
            i = end;
        }
        if (!literal.isEmpty()) {
            TSegment seg;
            seg.Literal = literal;
            ce.Segments.push_back(std::move(seg));
        }
        ce.UsesPages = scope.UsesPages;
        // Param(...) has already become a constant, so texts built from literals and parameters
        // count as constant too. Computed constants such as 1 + 2 do not.
        ce.IsConst = std::all_of(ce.Segments.begin(), ce.Segments.end(),
                                 [](const TSegment& g) { return !g.Expr || g.Expr->Kind == Op::Const; });
        if (ce.IsConst) ce.ConstText = Text(ce);
        return ce;
    }

    // Evaluates against the current state of Ctx, so the caller decides by its order of calls
    // which row and which totals the text shows.
    QString Text(const TCompiledElement& ce) const
    {
        QString out;
        for (const TSegment& g : ce.Segments) {
            out += g.Literal;
            if (!g.Expr) continue;
            QString value = FormatReportValue(Eval(*g.Expr, Ctx), g.Format);
            // a value's own line breaks go on one line, unless the text wraps
            value.remove(u'\r');
            if (!ce.Element->Wrap) value.replace(u'\n', u' ');
            out += value;
        }
        return out;
    }

    // ---- pages ----

    // Every text of a band gets one size: the band's own when all its texts fit, else one
    // shrunk until the widest fits, but not below 7 points (nor below a smaller size the
    // template gives). A text that still does not fit is shortened with "…" and keeps its
    // value in FullText.
    void FitTexts()
    {
        static constexpr double Least = 7, Room = 0.15;   // millimetres kept free in a cell
        // Per element, the placed text that overflows most and the room it had; checking that one
        // stands in for all the others.
        struct TNeed {
            double Ratio = 0;              // widest text / room
            QString Text;
            double Room = 0;
        };
        std::unordered_map<const TCompiledElement*, TNeed> need;
        std::unordered_map<const TCompiledBand*, double> bandRatio;
        for (const TPlaced& pl : Placed) {
            const TReportItem& item = Out->Pages[pl.Page].Items[pl.Item];
            const double room = std::max(item.Rect.width() - Room, 0.1);
            const double ratio = ReportTextWidth(Out->Fonts[item.Font], item.Text) / room;
            TNeed& n = need[pl.Element];
            if (ratio > n.Ratio) n = {ratio, item.Text, room};
            double& b = bandRatio[pl.Band];
            b = std::max(b, ratio);
        }
        std::unordered_map<const TCompiledBand*, std::vector<const TCompiledElement*>> elements;
        // An element belongs to a single band, so its first placement is enough to find the band.
        for (const auto& [element, n] : need)
            for (const TPlaced& pl : Placed)
                if (pl.Element == element) { elements[pl.Band].push_back(element); break; }
        std::unordered_map<const TCompiledElement*, int> fonts;
        for (const auto& [band, ratio] : bandRatio) {
            if (ratio <= 1) continue;
            const std::vector<const TCompiledElement*>& els = elements[band];
            // Glyph widths do not scale quite linearly with the size: step down until all fit.
            for (double scale = 1 / ratio;; scale *= 0.97) {
                bool fit = true, atLeast = true;
                for (const TCompiledElement* e : els) {
                    QFont f = Out->Fonts[e->Font];
                    // A font already below 7 points has its own size as the floor, so it is
                    // neither enlarged nor shrunk.
                    const double size = f.pointSizeF(), least = std::min(size, Least);
                    f.setPointSizeF(std::max(size * scale, least));
                    // Ends the loop when all elements sit at their floor. Since the scale keeps
                    // falling, this is reached even if some text never fits.
                    atLeast = atLeast && size * scale <= least;
                    const TNeed& n = need[e];
                    // An element whose texts fitted at full size needs no new measurement, but it
                    // still gets the smaller font so the band looks uniform.
                    fit = fit && (n.Ratio <= 1 || ReportTextWidth(f, n.Text) <= n.Room);
                    fonts[e] = FontIndex(f);
                }
                if (fit || atLeast) break;
            }
        }
        for (const TPlaced& pl : Placed) {
            const auto it = fonts.find(pl.Element);
            // Bands whose texts all fit have no entry and keep their original fonts.
            if (it == fonts.end()) continue;
            TReportItem& item = Out->Pages[pl.Page].Items[pl.Item];
            item.Font = it->second;
            const QFont& f = Out->Fonts[item.Font];
            const double room = std::max(item.Rect.width() - Room, 0.1);
            if (ReportTextWidth(f, item.Text) <= room) continue;
            item.FullText = item.Text;
            item.Text = ReportElidedText(f, item.Text, room);
        }
    }

    double Top() const { return R.Predloha.Page.Top; }
    // Lower limit for body bands: on a 297 mm page with a 10 mm margin and 8 mm of footers it is
    // 279.
    double Bottom() const { return Out->PageHeight - R.Predloha.Page.Bottom - FooterHeight; }

    void StartPage()
    {
        Out->Pages.append(TPreparedPage());
        // Set before the headers are placed, since their texts may print Page.
        Ctx.Page = int(Out->Pages.size());
        Y = Top();
        for (TCompiledBand* b : PageHeaders) Place(*b);
        // On the first page the column headers follow the title bands, so Body prints them there.
        if (Ctx.Page > 1)
            for (TCompiledBand* b : ColumnHeaders) Place(*b);
        // Y at which the page holds no body band yet; Emit compares with it before breaking the
        // page.
        BodyStart = Y;
    }

    void EndPage()
    {
        // Footers sit at a fixed place whatever the body used. They go through Place, not Emit,
        // which would see a full page and break again.
        Y = Out->PageHeight - R.Predloha.Page.Bottom - FooterHeight;
        for (TCompiledBand* b : PageFooters) Place(*b);
    }

    // The band's texts; a text that wraps is broken into lines and the band grows by them.
    struct TBandTexts {
        // Texts and Extra run parallel to the band's Elements, with empty entries for lines and
        // images; Place indexes them together.
        std::vector<QString> Texts;
        std::vector<double> Extra;         // millimetres added to an element's height
        double Height = 0;
    };

    TBandTexts Texts(const TCompiledBand& b)
    {
        TBandTexts t;
        t.Height = b.Band->Height;
        for (const TCompiledElement& ce : b.Elements) {
            const TReportElement& e = *ce.Element;
            QString text;
            double extra = 0;
            if (e.ElementKind == TReportElement::TextElement) {
                text = ce.IsConst ? ce.ConstText : Text(ce);
                if (e.Wrap && !text.isEmpty()) {
                    const QFont& f = Out->Fonts[ce.Font];
                    text = ReportWrappedText(f, text, std::max(e.W - 0.15, 0.1));
                    // Added height is one line height per line break: three lines of 4 mm make the
                    // element and the band 8 mm taller. Other elements of the band keep their
                    // offsets.
                    extra = text.count(u'\n') * ReportLineHeight(f);
                    t.Height = std::max(t.Height, b.Band->Height + extra);
                }
            }
            t.Texts.push_back(text);
            t.Extra.push_back(extra);
        }
        return t;
    }

    void Emit(TCompiledBand& b)
    {
        const TBandTexts t = Texts(b);
        // The page breaks only if a body band already stands on it; a band too tall for any page
        // is thus placed at the top instead of leaving an empty page behind. The small tolerance
        // absorbs rounding in the summed heights.
        if (Y + t.Height > Bottom() + 1e-6 && Y > BodyStart + 1e-6) {
            EndPage();
            StartPage();
        }
        Place(b, t);
    }

    // Places without a page check, for page headers and footers and for the column headers
    // StartPage repeats.
    void Place(TCompiledBand& b) { Place(b, Texts(b)); }

    void Place(TCompiledBand& b, const TBandTexts& t)
    {
        QList<TReportItem>& items = Out->Pages.last().Items;
        const double x0 = R.Predloha.Page.Left;
        for (size_t i = 0; i < b.Elements.size(); ++i) {
            const TCompiledElement& ce = b.Elements[i];
            const TReportElement& e = *ce.Element;
            TReportItem item;
            item.ItemKind = TReportItem::Kind(e.ElementKind);
            item.Rect = QRectF(x0 + e.X, Y + e.Y, e.W, e.H + t.Extra[i]);
            item.LineWidth = e.LineWidth;
            item.ImageIndex = ce.Image;
            if (e.ElementKind == TReportElement::TextElement) {
                item.Text = t.Texts[i];
                // An empty text leaves no item, yet the band still takes its full height below.
                if (item.Text.isEmpty()) continue;
                item.Font = ce.Font;
                item.Align = e.Align;
                // Recorded before the append, so items.size() is the index the item is about to
                // get; FitTexts finds it by that index.
                Placed.push_back({int(Out->Pages.size() - 1), int(items.size()), &ce, &b});
            }
            items.append(std::move(item));
        }
        Y += t.Height;
    }

    void Reset(int level)
    {
        // Clears the given level and those nested in it. Report-wide totals have level -1 and are
        // untouched, as Body passes levels from 0 up.
        for (TAccumulator& a : Accs)
            if (a.Level >= level) a.Total = TTotal();
    }

    void Accumulate(const std::vector<int>& which, int slot)
    {
        for (int i : which) {
            TAccumulator& a = Accs[i];
            // DetailAccs holds totals of all details, so those of other sources are skipped here.
            if (a.Slot != slot) continue;
            if (!a.Arg) { ++a.Total.Count; continue; }
            // a field alone adds up its stored value; expressions see what the page shows
            // ("If(Vyber = 'Výdej', -Castka, Castka)")
            Ctx.Summing = a.Arg->Kind == Op::Field;
            const QVariant v = Eval(*a.Arg, Ctx);
            Ctx.Summing = false;
            // Count(x) counts rows where x is not null, unlike Count() above, which counts them
            // all.
            if (a.IsCount) { if (!v.isNull()) ++a.Total.Count; }
            else a.Total.Add(v);
        }
    }

    void Footers_(int from)
    {
        // Inner groups close before the outer ones that contain them.
        for (int l = int(GroupFields.size()) - 1; l >= from; --l)
            for (TCompiledBand* b : Footers[l]) Emit(*b);
    }

    void Body()
    {
        StartPage();
        for (TCompiledBand* b : Titles) Emit(*b);
        for (TCompiledBand* b : ColumnHeaders) Emit(*b);
        // Moved below the titles and column headers, so that the first data band does not cause a
        // page break on its own.
        BodyStart = Y;
        TReportDataSource* m = Slots[0].Source;
        bool first = true;
        if (m) {
            const int n = int(GroupFields.size());
            std::vector<int> usedFields;
            for (size_t i = 0; i < Slots[0].Used.size(); ++i)
                if (Slots[0].Used[i]) usedFields.push_back(int(i));
            std::vector<QVariant> keys(n);
            for (m->First(); !m->Eof(); m->Next()) {
                // Outermost level whose key changed, n if none did. With two groups, going from
                // (A, 1) to (A, 2) gives 1 and restarts only the inner group; going to (B, 2)
                // gives 0 and restarts both, though the inner key is the same.
                int changed = n;
                for (int l = 0; l < n; ++l) {
                    keys[l] = m->Value(GroupFields[l]);
                    if (changed == n && (first || keys[l] != PrevKeys[l])) changed = l;
                }
                // Must run before Row is overwritten and the totals are reset, because the footers
                // print the values and sums of the group just ended.
                if (!first) Footers_(changed);
                for (int f : usedFields) {
                    Row[f] = m->Value(f);
                    SumRow[f] = m->SumValue(f);
                }
                for (int l = changed; l < n; ++l) {
                    Reset(l);
                    for (TCompiledBand* b : Headers[l]) Emit(*b);
                }
                PrevKeys = keys;
                // Comes before the master bands, so a running total printed on a row includes that
                // row.
                Accumulate(MasterAccs, 0);
                for (TCompiledBand* b : Masters) Emit(*b);
                std::vector<int> headed;   // sources whose header band is printed for this row
                for (TCompiledBand* b : DetailBands) {
                    TReportDataSource* d = Slots[b->Slot].Source;
                    for (d->First(); !d->Eof(); d->Next()) {
                        // The detail header waits for the first detail row, so a master row
                        // without details prints none. Two bands over the same source share one
                        // header per master row.
                        if (std::find(headed.begin(), headed.end(), b->Slot) == headed.end()) {
                            headed.push_back(b->Slot);
                            for (TCompiledBand* h : DetailHeaders)
                                if (h->Slot == b->Slot) Emit(*h);
                        }
                        Accumulate(DetailAccs, b->Slot);
                        Emit(*b);
                    }
                }
                first = false;
            }
        }
        // With no master rows no group was opened, so no footer is printed. Summaries follow in
        // any case, and Row still holds the last master row for them.
        if (!first) Footers_(0);
        for (TCompiledBand* b : Summaries) Emit(*b);
        EndPage();
    }

    // Indexes are kept instead of pointers, as the page and item lists grow during the layout.
    struct TPlaced {
        int Page = 0, Item = 0;
        const TCompiledElement* Element = nullptr;
        const TCompiledBand* Band = nullptr;
    };

    TSestava& R;
    QStringList* Missing = nullptr;
    std::vector<TPlaced> Placed;
    std::vector<TSlot> Slots;
    std::vector<TAccumulator> Accs;
    std::vector<int> MasterAccs, DetailAccs;
    std::vector<QVariant> Row, SumRow;
    TEvalContext Ctx;
    std::shared_ptr<TPreparedReport> Out;
    std::vector<TCompiledBand> Bands;
    std::vector<TCompiledBand*> Titles, PageHeaders, ColumnHeaders, Masters, DetailBands, DetailHeaders, Summaries,
        PageFooters;
    // A member rather than a local of Compile, because Title.Element points to it until Run has
    // read the title.
    TReportElement TitleElement;
    TCompiledElement Title;
    std::vector<std::vector<TCompiledBand*>> Headers, Footers;
    std::vector<int> GroupFields;
    // Keys of the previous master row, one per level; Body compares them only after the first row.
    std::vector<QVariant> PrevKeys;
    double FooterHeight = 0, Y = 0, BodyStart = 0;
};

} // namespace

std::shared_ptr<TPreparedReport> TSestava::Prepare()
{
    // A fresh layout for each call keeps totals and compiled bands from leaking between runs. An
    // EReportError from a faulty template passes to the caller.
    return TLayout(*this, Details).Run();
}

QStringList ReportMissingFields(TSestava& report)
{
    return TLayout(report, report.DetailBands()).MissingFields();
}
