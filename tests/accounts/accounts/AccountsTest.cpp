/*
 * Runs the account modules, choosers, filter dialog and account dialog against year data built
 * anew for each test, and checks the KontaOzn table, the list Q_Read and the messages collected in
 * Prompts. A test first creates or fills the tables, then opens a module over them and hands that
 * module to the view or dialog it operates. T_Master carries the row being edited and Q_Read the
 * list, while filter conditions live in Sc_Read and outlast the dialog that set them. Dialogs that
 * block are operated by a zero timer queued before the click that opens them. The tests of
 * AccountsStorageTest run once for each of two storages, and the last ones follow selections into
 * the "Temp" database.
 */
#include "accounts/accounts/AccountTables.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/KontoDlg_f.h"
#include "accounts/accounts/OthersFlt_f.h"
#include "accounts/accounts/KontoView_f.h"
#include "accounts/accounts/NabPilot_DM.h"
#include "accounts/accounts/NabKont_f.h"
#include "accounts/accounts/Others_DM.h"
#include "core/Prompter.h"
#include "framework/CEIndxSelection_DM.h"
#include "framework/EditControls.h"
#include "framework/ModuleHooks.h"
#include "framework/search/SearchConditions.h"
#include "framework/u_TFilterQuery.h"
#include "framework/drdbgrid.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetModel.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/support/TestSupport.h"
#include "tests/fixtures/YearFixture.h"
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include "platform/Clock.h"

namespace {

class AccountsTest : public YearFixture {
protected:
    // Each call gives a separate opened module, so rows inserted before the call are in its list.
    // The default is the module of the other accounts; chooser tests name theirs.
    template <class T = TDM_Others> std::unique_ptr<T> Module() { return Opened(std::make_unique<T>()); }
    // Writes the row directly, past the module's own posting. The index also goes into Prevod and
    // LetyPlati, so the account is its own transfer account and payer. A created value of 2
    // matches the period new accounts get in this fixture; 1 makes an account of an earlier
    // period.
    void Account(const QString& indx, const QString& name = "konto", int created = 2, const QVariant& member = true,
                 const QVariant& closed = {})
    {
        Db().InsertRow("KontaOzn", {"Indx", "Oznaceni", "Stav_Poc", "Prevod", "LetyPlati", "Clen", "Typ_Konta", "Vytvoreno", "Den_Uknc"},
                       {indx, name, qlonglong(0), indx, indx, member, "O", created, closed});
    }
    QString Indx(TDM_NabKont& m) { return m.T_Master->FieldByName("Indx").AsString(); }
    // Person rows for the first n accounts ("001", ...), so they leave the other accounts;
    // the organisations of the club count as other accounts here.
    void AddPersons(int n)
    {
        // Comes before the early return below, because the organisations must go even when the
        // persons table is already there.
        if (Db().TableExists("Organizace")) Db().Exec("DELETE FROM Organizace");
        if (Db().TableExists("Lide")) return; // the club's persons have theirs
        engine::TableDef lide;
        lide.Name = "Lide";
        lide.Fields = {{"Indx", engine::FieldType::String, 5}};
        lide.PrimaryKey = {"Indx"};
        Db().CreateTable(lide);
        // Pads to the stored form of the index: 7 becomes "007", which is what the list compares
        // with KontaOzn.
        for (int i = 1; i <= n; ++i) Db().InsertRow("Lide", {"Indx"}, {QString("%1").arg(i, 3, 10, QChar('0'))});
    }
};

class AccountsStorageTest : public AccountsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // Has to be set before the base SetUp, which prepares the year the test works on.
        OnServer = GetParam();
        AccountsTest::SetUp();
    }
};
} // namespace

TEST(AccountIndex, PadsATypedIndexToThreeCharacters)
{
    // Blanks around the text are dropped before padding, so " 5 " gives "005". Letters are padded
    // like digits, three characters or more stay as they are, and an empty index stays empty
    // instead of becoming "000".
    const QList<std::pair<QString, QString>> cases = {
        {"7", "007"}, {"07", "007"}, {" 5 ", "005"}, {"12", "012"}, {"123", "123"}, {"1234", "1234"},
        {"0", "000"}, {"A7", "0A7"}, {"ab", "0ab"}, {"abc", "abc"}, {"OK-AB", "OK-AB"}, {"", ""}};
    for (const auto& [typed, stored] : cases) EXPECT_EQ(PadAccountIndex(typed), stored) << typed.toStdString();
}

