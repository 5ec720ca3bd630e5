/*
 * Works out where a workstation and a data set keep their folders, and keeps the engine's named
 * connections pointed at them. The path helpers read three process-wide strings, of which the data
 * directory has to be set before a year can be selected. The support, year, work and settings
 * modules publish themselves in global pointers and drop their aliases from the default engine
 * when destroyed. Year connections are moved together or not at all, while the alias for a second
 * year is shared by counting its holders. Year folder handling, a version check, a drawn glyph and
 * a transaction wrapper complete the set.
 */
#include "core/Databases.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "platform/Exception.h"
#include "platform/data/DBTables.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPolygon>
#include <QStandardPaths>

using engine::Engine;

// A module's constructor sets its pointer, and its destructor clears it only when it still points
// at that same object, so destroying an older instance does not wipe out a newer one.
TDM_Support* DM_Support = nullptr;
TDM_Data* DM_Data = nullptr;
TDM_Temp* DM_Temp = nullptr;
TDM_ClientSettings* DM_ClientSettings = nullptr;
TDM_Multimedia* DM_Multimedia = nullptr;

namespace {

// Empty means no override: GetWorkstationDir then derives the folder from the program directory.
QString WorkstationOverride;
QString PrivateDir;
// While this is empty, GetDataRootDir gives a path relative to the process's working directory.
QString DataDir;

const char SupportAlias[] = "Support";
const char TempAlias[] = "Temp";
const char ClientSettingsAlias[] = "ClientSettings";
const char OldYearAlias[] = "OldYear";
const char DataAlias[] = "data";
const char BlobsParam[] = "BLOBS TO CACHE=1200";

QString PathParam(const QString& dir) { return QStringLiteral("PATH=") + dir; }

// Closes the alias, points it at the directory and opens it (made when missing).
void OpenAlias(const QString& alias, const QString& dir, bool blobs)
{
    Engine& e = Engine::Default();
    // Any std::exception leaves here as an Exception naming the directory, so callers have one
    // kind of failure to handle. The engine's own text is added only for a server path with a
    // missing database and a non-empty error list.
    try {
        if (e.FindDatabase(alias))
            e.SetDatabasePath(alias, dir);
        else {
            // These parameters go only with the first registration; an alias that exists already
            // is just moved to the new path.
            QStringList params;
            if (blobs)
                params << QString::fromLatin1(BlobsParam);
            e.AddDatabase(alias, params << PathParam(dir));
        }
    } catch (const engine::EEngineError& e) {
        // On a server the user learns why: a wrong password or user, no server, no database.
        if (engine::IsServerPath(dir) && e.ErrorCode() == engine::Code::DatabaseMissing && !e.Errors().isEmpty())
            throw Exception(Format(SDatabaseOpenError, dir) + QStringLiteral("\n") + e.Errors().first().Message);
        throw Exception(Format(SDatabaseOpenError, dir));
    } catch (const std::exception&) {
        throw Exception(Format(SDatabaseOpenError, dir));
    }
}

// Paths are compared as text, so a local directory is made canonical first. canonicalFilePath
// gives an empty string for a directory that does not exist, which is why callers create it before
// asking. A server path is compared as written.
bool ConnectedAt(const QString& alias, const QString& dir)
{
    const engine::Database* db = Engine::Default().FindDatabase(alias);
    return db && db->IsConnected() && db->Path() == (engine::IsServerPath(dir) ? dir : QFileInfo(dir).canonicalFilePath());
}

// Called from destructors, where an escaping exception would terminate the program, so a failed
// removal is swallowed.
void RemoveAlias(const char* alias)
{
    try {
        Engine::Default().RemoveDatabase(QString::fromLatin1(alias));
    } catch (...) {
    }
}

} // namespace

// ---------------------------------------------------------------- directories

QString JoinPath(const QString& a, const QString& b)
{
    // An empty first part gives b alone, without a leading separator that would turn it into a
    // root path.
    return a.isEmpty() ? b : StripTrailingBackslash(a) + QDir::separator() + b;
}

void SetWorkstationDir(const QString& dir) { WorkstationOverride = dir; }

