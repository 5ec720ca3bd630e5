/*
 * Checks that Qt's own texts and dates come out Czech where the surroundings are English. The
 * first test works within this process: it makes English the default locale, installs the
 * translations, reads a calendar and a file model, then puts the application back. The second
 * needs a fresh process, so it plays two roles told apart by VL_DATES_CHILD: the parent prepares
 * an environment and starts itself again, and the child opens a file chooser and compares its
 * dates.
 */
#include "platform/ui/Translations.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include "tests/support/TestSupport.h"
#include <memory>
#include <gtest/gtest.h>

// Under an English system locale Qt's own widgets speak Czech: the calendar's months, the
// file chooser's columns and the kind of a folder.
TEST(CzechQtWidgets, QtsOwnDialogsAreCzechUnderAnEnglishLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Translators already present are noted, so that the cleanup removes only those this test
    // added.
    const QList<QTranslator*> had = qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly);
    InstallCzechTranslations(*qApp);

    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().language(), QLocale::Czech);
    // In a date the month takes its inflected form, "prosince", not the standalone "prosinec".
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 17), QStringLiteral("d MMMM")), QStringLiteral("17 prosince"));

    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("lety"));
    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(dir.path());
    // The model reads the folder in a background thread, so its single row appears only once
    // events have been processed.
    QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(root), 1, 5000);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Název"));
    EXPECT_EQ(model.data(model.index(0, 2, root)).toString(), QStringLiteral("Složka"));

    for (QTranslator* t : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly))
        if (!had.contains(t)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    QLocale::setDefault(before);
}

// The file chooser's dates follow the system locale, which Qt reads from the environment once.
// The environment the programs' main() prepares gives a child process under an English
// system (LC_ALL too) Czech dates there.
TEST(CzechQtWidgets, TheFileChoosersDatesAreCzechUnderAnEnglishSystem)
{
    const QDateTime modified(QDate(2026, 12, 17), QTime(10, 20, 57));
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    if (qEnvironmentVariableIsSet("VL_DATES_CHILD")) {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("let.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        file.close();
        QFileDialog dlg(nullptr, QStringLiteral("Import"), dir.path());
        // A native dialog would have no QFileSystemModel child to look into.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        auto* model = dlg.findChild<QFileSystemModel*>();
        ASSERT_TRUE(model);
        // Column 3 holds the modification date; it stays empty until the model has gathered the
        // file's details.
        const auto shown = [&] { return model->data(model->index(file.fileName(), 3)).toString(); };
        QTRY_VERIFY_WITH_TIMEOUT(!shown().isEmpty(), 5000);
        EXPECT_EQ(shown(), czech.toString(modified, QLocale::ShortFormat));
        EXPECT_EQ(QLocale::system().dateFormat(QLocale::ShortFormat), czech.dateFormat(QLocale::ShortFormat));
        // Without this return the child would go on to start a child of its own.
        return;
    }
    static const char* const names[] = {"LC_ALL", "LC_TIME", "LC_CTYPE", "LC_NUMERIC", "LC_COLLATE", "LC_MONETARY",
                                        "LC_MESSAGES", "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE",
                                        "LC_MEASUREMENT", "LC_IDENTIFICATION", "LANG"};
    QProcessEnvironment env;
    {
        // this process's environment comes back as it was
        std::vector<std::unique_ptr<vltest::ScopedEnv>> keep;
        // Saved before the changes below; a null string stands for a variable that was not set.
        for (const char* n : names)
            keep.push_back(std::make_unique<vltest::ScopedEnv>(n, qEnvironmentVariableIsSet(n) ? qEnvironmentVariable(n) : QString()));
        qputenv("LANG", "en_US.UTF-8");
        qputenv("LC_ALL", "en_US.UTF-8");
        qunsetenv("LC_TIME");
        UseCzechSystemDates();
        // The copy must be taken inside this block, as its end restores the variables.
        env = QProcessEnvironment::systemEnvironment();
    }
    // LC_ALL outranks each single category, so a Czech LC_TIME counts only once it is gone.
    EXPECT_FALSE(env.contains("LC_ALL"));
    EXPECT_EQ(env.value("LC_NUMERIC"), "en_US.UTF-8"); // the other categories as they were
    env.insert("VL_DATES_CHILD", "1");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CzechQtWidgets.TheFileChoosersDatesAreCzechUnderAnEnglishSystem"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}