TEST_F(AccountsTest, NewAccountsTakeTheFirstFreeThreeDigitNumber)
{
    CreateAccountsTables(Db());
    // Only indexes of exactly three digits occupy a number, and the lowest gap wins. With "001",
    // "01", "02" and "03" stored the answer is "002", since "02" is a different key from "002".
    const QList<std::pair<QStringList, QString>> cases = {
        {{}, "001"},
        {{"001", "002"}, "003"},
        {{"001", "003", "004"}, "002"},
        {{"002", "003"}, "001"},
        {{"001", "002", "OKA12"}, "003"},          // an aircraft registration is no number
        {{"001", "002", "005", "OK-123"}, "003"},
        {{"001", "002", "1000"}, "003"},           // typed longer numbers do not count
        {{"001", "002", "01"}, "003"},             // nor shorter ones, which sort last
        {{"001", "01", "02", "03"}, "002"},
    };
    for (const auto& [existing, next] : cases) {
        // Each case needs exactly its own accounts; a row left from the one before would take a
        // number.
        Db().Exec("DELETE FROM KontaOzn");
        for (const QString& k : existing) Account(k);
        auto m = Module();
        m->InsertAccount();
        EXPECT_EQ(m->T_Master->State(), dsInsert);
        EXPECT_EQ(Indx(*m), next) << existing.join(',').toStdString();
        m->T_Master->FieldByName("Oznaceni").SetAsString("Nové konto");
        m->T_Master->FieldByName("Stav_Poc").SetAsInteger(0);
        // The post shows that the proposed number is really free: a taken one would break the
        // primary key. Name and opening balance are filled first so that nothing but the key is in
        // question.
        EXPECT_NO_THROW(m->T_Master->Post()) << existing.join(',').toStdString();
    }
}

TEST_F(AccountsTest, PostFillsTransferAndPayerWithTheOwnIndexAndStoresKindAndPeriod)
{
    CreateAccountsTables(Db());
    auto m = Module();
    m->InsertAccount();
    // Entered as text, the way a user types it. Transfer and payer must take the padded "007" and
    // not the "7" typed here.
    m->T_Master->FieldByName("Indx").SetText("7");
    m->T_Master->FieldByName("Oznaceni").SetAsString("Pokladna");
    m->T_Master->FieldByName("Stav_Poc").SetAsInteger(0);
    m->T_Master->Post();
    engine::Cursor c = Db().Query("SELECT Indx, Prevod, LetyPlati, Typ_Konta, Vytvoreno FROM KontaOzn");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "007");
    EXPECT_EQ(c.Text(1), "007");
    EXPECT_EQ(c.Text(2), "007");
    EXPECT_EQ(c.Text(3), "O");
    EXPECT_EQ(c.Int(4), 2);
    // a copied account starts without transfer and payer and gets its own again
    m->Q_Read->ReopenWithSQL(true);
    // Supplies the key of the copy, so the stored row can be told from its source.
    m->OnCopyKey = [](QString& key) { key = "008"; };
    m->UseTransactions = false;
    m->CopyRecord();
    EXPECT_TRUE(m->T_Master->FieldByName("Prevod").AsString().isEmpty() || Indx(*m) == "008");
    m->T_Master->Post();
    // Had the copy kept the fields of its source, both columns would still read "007".
    c = Db().Query("SELECT Prevod, LetyPlati FROM KontaOzn WHERE Indx = '008'");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "008");
    EXPECT_EQ(c.Text(1), "008");
}

TEST_F(AccountsTest, LookupsByIndex)
{
    CreateAccountsTables(Db());
    Account("007", "Pokladna");
    Account("012", "Banka");
    auto m = Module<TDM_NabKont>();
    // A marker value: a failed lookup must leave the caller's string as it was, so the same text
    // has to come back after the misses below.
    QString name = "beze změny";
    EXPECT_TRUE(m->FindAccountName("007", name));
    EXPECT_EQ(name, "Pokladna");
    name = "beze změny";
    EXPECT_FALSE(m->FindAccountName("999", name));
    EXPECT_FALSE(m->FindAccountName("00", name)); // exact key, not a prefix
    EXPECT_EQ(name, "beze změny");
    m->GetAccountName("404", name);
    EXPECT_EQ(name, "beze změny");
    m->GetAccountName("012", name);
    EXPECT_EQ(name, "Banka");
    // The second argument decides only about an empty index: accepted with false, refused with
    // true. A filled index must exist in either case, which is why "013" fails even with false.
    EXPECT_TRUE(m->CheckAccountIndex("", false));
    EXPECT_FALSE(m->CheckAccountIndex("", true));
    EXPECT_TRUE(m->CheckAccountIndex("012", true));
    EXPECT_FALSE(m->CheckAccountIndex("013", false));
}

