/*
 * Gives maintenance operations their hold on data directories: a temporary alias on one of them,
 * exclusive use of several, and the layouts and report lines that go with a rebuild. TExclusiveUse
 * builds on TClosedDatabases, first closing the process's own connections and then taking the
 * locks, and undoes both in the opposite order. TDirectoryDatabase also serves inside this code,
 * to create a scratch central directory whose tables are read back as layouts.
 */
#include "maintenance/DirectoryFiles.h"
#include "core/CentralTables.h"
#include "core/Konstanty.h"
#include "core/Term_DM.h"
#include "framework/YearTables.h"
#include "framework/print/Print_DM.h"
#include "platform/engine/Engine.h"
#include "platform/engine/LockFile.h"
#include "platform/engine/PgStore.h"
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QFile>

QString TablesFileOf(const QString& dir) { return QDir(dir).filePath(QString::fromLatin1(engine::TablesFileName)); }

bool HasTablesFile(const QString& dir)
{
    if (engine::IsServerPath(dir))
        return engine::Engine::Default().ServerDirectoryExists(dir);
    return QFile::exists(TablesFileOf(dir));
}

namespace {

// The central directory's tables as a new data set makes them, read from a scratch one.
QList<engine::TableDef> SupportLayouts()
{
    // Filled once and kept for the life of the process. When no scratch directory can be made, the
    // empty result is not stored, so a later call tries again.
    static QList<engine::TableDef> layouts;
    if (!layouts.isEmpty())
        return layouts;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return {};
    // Declared after the scratch directory and so destroyed before it: the alias is removed from
    // the engine before the temporary files are deleted.
    TDirectoryDatabase db(scratch.path());
    CreateCentralTables(db.Alias());
    CreateLayoutsTable(db.Db());
    for (const engine::TableDef& d : {UzivateleTableDef(), DbUsersTableDef(), PristupyTableDef(), PristupObjTableDef()})
        db.Db().CreateTable(d);
    for (const engine::TableDef& d : CentralTablesMadeOnDemand())
        db.Db().CreateTable(d);
    // The definitions are read back from the database, so the tables made by the two helper calls
    // above are included with those created from a definition here.
    for (const QString& t : db.Db().TableNames())
        layouts << db.Db().GetTableDef(t);
    return layouts;
}

} // namespace

QList<engine::TableDef> KnownLayoutsOf(const QString& dir)
{
    // Only the last part of the path decides, in either case of letters: a path ending in "rok.12"
    // gets the year catalogue.
    const QString name = QDir(dir).dirName();
    if (name.startsWith(QLatin1String("ROK."), Qt::CaseInsensitive))
        return YearTableCatalogue();
    if (name.compare(QLatin1String(SupportDirName), Qt::CaseInsensitive) == 0)
        return SupportLayouts();
    return {};
}

QString RelativeToBase(const QString& base, const QString& relative)
{
    QString rel = relative;
    rel.replace('\\', '/');
    // The ".." parts are resolved by cleanPath: base "/data/club" with "..\Zalohy" gives
    // "/data/club/../Zalohy" and then "/data/Zalohy".
    return QDir::cleanPath(base + '/' + rel);
}

QStringList RepairLossLines(const QString& dir, const QList<engine::RebuildResult>& results)
{
    QStringList lines;
    for (const engine::RebuildResult& r : results) {
        // A result gives at most one line. The unknown loss is tested before the count, so that
        // RowsLost is not reported as an exact number when it cannot be one.
        if (r.Apart)
            lines << Format(SRepairTreeApart, qlonglong(r.RowsSalvaged), r.Table);
        else if (r.LossUnknown)
            lines << Format(SRepairTableLossUnknown, r.Table, qlonglong(r.RowsSalvaged));
        else if (r.RowsLost > 0)
            lines << Format(SRepairTableLost, r.Table, qlonglong(r.RowsSalvaged), qlonglong(r.RowsLost));
    }
    // The backup is mentioned only after some loss line, and not for a server directory, which has
    // no file of its own.
    if (!lines.isEmpty() && !engine::IsServerPath(dir))
        lines << Format(SRepairOriginalKept, QDir::toNativeSeparators(TablesFileOf(dir) + QStringLiteral(".bak")));
    return lines;
}

