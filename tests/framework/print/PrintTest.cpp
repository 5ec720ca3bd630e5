/*
 * Checks the print module from stored template to finished output: loading, importing and choosing
 * templates, which rows get printed, page exports, and what the print dialog passes on. Most tests
 * fill the support database with the default templates, attach a small data source, choose a
 * report by name and let the module print it. The output is then judged by the text of the PDF,
 * the files in a folder or the job given to a replaced dialog. Printer and file dialogs are
 * swapped for lambdas, so no test waits for a user.
 */
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/PrintSettings_f.h"
#include "framework/print/ReportBuilder.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/PrintKit.h"
#include "platform/report/Sestava.h"
#include "tests/framework/print/PrintFixture.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>

using namespace printtest;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Inside a helper the assertion ends just the helper; the test is marked failed but runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Collects texts page by page in item order and skips lines, frames and other items without text.
QStringList Texts(const TPreparedReport& r)
{
    QStringList out;
    for (const TPreparedPage& p : r.Pages)
        for (const TReportItem& i : p.Items)
            if (i.ItemKind == TReportItem::TextItem) out << i.Text;
    return out;
}

// Users and their rights, as the rights editor hands them to the print module.
struct TUsers {
    TTable Master{nullptr, "T_Master", "Uzivatele.DB"};
    TTable Rights{nullptr, "T_Pristupy", "Pristupy.DB"};
    TDataSource DS_Read{nullptr, &Master};
    TDataSource DS_Pristupy{nullptr, &Rights};

    // The tables live in the "Support" database, so the object can be created only after the
    // fixture's SetUp has opened it.
    TUsers()
    {
        DS_Read.setObjectName("DS_Read");
        DS_Pristupy.setObjectName("DS_Pristupy");
        for (TTable* t : {&Master, &Rights}) t->SetDatabaseName("Support");
        Master.AddFields({IntegerField("UzivId", true), StringField("Jmeno", 40), StringField("Konfig", 14)});
        Master.CreateTable({"UzivId"});
        Rights.AddFields({IntegerField("UzivId", true), IntegerField("ObjektID", true), StringField("ObjektNaz", 40),
                          StringField("KodPristNaz", 1)});
        Rights.CreateTable({"UzivId", "ObjektID"});
        Master.Open();
        // Links the rights to the current user, so a report that walks the users sees the matching
        // rights at each step.
        Rights.SetMasterSource(&DS_Read);
        Rights.SetMasterFields("UzivId");
        Rights.Open();
    }
    void User(int id, const QString& name, const QString& konfig)
    {
        Master.Append();
        Master.FieldByName("UzivId").SetAsInteger(id);
        Master.FieldByName("Jmeno").SetAsString(name);
        Master.FieldByName("Konfig").SetAsString(konfig);
        Master.Post();
    }
    void Right(int id, int object, const QString& name, const QString& code)
    {
        // Brings the master to the user before the append, since the rights shown are those of the
        // current master and the last user added may be another. The user must already exist.
        Master.Locate("UzivId", id);
        Rights.Append();
        Rights.FieldByName("UzivId").SetAsInteger(id);
        Rights.FieldByName("ObjektID").SetAsInteger(object);
        Rights.FieldByName("ObjektNaz").SetAsString(name);
        Rights.FieldByName("KodPristNaz").SetAsString(code);
        Rights.Post();
    }
};

// A user list in memory for the list report "UzivKn".
struct TUserList {
    TMemoryDataSet Read{nullptr, "Q_Read"};
    TDataSource DS_Read{nullptr, &Read};
    explicit TUserList(int n)
    {
        DS_Read.setObjectName("DS_Read");
        Read.AddFields({IntegerField("UzivID"), StringField("Jmeno", 40), StringField("Konfig", 14),
                        StringField("Root", 1)});
        Read.Open();
        for (int i = 1; i <= n; ++i) {
            Read.Append();
            Read.FieldByName("UzivID").SetAsInteger(i);
            Read.FieldByName("Jmeno").SetAsString(QString("Uživatel %1 Šťastný").arg(i));
            // Odd numbers get the first value and even ones the second, and user 1 alone gets "T"
            // in Root, so the rows are not all alike.
            Read.FieldByName("Konfig").SetAsString(i % 2 ? "Kancelář" : "Letiště");
            Read.FieldByName("Root").SetAsString(i == 1 ? "T" : "F");
            Read.Post();
        }
        // Appending leaves the set on the last row, so it is returned to the start.
        Read.First();
    }
};

} // namespace