QString WorkstationDirOf(const QString& programDir)
{
    // A variable set to an empty text counts the same as one that is not set.
    QString dir = qEnvironmentVariable("VOLARION_WORKSTATION_DIR");
    if (dir.isEmpty()) {
        dir = QFileInfo(programDir).isWritable()
                  ? programDir
                  : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Volarion");
#ifdef Q_OS_WIN
        // On Windows GenericDataLocation is a folder of the current user, while ProgramData is
        // common to the machine, so it replaces the choice above when it is set.
        if (!QFileInfo(programDir).isWritable() && !qEnvironmentVariable("ProgramData").isEmpty())
            dir = qEnvironmentVariable("ProgramData") + QStringLiteral("/Volarion");
#endif
    }
    return StripTrailingBackslash(QDir::toNativeSeparators(dir));
}

QStringList WorkstationFolders(const QString& workstationDir)
{
    // Callers pick from this list by position (0, 1, 2); changing the order would silently swap
    // their folders.
    return {JoinPath(workstationDir, QStringLiteral("Priv")), JoinPath(workstationDir, QString::fromLatin1(TempDirName)),
            JoinPath(workstationDir, QStringLiteral("Nastaveni"))};
}

QString GetWorkstationDir()
{
    const QString dir = WorkstationOverride.isEmpty() ? WorkstationDirOf(TMainSettings::GetProgramDir())
                                                      : StripTrailingBackslash(QDir::toNativeSeparators(WorkstationOverride));
    QDir().mkpath(dir);
    return dir;
}

QString GetPrivateDirRoot() { return WorkstationFolders(GetWorkstationDir()).at(0); }

void SetCurrentPrivateDir(const QString& dir) { PrivateDir = dir; }
QString GetCurrentPrivateDir() { return PrivateDir; }

QString GetTempDir()
{
    // The last part of the private directory names the work folder: a private directory ending in
    // VL2 gives Temp/VL2, so sessions with differently named private directories keep separate
    // work tables. The trailing separator is stripped because fileName() would otherwise be empty.
    // VL0 stands in until a private directory is set.
    const QString name = PrivateDir.isEmpty() ? QStringLiteral("VL0") : QFileInfo(StripTrailingBackslash(PrivateDir)).fileName();
    return JoinPath(WorkstationFolders(GetWorkstationDir()).at(1), name);
}

QString GetClientSettingsDir() { return WorkstationFolders(GetWorkstationDir()).at(2); }

QString GetCurrentDataDir() { return DataDir; }
void SetCurrentDataDir(const QString& dir) { DataDir = dir; }

QString GetDataRootDirOf(const QString& dataDir) { return JoinPath(dataDir, QString::fromLatin1(DataRootDirName)); }

// The trailing separator lets callers append a year folder name directly.
QString GetDataRootDir() { return GetDataRootDirOf(DataDir) + QDir::separator(); }

QString GetSupportDir(const QString& dataDir) { return JoinPath(GetDataRootDirOf(dataDir), QString::fromLatin1(SupportDirName)); }

// ---------------------------------------------------------------- TDM_Support

TDM_Support::TDM_Support(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DM_Support"));
    DM_Support = this;
}

TDM_Support::~TDM_Support()
{
    RemoveAlias(SupportAlias);
    if (DM_Support == this)
        DM_Support = nullptr;
}

void TDM_Support::OpenDatabase(const QString& path)
{
    // This runs outside OpenAlias, so a failure to close keeps its own message and is not reported
    // as a failure to open.
    Engine::Default().CloseDatabase(QString::fromLatin1(SupportAlias));
    OpenAlias(QString::fromLatin1(SupportAlias), path, true);
}

engine::Database& TDM_Support::Database() const { return Engine::Default().GetDatabase(QString::fromLatin1(SupportAlias)); }

// ---------------------------------------------------------------- TDM_Data

TDM_Data::TDM_Data(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DM_Data"));
    // This becomes the first entry of Names, which the destructor relies on. YearDir is still
    // empty, so the connection is registered without a path. The global pointer is set afterwards,
    // so a throw here does not leave it pointing at an unfinished object.
    AddDatabase(QString::fromLatin1(DataAlias));
    DM_Data = this;
}

TDM_Data::~TDM_Data()
{
    // Everything behind the first entry was added later by some other module. Each removal has its
    // own try, so one failure does not keep the rest registered, and the report comes last, when
    // the connections have been dealt with.
    const QStringList left = Names.mid(1);
    for (const QString& name : Names)
        try {
            Engine::Default().RemoveDatabase(name);
        } catch (...) {
        }
    if (DM_Data == this)
        DM_Data = nullptr;
    if (!left.isEmpty())
        ShowError(SObjectsNotFreed); // a module that added a connection did not remove it
}

