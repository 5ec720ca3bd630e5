/*
 * Converts field values between what callers hand in, the type a field stores and the text shown
 * or edited. SetValue sends a value through Convert before the owning data set gets it, so
 * FormatValue and the As methods mostly meet the type that belongs to the field. Reads go to the
 * data set, unless Validating points at a value being checked or displayed, which then takes
 * precedence. The helpers at the top parse formats and write the common number and date layouts
 * straight into a string's buffer.
 */
#include "platform/data/Fields.h"
#include "platform/data/DataSet.h"
#include "platform/data/DbExceptions.h"
#include <QHash>
#include <cmath>

// Returned by reference, so a changed separator or format applies from the next text on.
TFormatSettings& FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

// Blank parts are dropped: "A; ;B;" gives A and B.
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
    // Both the ordinary and the no-break space go, so "1 234,5" is read as 1234.5. Since a comma
    // becomes a point, "1.234,5" ends up with two points and fails, as does empty text.
    s.remove(' ');
    s.remove(QChar(0x00A0));
    s.replace(',', '.');
    bool ok = false;
    out = s.toDouble(&ok);
    return ok;
}

// A number format such as "#,##0.00 Kč", parsed once.
struct NumFormat {
    // For "#,##0.00 Kč" the prefix is empty, the suffix is " Kč", Group is set, MinInt is 1 and
    // both decimal counts are 2. Without any digit place Valid stays false and Prefix holds the
    // whole text.
    QString Prefix, Suffix;
    bool Group = false;
    int MinInt = 0, MinDec = 0, MaxDec = 0;
    bool Valid = false;
};

const NumFormat& ParsedFormat(const QString& format)
{
    // The returned reference points into this hash, and a later insert may move its entries. Use
    // it at once or copy it.
    static QHash<QString, NumFormat> cache;
    auto it = cache.constFind(format);
    if (it != cache.constEnd())
        return *it;
    NumFormat nf;
    // Only the section before the first semicolon is used, for negative and zero values too.
    const QString f = format.section(';', 0, 0);
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < f.size(); ++i)
        if (f[i] == '0' || f[i] == '#') { if (first < 0) first = i; last = i; }
    auto literal = [](QString t) { t.remove('"'); t.remove('\''); return t; };
    if (first >= 0) {
        nf.Valid = true;
        nf.Prefix = literal(f.left(first));
        nf.Suffix = literal(f.mid(last + 1));
        const QString core = f.mid(first, last - first + 1);
        // A comma anywhere between the digit places turns grouping on; where it stands does not
        // matter.
        nf.Group = core.contains(',');
        const qsizetype dot = core.indexOf('.');
        const QString intPart = dot < 0 ? core : core.left(dot);
        const QString decPart = dot < 0 ? QString() : core.mid(dot + 1);
        nf.MinInt = int(intPart.count('0'));
        nf.MinDec = int(decPart.count('0'));
        nf.MaxDec = int(decPart.count('0') + decPart.count('#'));
    } else {
        nf.Prefix = f;
    }
    return *cache.insert(format, nf);
}

// "-1234.50" (already rounded to the format's decimals) laid out by the format.
QString ApplyNumberFormat(const NumFormat& nf, const QString& plain)
{
    // A format without digit places shows its own text, whatever the number.
    if (!nf.Valid)
        return nf.Prefix;
    const bool negative = plain.startsWith('-');
    const qsizetype dot = plain.indexOf('.');
    const qsizetype b = negative ? 1 : 0;
    QString whole = plain.mid(b, (dot < 0 ? plain.size() : dot) - b);
    QString frac = dot < 0 ? QString() : plain.mid(dot + 1);
    // Drops zeros in the optional places: 1.50 under "0.0#" becomes 1.5, while the required first
    // decimal stays.
    while (frac.size() > nf.MinDec && frac.endsWith('0'))
        frac.chop(1);
    // With no required integer digit, 0.5 under "#.##" starts at the decimal mark.
    if (whole == QLatin1String("0") && nf.MinInt == 0)
        whole.clear();
    while (whole.size() < nf.MinInt)
        whole.prepend('0');
    if (nf.Group) {
        const QChar sep = FormatSettings().ThousandSeparator;
        // Works from the right so that earlier positions stay correct: 1234567 is split before
        // 567, then before 234. The test i > 0 keeps a separator from landing in front of the
        // first digit.
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, sep);
    }
    QString out;
    out.reserve(nf.Prefix.size() + whole.size() + frac.size() + nf.Suffix.size() + 2);
    out += nf.Prefix;
    bool nonZero = false;
    // A small negative number can round to "-0.00"; with no digit other than zero left, the minus
    // is dropped.
    for (QChar c : plain) if (c >= '1' && c <= '9') { nonZero = true; break; }
    if (negative && nonZero) out += '-';
    out += whole;
    if (!frac.isEmpty()) { out += FormatSettings().DecimalSeparator; out += frac; }
    out += nf.Suffix;
    return out;
}