TEST_F(PrintFixture, TemplateBytesRoundTripThroughTheTable)
{
    // The result counts the templates added: one for each of the two reports, and none on the
    // second call.
    EXPECT_EQ(FillDefaultTemplates(*Support), 2);
    EXPECT_EQ(FillDefaultTemplates(*Support), 0);           // reports with a template keep it
    for (const QString& report : {QString("UzivKn"), QString("Uziv")}) {
        const QString original = StoredBytes(report, DefaultTemplateName);
        ASSERT_EQ(original.toUtf8(), ShellDefaultTemplates().value(report));
        M->SetReportName(report);
        TPredloha t;
        // Loading takes the name with its ".pts" ending, saving takes it without. Both must reach
        // the same row, which the single entry in Rows() confirms.
        ASSERT_TRUE(M->repMasterNactiPredlohu(QString(DefaultTemplateName) + ".pts", t));
        EXPECT_FALSE(t.IsEmpty());
        ASSERT_TRUE(M->repMasterUlozPredlohu(DefaultTemplateName, t));
        // Load and save together must give back the same text, so opening and saving an unchanged
        // template does not alter it.
        EXPECT_EQ(StoredBytes(report, DefaultTemplateName), original);
        EXPECT_EQ(Rows(report), (QList<std::pair<QString, bool>>{{DefaultTemplateName, true}}));
    }
    // A missing template gives an empty one and false.
    TPredloha t = TListReportBuilder("x").Column("A", "A", 10).Build();
    // The template starts with a column in it, which shows that a failed load clears the old
    // content.
    EXPECT_FALSE(M->repMasterNactiPredlohu("Neni.pts", t));
    EXPECT_TRUE(t.IsEmpty());
}

TEST_F(PrintFixture, ImportBecomesTheOnlyMainTemplateAndASecondImportChangesNothing)
{
    const QByteArray bytes = ShellDefaultTemplates().value("UzivKn");
    AddLayout("UzivKn", "Standard", true, bytes);
    AddLayout("UzivKn", "Siroka", true, bytes);              // a second main row left by old data
    AddLayout("Uziv", "Standard", true, bytes);              // another report is not touched
    M->SetReportName("UzivKn");
    WriteFile(Dir.File("Seznam.pts"), bytes);

    // The template is named after the file without its ending and takes the main flag from both
    // rows that had it.
    M->ImportLayout(Dir.File("Seznam.pts"));
    const QList<std::pair<QString, bool>> after = {{"Seznam", true}, {"Siroka", false}, {"Standard", false}};
    EXPECT_EQ(Rows("UzivKn"), after);
    EXPECT_EQ(StoredBytes("UzivKn", "Seznam").toUtf8(), bytes);
    EXPECT_EQ(M->MainLayoutName(), "Seznam");
    EXPECT_EQ(Rows("Uziv"), (QList<std::pair<QString, bool>>{{"Standard", true}}));

    // The name "Seznam" is now taken, so the same file must be refused with that name in the
    // message.
    try {
        M->ImportLayout(Dir.File("Seznam.pts"));
        FAIL() << "the second import succeeded";
    } catch (const ESystemError& e) {
        EXPECT_EQ(e.Message(), Format(QString::fromUtf8(Konstanty::STemplateNameUsed), "Seznam"));
    }
    EXPECT_EQ(Rows("UzivKn"), after);

    // A failed import of a name already used also leaves the main flags as they were.
    WriteFile(Dir.File("Siroka.pts"), "jiná");
    EXPECT_THROW(M->ImportLayout(Dir.File("Siroka.pts")), ESystemError);
    EXPECT_EQ(Rows("UzivKn"), after);
    // The refused file had other content, so equal bytes show that the stored template was not
    // overwritten.
    EXPECT_EQ(StoredBytes("UzivKn", "Siroka").toUtf8(), bytes);
    // A transaction left open by the failed import would hold back later writes.
    EXPECT_FALSE(Support->InTransaction());
}