TEST_P(AccountsStorageTest, DeletingAReferencedAccountIsRefusedAndTheOtherMarkedRowsGo)
{
    CreateAccountsTables(Db());
    for (const char* k : {"001", "002", "003"}) Account(k);
    engine::TableDef payers;
    payers.Name = "Platci";
    payers.Fields = {{"Doklad", engine::FieldType::String, 10}, {"Indx", engine::FieldType::String, 5}};
    payers.PrimaryKey = {"Doklad", "Indx"};
    // This link makes the engine refuse to delete an account that a Platci row names. KontaOzn and
    // account 002 are in place before the referring table and its row are added.
    payers.Links = {{"VseKonta", {"Indx"}, "KontaOzn", false}};
    Db().CreateTable(payers);
    Db().InsertRow("Platci", {"Doklad", "Indx"}, {"IF-040001", "002"});

    auto m = Module();
    TOthersView v;
    v.SetDataModule(m.get());
    v.show();
    // All three rows are marked, but only 002 has a payer row. The refusal in the middle must not
    // stop 003 from going, nor bring 001 back.
    v.dgrRecords->SelectAllRows();
    v.btnDelete->click();
    EXPECT_EQ(Prompts.Messages.last(), "Na záznam je odkaz. Nemohu smazat (Tabulka Platci.DB)");
    engine::Cursor c = Db().Query("SELECT Indx, Prevod FROM KontaOzn");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "002");
    EXPECT_EQ(c.Text(1), "002"); // the refused row keeps its transfer account
    EXPECT_FALSE(c.Next());
    // The list has to show the remaining row without being reopened by the test.
    EXPECT_EQ(m->Q_Read->RecordCount(), 1);
    EXPECT_FALSE(Db().InTransaction());
}

// An account other accounts transfer their movements to stays while they name it; once
// they are gone it can go.
TEST_P(AccountsStorageTest, DeletingATransferAccountOfOthersIsRefused)
{
    CreateAccountsTables(Db());
    for (const char* k : {"001", "002", "003"}) Account(k);
    // 002 now transfers to 001, while 001 and 003 still name themselves.
    Db().Exec("UPDATE KontaOzn SET Prevod = '001' WHERE Indx = '002'");
    auto m = Module();
    TOthersView v;
    v.SetDataModule(m.get());
    v.show();
    // 001 is refused because 002 names it at that moment; 002 and 003 are deleted in the same
    // pass.
    v.dgrRecords->SelectAllRows();
    v.btnDelete->click();
    EXPECT_EQ(Prompts.Messages.last(), "Na záznam je odkaz. Nemohu smazat (Tabulka KontaOzn.DB)"); // their transfer account
    engine::Cursor c = Db().Query("SELECT Indx, Prevod FROM KontaOzn");
    ASSERT_TRUE(c.Next());
    // Index and transfer account joined: "001" followed by "001".
    EXPECT_EQ(c.Text(0) + c.Text(1), "001001");
    EXPECT_FALSE(c.Next());
    EXPECT_FALSE(Db().InTransaction());

    Prompts.Messages.clear();
    // Now 001 is named only by its own row. That reference does not hold it, so the second pass
    // empties the table.
    v.dgrRecords->SelectAllRows();
    v.btnDelete->click();
    EXPECT_FALSE(Prompts.Messages.join('|').contains("odkaz")) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KontaOzn"), 0);
}

TEST_F(AccountsTest, OthersListLeavesOutAccountsOfOtherKinds)
{
    FillClub(Db(), {20, 5, 10, 2});
    AddPersons(20);
    auto m = Module();
    // The club has 20 + 5 + 10 = 35 accounts. Persons take 001 to 020, which leaves 021 to 035,
    // fifteen rows.
    EXPECT_EQ(m->Q_Read->RecordCount(), 15); // organisations and other accounts
    m->Q_Read->First();
    EXPECT_EQ(m->Q_Read->FieldByName("Indx").AsString(), "021");
}