QString FormatDouble(const QString& format, double v)
{
    const NumFormat& nf = ParsedFormat(format);
    // Rounding happens here, to the most decimals the format allows; the layout step only trims
    // zeros.
    return ApplyNumberFormat(nf, QString::number(v, 'f', nf.MaxDec));
}

// Raw amount divided by a power of ten, rounded to nearest, ties to even.
int64_t ScaleDown(int64_t v, int64_t scale)
{
    int64_t q = v / scale, r = v % scale;
    // C++ division cuts toward zero, so a negative remainder is moved to the floor first. For -250
    // by 100, q goes from -2 to -3 with remainder 50; that is a tie and -3 is odd, so the result
    // is -2. Likewise 350 gives 4 and 250 gives 2.
    if (r < 0) { --q; r += scale; } // floor division
    if (2 * r > scale || (2 * r == scale && (q & 1)))
        ++q;
    return q;
}

constexpr char DigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// Two digits of 0..99 at p.
void WritePair(char16_t* p, unsigned v)
{
    // v must be below 100, or the read runs past the table. The pair for 42 starts at index 84.
    p[0] = char16_t(DigitPairs[v * 2]);
    p[1] = char16_t(DigitPairs[v * 2 + 1]);
}

// Digits written right to left, two at a time, ending at end; returns the first.
char16_t* WriteDigits(char16_t* end, uint64_t u)
{
    // For 12345 this writes 45, then 23, and the code below adds the 1. The caller must have room
    // for DigitCount(u) units before end. Zero still writes one digit.
    while (u >= 100) {
        end -= 2;
        WritePair(end, unsigned(u % 100));
        u /= 100;
    }
    if (u >= 10) {
        end -= 2;
        WritePair(end, unsigned(u));
    } else {
        *--end = char16_t('0' + u);
    }
    return end;
}

int DigitCount(uint64_t u)
{
    int n = 1;
    // Four digits at a time: 1234567 leaves u = 123 and n = 5, and the two comparisons that hold
    // bring it to 7.
    for (; u >= 10000; u /= 10000) n += 4;
    return n + (u >= 10) + (u >= 100) + (u >= 1000);
}

// A string of n UTF-16 units to be written in place (the texts below are short: written
// straight into the string, not copied from a buffer). A reuse string that no other string
// shares lends its buffer: the text is written there and returned as a shared copy, so a
// caller that keeps the text makes the next one allocate afresh.
QString Uninitialized(qsizetype n, char16_t*& data, QString* reuse)
{
    // A string that is shared must not be written, because its other holders would see their text
    // change.
    if (reuse && reuse->isDetached() && reuse->capacity() >= n) {
        if (reuse->size() != n) reuse->resize(n);
        // the only reference to the buffer: written in place, without detach()'s call
        data = const_cast<char16_t*>(reinterpret_cast<const char16_t*>(reuse->constData()));
        // The copy shares the buffer, so what the caller then writes through data shows in both
        // strings. The caller has to fill all n units.
        return *reuse;
    }
    QString out(n, Qt::Uninitialized);
    // The pointer is taken before reuse shares the buffer; asking for out.data() afterwards would
    // detach and leave reuse with unwritten text.
    data = reinterpret_cast<char16_t*>(out.data());
    if (reuse) *reuse = out;
    return out;
}