TDirectoryDatabase::TDirectoryDatabase(const QString& dir)
{
    static int serial = 0;
    engine::Engine& e = engine::Engine::Default();
    // The counter only grows, so a name is not used again after its database is removed; the loop
    // also passes over names that the engine already has.
    do
        Name = QStringLiteral("VLMaint%1").arg(++serial);
    while (e.FindDatabase(Name));
    Database = &e.AddDatabase(Name, {QStringLiteral("PATH=") + dir});
}

TDirectoryDatabase::~TDirectoryDatabase() { engine::Engine::Default().RemoveDatabase(Name); }

TClosedDatabases::TClosedDatabases()
{
    engine::Engine& e = engine::Engine::Default();
    for (const QString& alias : e.DatabaseNames()) {
        engine::Database* db = e.FindDatabase(alias);
        if (db && db->IsConnected()) {
            // The path is noted together with the alias before closing, as the destructor needs
            // both. Databases that were not connected are left as they are and are not reopened
            // later.
            Reopen << qMakePair(alias, db->Path());
            e.CloseDatabase(alias);
        }
    }
}

TClosedDatabases::~TClosedDatabases()
{
    engine::Engine& e = engine::Engine::Default();
    for (const auto& [alias, dir] : Reopen) {
        // An exception leaving a destructor would end the program, so each alias has its own try
        // block and one failure does not keep the others closed. An alias removed in the meantime
        // is skipped.
        try {
            if (e.FindDatabase(alias))
                e.SetDatabasePath(alias, dir);
        } catch (...) {
            // the next use opens it again and reports the failure
        }
    }
}

TExclusiveUse::TExclusiveUse(const QStringList& dirs, const QString& busyMessage)
    : Closed(std::make_unique<TClosedDatabases>())
{
    QStringList servers;
    for (const QString& dir : dirs) {
        if (engine::IsServerPath(dir)) { // a server has no lock files: its live sessions tell
            const QString server = engine::ServerNameOf(dir).toLower();
            // A server is asked once however many of its directories are listed; the lowercased
            // name makes spellings that differ in case count as the same server.
            if (!servers.contains(server) && engine::Engine::Default().ServerInUse(dir))
                throw EDataInUse(busyMessage);
            servers << server;
            continue;
        }
        // A directory that does not exist is no obstacle: there is nothing to lock, and the others
        // are still taken.
        if (!QDir(dir).exists())
            continue;
        auto lock = std::make_unique<engine::LockFile>(QDir(dir).filePath(QString::fromLatin1(engine::DirLockName)));
        if (!lock->Lock(true))
            throw EDataInUse(busyMessage); // members release what is held
        Locks.push_back(std::move(lock));
    }
}

TExclusiveUse::~TExclusiveUse()
{
    Locks.clear();   // first the directories, then the databases on them
    Closed.reset();
}

void RequireFreeSpace(const QString& dir, qint64 bytes)
{
    constexpr qint64 MB = 1024 * 1024;
    constexpr qint64 Margin = 4 * MB;
    QString existing = dir;
    // The folder may not have been created yet, so the search climbs to the nearest parent that
    // exists. At the root a path is its own parent, which ends the loop.
    while (!existing.isEmpty() && !QFileInfo(existing).exists() && existing != QFileInfo(existing).absolutePath())
        existing = QFileInfo(existing).absolutePath();
    const QStorageInfo disk(existing);
    // A disk that cannot be queried does not stop the operation; the same goes for a negative
    // count of free bytes below.
    if (!disk.isValid())
        return;
    const qint64 free = disk.bytesAvailable();
    // With the margin of 4 MB, a request for 10 MB needs 14 MB free: 13.5 MB raises the message,
    // which names 13.5 and 14.0, while exactly 14 MB passes.
    if (free >= 0 && free < bytes + Margin)
        throw Exception(Format(SDiskFull, QDir::toNativeSeparators(existing), QString::number(double(free) / MB, 'f', 1),
                               QString::number(double(bytes + Margin) / MB, 'f', 1)));
}
