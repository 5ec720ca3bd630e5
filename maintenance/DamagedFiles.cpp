/*
 * Finds the directories around a data directory whose tables file exists but cannot be read, and
 * takes the user through rebuilding them one by one. The search yields only paths; the repair loop
 * then asks, rebuilds and reports for each file, so a refusal or a failure on one just moves on to
 * the next.
 */
#include "maintenance/DamagedFiles.h"
#include "core/Databases.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "framework/Waiting_f.h"
#include "framework/YearTables.h"
#include "maintenance/DirectoryFiles.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include <QDir>
#include <QFileInfo>

QStringList DamagedDataDirectories(const QString& dataDir)
{
    QStringList dirs;
    const QString support = GetSupportDir(dataDir);
    dirs << support;
    const QDir root = QFileInfo(support).dir();
    // The ROK.* directories are looked for in the parent of the support directory, not inside the
    // data directory passed in, and come sorted by name after the support directory itself.
    for (const QString& year : root.entryList({QStringLiteral("ROK.*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        dirs << root.filePath(year);
    if (!GetClientSettingsDir().isEmpty())
        dirs << GetClientSettingsDir();
    QStringList damaged;
    // The order of the tests matters: a server path has no file to examine, and a directory
    // without a tables file must drop out before the readability test, or it would be listed as
    // damaged.
    for (const QString& d : std::as_const(dirs))
        if (!engine::IsServerPath(d) && HasTablesFile(d) && !engine::IsReadableTablesFile(TablesFileOf(d)))
            damaged << d;
    return damaged;
}

bool OfferRepairOfDamagedFiles(const QString& dataDir)
{
    bool repaired = false;
    for (const QString& dir : DamagedDataDirectories(dataDir)) {
        const QString file = QDir::toNativeSeparators(TablesFileOf(dir));
        if (QFileInfo(TablesFileOf(dir)).size() == 0) { // nothing in it to save
            ShowError(Format(SEmptyFileRestore, file));
            continue;
        }
        if (engine::IsForeignFile(TablesFileOf(dir))) { // a repair would find no table in it
            ShowError(Format(SForeignFileRestore, file));
            continue;
        }
        QString why;
        // This second reading serves only to get the reason for the question; that the file is
        // unreadable is already known from the search.
        engine::IsReadableTablesFile(TablesFileOf(dir), &why);
        if (!AskYesNo(Format(SDamagedFileQuestion, file, why)))
            continue;
        // The layouts are known from the program, should the file's own be damaged.
        const QList<engine::TableDef> known = KnownLayoutsOf(dir);
        QList<engine::RebuildResult> results;
        try {
            TfrmWaiting* wait = GetWaitingForm();
            // Being local to the try block, this releases the waiting window before any message
            // below appears, both after a finished rebuild and when an exception unwinds to the
            // catch.
            struct Release { ~Release() { ReleaseWaitingForm(); } } release;
            wait->Start(100, Format(SRepairingFile, file));
            results = engine::Database::RebuildDirectory(engine::Engine::Default(), dir, [wait](int done, int total) {
                wait->SetPosition(total > 0 ? done * 100 / total : 100);
            }, known);
        } catch (const std::exception& e) {
            ShowError(Format(SRepairFileKept, file, ErrorText(e)));
            continue;
        }
        qlonglong kept = 0, lost = 0, rejected = 0;
        for (const engine::RebuildResult& r : std::as_const(results)) {
            if (r.Apart) // named by a line of its own
                continue;
            kept += r.RowsSalvaged;
            lost += r.RowsLost;
            rejected += r.Rejected.size();
        }
        const QStringList losses = RepairLossLines(dir, results);
        QString summary = Format(SRepairSummary, file, kept, lost, rejected);
        if (!losses.isEmpty())
            summary += QStringLiteral("\n") + losses.join(QStringLiteral("\n"));
        if (rejected)
            summary += QStringLiteral("\n") + Format(SRepairRejectedWhere, QString::fromLatin1(engine::RejectedTableName));
        // The counts alone do not decide: a table with an unknown loss or with rows kept apart
        // adds a line while lost and rejected are both 0, and that still calls for a warning.
        if (lost || rejected || !losses.isEmpty())
            ShowWarning(summary);
        else
            ShowInfo(summary);
        repaired = true;
    }
    return repaired;
}