QString FormatCurrencyAs(const NumFormat& nf, Currency c, QString* reuse = nullptr)
{
    const int decimals = std::min(nf.MaxDec, 4);
    // Optional decimals, no decimals or more than one required integer digit take the general way
    // through text.
    if (!nf.Valid || nf.MinDec != decimals || nf.MinInt > 1 || decimals == 0)
        return ApplyNumberFormat(nf, c.ToString(decimals));
    // The common money layout, written straight from the raw amount.
    int64_t scale = 1;
    // The raw amount counts ten-thousandths. With two decimals the scale is 100, so raw 12345678
    // (1234.5678) becomes 123457, split below into 1234 and 57.
    for (int i = decimals; i < 4; ++i) scale *= 10;
    const int64_t v = scale > 1 ? ScaleDown(c.ToRaw(), scale) : c.ToRaw();
    const bool negative = v < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart.
    const uint64_t all = negative ? 0 - uint64_t(v) : uint64_t(v);
    int64_t cut = 1;
    for (int i = 0; i < decimals; ++i) cut *= 10;
    uint64_t whole = all / uint64_t(cut), frac = all % uint64_t(cut);
    const int digits = DigitCount(whole);
    const int groups = nf.Group ? (digits - 1) / 3 : 0;
    // Must match exactly what is written below, as the number is filled from the right. For
    // 1234.57 with grouping: 4 digits, 1 separator, the decimal mark and 2 decimals make 8, plus
    // prefix, suffix and sign.
    const qsizetype size = nf.Prefix.size() + negative + digits + groups + 1 + decimals + nf.Suffix.size();
    char16_t* d = nullptr;
    QString out = Uninitialized(size, d, reuse);
    const TFormatSettings& fs = FormatSettings();
    for (qsizetype i = 0; i < nf.Prefix.size(); ++i) d[i] = nf.Prefix[i].unicode();
    for (qsizetype i = 0; i < nf.Suffix.size(); ++i) d[size - nf.Suffix.size() + i] = nf.Suffix[i].unicode();
    char16_t* p = d + size - nf.Suffix.size();
    for (int i = 0; i < decimals; ++i) { *--p = char16_t('0' + frac % 10); frac /= 10; }
    *--p = char16_t(fs.DecimalSeparator.unicode());
    if (groups > 0) {
        const char16_t sep = char16_t(fs.ThousandSeparator.unicode());
        for (int g = 0; g < groups; ++g) {
            // Inner groups keep their zeros, so 1000005 yields 005, then 000. The leading digits
            // are left to WriteDigits, which adds none.
            const unsigned three = unsigned(whole % 1000);
            whole /= 1000;
            p -= 3;
            p[0] = char16_t('0' + three / 100);
            WritePair(p + 1, three % 100);
            *--p = sep;
        }
    }
    p = WriteDigits(p, whole);
    if (negative) *--p = u'-';
    return out;
}

QString FormatCurrency(const QString& format, Currency c) { return FormatCurrencyAs(ParsedFormat(format), c); }

// An integer in plain digits, as QString::number writes it, without its general path.
QString IntegerText(qint64 n, QString* reuse = nullptr)
{
    // Unsigned negation also covers the lowest qint64.
    const uint64_t u = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    const int size = DigitCount(u) + (n < 0);
    char16_t* d = nullptr;
    QString out = Uninitialized(size, d, reuse);
    if (n < 0) d[0] = u'-';
    WriteDigits(d + size, u);
    return out;
}

// Year, month and day of a Julian day in years 1 to 9999 of the proleptic Gregorian
// calendar (the days since 1 March of year 0 split into 400-year eras); false elsewhere.
bool CivilDate(qint64 jd, int& y, int& m, int& d)
{
    constexpr qint64 FirstDay = 1721426, LastDay = 5373484; // 1.1.0001, 31.12.9999
    if (jd < FirstDay || jd > LastDay)
        return false;
    // Counting years from March puts the leap day at the end of the year, where it does not
    // disturb the month lengths. For 1.1.0001, z is 306, the year and era are 0 and mp is 10,
    // which gives day 1, month 1 and, after the correction below, year 1.
    const int z = int(jd - 1721120);
    const int era = z / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the counted year that began the March before, hence the added
    // one.
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return true;
}

