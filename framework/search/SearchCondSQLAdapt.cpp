/*
 * Walks a condition set and turns its active conditions into a filtered SQL statement with
 * parameters. The adaptor hooks its handlers into the engine: the start of level 0 opens a new
 * filter, conditions directly under the root gather in Top, those of a sub-list in Group, and the
 * end events hand both to the filter statement. That object keeps the stored base text apart from
 * the current one, so a new filter starts from the base and not from the last result. StoreBaseSQL
 * must therefore run before the first filter.
 */
#include "framework/search/SearchCondSQLAdapt.h"

#include "platform/data/Currency.h"

#include <QDateTime>
#include <QTime>

// The expression is recognised by the text AddMonths alone, with letter case; the number is what
// stands between the first comma and the first closing bracket. With the base date 15.03.2024,
// "AddMonths(SYSDATE,2)" gives "15.03.2022". On failure the raw text comes back, so callers must
// look at ok.
QString TExpressionEval::Evaluate(bool* ok) const
{
    if (ok) *ok = true;
    if (!Expr.contains(QStringLiteral("AddMonths")))
        return Expr;
    const int comma = int(Expr.indexOf(u','));
    const int close = int(Expr.indexOf(u')'));
    bool good = comma >= 0 && close > comma;
    const int n = good ? Expr.mid(comma + 1, close - comma - 1).trimmed().toInt(&good) : 0;
    if (!good || !Base.isValid()) {
        if (ok) *ok = false;
        return Expr;
    }
    // addYears keeps the month and day; 29 February becomes 28 February.
    return Base.addYears(-n).toString(QStringLiteral("dd.MM.yyyy"));
}

TFilterStatement::~TFilterStatement() = default;

void TFilterStatement::StoreBaseSQL(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += u' ' + line;
    while (text.contains(QStringLiteral(", ")))
        text.replace(QStringLiteral(", "), QStringLiteral(","));
    // keywords and names in upper case; quoted literals and names, and the name given after
    // AS (a column's title), as written, so a condition on 'Ano' still finds "Ano"
    Base.clear();
    QChar quote;
    QString word;
    bool inWord = false, afterAs = false, keep = false;
    for (const QChar c : text) {
        // Inside quotes nothing changes until the same quote character comes again. A doubled
        // quote closes and reopens at once, so 'a''b' is copied whole.
        if (!quote.isNull()) {
            Base += c;
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            Base += c;
            inWord = afterAs = false;
            continue;
        }
        if (c.isLetterOrNumber() || c == u'_') {
            if (!inWord) {
                inWord = true;
                // Fixed at the first character of a word, so the whole word keeps its case: "cena
                // AS Celkem" becomes "CENA AS Celkem".
                keep = afterAs;
                word.clear();
            }
            word += c;
            Base += keep ? c : c.toUpper();
            continue;
        }
        if (inWord) {
            inWord = false;
            afterAs = word.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0;
        } else if (!c.isSpace()) {
            afterAs = false;
        }
        Base += c;
    }
    Current = Base;
    Params.clear();
}

void TFilterStatement::BeginNewFilter()
{
    Statement = std::make_unique<TSQLStatement>();
    Statement->SetSQL(Base);
    Statement->SetMasterTable(ConditionMaster, ConditionMasterAlias);
}

void TFilterStatement::AddCondition(const TCondition& c)
{
    if (!Statement)
        BeginNewFilter();
    Statement->AddCondition(c);
}

void TFilterStatement::AddConditions(const TConditions& list)
{
    for (const TCondition& c : list)
        AddCondition(c);
}

// Takes the parameters out before the builder is released. The hook edits a local copy, which
// becomes the current statement only after the hook returns. If no filter was begun, one without
// conditions is built from the base.
void TFilterStatement::EndNewFilter()
{
    if (!Statement)
        BeginNewFilter();
    QString sql = Statement->GetSQL();
    Params = Statement->Params();
    Statement.reset();
    if (OnEndNewFilter)
        OnEndNewFilter(*this, sql);
    Current = sql;
}

// Changes the base as well, so the chosen order survives the next filter, which is built from the
// base again. The :: prefix is needed because the method hides the free function of the same name.
void TFilterStatement::SetOrderField(const QString& column)
{
    Current = ::SetOrderField(Current, column);
    Base = ::SetOrderField(Base, column);
}

