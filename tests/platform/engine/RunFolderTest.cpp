// The scratch folders of a program's runs: removed when their run died, never a folder of the
// user's that merely looks alike.
#include "platform/engine/LockFile.h"
#include "platform/engine/RunFolder.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

void WriteRunFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(RunFolder, AStartRemovesOnlyTheFoldersOfDeadRuns)
{
    vltest::TempDir tmp;
    const QDir temp(tmp.Path());
    vltest::ScopedEnv tmpdir("TMPDIR", tmp.Path());

    // a dead run: its marker, its lock held by nobody
    QString dead;
    {
        engine::RunFolder run(QDir(QDir::tempPath()).filePath("Volarion-XXXXXX"));
        ASSERT_TRUE(run.IsValid());
        EXPECT_TRUE(run.Path().startsWith(temp.filePath("Volarion-")));
        dead = run.Path();
        QDir keep;
        ASSERT_TRUE(keep.rename(dead, dead + "x")); // what a killed process leaves: the object never ends
        dead += "x";
    }
    WriteRunFile(QDir(dead).filePath("Tables.vldb"), "data");
    ASSERT_TRUE(QFileInfo::exists(QDir(dead).filePath(engine::RunFolder::MarkerName)));

    engine::RunFolder live(QDir(QDir::tempPath()).filePath("Volarion-XXXXXX"));
    ASSERT_TRUE(live.IsValid());

    // the user's own folders and files of near names
    const QString plain = temp.filePath("Volarion-moje");
    ASSERT_TRUE(QDir().mkpath(plain));
    const QString otherText = temp.filePath("Volarion-text");
    ASSERT_TRUE(QDir().mkpath(otherText));
    WriteRunFile(QDir(otherText).filePath(engine::RunFolder::MarkerName), "moje poznámky\n");
    const QString file = temp.filePath("Volarion-soubor");
    WriteRunFile(file, "x");
    const QString link = temp.filePath("Volarion-odkaz");
    ASSERT_TRUE(QFile::link(dead, link));
    const QString otherPrefix = temp.filePath("VolarionData-abc");
    ASSERT_TRUE(QDir().mkpath(otherPrefix));

    EXPECT_EQ(engine::RemoveDeadRunFolders(tmp.Path(), QStringLiteral("Volarion")), 1);
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFileInfo::exists(live.Path()));
    for (const QString& kept : {plain, otherText, file, otherPrefix})
        EXPECT_TRUE(QFileInfo::exists(kept)) << qPrintable(kept);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST(RunFolder, IsRemovedWithItsRun)
{
    vltest::TempDir tmp;
    vltest::ScopedEnv tmpdir("TMPDIR", tmp.Path());
    QString path;
    {
        engine::RunFolder run(QDir(QDir::tempPath()).filePath("Volarion-XXXXXX"));
        ASSERT_TRUE(run.IsValid());
        path = run.Path();
        EXPECT_TRUE(engine::LockFile::IsHeld(QDir(path).filePath(engine::RunFolder::LockName)));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}
