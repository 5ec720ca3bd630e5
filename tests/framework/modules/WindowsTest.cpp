#include "ModuleFixture.h"
#include "framework/DataDialog_f.h"
#include "core/u_InstanceParams.h"
#include "framework/RecordView_f.h"
#include "framework/Report_DM.h"
#include "framework/SPRAVA_f.h"
#include "framework/TransferAdded_DM.h"
#include "framework/drdbgrid.h"
#include "core/Konstanty.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Connection.h"
#include "platform/engine/EngineError.h"
#include "platform/ui/DataSetModel.h"
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {
QString EnvDir(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }
} // namespace

// The child side of the two-process test: holds a row in edit.
TEST(ModulesChild, Run)
{
    if (qEnvironmentVariableIsEmpty("VL_MODULES_CHILD")) GTEST_SKIP() << "started by other tests only";
    TTestPrompter prompts;
    SetPrompter(&prompts);
    engine::Engine e;
    e.GetSession().SetNetDir(EnvDir("VL_MODULES_NET"));
    e.GetSession().Open();
    e.OpenDatabase("data", EnvDir("VL_MODULES_DIR"));
    std::unique_ptr<TDM_TestBook> m(new TDM_TestBook);
    m->Engine = &e;
    m->DM_FinEvCreate();
    m->OpenDatasets(true);
    m->Q_Read->ReopenWithSQL(true);
    m->EditCurrent();
    if (!prompts.Messages.isEmpty()) std::printf("%s\n", qPrintable(prompts.Messages.join('|')));
    std::printf("READY\n");
    std::fflush(stdout);
    QThread::sleep(60);
}

class WindowTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        AddDoc("MO-040001", QDate(2004, 3, 5), "1200");
        AddDoc("MO-040002", QDate(2004, 1, 10), "350.5");
        AddDoc("MO-040003", QDate(2004, 2, 20), "80");
        for (const char* k : {"MO-040001", "MO-040002", "MO-040003"}) {
            AddPayer(k, "A01", 100, "0");
            Db().InsertRow("KnihaExt", {"CisDokl", "Poznamka"}, {k, "poznámka"});
        }
        Reread();
    }
    std::unique_ptr<TRecordView> View(const QString& savedSort = {})
    {
        auto v = std::make_unique<TRecordView>();
        if (!savedSort.isNull()) {
            TInstanceParams node;
            node.AddParam(ParamType::String, "SortOrder").Value = savedSort;
            v->LoadState(node);
        }
        v->SetDataModule(M.get());
        return v;
    }
};

TEST_F(WindowTest, SavedSortOrderAndItsFallback)
{
    auto v = View("Datum");
    EXPECT_EQ(M->Q_Read->FieldByName("CisDokl").AsString(), "MO-040002"); // earliest date first
    EXPECT_EQ(v->cmbOrderBy->currentData().toString().toUpper(), "DATUM");
    auto w = View("Neexistuje"); // a field the list no longer has: the design order
    M->Q_Read->First();
    EXPECT_EQ(M->Q_Read->FieldByName("CisDokl").AsString(), "MO-040001");
    TInstanceParams node;
    w->SaveState(node);
    ASSERT_TRUE(node.FindParam("SortOrder"));
    EXPECT_EQ(node.FindParam("SortOrder")->Value.toString().toUpper(), "CISDOKL");
}

TEST_F(WindowTest, OrderByMovesTheColumnFirstAndTypingOpensTheDateSearch)
{
    auto v = View();
    v->show();
    const int i = v->cmbOrderBy->findText("Datum");
    ASSERT_GE(i, 0);
    v->cmbOrderBy->setCurrentIndex(i);
    v->cmbOrderByChange();
    M->Q_Read->First();
    EXPECT_EQ(M->Q_Read->FieldByName("CisDokl").AsString(), "MO-040002");
    QHeaderView* h = v->dgrRecords->horizontalHeader();
    EXPECT_EQ(v->dgrRecords->Model()->ColumnField(h->logicalIndex(0))->FieldName().toUpper(), "DATUM");
    v->StartSearch("2");
    EXPECT_TRUE(v->pnlSearch->isVisible());
    EXPECT_FALSE(v->mskSearch->inputMask().isEmpty());
    v->mskSearch->setText("20.02.2004");
    v->mskSearchChange();
    EXPECT_EQ(M->Q_Read->FieldByName("CisDokl").AsString(), "MO-040003");
}

