/*
 * Finds a typed value in a sorted data set by bisection and leaves the cursor on the match or near
 * its place. SearchInQuery picks a search class by the type of the query's search field, SetValue
 * turns the text into a comparable value, and Execute runs the bisection. TSearch holds the
 * algorithm, while the field classes supply the cursor movement and the comparison. The rows must
 * already be sorted by that field in the order CompareValue uses, otherwise the halving discards
 * the wrong part.
 */
#include "framework/Search.h"
#include "core/PomProc.h"
#include "framework/u_TFilterQuery.h"
#include "platform/engine/CzechText.h"

#include <memory>

namespace {
// Turns a three-way result into the codes of Compare: a row of 5 against a sought 8 gives -1 and
// so 1, "lies before".
int FromOrder(int cmp) { return cmp == 0 ? 2 : (cmp < 0 ? 1 : 0); }
} // namespace

bool TSearch::Bisect()
{
    // Lower bound: the first row that does not lie before the sought value.
    int lo = Low, hi = High;
    // A match moves hi down instead of ending the loop, which is how the first of several equal
    // rows is found. For rows 10, 20, 20, 30 and a sought 20 the probes are 2, 1 and 0, and lo
    // ends at 1.
    while (lo < hi) {
        Pos = lo + (hi - lo) / 2;
        GoToPosition();
        if (Compare() == 1) lo = Pos + 1;
        else hi = Pos;
    }
    Low = lo;
    // Every row lies before the value, or there are no rows, so there is nothing at lo to compare.
    if (lo >= High)
        return false;
    Pos = lo;
    // The last probe may have been another row, so the cursor is put on lo before the final
    // comparison.
    GoToPosition();
    return Compare() == 2;
}

bool TSearch::Execute()
{
    // on the first match, else on the last row before the value (the first row when none is)
    const bool found = Bisect();
    // In 10, 20, 30 a sought 25 gives Low 2 and rests on row 1; a sought 5 gives Low 0 and rests
    // on row 0.
    Pos = found ? Low : (Low > 0 ? Low - 1 : 0);
    GoToPosition();
    return found;
}

TFieldSearch::TFieldSearch(TDataSet& ds, int fieldIndex) : Ds(ds), FieldIndex(fieldIndex) {}

TField& TFieldSearch::Field() const { return *Ds.Fields(FieldIndex); }

void TFieldSearch::SetValue(const QString& text)
{
    const TField& f = Field();
    if (f.DataType() == TFieldType::Currency) {
        Currency c;
        if (!Currency::TryParse(text, c))
            throw TSearchException(QString::fromUtf8(SSearchBadFormat));
        // Money is kept and compared as its raw integer, so equality does not suffer from
        // floating-point rounding.
        Value = qlonglong(c.ToRaw());
        return;
    }
    if (f.IsNumeric()) {
        QString t = text.trimmed();
        // Accepts grouped digits and a decimal comma: "1 234,5" becomes 1234.5.
        t.remove(u' ').remove(QChar(0x00A0)).replace(u',', u'.');
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok) throw TSearchException(QString::fromUtf8(SSearchBadFormat));
        Value = v;
        return;
    }
    Value = text;
}

void TFieldSearch::GoToPosition()
{
    // Moves are relative to At, so nothing else may move the cursor during a search; Bisect sets
    // both to the first row.
    Ds.MoveBy(Pos - At);
    At = Pos;
}

bool TFieldSearch::Bisect()
{
    Low = 0;
    High = Ds.RecordCount();
    // a storage that orders empty values last: the list ends with them, not begins
    NullsLast = false;
    if (High > 1) {
        const auto isNull = [this](int row) {
            TDataSet::RowScope s(Ds, row);
            return Field().IsNull();
        };
        // Looking at the two ends is enough in a sorted list. If both are empty, the empty rows
        // count as first.
        NullsLast = !isNull(0) && isNull(High - 1);
    }
    Ds.First();
    At = 0;
    return TSearch::Bisect();
}

bool TFieldSearch::Execute()
{
    Ds.DisableControls();
    try {
        const bool found = TSearch::Execute();
        Ds.EnableControls();
        return found;
    } catch (...) {
        // Controls are enabled again on failure too, or the grid would stay frozen.
        Ds.EnableControls();
        throw;
    }
}

int TFieldSearch::Compare()
{
    if (Field().IsNull()) return NullsLast ? 0 : 1;
    return CompareValue();
}

