#include "platform/engine/PageScan.h"
#include "platform/engine/Connection.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SqlLexer.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QMap>
#include <algorithm>
#include <limits>
#include <mutex>
#include <tuple>
#include <sqlite3.h>
#include <sys/stat.h>

namespace engine {

const char* const SchemaCopyName = "Tables.schema";
const char* const ApartTablePrefix = "_vl_recovered_";
const char* const LeavesTablePrefix = "_vl_leaves_";

namespace {

const char* const FileIdName = "fileid";

quint64 ScBigEndian(const uchar* p, int n)
{
    quint64 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

void ScPutBigEndian(QByteArray& b, int at, quint64 v, int n)
{
    for (int i = 0; i < n; ++i)
        b[at + i] = char((v >> (8 * (n - 1 - i))) & 0xFF);
}

// A varint of the file format; the bytes it takes, 0 when it runs past end.
int ScGetVarint(const uchar* p, const uchar* end, quint64* v)
{
    quint64 x = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end)
            return 0;
        if (i == 8) {
            *v = (x << 8) | p[i];
            return 9;
        }
        x = (x << 7) | (p[i] & 0x7F);
        if (!(p[i] & 0x80)) {
            *v = x;
            return i + 1;
        }
    }
    return 0;
}

QByteArray ScVarint(quint64 v)
{
    if (v > 0x00FFFFFFFFFFFFFFull) {
        QByteArray out(9, char(0));
        out[8] = char(v & 0xFF);
        v >>= 8;
        for (int i = 7; i >= 0; --i, v >>= 7)
            out[i] = char((v & 0x7F) | 0x80);
        return out;
    }
    QByteArray rev;
    do {
        rev.prepend(char((v & 0x7F) | (rev.isEmpty() ? 0 : 0x80)));
        v >>= 7;
    } while (v);
    return rev;
}

enum : quint8 { IndexInterior = 0x02, TableInterior = 0x05, IndexLeaf = 0x0A, TableLeaf = 0x0D };

struct ScValue {
    enum Kind { Null, Int, Real, Text, Blob } K = Null;
    qint64 I = 0;
    QByteArray B; // text, blob, or the 8 bytes of a real
    bool operator==(const ScValue&) const = default;
};

struct ScCell {
    qint64 Rowid = 0;
    QList<ScValue> Values;
};

struct ScPageInfo {
    quint8 Type = 0; // 0: no b-tree page
    QList<quint32> Children;
    QList<qint64> Keys;  // table interior pages: the largest rowid below each child but the last
    QList<ScCell> Cells; // table leaves: the records that decode; index pages: the entries
};

class ScImage {
public:
    ScImage(const QByteArray& bytes, int pageSize, int reserved)
        : Bytes(bytes), Size(pageSize), Usable(pageSize - reserved), Count(quint32(bytes.size() / pageSize)), Named(Count)
    {
        // a file cut short: its pages still name the pages its header counts
        if (bytes.size() >= 100)
            Named = std::max(Count, quint32(ScBigEndian(reinterpret_cast<const uchar*>(bytes.constData()) + 28, 4)));
    }
    const QByteArray& Bytes;
    int Size;
    int Usable;
    quint32 Count;
    quint32 Named; // the pages a child pointer may name

    const uchar* At(quint32 n) const
    {
        return n >= 1 && n <= Count ? reinterpret_cast<const uchar*>(Bytes.constData()) + qint64(n - 1) * Size : nullptr;
    }

    // The b-tree page's header and cells; Type stays 0 when it is not a sound one.
    ScPageInfo Read(quint32 n, QSet<quint32>* overflow) const
    {
        ScPageInfo out;
        const uchar* p = At(n);
        if (!p)
            return out;
        const int h = n == 1 ? 100 : 0;
        const quint8 type = p[h];
        if (type != IndexInterior && type != TableInterior && type != IndexLeaf && type != TableLeaf)
            return out;
        const bool leaf = type == IndexLeaf || type == TableLeaf;
        const int head = h + (leaf ? 8 : 12);
        const int count = int(ScBigEndian(p + h + 3, 2));
        int content = int(ScBigEndian(p + h + 5, 2));
        if (content == 0)
            content = 65536;
        if (head + 2 * count > Usable || content > Usable || (count > 0 && content < head + 2 * count) || p[h + 7] > 60)
            return out;
        QList<int> cells;
        cells.reserve(count);
        for (int i = 0; i < count; ++i) {
            const int at = int(ScBigEndian(p + head + 2 * i, 2));
            if (at < content || at >= Usable)
                return out;
            cells << at;
        }
        if (!leaf) {
            for (int at : std::as_const(cells))
                out.Children << quint32(ScBigEndian(p + at, 4));
            out.Children << quint32(ScBigEndian(p + h + 8, 4));
            for (quint32 c : std::as_const(out.Children))
                if (c < 2 || c > Named || c == n)
                    return ScPageInfo();
        }
        if (type == TableInterior)
            for (int at : std::as_const(cells)) {
                quint64 key = 0;
                if (!ScGetVarint(p + at + 4, p + Usable, &key))
                    return ScPageInfo();
                out.Keys << qint64(key);
            }
        if (type != TableInterior)
            out.Cells.reserve(count);
        if (type != TableInterior)
            for (int at : std::as_const(cells)) {
                ScCell c;
                QSet<quint32> chain;
                if (ReadCell(p, type == IndexInterior ? at + 4 : at, type != TableLeaf, &c, &chain)) {
                    out.Cells << std::move(c);
                    *overflow += chain;
                }
            }
        out.Type = type;
        return out;
    }

private:
    // A cell's record; an index entry has no rowid of its own and keeps less on its page.
    bool ReadCell(const uchar* page, int at, bool index, ScCell* cell, QSet<quint32>* chain) const
    {
        const uchar* end = page + Usable;
        quint64 total = 0, rowid = 0;
        const int a = ScGetVarint(page + at, end, &total);
        const int b = a && !index ? ScGetVarint(page + at + a, end, &rowid) : 0;
        if (!a || (!index && !b) || total > quint64(1) << 30)
            return false;
        const quint64 u = quint64(Usable), x = index ? ((u - 12) * 64 / 255) - 23 : u - 35;
        quint64 local = total;
        if (total > x) {
            const quint64 m = ((u - 12) * 32 / 255) - 23, k = m + ((total - m) % (u - 4));
            local = k <= x ? k : m;
        }
        const uchar* data = page + at + a + b;
        if (data + local + (local < total ? 4 : 0) > end)
            return false;
        QByteArray payload(reinterpret_cast<const char*>(data), int(local));
        if (local < total) {
            quint32 next = quint32(ScBigEndian(data + local, 4));
            while (quint64(payload.size()) < total) {
                const uchar* o = At(next);
                if (!o || next == 1 || chain->contains(next))
                    return false;
                chain->insert(next);
                const int take = int(std::min<quint64>(u - 4, total - quint64(payload.size())));
                payload.append(reinterpret_cast<const char*>(o + 4), take);
                next = quint32(ScBigEndian(o, 4));
            }
        }
        cell->Rowid = qint64(rowid);
        return Decode(payload, &cell->Values);
    }