TEST_F(WindowTest, RightsGateTheCommandsExportAndPrint)
{
    Rights.Access = [](int object) { return object == 36 ? 1 : object == 5 ? 1 : 0; };
    auto v = View();
    v->show();
    EXPECT_FALSE(v->btnExport->isEnabled());
    EXPECT_TRUE(v->btnPrint->isEnabled());
    EXPECT_FALSE(v->btnInsert->isEnabled());
    EXPECT_FALSE(v->btnDelete->isEnabled());
    Rights.Access = [](int object) { return object == 37 ? 2 : 0; };
    auto w = View();
    w->show();
    EXPECT_TRUE(w->btnExport->isEnabled());
    EXPECT_FALSE(w->btnPrint->isEnabled());
    EXPECT_TRUE(w->btnInsert->isEnabled());
    // no help to open: no button that does nothing
    EXPECT_FALSE(w->btnHelp->isVisible());
}

TEST_F(WindowTest, DeletingSelectedRowsShowsTheErrorAndRereadsTheList)
{
    engine::TableDef ref;
    ref.Name = "Vazby";
    ref.Fields = {{"Doklad", engine::FieldType::String, 10}, {"Indx", engine::FieldType::String, 5}};
    ref.Links = {{"VazbyPlatci", {"Doklad", "Indx"}, "Platci"}};
    Db().CreateTable(ref);
    Db().InsertRow("Vazby", {"Doklad", "Indx"}, {"MO-040002", "A01"});
    auto v = View();
    v->show();
    v->dgrRecords->SelectAllRows();
    v->btnDelete->click();
    EXPECT_EQ(Prompts.Messages, QStringList({"Opravdu si přejete smazat vybrané položky?",
                                             "Na záznam je odkaz. Nemohu smazat (Tabulka Platci.DB)"}));
    EXPECT_EQ(M->Q_Read->RecordCount(), 2);
    EXPECT_EQ(Count("Kniha"), 2);
}

