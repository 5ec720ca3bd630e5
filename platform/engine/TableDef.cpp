/*
 * Carries table layouts and field values between the engine's types and SQLite. ColumnSql writes a
 * field as a column definition with its checks, and TypeFromDecl reads a declared type back; both
 * lean on the Types table, as does the JSON form that TableDefToJson writes and TableDefFromJson
 * parses and caches. DateText, TimeText and DateTimeText give the one spelling of dates and times
 * that bound values, SQL literals and JSON share, so stored text and checks compare alike. The
 * cache is the only state kept between calls, and a mutex guards it.
 */
#include "platform/engine/TableDef.h"
#include "platform/engine/Connection.h"
#include "platform/engine/CzechText.h"
#include "platform/engine/SqlDialect.h"
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QTime>
#include <sqlite3.h>

namespace engine {
namespace {

struct TypeInfo {
    FieldType Type;
    const char* Name;   // as written in table layouts
    const char* Decl;   // declared column type (its first word tells the type back)
};

// The first word of Decl names the engine's type; a second word such as TEXT or INTEGER gives the
// column its SQLite affinity. Integer must stay above AutoInc: both declare INTEGER, TypeFromDecl
// takes the first match, and so an AutoInc column reads back as Integer. A new row needs a first
// word of its own.
const TypeInfo Types[] = {
    {FieldType::String, "String", "VARCHAR"},
    {FieldType::SmallInt, "SmallInt", "SMALLINT"},
    {FieldType::Integer, "Integer", "INTEGER"},
    {FieldType::AutoInc, "AutoInc", "INTEGER"},
    {FieldType::Float, "Float", "FLOAT"},
    {FieldType::Currency, "Currency", "CURRENCY INTEGER"},
    {FieldType::Bcd, "Bcd", "BCD REAL"},
    {FieldType::Date, "Date", "DATE TEXT"},
    {FieldType::Time, "Time", "TIME TEXT"},
    {FieldType::DateTime, "DateTime", "TIMESTAMP TEXT"},
    {FieldType::Boolean, "Boolean", "BOOLEAN TEXT"},
    {FieldType::Memo, "Memo", "MEMO TEXT"},
    {FieldType::Blob, "Blob", "BLOB"},
    {FieldType::Graphic, "Graphic", "GRAPHIC BLOB"},
};

const TypeInfo* InfoOf(FieldType t)
{
    for (const TypeInfo& i : Types)
        if (i.Type == t)
            return &i;
    return nullptr;
}


// Integers are wrapped as {"i": "42"} because FromJson turns a plain JSON number into a double;
// the wrapper keeps the value an integer, with all 64 bits.
QJsonValue ToJson(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QJsonValue();
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Double: case QMetaType::Float: return v.toDouble();
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::Short:
        return QJsonObject{{"i", QString::number(v.toLongLong())}};
    case QMetaType::QDate: return DateText(v.toDate());
    case QMetaType::QTime: return TimeText(v.toTime());
    case QMetaType::QDateTime: return DateTimeText(v.toDateTime());
    default: return v.toString();
    }
}

// The JSON value's own shape decides first; the field type matters only for strings, which become
// dates or times for such fields and stay text otherwise. Null and a missing key both give an
// invalid QVariant, meaning no value.
QVariant FromJson(const QJsonValue& j, FieldType t)
{
    if (j.isNull() || j.isUndefined())
        return QVariant();
    if (j.isObject())
        return QVariant(qlonglong(j.toObject().value("i").toString().toLongLong()));
    if (j.isBool())
        return j.toBool();
    if (j.isDouble())
        return j.toDouble();
    const QString s = j.toString();
    switch (t) {
    case FieldType::Date: return QDate::fromString(s, Qt::ISODate);
    case FieldType::Time: return QTime::fromString(s, Qt::ISODateWithMs);
    case FieldType::DateTime: return QDateTime::fromString(s, Qt::ISODateWithMs);
    default: return s;
    }
}

} // namespace

QString FieldTypeName(FieldType type)
{
    const TypeInfo* i = InfoOf(type);
    return i ? QString::fromLatin1(i->Name) : QStringLiteral("Unknown");
}