    static bool Decode(const QByteArray& payload, QList<ScValue>* out)
    {
        const uchar* p = reinterpret_cast<const uchar*>(payload.constData());
        const uchar* end = p + payload.size();
        quint64 headSize = 0;
        int used = ScGetVarint(p, end, &headSize);
        if (!used || headSize > quint64(payload.size()) || headSize < quint64(used))
            return false;
        QList<quint64> types;
        types.reserve(qsizetype(headSize) - used);
        for (const uchar* t = p + used; t < p + headSize;) {
            quint64 type = 0;
            const int n = ScGetVarint(t, p + headSize, &type);
            if (!n || type == 10 || type == 11)
                return false;
            types << type;
            t += n;
        }
        const uchar* v = p + headSize;
        out->reserve(types.size());
        for (quint64 type : std::as_const(types)) {
            static const int IntBytes[] = {0, 1, 2, 3, 4, 6, 8};
            ScValue val;
            qint64 len = 0;
            if (type >= 1 && type <= 6) {
                len = IntBytes[type];
                val.K = ScValue::Int;
            } else if (type == 7) {
                len = 8;
                val.K = ScValue::Real;
            } else if (type == 8 || type == 9) {
                val.K = ScValue::Int;
                val.I = type == 9;
            } else if (type >= 12) {
                len = qint64((type - 12) / 2);
                val.K = type % 2 ? ScValue::Text : ScValue::Blob;
            }
            if (v + len > end)
                return false;
            if (val.K == ScValue::Int && len) {
                quint64 x = ScBigEndian(v, int(len));
                if (v[0] & 0x80) // sign extension
                    x |= ~quint64(0) << (8 * len);
                val.I = qint64(x);
            } else if (val.K == ScValue::Real || val.K == ScValue::Text || val.K == ScValue::Blob) {
                val.B = QByteArray(reinterpret_cast<const char*>(v), int(len));
            }
            v += len;
            out->append(std::move(val));
        }
        return v == end;
    }
};

// A column of a layout: its affinity as SQLite derives it from the declared type.
struct ScColumn {
    QString Name;
    QString Decl;
    enum Affinity { Integer, Text, Blob, Real, Numeric } A = Blob;
    bool RowidAlias = false;
};

ScColumn::Affinity ScAffinityOf(const QString& decl)
{
    const QString d = decl.toUpper();
    if (d.contains(QLatin1String("INT")))
        return ScColumn::Integer;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) || d.contains(QLatin1String("TEXT")))
        return ScColumn::Text;
    if (d.isEmpty() || d.contains(QLatin1String("BLOB")))
        return ScColumn::Blob;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
        return ScColumn::Real;
    return ScColumn::Numeric;
}

// An index of a layout: the columns its entries hold before the rowid.
struct ScIndex {
    QString Name;
    QList<int> Columns;
};

struct ScLayout {
    QString Name;
    QList<ScColumn> Columns;
    QList<ScIndex> Indexes;
    bool WithoutRowid = false;
    quint32 Root = 0;             // from a surviving schema entry or the schema's copy
    bool Whole = false;
    QList<std::pair<qint64, qint64>> Holes; // rowids of its tree under pages that are lost
    QSet<qint64> Rowids;                    // of the rows its tree holds
};

// How well records fit a layout: -1 when one does not, else the values of the exact kind. A
// record written before columns were added has fewer values.
int ScFit(const ScLayout& l, const QList<const ScCell*>& sample)
{
    int score = 0;
    for (const ScCell* c : sample) {
        if (c->Values.size() > l.Columns.size())
            return -1;
        for (int i = 0; i < c->Values.size(); ++i) {
            const ScValue& v = c->Values[i];
            const ScColumn& col = l.Columns[i];
            if (col.RowidAlias) {
                if (v.K != ScValue::Null)
                    return -1;
                ++score;
                continue;
            }
            if (v.K == ScValue::Null)
                continue;
            switch (col.A) {
            case ScColumn::Integer:
            case ScColumn::Real:
                if (v.K == ScValue::Text || v.K == ScValue::Blob)
                    return -1;
                score += (col.A == ScColumn::Integer) == (v.K == ScValue::Int);
                break;
            case ScColumn::Text:
                if (v.K != ScValue::Text)
                    return -1;
                ++score;
                break;
            default:
                break;
            }
        }
    }
    return score;
}

bool ScIsSchemaRow(const ScCell& c)
{
    if (c.Values.size() != 5 || c.Values[0].K != ScValue::Text || c.Values[1].K != ScValue::Text || c.Values[3].K != ScValue::Int)
        return false;
    const QByteArray& t = c.Values[0].B;
    return t == "table" || t == "index" || t == "trigger" || t == "view";
}

QString ScText(const ScValue& v) { return QString::fromUtf8(v.B); }

