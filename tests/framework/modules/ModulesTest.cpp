/*
 * Takes a document module through its life: numbering, inserting, copying, posting, cancelling,
 * deleting and carrying over to a new year. InsertRecord() and CopyRecord() open a transaction
 * that PostRecord() commits and CancelRecord() rolls back, and a refused post leaves it open for
 * correction. Payer rows can be added only once PostInsertedMaster() has stored the document they
 * belong to. Many tests count rows directly in the database to show that nothing is left behind or
 * lost.
 */
#include "ModuleFixture.h"
#include "framework/drdbgrid.h"
#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QThread>

namespace {
Currency Money(const char* text)
{
    Currency c;
    Currency::TryParse(QString::fromUtf8(text), c);
    return c;
}
// Gives the text of the exception that the call throws, or an empty string if it throws none, so
// comparing it with a message also proves that the call failed.
QString MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    return QString();
}
} // namespace

// A number consists of prefix, year and a counter of NumberWidth digits. The first gap is used, so
// 0001, 0002 and 0004 give 0003; without a gap the counter goes one past the last.
TEST_F(ModuleTest, DocumentNumbersFollowTheSeries)
{
    struct Case { const char* what; QStringList keys; int width; const char* expected; };
    const Case cases[] = {
        {"empty series", {}, 4, "MO-040001"},
        {"gap", {"MO-040001", "MO-040002", "MO-040004"}, 4, "MO-040003"},
        {"gap at the start", {"MO-040002", "MO-040003"}, 4, "MO-040001"},
        {"no gap: last + 1", {"MO-040001", "MO-040002", "MO-040003"}, 4, "MO-040004"},
        // a hand-typed short key sorts last; taken as the highest it would propose MO-040003 again
        {"a short key as the last row", {"MO-040001", "MO-040003", "MO-04002"}, 4, "MO-040002"},
        {"a short key after a full series", {"MO-040001", "MO-040002", "MO-04002"}, 4, "MO-040003"},
        {"other years do not count", {"MO-030001", "MO-030002"}, 4, "MO-040001"},
        {"width 0 gives no number", {"MO-040001"}, 0, ""},
    };
    M->OpenMaster(false);
    for (const Case& c : cases) {
        Db().Exec("DELETE FROM Kniha");
        for (const QString& k : c.keys) AddDoc(k);
        // The rows were changed past the master table, which has to be refreshed before it is
        // searched for a free number.
        M->T_Master->Refresh();
        M->NumberWidth = c.width;
        // The prefix is handed over as a variable because a full series replaces it; in these
        // cases it must stay as it was.
        QString prefix = "MO";
        EXPECT_EQ(M->GetNewDocumentNumber(prefix), QString(c.expected)) << c.what;
        EXPECT_EQ(prefix, "MO") << c.what;
    }
}

TEST_F(ModuleTest, AfterNumber9999TheSeriesMovesOnAndContinues)
{
    Db().StartTransaction();
    for (int i = 1; i <= 9999; ++i)
        Db().InsertRow("Kniha", {"CisDokl"}, {QString("MO-04%1").arg(i, 4, 10, QChar('0'))});
    Db().Commit();
    M->OpenMaster(false);
    M->T_Master->Refresh();
    QString prefix = "MO";
    // All four-digit numbers of MO are taken, so the last letter of the prefix moves on and the
    // counter starts at 1 again.
    EXPECT_EQ(M->GetNewDocumentNumber(prefix), "MP-040001");
    EXPECT_EQ(prefix, "MP");
    AddDoc("MP-040001");
    auto later = MakeModule(); // a module made later continues the new series
    later->OpenDatasets(true);
    later->OpenMaster(false);
    // The new module is still asked for MO and yet continues MP, so the change of series is not
    // known to the first module alone.
    QString p2 = "MO";
    EXPECT_EQ(later->GetNewDocumentNumber(p2), "MP-040002");
}

