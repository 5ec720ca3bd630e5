#include "tests/support/TestSupport.h"
#include <QProcess>
#include <gtest/gtest.h>

// The three programs start and end cleanly.
TEST(Apps, ProgramsStartAndEnd)
{
    vltest::TempDir tmp;
    for (const char* name : {"Volarion", "LockPurge", "StatePurge"}) {
        QProcess p;
        QProcessEnvironment env = vltest::ProgramEnvironment(tmp, "1");
        p.setProcessEnvironment(env);
        p.start(vltest::BinDir() + "/bin/" + name, {"-I"});
        ASSERT_TRUE(p.waitForFinished(20000)) << name;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << name;
        EXPECT_EQ(p.exitCode(), 0) << name;
    }
}
