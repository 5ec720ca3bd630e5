#pragma once
// A forward cursor over the answer of a statement. Columns are read by position, either
// as QVariant (typed by the column's field type) or through the typed getters, which
// allocate nothing except for text and blobs.
#include "platform/engine/PgRes.h"
#include "platform/engine/TableDef.h"
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QHash>
#include <QVariant>
#include <memory>
#include <vector>
#include <string_view>

struct sqlite3_stmt;

namespace engine {

class Connection;
class PgServer;

class Cursor {
public:
    Cursor() = default;
    Cursor(Cursor&& other) noexcept;
    Cursor& operator=(Cursor&& other) noexcept;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    ~Cursor();

    // Steps to the next row; false at the end (the cursor then holds no row).
    bool Next();
    bool IsOpen() const { return Stmt != nullptr || Res; }
    void Close();

    int ColumnCount() const { return Columns; }
    QString ColumnName(int i) const;
    int ColumnIndex(const QString& name) const; // case-insensitive; -1 when absent
    // The field type of the column's table field; for expressions the type of the value
    // in the current row (Unknown before the first row).
    FieldType ColumnType(int i) const;
    // The type of a table's field that keeps the column, whether or not the answer has rows:
    // the field's type; else on the server the statement's (a numeric without a fraction in
    // every row is an integer), on a file the current row's; Unknown when nothing tells.
    FieldType ResultType(int i) const;
    // Declared size of a string column (0 otherwise).
    int ColumnSize(int i) const;

    bool IsNull(int i) const;
    int64_t Int(int i) const;
    double Double(int i) const;
    bool Bool(int i) const;            // "T" (or a non-zero number) is true
    QString Text(int i) const;
    std::string_view TextUtf8(int i) const; // valid until the next step
    QByteArray Blob(int i) const;
    QDate Date(int i) const;
    QTime Time(int i) const;
    QDateTime DateTime(int i) const;
    // Typed by ColumnType: integers qint64 (currency raw ten-thousandths), Float/Bcd double,
    // dates QDate/QTime/QDateTime, Boolean bool, String/Memo QString, Blob QByteArray.
    QVariant Value(int i) const;

    // One cell as stored, read with one call (for loops over many rows; the connection is
    // used by one thread). Text and blob bytes stay valid until the next step.
    enum CellKind : uint8_t { CellNull, CellInteger, CellReal, CellText, CellBlob };
    struct Cell {
        CellKind Kind = CellNull;
        int64_t Integer = 0;
        double Real = 0;
        std::string_view Bytes;
    };
    Cell CellAt(int i) const;
    // The cells first .. first + count - 1 of the current row into out, read under one hold
    // of the connection's lock (not one per cell).
    void CellsAt(int first, int count, Cell* out) const;

    // The stored text forms of dates and times ("yyyy-MM-dd", "HH:mm:ss[.zzz]", both).
    static QDate DateOfText(std::string_view v);
    static QTime TimeOfText(std::string_view v);
    static QDateTime DateTimeOfText(std::string_view v);

    // An answer of the server storage; names: spelling of the statement's own column names
    // by lower-case name; hideRowid: the row ids of "*" are left out.
    Cursor(std::shared_ptr<PgServer> pg, PgRes res, const QHash<QString, QString>& names, bool hideRowid);
    // The columns of no table (a union's) typed by the first part's table columns, as a file
    // types a union: (table oid, column) per column of the answer, 0 where none.
    bool PgHasColumnsOfNoTable() const;
    void PgTypeAsFirstPart(const std::vector<std::pair<unsigned, int>>& first);
    // Of a server answer: the column's place among the server's columns and its type's oid.
    int ServerColumn(int i) const { return PgColumn[i]; }
    unsigned ServerType(int i) const;
    // A numeric column of no declared field, typed by its rows (ResultType).
    bool PgTypedByRows(int i) const { return Types[i] == FieldType::Unknown && PgKind && PgKind[i] == PgNumeric; }

private:
    friend class Connection;
    Cursor(std::shared_ptr<Connection> conn, sqlite3_stmt* stmt, bool cached);
    const char* PgValue(int i) const;
    int PgLength(int i) const;

    std::shared_ptr<Connection> Conn;
    sqlite3_stmt* Stmt = nullptr;
    bool Cached = false;
    int Columns = 0;
    std::unique_ptr<FieldType[]> Types;
    std::unique_ptr<int[]> Sizes;
    std::unique_ptr<QString[]> Names; // kept: the answer's columns outlive its last row
    // server answers: the whole answer, the current row, the answer's column of each column
    std::shared_ptr<PgServer> Pg;
    PgRes Res;
    int Row = -1;
    int Rows = 0;
    std::unique_ptr<int[]> PgColumn;
    std::unique_ptr<uint8_t[]> PgKind; // a CellKind, or PgNumeric
    static constexpr uint8_t PgNumeric = 16;
    bool PgIntegral(int i) const;
    bool PgIntegral(int i, int row) const;
    std::unique_ptr<QByteArray[]> PgBytes; // decoded bytea of the current row
};

} // namespace engine
