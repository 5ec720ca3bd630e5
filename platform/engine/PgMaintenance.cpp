// The directories of a server database as a whole: a consistent copy of several schemas into
// the file storage (backup), and their replacement by such copies in one server transaction
// (restore), so that a failure at any point keeps the old data.
#include "platform/engine/Connection.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include "platform/engine/PgUndo.h"
#include "platform/engine/SqlDialect.h"
#include <QDir>
#include <libpq-fe.h>

namespace engine {

namespace {

// A schema name prefixed so that no directory of the program spells it.
const char* const PgMaintStagedPrefix = "_vl_obnova_";
const char* const PgMaintAsidePrefix = "_vl_stara_";

// Aliases of this engine made for one operation, removed when it ends.
class PgMaintAliases {
public:
    explicit PgMaintAliases(Engine& e) : Owner(e) {}
    ~PgMaintAliases()
    {
        for (const QString& a : std::as_const(Made))
            Owner.RemoveDatabase(a);
    }
    Database& Open(const QString& path)
    {
        QString alias;
        int n = int(Made.size());
        do
            alias = QStringLiteral("_vl_maint%1").arg(++n);
        while (Owner.FindDatabase(alias));
        Database& db = Owner.AddDatabase(alias, {QStringLiteral("PATH=") + path});
        Made << alias;
        return db;
    }

private:
    Engine& Owner;
    QStringList Made;
};

QString PgMaintSibling(const QString& serverDir, const QString& name)
{
    QString p = QString(serverDir).replace('\\', '/');
    while (p.endsWith('/'))
        p.chop(1);
    return p.left(p.lastIndexOf('/') + 1) + name;
}

// Undoes, inside the caller's server transaction, the work of every transaction still open
// on the schemas (the caller rolls the transaction back: a snapshot without unfinished work).
void PgMaintUndoOpenWork(PgServer& pg, const QStringList& schemas)
{
    pg.Run(QStringLiteral("SELECT set_config('vl.replay', '1', true)"));
    PgApplyUndo(pg, pg.Run(PgUndoRecordsSql(QStringLiteral("true"))),
                schemas);
}

} // namespace

bool Engine::ServerDirectoryExists(const QString& path)
{
    std::shared_ptr<PgServer> pg = ServerFor(ServerNameOf(path));
    return pg->Run(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname=$1"), {ServerSchemaOf(path)}).Rows() > 0;
}

void Engine::RemoveServerDirectory(const QString& path)
{
    const QString schema = ServerSchemaOf(path);
    if (schema.isEmpty() || schema.startsWith(QLatin1String("_vl")))
        throw EEngineError(Code::General, QStringLiteral("Adresář %1 nelze odstranit.").arg(path));
    ServerFor(ServerNameOf(path))->DropWorkSchema(schema);
    for (const std::unique_ptr<Database>& db : Databases)
        if (db->Pg && db->Schema == schema)
            db->Defs.clear();
}

bool Engine::ServerInUse(const QString& path)
{
    if (!GetSession().IsOpen())
        GetSession().Open();
    std::shared_ptr<PgServer> pg = ServerFor(ServerNameOf(path));
    const QStringList sessions = pg->FirstColumn(QStringLiteral("SELECT session FROM _vl.schemas UNION SELECT session FROM _vl.use"
                                                                " UNION SELECT session FROM _vl.locks UNION SELECT session FROM _vl.undo"));
    for (const QString& s : std::as_const(sessions))
        if (s != pg->SessionId && !pg->RecoverIfDead(s))
            return true;
    // a computer whose connection the server ended comes back with its watch
    return pg->OthersMayComeBack();
}

void Engine::SnapshotServerDirectories(const QStringList& serverDirs, const QStringList& folders)
{
    if (serverDirs.isEmpty() || serverDirs.size() != folders.size())
        throw EEngineError(Code::General, QStringLiteral("Seznam adresářů ke zkopírování není úplný."));
    const LongServerWork longWork;
    // A session of its own: its connection holds the one snapshot that every copy reads.
    Engine copy;
    copy.GetSession().SetNetDir(GetSession().NetDir());
    QList<Database*> from, to;
    for (int i = 0; i < serverDirs.size(); ++i) {
        if (!IsServerPath(serverDirs[i]) || ServerNameOf(serverDirs[i]) != ServerNameOf(serverDirs.first()))
            throw EEngineError(Code::General, QStringLiteral("Adresář %1 není na databázovém serveru %2.")
                                                  .arg(serverDirs[i], ServerNameOf(serverDirs.first())));
        if (!QDir().mkpath(folders[i]))
            throw EEngineError(Code::General, QStringLiteral("Nelze vytvořit adresář %1.").arg(QDir::toNativeSeparators(folders[i])));
        from << &copy.OpenDatabase(QStringLiteral("_vl_from%1").arg(i), serverDirs[i]);
        to << &copy.OpenDatabase(QStringLiteral("_vl_to%1").arg(i), folders[i]);
    }
    PgServer& pg = *from.first()->Pg;
    QStringList schemas;
    for (const Database* db : std::as_const(from))
        schemas << db->Schema;
    pg.RunPlain(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
    try {
        // The unfinished work is undone in the snapshot only: the transaction is rolled back.
        PgMaintUndoOpenWork(pg, schemas);
        for (int i = 0; i < from.size(); ++i)
            CopyDirectory(*from[i], *to[i]);
    } catch (...) {
        try {
            pg.RunPlain(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
    pg.RunPlain(QStringLiteral("ROLLBACK"));
}

void Engine::RestoreServerDirectories(const QStringList& folders, const QStringList& serverDirs,
                                      const std::function<void(const QString& dir)>& swapped)
{
    if (serverDirs.isEmpty() || serverDirs.size() != folders.size())
        throw EEngineError(Code::General, QStringLiteral("Seznam adresářů k obnovení není úplný."));
    const LongServerWork longWork;
    PgMaintAliases aliases(*this);
    struct Swap {
        Database* Target = nullptr; // the directory itself (its schema made when missing)
        QString Staged;             // the schema the copy is made in
        QString Aside;              // the old schema while the swap runs
        QString DirName;
    };
    QList<Swap> swaps;
    std::shared_ptr<PgServer> pg;
    const auto dropStaged = [&](const QString& schema) { pg->DropWorkSchema(schema); };
    try {
        for (int i = 0; i < serverDirs.size(); ++i) {
            Swap s;
            s.Target = &aliases.Open(serverDirs[i]);
            if (!s.Target->Pg || (pg && s.Target->Pg != pg))
                throw EEngineError(Code::General, QStringLiteral("Adresář %1 není na databázovém serveru.").arg(serverDirs[i]));
            pg = s.Target->Pg;
            s.Target->PgMakeDirectory(); // a restore makes the directory it restores
            s.DirName = QString(serverDirs[i]).replace('\\', '/').section('/', -1);
            const QString stagedPath = PgMaintSibling(serverDirs[i], QLatin1String(PgMaintStagedPrefix) + s.DirName);
            s.Staged = ServerSchemaOf(stagedPath);
            s.Aside = QLatin1String(PgMaintAsidePrefix) + s.Target->Schema;
            swaps << s;
            dropStaged(s.Staged); // what an earlier restore left
            // A work schema of this session until the swap: the restore killed, whoever comes
            // next drops it (as a dead session's Temp).
            pg->Run(QStringLiteral("INSERT INTO _vl.schemas(sch, session) VALUES($1, $2)"
                                   " ON CONFLICT (sch) DO UPDATE SET session=EXCLUDED.session"),
                    {s.Staged, pg->SessionId});
            Database& staged = aliases.Open(stagedPath);
            Database& src = aliases.Open(folders[i]);
            if (src.IsOnServer())
                throw EEngineError(Code::General, QStringLiteral("Adresář %1 není složkou.").arg(folders[i]));
            CopyDirectory(src, staged);
            staged.Disconnect();
            src.Disconnect();
        }
        // All directories at once: a failure in between leaves every old schema in place.
        pg->SetTxn(0);
        pg->Atomic([&] {
            for (int i = 0; i < swaps.size(); ++i) {
                Swap& s = swaps[i];
                const QString dir = s.Target->Schema;
                pg->RunPlain(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(QuoteIdent(s.Aside)));
                pg->RunPlain(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(QuoteIdent(dir), QuoteIdent(s.Aside)));
                pg->RunPlain(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(QuoteIdent(s.Staged), QuoteIdent(dir)));
                for (const char* table : {"_vl.tables", "_vl.undo", "_vl.locks", "_vl.use"})
                    pg->Run(QStringLiteral("DELETE FROM %1 WHERE sch=$1").arg(QLatin1String(table)), {dir});
                pg->Run(QStringLiteral("UPDATE _vl.tables SET sch=$1 WHERE sch=$2"), {dir, s.Staged});
                pg->Run(QStringLiteral("DELETE FROM _vl.dirs WHERE sch=$1"), {s.Staged});
                pg->Run(QStringLiteral("DELETE FROM _vl.schemas WHERE sch=$1"), {s.Staged});
                pg->Run(QStringLiteral("INSERT INTO _vl.dirs(sch, name) VALUES($1, $2) ON CONFLICT DO NOTHING"),
                        {dir, s.DirName});
                // The triggers name their tables with the schema: made again under the new name.
                QList<TableDef> defs;
                {
                    const PgRes r = pg->Run(QStringLiteral("SELECT def FROM _vl.tables WHERE sch=$1"), {dir});
                    for (int k = 0; k < r.Rows(); ++k)
                        defs << TableDefFromJson(r.Text(k, 0).toUtf8());
                }
                s.Target->Defs.clear();
                QStringList parents;
                for (const TableDef& d : std::as_const(defs))
                    s.Target->PgFinishTable(d, nullptr, &parents);
                s.Target->PgMakeParentLinks(parents, defs);
                pg->RunPlain(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(QuoteIdent(s.Aside)));
                if (swapped)
                    swapped(serverDirs[i]);
            }
        });
        pg->ForgetPrepared();
    } catch (...) {
        if (pg) {
            pg->ForgetPrepared();
            for (const Swap& s : std::as_const(swaps)) {
                try {
                    dropStaged(s.Staged);
                } catch (...) {
                }
            }
        }
        throw;
    }
}

} // namespace engine
