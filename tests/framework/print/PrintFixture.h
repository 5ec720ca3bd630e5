/*
 * Shared ground for the print and mail tests: it supplies a prompter that records messages,
 * readers that turn dBASE and PDF files into comparable text, and a fixture around a print module
 * with its own support database. The readers run external programs and report a failed run as a
 * test failure or an empty result. The fixture sets the database, the layouts table and the global
 * hooks before it creates the print module, and takes them down in the opposite sense, module
 * first. Its helpers reach the layouts table directly, so tests can check what the module really
 * stored.
 */
#pragma once
// Support database with table Predlohy, a print module and a prompter that records.
#include "core/Prompter.h"
#include "framework/print/Print_DM.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace printtest {

// Notices and questions go into one list in the order they appear, without their kind. Questions
// are answered at once with Answer, so nothing waits for a user.
class RecordingPrompter : public IPrompter {
public:
    QStringList Messages;
    bool Answer = true;
    void Message(TMsgKind, const QString& text) override { Messages << text; }
    bool AskYesNo(const QString& text) override { Messages << text; return Answer; }
};

// Reads a dBASE file with the python reader beside this header (not through shapelib).
inline QJsonObject ReadDbf(const QString& path)
{
    QProcess p;
    p.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", {vltest::SourcePath("tests/framework/print/readdbf.py"), path});
    // A failed expectation does not stop the helper. Unreadable output parses to an empty object,
    // so the caller's comparisons fail as well.
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The texts of a row of ReadDbf's file.
inline QStringList DbfRow(const QJsonObject& dbf, int r)
{
    QStringList out;
    // The row index is not checked, so callers assert the row count first. Cells that are not JSON
    // strings come out as empty text.
    for (const QJsonValue& v : dbf["rows"].toArray()[r].toArray()) out << v.toString();
    return out;
}

inline QString PdfText(const QString& path)
{
    QProcess p;
    // "-layout" keeps the arrangement of the page, so text lower on the page comes later in the
    // result; "-" sends it to standard output.
    p.start("pdftotext", {"-layout", path, "-"});
    EXPECT_TRUE(p.waitForFinished(20000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One entry of a PDF's information ("Title", "Creator", ...) as pdfinfo reads it.
inline QString PdfInfo(const QString& path, const QString& entry)
{
    QProcess p;
    p.start("pdfinfo", {"-enc", "UTF-8", path});
    EXPECT_TRUE(p.waitForFinished(20000));
    // A line such as "Title:   Abc" gives "Abc": the name and the colon are skipped and the
    // padding trimmed. An absent entry gives an empty string.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(entry + u':')) return line.mid(entry.size() + 1).trimmed();
    return {};
}

class PrintFixture : public ::testing::Test {
protected:
    vltest::TempDir Dir;
    // Must stay below Dir, whose path its initializer uses.
    vltest::ScopedEnv Settings{"VOLARION_REGISTRY_DIR", Dir.File("registry")};
    RecordingPrompter Prompts;
    engine::Database* Support = nullptr;
    std::unique_ptr<TDM_Print> M;
    // Tests may change it after SetUp, because the access function reads it on each call. The
    // template tests treat 0 as full access and leave the main template alone at 1 and 2.
    int Level = 0;   // access level for object 35

    void SetUp() override
    {
        engine::Engine& e = engine::Engine::Default();
        for (const char* d : {"priv", "net", "support"}) QDir().mkpath(Dir.File(d));
        if (!e.GetSession().IsOpen()) {
            e.GetSession().SetPrivateDir(Dir.File("priv"));
            e.GetSession().SetNetDir(Dir.File("net"));
        }
        Support = &e.OpenDatabase("Support", Dir.File("support"));
        CreateLayoutsTable(*Support);
        SetPrompter(&Prompts);
        PrintAccessLevel() = [this](int object) { return object == LayoutsAccessObject ? Level : 2; };
        // Created last, when the database, the layouts table, the prompter and the access function
        // are all in place.
        M = std::make_unique<TDM_Print>();
    }
    void TearDown() override
    {
        // The module goes while its database is still open. The access function captures this
        // fixture, so it must be cleared as well.
        M.reset();
        SetPrompter(nullptr);
        PrintAccessLevel() = nullptr;
        engine::Engine::Default().RemoveDatabase("Support");
    }

    // Writes the row past the module and its rules, so a test can set up states such as two main
    // templates for one report.
    void AddLayout(const QString& report, const QString& name, bool main, const QByteArray& bytes)
    {
        Support->InsertRow("Predlohy", {"Sestava", "Nazev", "Popis", "Hlavni", "Predloha"},
                           {report, name, "", main, QString::fromUtf8(bytes)});
        // An open layouts table would not otherwise be told of the row inserted behind it.
        if (M->T_Layouts->Active()) M->T_Layouts->Refresh();
    }
    // (name, main) of the report's rows, in key order.
    QList<std::pair<QString, bool>> Rows(const QString& report)
    {
        QList<std::pair<QString, bool>> out;
        engine::Cursor c = Support->Query("SELECT Nazev, Hlavni FROM \"Predlohy.db\" WHERE Sestava = :S ORDER BY Nazev",
                                          {{"S", report}});
        while (c.Next()) out.append({c.Text(0), c.Bool(1)});
        return out;
    }
    QString StoredBytes(const QString& report, const QString& name)
    {
        engine::Cursor c = Support->Query("SELECT Predloha FROM \"Predlohy.db\" WHERE Sestava = :S AND Nazev = :N",
                                          {{"S", report}, {"N", name}});
        // The marker tells an absent row from a template that is stored empty.
        return c.Next() ? c.Text(0) : QString("<none>");
    }
};

} // namespace printtest