TEST_F(ModuleTest, InsertThenCancelLeavesNothingAndOffersTheSameNumber)
{
    M->InsertRecord();
    EXPECT_EQ(M->NewKey, "MO-040001");
    EXPECT_EQ(M->T_Master->FieldByName("CisDokl").AsString(), "MO-040001");
    EXPECT_TRUE(M->InTransaction());
    M->T_Master->FieldByName("Castka").SetAsCurrency(Money("1000"));
    M->PostInsertedMaster();
    // The extension row already exists once the master is posted; the test fills it without an
    // Insert().
    M->T_Ext->FieldByName("Poznamka").SetAsString("poznámka");
    M->T_Platci->Insert();
    M->T_Platci->FieldByName("Indx").SetAsString("A01");
    // The first payer is offered the whole amount, as nothing has been distributed yet.
    EXPECT_EQ(M->T_Platci->FieldByName("Cena").AsCurrency(), Money("1000")); // pre-filled
    M->T_Platci->Post();
    EXPECT_EQ(Count("Kniha"), 1);
    EXPECT_EQ(Count("Platci"), 1);
    EXPECT_EQ(Count("KnihaExt"), 1);

    M->CancelRecord();
    EXPECT_EQ(M->Operation, opCancelled);
    EXPECT_FALSE(M->InTransaction());
    EXPECT_EQ(Count("Kniha") + Count("Platci") + Count("KnihaExt"), 0);
    // The rolled back number was never used up, so it is free to be offered again.
    M->InsertRecord();
    EXPECT_EQ(M->NewKey, "MO-040001");
    M->CancelRecord();
}

TEST_F(ModuleTest, PostCommitsMasterDetailsAndExtension)
{
    M->InsertRecord();
    M->T_Master->FieldByName("Castka").SetAsCurrency(Money("500"));
    M->PostInsertedMaster();
    M->T_Platci->Insert();
    M->T_Platci->FieldByName("Indx").SetAsString("A01");
    M->T_Platci->Post();
    M->T_Ext->FieldByName("Poznamka").SetAsString("ano");
    // The extension row is still being edited here, so PostRecord() has to post it before it
    // commits. The single payer took over the full 500, which lets the document pass the check of
    // distributed amounts.
    M->PostRecord();
    EXPECT_EQ(M->Operation, opPosted);
    EXPECT_FALSE(M->InTransaction());
    engine::Cursor c = Db().Query("SELECT CisDokl, Poznamka FROM KnihaExt");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "MO-040001");
    EXPECT_EQ(c.Text(1), "ano");
}

TEST_F(ModuleTest, UndistributedAmountKeepsTheDocumentOpen)
{
    M->InsertRecord();
    M->T_Master->FieldByName("Castka").SetAsCurrency(Money("500"));
    // No payer was entered, so all of the 500 is undistributed. The document stays in edit with
    // its transaction open, and the user can add payers or cancel.
    EXPECT_EQ(MessageOf([&] { M->PostRecord(); }), "V tabulce Plátci není rozpočítána celá částka");
    EXPECT_EQ(M->T_Master->State(), dsEdit);
    EXPECT_TRUE(M->InTransaction());
    M->CancelRecord();
    EXPECT_EQ(Count("Kniha"), 0);
}

// Starts from one complete document of 1000 with two payers and an extension. Reread() makes it
// visible to the read query, from which the copy is taken.
class CopyTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        AddDoc("MO-040001");
        AddPayer("MO-040001", "A01", 40, "400");
        AddPayer("MO-040001", "A02", 60, "600");
        Db().InsertRow("KnihaExt", {"CisDokl", "Poznamka"}, {"MO-040001", "první"});
        Reread();
    }
    QList<int64_t> Counts() { return {Count("Kniha"), Count("Platci"), Count("KnihaExt")}; }
};

TEST_F(CopyTest, CopyWithTwoPayersThenCancelChangesNoRowCount)
{
    const QList<int64_t> before = Counts();
    M->CopyRecord();
    EXPECT_EQ(M->NewKey, "MO-040002");
    EXPECT_EQ(M->T_Master->State(), dsEdit);
    EXPECT_EQ(M->T_Master->FieldByName("CisDokl").AsString(), "MO-040002");
    EXPECT_EQ(PayerAmounts(), QStringList({"400.00", "600.00"})); // copied unchanged
    // One document with two payers and an extension has doubled, still inside the transaction, so
    // cancelling restores the earlier counts.
    EXPECT_EQ(Counts(), QList<int64_t>({2, 4, 2}));
    M->CancelRecord();
    EXPECT_EQ(Counts(), before);
    EXPECT_FALSE(M->InTransaction());
}