TEST_F(PrintFixture, WithoutAMainTemplateNothingPrints)
{
    const QString expected = QString::fromUtf8(Konstanty::STemplateNotSet);
    M->SetReportName("UzivKn");
    // The report has no rows at all yet. The second attempt finds a template that is not main, and
    // a main one that belongs to another report; both attempts must end in the same error.
    try { M->PrintMainLayout(); FAIL(); } catch (const ESystemError& e) { EXPECT_EQ(e.Message(), expected); }
    AddLayout("UzivKn", "Vedlejsi", false, ShellDefaultTemplates().value("UzivKn"));
    AddLayout("Jina", "Hlavni", true, ShellDefaultTemplates().value("UzivKn"));
    try { M->PrintMainLayout(); FAIL(); } catch (const ESystemError& e) { EXPECT_EQ(e.Message(), expected); }
}

TEST_F(PrintFixture, LeavingThePrintDialogChangesTheMainTemplateOnlyWithFullAccess)
{
    const QByteArray bytes = ShellDefaultTemplates().value("UzivKn");
    AddLayout("UzivKn", "Standard", true, bytes);
    AddLayout("UzivKn", "Siroka", false, bytes);
    M->SetReportName("UzivKn");
    const auto before = Rows("UzivKn");
    // With level 1 or 2 the call does nothing and raises no error, so leaving the dialog stays
    // possible.
    for (int level : {1, 2}) {
        Level = level;
        M->SetMainLayout("Siroka");
        EXPECT_EQ(Rows("UzivKn"), before) << level;
    }
    Level = 0;
    M->SetMainLayout("Neni");                               // unknown name: nothing
    EXPECT_EQ(Rows("UzivKn"), before);
    // The ending is accepted and removed, and the former main template loses its flag in the same
    // step.
    M->SetMainLayout("Siroka.pts");
    EXPECT_EQ(Rows("UzivKn"), (QList<std::pair<QString, bool>>{{"Siroka", true}, {"Standard", false}}));
    EXPECT_FALSE(Support->InTransaction());
}

TEST_F(PrintFixture, DetailRowsPrintUnderTheirMaster)
{
    FillDefaultTemplates(*Support);
    TUsers u;
    u.User(1, "Novák Jan", "Kancelář");
    u.User(2, "Dvořák Petr", "Letiště");
    u.Right(1, 17, "Přístupy uživatelů", "P");
    u.Right(1, 35, "Předlohy sestav", "Č");
    u.Right(2, 5, "Motorová kniha", "P");
    // Adding the last right left the master on user 2, so it is put back on the first user before
    // printing.
    u.Master.First();
    M->SetDataModule(&u.DS_Read, {&u.DS_Pristupy});
    M->SetParameters({"Organizace=Aeroklub Žďár nad Sázavou"});
    M->SetReportName("Uziv");
    M->PrintMainLayout();
    const QString pdf = Dir.File("uziv.pdf");
    M->SavePdf(pdf);
    const QString text = PdfText(pdf);
    // Starting at -1 makes the first search begin at position 0.
    qsizetype at = -1;
    for (const char* s : {"Aeroklub Žďár nad Sázavou", "Přístupová práva uživatele", "Novák Jan", "Objekt přístupu",
                          "Přístupy uživatelů", "Předlohy sestav", "Dvořák Petr", "Objekt přístupu", "Motorová kniha",
                          "Celkem: 2 uživatelé", "Strana 1 z 1"}) {
        // Searching past the last match checks order, not just presence. "Objekt přístupu" appears
        // twice in the list: the second one must follow "Dvořák Petr", so the detail heading has
        // to be printed again for the second user.
        const qsizetype next = text.indexOf(QString::fromUtf8(s), at + 1);
        EXPECT_GT(next, at) << s << "\n" << text.toStdString();
        // A text that is not found gives -1; keeping the larger position lets the remaining texts
        // still be checked from the last match.
        at = std::max(at, next);
    }
}

