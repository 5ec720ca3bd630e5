/*
 * Reads a query's rows through one set of getters, whether they come from an SQLite statement
 * being stepped or from a PostgreSQL answer held whole in memory. Where Res is set the values come
 * from the server's answer, otherwise from Stmt. Next must succeed before a row's values are read;
 * at the end it closes the cursor, after which names and known types can still be asked but values
 * cannot. Types holds what is known of a column in advance, and where that is Unknown the kind of
 * the value itself decides. Views of text and cells point into memory of the cursor's source, so
 * they end with the next Next or Close.
 */
#include "platform/engine/Cursor.h"
#include "platform/engine/Connection.h"
#include "platform/engine/PgStore.h"
#include <libpq-fe.h>
#include <charconv>
#include <sqlite3.h>

namespace engine {

double PgDouble(const char* text, int length)
{
    // The server's digits in the C form whatever LC_NUMERIC says (strtod would follow it).
    double v = 0;
    // Text that is no number, or a number out of a double's range, gives 0; characters after the
    // number are ignored.
    return std::from_chars(text, text + length, v).ec == std::errc() ? v : 0;
}

// Takes over the statement: Close gives it back to conn when cached, else finalizes it. Names and
// types are copied here, so they outlive the statement.
Cursor::Cursor(std::shared_ptr<Connection> conn, sqlite3_stmt* stmt, bool cached)
    : Conn(std::move(conn)), Stmt(stmt), Cached(cached)
{
    Columns = sqlite3_column_count(stmt);
    Types = std::make_unique<FieldType[]>(size_t(Columns));
    Sizes = std::make_unique<int[]>(size_t(Columns));
    Names = std::make_unique<QString[]>(size_t(Columns));
    for (int i = 0; i < Columns; ++i) {
        // An expression has no declared type in SQLite; a column left Unknown here is typed row by
        // row in ColumnType.
        Types[i] = TypeFromDecl(sqlite3_column_decltype(stmt, i), &Sizes[i]);
        Names[i] = QString::fromUtf8(sqlite3_column_name(stmt, i));
    }
}

// The assignment closes the target first, so the members' initial values must already describe an
// empty cursor.
Cursor::Cursor(Cursor&& o) noexcept { *this = std::move(o); }

Cursor& Cursor::operator=(Cursor&& o) noexcept
{
    if (this != &o) {
        // The old statement goes back while the old Conn is still in place; the next line replaces
        // it.
        Close();
        Conn = std::move(o.Conn);
        Stmt = o.Stmt;
        Cached = o.Cached;
        Columns = o.Columns;
        Types = std::move(o.Types);
        Sizes = std::move(o.Sizes);
        Names = std::move(o.Names);
        Pg = std::move(o.Pg);
        Res = std::move(o.Res);
        Row = o.Row;
        Rows = o.Rows;
        PgColumn = std::move(o.PgColumn);
        PgKind = std::move(o.PgKind);
        PgBytes = std::move(o.PgBytes);
        // Stmt is a plain pointer that the move only copied; left set, both cursors would give the
        // same statement back.
        o.Stmt = nullptr;
        o.Columns = 0;
    }
    return *this;
}

Cursor::~Cursor() { Close(); }

// May be called repeatedly. The statement goes first, because Release needs Conn and the database
// must still be open for finalize; only then may the last reference to the connection go.
void Cursor::Close()
{
    if (Stmt) {
        if (Cached)
            Conn->Release(Stmt);
        else
            sqlite3_finalize(Stmt);
    }
    Stmt = nullptr;
    Conn.reset();
    Res.Reset();
    Pg.reset();
}

bool Cursor::Next()
{
    if (Res) {
        // Row moves before it is compared, so it has to start one before the first row.
        if (++Row < Rows) {
            // Blob keeps the decoded bytes of the current row; without this the next row would
            // return those of the previous one.
            for (int i = 0; i < Columns; ++i)
                if (PgKind[i] == CellBlob)
                    PgBytes[i].clear();
            return true;
        }
        Close();
        return false;
    }
    if (!Stmt)
        return false;
    const int rc = sqlite3_step(Stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        Close();
        return false;
    }
    // Code and message are taken before Close, since later calls on the connection may overwrite
    // them. The local copy c keeps the connection alive after Close has dropped Conn, until Fail
    // throws.
    const int ext = sqlite3_extended_errcode(Conn->Handle());
    const QString msg = QString::fromUtf8(sqlite3_errmsg(Conn->Handle()));
    std::shared_ptr<Connection> c = Conn;
    Close();
    c->Fail(ext, msg);
}

QString Cursor::ColumnName(int i) const { return Names[i]; }

// Case is ignored and the first match wins when two columns share a name; -1 when there is none.
int Cursor::ColumnIndex(const QString& name) const
{
    for (int i = 0; i < Columns; ++i)
        if (ColumnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

FieldType Cursor::ColumnType(int i) const
{
    // A known type wins, and a closed cursor can only answer with it. For an untyped numeric
    // column of the server the current row decides, so the answer may change between rows: 5 is
    // Integer, 2.5 is Float.
    if (Types[i] != FieldType::Unknown || !Stmt)
        return Types[i] != FieldType::Unknown || !Res ? Types[i]
             : PgKind[i] == CellInteger ? FieldType::Integer
             : PgKind[i] == PgNumeric ? (Row >= 0 && Row < Rows && !IsNull(i) && PgIntegral(i) ? FieldType::Integer : FieldType::Float)
             : PgKind[i] == CellReal ? FieldType::Float
             : PgKind[i] == CellBlob ? FieldType::Blob : FieldType::Memo;
    switch (sqlite3_column_type(Stmt, i)) {
    case SQLITE_INTEGER: return FieldType::Integer;
    case SQLITE_FLOAT: return FieldType::Float;
    case SQLITE_TEXT: return FieldType::Memo;
    case SQLITE_BLOB: return FieldType::Blob;
    default: return FieldType::Unknown;
    }
}

// Type of the column for the whole answer rather than for one row. For SQLite it can only look at
// the current row, as later rows are not computed yet.
FieldType Cursor::ResultType(int i) const
{
    if (Types[i] != FieldType::Unknown)
        return Types[i];
    if (PgKind) { // the server's answer is typed whether or not it has rows
        switch (PgKind[i]) {
        case CellInteger: return FieldType::Integer;
        case CellReal: return FieldType::Float;
        case CellBlob: return FieldType::Blob;
        case PgNumeric: {
            bool integral = false;
            // Integer needs at least one value and no fraction in the whole column: 5, null, 12
            // gives Integer, 5, 2.5 gives Float, and nothing but nulls gives Float.
            for (int r = 0; Res && r < Rows; ++r) {
                if (PQgetisnull(Res.Get(), r, PgColumn[i]))
                    continue;
                if (!PgIntegral(i, r))
                    return FieldType::Float;
                integral = true;
            }
            return integral ? FieldType::Integer : FieldType::Float;
        }
        default: return FieldType::Memo;
        }
    }
    return Stmt ? ColumnType(i) : FieldType::Unknown;
}

int Cursor::ColumnSize(int i) const { return Sizes[i]; }
bool Cursor::IsNull(int i) const
{
    if (Res)
        return PQgetisnull(Res.Get(), Row, PgColumn[i]);
    return sqlite3_column_type(Stmt, i) == SQLITE_NULL;
}

int64_t Cursor::Int(int i) const
{
    if (Res) {
        const char* v = PgValue(i);
        if (PgKind[i] == CellReal)
            return int64_t(PgDouble(v, PgLength(i)));
        // Going through a double would lose digits above 2^53; strtoll stops at the point, so
        // 12.75 gives 12.
        if (PgKind[i] == PgNumeric) // exact digits, the fraction cut off
            return strtoll(v, nullptr, 10);
        // The server writes booleans as t and f; f has no digits, so strtoll makes it 0.
        return v[0] == 't' ? 1 : strtoll(v, nullptr, 10);
    }
    return sqlite3_column_int64(Stmt, i);
}

double Cursor::Double(int i) const
{
    if (Res)
        return PgDouble(PgValue(i), PgLength(i));
    return sqlite3_column_double(Stmt, i);
}

bool Cursor::PgIntegral(int i) const { return PgIntegral(i, Row); }

bool Cursor::PgIntegral(int i, int row) const
{
    // A numeric value without a fraction (a sum of money) is an integer, as SQLite gives it;
    // past 18 digits it is read as a double.
    const char* v = PQgetvalue(Res.Get(), row, PgColumn[i]);
    const int n = PQgetlength(Res.Get(), row, PgColumn[i]);
    // Eighteen digits always fit in int64_t, and a minus sign may add one character. Null has
    // length 0 and is not integral. The point alone disqualifies a value, so 150 passes and 150.00
    // does not.
    if (n == 0 || n > 18 + (v[0] == '-'))
        return false;
    for (int k = v[0] == '-' ? 1 : 0; k < n; ++k)
        if (v[k] < '0' || v[k] > '9')
            return false;
    return true;
}

const char* Cursor::PgValue(int i) const { return PQgetvalue(Res.Get(), Row, PgColumn[i]); }
int Cursor::PgLength(int i) const { return PQgetlength(Res.Get(), Row, PgColumn[i]); }

// For text only the first character counts. The type is asked before any text is fetched, because
// fetching may convert the value.
bool Cursor::Bool(int i) const
{
    if (Res) {
        const char* t = PgValue(i);
        return t[0] == 'T' || t[0] == 't' || (t[0] >= '1' && t[0] <= '9');
    }
    if (sqlite3_column_type(Stmt, i) == SQLITE_TEXT) {
        const unsigned char* t = sqlite3_column_text(Stmt, i);
        return t && (t[0] == 'T' || t[0] == 't');
    }
    return sqlite3_column_int64(Stmt, i) != 0;
}

std::string_view Cursor::TextUtf8(int i) const
{
    if (Res) {
        if (PgKind[i] == CellBlob) {
            // Called for its side effect: it fills PgBytes, which the view then points into, so
            // the bytes outlive this call.
            Blob(i);
            return std::string_view(PgBytes[i].constData(), size_t(PgBytes[i].size()));
        }
        return std::string_view(PgValue(i), size_t(PgLength(i)));
    }
    // The text is fetched before its length, since the fetch may convert the value and the length
    // must be that of the UTF-8 form. Null gives an empty view.
    const char* t = reinterpret_cast<const char*>(sqlite3_column_text(Stmt, i));
    return t ? std::string_view(t, size_t(sqlite3_column_bytes(Stmt, i))) : std::string_view();
}

QString Cursor::Text(int i) const
{
    const std::string_view v = TextUtf8(i);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

QByteArray Cursor::Blob(int i) const
{
    if (Res) {
        if (PgKind[i] != CellBlob)
            return QByteArray(PgValue(i), PgLength(i));
        // Decoded at the first request for the row and then reused. An empty value looks the same
        // as one not decoded yet and is simply decoded again.
        if (PgBytes[i].isEmpty() && !IsNull(i)) {
            size_t n = 0;
            unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PgValue(i)), &n);
            PgBytes[i] = QByteArray(reinterpret_cast<const char*>(raw), qsizetype(n));
            // The buffer belongs to libpq and is freed with its own function, after the bytes have
            // been copied.
            PQfreemem(raw);
        }
        return PgBytes[i];
    }
    const void* p = sqlite3_column_blob(Stmt, i);
    return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(Stmt, i));
}

QDate Cursor::DateOfText(std::string_view v)
{
    if (v.size() >= 10) { // yyyy-MM-dd
        // Builds a number from n digits at a fixed place: "07" gives 0, then 7. Separators are
        // skipped unchecked and anything after the tenth character is ignored, so a date with a
        // time works too.
        const auto d = [&](size_t at, size_t n) {
            int x = 0;
            for (size_t k = at; k < at + n; ++k)
                x = x * 10 + (v[k] - '0');
            return x;
        };
        return QDate(d(0, 4), d(5, 2), d(8, 2));
    }
    return QDate();
}

QTime Cursor::TimeOfText(std::string_view v)
{
    return QTime::fromString(QLatin1String(v.data(), qsizetype(v.size())), Qt::ISODateWithMs);
}

QDateTime Cursor::DateTimeOfText(std::string_view v)
{
    if (v.size() < 10)
        return QDateTime();
    const QDate d = DateOfText(v);
    // Ten characters of date and one separator, whichever it is, come before the time; without a
    // time it is midnight.
    const QTime t = v.size() > 11 ? TimeOfText(v.substr(11)) : QTime(0, 0);
    return QDateTime(d, t);
}

QDate Cursor::Date(int i) const { return DateOfText(TextUtf8(i)); }
QTime Cursor::Time(int i) const { return TimeOfText(TextUtf8(i)); }
QDateTime Cursor::DateTime(int i) const { return DateTimeOfText(TextUtf8(i)); }

// One value with its kind and without a QVariant or a copy: Bytes is a view that ends with the
// row. A null leaves the cell as it was constructed.
Cursor::Cell Cursor::CellAt(int i) const
{
    Cell c;
    if (Res) {
        if (IsNull(i))
            return c;
        c.Kind = PgKind[i] == PgNumeric ? (PgIntegral(i) ? CellInteger : CellReal) : CellKind(PgKind[i]);
        switch (c.Kind) {
        case CellInteger: c.Integer = Int(i); break;
        case CellReal: c.Real = Double(i); break;
        case CellBlob: Blob(i); c.Bytes = std::string_view(PgBytes[i].constData(), size_t(PgBytes[i].size())); break;
        default: c.Bytes = std::string_view(PgValue(i), size_t(PgLength(i)));
        }
        return c;
    }
    sqlite3_value* v = sqlite3_column_value(Stmt, i);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        c.Kind = CellInteger;
        c.Integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        c.Kind = CellReal;
        c.Real = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT: {
        c.Kind = CellText;
        const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        c.Bytes = std::string_view(t ? t : "", size_t(sqlite3_value_bytes(v)));
        break;
    }
    case SQLITE_BLOB: {
        c.Kind = CellBlob;
        const char* b = static_cast<const char*>(sqlite3_value_blob(v));
        // SQLite returns a null pointer for a blob of zero length; the view gets a valid empty
        // address instead.
        c.Bytes = std::string_view(b ? b : "", size_t(sqlite3_value_bytes(v)));
        break;
    }
    default:
        break;
    }
    return c;
}