// The layouts the copy may list: the entries of the schema first, then the engine's own
// tables, each checked by SQLite on a scratch database, with the indexes of indexSql.
QList<ScLayout> ScLayouts(const QList<std::pair<QString, QString>>& entries, const QStringList& indexSql)
{
    sqlite3* mem = nullptr;
    sqlite3_open_v2(":memory:", &mem, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY, nullptr);
    RegisterEngineFunctions(mem, nullptr);
    QStringList made;
    const auto create = [&](const QString& name, const QString& sql) {
        if (made.contains(name, Qt::CaseInsensitive) || name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            return;
        if (RunSchemaStatement(mem, sql) == SQLITE_OK)
            made << name;
    };
    // the tables and the indexes each in one transaction (a statement that fails is undone alone)
    sqlite3_exec(mem, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& [name, sql] : entries)
        create(name, sql);
    sqlite3_exec(mem, "COMMIT", nullptr, nullptr, nullptr);
    // The engine's own tables, so that their trees are never taken for a table of the data.
    InitCatalog(mem);
    sqlite3_exec(mem, "CREATE TABLE IF NOT EXISTS _vl_rejected(seq INTEGER PRIMARY KEY, tbl TEXT NOT NULL, rid INTEGER,"
                      " rowkey TEXT, reason TEXT, data TEXT)", nullptr, nullptr, nullptr);
    for (const char* own : {"_vl_tables", "_vl_undo", "_vl_locks", "_vl_use", "_vl_meta", "_vl_rejected"})
        made << QString::fromLatin1(own);
    // The sequences of the keys that count up: their tree is known, not copied.
    sqlite3_exec(mem, "CREATE TABLE IF NOT EXISTS _vl_seq_probe(id INTEGER PRIMARY KEY AUTOINCREMENT)", nullptr, nullptr, nullptr);
    made << QStringLiteral("sqlite_sequence");
    made.removeDuplicates();
    sqlite3_exec(mem, "BEGIN", nullptr, nullptr, nullptr);
    for (const QString& sql : indexSql)
        RunSchemaStatement(mem, sql);
    sqlite3_exec(mem, "COMMIT", nullptr, nullptr, nullptr);
    // the statements of the look at each table, made once
    sqlite3_stmt* tableSql = nullptr;
    sqlite3_stmt* columns = nullptr;
    sqlite3_stmt* indexColumns = nullptr;
    sqlite3_prepare_v2(mem, "SELECT sql FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE", -1, &tableSql, nullptr);
    sqlite3_prepare_v2(mem, "SELECT name, type, pk, (SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0)"
                            " FROM pragma_table_info(?1) ORDER BY cid", -1, &columns, nullptr);
    sqlite3_prepare_v2(mem, "SELECT l.name, i.cid FROM pragma_index_list(?1) l, pragma_index_info(l.name) i"
                            " WHERE l.partial = 0 ORDER BY l.name, i.seqno", -1, &indexColumns, nullptr);
    QList<ScLayout> out;
    for (const QString& name : std::as_const(made)) {
        ScLayout l;
        l.Name = name;
        const QByteArray n = name.toUtf8();
        sqlite3_stmt* s = tableSql;
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(s) == SQLITE_ROW)
            l.WithoutRowid = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)))
                                 .contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive);
        sqlite3_reset(s);
        s = columns;
        sqlite3_bind_text(s, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW) {
            ScColumn c;
            c.Name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            c.Decl = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
            c.A = ScAffinityOf(c.Decl);
            c.RowidAlias = !l.WithoutRowid && sqlite3_column_int(s, 2) == 1 && sqlite3_column_int(s, 3) == 1
                           && c.Decl.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            l.Columns << c;
        }
        sqlite3_reset(s);
        s = indexColumns;
        sqlite3_bind_text(s, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        QSet<QString> byExpression;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const QString index = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            if (l.Indexes.isEmpty() || l.Indexes.last().Name != index)
                l.Indexes << ScIndex{index, {}};
            const int cid = sqlite3_column_int(s, 1);
            l.Indexes.last().Columns << cid;
            if (cid < 0 || cid >= l.Columns.size())
                byExpression << index;
        }
        sqlite3_reset(s);
        l.Indexes.removeIf([&](const ScIndex& i) { return byExpression.contains(i.Name); });
        if (!l.Columns.isEmpty())
            out << l;
    }
    for (sqlite3_stmt* s : {tableSql, columns, indexColumns})
        sqlite3_finalize(s);
    sqlite3_close_v2(mem);
    return out;
}

// ScLayouts of the schema looked at last, kept for the process: the files of a directory set
// (every year's) and a file repaired again list the same statements, and the scratch database
// costs a statement and a read of its schema for each of them.
QList<ScLayout> ScLayoutsOnce(const QList<std::pair<QString, QString>>& entries, const QStringList& indexSql)
{
    struct Last {
        std::mutex M;
        QList<std::pair<QString, QString>> Entries;
        QStringList IndexSql;
        QList<ScLayout> Layouts;
        bool Made = false;
    };
    static Last* last = new Last; // never destroyed: a repair may run during the exit
    {
        std::lock_guard<std::mutex> l(last->M);
        if (last->Made && last->Entries == entries && last->IndexSql == indexSql)
            return last->Layouts;
    }
    QList<ScLayout> made = ScLayouts(entries, indexSql);
    std::lock_guard<std::mutex> l(last->M);
    last->Entries = entries;
    last->IndexSql = indexSql;
    last->Layouts = made;
    last->Made = true;
    return made;
}

// The CREATE statement of a table of the copy: the columns with their declared types, the
// rowid alias as such; nothing else is needed to read the rows.
QString ScReadingSql(const QString& name, const ScLayout& l)
{
    QStringList cols;
    for (const ScColumn& c : l.Columns)
        cols << QuoteIdent(c.Name) + (c.RowidAlias ? QStringLiteral(" INTEGER PRIMARY KEY") : ' ' + c.Decl);
    if (l.WithoutRowid) {
        // the key of a table without rowid is the first column of the engine's (none of the
        // copied ones needs another)
        return QString();
    }
    return QStringLiteral("CREATE TABLE %1(%2)").arg(QuoteIdent(name), cols.join(','));
}

QByteArray ScRecord(const QList<QByteArray>& texts, quint32 root)
{
    QByteArray types, body;
    for (int i = 0; i < 5; ++i) {
        if (i == 3) {
            types += ScVarint(4);
            QByteArray b(4, char(0));
            ScPutBigEndian(b, 0, root, 4);
            body += b;
            continue;
        }
        const QByteArray& t = texts[i < 3 ? i : 3];
        types += ScVarint(quint64(t.size()) * 2 + 13);
        body += t;
    }
    int head = int(types.size()) + 1;
    while (ScVarint(quint64(head)).size() + types.size() != head)
        head = int(ScVarint(quint64(head)).size() + types.size());
    return ScVarint(quint64(head)) + types + body;
}

struct ScScan {
    QByteArray Bytes;
    int PageSize = 0;
    int Reserved = 0;
    QMap<quint32, ScPageInfo> Pages; // sound b-tree pages
    QSet<quint32> Overflow;
    int Sound = 0;
    // Every page of the free list is known: the header's count of them is found on its pages.
    bool FreeListWhole = false;
};