engine::Database& TDM_Data::GetDataDatabase() const { return Engine::Default().GetDatabase(QString::fromLatin1(DataAlias)); }

// With "data" and "data2" registered the count is 2, so "data2" is tried, found taken, and "data3"
// is used. The engine is asked as well, because it can hold names that are not in this list.
QString TDM_Data::AddYearDatabase()
{
    // The number is the count of connections; a name still in use moves on.
    int n = int(Names.size());
    QString name;
    do
        name = QString::fromLatin1(DataAlias) + QString::number(n++);
    while (Names.contains(name, Qt::CaseInsensitive) || Engine::Default().FindDatabase(name));
    AddDatabase(name);
    return name;
}

void TDM_Data::AddDatabase(const QString& name)
{
    // A connection added after a year was chosen starts on that year; before that it gets no path.
    QStringList params;
    if (!YearDir.isEmpty())
        params << PathParam(YearDir);
    Engine::Default().AddDatabase(name, params); // a failure leaves nothing registered
    Names << name;
}

void TDM_Data::RemoveDatabase(const QString& name)
{
    // The engine goes first, so if it throws the name stays listed. Returning right after removeAt
    // avoids walking on over shifted indexes.
    for (int i = 0; i < Names.size(); ++i)
        if (Names[i].compare(name, Qt::CaseInsensitive) == 0) {
            Engine::Default().RemoveDatabase(Names[i]);
            Names.removeAt(i);
            return;
        }
}

void TDM_Data::SetYearDirectory(const QString& number)
{
    // An empty number would otherwise address a folder named just "ROK.".
    if (number.isEmpty())
        throw Exception(QString::fromUtf8(SInternalError) + QStringLiteral("- není zadáno číslo roku."));
    // a period of the list: its year has a file, never made anew when missing
    const QString dir = GetDataRootDir() + TDirectoryMan::GetYearDirName(number);
    // Checked before any connection is touched, so a missing year leaves the present one in use.
    Engine::Default().RequireTablesFile(dir);
    SetYearDirectoryPath(dir);
}

// Moves the connections one by one, having noted in `former`, index for index with Names, where
// each one was. YearDir changes only after all have moved, because AddDatabase uses it for later
// connections.
void TDM_Data::SetYearDirectoryPath(const QString& dir)
{
    Engine& e = Engine::Default();
    QStringList former;
    for (const QString& name : Names) {
        const engine::Database* db = e.FindDatabase(name);
        former << (db ? db->Path() : QString());
    }
    // Declared outside the try so that the handler knows how far the loop got.
    int done = 0;
    try {
        for (; done < Names.size(); ++done) {
            // a connection already open on that directory stays (no reconnect, no re-read schema)
            const engine::Database* db = e.FindDatabase(Names[done]);
            if (db && db->IsConnected() && db->Path() == dir)
                continue;
            e.CloseDatabase(Names[done]);
            e.SetDatabasePath(Names[done], dir);
        }
    } catch (...) {
        // The range includes `done` itself, since that connection may be closed already when its
        // move fails. With three connections and a failure at index 1, 0 and 1 go back and 2 was
        // never touched.
        for (int i = 0; i <= done && i < Names.size(); ++i) {
            try {
                e.SetDatabasePath(Names[i], former[i]);
            } catch (...) {
                e.CloseDatabase(Names[i]); // its former directory is gone as well
            }
        }
        // The caller gets the error that stopped the move, not one met while going back.
        throw;
    }
    YearDir = dir;
}

QString AddFurtherYearDatabase(engine::Engine* engine, const QString& base)
{
    // Without an engine of its own the caller gets a connection listed in TDM_Data, which follows
    // later year changes and is reported if it is left behind.
    if (!engine && DM_Data)
        return DM_Data->AddYearDatabase();
    Engine& e = engine ? *engine : Engine::Default();
    // An unknown base gives an empty name, on which TFurtherYearDatabase falls back to base
    // itself.
    const engine::Database* db = e.FindDatabase(base);
    if (!db)
        return {};
    // Takes the lowest free number: with "data1" and "data3" in use the result is "data2".
    int n = 1;
    while (e.FindDatabase(QString::fromLatin1(DataAlias) + QString::number(n)))
        ++n;
    const QString name = QString::fromLatin1(DataAlias) + QString::number(n);
    e.OpenDatabase(name, db->Path());
    return name;
}