TEST_F(WindowTest, SecondEditOfARowInEditGetsTheLockMessageAndNoDialog)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VL_MODULES_CHILD", "edit");
    env.insert("VL_MODULES_DIR", DataDir());
    env.insert("VL_MODULES_NET", Tmp.File("net"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ModulesChild.Run"});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("READY") && child.waitForReadyRead(20000)) out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("READY")) << out.constData() << child.readAllStandardError().constData();

    auto v = View();
    M->Q_Read->First();
    const int shown = TTestBookDlg::Shown;
    v->btnDetail->click();
    EXPECT_EQ(TTestBookDlg::Shown, shown);
    EXPECT_EQ(Prompts.Messages, QStringList({"Záznam je uzamčen jiným uživatelem"}));
    EXPECT_FALSE(M->InTransaction());
    EXPECT_EQ(M->T_Master->State(), dsBrowse);
    child.kill();
    child.waitForFinished(10000);
}

// A click on a column title sorts by it ("Setřídit podle" follows); Escape in the search box
// ends the search and leaves the window open; an empty list has nothing to change or delete.
TEST_F(WindowTest, TitleClickSortsEscapeEndsTheSearchAndAnEmptyListOpensNothing)
{
    auto v = View();
    v->show();
    QHeaderView* h = v->dgrRecords->horizontalHeader();
    int datum = -1;
    for (int c = 0; c < v->dgrRecords->Model()->columnCount(); ++c)
        if (v->dgrRecords->Model()->ColumnField(c)->FieldName().compare("Datum", Qt::CaseInsensitive) == 0) datum = c;
    ASSERT_GE(datum, 0);
    const int visual = h->visualIndex(datum);
    emit h->sectionClicked(datum);
    M->Q_Read->First();
    EXPECT_EQ(M->Q_Read->FieldByName("CisDokl").AsString(), "MO-040002"); // the earliest date first
    EXPECT_EQ(v->cmbOrderBy->currentText(), "Datum");
    EXPECT_EQ(h->visualIndex(datum), visual); // the clicked column stays where it is

    v->StartSearch("M");
    ASSERT_TRUE(v->pnlSearch->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(v->mskSearch, &escape);
    EXPECT_TRUE(v->isVisible());
    EXPECT_FALSE(v->pnlSearch->isVisible());
    EXPECT_TRUE(v->mskSearch->text().remove(QLatin1Char('.')).trimmed().isEmpty()); // the date mask stays

    Db().Exec("DELETE FROM Platci");
    Db().Exec("DELETE FROM KnihaExt");
    Db().Exec("DELETE FROM Kniha");
    M->RefreshRead();
    ASSERT_TRUE(M->Q_Read->IsEmpty());
    bool dialog = false;
    QTimer::singleShot(0, [&] {
        if (TDataDlg* d = v->DataDialog()) { dialog = true; d->btnStorno->click(); }
    });
    v->btnDetail->click();
    v->btnDelete->click();
    QApplication::processEvents();
    EXPECT_FALSE(dialog);
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    EXPECT_FALSE(M->InTransaction());
}

TEST_F(WindowTest, InsertThroughTheListWindowAndCancel)
{
    auto v = View();
    v->show();
    QTimer::singleShot(0, [&] {
        TDataDlg* d = v->DataDialog();
        ASSERT_TRUE(d);
        EXPECT_EQ(M->T_Master->FieldByName("CisDokl").AsString(), "MO-040004");
        d->btnStorno->click();
    });
    v->btnInsert->click();
    EXPECT_EQ(v->DialogResult(), QDialog::Rejected);
    EXPECT_EQ(Count("Kniha"), 3);
    EXPECT_FALSE(M->InTransaction());
}

// The record dialog's lock of a document's number (locked while a stored document is
// edited, open for a new one) holds when the edit shows its field again: a computation's
// EnableControls, a row read anew.
TEST_F(WindowTest, TheNumbersLockFollowsTheDialogAfterTheEditShowsItsValueAgain)
{
    auto v = View();
    v->show();
    M->Q_Read->First();
    const struct {
        const char* Name;
        QPushButton* Button;
        bool Locked;
    } cases[] = {{"Opravit", v->btnDetail, true}, {"Přidat", v->btnInsert, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        bool walked = false;
        QTimer::singleShot(0, [&] {
            TDataDlg* d = v->DataDialog();
            ASSERT_TRUE(d);
            const QString number = d->dedtKey->text();
            EXPECT_EQ(d->dedtKey->isReadOnly(), c.Locked);
            M->T_Master->DisableControls();
            M->T_Master->EnableControls();
            EXPECT_EQ(d->dedtKey->isReadOnly(), c.Locked);
            M->T_Master->DataEvent(deRecordChange);
            EXPECT_EQ(d->dedtKey->isReadOnly(), c.Locked);
            d->dedtKey->setFocus();
            QTest::keyClick(d->dedtKey, Qt::Key_End);
            QTest::keyClick(d->dedtKey, Qt::Key_7);
            EXPECT_EQ(d->dedtKey->text(), c.Locked ? number : number + "7");
            walked = true;
            d->btnStorno->click();
        });
        c.Button->click();
        EXPECT_TRUE(walked);
        EXPECT_FALSE(M->InTransaction());
    }
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
}

// An action of the dialog whose write the engine refuses for good (a payer row's write
// commits the row held before it and finds the disk full) gives the document up with its
// transaction: OK then says the document was not saved and closes, and nothing of the edit
// is written without the transaction.
TEST_F(WindowTest, ADocumentGivenUpByAnActionsWriteIsNotSavedAtOK)
{
    auto v = View();
    v->show();
    M->Q_Read->First();
    QString refused;
    bool walked = false;
    QTimer::singleShot(0, [&] {
        TDataDlg* d = v->DataDialog();
        ASSERT_TRUE(d);
        M->T_Master->FieldByName("Popis").SetAsString("změna");
        // a payer row each, as an action's own statement writes it
        const auto addPayer = [&](const char* indx) {
            Db().InsertRow("Platci", {"Doklad", "Indx", "Podil", "Cena"}, {"MO-040001", indx, 0.0, qlonglong(0)});
        };
        addPayer("B01"); // held for the commit
        engine::SimulateFullDiskAtNextCommit();
        try {
            addPayer("C01");
        } catch (const engine::EEngineError& e) {
            refused = e.Message();
        }
        EXPECT_FALSE(M->InTransaction());
        Prompts.Messages.clear();
        d->btnOK->click();
        QApplication::processEvents();
        EXPECT_FALSE(d->isVisible());
        walked = true;
    });
    v->btnDetail->click();
    ASSERT_TRUE(walked);
    EXPECT_TRUE(refused.contains("není dost volného místa")) << refused.toStdString();
    EXPECT_EQ(Prompts.Messages, QStringList{QString::fromUtf8(SDocumentGivenUp)});
    EXPECT_EQ(v->DialogResult(), QDialog::Rejected);
    EXPECT_FALSE(M->InTransaction());
    engine::Cursor c = Db().Query("SELECT Popis FROM Kniha WHERE CisDokl = 'MO-040001'");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "doklad MO-040001");
    c.Close();
    EXPECT_EQ(Count("Platci"), 3);
    // the next document starts afresh
    QTimer::singleShot(0, [&] {
        if (TDataDlg* d = v->DataDialog()) d->btnStorno->click();
    });
    v->btnInsert->click();
    EXPECT_EQ(Prompts.Messages.size(), 1) << Prompts.Messages.join('|').toStdString();
}

// A module handed in from elsewhere outlives its list window: the window's grid selection it
// pointed at goes with the window, and what runs on the selected rows afterwards (and the
// module's own end) reads none of it.
TEST_F(WindowTest, AModuleOutlivingItsListWindowLetsGoOfTheWindowsSelection)
{
    for (int round = 0; round < 2; ++round) {
        auto v = View();
        v->show();
        v->dgrRecords->SelectAllRows();
        ASSERT_EQ(M->Selection, &v->dgrRecords->SelectedRows());
        int selected = 0;
        M->ForEachSelected([&](bool&) { ++selected; });
        EXPECT_EQ(selected, 3);
        v.reset();
        EXPECT_EQ(M->Selection, nullptr);
        QStringList visited;
        M->ForEachSelected([&](bool&) { visited << M->Q_Read->FieldByName("CisDokl").AsString(); });
        EXPECT_EQ(visited.size(), 1); // the current row, as for a module without a window
    }
}

namespace {
// The rows a print job or an export is handed, by document number.
class TKeysReport : public TDM_Report {
public:
    explicit TKeysReport(QStringList& seen) : Seen(seen) {}
    void Execute(const QString&, bool) override
    {
        TDataSet& q = *ReadModule->Q_Read;
        for (q.First(); !q.Eof(); q.Next()) Seen << q.FieldByName("CisDokl").AsString();
    }
    void ProcessRecord(const QString&) override {}
    QStringList& Seen;
};
class TKeysExport : public IExportModule {
public:
    explicit TKeysExport(QStringList& seen) : Seen(seen) {}
    void SetTarget(const QString&, const QString&) override {}
    void SetSource(TDataSet* source) override { Source = source; }
    void CreateTarget() override {}
    void CopyRecord(bool& stop) override { stop = false; Seen << Source->FieldByName("CisDokl").AsString(); }
    QStringList& Seen;
    TDataSet* Source = nullptr;
};
} // namespace

// A row clicked, then another found by typing: every button acts on the found row, which is
// the one marked; rows marked on purpose stay marked through a search, and are what is deleted.
TEST_F(WindowTest, TheButtonsActOnTheRowFoundByTyping)
{
    QStringList printed, exported;
    SetReportModuleFactory([&](TDM_Read&) { return std::make_unique<TKeysReport>(printed); });
    SetExportModuleFactory([&](TDM_Read&) { return std::make_unique<TKeysExport>(exported); });
    struct Reset { ~Reset() { SetReportModuleFactory({}); SetExportModuleFactory({}); } } reset;
    auto v = View();
    v->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v.get()));
    TDrawDBGrid* g = v->dgrRecords;
    const auto click = [&](int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, g->visualRect(g->model()->index(row, 1)).center());
    };
    const auto type = [&](const QString& text) {
        QTest::keyClick(g, text.at(0).toLatin1());
        QTest::keyClicks(v->mskSearch, text.mid(1));
    };
    const auto marked = [&] {
        QStringList out;
        for (const QModelIndex& i : g->selectionModel()->selectedRows()) out << g->model()->index(i.row(), 0).data().toString();
        out.sort();
        return out;
    };
    const auto visited = [&] {
        QStringList out;
        M->ForEachSelected([&](bool&) { out << M->Q_Read->FieldByName("CisDokl").AsString(); });
        return out;
    };
    const auto dialogKey = [&](QPushButton* b) {
        QString key;
        QTimer::singleShot(0, [&] {
            TDataDlg* d = v->DataDialog();
            ASSERT_TRUE(d);
            key = M->T_Master->FieldByName("Popis").AsString();
            d->btnStorno->click();
        });
        b->click();
        return key;
    };

    click(0);
    type("MO-040003");
    EXPECT_EQ(M->Q_Read->FieldByName("CisDokl").AsString(), "MO-040003");
    EXPECT_EQ(marked(), QStringList{"MO-040003"});
    EXPECT_EQ(visited(), QStringList{"MO-040003"});
    EXPECT_EQ(dialogKey(v->btnDetail), "doklad MO-040003"); // Opravit
    EXPECT_EQ(dialogKey(v->btnCopy), "doklad MO-040003");   // Kopírovat
    v->PrintDefault(false); // Tisk › dokladu
    EXPECT_EQ(printed, QStringList{"MO-040003"});
    v->ExportTo(Tmp.File("export.dbf"));
    EXPECT_EQ(exported, QStringList{"MO-040003"});
    EXPECT_EQ(marked(), QStringList{"MO-040003"});
    v->btnDelete->click(); // Vyjmout › Ano
    EXPECT_EQ(Prompts.Messages, QStringList{"Opravdu si přejete smazat vybrané položky?"});
    EXPECT_EQ(Count("Kniha"), 2);
    EXPECT_TRUE(M->LocateKey("MO-040001"));
    EXPECT_TRUE(M->LocateKey("MO-040002"));

    // marked on purpose: a search finds a row, the marked rows stay what the buttons act on
    AddDoc("MO-040004");
    Reread();
    click(0);
    click(1, Qt::ControlModifier);
    EXPECT_EQ(marked(), QStringList({"MO-040001", "MO-040002"}));
    type("MO-040004");
    EXPECT_EQ(M->Q_Read->FieldByName("CisDokl").AsString(), "MO-040004");
    EXPECT_EQ(marked(), QStringList({"MO-040001", "MO-040002"}));
    EXPECT_EQ(visited(), QStringList({"MO-040001", "MO-040002"}));
    Prompts.Messages.clear();
    v->btnDelete->click();
    EXPECT_EQ(Count("Kniha"), 1);
    EXPECT_TRUE(M->LocateKey("MO-040004"));
}