int TFieldSearch::CompareValue()
{
    const TField& f = Field();
    if (f.DataType() == TFieldType::Currency) {
        const qlonglong x = f.AsCurrency().ToRaw(), v = Value.toLongLong();
        return FromOrder(x < v ? -1 : (x > v ? 1 : 0));
    }
    if (f.IsNumeric()) {
        const double x = f.AsFloat(), v = Value.toDouble();
        return FromOrder(x < v ? -1 : (x > v ? 1 : 0));
    }
    return FromOrder(engine::CzechCompare(f.AsString(), Value.toString(), true));
}

int TStrFldSearch::CompareValue()
{
    QString s = Field().AsString();
    if (Prefix && s.size() > Text.size()) {
        // "ch" is one letter of the Czech order, after "h": a prefix never splits it, or
        // "chata" cut to "c" would lie before "h" and the rows would not be in order
        qsizetype n = Text.size();
        // Needs a non-empty Text, since it looks at the character at n - 1; SearchInQuery turns
        // empty values away beforehand.
        if (s.at(n - 1).toLower() == u'c' && s.at(n).toLower() == u'h') ++n;
        s = s.left(n);
    }
    return FromOrder(engine::CzechCompare(s, Text, true));
}

bool IsFlagTextField(const TField& field)
{
    if (field.DataType() != TFieldType::String || !field.OnGetText) return false;
    // The field is tried out with both letters: it is a flag only if they show as two different
    // texts that are not the letters themselves.
    const QString yes = field.DisplayTextOf(QStringLiteral("T")), no = field.DisplayTextOf(QStringLiteral("F"));
    return !yes.isEmpty() && !no.isEmpty() && yes != no && yes != QLatin1String("T") && no != QLatin1String("F");
}

void TBlnFldSearch::SetValue(const QString& text)
{
    // the field's two texts: its display format "true;false", else what it shows for false
    const TField& f = Field();
    QString no;
    if (f.DisplayFormat.contains(u';')) no = f.DisplayFormat.section(u';', 1, 1);
    else no = f.DisplayTextOf(f.DataType() == TFieldType::Boolean ? QVariant(false) : QVariant(QStringLiteral("F")));
    // With "Ne" as the false text, "n" seeks false, while "Nez" and an empty text seek true.
    Sought = !(!text.isEmpty() && no.left(text.size()).compare(text, Qt::CaseInsensitive) == 0);
}

int TBlnFldSearch::CompareValue()
{
    const bool v = Field().AsBoolean();
    if (v == Sought) return 2;
    return !v ? 1 : 0; // false before true
}

void TdatFldSearch::SetValue(const QString& text)
{
    QDate d;
    if (!TryTextToDate(text, d))
        throw TSearchException(QStringLiteral("\"%1\" není platné datum").arg(text));
    Sought = QDateTime(d, QTime(0, 0));
}

int TdatFldSearch::CompareValue()
{
    const QDateTime v = Field().AsDateTime();
    return FromOrder(v < Sought ? -1 : (v > Sought ? 1 : 0));
}

bool SearchInQuery(TFilterQuery& query, const QString& value)
{
    if (value.isEmpty())
        return false;
    TField* f = query.FindField(query.SearchFieldName);
    if (!f)
        return false;
    std::unique_ptr<TFieldSearch> s;
    switch (f->DataType()) {
    case TFieldType::String:
    case TFieldType::Memo: {
        if (IsFlagTextField(*f)) {
            s = std::make_unique<TBlnFldSearch>(query, f->Index());
            break;
        }
        auto str = std::make_unique<TStrFldSearch>(query, f->Index());
        str->Prefix = true;
        s = std::move(str);
        break;
    }
    case TFieldType::Boolean: s = std::make_unique<TBlnFldSearch>(query, f->Index()); break;
    case TFieldType::Date:
    case TFieldType::DateTime: s = std::make_unique<TdatFldSearch>(query, f->Index()); break;
    default: s = std::make_unique<TFieldSearch>(query, f->Index()); break;
    }
    s->SetValue(value);
    return s->Execute();
}

bool SearchTypedInQuery(TFilterQuery& query, const QString& typed)
{
    const TField* f = query.FindField(query.SearchFieldName);
    if (!f) return false;
    const QString text = typed.trimmed();
    if (f->DataType() == TFieldType::Date || f->DataType() == TFieldType::DateTime) {
        bool ok = false;
        text.mid(6, 4).toInt(&ok);
        // A half-typed date returns false quietly instead of raising the error of
        // TdatFldSearch::SetValue at each key. "05.03.20" has digits in the year's place but is
        // not yet a whole date.
        if (!ok || !QDate::fromString(text, QStringLiteral("dd.MM.yyyy")).isValid()) return false;
    }
    return SearchInQuery(query, text);
}