void RemoveFurtherYearDatabase(engine::Engine* engine, const QString& name)
{
    if (name.isEmpty())
        return;
    // This test mirrors the one in AddFurtherYearDatabase, so a name goes back to the place that
    // registered it; the two have to change together.
    if (!engine && DM_Data)
        DM_Data->RemoveDatabase(name);
    else
        (engine ? *engine : Engine::Default()).RemoveDatabase(name);
}

// The engine is only pointed at, not owned, and the destructor uses it again, so it must outlive
// this object.
TFurtherYearDatabase::TFurtherYearDatabase(engine::Engine* engine, const QString& base)
    : Eng(engine), Base(base), Own(AddFurtherYearDatabase(engine, base))
{
}

TFurtherYearDatabase::~TFurtherYearDatabase()
{
    try {
        RemoveFurtherYearDatabase(Eng, Own);
    } catch (...) {
    }
}

// ---------------------------------------------------------------- TDM_Temp, TDM_ClientSettings

TDM_Temp::TDM_Temp(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DM_Temp"));
    DM_Temp = this;
}

TDM_Temp::~TDM_Temp()
{
    RemoveAlias(TempAlias);
    if (DM_Temp == this)
        DM_Temp = nullptr;
}

void TDM_Temp::OpenOnDemand()
{
    // Beside a data directory on a server the work tables are there too (a schema of the
    // session's own), so that statements can join them with the year's tables.
    const QString data = GetCurrentDataDir();
    const QString dir = engine::IsServerPath(data) ? JoinPath(data, QStringLiteral("Temp")) : GetTempDir();
    // A local folder has to exist before ConnectedAt resolves its canonical path; a server path is
    // no folder to create.
    if (!engine::IsServerPath(dir))
        QDir().mkpath(dir);
    // Repeated calls are cheap while the directory stays the same, and a changed private or data
    // directory moves the alias on the next call.
    if (!ConnectedAt(QString::fromLatin1(TempAlias), dir))
        OpenAlias(QString::fromLatin1(TempAlias), dir, false);
}

TDM_ClientSettings::TDM_ClientSettings(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DM_ClientSettings"));
    DM_ClientSettings = this;
}

TDM_ClientSettings::~TDM_ClientSettings()
{
    RemoveAlias(ClientSettingsAlias);
    if (DM_ClientSettings == this)
        DM_ClientSettings = nullptr;
}

void TDM_ClientSettings::OpenOnDemand()
{
    const QString dir = GetClientSettingsDir();
    QDir().mkpath(dir);
    if (!ConnectedAt(QString::fromLatin1(ClientSettingsAlias), dir))
        OpenAlias(QString::fromLatin1(ClientSettingsAlias), dir, true);
}

// ---------------------------------------------------------------- TDM_PreviousData

TDM_PreviousData::TDM_PreviousData(QObject* owner) : QObject(owner) { setObjectName(QStringLiteral("DM_PreviousData")); }

namespace {
int OldYearUsers = 0; // live owners that pointed "OldYear"
}

TDM_PreviousData::~TDM_PreviousData()
{
    // The && keeps an owner that never set a year from lowering the count. With two holders the
    // first destructor takes it from 2 to 1 and leaves the alias, the second removes it.
    if (Holds && --OldYearUsers == 0)
        RemoveAlias(OldYearAlias);
}

// The alias is common to all owners, so the latest call decides which year every one of them sees.
void TDM_PreviousData::SetYearDirectory(const QString& number)
{
    const QString dir = GetDataRootDir() + TDirectoryMan::GetYearDirName(number);
    Engine::Default().RequireTablesFile(dir);
    Engine::Default().CloseDatabase(QString::fromLatin1(OldYearAlias));
    Engine& e = Engine::Default();
    if (e.FindDatabase(QString::fromLatin1(OldYearAlias)))
        e.SetDatabasePath(QString::fromLatin1(OldYearAlias), dir);
    else
        e.AddDatabase(QString::fromLatin1(OldYearAlias), {PathParam(dir)});
    // Counts owners, not calls: an owner that changes its year again is not added twice. A throw
    // above leaves the count as it was.
    if (!Holds) {
        Holds = true;
        ++OldYearUsers;
    }
}

// ---------------------------------------------------------------- TDirectoryMan

static TDirectoryMan TheDirectoryMan;
TDirectoryMan* DirectoryMan = &TheDirectoryMan;

QString TDirectoryMan::GetYearDirName(const QString& number) { return QStringLiteral("ROK.") + number; }