class TCodes : public TSpravaDom {
public:
    explicit TCodes(engine::Engine* e)
    {
        Table1->SetTableName("Kody.DB");
        Table1->SetEngine(e);
        Table1->AddFields({IntegerField("Index", true), StringField("Nazev", 20)});
        Table1->SetIndexFieldNames("Index");
        setWindowTitle("Druhy dokladů");
    }
};

TEST_F(ModuleTest, CodeListNumbersAfterTheHighestAndPostsOnClose)
{
    TCodes codes(&Eng);
    codes.CreateTable();
    for (int i : {1, 2, 7}) Db().InsertRow("Kody", {"Index", "Nazev"}, {i, QString("kód %1").arg(i)});
    codes.show();
    codes.Table1->SetFilter("Index<3");
    codes.Table1->SetFiltered(true);
    codes.Button1->click();
    EXPECT_EQ(codes.Table1->FieldByName("Index").AsInteger(), 8);
    codes.Table1->FieldByName("Nazev").SetAsString("nový");
    codes.Button4->click(); // "Zavřít" while the row is half edited posts it
    EXPECT_FALSE(codes.isVisible());
    EXPECT_EQ(Count("Kody"), 4);
    codes.show();
    codes.Button1->click();
    codes.Table1->FieldByName("Nazev").SetAsString("další");
    codes.Button3->click(); // "OK" posts it
    EXPECT_EQ(Count("Kody"), 5);
    // the close box likewise; a row the post refuses keeps the window open with the message
    codes.show();
    codes.Button1->click();
    codes.Table1->FieldByName("Index").SetAsInteger(1);
    Prompts.Messages.clear();
    codes.close();
    EXPECT_TRUE(codes.isVisible());
    EXPECT_EQ(Prompts.Messages.size(), 1);
    EXPECT_EQ(codes.Table1->State(), dsInsert);
    codes.Table1->FieldByName("Index").SetAsInteger(20);
    codes.close();
    EXPECT_FALSE(codes.isVisible());
    EXPECT_EQ(Count("Kody"), 6);
    // a double click on a row chooses it as "OK" does
    codes.show();
    ASSERT_TRUE(codes.isVisible());
    emit codes.DBGrid1->doubleClicked(codes.DBGrid1->model()->index(0, 0));
    EXPECT_FALSE(codes.isVisible());
    EXPECT_EQ(codes.result(), QDialog::Accepted);
}

