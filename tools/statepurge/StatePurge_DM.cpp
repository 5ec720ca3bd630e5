/*
 * Empties the table of saved form layouts in the workstation's settings folder. The module's
 * constructor does the work: it starts the engine through TBDERun, opens the folder as a database,
 * runs the delete under exclusive use and reports success. Engine errors are translated on the way
 * out, and StatePurgeRun shows them.
 */
#include "tools/statepurge/StatePurge_DM.h"
#include "core/Databases.h"
#include "core/Prompter.h"
#include "platform/engine/BDERun.h"
#include "platform/engine/Engine.h"
#include <QDir>
#include <QFileInfo>

namespace statepurge {

TBDERun::TBDERun(const QString& programDir)
    : CfgFile(QDir(programDir).filePath(QStringLiteral("Volarion.cfg")))
{
}

TBDERun::~TBDERun()
{
    // A destructor must not let an exception escape, least of all while another one is unwinding,
    // so errors from stopping are dropped.
    try {
        Stop();
    } catch (...) {
    }
}

void TBDERun::TranslateError(const engine::EEngineError& error)
{
    if (error.ErrorCount() > 0) {
        // A fresh error holding just the first entry keeps the shared translator from seeing the
        // others. If it doesn't know the code it returns, and the entry's own message is thrown.
        const engine::EEngineError first(error.Errors().first().ErrorCode, error.Errors().first().Message);
        ::TBDERun::TranslateError(first); // raises the Czech text of a known code
        throw ETranslatedError(first.Message());
    }
    throw ETranslatedError(error.Message());
}

void TBDERun::Start()
{
    engine::Engine& e = engine::Engine::Default();
    try {
        // Checked within the try block, so a missing directory is reported through the same
        // translation as engine failures. SetPrivateDir must therefore come before Start.
        if (PrivateDir.isEmpty() || !QFileInfo(PrivateDir).isDir())
            throw engine::EEngineError(engine::Code::DatabaseMissing,
                                       QStringLiteral("Soukromý adresář %1 neexistuje.").arg(PrivateDir));
        e.Start(CfgFile);
        // Set as soon as the engine runs, so that Stop still closes it if a later step throws.
        Started = true;
        e.GetSession().SetPrivateDir(PrivateDir);
        e.GetSession().SetNetDir(QString());
        Version = QString::number(engine::Engine::Version());
        e.GetSession().AddPassword(::TBDERun::ProtectedTablesPassword(CfgFile));
    } catch (const engine::EEngineError& err) {
        TranslateError(err);
    }
}

void TBDERun::Stop()
{
    if (!Started)
        return;
    // Cleared first, so a second call does nothing even when closing fails.
    Started = false;
    engine::Engine& e = engine::Engine::Default();
    e.GetSession().Close();
    e.Stop();
}

} // namespace statepurge

TDM_StatePurge::TDM_StatePurge(const QString& programDir, QObject* owner)
    : QObject(owner), BDERun(std::make_unique<statepurge::TBDERun>(WorkstationDirOf(programDir)))
{
    setObjectName(QStringLiteral("DM_StatePurge"));
    // the workstation folders the program uses: beside it, or its data folder instead
    const QStringList folders = WorkstationFolders(WorkstationDirOf(programDir));
    BDERun->SetPrivateDir(folders.at(0));
    // If anything below throws, this object's destructor won't run, but the BDERun member is still
    // destroyed and stops the engine.
    BDERun->Start();
    engine::Engine& e = engine::Engine::Default();
    const QString settings = folders.at(2);
    try {
        engine::Database& db = e.OpenDatabase(settings, settings);
        const QString table = QStringLiteral("TTaskStates");
        if (!db.TableExists(table))
            throw engine::EEngineError(engine::Code::TableMissing,
                                       QStringLiteral("Tabulka %1 neexistuje.").arg(table));
        // Exclusive use: a running program that holds the table makes this fail.
        const int use = db.UseTable(table, true);
        try {
            db.Exec(QString::fromLatin1(Q_DeleteTaskStates));
        } catch (...) {
            // The table is released before the error travels on, so the outer handler removes the
            // database with no use left open.
            db.ReleaseTable(use);
            throw;
        }
        db.ReleaseTable(use);
        e.RemoveDatabase(settings);
    } catch (const engine::EEngineError& err) {
        if (e.FindDatabase(settings))
            e.RemoveDatabase(settings);
        statepurge::TBDERun::TranslateError(err);
    }
    // Reached only on success, as TranslateError never returns.
    ShowInfo(QStringLiteral("Smazání vzhledu formulářů proběhlo úspěšně"));
}

TDM_StatePurge::~TDM_StatePurge() = default;

int StatePurgeRun(const QString& programDir)
{
    try {
        TDM_StatePurge dm(programDir);
    } catch (const std::exception& e) {
        ShowError(ErrorText(e));
        return 1;
    }
    return 0;
}
