/*
 * Builds the tables of a year database and brings existing years to the same rules. Registered
 * creators run once in a scratch folder and yield a catalogue: table layouts, starting rows and
 * the bytes of an empty file, held in memory and kept on disk for later processes. A new year can
 * be made by copying that file or from the layouts; an existing one is compared with the catalogue
 * and restructured where its rules differ. Registering or removing a creator drops the catalogue
 * in memory, which ends references into it. Separate ordered lists hold the steps for carrying
 * data over, added codes and opening entries.
 */
#include "framework/YearTables.h"
#include "core/Databases.h"
#include "core/Settings.h"
#include "core/Term_DM.h"
#include "framework/SPRAVA_f.h"
#include "framework/SearchCondStoreBDE_DM.h"
#include "platform/Exception.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Connection.h"
#include "platform/engine/PgStore.h"
#include "platform/registry/Registry.h"
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSaveFile>
#include <QSet>
#include "platform/engine/RunFolder.h"
#include <algorithm>
#include <cstring>
#include <link.h>
#include <memory>

namespace {
// Puts the item after every item of its order or a lower one: equal orders keep the order of
// registration.
template <class T> void YtInsertInOrder(QList<T>& list, T item)
{
    // upper_bound finds the first item with a greater order. With orders 10, 20, 20, 30 a new 20
    // goes to index 3, after both existing ones. The list must already be sorted, so items are
    // added only through here.
    const auto at = std::upper_bound(list.begin(), list.end(), item.Order,
                                     [](int o, const T& other) { return o < other.Order; });
    list.insert(at, std::move(item));
}

// A registered step: its place, its name and what it runs.
template <class F> struct TYtStep {
    int Order;
    QString Name;
    F Run;
};
// The registered items of one kind, in their order.
template <class T> QList<T>& YtList()
{
    // A static inside the function is made on first use, so a registration that runs during static
    // initialisation of another source still finds a ready list. Each item type gets its own list.
    static QList<T> list;
    return list;
}

// The items' names in their order.
template <class T> QStringList YtNames(const QList<T>& list)
{
    QStringList names;
    for (const T& item : list)
        names << item.Name;
    return names;
}

struct TCreator {
    int Id;
    int Order;
    QString Name;
    TYearTableCreator Create;
};
QList<TCreator>& Creators()
{
    static QList<TCreator> list;
    return list;
}
} // namespace

int RegisterYearTableCreator(int order, const QString& name, TYearTableCreator create)
{
    // Ids count up from 1 and are not reused after a removal, so an old id cannot remove a later
    // creator.
    static int last = 0;
    YtInsertInOrder(Creators(), TCreator{++last, order, name, std::move(create)});
    // The catalogue was made by the former set of creators. Dropping it makes the next use build
    // or read one that includes the new creator.
    ResetYearTableCatalogue();
    return last;
}

void UnregisterYearTableCreator(int id)
{
    // An unknown id removes nothing and leaves the catalogue in memory as it is.
    if (Creators().removeIf([id](const TCreator& c) { return c.Id == id; }) > 0)
        ResetYearTableCatalogue();
}

QStringList YearTableCreatorNames() { return YtNames(Creators()); }

void CreateYearTables(engine::Database& year)
{
    // The creators run in list order, so one that needs another's table must register with a
    // higher order, or later with the same one.
    for (const TCreator& c : Creators())
        c.Create(year);
}

void SetFieldCheck(engine::TableDef& def, const char* field, bool required, const QVariant& defaultValue)
{
    // Names are compared without regard to case. A field the table does not have is passed over
    // silently, so a misspelt name changes nothing.
    for (engine::FieldDef& f : def.Fields)
        if (f.Name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0) {
            f.Required = required;
            f.DefaultValue = defaultValue;
        }
}

void ClearTableChecks(engine::TableDef& def)
{
    for (engine::FieldDef& f : def.Fields) {
        f.Required = false;
        f.MinValue = f.MaxValue = f.DefaultValue = QVariant();
    }
}

void ApplyTableRules(engine::Database& year, const QList<TTableRule>& rules)
{
    // Each table keeps its columns, while its key, indexes and links are replaced by those of the
    // rule. The rules are applied in the given order, so a parent's rule belongs before that of a
    // table linking to it.
    for (const TTableRule& r : rules) {
        engine::TableDef d = year.GetTableDef(QString::fromLatin1(r.Table));
        // "ObjectID;ElementID" becomes two key fields. Skipping empty parts turns an empty key
        // text into no key at all, not into one field without a name.
        d.PrimaryKey = QString::fromLatin1(r.Key).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        d.Indexes = r.Indexes;
        d.Links.clear();
        // A link to a table this year does not have is left out, so the rest of the rule can still
        // be applied.
        for (const engine::LinkDef& l : r.Links)
            if (year.TableExists(l.ParentTable))
                d.Links << l;
        // The check function runs after key, indexes and links are set and before the single
        // Restructure, so its changes go into the same rebuild.
        if (r.Checks) r.Checks(d);
        year.Restructure(d);
    }
}

