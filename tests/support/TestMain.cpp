#include "platform/Clock.h"
#include "tests/support/TestSupport.h"
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const vltest::PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every test sees the same day, whenever it runs.
    SetToday(QDate(2026, 12, 17));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