ScScan ScScanWith(const QByteArray& bytes, int pageSize, int reserved)
{
    ScScan s;
    s.PageSize = pageSize;
    s.Reserved = reserved;
    const ScImage img(bytes, pageSize, reserved);
    // Pages of the free list keep what they held: they are left out.
    QSet<quint32> freePages;
    if (bytes.size() >= 100) {
        const uchar* h = reinterpret_cast<const uchar*>(bytes.constData());
        quint32 trunk = quint32(ScBigEndian(h + 32, 4));
        while (const uchar* t = img.At(trunk)) {
            if (freePages.contains(trunk))
                break;
            freePages << trunk;
            const quint32 n = quint32(ScBigEndian(t + 4, 4));
            if (n > quint32(img.Usable / 4 - 2))
                break; // not a trunk page: the header is damaged
            for (quint32 i = 0; i < n && 8 + 4 * i + 4 <= quint32(img.Usable); ++i)
                freePages << quint32(ScBigEndian(t + 8 + 4 * i, 4));
            trunk = quint32(ScBigEndian(t, 4));
        }
        s.FreeListWhole = trunk == 0 && quint64(freePages.size()) == ScBigEndian(h + 36, 4);
    }
    for (quint32 n = 1; n <= img.Count; ++n) {
        if (freePages.contains(n))
            continue;
        ScPageInfo p = img.Read(n, &s.Overflow);
        if (p.Type)
            s.Pages.insert(n, p);
    }
    for (quint32 n : std::as_const(s.Overflow))
        s.Pages.remove(n);
    s.Sound = int(s.Pages.size());
    return s;
}

// The scan of the page size that finds the most sound b-tree pages.
ScScan ScBestScan(const QByteArray& bytes)
{
    const uchar* head = reinterpret_cast<const uchar*>(bytes.constData());
    int headerSize = int(ScBigEndian(head + 16, 2));
    if (headerSize == 1)
        headerSize = 65536;
    const int reserved = head[20] <= 64 ? head[20] : 0;
    ScScan s;
    QList<int> tried;
    for (int size : {headerSize, 4096, 1024, 2048, 8192, 16384, 32768, 65536, 512}) {
        if (size < 512 || size > 65536 || (size & (size - 1)) || bytes.size() < size || tried.contains(size))
            continue; // the header's own size is among the others
        tried << size;
        ScScan t = ScScanWith(bytes, size, reserved);
        if (t.Sound > s.Sound)
            s = std::move(t);
    }
    return s;
}

} // namespace

bool HasTablePages(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.size() < 512)
        return false;
    const ScScan s = ScBestScan(in.readAll());
    for (const ScPageInfo& p : s.Pages)
        if (p.Type == TableLeaf && !p.Cells.isEmpty())
            return true;
    return false;
}