// The panels of the filter dialog, each case from an empty condition set.
TEST_F(AccountsTest, OthersFilterPanelsNarrowTheList)
{
    FillClub(Db(), {20, 5, 10, 2});
    AddPersons(20);
    auto m = Module();
    // Name appears in failure messages, Set fills the panels of an open dialog, and Listed holds
    // the indexes expected afterwards in list order.
    struct TCase {
        const char* Name;
        std::function<void(TOthersFlt&)> Set;
        QStringList Listed;
    };
    // An empty bound leaves its side open: "26" alone means from 026 upwards. Several filled
    // panels must all hold, and the bounds belong to the range, as 021 to 023 lists three
    // accounts. The balances 699,5 to 700,5 show that a comma is read as the decimal sign.
    const QList<TCase> cases = {
        {"typed index padded, name with a wildcard",
         [](TOthersFlt& f) { f.QueryPanel_Indx->SetFromText("26"); f.QueryPanel_Oznaceni->Edit->setText("P*"); },
         {"026", "028", "029", "034"}},
        {"index range", [](TOthersFlt& f) { f.QueryPanel_Indx->SetFromText("21"); f.QueryPanel_Indx->SetToText("023"); },
         {"021", "022", "023"}},
        {"current balance from 2000", [](TOthersFlt& f) { f.QueryPanel_Stav_Akt->SetFromText("2000"); },
         {"024", "025", "029", "030", "031", "035"}},
        {"opening balance with a decimal comma",
         [](TOthersFlt& f) { f.QueryPanel_Stav_Poc->SetFromText("699,5"); f.QueryPanel_Stav_Poc->SetToText("700,5"); },
         {"023", "028"}},
        {"negated name",
         [](TOthersFlt& f) {
             // Same bound and pattern as the first case, so the two results share out 026 to 035:
             // four names match P* and the other six are listed here.
             f.QueryPanel_Indx->SetFromText("026");
             f.QueryPanel_Oznaceni->Edit->setText("P*");
             f.QueryPanel_Oznaceni->Negation->setChecked(true);
         },
         {"027", "030", "031", "032", "033", "035"}},
        {"opened on or after a day", [](TOthersFlt& f) { f.QueryPanel_Den_Zvdn->SetFromText("01.01.2004"); }, {"021", "026"}},
        {"filter switched off",
         [](TOthersFlt& f) {
             f.QueryPanel_Indx->SetFromText("030");
             // The bound 030 stays filled in but must have no effect: all fifteen accounts are
             // listed.
             f.FilterCommandPanel->Box->click();
         },
         {"021", "022", "023", "024", "025", "026", "027", "028", "029", "030", "031", "032", "033", "034", "035"}},
    };
    for (const TCase& c : cases) {
        // The conditions belong to the module, which all cases share. Without clearing, each case
        // would be narrowed further by the one before.
        m->Sc_Read->Clear();
        // The dialog is made through the class the module names for its filter, so this also
        // checks that the module offers the right one.
        auto* f = qobject_cast<TOthersFlt*>(m->GetFilterClass()(nullptr, m->Sc_Read));
        ASSERT_TRUE(f);
        std::unique_ptr<TOthersFlt> own(f);
        f->show();
        c.Set(*f);
        f->Button1->click();
        // The dialog closes only when it accepts the input. If it stays open, the collected
        // messages tell why.
        EXPECT_FALSE(f->isVisible()) << c.Name << ": " << Prompts.Messages.join('|').toStdString();
        // Accepting the dialog only stores the conditions; this step applies them to the list.
        m->ScSQLA_Read->Execute();
        QStringList listed;
        for (m->Q_Read->First(); !m->Q_Read->Eof(); m->Q_Read->Next()) listed << m->Q_Read->FieldByName("Indx").AsString();
        EXPECT_EQ(listed, c.Listed) << c.Name;
    }
}

TEST_F(AccountsTest, OthersFilterShowsTheLastConditionsAndCancelKeepsThem)
{
    FillClub(Db(), {0, 0, 10, 2});
    auto m = Module();
    {
        // The inner block destroys this dialog before the next is made, so the second can know the
        // values only from Sc_Read.
        TOthersFlt f(nullptr, m->Sc_Read, m.get(), *m->T_Master);
        EXPECT_EQ(f.windowTitle(), "Filtr ostatních kont");
        QStringList captions;
        for (TParentPanel* p : f.objMainPanel->Panels()) captions << p->ActiveCondition->text();
        EXPECT_EQ(captions, QStringList({"Index", "Den zavedení", "Den ukončení", "Konto - aktuální", "Konto - počátek", "Označení"}));
        f.show();
        f.QueryPanel_Indx->SetFromText("5");
        f.QueryPanel_Oznaceni->Edit->setText("P*");
        f.Button1->click();
    }
    TOthersFlt again(nullptr, m->Sc_Read, m.get(), *m->T_Master);
    again.show();
    EXPECT_EQ(again.QueryPanel_Indx->GetFromText(), "005"); // stored padded
    EXPECT_TRUE(again.QueryPanel_Indx->ActiveCondition->isChecked());
    EXPECT_EQ(again.QueryPanel_Oznaceni->Edit->text(), "P*");
    EXPECT_TRUE(again.FilterCommandPanel->GetActive());
    again.QueryPanel_Oznaceni->Edit->setText("B*");
    again.Button2->click();
    // A condition is stored under the name of its panel. It must still hold "P*", because "B*" was
    // typed into a dialog that was then cancelled.
    TSearchCondition* c = m->Sc_Read->FindCondition("QueryPanel_Oznaceni");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Value, "P*");
}