// A code list named by a field refuses a second row of that name, whatever its letter case.
TEST_F(ModuleTest, CodeListRefusesASecondRowOfTheSameName)
{
    TCodes codes(&Eng);
    codes.CreateTable();
    codes.UniqueNameField = "Nazev";
    codes.Table1->FieldByName("Nazev").SetDisplayLabel("Typ");
    Db().InsertRow("Kody", {"Index", "Nazev"}, {1, "Host"});
    codes.show();
    codes.Button1->click();
    codes.Table1->FieldByName("Nazev").SetAsString(" host ");
    codes.Button3->click(); // OK: refused, the row stays for correcting
    EXPECT_EQ(Prompts.Messages, QStringList{"Typ \"host\" již v seznamu je"});
    EXPECT_EQ(codes.Table1->State(), dsInsert);
    codes.Table1->FieldByName("Nazev").SetAsString("Člen");
    codes.Button3->click();
    EXPECT_EQ(Count("Kody"), 2);
    // the row keeps its own name when changed
    codes.show();
    ASSERT_TRUE(codes.Table1->Locate("Nazev", "Host"));
    codes.Button5->click();
    codes.Table1->FieldByName("Nazev").SetAsString("HOST");
    codes.Button3->click();
    EXPECT_EQ(Prompts.Messages.size(), 1);
    EXPECT_EQ(Count("Kody"), 2);
}

