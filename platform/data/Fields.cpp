#include "platform/data/Fields.h"
#include "platform/data/DataSet.h"
#include "platform/data/DbExceptions.h"
#include <QRegularExpression>
#include <cmath>

TFormatSettings& FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

QStringList SplitFieldNames(const QString& names)
{
    QStringList out;
    for (const QString& part : names.split(';'))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

namespace {

// Numbers in text: "1 234,5", "-0.25"; blanks and both decimal marks accepted.
bool ParseNumberText(QString s, double& out)
{
    s.remove(' ');
    s.remove(QChar(0x00A0));
    s.replace(',', '.');
    bool ok = false;
    out = s.toDouble(&ok);
    return ok;
}

// Plain "-123.4500" -> digits laid out by a format such as "#,##0.00 Kč".
QString FormatNumberText(const QString& format, const QString& plain, int maxDecimalsAvailable)
{
    Q_UNUSED(maxDecimalsAvailable);
    const QString f = format.section(';', 0, 0);
    static const QRegularExpression digit(QStringLiteral("[0#]"));
    const int first = f.indexOf(digit);
    const int last = f.lastIndexOf(digit);
    if (first < 0)
        return f;
    auto literal = [](QString t) { t.remove('"'); t.remove('\''); return t; };
    const QString prefix = literal(f.left(first));
    const QString suffix = literal(f.mid(last + 1));
    const QString core = f.mid(first, last - first + 1);
    const bool group = core.contains(',');
    const int dot = core.indexOf('.');
    const QString intPart = dot < 0 ? core : core.left(dot);
    const QString decPart = dot < 0 ? QString() : core.mid(dot + 1);
    const int minInt = int(intPart.count('0'));
    const int minDec = int(decPart.count('0'));
    const int maxDec = int(decPart.count('0') + decPart.count('#'));

    bool negative = plain.startsWith('-');
    QString p = negative ? plain.mid(1) : plain;
    // Round to maxDec decimals, half away from zero (as number formats do).
    double v = p.toDouble();
    QString rounded = QString::number(v, 'f', maxDec);
    QString whole = rounded.section('.', 0, 0);
    QString frac = maxDec > 0 ? rounded.section('.', 1, 1) : QString();
    while (frac.size() > minDec && frac.endsWith('0'))
        frac.chop(1);
    if (whole == QLatin1String("0") && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend('0');
    if (group) {
        const QChar sep = FormatSettings().ThousandSeparator;
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, sep);
    }
    QString out = whole;
    if (!frac.isEmpty())
        out += FormatSettings().DecimalSeparator + frac;
    if (negative && (v != 0.0))
        out.prepend('-');
    return prefix + out + suffix;
}

// Date formats as module code writes them ("dd.mm.yyyy hh:nn") in Qt's letters.
QString QtDateFormat(const QString& f)
{
    QString out;
    bool afterHour = false;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        const QChar l = c.toLower();
        if (c == '"' || c == '\'') {
            const int end = f.indexOf(c, i + 1);
            out += '\'' + f.mid(i + 1, end < 0 ? -1 : end - i - 1) + '\'';
            i = end < 0 ? int(f.size()) : end;
            continue;
        }
        if (l == 'm') { out += afterHour ? QChar('m') : QChar('M'); continue; }
        if (l == 'n') { out += 'm'; afterHour = false; continue; }
        if (l == 'h') { out += 'H'; afterHour = true; continue; }
        if (l == 'd' || l == 'y' || l == 's' || l == 'z') { out += l; if (l != 'd' && l != 'y') afterHour = false; continue; }
        if (c == '/') { out += '.'; continue; }
        if (c.isLetter()) { out += '\'' + QString(c) + '\''; continue; }
        out += c;
    }
    return out;
}

QString PlainNumber(double v)
{
    QString s = QString::number(v, 'g', 15);
    if (s.contains('e'))
        s = QString::number(v, 'f', 6);
    return s;
}

QString CurrencyPlain(Currency c)
{
    QString s = c.ToString(4);
    while (s.contains('.') && s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    return s;
}

} // namespace

TField::TField(TFieldType type, const QString& name, int size) : Name(name), Type(type), FSize(size) {}
TField::~TField() = default;

std::unique_ptr<TField> CreateField(TFieldType type, const QString& name, int size)
{
    switch (type) {
    case TFieldType::String: return std::make_unique<TStringField>(name, size);
    case TFieldType::SmallInt: return std::make_unique<TSmallintField>(name);
    case TFieldType::Integer: return std::make_unique<TIntegerField>(name);
    case TFieldType::AutoInc: return std::make_unique<TAutoIncField>(name);
    case TFieldType::Float: return std::make_unique<TFloatField>(name);
    case TFieldType::Currency: return std::make_unique<TCurrencyField>(name);
    case TFieldType::Bcd: return std::make_unique<TBCDField>(name);
    case TFieldType::Date: return std::make_unique<TDateField>(name);
    case TFieldType::Time: return std::make_unique<TTimeField>(name);
    case TFieldType::DateTime: return std::make_unique<TDateTimeField>(name);
    case TFieldType::Boolean: return std::make_unique<TBooleanField>(name);
    case TFieldType::Memo: return std::make_unique<TMemoField>(name);
    case TFieldType::Blob: case TFieldType::Graphic: return std::make_unique<TBlobField>(name, type);
    default: return std::make_unique<TField>(type, name, size);
    }
}

bool TField::IsNumeric() const
{
    switch (Type) {
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::AutoInc:
    case TFieldType::Float: case TFieldType::Currency: case TFieldType::Bcd: return true;
    default: return false;
    }
}

int TField::DisplayWidth() const
{
    if (Width > 0)
        return Width;
    switch (Type) {
    case TFieldType::String: return FSize > 0 ? FSize : 20;
    case TFieldType::SmallInt: return 6;
    case TFieldType::Integer: case TFieldType::AutoInc: return 10;
    case TFieldType::Float: case TFieldType::Bcd: case TFieldType::Currency: return 12;
    case TFieldType::Date: return 10;
    case TFieldType::Time: return 8;
    case TFieldType::DateTime: return 18;
    case TFieldType::Boolean: return 5;
    default: return 10;
    }
}

void TField::BadValue(const QString& text) const
{
    DatabaseError(QString::fromLatin1(DbText::InvalidValue).arg(text, DisplayName()));
}

QVariant TField::Convert(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return {};
    const int vt = v.typeId();
    const bool isText = vt == QMetaType::QString;
    const QString text = isText ? v.toString() : QString();
    if (isText && Type != TFieldType::String && Type != TFieldType::Memo && text.trimmed().isEmpty())
        return {};
    switch (Type) {
    case TFieldType::String: case TFieldType::Memo: {
        QString s;
        if (vt == QMetaType::Bool) s = v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
        else if (vt == qMetaTypeId<Currency>()) s = CurrencyPlain(v.value<Currency>());
        else s = v.toString();
        if (s.isEmpty())
            return {};
        if (Type == TFieldType::String && FSize > 0 && s.size() > FSize)
            s.truncate(FSize);
        return s;
    }
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::AutoInc: {
        if (isText) {
            bool ok = false;
            const qint64 n = text.trimmed().toLongLong(&ok);
            if (!ok) BadValue(text);
            return n;
        }
        if (vt == QMetaType::Double || vt == QMetaType::Float) return qint64(std::llround(v.toDouble()));
        if (vt == qMetaTypeId<Currency>()) return qint64(std::llround(v.value<Currency>().ToDouble()));
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok) BadValue(v.toString());
        return n;
    }
    case TFieldType::Float: case TFieldType::Bcd: {
        double d = 0;
        if (isText) { if (!ParseNumberText(text, d)) BadValue(text); return d; }
        if (vt == qMetaTypeId<Currency>()) return v.value<Currency>().ToDouble();
        bool ok = false;
        d = v.toDouble(&ok);
        if (!ok) BadValue(v.toString());
        return d;
    }
    case TFieldType::Currency: {
        if (vt == qMetaTypeId<Currency>()) return v;
        Currency c;
        if (isText) { if (!Currency::TryParse(text, c)) BadValue(text); return QVariant::fromValue(c); }
        if (vt == QMetaType::Double || vt == QMetaType::Float) return QVariant::fromValue(Currency::FromDouble(v.toDouble()));
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok) BadValue(v.toString());
        return QVariant::fromValue(Currency::FromInt(n));
    }
    case TFieldType::Date: {
        if (vt == QMetaType::QDate) return v;
        if (vt == QMetaType::QDateTime) return v.toDateTime().date();
        if (isText) {
            const QString t = text.trimmed();
            for (const char* f : {"d.M.yyyy", "d.M.yy", "yyyy-MM-dd"}) {
                QDate d = QDate::fromString(t, QString::fromLatin1(f));
                if (d.isValid()) {
                    if (QLatin1String(f) == QLatin1String("d.M.yy")) d = d.addYears(100 * ((d.year() < 1950) ? 1 : 0));
                    return d;
                }
            }
            BadValue(text);
        }
        BadValue(v.toString());
    }
    case TFieldType::Time: {
        if (vt == QMetaType::QTime) return v;
        if (vt == QMetaType::QDateTime) return v.toDateTime().time();
        if (isText) {
            const QString t = text.trimmed();
            for (const char* f : {"H:mm:ss", "H:mm", "H:mm:ss.zzz"}) {
                const QTime tm = QTime::fromString(t, QString::fromLatin1(f));
                if (tm.isValid()) return tm;
            }
            BadValue(text);
        }
        BadValue(v.toString());
    }
    case TFieldType::DateTime: {
        if (vt == QMetaType::QDateTime) return v;
        if (vt == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
        if (isText) {
            const QString t = text.trimmed();
            for (const char* f : {"d.M.yyyy H:mm:ss", "d.M.yyyy H:mm", "d.M.yyyy", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss"}) {
                QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
                if (dt.isValid()) return dt;
            }
            BadValue(text);
        }
        BadValue(v.toString());
    }
    case TFieldType::Boolean: {
        if (vt == QMetaType::Bool) return v;
        if (isText) {
            const QString t = text.trimmed().toUpper();
            if (t == QLatin1String("T") || t == QLatin1String("TRUE")) return true;
            if (t == QLatin1String("F") || t == QLatin1String("FALSE")) return false;
            BadValue(text);
        }
        return v.toLongLong() != 0;
    }
    case TFieldType::Blob: case TFieldType::Graphic:
        if (vt == QMetaType::QByteArray) return v;
        if (isText) return text.toUtf8();
        return v.toByteArray();
    default:
        return v;
    }
}

QString TField::FormatValue(const QVariant& v, bool display) const
{
    if (!v.isValid() || v.isNull())
        return {};
    const QString& fmt = display ? DisplayFormat : (EditFormat.isEmpty() ? QString() : EditFormat);
    const QChar dec = FormatSettings().DecimalSeparator;
    switch (Type) {
    case TFieldType::String: case TFieldType::Memo: return v.toString();
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::AutoInc:
        return fmt.isEmpty() ? QString::number(v.toLongLong()) : FormatNumberText(fmt, QString::number(v.toLongLong()), 0);
    case TFieldType::Float: case TFieldType::Bcd: {
        const QString plain = PlainNumber(v.toDouble());
        if (!fmt.isEmpty()) return FormatNumberText(fmt, plain, 15);
        return QString(plain).replace('.', dec);
    }
    case TFieldType::Currency: {
        const Currency c = v.value<Currency>();
        if (!fmt.isEmpty()) return FormatNumberText(fmt, c.ToString(4), 4);
        if (display) return FormatNumberText(QStringLiteral("#,##0.00"), c.ToString(4), 4);
        return CurrencyPlain(c).replace('.', dec);
    }
    case TFieldType::Date:
        return v.toDate().toString(fmt.isEmpty() ? FormatSettings().ShortDateFormat : QtDateFormat(fmt));
    case TFieldType::Time:
        return v.toTime().toString(fmt.isEmpty() ? FormatSettings().LongTimeFormat : QtDateFormat(fmt));
    case TFieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (!fmt.isEmpty()) return dt.toString(QtDateFormat(fmt));
        QString s = dt.date().toString(FormatSettings().ShortDateFormat);
        if (dt.time() != QTime(0, 0))
            s += ' ' + dt.time().toString(FormatSettings().LongTimeFormat);
        return s;
    }
    case TFieldType::Boolean: return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    case TFieldType::Blob: case TFieldType::Graphic: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

QVariant TField::Value() const
{
    if (Validating)
        return *Validating;
    return Owner ? Owner->FieldData(*this) : QVariant();
}

bool TField::IsNull() const
{
    if (Validating)
        return Validating->isNull();
    return !Owner || Owner->FieldData(*this).isNull();
}

void TField::SetValue(const QVariant& value)
{
    if (!Owner)
        DatabaseError(QStringLiteral("Field '%1' has no dataset").arg(Name));
    Owner->SetFieldData(*this, Convert(value));
}

QString TField::AsString() const { return FormatValue(Value(), false).replace(QChar(0x00A0), QString()); }
void TField::SetAsString(const QString& text) { SetValue(text); }

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0;
    if (Type == TFieldType::Currency) return qint64(std::llround(v.value<Currency>().ToDouble()));
    if (v.typeId() == QMetaType::QString) { bool ok = false; const qint64 n = v.toString().trimmed().toLongLong(&ok); if (!ok) BadValue(v.toString()); return n; }
    return v.toLongLong();
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0;
    if (Type == TFieldType::Currency) return v.value<Currency>().ToDouble();
    if (v.typeId() == QMetaType::QString) { double d = 0; if (!ParseNumberText(v.toString(), d)) BadValue(v.toString()); return d; }
    return v.toDouble();
}

Currency TField::AsCurrency() const
{
    const QVariant v = Value();
    if (v.isNull()) return {};
    if (Type == TFieldType::Currency) return v.value<Currency>();
    if (Type == TFieldType::Float || Type == TFieldType::Bcd) return Currency::FromDouble(v.toDouble());
    if (v.typeId() == QMetaType::QString) { Currency c; if (!Currency::TryParse(v.toString(), c)) BadValue(v.toString()); return c; }
    return Currency::FromInt(v.toLongLong());
}

void TField::SetAsCurrency(Currency v)
{
    if (Type == TFieldType::Currency) SetValue(QVariant::fromValue(v));
    else if (IsNumeric()) SetValue(v.ToDouble());
    else SetValue(QVariant::fromValue(v));
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) return v.toString().trimmed().toUpper() == QLatin1String("T");
    return v.toBool();
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (v.typeId() == QMetaType::QString) {
        const QVariant d = CreateField(TFieldType::DateTime, Name)->Convert(v);
        return d.toDateTime();
    }
    return v.toDateTime();
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    return v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
}

QString TField::GetText(bool display) const
{
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField&>(*this), text, display);
        return text;
    }
    return FormatValue(Value(), display);
}

void TField::SetText(const QString& text)
{
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

void TField::Validate(const QVariant& v)
{
    if (!v.isNull() && IsNumeric() && (MinValue.isValid() || MaxValue.isValid())) {
        const double d = Type == TFieldType::Currency ? v.value<Currency>().ToDouble() : v.toDouble();
        const bool low = MinValue.isValid() && d < MinValue.toDouble();
        const bool high = MaxValue.isValid() && d > MaxValue.toDouble();
        if (low || high)
            DatabaseError(QString::fromLatin1(DbText::FieldRange)
                .arg(FormatValue(v, false), DisplayName(), MinValue.toString(), MaxValue.toString()));
    }
    if (OnValidate) {
        Validating = &v;
        struct Reset { const QVariant*& P; ~Reset() { P = nullptr; } } reset{Validating};
        OnValidate(*this);
    }
}