QString FormatDate(const QDate& date, const QString& qtFormat, QString* reuse = nullptr)
{
    int y = 0, m = 0, d = 0;
    // Only this exact format is written by hand. Other formats, invalid dates and years outside 1
    // to 9999 go to Qt.
    if (date.isValid() && QStringView(qtFormat) == u"dd.MM.yyyy" && CivilDate(date.toJulianDay(), y, m, d)) {
        char16_t* p = nullptr;
        QString out = Uninitialized(10, p, reuse);
        WritePair(p, unsigned(d));
        p[2] = u'.';
        WritePair(p + 3, unsigned(m));
        p[5] = u'.';
        WritePair(p + 6, unsigned(y / 100));
        WritePair(p + 8, unsigned(y % 100));
        return out;
    }
    return date.toString(qtFormat);
}

// The value as stored when it has the type T, else nullptr (values of a field keep one type).
template <class T> const T* Stored(const QVariant& v)
{
    // The pointer leads into the variant itself, so it is good only while v lives unchanged.
    return v.metaType() == QMetaType::fromType<T>() ? static_cast<const T*>(v.constData()) : nullptr;
}

// Date formats as module code writes them ("dd.mm.yyyy hh:nn") in Qt's letters.
QString QtDateFormat(const QString& f)
{
    QString out;
    bool afterHour = false;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        const QChar l = c.toLower();
        // Quoted text is copied under single quotes, the kind Qt knows. An unclosed quote runs to
        // the end of the format.
        if (c == '"' || c == '\'') {
            const int end = f.indexOf(c, i + 1);
            out += '\'' + f.mid(i + 1, end < 0 ? -1 : end - i - 1) + '\'';
            i = end < 0 ? int(f.size()) : end;
            continue;
        }
        // The letter m means minutes after an hour and months elsewhere: "dd.mm.yyyy hh:mm"
        // becomes "dd.MM.yyyy HH:mm".
        if (l == 'm') { out += afterHour ? QChar('m') : QChar('M'); continue; }
        if (l == 'n') { out += 'm'; afterHour = false; continue; }
        if (l == 'h') { out += 'H'; afterHour = true; continue; }
        if (l == 'd' || l == 'y' || l == 's' || l == 'z') { out += l; if (l != 'd' && l != 'y') afterHour = false; continue; }
        if (c == '/') { out += '.'; continue; }
        // Other letters are quoted, since Qt could take them for format letters of its own.
        if (c.isLetter()) { out += '\'' + QString(c) + '\''; continue; }
        out += c;
    }
    return out;
}

QString PlainNumber(double v)
{
    // Fifteen significant digits hide binary residue, so 0.1 + 0.2 reads 0.3. Where that would
    // need an exponent, six fixed decimals are used: 0.00001 reads 0.000010.
    QString s = QString::number(v, 'g', 15);
    if (s.contains('e'))
        s = QString::number(v, 'f', 6);
    return s;
}

