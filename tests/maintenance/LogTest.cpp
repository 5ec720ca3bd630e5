// The event log: its writer, its file and the viewer's filter.
#include "maintenance/Logger_DM.h"
#include "maintenance/logger_u.h"
#include "platform/Exception.h"
#include "platform/data/MemoryDataSet.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include "platform/Clock.h"

namespace {

// Checks the event log from both ends: entries written through Tlogger are read back with
// ReadLogFile, and a hand-written file is opened through TDM_Logger to see which rows pass its
// filter, in what order and with what display texts. Each test has its own temporary folder, so no
// log carries over. A file that cannot be opened reads as an empty string here.
QString FileText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(EventLog, FirstEntryCreatesTheFileAndTextsComeBackWhole)
{
    vltest::TempDir tmp;
    const QString file = tmp.File("Log/log.txt"); // the folder is missing too
    Tlogger log;
    log.SetLogForSubSysId(1);
    log.SetLogPath(file);
    // SetLogPath alone has made the folder and the file with its header; nothing is logged yet.
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(FileText(file), "Id,StartTime,Type,Text,SubSystemId\n");

    // A second of slack, as a time stored in whole seconds may read back earlier than the moment
    // it was taken.
    const QDateTime before = Now().addSecs(-1);
    // Quotes and a comma must survive the comma-separated line; the line break comes back as a
    // space.
    log.LogError("Soubor \"Lide\", ROK.001\nmusí být opraven.");
    // Each ř takes two bytes in UTF-8, so the cut at 300 is shown to count characters, not bytes.
    log.LogInfo(QString(400, QChar(u'ř')));
    const QList<TLogEntry> entries = ReadLogFile(file);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].Id, 0) << "the writer leaves Id empty";
    EXPECT_EQ(entries[0].Type, 2);
    EXPECT_EQ(entries[0].Text, "Soubor \"Lide\", ROK.001 musí být opraven.");
    EXPECT_EQ(entries[0].SubSystemId, 1);
    EXPECT_GE(entries[0].StartTime, before);
    EXPECT_EQ(entries[1].Type, 0);
    EXPECT_EQ(entries[1].Text, QString(300, QChar(u'ř'))) << "texts are cut to 300 characters";

    // A second writer on the same file appends.
    Tlogger other;
    other.SetLogPath(file);
    other.LogInfo("další");
    EXPECT_EQ(ReadLogFile(file).size(), 3);
}

TEST(EventLog, AFileThatCannotBeWrittenIsRefused)
{
    vltest::TempDir tmp;
    // A folder stands where the file should be, so opening it for writing fails.
    QDir().mkpath(tmp.File("adresar"));
    Tlogger log;
    EXPECT_THROW(log.SetLogPath(tmp.File("adresar")), Exception);
    EXPECT_THROW(log.LogInfo("nic"), Exception);
}

TEST(EventLog, ViewerShowsTheEntriesOfOneSystemAndPartFromATimeOn)
{
    vltest::TempDir tmp;
    QFile f(tmp.File("log.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Id,StartTime,Type,Text,SubSystemId\n"
            ",\"2025-03-01 10:00:00\",0,\"staré\",1\n"
            ",\"2025-03-01 12:00:00\",0,\"Začínám operaci Kontrola\",1\n"
            ",\"2025-03-01 12:00:05\",2,\"Soubor X musí být opraven.\",1\n"
            ",\"2025-03-01 12:00:06\",1,\"varování\",1\n"
            ",\"2025-03-01 12:00:07\",7,\"neznámý typ\",1\n"
            ",\"2025-03-01 12:30:00\",0,\"import knih\",2\n"
            "5,\"2025-03-01 12:40:00\",0,\"jiný systém\",1\n"
            "rozbitý řádek\n"
            ",\"2025-03-01 13:00:00\",0,\"neuzavřený text,1\n");
    f.close();

    TDM_Logger dm;
    dm.DatabaseName = tmp.Path();
    dm.TableName = "log.txt";
    // Rows with an empty Id count as system 0; the row with Id 5 drops out.
    dm.SystemNumber = 0;
    dm.PartNumber = 1;
    // The bound is inclusive: the entry of exactly 12:00:00 is shown.
    dm.DateRange().SetMinimum(QDateTime(QDate(2025, 3, 1), QTime(12, 0)));
    dm.Open();
    QStringList shown;
    for (dm.T_Logger->First(); !dm.T_Logger->Eof(); dm.T_Logger->Next())
        shown << dm.T_Logger->FieldByName("Type").DisplayText() + ":" + dm.T_Logger->FieldByName("Text").AsString();
    // newest first
    EXPECT_EQ(shown, QStringList({":neznámý typ", "Varování:varování", "Chyba:Soubor X musí být opraven.",
                                  "Info:Začínám operaci Kontrola"}));
    EXPECT_TRUE(dm.T_Logger->ReadOnly());
    EXPECT_EQ(dm.T_Logger->FieldByName("StartTime").DisplayLabel(), "Datum a čas");
    EXPECT_EQ(dm.T_Logger->FieldByName("Id").DisplayLabel(), "ID systému");

    // Without filters every entry is shown; an upper bound cuts the later ones.
    dm.SystemNumber = -1;
    dm.PartNumber = -1;
    dm.DateRange() = TDateTimeRange();
    dm.DateRange().SetMaximum(QDateTime(QDate(2025, 3, 1), QTime(12, 30)));
    dm.Open();
    // The rows from 10:00:00 to 12:30:00 inclusive make six; 12:40 and 13:00 lie past the bound,
    // and the broken line is not counted.
    EXPECT_EQ(dm.T_Logger->RecordCount(), 6);
}
