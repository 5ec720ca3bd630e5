/*
 * Backs up a data set by listing its period directories and its central directory in one inventory
 * and having a TArchive zip them; the caller fills in the public fields and runs Execute, and
 * DeleteArchive then works on the file name Execute left.
 */
#include "maintenance/u_BackUp.h"
#include "core/Databases.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "platform/Exception.h"
#include "maintenance/Survey_u.h"
#include "maintenance/u_Archive.h"
#include "platform/engine/Engine.h"

int LastPeriodNumber(engine::Database& support)
{
    engine::Cursor c = support.Query(QStringLiteral("SELECT MAX(Obdobi) FROM Obdobi.DB"));
    // MAX over an empty table still gives one row, holding null, so the null test is what yields
    // 0.
    return c.Next() && !c.IsNull(0) ? int(c.Int(0)) : 0;
}

QString YearDirNameOf(int period) { return TDirectoryMan::GetYearDirName(PadLeftZeros(QString::number(period), 3)); }

TBackUp::TBackUp(QObject* owner) : QObject(owner), Inventory(new TSurvey(this)) {}

void TBackUp::Execute()
{
    if (FileName.isEmpty() && !SafetyCopy)
        throw Exception(Format(SFileNotFound, FileName));
    const int last = LastPeriodNumber(engine::Engine::Default().GetDatabase(QStringLiteral("Support")));
    for (int n = FirstPeriod; n <= last; ++n)
        Inventory->AddGroup(GetDataRootDir() + YearDirNameOf(n), YearDirNameOf(n), 0);
    Inventory->AddGroup(GetSupportDir(GetCurrentDataDir()), QString::fromLatin1(SupportDirName), 1);
    TArchive archive(FileName, Inventory, TempDir, SafetyCopy, Progress);
    archive.BaseDir = GetCurrentDataDir();
    archive.ProgressText = ProgressText;
    archive.Backup();
    // A safety copy may get its name inside the archive; without this line DeleteArchive would not
    // know it.
    FileName = archive.GetFileName();
}

void TBackUp::DeleteArchive(bool recycle)
{
    if (Progress)
        Progress(this, 0, 0, QString::fromUtf8(SDeleteFileProgress));
    TArchive::DeleteArchive(FileName, recycle);
    if (Progress)
        Progress(this, 2, 0, QString::fromUtf8(SDeleteFileProgress));
}