TEST_F(CopyTest, FaultInTheSecondDetailPostLeavesNoTraceOfTheCopy)
{
    const QList<int64_t> before = Counts();
    int posts = 0;
    // By the second post the new master and one payer are already written, so the copy has to roll
    // back everything and return the master table to browsing.
    M->T_Platci->BeforePost = [&](TDataSet&) {
        if (++posts == 2) throw Exception("porucha disku");
    };
    EXPECT_EQ(MessageOf([&] { M->CopyRecord(); }), "porucha disku");
    EXPECT_EQ(Counts(), before);
    EXPECT_FALSE(M->InTransaction());
    EXPECT_EQ(M->T_Master->State(), dsBrowse);
    engine::Cursor c = Db().Query("SELECT COUNT(*) FROM Platci WHERE Doklad = 'MO-040002'");
    c.Next();
    EXPECT_EQ(c.Int(0), 0);
}

TEST_F(ModuleTest, DeletingSelectedRowsStopsAtAReferencedRow)
{
    for (const char* k : {"MO-040001", "MO-040002", "MO-040003"}) {
        AddDoc(k);
        AddPayer(k, "A01", 100, "1000");
    }
    engine::TableDef ref;
    ref.Name = "Vazby";
    ref.Fields = {{"Doklad", engine::FieldType::String, 10}, {"Indx", engine::FieldType::String, 5}};
    // The link makes MO-040002's payer a referenced row that the engine refuses to delete.
    ref.Links = {{"VazbyPlatci", {"Doklad", "Indx"}, "Platci"}};
    Db().CreateTable(ref);
    Db().InsertRow("Vazby", {"Doklad", "Indx"}, {"MO-040002", "A01"});
    Reread();
    TBookmarkList selection(M->Q_Read);
    for (int i = 0; i < 3; ++i) selection.Select(M->Q_Read->BookmarkAt(i), true);
    M->Selection = &selection;
    EXPECT_EQ(MessageOf([&] { M->DeleteSelected(); }), "Na záznam je odkaz. Nemohu smazat (Tabulka Platci.DB)");
    // the first is deleted, the second is kept whole, the third is not reached
    engine::Cursor c = Db().Query("SELECT CisDokl FROM Kniha ORDER BY CisDokl");
    QStringList left;
    while (c.Next()) left << c.Text(0);
    EXPECT_EQ(left, QStringList({"MO-040002", "MO-040003"}));
    // MO-040002 still has its payer, so its deletion had no partial effect, while the earlier
    // deletion of MO-040001 stays in force.
    EXPECT_EQ(Count("Platci"), 2);
    EXPECT_FALSE(M->InTransaction());
}

class PaymentTest : public ModuleTest {
protected:
    void Document(const char* amount)
    {
        M->InsertRecord();
        M->T_Master->FieldByName("Castka").SetAsCurrency(Money(amount));
        M->PostInsertedMaster();
    }
    // InputAmount decides which of the two fields the row is worked out from, so it is set before
    // either is filled. With share true only value is used, otherwise only amount. If the post is
    // refused, the row stays in insert state.
    void Enter(const char* indx, bool share, double value, const char* amount = nullptr)
    {
        TPayments* p = M->T_Platci;
        p->Insert();
        p->FieldByName("Indx").SetAsString(indx);
        p->InputAmount = !share;
        if (share) p->FieldByName("Podil").SetAsFloat(value);
        else p->FieldByName("Cena").SetAsCurrency(Money(amount));
        p->Post();
    }
    QList<double> Shares()
    {
        QList<double> out;
        for (M->T_Platci->First(); !M->T_Platci->Eof(); M->T_Platci->Next())
            out << M->T_Platci->FieldByName("Podil").AsFloat();
        return out;
    }
};

TEST_F(PaymentTest, ShareOfAThousandAndThePreFilledRest)
{
    Document("1000");
    Enter("A01", true, 40);
    EXPECT_EQ(PayerAmounts(), QStringList({"400.00"}));
    // 40 percent of 1000 is 400, so a new row is offered the remaining 600. Cancelling it must
    // leave the distribution as it was.
    M->T_Platci->Insert();
    EXPECT_EQ(M->T_Platci->FieldByName("Cena").AsCurrency().ToString(2), "600.00");
    M->T_Platci->Cancel();
    Enter("A02", true, 60);
    EXPECT_EQ(PayerAmounts(), QStringList({"400.00", "600.00"}));
    EXPECT_TRUE(M->T_Platci->IsFullyDistributed());
    M->CancelRecord();
}

