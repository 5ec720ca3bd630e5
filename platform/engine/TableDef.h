#pragma once
// Table layouts as the engine keeps them: fields, keys, indexes, links and validity checks.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

namespace engine {

// Field types of the data-set layer. Storage in the file:
//   String(n) text (blank = null), SmallInt/Integer/AutoInc integer, Float/Bcd real,
//   Currency integer ten-thousandths, Date "yyyy-MM-dd", Time "HH:mm:ss[.zzz]",
//   DateTime "yyyy-MM-dd HH:mm:ss[.zzz]", Boolean "T"/"F", Memo text, Blob/Graphic bytes.
enum class FieldType : uint8_t {
    Unknown, String, SmallInt, Integer, AutoInc, Float, Currency, Bcd,
    Date, Time, DateTime, Boolean, Memo, Blob, Graphic
};

QString FieldTypeName(FieldType type);

struct FieldDef {
    FieldDef() = default;
    FieldDef(const QString& name, FieldType type, int size = 0, bool required = false)
        : Name(name), Type(type), Size(size), Required(required) {}

    QString Name;
    FieldType Type = FieldType::String;
    int Size = 0;          // characters of a string; 0 otherwise
    bool Required = false;
    QVariant MinValue;     // null = none; in the field's own type (currency as qint64 raw)
    QVariant MaxValue;
    QVariant DefaultValue;
    // Text ordered and compared by its bytes, not by the Czech rules: for work tables whose
    // order nobody sees (equal by the Czech rules is equal bytes). Files only; the server
    // keeps the Czech collation.
    bool ByBytes = false;

    bool operator==(const FieldDef&) const = default;
};

struct IndexDef {
    QString Name;
    QStringList Fields;
    bool Unique = false;
    bool CaseInsensitive = false;

    bool operator==(const IndexDef&) const = default;
};

// A referential-integrity link from a child table to its parent's primary key.
// Deleting a parent row that children name is always refused (9734).
struct LinkDef {
    QString Name;
    QStringList ChildFields;   // in the order of the parent's key fields
    QString ParentTable;       // a table of the same directory
    bool CascadeModify = false; // false: restrict (9734), true: key changes carry over

    bool operator==(const LinkDef&) const = default;
};

struct TableDef {
    QString Name;              // without ".DB"
    QList<FieldDef> Fields;
    QStringList PrimaryKey;    // empty = none
    QList<IndexDef> Indexes;   // secondary indexes
    QList<LinkDef> Links;

    int FieldIndex(const QString& name) const; // case-insensitive; -1 when absent
    const FieldDef* Field(const QString& name) const;
    bool operator==(const TableDef&) const = default;
};

// The layout of that name in all (case-insensitive); null when none.
const TableDef* TableNamed(const QList<TableDef>& all, const QString& name);

// A table name as written by the program ("Lide.DB", "lide.db", "Lide") without the extension.
QString PlainTableName(const QString& name);

// A named parameter of a statement ("Name" for ":Name"). Values are bound by type:
// null QVariant or empty text -> null, QString -> text, integers -> integer (currency as
// qint64 raw), double -> real, QDate/QTime/QDateTime -> ISO text, bool -> "T"/"F",
// QByteArray -> blob.
struct Param {
    QString Name;
    QVariant Value;
};
using ParamList = QList<Param>;

// Stable identity of a row in its table.
using RowId = int64_t;

} // namespace engine