namespace {
using TCarryStep = TYtStep<TYearCarryStep>;
QList<TCarryStep>& CarrySteps() { return YtList<TCarryStep>(); }
} // namespace

void RegisterYearCarryStep(int order, const QString& name, TYearCarryStep step)
{
    YtInsertInOrder(CarrySteps(), TCarryStep{order, name, std::move(step)});
}

QStringList YearCarryStepNames() { return YtNames(CarrySteps()); }

// The steps run in list order, with the optional callback told each name beforehand. An exception
// from a step leaves the loop, and the steps after it do not run.
void RunYearCarrySteps(const TYearCarry& carry, const std::function<void(const QString&)>& before)
{
    for (const TCarryStep& c : CarrySteps()) {
        if (before)
            before(c.Name);
        c.Run(carry);
    }
}

namespace {
struct TCarryCodeList {
    int Order;
    QString Table;
};
QList<TCarryCodeList>& CarryCodeLists()
{
    static QList<TCarryCodeList> list;
    return list;
}
} // namespace

void RegisterYearCarryCodeList(int order, const QString& table)
{
    // All code lists share one carry step of order 100, registered along with the first list. The
    // step reads the lists when it runs, so those registered later are carried too. The emptiness
    // test has to come before the insertion below, or the step would not be registered.
    if (CarryCodeLists().isEmpty())
        RegisterYearCarryStep(100, QStringLiteral("TSprCodeLists"), [](const TYearCarry& c) {
            for (const TCarryCodeList& l : CarryCodeLists())
                TSpravaDom::TransferTableToNew(l.Table, c.OldDatabase, nullptr, c.NewDatabase);
        });
    YtInsertInOrder(CarryCodeLists(), TCarryCodeList{order, table});
}

QStringList YearCarryCodeLists()
{
    QStringList tables;
    for (const TCarryCodeList& l : CarryCodeLists())
        tables << l.Table;
    return tables;
}

namespace {
using TAddedCodes = TYtStep<TYearAddedCodesStep>;
QList<TAddedCodes>& AddedCodes() { return YtList<TAddedCodes>(); }
QList<TYearOpeningEntry>& Openings() { return YtList<TYearOpeningEntry>(); }
} // namespace

void RegisterYearAddedCodes(int order, const QString& name, TYearAddedCodesStep step)
{
    YtInsertInOrder(AddedCodes(), TAddedCodes{order, name, std::move(step)});
}

QStringList YearAddedCodesNames() { return YtNames(AddedCodes()); }

void RunYearAddedCodes()
{
    for (const TAddedCodes& a : AddedCodes())
        a.Run();
}

void RegisterYearOpeningModule(int order, const QString& name, TYearOpeningModule module)
{
    // An entry holds either a module or a step and the other member stays empty, so whoever walks
    // YearOpeningEntries must test which one is set. Both kinds share one order.
    YtInsertInOrder(Openings(), TYearOpeningEntry{order, name, std::move(module), {}});
}

void RegisterYearOpeningStep(int order, const QString& name, TYearOpeningStep step)
{
    YtInsertInOrder(Openings(), TYearOpeningEntry{order, name, {}, std::move(step)});
}

const QList<TYearOpeningEntry>& YearOpeningEntries() { return Openings(); }

QStringList YearOpeningNames() { return YtNames(Openings()); }

void CreateYearDatabase(engine::Database& year)
{
    // The creators and the search condition tables come first because the rules below restructure
    // tables that must already exist.
    CreateYearTables(year);
    CreateSearchCondTables(year.Alias());
    // a stored condition belongs to its element
    const QStringList key = {QStringLiteral("ObjectID"), QStringLiteral("ElementID"), QStringLiteral("MastElementID"),
                             QStringLiteral("RootElementID")};
    // PRPodmElement comes first, so it has its primary key before PRPodm gets the link that refers
    // to it.
    ApplyTableRules(year, {{"PRPodmElement", "ObjectID;ElementID;MastElementID;RootElementID", {}, {}, ClearTableChecks},
                           {"PRPodm", "ObjectID;ElementID;MastElementID;RootElementID", {},
                            {engine::LinkDef{QStringLiteral("Je_elementu"), key, QStringLiteral("PRPodmElement"), true}},
                            ClearTableChecks}});
    TDM_DualCurrencyParams::CreateParamsTable(year.Alias());
}

// ---------------------------------------------------------------- the catalogue