QString CurrencyPlain(Currency c)
{
    QString s = c.ToString(4);
    // The test for a point protects the zeros of whole numbers. "12.5000" becomes "12.5";
    // "12.0000" shrinks to "12." and loses its point below.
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
    // Both types share one class, so the type is handed on to tell them apart.
    case TFieldType::Blob: case TFieldType::Graphic: return std::make_unique<TBlobField>(name, type);
    // Types without a class of their own get the plain TField, which keeps the given type and
    // size.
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

// A width set on the field wins over the one derived from its type.
int TField::DisplayWidth() const { return Width > 0 ? Width : StoredWidth(); }

int TField::StoredWidth() const
{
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
    DatabaseError(QString::fromUtf8(DbText::InvalidValue).arg(text, DisplayName()));
}

// Brings a value to the one type this field stores, such as QString for text, qint64 for whole
// numbers and double for Float and Bcd. An invalid QVariant stands for null. Input that does not
// fit raises an error naming the field.
QVariant TField::Convert(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return {};
    const int vt = v.typeId();
    const bool isText = vt == QMetaType::QString;
    const QString text = isText ? v.toString() : QString();
    // Blank text clears a field that does not hold text, rather than failing as a bad number or
    // date.
    if (isText && Type != TFieldType::String && Type != TFieldType::Memo && text.trimmed().isEmpty())
        return {};
    switch (Type) {
    case TFieldType::String: case TFieldType::Memo: {
        QString s;
        if (vt == QMetaType::Bool) s = v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
        else if (vt == qMetaTypeId<Currency>()) s = CurrencyPlain(v.value<Currency>());
        else s = v.toString();
        // Empty text is stored as null, so the two cannot be told apart later.
        if (s.isEmpty())
            return {};
        // Checked before the cut below, so a zero character beyond the field's size raises too.
        if (s.contains(QChar(0)))
            DatabaseError(QString::fromUtf8(DbText::NulInText).arg(DisplayName()));
        // Longer text is shortened without an error; size 0 means no limit.
        if (Type == TFieldType::String && FSize > 0 && s.size() > FSize)
            s.truncate(FSize);
        return s;
    }
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::AutoInc: {
        if (isText) {
            bool ok = false;
            // Text has to be a whole number, so "12,5" raises, while the double 12.5 is rounded
            // below.
            const qint64 n = text.trimmed().toLongLong(&ok);
            if (!ok) BadValue(text);
            return n;
        }
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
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
            // The first format that fits the whole text wins.
            for (const char* f : {"d.M.yyyy", "d.M.yy", "yyyy-MM-dd"}) {
                QDate d = QDate::fromString(t, QString::fromLatin1(f));
                if (d.isValid()) {
                    // Qt reads two-digit years as 19xx. Those before 1950 move up a century, so
                    // "1.5.24" is 2024 while "1.5.50" stays 1950.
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
        // The date part is dropped.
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
            // A date without a time means midnight. Two-digit years have no format in this list.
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
            // Text in any letter case is accepted, but only these words: "1" raises, whereas the
            // number 1 counts as true below.
            if (t == QLatin1String("T") || t == QLatin1String("TRUE")) return true;
            if (t == QLatin1String("F") || t == QLatin1String("FALSE")) return false;
            BadValue(text);
        }
        return v.toLongLong() != 0;
    }
    case TFieldType::Blob: case TFieldType::Graphic:
        if (vt == QMetaType::QByteArray) return v;
        // FormatValue decodes blobs as UTF-8 again, so text survives the round trip.
        if (isText) return text.toUtf8();
        return v.toByteArray();
    default:
        return v;
    }
}

QString TField::FormatValue(const QVariant& v, bool display, QString* reuse) const
{
    if (v.isNull())
        return {};
    // The format serves numbers, dates and times; text, Boolean and blob values ignore it.
    const QString& fmt = display ? DisplayFormat : EditFormat;
    switch (Type) {
    case TFieldType::String: case TFieldType::Memo: return v.toString();
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::AutoInc:
    {
        // Reads the stored number in place; a value of another type takes the slower conversion.
        const qint64* p = Stored<qint64>(v);
        const qint64 n = p ? *p : v.toLongLong();
        return fmt.isEmpty() ? IntegerText(n, reuse) : FormatDouble(fmt, double(n));
    }
    case TFieldType::Float: case TFieldType::Bcd: {
        if (!fmt.isEmpty()) return FormatDouble(fmt, v.toDouble());
        return PlainNumber(v.toDouble()).replace('.', FormatSettings().DecimalSeparator);
    }
    case TFieldType::Currency: {
        const Currency* p = Stored<Currency>(v);
        const Currency c = p ? *p : v.value<Currency>();
        if (!fmt.isEmpty()) return FormatCurrency(fmt, c);
        // Kept as a copy, since the parsed entry may move within the cache. Without a format,
        // 1234.5678 is displayed grouped and rounded to two decimals, but the edit text below
        // keeps all four, so editing loses nothing.
        if (display) { static const NumFormat money = ParsedFormat(QStringLiteral("#,##0.00")); return FormatCurrencyAs(money, c, reuse); }
        return CurrencyPlain(c).replace('.', FormatSettings().DecimalSeparator);
    }
    case TFieldType::Date: {
        const QDate* p = Stored<QDate>(v);
        // The shared setting is already in Qt's letters; only a field's own format needs
        // translating.
        return FormatDate(p ? *p : v.toDate(), fmt.isEmpty() ? FormatSettings().ShortDateFormat : QtDateFormat(fmt), reuse);
    }
    case TFieldType::Time:
        return v.toTime().toString(fmt.isEmpty() ? FormatSettings().LongTimeFormat : QtDateFormat(fmt));
    case TFieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (!fmt.isEmpty()) return dt.toString(QtDateFormat(fmt));
        QString s = FormatDate(dt.date(), FormatSettings().ShortDateFormat);
        // Midnight counts as no time given, so only the date is shown.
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
    // Lets OnValidate and OnGetText handlers read the value in question through the usual
    // accessors.
    if (Validating)
        return *Validating;
    return Owner ? Owner->FieldData(*this) : QVariant();
}

bool TField::IsNull() const
{
    if (Validating)
        return Validating->isNull();
    return !Owner || Owner->FieldIsNull(*this);
}

void TField::SetValue(const QVariant& value)
{
    if (!Owner)
        DatabaseError(QStringLiteral("Field '%1' has no dataset").arg(Name));
    // Convert runs first, so a value it refuses never reaches the data set.
    Owner->SetFieldData(*this, Convert(value));
}

// Takes the edit format and bypasses GetText, so an OnGetText handler has no effect here.
QString TField::AsString() const { return FormatValue(Value(), false).replace(QChar(0x00A0), QString()); }
void TField::SetAsString(const QString& text) { SetValue(text); }

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull()) return 0;
    // Halves round away from zero, as in Convert: 2.50 gives 3.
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
    // Must come before the whole-number path at the end, which would lose the decimals.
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
    // A time alone is placed on a fixed day, because QDateTime needs a date.
    if (v.typeId() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (v.typeId() == QMetaType::QString) {
        // A temporary DateTime field lends its text formats, so text is read here just as when it
        // is assigned to such a field.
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
    // The handler replaces formatting entirely. It starts with empty text and reads the value
    // through the field.
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField&>(*this), text, display);
        return text;
    }
    if (Validating)
        return FormatValue(*Validating, display);
    return Owner ? FormatValue(Owner->FieldData(*this), display) : QString();
}

QString TField::DisplayTextOf(const QVariant& value) const
{
    const QVariant v = Convert(value);
    auto* self = const_cast<TField*>(this);
    const QVariant* before = Validating;
    self->Validating = &v;
    // Puts back the earlier pointer, also when GetText raises. This allows a call from inside
    // OnValidate, and the field is not left pointing at the local v.
    struct Reset { TField* F; const QVariant* P; ~Reset() { F->Validating = P; } } reset{self, before};
    return GetText(true);
}

void TField::SetText(const QString& text)
{
    // The handler takes over storing: nothing is written to the field unless it does so.
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

void TField::Validate(const QVariant& v)
{
    // Expects a value already converted. Null passes, so limits do not make a field required.
    // Limits are inclusive: with 0 and 100, 100 passes and 100.5 raises.
    if (!v.isNull() && IsNumeric() && (MinValue.isValid() || MaxValue.isValid())) {
        const double d = Type == TFieldType::Currency ? v.value<Currency>().ToDouble() : v.toDouble();
        const bool low = MinValue.isValid() && d < MinValue.toDouble();
        const bool high = MaxValue.isValid() && d > MaxValue.toDouble();
        // All four arguments go into one arg call, so a "%3" inside a value or name is not
        // replaced in turn.
        if (low || high)
            DatabaseError(QString::fromUtf8(DbText::FieldRange)
                .arg(FormatValue(v, false), DisplayName(), MinValue.toString(), MaxValue.toString()));
    }
    if (OnValidate) {
        Validating = &v;
        // Cleared even when the handler raises; otherwise later reads would follow a pointer to a
        // value that may be gone.
        struct Reset { const QVariant*& P; ~Reset() { P = nullptr; } } reset{Validating};
        OnValidate(*this);
    }
}
