/*
 * Brings the default engine up for the program and takes it down again. Start starts the engine
 * unless it is shared, opens the session with the directories set beforehand, then sets the table
 * level, reads the versions and adds the password; Stop closes the session before the engine.
 * TranslateError turns known engine codes into exceptions with Czech texts, and ChoosePrivateDir
 * finds a working folder no other run has locked.
 */
#include "platform/engine/BDERun.h"
#include "platform/engine/Engine.h"
#include <QCoreApplication>
#include <QDir>
#include <QSettings>

using engine::Engine;
using engine::EEngineError;


TBDERun::TBDERun(const QString& programDir)
{
    const QString dir = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
    CfgFile = QDir(dir).filePath(QStringLiteral("Volarion.cfg"));
}

TBDERun::~TBDERun()
{
    // An exception leaving a destructor would end the program, so errors from stopping are dropped
    // here.
    try {
        Stop();
    } catch (...) {
    }
}

void TBDERun::SetPrivateDir(const QString& dir) { PrivateDir = dir; }
void TBDERun::SetNetDir(const QString& dir) { NetDir = dir; }

void TBDERun::Start()
{
    Engine& engine = Engine::Default();
    if (!Shared) {
        try {
            engine.Start(CfgFile);
        } catch (const EEngineError& e) {
            // For a known code TranslateError throws by itself; on false the engine's own error
            // goes on unchanged.
            if (!TranslateError(e))
                throw;
        }
    }
    // Set before the session opens, so that if a later step throws, Stop still closes the session
    // and the engine.
    Started = true;
    engine::Session& session = engine.GetSession();
    // The directories are handed over only here; a change made after Start waits for the next one.
    session.SetPrivateDir(PrivateDir);
    session.SetNetDir(NetDir);
    session.Open();
    engine.SetDriverParam(QStringLiteral("LEVEL=7"));
    GetEngineVersion();
    session.AddPassword(ProtectedTablesPassword(CfgFile));
}

void TBDERun::Stop()
{
    if (!Started)
        return;
    Engine& engine = Engine::Default();
    engine.GetSession().Close();
    if (!Shared)
        engine.Stop();
    Started = false;
}

bool TBDERun::TranslateError(const EEngineError& error)
{
    // The first known code wins: an unknown entry followed by KeyViolation and MasterMissing gives
    // "Duplicitní index".
    for (const engine::ErrorEntry& e : error.Errors()) {
        switch (e.ErrorCode) {
        case engine::Code::OtherConfig:
            throw ETranslatedError(QStringLiteral("Databázový stroj programu Volarion je již spuštěn v rámci jiné aplikace. "
                                                  "Pro spuštění je nutné ukončit všechny ostatní aplikace, které databázový "
                                                  "stroj programu Volarion využívají"));
        case engine::Code::KeyViolation:
            throw ETranslatedError(QStringLiteral("Duplicitní index"));
        case engine::Code::MasterMissing:
            // a table's refusal that already names the referring field stays whole
            if (e.Message.startsWith(QStringLiteral("Záznam, na který odkazuje pole"))) throw ETranslatedError(e.Message);
            throw ETranslatedError(QStringLiteral("Záznam, na který je odkazováno, neexistuje"));
        case engine::Code::MasterHasDetails:
            // a table's refusal that already names the referring table stays whole
            if (e.Message.startsWith(QStringLiteral("Na záznam je odkaz"))) throw ETranslatedError(e.Message);
            throw ETranslatedError(QStringLiteral("Na záznam je odkaz. Nemohu smazat"));
        case engine::Code::RecordLocked:
            // a refusal that says more (the row changed meanwhile, the lock went) stays whole
            if (!e.Message.startsWith(QStringLiteral("Záznam je uzamčen"))) throw ETranslatedError(e.Message);
            throw ETranslatedError(QStringLiteral("Záznam je uzamčen jiným uživatelem"));
        case engine::Code::TableBusy:
            throw ETranslatedError(QStringLiteral("Jedna z tabulek je obsazena jiným uživatelem. Pro provedení operace "
                                                  "je nutné, aby ostatní uživatelé ukončily práci s aplikací"));
        default:
            break;
        }
    }
    return false;
}

// Puts a dot after the first digit: 52 becomes "5.2" and 100 becomes "1.00".
static QString WithDot(int number)
{
    const QString s = QString::number(number);
    return s.left(1) + '.' + s.mid(1);
}

void TBDERun::GetEngineVersion()
{
    Version = WithDot(Engine::Version());
    Client = WithDot(Engine::ClientLevel());
}

QString TBDERun::ChoosePrivateDir(const QString& tempDir)
{
    const QDir base(tempDir.isEmpty() ? QDir::tempPath() : tempDir);
    const auto candidate = [&](int i) { return base.filePath(QStringLiteral("VL%1").arg(i)); };
    // The lock file's mere presence counts as use, even if a dead run left it behind; only purge
    // tells the two apart.
    const auto inUse = [&](int i) {
        return QFileInfo::exists(QDir(candidate(i)).filePath(QString::fromLatin1(engine::PrivateLockName)));
    };
    const auto purge = [&](int i) {
        const QDir d(candidate(i));
        for (const QString& f : d.entryList({QStringLiteral("*.lck")}, QDir::Files | QDir::Hidden | QDir::System))
            engine::LockFiles::RemoveIfStale(d.filePath(f)); // a held lock stays and keeps the folder in use
    };
    int i = 0;
    // The first round removes nothing: with VL0 locked and VL1 free it settles on VL1.
    while (inUse(i) && i < 4)
        ++i;
    if (inUse(i)) {
        i = 0;
        purge(i);
        // Each folder is purged just before it is tested. If VL0 is really held and VL1 has only a
        // stale lock, the search ends at VL1 and leaves the later folders untouched.
        while (inUse(i) && i < 4) {
            ++i;
            purge(i);
        }
    }
    // With all five held, VL0 is taken all the same, so the caller always gets a folder name.
    if (inUse(i))
        i = 0;
    const QString dir = candidate(i);
    QDir().mkpath(dir);
    return dir;
}

QString TBDERun::ProtectedTablesPassword(const QString& configFile)
{
    // The environment variable goes before the configuration file; set but empty, it counts as not
    // set.
    const QByteArray env = qgetenv("VOLARION_TABLE_PASSWORD");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    if (!QFileInfo::exists(configFile))
        return QString();
    return QSettings(configFile, QSettings::IniFormat).value(QStringLiteral("Session/TablePassword")).toString();
}