namespace {

std::unique_ptr<QList<engine::TableDef>>& CatalogueStore()
{
    // A null pointer means no catalogue has been made or read yet, which an empty list could not
    // tell apart. References into the list hold until ResetYearTableCatalogue.
    static std::unique_ptr<QList<engine::TableDef>> store;
    return store;
}

// The bytes of the file the catalogue was read from: an empty year, as a new folder gets it.
QByteArray& EmptyYearBytes()
{
    // Empty bytes mean there is no file image to copy. The catalogue itself can still be valid
    // then, and a year can be made from its layouts.
    static QByteArray bytes;
    return bytes;
}

// The catalogue's file of this program build and these creators, kept in the workstation
// folder, with its tables' layouts and rows beside it (YtDescriptionOf): later processes read
// the catalogue from those instead of running the creators or opening the file. Empty
// without a workstation folder.
QString YtKeptCatalogueFile()
{
    // The stamp in the name changes with the program build and with the set of creators, so a
    // changed program looks for another file instead of reading an outdated one.
    const QString ws = GetWorkstationDir();
    if (ws.isEmpty() || !QFileInfo(ws).isDir())
        return {};
    return QDir(ws).filePath(QStringLiteral("YearTables-%1.vldb").arg(QString::fromLatin1(YearTableCatalogueStamp())));
}
// Cuts the four letters "vldb" and keeps the dot, so "YearTables-ab.vldb" gives
// "YearTables-ab.cat".
QString YtDescriptionOf(const QString& kept) { return kept.left(kept.size() - 4) + QStringLiteral("cat"); }

// Writes bytes whole under another name first, then renames; false (nothing left) on failure.
bool YtSaveWhole(const QString& to, const QByteArray& bytes)
{
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size()) {
        target.cancelWriting();
        return false;
    }
    return target.commit();
}

// Rows the creators write into a new year (the counter kinds), per table.
struct TYtSeedRows {
    // Each row holds its values in the order of Fields, one value per field, with a null QVariant
    // for an SQL null.
    QStringList Fields;
    QList<QVariantList> Rows;
};
QHash<QString, TYtSeedRows>& CatalogueSeeds()
{
    // The keys are table names in lower case, and lookups must lower the name as well. Only tables
    // that have rows get an entry.
    static QHash<QString, TYtSeedRows> seeds;
    return seeds;
}

// Parents before the tables that link to them; otherwise by name.
QList<engine::TableDef> YtParentsFirst(QList<engine::TableDef> defs)
{
    // Sorting first makes the result independent of the order the tables come in.
    std::sort(defs.begin(), defs.end(), [](const engine::TableDef& a, const engine::TableDef& b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    QList<engine::TableDef> out;
    QSet<QString> placed;
    // A table is ready once all its parents are placed; a link to itself does not hold it back.
    const auto ready = [&](const engine::TableDef& d) {
        for (const engine::LinkDef& l : d.Links) {
            const QString p = l.ParentTable.toLower();
            if (p != d.Name.toLower() && !placed.contains(p))
                return false;
        }
        return true;
    };
    while (!defs.isEmpty()) {
        int at = 0;
        // The search restarts from the front after each placement. With A linking to C, the names
        // A, B, C come out as B, C, A: A is passed over until C is placed.
        while (at < defs.size() && !ready(defs[at]))
            ++at;
        if (at == defs.size())
            at = 0; // a cycle (none is known): keep the name order
        placed.insert(defs[at].Name.toLower());
        out << defs.takeAt(at);
    }
    return out;
}

int YtFieldChecks(const engine::FieldDef& f)
{
    // Gives 0 to 4 for a field: a required field with a default value and no limits counts 2.
    return int(f.Required) + int(!f.MinValue.isNull()) + int(!f.MaxValue.isNull()) + int(!f.DefaultValue.isNull());
}

QString YtQuoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

bool YtSameNames(const QStringList& a, const QStringList& b)
{
    // The order of the names matters and their case does not: "A;B" equals "a;b" but differs from
    // "B;A".
    return a.join(QLatin1Char(';')).compare(b.join(QLatin1Char(';')), Qt::CaseInsensitive) == 0;
}

QString YtValue(const QVariant& v) { return v.isNull() ? QStringLiteral("žádná") : v.toString(); }

} // namespace

namespace {
// Stands at the start of every description and is compared on reading. Changing the text makes
// descriptions written with the former one unreadable, so a change of the stream's layout should
// come with a change here.
constexpr char YtDescriptionMagic[] = "Volarion year tables 1";

// The catalogue kept by an earlier process: its layouts and rows, and the file's bytes, which
// must be the ones it was read from. False when anything does not read (both are made anew).
bool YtReadKept(const QString& kept, QList<engine::TableDef>& defs, QHash<QString, TYtSeedRows>& seeds, QByteArray& bytes)
{
    // On failure the output lists may be partly filled, so the caller passes its own locals and
    // takes them over only on success.
    QFile file(kept), description(YtDescriptionOf(kept));
    if (!file.open(QIODevice::ReadOnly) || !description.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    // its own digest first: a damaged description is never parsed
    const QByteArray whole = description.readAll();
    const QByteArray magic(YtDescriptionMagic);
    // The payload starts after the magic text and the 32 bytes of its SHA-256 digest. A
    // description that ends there, with no payload, is refused as well.
    const qsizetype head = magic.size() + 32;
    if (whole.size() <= head || !whole.startsWith(magic)
        || whole.mid(magic.size(), 32) != QCryptographicHash::hash(whole.mid(head), QCryptographicHash::Sha256))
        return false;
    QDataStream in(whole.mid(head));
    // The writer sets the same stream version. Fixing it on both sides keeps the format the same
    // whichever later Qt the program runs with.
    in.setVersion(QDataStream::Qt_6_0);
    QByteArray digest;
    qint32 tables = 0, seeded = 0;
    in >> digest >> tables;
    // This digest ties the description to the very bytes of the database file, so layouts from one
    // run are not paired with a file from another.
    if (in.status() != QDataStream::Ok || tables <= 0 || digest != QCryptographicHash::hash(bytes, QCryptographicHash::Sha256))
        return false;
    // The status is tested on every pass, so a wrong count stops at the end of the data instead of
    // looping on.
    for (qint32 i = 0; i < tables && in.status() == QDataStream::Ok; ++i) {
        QByteArray json;
        in >> json;
        defs << engine::TableDefFromJson(json);
    }
    in >> seeded;
    for (qint32 i = 0; i < seeded && in.status() == QDataStream::Ok; ++i) {
        QString name;
        TYtSeedRows seed;
        in >> name >> seed.Fields >> seed.Rows;
        seeds.insert(name, seed);
    }
    // Data left over after the last row counts as a failure too, and the size comparison catches a
    // file that was not read in full.
    return in.status() == QDataStream::Ok && in.atEnd() && bytes.size() == file.size();
}

// Keeps the file and its description for later processes; the files of other builds go. A
// failure keeps nothing: the next process makes the catalogue again.
void YtKeepCatalogue(const QString& kept, const QByteArray& bytes, const QList<engine::TableDef>& defs,
                     const QHash<QString, TYtSeedRows>& seeds)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        // The order written here is the order YtReadKept reads: file digest, number of tables,
        // their layouts, number of seeded tables, then name, fields and rows of each. Both must
        // change together.
        out << QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) << qint32(defs.size());
        for (const engine::TableDef& d : defs)
            out << engine::TableDefToJson(d);
        out << qint32(seeds.size());
        for (auto it = seeds.cbegin(); it != seeds.cend(); ++it)
            out << it.key() << it.value().Fields << it.value().Rows;
    }
    const QByteArray description = QByteArray(YtDescriptionMagic) + QCryptographicHash::hash(payload, QCryptographicHash::Sha256) + payload;
    // the file first: a description never names a file that is not there
    if (!YtSaveWhole(kept, bytes) || !YtSaveWhole(YtDescriptionOf(kept), description)) {
        // If only the description fails, the file just written is removed again, since it cannot
        // be used without one.
        QFile::remove(kept);
        return;
    }
    const QFileInfo keptInfo(kept);
    for (const QFileInfo& old : keptInfo.dir().entryInfoList({QStringLiteral("YearTables-*.vldb"), QStringLiteral("YearTables-*.cat")}, QDir::Files))
        if (old.completeBaseName() != keptInfo.completeBaseName())
            QFile::remove(old.filePath());
}
} // namespace