int TableDef::FieldIndex(const QString& name) const
{
    for (int i = 0; i < Fields.size(); ++i)
        if (Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The pointer leads into Fields, so it is good only until that list changes or the layout goes
// away.
const FieldDef* TableDef::Field(const QString& name) const
{
    const int i = FieldIndex(name);
    return i < 0 ? nullptr : &Fields[i];
}

const TableDef* TableNamed(const QList<TableDef>& all, const QString& name)
{
    for (const TableDef& d : all)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

QString PlainTableName(const QString& name)
{
    // Trimming comes first, so blanks after the extension do not hide it.
    QString n = name.trimmed();
    if (n.endsWith(".db", Qt::CaseInsensitive))
        n.chop(3);
    return n;
}

QString DateText(const QDate& d) { return d.toString(Qt::ISODate); }

// Milliseconds are written only when there are some: 08:30:00 stays "08:30:00", and 5 ms more
// gives "08:30:00.005". The shorter text is a prefix of the longer, so byte order is still time
// order.
QString TimeText(const QTime& t)
{
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

QString DateTimeText(const QDateTime& dt)
{
    return DateText(dt.date()) + ' ' + TimeText(dt.time());
}

void BindValue(sqlite3_stmt* s, int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(s, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        // The two literals live as long as the program, so SQLite may keep the pointer. The byte
        // arrays further down die with their block, which is why those are bound with
        // SQLITE_TRANSIENT and copied.
        sqlite3_bind_text(s, i, v.toBool() ? "T" : "F", 1, SQLITE_STATIC);
        return;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        sqlite3_bind_int64(s, i, v.toLongLong());
        return;
    case QMetaType::Double: case QMetaType::Float:
        sqlite3_bind_double(s, i, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // Empty bytes become null, just as empty text does below.
        if (b.isEmpty())
            sqlite3_bind_null(s, i);
        else
            sqlite3_bind_blob64(s, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDate: {
        const QByteArray t = DateText(v.toDate()).toUtf8();
        sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QTime: {
        const QByteArray t = TimeText(v.toTime()).toUtf8();
        sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime: {
        const QByteArray t = DateTimeText(v.toDateTime()).toUtf8();
        sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QString text = v.toString();
        if (text.isEmpty()) {
            sqlite3_bind_null(s, i);
            return;
        }
        const QByteArray u = ComposedText(text).toUtf8(); // text is kept and compared composed
        sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    }
}

// Only the first word counts, in any letter case and without its bracket: "varchar(30)" gives
// String with size 30, "DATE TEXT" gives Date. The size is 0 unless a text type carries a number
// in brackets, and size may be null when the caller does not want it.
FieldType TypeFromDecl(const char* decl, int* size)
{
    if (size)
        *size = 0;
    if (!decl || !*decl)
        return FieldType::Unknown;
    const QByteArray d = QByteArray(decl).toUpper();
    const QByteArray first = d.left(d.indexOf(' ') < 0 ? d.size() : d.indexOf(' ')).split('(').first();
    if (first == "VARCHAR" || first == "CHAR" || first == "TEXT") {
        const qsizetype open = d.indexOf('(');
        if (size && open >= 0)
            *size = d.mid(open + 1, d.indexOf(')') - open - 1).toInt();
        // A bare TEXT has no row in Types, so it is taken as Memo here.
        return first == "TEXT" ? FieldType::Memo : FieldType::String;
    }
    for (const TypeInfo& i : Types)
        if (i.Type != FieldType::String && first == QByteArray(i.Decl).split(' ').first())
            return i.Type;
    // These first words are never written by ColumnSql; they map plain SQL declarations to the
    // nearest field type.
    if (first == "INT" || first == "BIGINT") return FieldType::Integer;
    if (first == "REAL" || first == "DOUBLE" || first == "NUM" || first == "NUMERIC") return FieldType::Float;
    return FieldType::Unknown;
}

// Writes a value for use inside a column definition, where parameters cannot be bound.
QString LiteralSql(const FieldDef& f, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("'T'") : QStringLiteral("'F'");
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
        return QString::number(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float:
        // A double for a currency field is an amount and is scaled to ten-thousandths, 12.5 to
        // 125000. An integer took the branch above and is written as it is, since it already
        // counts ten-thousandths.
        if (f.Type == FieldType::Currency)
            return QString::number(qRound64(v.toDouble() * 10000.0));
        // Seventeen significant digits are enough for a double to read back as the same value.
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate: return QuoteText(DateText(v.toDate()));
    case QMetaType::QTime: return QuoteText(TimeText(v.toTime()));
    case QMetaType::QDateTime: return QuoteText(DateTimeText(v.toDateTime()));
    default: return QuoteText(v.toString());
    }
}

QString ColumnSql(const FieldDef& f)
{
    const QString name = QuoteIdent(f.Name);
    // SQLite allows AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY, so the
    // rest of the field's settings are left out. The column is then the table's primary key, and
    // the table cannot declare another.
    if (f.Type == FieldType::AutoInc)
        return name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    QString s = name + ' ';
    // VL_CZ is not built into SQLite: a connection must have it registered before it compares or
    // sorts such a column. Only String and Memo columns get a collation.
    const QLatin1String collation(f.ByBytes ? " COLLATE BINARY" : " COLLATE VL_CZ");
    if (f.Type == FieldType::String)
        s += QStringLiteral("VARCHAR(%1)").arg(f.Size) + collation;
    else
        s += QString::fromLatin1(InfoOf(f.Type)->Decl) + (f.Type == FieldType::Memo ? collation : QLatin1String());
    if (f.Required)
        s += QStringLiteral(" NOT NULL");
    // Defaults held as bytes are left out, as LiteralSql has no form for them.
    if (f.DefaultValue.isValid() && !f.DefaultValue.isNull()
        && f.DefaultValue.typeId() != QMetaType::QByteArray)
        s += QStringLiteral(" DEFAULT ") + LiteralSql(f, f.DefaultValue);
    // SQLite does not enforce the length in VARCHAR(n), so the check does; size 0 means no limit.
    // The rule's name, "len:" and the field, shows in SQLite's error text. A null passes, because
    // a CHECK fails only on a false result.
    if (f.Type == FieldType::String && f.Size > 0)
        s += QStringLiteral(" CONSTRAINT %1 CHECK(length(%2)<=%3)").arg(QuoteIdent("len:" + f.Name), name).arg(f.Size);
    // Adds one limit, or nothing when the value is null. The four texts go into a single arg call,
    // so a percent sign inside a name or literal is not taken for a placeholder.
    const auto bound = [&](const QVariant& v, const char* kind, const char* op) {
        if (v.isValid() && !v.isNull())
            s += QStringLiteral(" CONSTRAINT %1 CHECK(%2%3%4)")
                     .arg(QuoteIdent(QLatin1String(kind) + f.Name), name, QLatin1String(op), LiteralSql(f, v));
    };
    bound(f.MinValue, "min:", ">=");
    bound(f.MaxValue, "max:", "<=");
    // For '2023-02-30' the zero-day modifier makes SQLite recompute the date as '2023-03-02',
    // which differs from the stored text, so the row is refused. Text that is no date gives null,
    // and IS turns that into false, where = would give null and pass.
    if (f.Type == FieldType::Date) // SQLite's date() carries an impossible day over into the next month
        s += QStringLiteral(" CONSTRAINT %1 CHECK(%2 IS NULL OR date(%2, '+0 days') IS %2)").arg(QuoteIdent("date:" + f.Name), name);
    return s;
}

// The key names here must match those in ParseTableDefJson. Types are stored by name, so the order
// of the enum can change without harm to stored layouts.
QByteArray TableDefToJson(const TableDef& def)
{
    QJsonArray fields;
    for (const FieldDef& f : def.Fields) {
        QJsonObject o{{"name", f.Name}, {"type", FieldTypeName(f.Type)}, {"size", f.Size}, {"required", f.Required},
                      {"min", ToJson(f.MinValue)}, {"max", ToJson(f.MaxValue)}, {"default", ToJson(f.DefaultValue)}};
        if (f.ByBytes) // only then: the layouts of every other table read as before
            o.insert(QStringLiteral("bytes"), true);
        fields.append(o);
    }
    QJsonArray indexes;
    for (const IndexDef& i : def.Indexes)
        indexes.append(QJsonObject{{"name", i.Name}, {"fields", QJsonArray::fromStringList(i.Fields)},
                                   {"unique", i.Unique}, {"ci", i.CaseInsensitive}});
    QJsonArray links;
    for (const LinkDef& l : def.Links)
        links.append(QJsonObject{{"name", l.Name}, {"fields", QJsonArray::fromStringList(l.ChildFields)},
                                 {"parent", l.ParentTable}, {"cascade", l.CascadeModify}});
    return QJsonDocument(QJsonObject{{"name", def.Name}, {"fields", fields},
                                     {"key", QJsonArray::fromStringList(def.PrimaryKey)},
                                     {"indexes", indexes}, {"links", links}})
        .toJson(QJsonDocument::Compact);
}

// A missing key or a value that is no array gives an empty list.
static QStringList Strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray())
        out << x.toString();
    return out;
}

static TableDef ParseTableDefJson(const QByteArray& json);

// A layout is read far more often than written (every table open, every statement on it):
// the parsed layouts are kept by their text, which they are a function of.
TableDef TableDefFromJson(const QByteArray& json)
{
    // never destroyed: a connection closed while the process ends still reads layouts
    static QMutex& lock = *new QMutex;
    static QHash<QByteArray, TableDef>& parsed = *new QHash<QByteArray, TableDef>;
    {
        // The copy is returned while the lock is held, since another thread may clear the table
        // right after. Parsing runs outside the lock: two threads may parse the same text at once,
        // but their results are equal and the later insert just replaces the first.
        QMutexLocker hold(&lock);
        const auto it = parsed.constFind(json);
        if (it != parsed.constEnd())
            return it.value();
    }
    TableDef d = ParseTableDefJson(json);
    QMutexLocker hold(&lock);
    // A full table is emptied at once rather than entry by entry; layouts still in use are parsed
    // again on their next read, and copies already handed out are untouched.
    if (parsed.size() >= 4096)
        parsed.clear();
    parsed.insert(json, d);
    return d;
}

static TableDef ParseTableDefJson(const QByteArray& json)
{
    // Text that is not a JSON object gives an empty layout, with no error raised.
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    TableDef d;
    d.Name = o.value("name").toString();
    for (const QJsonValue& v : o.value("fields").toArray()) {
        const QJsonObject f = v.toObject();
        FieldDef fd;
        fd.Name = f.value("name").toString();
        const QString type = f.value("type").toString();
        // A name found in no row leaves the String that FieldDef starts with. The type must be
        // settled before the limits and default below, because FromJson needs it to read dates and
        // times.
        for (const TypeInfo& i : Types)
            if (type == QLatin1String(i.Name))
                fd.Type = i.Type;
        fd.Size = f.value("size").toInt();
        fd.Required = f.value("required").toBool();
        fd.MinValue = FromJson(f.value("min"), fd.Type);
        fd.MaxValue = FromJson(f.value("max"), fd.Type);
        fd.DefaultValue = FromJson(f.value("default"), fd.Type);
        // A missing key reads as false, which is why TableDefToJson can leave it out.
        fd.ByBytes = f.value("bytes").toBool();
        d.Fields << fd;
    }
    d.PrimaryKey = Strings(o.value("key"));
    for (const QJsonValue& v : o.value("indexes").toArray()) {
        const QJsonObject i = v.toObject();
        // Values are matched to members by position; swapping the two flags in IndexDef would
        // still compile and mix them up.
        d.Indexes << IndexDef{i.value("name").toString(), Strings(i.value("fields")), i.value("unique").toBool(),
                              i.value("ci").toBool()};
    }
    for (const QJsonValue& v : o.value("links").toArray()) {
        const QJsonObject l = v.toObject();
        d.Links << LinkDef{l.value("name").toString(), Strings(l.value("fields")), l.value("parent").toString(),
                           l.value("cascade").toBool()};
    }
    return d;
}

} // namespace engine