namespace {

// A tree of sound pages from its root: its pages and records, and where pages of it are lost,
// the rowids they held (a table's tree; an index's gives its entries only).
struct ScTree {
    QList<quint32> Pages;
    QList<const ScCell*> Cells;
    QList<std::pair<qint64, qint64>> Holes;
    bool Whole = true;
};

constexpr qint64 ScLowest = std::numeric_limits<qint64>::min();
constexpr qint64 ScHighest = std::numeric_limits<qint64>::max();

ScTree ScWalk(const ScScan& s, quint32 root, const QSet<quint32>& claimed)
{
    struct Step {
        quint32 Page;
        qint64 Low, High;
    };
    ScTree t;
    QList<Step> todo{{root, ScLowest, ScHighest}};
    QSet<quint32> seen;
    while (!todo.isEmpty()) {
        const Step at = todo.takeLast();
        const auto p = s.Pages.constFind(at.Page);
        if (seen.contains(at.Page) || claimed.contains(at.Page) || p == s.Pages.cend()) {
            t.Whole = false;
            t.Holes << std::pair{at.Low, at.High};
            continue;
        }
        seen << at.Page;
        t.Pages << at.Page;
        for (int i = 0; i < p->Children.size(); ++i) {
            qint64 low = at.Low, high = at.High;
            if (p->Type == TableInterior) {
                if (i > 0)
                    low = p->Keys[i - 1] < ScHighest ? p->Keys[i - 1] + 1 : ScHighest;
                if (i < p->Keys.size())
                    high = p->Keys[i];
            }
            todo << Step{p->Children[i], low, high};
        }
        for (const ScCell& c : p->Cells)
            t.Cells << &c;
    }
    return t;
}

// The entries of the index trees, by the rowid each names, read once per index.
class ScIndexEntries {
public:
    struct Entries {
        QHash<qint64, const ScCell*> ByRowid;
        bool Found = false; // its root is a sound index page
        bool Whole = false;
    };
    ScIndexEntries(const ScScan& s, const QHash<QString, quint32>& roots) : S(s), Roots(roots) {}
    const Entries& Of(const QString& index)
    {
        const QString key = index.toLower();
        if (const auto it = Read.constFind(key); it != Read.cend())
            return *it;
        Entries& e = Read[key];
        const auto root = S.Pages.constFind(Roots.value(key));
        if (root == S.Pages.cend() || (root->Type != IndexLeaf && root->Type != IndexInterior))
            return e;
        const ScTree t = ScWalk(S, root.key(), {});
        e.Found = true;
        e.Whole = t.Whole;
        for (const ScCell* c : t.Cells)
            if (!c->Values.isEmpty() && c->Values.last().K == ScValue::Int)
                e.ByRowid.insert(c->Values.last().I, c);
        return e;
    }

private:
    const ScScan& S;
    const QHash<QString, quint32>& Roots;
    QHash<QString, Entries> Read;
};

// What a table's own indexes say of rows read from a tree: they confirm the rows when the rows
// stand in them with the same values, and contradict them when a row is not there as it is.
enum class ScEvidence { None, Confirms, Contradicts };

ScEvidence ScEvidenceOf(const ScLayout& l, const QList<const ScCell*>& rows, ScIndexEntries& indexes)
{
    int matches = 0;
    for (const ScIndex& i : l.Indexes) {
        const ScIndexEntries::Entries& e = indexes.Of(i.Name);
        if (!e.Found)
            continue;
        for (const ScCell* r : rows) {
            const ScCell* x = e.ByRowid.value(r->Rowid);
            if (!x) {
                if (e.Whole)
                    return ScEvidence::Contradicts;
                continue; // on a page of the index that is lost
            }
            if (x->Values.size() != i.Columns.size() + 1)
                return ScEvidence::Contradicts;
            for (int k = 0; k < i.Columns.size(); ++k) {
                const int c = i.Columns[k];
                const ScValue& v = x->Values[k];
                if (l.Columns[c].RowidAlias) {
                    if (v.K != ScValue::Int || v.I != r->Rowid)
                        return ScEvidence::Contradicts;
                } else if (c < r->Values.size() && !(r->Values[c] == v)) {
                    return ScEvidence::Contradicts;
                } // a column added after the row was written holds its default
            }
            ++matches;
        }
    }
    return matches ? ScEvidence::Confirms : ScEvidence::None;
}

// The copy of the file with a schema made anew from its pages (schemaReads false), or with a
// schema of the leaves its tables' trees no longer reach alone (schemaReads true).
MendedSchema ScMend(const QString& file, const QString& copy, bool schemaReads)
{
    MendedSchema out;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly) || in.size() < 1024)
        return out;
    const QByteArray bytes = in.readAll();
    const uchar* head = reinterpret_cast<const uchar*>(bytes.constData());
    ScScan s = ScBestScan(bytes);
    if (!s.Sound)
        return out;

    // The schema's own pages, and the table and index entries that survive on them: in a
    // schema that reads, its tree; else every page that holds schema rows alone.
    QSet<quint32> schemaPages;
    if (schemaReads) {
        const ScTree t = ScWalk(s, 1, {});
        if (!t.Whole)
            return out;
        schemaPages = QSet<quint32>(t.Pages.cbegin(), t.Pages.cend());
    } else {
        for (auto it = s.Pages.cbegin(); it != s.Pages.cend(); ++it)
            if (it->Type == TableLeaf && !it->Cells.isEmpty() && std::all_of(it->Cells.cbegin(), it->Cells.cend(), ScIsSchemaRow))
                schemaPages << it.key();
    }
    QList<std::pair<QString, QString>> entries;
    QHash<QString, quint32> roots, indexRoots;
    QHash<QString, QString> indexSql;
    for (quint32 page : std::as_const(schemaPages))
        for (const ScCell& c : s.Pages.value(page).Cells) {
            if (!ScIsSchemaRow(c))
                continue;
            const QString name = ScText(c.Values[1]);
            if (c.Values[0].B == "table" && c.Values[4].K == ScValue::Text) {
                entries << std::pair{name, ScText(c.Values[4])};
                roots.insert(name.toLower(), quint32(c.Values[3].I));
            } else if (c.Values[0].B == "index") {
                indexRoots.insert(name.toLower(), quint32(c.Values[3].I));
                if (c.Values[4].K == ScValue::Text)
                    indexSql.insert(name.toLower(), ScText(c.Values[4]));
            }
        }
    // The copy of the schema kept beside the file names the trees whose entries are lost, when
    // it is this file's: the file's own mark in _vl_meta and every surviving entry agree with it.
    const SchemaCopy side = schemaReads ? SchemaCopy() : ReadSchemaCopy(file);
    QHash<QString, quint32> sideRoots;
    QHash<QString, const SchemaCopyEntry*> sideEntry;
    for (const SchemaCopyEntry& e : side.Entries)
        if (e.Type == QLatin1String("table")) {
            sideRoots.insert(e.Name.toLower(), e.Root);
            sideEntry.insert(e.Name.toLower(), &e);
        }
    // A mark that differs: the copy is another file's. Without the mark (its page lost), most
    // surviving entries must agree with the copy; an entry of its own may be what the damage hit.
    bool sideHolds = !sideRoots.isEmpty(), marked = false;
    if (const auto meta = s.Pages.constFind(sideRoots.value(QStringLiteral("_vl_meta"))); sideHolds && meta != s.Pages.cend())
        for (const ScCell& c : meta->Cells)
            if (c.Values.size() == 2 && c.Values[0].K == ScValue::Text && c.Values[0].B == FileIdName) {
                marked = c.Values[1].K == ScValue::Text && ScText(c.Values[1]) == side.FileId;
                sideHolds = marked;
            }
    int agree = 0, differ = 0;
    for (auto it = roots.cbegin(); it != roots.cend(); ++it)
        if (sideRoots.contains(it.key()))
            ++(sideRoots.value(it.key()) == it.value() ? agree : differ);
    sideHolds = sideHolds && (marked || agree > 2 * differ);
    // The copy's statements are whole where an entry may be hit; where an entry and the copy
    // differ on the root, the copy's is tried first.
    QSet<QString> fromCopy;
    QHash<QString, quint32> otherRoots;
    if (sideHolds) {
        for (auto r = sideRoots.cbegin(); r != sideRoots.cend(); ++r) {
            if (schemaPages.contains(r.value()))
                continue;
            const SchemaCopyEntry& e = *sideEntry.value(r.key());
            entries.removeIf([&](const std::pair<QString, QString>& x) { return x.first.compare(e.Name, Qt::CaseInsensitive) == 0; });
            if (!r.key().startsWith(QLatin1String("sqlite_")))
                entries << std::pair{e.Name, e.Sql};
            if (roots.contains(r.key()) && roots.value(r.key()) == r.value())
                continue;
            if (roots.contains(r.key()))
                otherRoots.insert(r.key(), roots.value(r.key()));
            roots.insert(r.key(), r.value());
            fromCopy << r.key();
        }
        for (const SchemaCopyEntry& e : side.Entries)
            if (e.Type == QLatin1String("index") && !indexRoots.contains(e.Name.toLower())) {
                indexRoots.insert(e.Name.toLower(), e.Root);
                if (!e.Sql.isEmpty())
                    indexSql.insert(e.Name.toLower(), e.Sql);
            }
    }
    QList<ScLayout> layouts = ScLayoutsOnce(entries, indexSql.values());
    ScIndexEntries indexes(s, indexRoots);

    QHash<quint32, quint32> parent;
    for (auto it = s.Pages.cbegin(); it != s.Pages.cend(); ++it)
        for (quint32 c : it->Children)
            if (s.Pages.contains(c))
                parent.insert(c, it.key());
    QSet<quint32> claimed{1};
    claimed += schemaPages;
    for (ScLayout& l : layouts) {
        const QString name = l.Name.toLower();
        QList<quint32> candidates{roots.value(name)};
        if (otherRoots.contains(name))
            candidates << otherRoots.value(name);
        for (quint32 root : std::as_const(candidates)) {
            const auto p = s.Pages.constFind(root);
            const quint8 type = p == s.Pages.cend() ? 0 : p->Type;
            // a root the copy gives is the top of a tree: no sound page names it as its child
            if (claimed.contains(root) || (fromCopy.contains(name) && parent.contains(root))
                || (type != (l.WithoutRowid ? IndexLeaf : TableLeaf) && type != (l.WithoutRowid ? IndexInterior : TableInterior)))
                continue;
            const ScTree t = ScWalk(s, root, claimed);
            // A root the copy gives must hold this table's own rows: records of its layout that
            // its indexes do not contradict, and, where the copy does not prove itself, confirm.
            if (fromCopy.contains(name) && !l.WithoutRowid && !t.Cells.isEmpty()) {
                const ScEvidence e = ScFit(l, t.Cells) < 0 ? ScEvidence::Contradicts : ScEvidenceOf(l, t.Cells, indexes);
                if (e == ScEvidence::Contradicts || (!side.Proven && e != ScEvidence::Confirms))
                    continue;
            }
            claimed += QSet<quint32>(t.Pages.cbegin(), t.Pages.cend());
            l.Root = root;
            l.Whole = t.Whole;
            l.Holes = t.Holes;
            for (const ScCell* c : t.Cells)
                l.Rowids << c->Rowid;
            break;
        }
    }
    // The tables of the file whose trees lost pages: the trees found nowhere else may be theirs.
    QList<ScLayout*> broken;
    for (ScLayout& l : layouts)
        if (!l.WithoutRowid && !l.Name.startsWith(QLatin1String("sqlite_")) && roots.contains(l.Name.toLower())
            && (!l.Root || !l.Whole)) {
            if (!l.Root)
                l.Holes = {{ScLowest, ScHighest}};
            broken << &l;
        }
    // Every other tree: leaves a table's tree no longer reaches go back to that table, when its
    // indexes confirm the rows, or when the schema reads whole and the table is the one whose
    // lost pages they fit. A tree no table can be told for so is kept apart whole, in a table of
    // its own: its records may fit a layout, but fitting tells no table for certain. With no
    // tree broken in a schema that reads, such pages are pages of a free list whose own page
    // is lost.
    QList<std::pair<QString, quint32>> apart; // name, root
    QList<int> apartColumns;
    QList<std::tuple<QString, quint32, const ScLayout*>> lostLeaves; // name, root, table
    const auto freeName = [&roots](const char* prefix) {
        QString name;
        for (int n = 1; name.isEmpty() || roots.contains(name); ++n)
            name = QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(n);
        roots.insert(name, 0);
        return name;
    };
    // Where pages of the free list may be among them (the list's own pages lost), a tree is
    // a table's only as its indexes confirm it.
    const bool byElimination = schemaReads && s.FreeListWhole;
    struct Orphan {
        quint32 Root;
        QSet<qint64> Rowids;
        int Columns = 0;
        ScLayout* Owner = nullptr;
    };
    QList<Orphan> orphans;
    for (auto it = s.Pages.cbegin(); it != s.Pages.cend(); ++it) {
        if ((it->Type != TableLeaf && it->Type != TableInterior) || claimed.contains(it.key()) || parent.contains(it.key()))
            continue;
        const ScTree t = ScWalk(s, it.key(), claimed);
        claimed += QSet<quint32>(t.Pages.cbegin(), t.Pages.cend());
        if (t.Cells.isEmpty())
            continue;
        Orphan& o = orphans.emplace_back(Orphan{it.key(), {}});
        qint64 low = ScHighest, high = ScLowest;
        for (const ScCell* c : t.Cells) {
            low = std::min(low, c->Rowid);
            high = std::max(high, c->Rowid);
            o.Columns = std::max(o.Columns, int(c->Values.size()));
            o.Rowids << c->Rowid;
        }
        QList<ScLayout*> fit, confirmed;
        for (ScLayout* l : std::as_const(broken)) {
            if (std::none_of(l->Holes.cbegin(), l->Holes.cend(), [&](const auto& h) { return h.first <= low && high <= h.second; })
                || ScFit(*l, t.Cells) < 0)
                continue;
            const ScEvidence e = ScEvidenceOf(*l, t.Cells, indexes);
            if (e == ScEvidence::Contradicts)
                continue;
            fit << l;
            if (e == ScEvidence::Confirms)
                confirmed << l;
        }
        o.Owner = confirmed.size() == 1                                  ? confirmed.first()
                  : confirmed.isEmpty() && fit.size() == 1 && byElimination ? fit.first()
                                                                            : nullptr;
    }
    // Two trees of one table never hold the same row: where they do, one is an older copy of
    // its pages, and neither can be told for the table.
    QList<int> overlapping;
    for (int i = 0; i < orphans.size(); ++i) {
        const Orphan& o = orphans[i];
        bool overlaps = o.Owner && o.Owner->Rowids.intersects(o.Rowids);
        for (int j = 0; o.Owner && j < orphans.size(); ++j)
            overlaps = overlaps || (j != i && orphans[j].Owner == o.Owner && orphans[j].Rowids.intersects(o.Rowids));
        if (overlaps)
            overlapping << i;
    }
    for (int i : std::as_const(overlapping))
        orphans[i].Owner = nullptr;
    for (const Orphan& o : std::as_const(orphans)) {
        if (o.Owner && !o.Owner->Root && !schemaReads) {
            o.Owner->Root = o.Root;
        } else if (o.Owner) {
            const QString name = freeName(LeavesTablePrefix);
            lostLeaves << std::tuple{name, o.Root, o.Owner};
            out.Leaves[o.Owner->Name.toLower()] << name;
        } else if (!schemaReads || !broken.isEmpty()) {
            apart << std::pair{freeName(ApartTablePrefix), o.Root};
            apartColumns << o.Columns;
        }
    }

    // The copy: the pages as they are, with page 1 a new root of the schema over leaves
    // appended at the end.
    const ScImage img(bytes, s.PageSize, s.Reserved);
    QList<QByteArray> records;
    for (const ScLayout& l : layouts) {
        if (schemaReads || l.Name.startsWith(QLatin1String("sqlite_")) || !l.Root)
            continue;
        QString sql = ScReadingSql(l.Name, l);
        if (l.WithoutRowid)
            for (const auto& e : std::as_const(entries))
                if (e.first.compare(l.Name, Qt::CaseInsensitive) == 0)
                    sql = e.second;
        if (sql.isEmpty())
            continue;
        records << ScRecord({QByteArrayLiteral("table"), l.Name.toUtf8(), l.Name.toUtf8(), sql.toUtf8()}, l.Root);
        if (l.Whole)
            out.Whole << l.Name.toLower();
    }
    for (const auto& [name, root, l] : std::as_const(lostLeaves)) {
        const QByteArray n = name.toUtf8();
        records << ScRecord({QByteArrayLiteral("table"), n, n, ScReadingSql(name, *l).toUtf8()}, root);
    }
    for (int i = 0; i < apart.size(); ++i) {
        QStringList cols;
        for (int c = 1; c <= apartColumns[i]; ++c)
            cols << QStringLiteral("c%1").arg(c);
        const QByteArray name = apart[i].first.toUtf8();
        records << ScRecord({QByteArrayLiteral("table"), name, name, "CREATE TABLE " + name + "(" + cols.join(',').toUtf8() + ")"},
                            apart[i].second);
        out.Apart << apart[i].first;
    }
    if (records.isEmpty())
        return out;
    const int u = img.Usable;
    QByteArray tail;
    quint32 next = img.Count + 1;
    const auto newPage = [&]() -> char* {
        tail.append(QByteArray(s.PageSize, char(0)));
        ++next;
        return tail.data() + tail.size() - s.PageSize;
    };
    // The cells, with what does not fit on a page in overflow pages of its own.
    QList<QByteArray> cells;
    for (int i = 0; i < records.size(); ++i) {
        const QByteArray& r = records[i];
        const quint64 total = quint64(r.size()), x = quint64(u) - 35;
        quint64 local = total;
        if (total > x) {
            const quint64 m = ((quint64(u) - 12) * 32 / 255) - 23, k = m + ((total - m) % (quint64(u) - 4));
            local = k <= x ? k : m;
        }
        QByteArray cell = ScVarint(total) + ScVarint(quint64(i + 1)) + r.left(int(local));
        if (local < total) {
            QByteArray link(4, char(0));
            ScPutBigEndian(link, 0, next, 4);
            cell += link;
            for (int at = int(local); at < r.size(); at += u - 4) {
                const quint32 self = next;
                char* p = newPage();
                const bool last = at + u - 4 >= r.size();
                QByteArray n(4, char(0));
                ScPutBigEndian(n, 0, last ? 0 : self + 1, 4);
                memcpy(p, n.constData(), 4);
                memcpy(p + 4, r.constData() + at, size_t(std::min<int>(u - 4, int(r.size()) - at)));
            }
        }
        cells << cell;
    }
    QList<std::pair<quint32, qint64>> leaves; // page, last rowid
    for (int i = 0; i < cells.size();) {
        const quint32 self = next;
        char* p = newPage();
        int end = u, count = 0;
        while (i < cells.size() && 8 + 2 * (count + 1) + (u - end) + cells[i].size() <= u) {
            end -= int(cells[i].size());
            memcpy(p + end, cells[i].constData(), size_t(cells[i].size()));
            p[8 + 2 * count] = char(end >> 8);
            p[9 + 2 * count] = char(end & 0xFF);
            ++count;
            ++i;
        }
        p[0] = char(TableLeaf);
        p[3] = char(count >> 8);
        p[4] = char(count & 0xFF);
        p[5] = char((end >> 8) & 0xFF);
        p[6] = char(end & 0xFF);
        leaves << std::pair{self, qint64(i)};
    }
    QByteArray first(s.PageSize, char(0));
    memcpy(first.data(), "SQLite format 3", 16);
    ScPutBigEndian(first, 16, s.PageSize == 65536 ? 1 : quint64(s.PageSize), 2);
    first[18] = 1; // rollback journal: no log is looked for
    first[19] = 1;
    first[20] = char(s.Reserved);
    first[21] = 64;
    first[22] = 32;
    first[23] = 32;
    ScPutBigEndian(first, 24, 1, 4);
    ScPutBigEndian(first, 28, next - 1, 4);
    ScPutBigEndian(first, 40, 1, 4);
    ScPutBigEndian(first, 44, 4, 4);
    ScPutBigEndian(first, 56, head[56] >= 1 && head[56] <= 3 ? head[56] : 1, 4);
    ScPutBigEndian(first, 92, 1, 4);
    ScPutBigEndian(first, 96, SQLITE_VERSION_NUMBER, 4);
    {
        int end = u;
        const int n = int(leaves.size()) - 1;
        for (int i = 0; i < n; ++i) {
            QByteArray cell(4, char(0));
            ScPutBigEndian(cell, 0, leaves[i].first, 4);
            cell += ScVarint(quint64(leaves[i].second));
            end -= int(cell.size());
            if (112 + 2 * (i + 1) > end)
                return out; // more schema than one root page holds
            memcpy(first.data() + end, cell.constData(), size_t(cell.size()));
            first[112 + 2 * i] = char(end >> 8);
            first[113 + 2 * i] = char(end & 0xFF);
        }
        first[100] = char(TableInterior);
        first[103] = char(n >> 8);
        first[104] = char(n & 0xFF);
        first[105] = char((end >> 8) & 0xFF);
        first[106] = char(end & 0xFF);
        ScPutBigEndian(first, 108, leaves.last().first, 4);
    }
    QFile outFile(copy);
    if (!outFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return out;
    outFile.write(first);
    outFile.write(bytes.constData() + s.PageSize, qint64(img.Count - 1) * s.PageSize);
    outFile.write(tail);
    if (!outFile.flush())
        return out;
    outFile.close();
    out.Copy = copy;
    return out;
}

} // namespace