const QList<engine::TableDef>& YearTableCatalogue()
{
    // Looks in three places, cheapest first: the list in memory, the files kept by an earlier
    // process, and last a real run of the creators in a scratch folder. The first call may
    // therefore be slow and may throw.
    std::unique_ptr<QList<engine::TableDef>>& store = CatalogueStore();
    if (store)
        return *store;
    const QString kept = YtKeptCatalogueFile();
    {
        QList<engine::TableDef> defs;
        QHash<QString, TYtSeedRows> seeds;
        QByteArray bytes;
        if (!kept.isEmpty() && QFileInfo::exists(kept)) {
            if (YtReadKept(kept, defs, seeds, bytes)) {
                // The rows and the bytes are set before the store, because a filled store is what
                // tells later calls that all three are ready.
                CatalogueSeeds() = seeds;
                EmptyYearBytes() = bytes;
                store = std::make_unique<QList<engine::TableDef>>(YtParentsFirst(defs));
                return *store;
            }
            QFile::remove(YtDescriptionOf(kept)); // a kept catalogue that does not read: made anew
            QFile::remove(kept);
        }
    }
    const engine::RunFolder scratch(QDir(QDir::tempPath()).filePath(QStringLiteral("Volarion-XXXXXX")));
    if (!scratch.IsValid())
        throw Exception(QStringLiteral("Nelze vytvořit pracovní adresář pro katalog tabulek roku."));
    engine::Engine& e = engine::Engine::Default();
    if (!e.GetSession().IsOpen())
        e.GetSession().Open();
    QString alias;
    int serial = 0;
    // Tries VLCatalogue1, VLCatalogue2 and so on until a name is free, so a database already open
    // under such an alias is not disturbed.
    do
        alias = QStringLiteral("VLCatalogue%1").arg(++serial);
    while (e.FindDatabase(alias));
    const QString file = QDir(scratch.Path()).filePath(QString::fromLatin1(engine::TablesFileName));
    QList<engine::TableDef> defs;
    try {
        engine::Database& db = e.OpenDatabase(alias, scratch.Path());
        db.StartTransaction(); // the file's schema copied once, for all the tables
        // Runs the same creation as a real year, so the layouts read back below are what the
        // engine made of the creators' definitions, with the rules applied.
        CreateYearDatabase(db);
        db.Commit();
        CatalogueSeeds().clear();
        for (const QString& t : db.TableNames()) {
            defs << db.GetTableDef(t);
            // Whatever rows the tables hold right after creation were written by the creators.
            // They are remembered so that a year made from the layouts starts with the same
            // content.
            engine::Cursor c = db.Query(QStringLiteral("SELECT * FROM %1").arg(defs.last().Name));
            TYtSeedRows seed;
            for (int i = 0; i < c.ColumnCount(); ++i)
                seed.Fields << c.ColumnName(i);
            while (c.Next()) {
                QVariantList row;
                for (int i = 0; i < c.ColumnCount(); ++i)
                    row << (c.IsNull(i) ? QVariant() : c.Value(i));
                seed.Rows << row;
            }
            if (!seed.Rows.isEmpty())
                CatalogueSeeds().insert(defs.last().Name.toLower(), seed);
        }
        e.RemoveDatabase(alias);
    } catch (...) {
        // A second failure while closing is swallowed, so that the rethrow below passes on the
        // first exception, which tells the real cause.
        try {
            e.RemoveDatabase(alias);
        } catch (...) {
        }
        throw;
    }
    // the connection is closed, so the file holds everything (no WAL left)
    QFile made(file);
    // A remaining -wal file would mean that part of the content is not in the main file. The bytes
    // then stay empty: nothing is kept on disk and PlaceEmptyYearFile returns false, while the
    // layouts still serve.
    if (!QFileInfo::exists(file + QStringLiteral("-wal")) && made.open(QIODevice::ReadOnly)) {
        EmptyYearBytes() = made.readAll();
        // A short read is thrown away whole, so a cut-off file is neither kept nor copied into a
        // year's folder.
        if (EmptyYearBytes().size() != made.size())
            EmptyYearBytes().clear();
    }
    if (!EmptyYearBytes().isEmpty() && !kept.isEmpty())
        YtKeepCatalogue(kept, EmptyYearBytes(), defs, CatalogueSeeds());
    store = std::make_unique<QList<engine::TableDef>>(YtParentsFirst(defs));
    return *store;
}