TEST(PrintRows, SelectionRule)
{
    // A null pointer stands for no selection list, as distinct from the empty list in none; the
    // cases expect the same result for both.
    const QStringList none, one{"2"}, two{"1", "3"};
    struct Case { bool List; bool KeyFilter; const QStringList* Selected; bool Whole; QStringList Keys; };
    // A list report narrows to the selection from two rows on, so one selected row still prints
    // the whole list. Other reports print the selected row, or the current key "7" when nothing is
    // selected. A key filter already limits the data, so the rows are then taken whole.
    const Case cases[] = {
        {true, false, nullptr, true, {}},     {true, false, &none, true, {}},  {true, false, &one, true, {}},
        {true, false, &two, false, two},      {true, true, &two, true, {}},    {false, false, nullptr, false, {"7"}},
        {false, false, &none, false, {"7"}},  {false, false, &one, false, one}, {false, true, nullptr, true, {}},
    };
    for (const Case& c : cases) {
        const TPrintRows r = PrintRowsFor(c.List, c.KeyFilter, c.Selected, "7");
        // Prints the case with the result; -1 marks the null selection.
        EXPECT_EQ(r.WholeList, c.Whole) << c.List << c.KeyFilter << (c.Selected ? c.Selected->size() : -1);
        EXPECT_EQ(r.Keys, c.Keys);
    }
}

TEST_F(PrintFixture, AListReportPrintsAllRowsForOneSelectedAndOnlyTheSelectedForTwo)
{
    FillDefaultTemplates(*Support);
    TUserList list(4);
    M->SetDataModule(&list.DS_Read);
    M->SetReportName("UzivKn");
    M->PrintMainLayout();
    auto printed = [&](const QList<int>& rows) {
        QList<TBookmark> sel;
        for (int r : rows) sel << list.Read.BookmarkAt(r);
        QStringList names;
        // Parks the set on user 3, so the check after printing can tell whether the position came
        // back.
        list.Read.Locate("UzivID", 3);
        // The selection is in force just while the callback runs, so the report has to be prepared
        // inside it.
        PrintSelected(list.Read, "UzivID", true, &sel, [&] {
            M->repMaster->LoadTemplate();
            // The trailing space matters: the title "Uživatelé programu" must not be counted as a
            // user row.
            for (const QString& t : Texts(*M->repMaster->Prepare()))
                if (t.startsWith("Uživatel ")) names << t;
        });
        EXPECT_EQ(list.Read.FieldByName("UzivID").AsInteger(), 3) << "position restored";
        EXPECT_FALSE(list.Read.Filtered());
        return names.size();
    };
    EXPECT_EQ(printed({}), 4);
    // One selected row counts as no selection for a list, so four names appear. Rows 0 and 3 in
    // the next case give two.
    EXPECT_EQ(printed({1}), 4);
    EXPECT_EQ(printed({0, 3}), 2);
    EXPECT_EQ(list.Read.RecordCount(), 4);
}