int RunSchemaStatement(sqlite3* db, const QString& sql)
{
    const std::vector<SqlToken> t = SqlTokens(sql);
    size_t i = NextSolid(t, size_t(-1));
    const auto word = [&](const char* w) {
        if (i < t.size() && t[i].IsWord(QLatin1StringView(w))) {
            i = NextSolid(t, i);
            return true;
        }
        return false;
    };
    const bool creates = word("CREATE") && (word("TABLE") || word("INDEX") || (word("UNIQUE") && word("INDEX")));
    // a table of rows a query makes is no table of a file's schema
    const bool queries = std::any_of(t.cbegin(), t.cend(), [](const SqlToken& k) { return k.IsWord(QLatin1StringView("SELECT")); });
    if (!creates || queries)
        return SQLITE_AUTH;
    const QByteArray u = sql.toUtf8();
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, u.constData(), int(u.size()), &s, nullptr); // the first statement alone
    if (rc == SQLITE_OK && !s)
        rc = SQLITE_ERROR;
    while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW)
        rc = SQLITE_OK;
    if (rc == SQLITE_DONE)
        rc = SQLITE_OK;
    sqlite3_finalize(s);
    return rc;
}

MendedSchema CopyWithMendedSchema(const QString& file, const QString& copy) { return ScMend(file, copy, false); }