namespace {
// The GNU build id of the running program (the first object dl_iterate_phdr names), else the
// size and time of its file.
QByteArray YtProgramBuild()
{
    QByteArray id;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_NOTE)
                    continue;
                // Name and descriptor of a note are padded to the segment's alignment, 4 or 8
                // bytes. With 4, a length of 5 rounds up to (5 + 3) & ~3 = 8.
                const size_t align = ph.p_align == 8 ? 8 : 4;
                const auto round = [align](size_t n) { return (n + align - 1) & ~(align - 1); };
                const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
                const char* end = p + ph.p_memsz;
                while (p + sizeof(ElfW(Nhdr)) <= end) {
                    const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
                    const char* name = p + sizeof(ElfW(Nhdr));
                    const char* desc = name + round(note->n_namesz);
                    // A note reaching past the end of its segment ends the walk before its content
                    // is read.
                    if (desc + note->n_descsz > end)
                        break;
                    // The name length 4 counts the terminating zero of "GNU", which memcmp
                    // compares as well.
                    if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                        *static_cast<QByteArray*>(data) = QByteArray(desc, int(note->n_descsz)).toHex();
                        return 1;
                    }
                    p = desc + round(note->n_descsz);
                }
            }
            // A result other than zero stops dl_iterate_phdr, so only the first object, the
            // program itself, is searched and the libraries after it are not.
            return 1;
        },
        &id);
    // A program linked without a build id is told apart by its file size and modification time in
    // milliseconds, joined by a dot.
    if (id.isEmpty()) {
        const QFileInfo exe(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
        id = QByteArray::number(exe.size()) + '.' + QByteArray::number(exe.lastModified().toMSecsSinceEpoch());
    }
    return id;
}
} // namespace

QByteArray YearTableCatalogueStamp()
{
    // The build cannot change while the process runs, so it is worked out once. The creators are
    // read on each call, because registrations change them.
    static const QByteArray build = YtProgramBuild();
    QCryptographicHash digest(QCryptographicHash::Md5);
    digest.addData(build);
    for (const TCreator& c : Creators())
        digest.addData(QStringLiteral("\n%1 %2 %3").arg(c.Id).arg(c.Order).arg(c.Name).toUtf8());
    return digest.result().toHex();
}

// Only looks whether a catalogue is in memory; unlike YearTableCatalogue it does not make one.
bool YearTableCatalogueMade() { return bool(CatalogueStore()); }

void ResetYearTableCatalogue()
{
    // Lists and pointers obtained from YearTableCatalogue or CatalogueEntry are invalid after
    // this. The starting rows stay until the next catalogue replaces them, and files on disk are
    // not touched.
    CatalogueStore().reset();
    EmptyYearBytes().clear();
}

bool PlaceEmptyYearFile(const QString& dir)
{
    // A year on a server has no file to place. False here, or when there are no bytes, the file
    // already exists or writing fails, means the caller has to make the tables another way.
    if (engine::IsServerPath(dir))
        return false;
    // Called for its effect: it fills EmptyYearBytes if no catalogue is in memory yet.
    YearTableCatalogue();
    const QString to = QDir(dir).filePath(QString::fromLatin1(engine::TablesFileName));
    // written whole and synced under another name first: the directory never has half a file
    return !EmptyYearBytes().isEmpty() && !QFileInfo::exists(to) && YtSaveWhole(to, EmptyYearBytes());
}