TEST_F(ModuleTest, AddedAccountsAndCodesAreCarriedOnce)
{
    QDir().mkpath(Tmp.File("old"));
    QDir().mkpath(Tmp.File("temp"));
    Eng.OpenDatabase("OldYear", Tmp.File("old"));
    Eng.OpenDatabase("Temp", Tmp.File("temp"));
    engine::TableDef k;
    k.Name = "KontaOzn";
    k.Fields = {{"Indx", engine::FieldType::String, 5, true}, {"Stav_Akt", engine::FieldType::Currency},
                {"Den_Uknc", engine::FieldType::Date}};
    k.PrimaryKey = {"Indx"};
    Db().CreateTable(k);
    Eng.GetDatabase("OldYear").CreateTable(k);
    auto add = [&](engine::Database& db, const char* indx, qlonglong raw, const QVariant& end) {
        db.InsertRow("KontaOzn", {"Indx", "Stav_Akt", "Den_Uknc"}, {indx, raw, end});
    };
    engine::Database& old = Eng.GetDatabase("OldYear");
    add(old, "001", 10, QDate(2002, 5, 1));  // 0.001 and closed two years back: not carried
    add(old, "002", 100, QDate(2002, 5, 1)); // 0.01: carried
    add(old, "003", 0, QVariant());          // no end date: carried
    add(old, "004", 0, QDate(2004, 6, 1));   // ends this year: carried
    add(old, "005", 0, QDate(2003, 6, 1));   // ended: not carried
    add(old, "006", 5000, QVariant());       // already in the new year: not twice
    add(Db(), "006", 0, QVariant());
    TDM_TransferAdded t(nullptr, 2004);
    t.Engine = &Eng;
    t.TransferAddedAccounts();
    engine::Cursor c = Db().Query("SELECT Indx FROM KontaOzn ORDER BY Indx");
    QStringList got;
    while (c.Next()) got << c.Text(0);
    EXPECT_EQ(got, QStringList({"002", "003", "004", "006"}));

    TCodes codes(&Eng);
    codes.CreateTable();
    codes.Table1->SetDatabaseName("OldYear");
    codes.CreateTable();
    codes.Table1->SetDatabaseName("data");
    old.InsertRow("Kody", {"Index", "Nazev"}, {1, "starý"});
    old.InsertRow("Kody", {"Index", "Nazev"}, {2, "přidaný"});
    Db().InsertRow("Kody", {"Index", "Nazev"}, {1, "jiný"});
    codes.TransferAddedToNew();
    engine::Cursor k2 = Db().Query("SELECT Nazev FROM Kody ORDER BY \"Index\"");
    QStringList names;
    while (k2.Next()) names << k2.Text(0);
    EXPECT_EQ(names, QStringList({"jiný", "přidaný"}));
}