namespace {

QString NotSupported() { return QString::fromUtf8(SearchText::NotSupported); }

QDate ParseDate(const QString& s)
{
    for (const char* fmt : {"d.M.yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(s, QLatin1String(fmt));
        if (d.isValid()) return d;
    }
    return {};
}

QTime ParseTime(const QString& s)
{
    for (const char* fmt : {"H:mm:ss", "H:mm"}) {
        const QTime t = QTime::fromString(s, QLatin1String(fmt));
        if (t.isValid()) return t;
    }
    return {};
}

// The value text as a typed value for the field; an invalid QVariant when it does not fit.
QVariant TypedValue(const QString& value, TSqlFieldKind kind)
{
    const QString v = value.trimmed();
    bool ok = false;
    switch (kind) {
    case TSqlFieldKind::String:
    case TSqlFieldKind::Other:
        return value;
    case TSqlFieldKind::SmallInt:
    case TSqlFieldKind::Integer: {
        const qlonglong n = v.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case TSqlFieldKind::Float: {
        const double d = QString(v).replace(u',', u'.').toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case TSqlFieldKind::Currency: {
        Currency c;
        return Currency::TryParse(v, c) ? QVariant(qlonglong(c.ToRaw())) : QVariant();
    }
    case TSqlFieldKind::Boolean: {
        static const QStringList yes{QStringLiteral("TRUE"), QStringLiteral("T"), QStringLiteral("A"),
                                     QStringLiteral("ANO"), QStringLiteral("1")};
        static const QStringList no{QStringLiteral("FALSE"), QStringLiteral("F"), QStringLiteral("N"),
                                    QStringLiteral("NE"), QStringLiteral("0")};
        if (yes.contains(v.toUpper())) return true;
        if (no.contains(v.toUpper())) return false;
        return {};
    }
    case TSqlFieldKind::Date: {
        // Blanks within the date are dropped, so "5. 3. 2024" parses as "5.3.2024".
        const QDate d = ParseDate(QString(v).remove(u' '));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case TSqlFieldKind::Time: {
        const QTime t = ParseTime(v);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case TSqlFieldKind::DateTime: {
        // The first blank parts the date from the time, so the date itself must hold none. Without
        // a blank the time is midnight.
        const int sp = int(v.indexOf(u' '));
        const QDate d = ParseDate(sp < 0 ? v : v.left(sp));
        const QTime t = sp < 0 ? QTime(0, 0) : ParseTime(v.mid(sp + 1).trimmed());
        return d.isValid() && t.isValid() ? QVariant(QDateTime(d, t)) : QVariant();
    }
    }
    return {};
}

} // namespace

// Fills operator and value only; field, table, negation and grouping are left to the caller. An
// empty value becomes " is " with an invalid QVariant and returns before the check at the end, so
// a missing value is no error here.
void TSearchCondSQLAdaptor::BuildRecord(TCondition& rec, const TSearchCondition& c, const TSqlField& f,
                                        const TExpressionEval& evalBase)
{
    if (c.Value.isEmpty()) {
        rec.Operator = QStringLiteral(" is ");
        rec.Value = QVariant();
        return;
    }
    const bool wildcards = c.Value.contains(u'*') || c.Value.contains(u'?');
    bool like = false;
    switch (c.Operator) {
    case 0:
        // Equality on a string field uses like even without wildcards; on other kinds only a * or
        // ? brings it in. For like the value stays text, so "12*" on an integer field is passed on
        // as "12%" instead of failing to parse.
        like = f.Kind == TSqlFieldKind::String || wildcards;
        rec.Operator = like ? QStringLiteral(" like ") : QStringLiteral(" = ");
        break;
    case 1: rec.Operator = QStringLiteral(" <> "); break;
    case 2: rec.Operator = QStringLiteral(" > "); break;
    case 3: rec.Operator = QStringLiteral(" < "); break;
    case 4: rec.Operator = QStringLiteral(" >= "); break;
    case 5: rec.Operator = QStringLiteral(" <= "); break;
    default: rec.Operator.clear(); break;
    }
    TExpressionEval eval = evalBase;
    eval.SetExpression(c.Value);
    bool ok = true;
    QString text = eval.Evaluate(&ok);
    text.replace(u'*', u'%').replace(u'?', u'_');
    rec.Value = ok ? (like ? QVariant(text) : TypedValue(text, f.Kind)) : QVariant();
    if (!rec.Value.isValid())
        throw ESearchError(QString::fromUtf8(SearchText::BadValue).arg(f.FieldName));
}

TSearchCondSQLAdaptor::TSearchCondSQLAdaptor(QObject* owner) : TSearchCondAdapt(owner) {}
TSearchCondSQLAdaptor::~TSearchCondSQLAdaptor() = default;

void TSearchCondSQLAdaptor::Execute()
{
    TSearchCondEngine engine;
    engine.SearchConditions = FSearchConditions;
    engine.OnStartElementListLevel = [this](TSearchCondEngine&, int level) { StartLevel(level); };
    engine.OnEndElementListLevel = [this](TSearchCondEngine&, int level) { EndLevel(level); };
    engine.OnProcessElementList = [this](TSearchCondEngine&, TSearchElementList& l, const QString&) { ProcessList(l); };
    engine.OnProcessCondition = [this](TSearchCondEngine& e, TSearchCondition& c, const QString&) { ProcessCondition(e, c); };
    engine.Execute();
}

// Level 0 is the whole run, level 1 the children of the root and level 2 those of a sub-list.
// Level 1 needs no step of its own, as Top already exists. A list inside a sub-list reaches level
// 3 and is refused.
void TSearchCondSQLAdaptor::StartLevel(int level)
{
    if (level == 0) {
        Top = std::make_unique<TConditions>();
        Eval = std::make_unique<TExpressionEval>(BaseDateTime);
        if (FilterQuery) FilterQuery->BeginNewFilter();
    } else if (level == 2) {
        Group = std::make_unique<TConditions>();
    } else if (level > 2) {
        throw ESearchError(NotSupported());
    }
}

void TSearchCondSQLAdaptor::EndLevel(int level)
{
    if (level == 2) {
        std::unique_ptr<TConditions> group = std::move(Group);
        if (group && FilterQuery) FilterQuery->AddConditions(*group);
    } else if (level == 0) {
        // Top goes in after the groups, which were handed over as their lists ended. EndNewFilter
        // must come last, as it closes the statement that gathers them.
        Eval.reset();
        std::unique_ptr<TConditions> top = std::move(Top);
        if (FilterQuery) {
            if (top) FilterQuery->AddConditions(*top);
            FilterQuery->EndNewFilter();
        }
    } else if (level > 2) {
        throw ESearchError(NotSupported());
    }
}

// Runs before the children of the sub-list are visited, so its first record starts a new group.
// Inactive lists need no reset, since their conditions are skipped.
void TSearchCondSQLAdaptor::ProcessList(TSearchElementList& list)
{
    if (list.Active)
        GroupPos = 2;
}

void TSearchCondSQLAdaptor::ProcessCondition(TSearchCondEngine& e, TSearchCondition& c)
{
    if (!c.Active || !e.EffectiveActive())
        return;
    const TFieldIdent& b = c.FieldB;
    const TSqlTable* table = FindTable ? FindTable(b.ComponentName, b.TableName) : nullptr;
    if (!table)
        throw ESearchError(QString::fromUtf8(SearchText::TableNotFound).arg(b.ComponentName, b.TableName));
    const TSqlField* field = table->FindField(b.FieldName);
    if (!field)
        throw ESearchError(QString::fromUtf8(SearchText::FieldNotFound).arg(b.FieldName));

    TCondition rec;
    // Field and table are copied into the record, because the table behind the pointer may be
    // overwritten by the next FindTable call, as with the finder set by BindOwnerTables.
    rec.Field = *field;
    rec.Table = *table;
    if (e.Level() == 1) {
        if (c.Value.isEmpty() && field->Kind == TSqlFieldKind::String) {
            // Null or empty text, as a group of its own; the empty text is written out,
            // since the engine binds an empty parameter as null.
            TConditions single;
            TCondition& blank = single.AddCondition();
            blank = rec;
            blank.Operator = QStringLiteral(" is ");
            blank.OrEmpty = true;
            blank.Negation = c.Negation;
            if (FilterQuery) FilterQuery->AddConditions(single);
            return;
        }
        BuildRecord(rec, c, *field, *Eval);
        rec.Negation = c.Negation;
        Top->push_back(rec);
        return;
    }
    // A member of a sub-list: negation belongs to the list.
    if (c.Negation)
        throw ESearchError(NotSupported());
    const TSearchElementList* list = e.ParentList();
    BuildRecord(rec, c, *field, *Eval);
    rec.OrEmpty = c.Value.isEmpty();
    rec.Negation = list->Negation;
    // Join is true for an OR list and false for an AND list.
    rec.Join = !list->Conjunction;
    // The first active condition of a list gets 2 and the following ones 1, so three conditions
    // carry 2, 1, 1.
    rec.GroupPosition = GroupPos;
    GroupPos = 1;
    Group->push_back(rec);
}