TEST_F(AccountsTest, IndexPanelTakesTheAccountFromTheChooser)
{
    FillClub(Db(), {30, 0, 0, 2});
    auto m = Module();
    TOthersFlt f(nullptr, m->Sc_Read, m.get(), *m->T_Master);
    f.show();
    QString shown;
    // Must be called before the button is pressed: ButtonClick returns only once the chooser is
    // closed, and the queued timer fires inside the chooser's own event loop. The arguments are
    // captured by value because pick has returned by then.
    auto pick = [&](const QString& typed, bool ok) {
        QTimer::singleShot(0, [&, typed, ok] {
            auto* ch = qobject_cast<TNabKont*>(QApplication::activeModalWidget());
            ASSERT_TRUE(ch);
            shown = ch->windowTitle();
            ch->StartSearch(typed);
            ok ? ch->accept() : ch->reject();
        });
    };
    pick("24", true);
    f.QueryPanel_Indx->EditTo->ButtonClick();
    EXPECT_EQ(shown, "Nabídka kont");
    EXPECT_EQ(f.QueryPanel_Indx->GetToText(), "024");
    EXPECT_TRUE(f.QueryPanel_Indx->ActiveCondition->isChecked());
    pick("3", false); // cancel leaves the bound as it was
    f.QueryPanel_Indx->EditTo->ButtonClick();
    EXPECT_EQ(f.QueryPanel_Indx->GetToText(), "024");
    // The chooser was opened from the upper bound, so the lower one must stay empty throughout.
    EXPECT_TRUE(f.QueryPanel_Indx->GetFromText().isEmpty());
}

TEST_P(AccountsStorageTest, ChooserFindsByTypedIndexAndByName)
{
    FillClub(Db());
    auto m = Module<TDM_NabKont>();
    TNabKont ch;
    ch.SetAccountModule(m.get());
    ch.show();
    // The first key typed into the grid opens the search panel and already counts as search text:
    // "7" is padded and finds 007.
    QTest::keyClicks(ch.dgrRecords, "7");
    EXPECT_TRUE(ch.pnlSearch->isVisible());
    EXPECT_EQ(m->Q_Read->FieldByName("Indx").AsString(), "007");
    // Later keys go to the search field and extend the text: "7" and "2" make "72", which finds
    // 072.
    QTest::keyClicks(ch.mskSearch, "2");
    EXPECT_EQ(m->Q_Read->FieldByName("Indx").AsString(), "072");

    ch.cmbOrderBy->setCurrentIndex(ch.cmbOrderBy->findText("Označení"));
    ch.cmbOrderByChange();
    EXPECT_EQ(ch.SortFieldName(), "Oznaceni");
    // The name search ignores case and accepts the beginning of a name, so "dvoř" reaches
    // "Dvořák".
    ch.StartSearch("dvoř");
    EXPECT_TRUE(m->Q_Read->FieldByName("Oznaceni").AsString().startsWith("Dvořák"));

    ch.cmbOrderBy->setItemText(0, "Neexistuje"); // a caption of no column: the first column
    ch.cmbOrderBy->setCurrentIndex(0);
    ch.cmbOrderByChange();
    ch.StartSearch("400");
    EXPECT_EQ(m->Q_Read->FieldByName("Indx").AsString(), "400");
}

// An account clicked, another typed: the chooser marks the typed one, "Opravit" opens it and
// OK chooses it.
TEST_P(AccountsStorageTest, ChooserActsOnTheAccountFoundByTyping)
{
    FillClub(Db(), {30, 0, 0, 2});
    auto m = Module<TDM_NabKont>();
    TNabKont ch;
    ch.SetAccountModule(m.get());
    ch.show();
    // The click below is aimed at the rectangle of a cell, which is dependable only once the
    // window is on screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ch));
    TDBGrid* g = ch.dgrRecords;
    // Rows count from 0, so row 3 is account 004.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->visualRect(g->model()->index(3, 0)).center());
    EXPECT_EQ(m->Q_Read->FieldByName("Indx").AsString(), "004");
    QTest::keyClicks(g, "2");
    QTest::keyClicks(ch.mskSearch, "1");
    EXPECT_EQ(m->Q_Read->FieldByName("Indx").AsString(), "021");
    // Moving the record is not enough. The mark must move with it, or 004 would stay highlighted
    // while the buttons act on 021.
    const QModelIndexList marked = g->selectionModel()->selectedRows();
    ASSERT_EQ(marked.size(), 1);
    EXPECT_EQ(marked.first().data().toString(), "021");
    QString opened;
    // Queued before the click on btnEdit, which does not return until the dialog is closed.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TKontoDlg*>(ch.DataDialog());
        ASSERT_TRUE(d);
        opened = d->dedtKey->text();
        d->btnStorno->click();
    });
    ch.btnEdit->click();
    EXPECT_EQ(opened, "021");
    ch.Button1->click();
    EXPECT_EQ(ch.result(), QDialog::Accepted);
    EXPECT_EQ(m->Q_Read->FieldByName("Indx").AsString(), "021");
}

