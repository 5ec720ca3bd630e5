// Every test program runs in a home of its own, whatever its caller has set, and the programs
// it starts inherit that home.
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

// Checks that a test process keeps its settings, caches and temporary files under one root of its
// own, the parent folder of HOME. The first test compares the paths this process sees with that
// root, then reads back the environment a started program receives. The second starts this same
// executable under a caller's folders and has it run the first test, so the first also serves as
// the child's body. The child is given that test by name, so a rename must be made in the filter
// too.
TEST(PrivateHome, SettingsFoldersAndTemporaryFilesLieInTheProcesssOwnHome)
{
    const QString home = qEnvironmentVariable("HOME");
    const QString root = QFileInfo(home).absolutePath();
    // The later checks all compare with this root: a HOME of /tmp/vlhome-ab/home gives
    // /tmp/vlhome-ab.
    ASSERT_TRUE(QFileInfo(root).fileName().startsWith("vlhome-")) << home.toStdString();
    // The slash added to the root keeps /tmp/vlhome-ab2 from passing as inside /tmp/vlhome-ab; an
    // unset variable reads as empty and fails too.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "VOLARION_REGISTRY_DIR",
                             "VOLARION_WORKSTATION_DIR", "TMPDIR"})
        EXPECT_TRUE(qEnvironmentVariable(name).startsWith(root + "/")) << name << " " << qEnvironmentVariable(name).toStdString();
    for (const QString& path : {registry::HiveFile(RegRootKey::LocalMachine), registry::HiveFile(RegRootKey::CurrentUser),
                                QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                                QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                                QDir::tempPath(), vltest::TempDir().Path()})
        EXPECT_TRUE(path.startsWith(root + "/")) << path.toStdString();

    QProcess env;
    env.start("/usr/bin/env", {});
    ASSERT_TRUE(env.waitForFinished(20000));
    const QStringList lines = QString::fromLocal8Bit(env.readAllStandardOutput()).split('\n');
    EXPECT_TRUE(lines.contains("HOME=" + home));
    EXPECT_TRUE(lines.contains("VOLARION_REGISTRY_DIR=" + qEnvironmentVariable("VOLARION_REGISTRY_DIR")));
}

// The program run again with the user's folders set by its caller: it uses none of them, and
// its home is gone when it ends.
TEST(PrivateHome, TheCallersFoldersAreNeitherReadNorWritten)
{
    vltest::TempDir user;
    QProcessEnvironment callers = QProcessEnvironment::systemEnvironment();
    // TMPDIR stays as it is, so the child starts with the same temporary folder that homes()
    // lists.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "VOLARION_REGISTRY_DIR",
                             "VOLARION_WORKSTATION_DIR"})
        callers.insert(name, user.File(name));
    const auto homes = [] { return QDir(QDir::tempPath()).entryList({"vlhome-*"}, QDir::AllEntries | QDir::Hidden); };
    const QStringList before = homes();
    QProcess child;
    child.setProcessEnvironment(callers);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=PrivateHome.SettingsFoldersAndTemporaryFilesLieInTheProcesssOwnHome:Registry.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    // An entry here would mean that the child created something under one of the caller's paths.
    EXPECT_EQ(QDir(user.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(homes(), before);
}