TEST_F(PrintFixture, PageExportsAreNumberedWithoutGaps)
{
    FillDefaultTemplates(*Support);
    // Enough rows to fill at least three pages, which the numbering checks need.
    TUserList list(130);
    M->SetDataModule(&list.DS_Read);
    M->SetReportName("UzivKn");
    M->PrintMainLayout();
    const QString out = Dir.File("export");
    QDir().mkpath(out);
    // The page number goes before the ending and the ending follows the format code, not the name
    // given: with code 5, "Zapisnik001_str.emf" becomes "Zapisnik001_str1.svg".
    QStringList svg = M->ExportReport(out, "Zapisnik001_str.emf", 5);
    ASSERT_GE(svg.size(), 3);
    for (int n = 1; n <= svg.size(); ++n)
        EXPECT_EQ(svg[n - 1], QDir(out).filePath(QString("Zapisnik001_str%1.svg").arg(n)));
    // Checks the folder too, since the returned list alone would not show an extra file.
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QString("Zapisnik001_str%1.svg").arg(svg.size() + 1))));

    const QStringList html = M->ExportReport(out, "Zapisnik001_str.html", 3);
    ASSERT_EQ(html.size(), svg.size());
    for (int n = 1; n <= html.size(); ++n) {
        EXPECT_EQ(html[n - 1], QDir(out).filePath(QString("Zapisnik001_str%1.html").arg(n)));
        // Each HTML page has a picture beside it, named with the same number and an underscore.
        EXPECT_TRUE(QFile::exists(QDir(out).filePath(QString("Zapisnik001_str%1_.png").arg(n))));
    }
    // A shorter report leaves no pages of the longer one behind.
    M->SelectTemplate(M->MainLayoutName(), 1, 1);
    // The range of page 1 to 1 limits the export to one file. The second page written by the first
    // export must then be gone from the folder.
    EXPECT_EQ(M->ExportReport(out, "Zapisnik001_str.wmf", 2).size(), 1);
    EXPECT_FALSE(QFile::exists(QDir(out).filePath("Zapisnik001_str2.svg")));

    const QStringList pdf = M->ExportReport(out, "Zapisnik.pdf", 4);
    // PDF holds all pages in one file, so the name is used without a number.
    EXPECT_EQ(pdf, QStringList{QDir(out).filePath("Zapisnik.pdf")});
    EXPECT_TRUE(PdfText(pdf[0]).contains("Uživatel 1 Šťastný"));
    // Code 7 is no known format and must raise the error instead of returning an empty list.
    try { M->ExportReport(out, "x", 7); FAIL(); }
    catch (const ESystemError& e) { EXPECT_EQ(e.Message(), QString::fromUtf8(Konstanty::SReportExportFormatUnknown)); }
}

// Pages of the shell's templates as images for a look (VOLARION_RENDER_DIR=folder).
TEST_F(PrintFixture, ShellTemplatesRender)
{
    FillDefaultTemplates(*Support);
    // Without the variable the files go into the test's own temporary folder.
    const QString target = qEnvironmentVariable("VOLARION_RENDER_DIR", Dir.File("render"));
    QDir().mkpath(target);
    TUserList list(60);
    M->SetDataModule(&list.DS_Read);
    M->SetParameters({"Organizace=Aeroklub Žďár nad Sázavou"});
    M->SetReportName("UzivKn");
    M->PrintMainLayout();
    M->SavePdf(QDir(target).filePath("UzivKn.pdf"));
    TUsers u;
    u.User(1, "Novák Jan", "Kancelář");
    u.User(2, "Dvořáková Eva", "Letiště");
    // Every third right gets "Č", so both codes appear among the twelve rows.
    for (int o = 1; o <= 12; ++o) u.Right(1, o, QString("Objekt přístupu číslo %1").arg(o), o % 3 ? "P" : "Č");
    u.Right(2, 5, "Motorová kniha", "P");
    u.Master.First();
    M->SetDataModule(&u.DS_Read, {&u.DS_Pristupy});
    M->SetReportName("Uziv");
    M->PrintMainLayout();
    M->SavePdf(QDir(target).filePath("Uziv.pdf"));
    const QString text = PdfText(QDir(target).filePath("UzivKn.pdf"));
    EXPECT_TRUE(text.contains("Základní uživatel"));
    // The noun follows the count as Czech requires: 60 takes "uživatelů", while the two users of
    // the detail test give "uživatelé".
    EXPECT_TRUE(text.contains("Celkem: 60 uživatelů"));
}