TEST_F(AccountsTest, ChooserAddsAnAccountThroughTheDialogWithTheProposedNumber)
{
    FillClub(Db(), {5, 0, 0, 2});
    // Leaves a gap among 001 to 005, so the number proposed for a new account must be 003 and not
    // 006.
    DeleteClubAccount(Db(), "003");
    auto m = Module<TDM_NabKont>();
    TNabKont ch;
    ch.SetAccountModule(m.get());
    ch.show();
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TKontoDlg*>(ch.DataDialog());
        ASSERT_TRUE(d);
        seen << d->dedtKey->text();
        d->btnOK->click(); // no opening balance yet
        // value() gives an empty string when there is no such message, so a missing one shows up
        // in the comparison of seen.
        seen << Prompts.Messages.value(0);
        d->dedtKey->setText("001");
        // setText does not count as typing, so the data link is told that the text changed; the
        // other fields below need the same.
        d->dedtKey->DataLink().Modified();
        d->dedtName->setText("Hangár");
        d->dedtName->DataLink().Modified();
        d->dedtStavPoc->setText("100");
        d->dedtStavPoc->DataLink().Modified();
        d->btnOK->click(); // the number exists
        // The "1" records that the dialog is still open after the duplicate index, so the entry
        // can be corrected and sent again.
        seen << Prompts.Messages.value(1) << QString::number(d->isVisible());
        d->dedtKey->setText("3");
        d->dedtKey->DataLink().Modified();
        d->btnOK->click();
    });
    ch.btnAdd->click();
    // In order: the proposed number, the refusal for the missing opening balance, the refusal of
    // the existing 001, and the dialog still open. The last OK, with "3" typed, stores 003.
    EXPECT_EQ(seen, QStringList({"003", "Pole Konto - počátek musí mít hodnotu", "Duplicitní index", "1"}));
    EXPECT_EQ(Db().Query("SELECT COUNT(*) FROM KontaOzn WHERE Indx = '003' AND Oznaceni = 'Hangár'").Next(), true);
    engine::Cursor c = Db().Query("SELECT Oznaceni, Prevod FROM KontaOzn WHERE Indx = '003'");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "Hangár");
    EXPECT_EQ(c.Text(1), "003");
    EXPECT_TRUE(m->Q_Read->Locate("Indx", "003"));
}

TEST_F(AccountsTest, OpeningBalanceEditableOnlyInTheCreatingPeriodAndRecomputingOnlyForStoredAccounts)
{
    CreateAccountsTables(Db());
    Account("001", "letošní", 2);
    Account("002", "loňské", 1);
    auto m = Module();
    // 001 was created in the current period and 002 in the one before, so only 001 may have its
    // opening balance changed. Recomputing is offered for both, since both are stored.
    for (const char* k : {"001", "002"}) {
        ASSERT_TRUE(m->Q_Read->Locate("Indx", k));
        m->EditCurrent();
        TKontoDlg d;
        d.SetDataModule(m.get());
        d.show();
        EXPECT_EQ(!d.dedtStavPoc->isReadOnly(), QString(k) == "001") << k;
        EXPECT_TRUE(d.btnActual->isEnabled());
        // Gives up the edit, so the next round can move to another account.
        d.reject();
    }
    // A new record has no stored row whose balance could be recomputed, but its opening balance
    // must be open for entry.
    m->InsertRecord();
    TKontoDlg d;
    d.SetDataModule(m.get());
    d.show();
    EXPECT_FALSE(d.btnActual->isEnabled());
    EXPECT_FALSE(d.dedtStavPoc->isReadOnly());
    d.reject();
}

TEST_F(AccountsTest, ClosedAccountsRedNonMembersTeal)
{
    CreateAccountsTables(Db());
    Account("001", "člen", 2, true);
    Account("002", "nečlen", 2, false);
    Account("003", "bez údaje", 2, QVariant());
    // Neither a member nor open any more: red must win over teal.
    Account("004", "zrušené včera", 2, false, Today().addDays(-1));
    // A closing day still ahead does not make the account closed, so it keeps the plain colour.
    Account("005", "zruší se zítra", 2, true, Today().addDays(1));
    auto m = Module();
    QStringList colours;
    for (m->Q_Read->First(); !m->Q_Read->Eof(); m->Q_Read->Next()) {
        QFont font;
        // The colours start as black on white, so black in the result means that no rule applied.
        // The account with an empty member field must end that way: unknown is not the same as not
        // a member.
        QColor color(Qt::black), back(Qt::white);
        m->DrawFieldCell(m->Q_Read->Fields(0), font, color, back);
        colours << color.name();
    }
    EXPECT_EQ(colours, QStringList({"#000000", "#008080", "#000000", "#ff0000", "#000000"}));
}