MendedSchema CopyWithLostLeaves(const QString& file, const QString& copy) { return ScMend(file, copy, true); }

namespace {

QString ScCopyPath(const QString& file) { return QFileInfo(file).dir().filePath(QString::fromLatin1(SchemaCopyName)); }

bool ScIsDirectoryFile(const QString& file) { return QFileInfo(file).fileName() == QLatin1String(TablesFileName); }

// Where a file lies and what it was when looked at: a file replaced or written since has
// another stamp.
struct ScStamp {
    quint64 Device = 0, Inode = 0;
    qint64 Size = -1, ModifiedNs = 0;
    bool operator==(const ScStamp&) const = default;
};
ScStamp ScStampOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// What the process wrote last per file: the mark and schema version, and the stamp of the
// copy it wrote (or found current). Made at the first write and never destroyed: a
// connection closed while the process ends (an engine of static lifetime) still finds it.
struct ScWrittenCopy {
    QString FileId;
    qint64 Version = -1;
    ScStamp Stamp;
};
struct ScWrittenCopies {
    std::mutex Lock;
    QHash<QString, ScWrittenCopy> Copies; // by file
};
ScWrittenCopies& ScWritten()
{
    static ScWrittenCopies* const copies = new ScWrittenCopies;
    return *copies;
}
} // namespace