// "Nastavení tisku" as a user fills it: the printer and copies reach the print, "Tisknout do
// souboru" writes every copy into the file chosen, proposed by the report's title and day in
// the folder of the last print to a file; "Vlastnosti" brings back what the printer's own
// dialog set.
TEST_F(PrintFixture, EveryControlOfThePrintDialogReachesThePrint)
{
    FillDefaultTemplates(*Support);
    TUserList list(3);
    M->SetDataModule(&list.DS_Read);
    M->SetReportName("UzivKn");
    // Fixes the print time, because the day is part of the proposed file name.
    M->repMaster->PrintedAt = QDateTime(QDate(2026, 12, 16), QTime(20, 18));
    TPrintSettings dlg(*M);
    // Adds a printer by hand, so the test does not depend on those installed on the machine.
    dlg.cbPrinter->addItem("Kancelář");
    dlg.cbPrinter->setCurrentIndex(dlg.cbPrinter->findText("Kancelář"));
    dlg.seKopie->setValue(3);
    TPrintJob printed;
    // Keeps the job for the checks below and returns false, so nothing goes to a real printer.
    M->repMaster->PrintDialog = [&](const TPrintJob& job, QWidget*, const auto&) {
        printed = job;
        return false;
    };
    dlg.btnTisk->click();
    EXPECT_EQ(printed.PrinterName, "Kancelář");
    EXPECT_EQ(printed.Copies, 3);
    EXPECT_EQ(printed.DocName, "Uživatelé programu 2026-12-16.pdf");

    QStringList proposals;
    const QString file = Dir.File("tisky/uzivatele.pdf");
    // The chosen folder is made beforehand, as the print is not expected to create it.
    QDir().mkpath(Dir.File("tisky"));
    M->repMaster->AskOutputFile = [&](QWidget*, const QString& proposal) {
        proposals << proposal;
        return file;
    };
    dlg.seKopie->setValue(2);
    dlg.chkDoSouboru->setChecked(true);
    dlg.btnTisk->click();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(PdfText(file).count("Uživatelé programu"), 2);   // one page a copy
    // the next print to a file, also of a new print module, proposes the same folder
    TDM_Print again;
    again.SetDataModule(&list.DS_Read);
    again.SetReportName("UzivKn");
    again.PrintMainLayout();
    again.repMaster->PrintedAt = M->repMaster->PrintedAt;
    // Set directly on the new module, which has no dialog here to tick the box.
    again.repMaster->PrintToFile = true;
    again.repMaster->AskOutputFile = [&](QWidget*, const QString& proposal) {
        proposals << proposal;
        // An empty name means the user gave up, so the proposal is recorded and no file is
        // written.
        return QString();
    };
    again.Print();
    ASSERT_EQ(proposals.size(), 2);
    EXPECT_EQ(QFileInfo(proposals[0]).fileName(), "Uživatelé programu 2026-12-16.pdf");
    // The first proposal came before any print to this folder, so the second one shows that the
    // folder was remembered across modules.
    EXPECT_NE(QFileInfo(proposals[0]).absolutePath(), Dir.File("tisky"));
    EXPECT_EQ(proposals[1], Dir.File("tisky/Uživatelé programu 2026-12-16.pdf"));

    dlg.AskPrinterProperties = [](TPrintJob& job, QWidget*) {
        // The job arrives with the dialog's current values, here the 2 copies set above.
        EXPECT_EQ(job.Copies, 2);
        job.PrinterName = "Dílna";
        job.Copies = 4;
        // An empty output file makes the dialog untick "Tisknout do souboru" once the changes are
        // accepted.
        job.OutputFile.clear();
        return true;
    };
    dlg.btnVlastnosti->click();
    EXPECT_EQ(dlg.cbPrinter->currentText(), "Dílna");
    EXPECT_EQ(dlg.seKopie->value(), 4);
    EXPECT_FALSE(dlg.chkDoSouboru->isChecked());
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
}