QString TDirectoryMan::CreateYearDir(const QString& number)
{
    const QString dir = GetDataRootDir() + GetYearDirName(number);
    // An existing directory may hold a year's tables: it is never emptied here.
    if (QFileInfo::exists(dir) || !QDir().mkpath(dir))
        throw Exception(SYearDirCreateFailed);
    return dir;
}

bool TDirectoryMan::DeleteYearDir(const QString& number)
{
    if (number.isEmpty())
        return false;
    const QString dir = GetDataRootDir() + GetYearDirName(number);
    DeleteFiles(dir, QStringLiteral("*"));
    // rmdir removes only an empty directory, and DeleteFiles takes plain files only. A subfolder
    // therefore makes this false, with the files already gone.
    return QDir().rmdir(dir);
}

void TDirectoryMan::DeleteFiles(const QString& directory, const QString& mask)
{
    const QDir dir(directory);
    // Hidden and system files are included because a single one left behind would make a following
    // rmdir fail. The list is taken beforehand, so deleting does not disturb the loop; files
    // deleted before a failure stay deleted.
    for (const QString& f : dir.entryList({mask}, QDir::Files | QDir::Hidden | QDir::System))
        if (!QFile::remove(dir.filePath(f)))
            throw Exception(Format(SFileDeleteFailed, f));
}

// ---------------------------------------------------------------- TDM_Version

TDM_Version::TDM_Version(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DM_Version"));
    T_Verze = new TTable(this, QStringLiteral("T_Verze"), QStringLiteral("Verze.DB"));
    AddVersionFields(*T_Verze);
}

// The single definition of the layout, used for reading and for creating the table, so the two
// cannot drift apart.
void TDM_Version::AddVersionFields(TTable& table) { table.AddFields({StringField(QStringLiteral("Verze"), 12)}); }

void TDM_Version::CreateVersionTable(const QString& alias)
{
    TTable t(nullptr, QStringLiteral("T_Verze"), QStringLiteral("Verze.DB"));
    AddVersionFields(t);
    t.SetDatabaseName(alias);
    t.CreateTable();
}

void TDM_Version::SetDatabase(const QString& alias)
{
    // The table is closed before its database changes, and closed again after reading so that it
    // does not stay open on that database.
    T_Verze->Close();
    T_Verze->SetDatabaseName(alias);
    T_Verze->Open();
    T_Verze->First();
    // An empty table gives an empty version, which CheckVersion reports as unknown instead of as a
    // mismatch.
    DataVersion = T_Verze->IsEmpty() ? QString() : T_Verze->FieldByName(QStringLiteral("Verze")).AsString().trimmed();
    T_Verze->Close();
}

QString TDM_Version::GetAppVersion() { return TMainSettings().GetVersion(); }

// Judges what the last SetDatabase read, so that has to come first. The comparison is plain text:
// "1.0" and "1.00" count as different.
void TDM_Version::CheckVersion() const
{
    if (DataVersion.isEmpty())
        throw Exception(SDataVersionUnknown);
    const QString app = GetAppVersion();
    if (DataVersion != app)
        throw Exception(Format(SDataVersionMismatch, app, DataVersion));
}

// ---------------------------------------------------------------- TDM_Multimedia

TDM_Multimedia::TDM_Multimedia(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DM_Multimedia"));
    // A funnel: the filter button's glyph while a stored filter is active.
    QImage glyph(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before anything is drawn.
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(QColor(255, 200, 0));
    p.drawPolygon(QPolygon({QPoint(1, 2), QPoint(14, 2), QPoint(9, 8), QPoint(9, 14), QPoint(6, 12), QPoint(6, 8)}));
    // Painting has to end before the image is copied into the list.
    p.end();
    lstimgMain << glyph;
    DM_Multimedia = this;
}

TDM_Multimedia::~TDM_Multimedia()
{
    if (DM_Multimedia == this)
        DM_Multimedia = nullptr;
}

void RunInTransaction(engine::Database& db, const std::function<void()>& work)
{
    // Inside an open transaction the work neither commits nor rolls back; a failure passes up to
    // whoever started the transaction.
    if (db.InTransaction())
        return work();
    db.StartTransaction();
    try {
        work();
        // Commit stands inside the try, so a failed commit is rolled back too.
        db.Commit();
    } catch (...) {
        // A failing rollback must not hide the error that caused it, which is rethrown below.
        try {
            db.Rollback();
        } catch (...) {
        }
        throw;
    }
}