QString SchemaCopySum(const SchemaCopy& copy)
{
    QCryptographicHash sum(QCryptographicHash::Sha256);
    const auto add = [&sum](const QString& text) {
        const QByteArray b = text.toUtf8();
        sum.addData(QByteArray::number(b.size()) + ':' + b);
    };
    add(copy.FileId);
    add(QString::number(copy.Version));
    for (const SchemaCopyEntry& e : copy.Entries) {
        add(e.Type);
        add(e.Name);
        add(QString::number(e.Root));
        add(e.Sql);
    }
    return QString::fromLatin1(sum.result().toHex());
}

SchemaCopy ReadSchemaCopy(const QString& file)
{
    SchemaCopy out;
    QFile f(ScCopyPath(file));
    if (!ScIsDirectoryFile(file) || !f.open(QIODevice::ReadOnly))
        return out;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    out.FileId = o.value(QLatin1String("fileid")).toString();
    out.Version = o.value(QLatin1String("version")).toInteger(-1);
    for (const QJsonValue& v : o.value(QLatin1String("entries")).toArray()) {
        const QJsonObject e = v.toObject();
        out.Entries << SchemaCopyEntry{e.value(QLatin1String("type")).toString(), e.value(QLatin1String("name")).toString(),
                                       quint32(e.value(QLatin1String("root")).toInteger()),
                                       e.value(QLatin1String("sql")).toString()};
    }
    // A copy whose checksum fails is not used at all; one without a checksum is kept unproven.
    const QJsonValue sum = o.value(QLatin1String("sum"));
    if (!sum.isUndefined() && sum.toString() != SchemaCopySum(out))
        return SchemaCopy();
    out.Proven = !sum.isUndefined();
    return out;
}

void EnsureFileId(sqlite3* db)
{
    sqlite3_stmt* s = nullptr;
    bool has = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM _vl_meta WHERE name='fileid'", -1, &s, nullptr) == SQLITE_OK)
        has = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_finalize(s);
    if (!has) // a file that cannot be written keeps none: its copy is then not made
        sqlite3_exec(db, "INSERT OR IGNORE INTO _vl_meta(name, value) VALUES('fileid', lower(hex(randomblob(8))))", nullptr,
                     nullptr, nullptr);
}

namespace {

// The file's mark and schema version as the connection sees them; false without either.
bool ScReadMark(sqlite3* db, SchemaCopy& out)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM _vl_meta WHERE name='fileid'", -1, &s, nullptr) == SQLITE_OK
        && sqlite3_step(s) == SQLITE_ROW)
        out.FileId = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA main.schema_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        out.Version = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return !out.FileId.isEmpty() && out.Version >= 0;
}

// The tables and indexes of the schema; false when the schema does not read.
bool ScReadEntries(sqlite3* db, SchemaCopy& out)
{
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type, name, rootpage, sql FROM main.sqlite_master"
                                    " WHERE type IN ('table','index') AND rootpage > 0", -1, &s, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        out.Entries << SchemaCopyEntry{QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
                                       QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))),
                                       quint32(sqlite3_column_int64(s, 2)),
                                       QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)))};
        rc = SQLITE_OK;
    }
    sqlite3_finalize(s);
    return rc == SQLITE_DONE;
}

// Whether the copy beside file already is the one of now's mark and version.
bool ScCopyIsCurrent(const QString& file, const SchemaCopy& now)
{
    std::mutex& lock = ScWritten().Lock;
    QHash<QString, ScWrittenCopy>& written = ScWritten().Copies;
    const QString path = ScCopyPath(file);
    {
        std::lock_guard<std::mutex> l(lock);
        const auto w = written.constFind(file);
        if (w != written.cend() && w->FileId == now.FileId) {
            if (w->Version == now.Version && QFileInfo::exists(path))
                return true;
            // the copy there is still the one this process left of an earlier schema
            if (w->Stamp.Size >= 0 && w->Stamp == ScStampOf(path))
                return false;
        }
    }
    const ScStamp stamp = ScStampOf(path);
    const SchemaCopy old = ReadSchemaCopy(file);
    if (!old.Proven || old.FileId != now.FileId || old.Version != now.Version)
        return false;
    std::lock_guard<std::mutex> l(lock);
    written.insert(file, ScWrittenCopy{now.FileId, now.Version, stamp});
    return true;
}

void ScWriteCopy(const QString& file, const SchemaCopy& now)
{
    QJsonArray entries;
    for (const SchemaCopyEntry& e : now.Entries)
        entries.append(QJsonObject{{QLatin1String("type"), e.Type},
                                   {QLatin1String("name"), e.Name},
                                   {QLatin1String("root"), qint64(e.Root)},
                                   {QLatin1String("sql"), e.Sql}});
    QJsonObject o;
    o.insert(QLatin1String("fileid"), now.FileId);
    o.insert(QLatin1String("version"), now.Version);
    o.insert(QLatin1String("entries"), entries);
    o.insert(QLatin1String("sum"), SchemaCopySum(now));
    QSaveFile out(ScCopyPath(file));
    if (out.open(QIODevice::WriteOnly))
        out.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
    if (out.commit()) {
        const ScStamp stamp = ScStampOf(ScCopyPath(file));
        std::lock_guard<std::mutex> l(ScWritten().Lock);
        ScWritten().Copies.insert(file, ScWrittenCopy{now.FileId, now.Version, stamp});
    }
}

} // namespace

void WriteSchemaCopy(sqlite3* db)
{
    const char* path = db ? sqlite3_db_filename(db, "main") : nullptr;
    const QString file = path ? QString::fromUtf8(path) : QString();
    if (file.isEmpty() || !ScIsDirectoryFile(file) || !sqlite3_get_autocommit(db))
        return;
    SchemaCopy now;
    // an unchanged schema costs no reading; a schema that does not read is not copied
    if (ScReadMark(db, now) && !ScCopyIsCurrent(file, now) && ScReadEntries(db, now))
        ScWriteCopy(file, now);
}

SchemaCopy CurrentSchemaCopy(sqlite3* db)
{
    SchemaCopy now;
    if (!db || !ScReadMark(db, now) || !ScReadEntries(db, now))
        return SchemaCopy();
    return now;
}

void WriteSchemaCopyFor(const QString& file, const SchemaCopy& copy)
{
    if (ScIsDirectoryFile(file) && !copy.FileId.isEmpty() && copy.Version >= 0 && !ScCopyIsCurrent(file, copy))
        ScWriteCopy(file, copy);
}

} // namespace engine