void Cursor::CellsAt(int first, int count, Cell* out) const
{
    // A server's answer has no SQLite mutex, and entering or leaving a null one does nothing. out
    // must have room for count cells.
    sqlite3_mutex* lock = Stmt ? sqlite3_db_mutex(sqlite3_db_handle(Stmt)) : nullptr;
    sqlite3_mutex_enter(lock); // the cells' own holds nest in it and cost no atomic operation
    for (int k = 0; k < count; ++k)
        out[k] = CellAt(first + k);
    sqlite3_mutex_leave(lock);
}

QVariant Cursor::Value(int i) const
{
    if (IsNull(i))
        return QVariant();
    switch (ColumnType(i)) {
    // Currency is read as a whole number, like the integer types.
    case FieldType::SmallInt: case FieldType::Integer: case FieldType::AutoInc: case FieldType::Currency:
        return QVariant(qlonglong(Int(i)));
    case FieldType::Float: case FieldType::Bcd: return Double(i);
    case FieldType::Date: return Date(i);
    case FieldType::Time: return Time(i);
    case FieldType::DateTime: return DateTime(i);
    case FieldType::Boolean: return Bool(i);
    case FieldType::Blob: case FieldType::Graphic: return Blob(i);
    case FieldType::String: case FieldType::Memo: return Text(i);
    default: break;
    }
    // Reached only for a type the switch above does not name; the kind of the value then decides.
    if (Res) {
        switch (PgKind[i]) {
        case PgNumeric: return PgIntegral(i) ? QVariant(qlonglong(Int(i))) : QVariant(Double(i));
        case CellInteger: return QVariant(qlonglong(Int(i)));
        case CellReal: return Double(i);
        case CellBlob: return Blob(i);
        default: return Text(i);
        }
    }
    switch (sqlite3_column_type(Stmt, i)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(Int(i)));
    case SQLITE_FLOAT: return Double(i);
    case SQLITE_BLOB: return Blob(i);
    default: return Text(i);
    }
}