TEST_F(PaymentTest, ThirdsGiveTheRemainderToTheCompletingRowAndRecomputeToTheLast)
{
    Document("100");
    for (auto [indx, share] : {std::pair{"A01", 33.333}, {"A02", 33.333}, {"A03", 33.334}})
        Enter(indx, true, share);
    // 33.333 percent of 100 is rounded to a tenth, 33.30. The third row completes 100 percent and
    // takes what is left: 100 - 66.60 = 33.40.
    EXPECT_EQ(PayerAmounts(), QStringList({"33.30", "33.30", "33.40"}));
    M->T_Master->FieldByName("Castka").SetAsCurrency(Money("100.05"));
    M->T_Platci->RecalculateAmounts();
    // Each share of 100.05 is 33.3497 and again gives 33.30, so the last row takes the whole
    // difference: 100.05 - 66.60 = 33.45.
    EXPECT_EQ(PayerAmounts(), QStringList({"33.30", "33.30", "33.45"}));
    EXPECT_TRUE(M->T_Platci->IsFullyDistributed());
    M->CancelRecord();
}

TEST_F(PaymentTest, HalvesOfFiftyRoundToEvenTenths)
{
    Document("0.50");
    Enter("A01", true, 50);
    EXPECT_EQ(PayerAmounts(), QStringList({"0.20"})); // 0.25 to a tenth, ties to even
    Enter("A02", true, 50);
    // The second half would round to 0.20 as well; as the completing row it gets the remaining
    // 0.30 instead.
    EXPECT_EQ(PayerAmounts(), QStringList({"0.20", "0.30"}));
    EXPECT_TRUE(M->T_Platci->IsFullyDistributed());
    M->CancelRecord();
}

TEST_F(PaymentTest, TheOnlyOtherRowGivesWay)
{
    Document("1000");
    Enter("A01", false, 0, "1000");
    EXPECT_EQ(Shares(), QList<double>({100.0}));
    // The first row already holds everything. As the only other row it is lowered to 1000 - 300 =
    // 700, and its share follows to 70 percent.
    Enter("A02", false, 0, "300");
    EXPECT_EQ(PayerAmounts(), QStringList({"700.00", "300.00"}));
    EXPECT_EQ(Shares(), QList<double>({70.0, 30.0}));
    EXPECT_TRUE(M->T_Platci->IsFullyDistributed());
    M->CancelRecord();
}

TEST_F(PaymentTest, OverAllocationWithTwoRowsIsRefused)
{
    Document("1000");
    Enter("A01", false, 0, "400");
    Enter("A02", false, 0, "300");
    // 400 + 300 + 500 would make 1200. With two earlier rows neither gives way, so the post is
    // refused and the row has to be corrected or cancelled.
    EXPECT_EQ(MessageOf([&] { Enter("A03", false, 0, "500"); }), "Celková částka nebo počet procent je přes");
    EXPECT_EQ(M->T_Platci->State(), dsInsert);
    M->T_Platci->Cancel();
    EXPECT_FALSE(M->T_Platci->IsFullyDistributed());
    M->CancelRecord();
}

TEST_F(ModuleTest, ClosedPeriodDocumentIsGreyAndRefused)
{
    // The first document is dated one day before the open period and the second lies inside it.
    Rights.FirstOpenDate = QDate(2004, 1, 1);
    AddDoc("MO-030001", QDate(2003, 12, 31));
    AddDoc("MO-040001", QDate(2004, 2, 1));
    Reread();
    TDrawDBGrid grid;
    grid.SetDataSource(M->DS_Read);
    grid.SetOnDrawFieldCellEvent(M->GetDrawFieldCellEvent());
    auto colour = [&](int row) {
        QFont f;
        // The colour goes in as black, so black coming back means that the handler left the cell
        // alone.
        QColor c(Qt::black), b;
        grid.CellAppearance(row, 0, f, c, b);
        return c;
    };
    EXPECT_EQ(colour(0), QColor(Qt::gray));
    EXPECT_EQ(colour(1), QColor(Qt::black));

    // No selection is set, so the deletion works on the current row, which First() moves to the
    // closed document.
    M->Q_Read->First();
    EXPECT_EQ(MessageOf([&] { M->DeleteSelected(); }), "Pro záznam MO-030001 nelze provést akci. Záznam není přístupný");
    EXPECT_EQ(Count("Kniha"), 2);

    M->EditCurrent();
    TTestBookDlg dlg;
    dlg.SetDataModule(M.get());
    dlg.show();
    EXPECT_FALSE(dlg.btnOK->isEnabled());
    M->T_Master->FieldByName("Popis").SetAsString("změna");
    // The disabled button is not the only barrier: the module checks the date itself and keeps the
    // record in edit. Rejecting the dialog then ends the transaction, and the changed description
    // is lost.
    EXPECT_EQ(MessageOf([&] { M->PostRecord(); }),
              "Datum platnosti dokladu 31.12.2003 spadá do uzavřeného období před datem 1.1.2004");
    EXPECT_EQ(M->T_Master->State(), dsEdit);
    dlg.reject();
    EXPECT_FALSE(M->InTransaction());
    engine::Cursor c = Db().Query("SELECT Popis FROM Kniha WHERE CisDokl = 'MO-030001'");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "doklad MO-030001");
}

