#include "framework/Search.h"
#include "core/PomProc.h"
#include "framework/u_TFilterQuery.h"
#include "platform/engine/CzechText.h"

#include <memory>

namespace {
int FromOrder(int cmp) { return cmp == 0 ? 2 : (cmp < 0 ? 1 : 0); }
} // namespace

bool TSearch::Bisect()
{
    // Lower bound: the first row that does not lie before the sought value.
    int lo = Low, hi = High;
    while (lo < hi) {
        Pos = lo + (hi - lo) / 2;
        GoToPosition();
        if (Compare() == 1) lo = Pos + 1;
        else hi = Pos;
    }
    Low = lo;
    if (lo >= High)
        return false;
    Pos = lo;
    GoToPosition();
    return Compare() == 2;
}

bool TSearch::Execute()
{
    // on the first match, else on the last row before the value (the first row when none is)
    const bool found = Bisect();
    Pos = found ? Low : (Low > 0 ? Low - 1 : 0);
    GoToPosition();
    return found;
}

TFieldSearch::TFieldSearch(TDataSet& ds, int fieldIndex) : Ds(ds), FieldIndex(fieldIndex) {}

TField& TFieldSearch::Field() const { return *Ds.Fields(FieldIndex); }

void TFieldSearch::SetValue(const QString& text)
{
    if (Field().DataType() == TFieldType::Currency) {
        Currency c;
        if (!Currency::TryParse(text, c))
            throw TSearchException(QString::fromUtf8(SSearchBadFormat));
        Value = c.ToDouble();
        return;
    }
    Value = text;
}

void TFieldSearch::GoToPosition()
{
    Ds.MoveBy(Pos - At);
    At = Pos;
}

bool TFieldSearch::Bisect()
{
    Low = 0;
    High = Ds.RecordCount();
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
        Ds.EnableControls();
        throw;
    }
}

int TFieldSearch::Compare()
{
    const TField& f = Field();
    if (f.IsNull()) return 1;
    if (f.IsNumeric()) {
        bool ok = false;
        const double v = Value.toString().replace(u',', u'.').toDouble(&ok);
        const double x = f.AsFloat();
        return FromOrder(x < v ? -1 : (x > v ? 1 : 0));
    }
    return FromOrder(engine::CzechCompare(f.AsString(), Value.toString(), true));
}

int TStrFldSearch::Compare()
{
    QString s = Field().AsString();
    if (Prefix) s = s.left(Text.size());
    return FromOrder(engine::CzechCompare(s, Text, true));
}

void TBlnFldSearch::SetValue(const QString& text)
{
    const QString format = Field().DisplayFormat.contains(u';') ? Field().DisplayFormat : QStringLiteral("True;False");
    const QString no = format.section(u';', 1, 1);
    Sought = !(no.left(text.size()).compare(text, Qt::CaseInsensitive) == 0 && !text.isEmpty());
}

int TBlnFldSearch::Compare()
{
    const TField& f = Field();
    const bool v = !f.IsNull() && f.AsBoolean();
    if (v == Sought && !f.IsNull()) return 2;
    return (!v && Sought) || f.IsNull() ? 1 : 0;
}

void TdatFldSearch::SetValue(const QString& text)
{
    QDate d;
    if (!TryTextToDate(text, d))
        throw TSearchException(QStringLiteral("'%1' is not a valid date").arg(text));
    Sought = QDateTime(d, QTime(0, 0));
}

int TdatFldSearch::Compare()
{
    const TField& f = Field();
    if (f.IsNull()) return 1;
    const QDateTime v = f.AsDateTime();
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