unsigned Cursor::ServerType(int i) const { return PQftype(Res.Get(), PgColumn[i]); }

// Takes over a complete answer. names maps the server's column names to those to show; a name not
// in it stays as it is.
Cursor::Cursor(std::shared_ptr<PgServer> pg, PgRes answer, const QHash<QString, QString>& names, bool hideRowid)
    : Pg(std::move(pg)), Res(std::move(answer))
{
    PGresult* res = Res.Get();
    Rows = PQntuples(res);
    const int all = PQnfields(res);
    std::vector<int> shown;
    bool rowidSeen = false;
    for (int i = 0; i < all; ++i) {
        // Only a rowid that comes from a table is dropped; a computed column of that name stays.
        // From rowid, a, rowid, b the fields 0, 1, 3 are shown, or 1, 3 with hideRowid.
        const bool isRowid = qstrcmp(PQfname(res, i), "rowid") == 0 && PQftable(res, i) != InvalidOid;
        if (isRowid && (hideRowid || rowidSeen))
            continue;
        rowidSeen = rowidSeen || isRowid;
        shown.push_back(i);
    }
    Columns = int(shown.size());
    Types = std::make_unique<FieldType[]>(size_t(Columns));
    Sizes = std::make_unique<int[]>(size_t(Columns));
    Names = std::make_unique<QString[]>(size_t(Columns));
    PgColumn = std::make_unique<int[]>(size_t(Columns));
    PgKind = std::make_unique<uint8_t[]>(size_t(Columns));
    PgBytes = std::make_unique<QByteArray[]>(size_t(Columns));
    for (int k = 0; k < Columns; ++k) {
        const int i = shown[size_t(k)];
        // Callers count shown columns, libpq counts all of them; each later access to the answer
        // goes through this mapping.
        PgColumn[k] = i;
        const QString raw = QString::fromUtf8(PQfname(res, i));
        Names[k] = names.value(raw, raw);
        Types[k] = Pg->ColumnType(PQftable(res, i), PQftablecol(res, i), &Sizes[k], &Names[k]);
        // PgKind says how the value's text is to be read, apart from the field type in Types.
        switch (PQftype(res, i)) {
        case 20: case 21: case 23: case 26: PgKind[k] = CellInteger; break;
        case 700: case 701: PgKind[k] = CellReal; break;
        case 1700: PgKind[k] = PgNumeric; break;
        case 17: PgKind[k] = CellBlob; break;
        default: PgKind[k] = CellText;
        }
        if (Types[k] == FieldType::Unknown && PQftype(res, i) == 1082)
            Types[k] = FieldType::Date;
        if (Types[k] == FieldType::Unknown && PQftype(res, i) == 1114)
            Types[k] = FieldType::DateTime;
        if (Types[k] == FieldType::Unknown && PQftype(res, i) == 1083)
            Types[k] = FieldType::Time;
        // a column of no table (a union's, say) by the type the server gives it, as a file
        // types a union by its first part's columns
        if (Types[k] == FieldType::Unknown && PQftype(res, i) == 21)
            Types[k] = FieldType::SmallInt;
        if (Types[k] == FieldType::Unknown && (PQftype(res, i) == 1043 || PQftype(res, i) == 1042) && PQfmod(res, i) > 4) {
            Types[k] = FieldType::String;
            // The server's modifier is the declared length plus 4, so 24 gives size 20; a column
            // without a length has -1 and stays Unknown.
            Sizes[k] = PQfmod(res, i) - 4;
        }
    }
}

bool Cursor::PgHasColumnsOfNoTable() const
{
    for (int k = 0; Res && k < Columns; ++k)
        if (PQftable(Res.Get(), PgColumn[k]) == InvalidOid)
            return true;
    return false;
}

// first holds a table and column number for each field of the answer, counted as the server counts
// them, hidden ones included; table 0 means none. Only columns of no table are retyped, and names
// and PgKind stay as they were.
void Cursor::PgTypeAsFirstPart(const std::vector<std::pair<unsigned, int>>& first)
{
    for (int k = 0; Res && k < Columns; ++k) {
        const size_t i = size_t(PgColumn[k]);
        if (PQftable(Res.Get(), int(i)) != InvalidOid || i >= first.size() || first[i].first == 0)
            continue;
        int size = 0;
        const FieldType t = Pg->ColumnType(first[i].first, first[i].second, &size, nullptr);
        if (t != FieldType::Unknown) {
            Types[k] = t;
            Sizes[k] = size;
        }
    }
}

} // namespace engine