TEST_F(AccountsTest, TableRules)
{
    CreateAccountsTables(Db());
    const engine::TableDef d = Db().GetTableDef("KontaOzn");
    EXPECT_EQ(d.PrimaryKey, QStringList({"Indx"}));
    QStringList idx;
    // Writes each index as name:fields, with "/ci" added when it ignores case, so one list
    // comparison covers order, fields and case rule.
    for (const engine::IndexDef& i : d.Indexes) idx << i.Name + ":" + i.Fields.join(';') + (i.CaseInsensitive ? "/ci" : "");
    EXPECT_EQ(idx, QStringList({"Prijm:Oznaceni/ci", "NabidkaPlaceni:LetyPlati/ci", "Login:Login/ci", "Sazba:Sazba", "Prevod:Prevod"}));
    EXPECT_EQ(d.Fields.size(), 18);
    EXPECT_TRUE(d.Field("Stav_Poc")->Required);
    AddAccountTableRules(Db()); // a second run gives the same
    EXPECT_EQ(Db().GetTableDef("KontaOzn"), d);
    Db().InsertRow("KontaOzn", {"Indx", "Oznaceni"}, {"001", "x"});
    engine::Cursor c = Db().Query("SELECT Stav_Poc FROM KontaOzn");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Int(0), 0); // the opening balance defaults to 0
    // The index 001 is already stored, and the primary key refuses a second one even under another
    // name.
    EXPECT_THROW(Db().InsertRow("KontaOzn", {"Indx", "Oznaceni"}, {"001", "y"}), std::exception);
}

TEST_F(AccountsTest, ChooserOverAListNotYetOpenSortsWhenShown)
{
    FillClub(Db(), {10, 0, 0, 2});
    // Built by hand instead of through Module() because the list must still be closed when the
    // chooser receives it. The engine is assigned before DM_FinEvCreate and the datasets are
    // opened last.
    std::unique_ptr<TDM_NabKont> m(new TDM_NabKont);
    m->Engine = &Eng;
    m->DM_FinEvCreate();
    m->OpenDatasets(true); // the list opens with the chooser
    TNabKont ch;
    ch.SetAccountModule(m.get());
    ch.show();
    EXPECT_TRUE(m->Q_Read->Active());
    EXPECT_EQ(ch.cmbOrderBy->count(), 7);
    EXPECT_EQ(ch.cmbOrderBy->currentText(), "Index");
    QTest::keyClicks(ch.dgrRecords, "9");
    EXPECT_EQ(m->Q_Read->FieldByName("Indx").AsString(), "009");
}

TEST_F(AccountsTest, PilotChooserLeavesOutAircraftRegistrations)
{
    FillClub(Db(), TClubSize{4, 0, 0, 2}.NoFleet());
    Account("OKA12", "Z-226 OK-A12");
    Account("OKB34", "L-13 OK-B34");
    // A new module for each call, so the second call opens its list with the aircraft table
    // present.
    auto listed = [&] {
        auto m = Module<TDM_NabPilot>();
        QStringList out;
        for (m->Q_Read->First(); !m->Q_Read->Eof(); m->Q_Read->Next()) out << m->Q_Read->FieldByName("Indx").AsString();
        return out;
    };
    EXPECT_EQ(listed(), QStringList({"001", "002", "003", "004", "OKA12", "OKB34"})); // a year without aircraft
    engine::TableDef letadla;
    letadla.Name = "Letadla";
    letadla.Fields = {{"Imatrikulace", engine::FieldType::String, 5}};
    letadla.PrimaryKey = {"Imatrikulace"};
    Db().CreateTable(letadla);
    // Only OKA12 is entered as an aircraft. OKB34 stays listed although its index looks alike: the
    // table decides, not the form of the index.
    Db().InsertRow("Letadla", {"Imatrikulace"}, {"OKA12"});
    EXPECT_EQ(listed(), QStringList({"001", "002", "003", "004", "OKB34"}));
}

namespace {
// The selection table CEKontaVyb as stored in "Temp".
QStringList Selected(engine::Engine& eng)
{
    QStringList out;
    engine::Cursor c = eng.GetDatabase("Temp").Query("SELECT Indx, Param1 FROM CEKontaVyb ORDER BY Indx");
    while (c.Next()) {
        // Both columns must carry the same index in every row of the selection.
        EXPECT_EQ(c.Text(0), c.Text(1));
        out << c.Text(0);
    }
    return out;
}
} // namespace