// The file typed in "Vlastnosti" is where every "Tisk" to a file goes, without asking; the
// files carry the report's title, not the template's name.
TEST_F(PrintFixture, APrintToAFileGoesToTheFileOfVlastnostiUnderTheReportsTitle)
{
    FillDefaultTemplates(*Support);
    TUserList list(3);
    M->SetDataModule(&list.DS_Read);
    M->SetReportName("UzivKn");
    TPrintSettings dlg(*M);
    int asked = 0;
    // Should not run while a file is set; the counter shows when it does.
    M->repMaster->AskOutputFile = [&](QWidget*, const QString&) {
        ++asked;
        return QString();
    };
    const QString file = Dir.File("vlastnosti.pdf");
    QStringList offered;
    dlg.AskPrinterProperties = [&](TPrintJob& job, QWidget*) {
        offered << job.OutputFile;
        // Naming a file is enough for the dialog to tick the box itself.
        job.OutputFile = file;
        return true;
    };
    dlg.btnVlastnosti->click();
    EXPECT_TRUE(dlg.chkDoSouboru->isChecked());
    for (int print = 0; print < 2; ++print) {
        // Deleting the file first means that its presence afterwards proves this very print wrote
        // it.
        QFile::remove(file);
        dlg.btnTisk->click();
        ASSERT_TRUE(QFile::exists(file)) << print;
    }
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(PdfText(file).contains("Uživatelé programu"));
    EXPECT_EQ(PdfInfo(file, "Title"), "Uživatelé programu");
    EXPECT_EQ(PdfInfo(file, "Creator"), "Volarion");
    dlg.btnVlastnosti->click(); // offers the file it gave
    // The first visit had no file to offer, the second one offers what the first returned.
    EXPECT_EQ(offered, QStringList({"", file}));

    // unticked, the print goes to the printer; ticked by hand with no file, it asks
    TPrintJob printed;
    M->repMaster->PrintDialog = [&](const TPrintJob& job, QWidget*, const auto&) {
        printed = job;
        return false;
    };
    dlg.chkDoSouboru->setChecked(false);
    dlg.btnTisk->click();
    EXPECT_EQ(printed.Copies, 1);
    EXPECT_EQ(asked, 0);
    dlg.AskPrinterProperties = [](TPrintJob& job, QWidget*) {
        // Takes the file away again, so ticking the box by hand below leaves the print without a
        // target and it has to ask.
        job.OutputFile.clear();
        return true;
    };
    dlg.btnVlastnosti->click();
    dlg.chkDoSouboru->setChecked(true);
    dlg.btnTisk->click();
    EXPECT_EQ(asked, 1);

    // every file the report writes is titled so
    const QString out = Dir.File("export");
    QDir().mkpath(out);
    // The upper bound lies far beyond the last page, so the range covers the whole report.
    M->SelectTemplate(M->MainLayoutName(), 1, 9999);
    // value(0) gives an empty name if nothing was exported, so the check fails without reading
    // past the end of the list.
    EXPECT_EQ(PdfInfo(M->ExportReport(out, "Uziv.pdf", 4).value(0), "Title"), "Uživatelé programu");
    // The HTML tag is left unclosed on purpose of the match: more text may follow the title there,
    // while in SVG the title must stand alone.
    for (const auto& [code, name, tag] : {std::tuple{5, "Uziv.svg", "<title>Uživatelé programu</title>"},
                                          std::tuple{3, "Uziv.html", "<title>Uživatelé programu"}}) {
        QFile page(M->ExportReport(out, name, code).value(0));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << name;
        EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains(QString::fromUtf8(tag))) << name;
    }
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
}

TEST(ReportFiles, TheNameOfAPrintToAFile)
{
    const QDate day(2026, 12, 17);
    EXPECT_EQ(ReportFileName("Palubní deník letounu OK - OKMUA", day), "Palubní deník letounu OK - OKMUA 2026-12-17.pdf");
    // The slash, the colon and the quotes become hyphens, the double space shrinks to one and the
    // outer spaces go, before the day and ".pdf" are added.
    EXPECT_EQ(ReportFileName(" Odvod nájmu 1/2026:  \"A\" ", day), "Odvod nájmu 1-2026- -A- 2026-12-17.pdf");
    // An empty title falls back to "Sestava", so the name never starts with the date.
    EXPECT_EQ(ReportFileName("", day), "Sestava 2026-12-17.pdf");
}