void CreateYearDatabaseFromCatalogue(engine::Database& year)
{
    const QList<engine::TableDef>& catalogue = YearTableCatalogue();
    // The catalogue lists parents first, so a linked table finds its parent already made, and the
    // rows below go in in the same order.
    year.CreateTables(catalogue);
    for (const engine::TableDef& def : catalogue) {
        const auto seed = CatalogueSeeds().constFind(def.Name.toLower());
        if (seed == CatalogueSeeds().constEnd())
            continue;
        for (const QVariantList& row : seed->Rows)
            year.InsertRow(def.Name, seed->Fields, row);
    }
}

const engine::TableDef* CatalogueEntry(const QString& table)
{
    const QString name = engine::PlainTableName(table);
    // The returned pointer leads into the catalogue and lasts until it is reset. An unknown table
    // gives null, and the first call may have to make the catalogue.
    for (const engine::TableDef& d : YearTableCatalogue())
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

TRuleCounts CountRules(const QList<engine::TableDef>& defs)
{
    TRuleCounts n;
    for (const engine::TableDef& d : defs) {
        ++n.Tables;
        // Counts tables that have a primary key, not its fields: a key of four fields adds 1.
        n.Keys += d.PrimaryKey.isEmpty() ? 0 : 1;
        n.Indexes += int(d.Indexes.size());
        n.Links += int(d.Links.size());
        for (const engine::FieldDef& f : d.Fields)
            n.Checks += YtFieldChecks(f);
    }
    return n;
}

engine::TableDef WithCatalogueRules(const engine::TableDef& current, const engine::TableDef& rules)
{
    engine::TableDef d = current;
    d.PrimaryKey = rules.PrimaryKey;
    d.Indexes = rules.Indexes;
    d.Links = rules.Links;
    // The columns stay those of the current table. A field the rules do not know keeps its own
    // checks, and a field only the rules have is not added.
    for (engine::FieldDef& f : d.Fields)
        if (const engine::FieldDef* r = rules.Field(f.Name)) {
            f.Required = r->Required;
            f.MinValue = r->MinValue;
            f.MaxValue = r->MaxValue;
            f.DefaultValue = r->DefaultValue;
        }
    return d;
}

QStringList RuleDifferences(const engine::TableDef& current, const engine::TableDef& rules)
{
    // An empty result means the rules agree. The texts are shown to the user, so they are in
    // Czech.
    QStringList out;
    if (!YtSameNames(current.PrimaryKey, rules.PrimaryKey))
        out << QStringLiteral("primární klíč \"%1\" místo \"%2\"")
                   .arg(current.PrimaryKey.join(QLatin1Char(';')), rules.PrimaryKey.join(QLatin1Char(';')));
    // Two passes are needed: this one finds indexes that are missing or different, the next one
    // those the table has in excess. Indexes are paired by name, so a renamed one is reported
    // twice, as missing and as extra. Links are handled the same way.
    for (const engine::IndexDef& i : rules.Indexes) {
        const auto it = std::find_if(current.Indexes.begin(), current.Indexes.end(),
                                     [&](const engine::IndexDef& c) { return c.Name.compare(i.Name, Qt::CaseInsensitive) == 0; });
        if (it == current.Indexes.end())
            out << QStringLiteral("chybí index \"%1\"").arg(i.Name);
        else if (!YtSameNames(it->Fields, i.Fields) || it->Unique != i.Unique || it->CaseInsensitive != i.CaseInsensitive)
            out << QStringLiteral("index \"%1\" je jiný").arg(i.Name);
    }
    for (const engine::IndexDef& c : current.Indexes)
        if (std::none_of(rules.Indexes.begin(), rules.Indexes.end(),
                         [&](const engine::IndexDef& i) { return c.Name.compare(i.Name, Qt::CaseInsensitive) == 0; }))
            out << QStringLiteral("navíc index \"%1\"").arg(c.Name);
    for (const engine::LinkDef& l : rules.Links) {
        const auto it = std::find_if(current.Links.begin(), current.Links.end(),
                                     [&](const engine::LinkDef& c) { return c.Name.compare(l.Name, Qt::CaseInsensitive) == 0; });
        if (it == current.Links.end())
            out << QStringLiteral("chybí vazba \"%1\"").arg(l.Name);
        else if (!YtSameNames(it->ChildFields, l.ChildFields) || it->ParentTable.compare(l.ParentTable, Qt::CaseInsensitive) != 0 ||
                 it->CascadeModify != l.CascadeModify)
            out << QStringLiteral("vazba \"%1\" je jiná").arg(l.Name);
    }
    for (const engine::LinkDef& c : current.Links)
        if (std::none_of(rules.Links.begin(), rules.Links.end(),
                         [&](const engine::LinkDef& l) { return c.Name.compare(l.Name, Qt::CaseInsensitive) == 0; }))
            out << QStringLiteral("navíc vazba \"%1\"").arg(c.Name);
    for (const engine::FieldDef& r : rules.Fields) {
        const engine::FieldDef* f = current.Field(r.Name);
        // A column the table lacks is not reported, since WithCatalogueRules could not add it and
        // the table would count as differing at every check.
        if (!f)
            continue;
        // This runs only when the two differ, so the rule alone decides the word: if it requires
        // the field the requirement is missing ("chybí"), otherwise it is extra ("navíc").
        if (f->Required != r.Required)
            out << QStringLiteral("pole %1: povinnost %2").arg(r.Name, r.Required ? QStringLiteral("chybí") : QStringLiteral("navíc"));
        if (f->MinValue != r.MinValue)
            out << QStringLiteral("pole %1: minimum %2 místo %3").arg(r.Name, YtValue(f->MinValue), YtValue(r.MinValue));
        if (f->MaxValue != r.MaxValue)
            out << QStringLiteral("pole %1: maximum %2 místo %3").arg(r.Name, YtValue(f->MaxValue), YtValue(r.MaxValue));
        if (f->DefaultValue != r.DefaultValue)
            out << QStringLiteral("pole %1: výchozí hodnota %2 místo %3").arg(r.Name, YtValue(f->DefaultValue), YtValue(r.DefaultValue));
    }
    return out;
}

QList<TOrphanRow> FindOrphanRows(engine::Database& year, const engine::TableDef& rules, int limit)
{
    QList<TOrphanRow> out;
    const engine::TableDef child = year.GetTableDef(rules.Name);
    QStringList keyCols;
    // The table's own key identifies its rows best. The catalogue's key stands in when the table
    // has none yet, less any columns the table does not have.
    for (const QString& k : child.PrimaryKey.isEmpty() ? rules.PrimaryKey : child.PrimaryKey)
        if (child.Field(k))
            keyCols << QStringLiteral("c.") + YtQuoted(k);
    for (const engine::LinkDef& l : rules.Links) {
        if (!year.TableExists(l.ParentTable))
            continue;
        const engine::TableDef parent = year.GetTableDef(l.ParentTable);
        const engine::TableDef* parentRules = CatalogueEntry(l.ParentTable);
        // The parent in this year may still lack its key, so the catalogue's key goes first. Child
        // fields pair with key fields by position, hence the test for equal counts.
        const QStringList parentKey = parentRules ? parentRules->PrimaryKey : parent.PrimaryKey;
        if (parentKey.size() != l.ChildFields.size())
            continue;
        QStringList notNull, match;
        bool known = true;
        for (int i = 0; i < l.ChildFields.size(); ++i) {
            // A column missing on either side would make the query fail, so such a link is passed
            // over.
            known = known && child.Field(l.ChildFields[i]) && parent.Field(parentKey[i]);
            // A row with a null in any link field refers to nothing and is not an orphan, as with
            // SQL foreign keys.
            notNull << QStringLiteral("c.%1 IS NOT NULL").arg(YtQuoted(l.ChildFields[i]));
            match << QStringLiteral("p.%1 = c.%2").arg(YtQuoted(parentKey[i]), YtQuoted(l.ChildFields[i]));
        }
        if (!known)
            continue;
        const QStringList shown = keyCols.isEmpty() ? QStringList{QStringLiteral("c.") + YtQuoted(l.ChildFields.first())} : keyCols;
        // For a link from PID to a parent's key ID the condition reads: c."PID" IS NOT NULL AND
        // NOT EXISTS (SELECT 1 FROM parent p WHERE p."ID" = c."PID").
        const QString sql = QStringLiteral("SELECT %1 FROM %2 c WHERE %3 AND NOT EXISTS (SELECT 1 FROM %4 p WHERE %5)")
                                .arg(shown.join(QStringLiteral(", ")), child.Name, notNull.join(QStringLiteral(" AND ")),
                                     parent.Name, match.join(QStringLiteral(" AND ")));
        engine::Cursor c = year.Query(sql);
        // The limit holds for all links of the table together, so once it is reached the remaining
        // links add no more rows.
        while (c.Next() && out.size() < limit) {
            QStringList key;
            for (int i = 0; i < shown.size(); ++i)
                key << (c.IsNull(i) ? QString() : c.Text(i));
            out << TOrphanRow{child.Name, key.join(QLatin1Char(';')), l.Name, parent.Name};
        }
    }
    return out;
}

QString OrphanRowsText(const QList<TOrphanRow>& rows)
{
    QStringList lines;
    for (const TOrphanRow& r : rows)
        lines << QStringLiteral("tabulka %1, klíč \"%2\": vazba \"%3\" odkazuje na chybějící záznam tabulky %4")
                     .arg(r.Table, r.Key, r.Link, r.Parent);
    return lines.join(QLatin1Char('\n'));
}

namespace {
// Gives one table the catalogue's rules; throws naming the table and its orphan rows.
void YtRebuildTable(engine::Database& year, const engine::TableDef& rules)
{
    // Orphans are looked for before anything is changed, so the message can name the offending
    // rows and the table stays as it was.
    const QList<TOrphanRow> orphans = FindOrphanRows(year, rules);
    if (!orphans.isEmpty())
        throw Exception(QStringLiteral("Vazby tabulky %1 nelze vytvořit, některé záznamy odkazují na chybějící záznamy:\n%2")
                            .arg(rules.Name, OrphanRowsText(orphans)));
    try {
        year.Restructure(WithCatalogueRules(year.GetTableDef(rules.Name), rules));
    } catch (const engine::EEngineError& e) {
        // An engine error is passed on as an Exception naming the table, the type
        // ConvertYearTables collects.
        throw Exception(QStringLiteral("Vlastnosti tabulky %1 nelze nastavit: %2").arg(rules.Name, e.Message()));
    }
}
} // namespace

void RebuildYearTables(engine::Database& year, const std::function<void(int, int, const QString&)>& progress,
                       bool onlyDiffering)
{
    const QList<engine::TableDef>& catalogue = YearTableCatalogue();
    // the year's layouts read at once (a table made by SQL alone is looked at by itself)
    QHash<QString, engine::TableDef> layouts;
    // With onlyDiffering off the map stays empty, so each table is checked by TableExists and then
    // rebuilt whatever its rules are.
    if (onlyDiffering)
        for (const engine::TableDef& d : year.AllTableDefs())
            layouts.insert(d.Name.toLower(), d);
    int done = 0;
    for (const engine::TableDef& rules : catalogue) {
        const auto known = layouts.constFind(rules.Name.toLower());
        // A missing table ends the whole run with an exception. Tables earlier in the catalogue
        // have been dealt with by then.
        if (known == layouts.constEnd() && !year.TableExists(rules.Name))
            throw Exception(QStringLiteral("Tabulka %1 v adresáři roku chybí, její vlastnosti nelze nastavit.").arg(rules.Name));
        if (!onlyDiffering ||
            !RuleDifferences(known != layouts.constEnd() ? known.value() : year.GetTableDef(rules.Name), rules).isEmpty())
            YtRebuildTable(year, rules);
        // Reported after each table, also one that needed no change, so the count reaches the
        // catalogue's size at the end.
        if (progress)
            progress(++done, int(catalogue.size()), rules.Name);
    }
}

QStringList ConvertYearTables(engine::Database& year)
{
    QStringList refused;
    QHash<QString, engine::TableDef> layouts;
    for (const engine::TableDef& d : year.AllTableDefs())
        layouts.insert(d.Name.toLower(), d);
    // Parents come first in the catalogue, so a parent has its new key before the tables linking
    // to it are rebuilt.
    for (const engine::TableDef& rules : YearTableCatalogue()) {
        const auto known = layouts.constFind(rules.Name.toLower());
        // Unlike RebuildYearTables, a table without a layout here is skipped, not an error, and
        // one whose rules already agree is left untouched.
        if (known == layouts.constEnd() || RuleDifferences(known.value(), rules).isEmpty())
            continue;
        try {
            YtRebuildTable(year, rules);
        } catch (const Exception& e) {
            // A refused table does not stop the others; its message goes to the caller.
            refused << e.Message();
        }
    }
    return refused;
}

namespace {
const char YtStampKey[] = "Options\\YearTables";

// The stamp of the year's tables against the catalogue: both made of what is read cheaply.
QString YtCurrentStamp(engine::Database& year)
{
    // Either half can make the stamp differ: a new build or other creators change the first, a
    // changed layout of this year the second.
    return QString::fromLatin1(YearTableCatalogueStamp() + ' ' + year.LayoutStamp());
}

QString YtStampName(const engine::Database& year)
{
    // Hashing gives a value name of 32 hexadecimal digits without the separators of a path. A year
    // moved to another folder gets a new name and is therefore looked at again.
    return QString::fromLatin1(QCryptographicHash::hash(year.Path().toUtf8(), QCryptographicHash::Md5).toHex());
}
} // namespace

QStringList ConvertYearTablesUnlessCurrent(engine::Database& year)
{
    const QString key = QString::fromLatin1(ProductKey) + QLatin1Char('\\') + QLatin1String(YtStampKey);
    const QString name = YtStampName(year);
    try {
        TRegistry reg(RegRootKey::LocalMachine);
        // When the stored stamp equals the present one the year was found in order before, so the
        // comparison of every table is saved.
        if (reg.OpenKeyReadOnly(key) && reg.ValueExists(name) && reg.ReadString(name) == YtCurrentStamp(year))
            return {};
    } catch (const ERegistryException&) { // unreadable settings: the tables are looked at
    }
    const QStringList refused = ConvertYearTables(year);
    // The stamp is written only when nothing was refused, so a year with refused tables is tried
    // again at the next opening.
    if (refused.isEmpty()) {
        try {
            TRegistry reg(RegRootKey::LocalMachine);
            if (reg.OpenKey(key, true))
                reg.WriteString(name, YtCurrentStamp(year));
        } catch (const ERegistryException&) { // not kept: the next opening looks again
        }
    }
    return refused;
}