TEST_F(AccountsTest, StoreSelectionWritesTheAccountsTheJobCovers)
{
    Eng.OpenDatabase("Temp", Storage.Dir("temp"));
    FillClub(Db(), TClubSize{4, 1, 1, 2}.NoFleet()); // accounts 001 ... 006
    const QStringList all{"001", "002", "003", "004", "005", "006"};
    auto m = Module<TDM_NabKont>();
    // Takes the part of a grid's marked rows; the module sees it only when Selection points to it.
    TBookmarkList grid(m->Q_Read);
    struct Case { const char* What; bool All; bool Grid; QList<int> Marked; QStringList Expected; };
    // Two or more marked rows are taken in either mode. A single mark is ignored for the whole
    // list, but otherwise replaces the current row: with row 5 marked the result is 006, although
    // the list stands on 003.
    const Case cases[] = {
        {"whole list, no grid", true, false, {}, all},
        {"whole list, none marked", true, true, {}, all},
        {"whole list, one marked", true, true, {1}, all},
        {"whole list, two marked", true, true, {1, 4}, {"002", "005"}},
        {"current row, no grid", false, false, {}, {"003"}},
        {"current row, none marked", false, true, {}, {"003"}},
        {"one marked row", false, true, {5}, {"006"}},
        {"three marked rows", false, true, {0, 2, 5}, {"001", "003", "006"}},
    };
    EXPECT_FALSE(Eng.GetDatabase("Temp").TableExists("CEKontaVyb"));
    for (const Case& c : cases) {
        grid.Clear();
        // Marked holds row positions counted from 0, so position 1 is account 002.
        for (int row : c.Marked) grid.Select(m->Q_Read->BookmarkAt(row), true);
        m->Selection = c.Grid ? &grid : nullptr;
        // Puts the list on a known row. It serves the cases that take the current row, and shows
        // afterwards that storing the selection returned to it.
        ASSERT_TRUE(m->LocateKey("003"));
        m->StoreSelection(c.All);
        EXPECT_EQ(Selected(Eng), c.Expected) << c.What; // the table made on the first run, emptied on the others
        EXPECT_EQ(m->GetKeyValues(), "003") << c.What;
        EXPECT_FALSE(m->KeyFilterActive) << c.What;
        EXPECT_EQ(m->Q_Read->RecordCount(), 6) << c.What;
    }
}

TEST_F(AccountsTest, SelectionTableCopyAllSingleIndexAndAFailedRow)
{
    Eng.OpenDatabase("Temp", Storage.Dir("temp"));
    FillClub(Db(), TClubSize{3, 0, 0, 2}.NoFleet());
    auto m = Module<TDM_NabKont>();
    TDM_CEIndxSelection sel;
    sel.SetDataModule(m.get());
    // Gives an index only when the selection holds exactly one row. A missing table, an empty one
    // and two rows all give an empty string.
    EXPECT_EQ(sel.GetSingleIndex(), ""); // no table yet
    sel.ClearSelection();
    EXPECT_EQ(sel.GetSingleIndex(), "");
    m->Q_Read->First();
    m->Q_Read->Next();
    // Adds the row the list stands on, here 002 after First and Next.
    sel.ProcessRecord({});
    EXPECT_EQ(sel.GetSingleIndex(), "002");
    m->Q_Read->Next();
    sel.ProcessRecord({});
    EXPECT_EQ(sel.GetSingleIndex(), "");

    sel.CopyAll(); // replaces what was there by the whole list
    EXPECT_EQ(Selected(Eng), QStringList({"001", "002", "003"}));

    sel.ClearSelection();
    int posts = 0;
    // Lets the first row through and fails on the second, in the middle of the run.
    sel.T_CEKontaVyb->BeforePost = [&](TDataSet&) {
        if (++posts == 2) throw Exception("disk je plný");
    };
    EXPECT_THROW(sel.Execute({}, true), Exception);
    EXPECT_EQ(sel.T_CEKontaVyb->State(), dsBrowse); // the failed row is cancelled
    // The row stored before the failure stays; the run is not undone as a whole.
    EXPECT_EQ(Selected(Eng), QStringList({"001"}));
    // The list must be released for display even though the run ended with an exception.
    EXPECT_FALSE(m->Q_Read->ControlsDisabled());
}

// Runs every AccountsStorageTest twice, with OnServer false and then true. Without this line those
// tests would have no parameter and would not run.
INSTANTIATE_TEST_SUITE_P(Storages, AccountsStorageTest, ::testing::Bool(), StorageName);