TEST_F(ModuleTest, DuplicateKeyOnOKKeepsTheDialogOpenOnTheKey)
{
    // The document gets no payers, so the check of distributed amounts is switched off and cannot
    // hide the error tested here.
    M->CheckPayers = false;
    AddDoc("MO-040001");
    Reread();
    M->InsertRecord();
    TTestBookDlg dlg;
    dlg.SetDataModule(M.get());
    dlg.show();
    // The offered number was MO-040002; the key is overwritten with one already in the table.
    // Focus is taken off the key beforehand, so finding it there later shows that the error put it
    // back.
    M->T_Master->FieldByName("CisDokl").SetAsString("MO-040001");
    dlg.dedtKey->clearFocus();
    dlg.btnOK->click();
    EXPECT_TRUE(Prompts.Messages.contains("Duplicitní index")) << Prompts.Messages.join('|').toStdString();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.focusWidget(), dlg.dedtKey);
    EXPECT_EQ(M->T_Master->State(), dsInsert);
    EXPECT_TRUE(M->InTransaction());
    M->T_Master->FieldByName("CisDokl").SetAsString("MO-040002");
    // The same insert and transaction go on after the correction, so the second OK can commit.
    dlg.btnOK->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Count("Kniha"), 2);
    EXPECT_FALSE(M->InTransaction());
}

TEST_F(ModuleTest, RequiredFieldFocusesItsControl)
{
    M->CheckPayers = false;
    M->InsertRecord();
    TTestBookDlg dlg;
    dlg.SetDataModule(M.get());
    dlg.show();
    // The message names the field by its label, and the focus goes to the control bound to that
    // field.
    M->T_Master->FieldByName("CisDokl").Clear();
    dlg.btnOK->click();
    EXPECT_TRUE(Prompts.Messages.contains("Pole Číslo dokladu musí mít hodnotu")) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(dlg.focusWidget(), dlg.dedtKey);
    EXPECT_TRUE(dlg.isVisible());
    dlg.reject();
    EXPECT_FALSE(M->InTransaction());
}

TEST_F(ModuleTest, CarryOverAppendsMasterDetailsAndExtensions)
{
    QDir().mkpath(Tmp.File("old"));
    Eng.OpenDatabase("OldYear", Tmp.File("old"));
    auto old = MakeModule();
    // The database name is set before the tables are created, so they go into the old year. This
    // module serves only for that; the rows are then written directly.
    old->ModuleDatabaseName = "OldYear";
    old->CreateTables();
    Eng.GetDatabase("OldYear").InsertRow("Kniha", {"CisDokl"}, {"MO-030001"});
    Eng.GetDatabase("OldYear").InsertRow("Platci", {"Doklad", "Indx", "Podil", "Cena"}, {"MO-030001", "A01", 100.0, 0});
    Eng.GetDatabase("OldYear").InsertRow("KnihaExt", {"CisDokl"}, {"MO-030001"});
    M->TransferMasterToNew("OldYear", nullptr);
    // Payers belong to a document, so the masters are carried over first. The new year starts
    // empty and the old one has one row of each kind, so three counts of 1 mean that nothing was
    // lost or doubled.
    M->TransferDetailsToNew("OldYear");
    EXPECT_EQ(QList<int64_t>({Count("Kniha"), Count("Platci"), Count("KnihaExt")}), QList<int64_t>({1, 1, 1}));
}
