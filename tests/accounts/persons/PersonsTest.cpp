// Persons and organisations: accounts with their own rows, memberships, members' logins,
// the filters, the windows and the code lists.
#include "accounts/accounts/AccountTables.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/persons/KindTables.h"
#include "accounts/persons/KindView_f.h"
#include "accounts/persons/Organizace_DM.h"
#include "accounts/accounts/Others_DM.h"
#include "accounts/persons/PersonCodeLists_f.h"
#include "accounts/persons/PersonDlg_f.h"
#include "flights/FlightMenu.h"
#include "framework/SPRAVA_f.h"
#include "accounts/persons/PersonsFlt_f.h"
#include "accounts/persons/PersonsView_f.h"
#include "accounts/persons/Persons_DM.h"
#include "accounts/accounts/NabKont_f.h"
#include "accounts/persons/OrganizaceDlg_f.h"
#include "core/CentralTables.h"
#include "core/DBUser_DM.h"
#include "core/Prompter.h"
#include "framework/EditControls.h"
#include "framework/drdbgrid.h"
#include "framework/search/SearchConditions.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/engine/Engine.h"
#include "platform/ui/DBControls.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestStorage.h"
#include "tests/support/RecordingPrompter.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include "platform/Clock.h"

namespace {
using TTestPrompter = vltest::TRecordingPrompter;

// A year on "data" and the central tables on "Support" of the process's engine (the
// database users live there).
class PersonsTest : public ::testing::Test {
protected:
    // Must stay above Storage, which is built from it: members are constructed in the order of
    // declaration and destroyed in reverse.
    vltest::TempDir Tmp;
    vltest::TestStorage Storage{Tmp};
    TTestPrompter Prompts;
    // The period hook reads this field at the time of the call. It also goes into the login names,
    // so 5 gives names starting with "c05".
    int Period = 5;
    // Read by the hook at the time of the call, so a test can turn the year into an older one
    // halfway through.
    bool Newest = true;
    bool OnServer = vltest::StorageIsServer(); // a test on both storages sets it before SetUp

    void SetUp() override
    {
        engine::Engine& e = engine::Engine::Default();
        // The choice of storage comes before the first Dir() call, whose results are passed to
        // OpenDatabase below.
        Storage.SetServer(OnServer);
        for (const char* d : {"Net"}) QDir().mkpath(Tmp.File(d));
        e.GetSession().SetNetDir(Tmp.File("Net"));
        engine::Database& support = e.OpenDatabase("Support", Storage.Dir("Podpora"));
        // Both tables have to exist before a test saves a password, as the members' logins are
        // written to DbUsers.
        for (const engine::TableDef& d : {UzivateleTableDef(), DbUsersTableDef()}) support.CreateTable(d);
        e.OpenDatabase("data", Storage.Dir("data"));
        SetPrompter(&Prompts);
        SetCurrentPeriodNumberHook([this] { return Period; });
        SetNewestPeriodHook([this] { return Newest; });
        // False means that no member is logged in, so the lists are not limited to one person. The
        // test of a member's own row installs a different answer.
        SetMemberLoginHook([](QString&, int&) { return false; });
    }
    void TearDown() override
    {
        // The prompter and two of the hooks point into this fixture, which is destroyed after the
        // test; they must not outlive it in the process.
        SetPrompter(nullptr);
        SetCurrentPeriodNumberHook({});
        SetNewestPeriodHook({});
        SetMemberLoginHook({});
        engine::Engine& e = engine::Engine::Default();
        // The engine is shared by the whole process, so the aliases are freed for the next test.
        // The check covers a SetUp that stopped before opening both.
        for (const char* alias : {"Support", "data"})
            if (e.FindDatabase(alias)) e.RemoveDatabase(alias);
    }
    engine::Database& Db() { return engine::Engine::Default().GetDatabase("data"); }
    engine::Database& Support() { return engine::Engine::Default().GetDatabase("Support"); }
    // Builds a data module ready for use: create, open the datasets, then read the list. Call it
    // after the tables are filled. The module takes up the login hook as it stands at this moment,
    // so a test that changes the hook makes a new module.
    template <class T = TDM_Persons> std::unique_ptr<T> Module()
    {
        std::unique_ptr<T> m(new T);
        m->DM_FinEvCreate();
        m->OpenDatasets(true);
        m->Q_Read->ReopenWithSQL(true);
        return m;
    }
    QString One(const QString& sql, const engine::ParamList& params = {})
    {
        engine::Cursor c = Db().Query(sql, params);
        return c.Next() ? c.Text(0) : QStringLiteral("<none>");
    }
    // Like One, but on the central tables; -1 stands for no row, which a count cannot give.
    qint64 SupportCount(const QString& sql)
    {
        engine::Cursor c = Support().Query(sql);
        return c.Next() ? c.Int(0) : -1;
    }
    int Count(const QString& table, const QString& where = "1=1")
    {
        return One("SELECT COUNT(*) FROM " + table + " WHERE " + where).toInt();
    }
    // Walks the list to its end, so the current row is lost; a test that goes on with a record has
    // to locate it again.
    QStringList Listed(TDM_Read& m)
    {
        QStringList out;
        for (m.Q_Read->First(); !m.Q_Read->Eof(); m.Q_Read->Next()) out << m.Q_Read->FieldByName("Indx").AsString();
        return out;
    }
    // Setting the text from code is not typing, so the data link is told of the change explicitly;
    // otherwise the field would not learn of the new value.
    static void Type(TDBEdit* e, const QString& text)
    {
        e->setText(text);
        e->DataLink().Modified();
    }
    // A person through the module: account and person rows, posted and committed.
    void AddPerson(TDM_Persons& m, const QString& surname, const QString& first)
    {
        // The insert opens the account row and the person row together, which is why both can be
        // filled before the single post. The new key is the next free one: 004 after three
        // persons.
        m.InsertRecord();
        m.T_Master->FieldByName("Stav_Poc").SetAsInteger(0);
        m.T_Osob->FieldByName("Prijmeni").SetAsString(surname);
        m.T_Osob->FieldByName("Jmeno").SetAsString(first);
        m.PostRecord();
    }
    void AddMemberships(const QString& indx, std::initializer_list<int> types)
    {
        for (int t : types) Db().InsertRow("Clenstvi", {"Indx", "TypyClenID"}, {indx, t});
    }
};

// The same fixture with the storage taken from the test parameter instead of from the environment
// of the run.
class PersonsStorageTest : public PersonsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // Has to precede the base SetUp, which hands the value to Storage before opening anything.
        OnServer = GetParam();
        PersonsTest::SetUp();
    }
};
} // namespace

TEST(PersonFormats, Login)
{
    // The name is "c", the period padded to two digits and the index as it stands: 5 and "012"
    // give "c05012". The index is not padded, so 12 and "7" give "c127".
    EXPECT_EQ(MemberLoginName(5, "012"), "c05012");
    EXPECT_EQ(MemberLoginName(12, "7"), "c127");
    EXPECT_EQ(MemberLoginName(1, "OKA12"), "c01OKA12");
}

TEST_F(PersonsTest, PhonesInTheListArePrefixAndGroupsOfDigits)
{
    // Seven persons for the seven samples below: sample n goes to the person with index n, 001 to
    // 007.
    FillClub(Db(), {7, 0, 0, Period});
    // The number is cut into three groups of three digits and the rest stays together: 14 digits
    // end in "01234". A prefix without a number stands alone, with no trailing space.
    const struct { const char* Prefix; const char* Number; const char* Shown; } phones[] = {
        {"+420", "603123456", "+420 603 123 456"}, {"", "603123456", "603 123 456"},
        {"0049", "301234567890", "0049 301 234 567 890"}, {"+420", "", "+420"}, {"", "", ""},
        {"", "12", "12"}, {"", "12345678901234", "123 456 789 01234"}};
    int i = 0;
    for (const auto& p : phones) {
        // An empty sample is stored as null, so the list must also cope with a missing prefix or
        // number when it joins the two.
        const QVariant prefix = *p.Prefix ? QVariant(QString::fromLatin1(p.Prefix)) : QVariant();
        const QVariant number = *p.Number ? QVariant(QString::fromLatin1(p.Number)) : QVariant();
        Db().Exec("UPDATE Lide SET Mobil_Pred = :P, Mobil = :N, Tel_Zam_Pred = :P, Tel_Zam = :N WHERE Indx = :I",
                  {{"P", prefix}, {"N", number}, {"I", QStringLiteral("%1").arg(++i, 3, 10, QChar('0'))}});
    }
    auto m = Module();
    // Counting starts again, so that each sample meets the person it was written to.
    i = 0;
    for (const auto& p : phones) {
        ASSERT_TRUE(m->Q_Read->Locate("Indx", QStringLiteral("%1").arg(++i, 3, 10, QChar('0'))));
        EXPECT_EQ(m->Q_Read->FieldByName("Mobil").AsString(), QString::fromLatin1(p.Shown)) << p.Number;
        EXPECT_EQ(m->Q_Read->FieldByName("Tel_Zam").AsString(), QString::fromLatin1(p.Shown)) << p.Number;
    }
}

TEST_F(PersonsTest, APersonIsAnAccountWrittenWithItsRowsInOneTransaction)
{
    // Three persons, so the added one becomes 004 and the refused one would have been 005.
    FillClub(Db(), {3, 0, 0, Period});
    auto m = Module();
    AddPerson(*m, "Nováková", "Eva");
    EXPECT_FALSE(Db().InTransaction());
    // Nothing but the names and Stav_Poc was filled in. The account's name is put together from
    // surname and first name, Prevod and LetyPlati refer to the account itself, and Vytvoreno
    // takes the current period.
    EXPECT_EQ(One("SELECT Oznaceni || '|' || Typ_Konta || '|' || Prevod || '|' || LetyPlati || '|' || Vytvoreno "
                  "FROM KontaOzn WHERE Indx = '004'"),
              "Nováková Eva|P|004|004|5");
    EXPECT_EQ(One("SELECT Prijmeni || ' ' || Jmeno FROM Lide WHERE Indx = '004'"), "Nováková Eva");
    // The checks row comes with the person although AddPerson does not touch that dataset.
    EXPECT_EQ(Count("Prezkous", "Incl = '004'"), 1);

    // the name follows the person at every post
    m->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "004"));
    m->EditCurrent();
    m->T_Osob->FieldByName("Jmeno").SetAsString("Jana");
    m->PostRecord();
    EXPECT_EQ(One("SELECT Oznaceni FROM KontaOzn WHERE Indx = '004'"), "Nováková Jana");

    // a refused person row takes the account with it
    m->InsertRecord();
    m->T_Master->FieldByName("Stav_Poc").SetAsInteger(0);
    m->T_Osob->FieldByName("Prijmeni").SetAsString("Dlouhý");
    // Makes the person row fail inside the module's post, at a point where the account row belongs
    // to the same transaction.
    m->T_Osob->BeforePost = [](TDataSet&) { throw Exception("odmítnuto"); };
    EXPECT_THROW(m->PostRecord(), std::exception);
    // The failed post leaves the record in edit; the cancel ends it, and after that no transaction
    // may be open.
    m->CancelRecord();
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(Count("KontaOzn", "Indx = '005'"), 0);
    EXPECT_EQ(Count("Prezkous", "Incl = '005'"), 0);
}

TEST_F(PersonsTest, DeletingAPersonTakesItsRowsAndARefusedOneKeepsThemAll)
{
    // Twelve persons: 009 will be refused because of a payer row, 010 goes, and 011 is deleted
    // later without its checks row.
    FillClub(Db(), {12, 0, 0, Period});
    // 009 pays a share of an internal movement
    Db().InsertRow("FinEv", {"CisDokl", "Datum", "Popis", "Castka", "Evidencni", "SazbaDPH", "MimoFakt"},
                   {"IF-040001", QDate(2004, 2, 1), "Převod", qlonglong(1000000), "F", 0, "F"});
    // This row refers both to the movement above and to account 009. The second reference is what
    // holds the account.
    Db().InsertRow("Platci", {"Doklad", "Indx", "Podil", "Cena"}, {"IF-040001", "009", 100.0, qlonglong(1000000)});
    // Sums up a person's rows in six tables as one line of text, so one comparison covers them
    // together. The key column has a different name from table to table, hence the pairs.
    auto rows = [&](const QString& indx) {
        QStringList out;
        for (const auto& [t, k] : QList<std::pair<QString, QString>>{{"KontaOzn", "Indx"}, {"Lide", "Indx"}, {"Prezkous", "Incl"},
                                                                      {"Prukazy", "Incl"}, {"Odborn", "InCl"}, {"Clenstvi", "Indx"}})
            out << t + "=" + QString::number(Count(t, k + " = '" + indx + "'"));
        return out.join(' ').toStdString();
    };
    const std::string before9 = rows("009"), before10 = rows("010");
    // Makes sure that 009 has something to lose in each of the tables; with zeros the comparison
    // after the rollback would prove little.
    ASSERT_EQ(before9, "KontaOzn=1 Lide=1 Prezkous=1 Prukazy=2 Odborn=1 Clenstvi=1");

    auto m = Module();
    TPersonsView v;
    v.SetDataModule(m.get());
    v.show();
    // Selects two records, one that will be refused and one that can go, to show that the refusal
    // undoes the first and does not stop the second.
    for (const char* k : {"009", "010"}) {
        ASSERT_TRUE(m->Q_Read->Locate("Indx", k));
        v.dgrRecords->SelectedRows().Select(m->Q_Read->GetBookmark(), true);
    }
    // The rows were selected by bookmark from code, so the grid is brought into line before the
    // button reads the selection.
    v.dgrRecords->SyncSelection();
    v.btnDelete->click();
    EXPECT_EQ(Prompts.Messages.last(), "Na záznam je odkaz. Nemohu smazat (Tabulka Platci.DB)");
    EXPECT_EQ(rows("009"), before9); // the rollback brought back the rows removed before the refusal
    EXPECT_EQ(rows("010"), "KontaOzn=0 Lide=0 Prezkous=0 Prukazy=0 Odborn=0 Clenstvi=0");
    EXPECT_FALSE(Db().InTransaction());
    // Twelve persons less 010.
    EXPECT_EQ(Listed(*m).size(), 11);

    // a person whose checks row is missing still goes
    Db().Exec("DELETE FROM Prezkous WHERE Incl = '011'");
    // The module's own dataset is refreshed too, so that the delete starts from a person whose
    // checks row is already known to be missing.
    m->T_Prezkous->Refresh(); // missing when read
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "011"));
    // With nothing selected the button takes the current record, here 011.
    v.dgrRecords->SelectedRows().Clear();
    v.dgrRecords->SyncSelection();
    Prompts.Messages.clear();
    v.btnDelete->click();
    EXPECT_EQ(rows("011"), "KontaOzn=0 Lide=0 Prezkous=0 Prukazy=0 Odborn=0 Clenstvi=0")
        << Prompts.Messages.join('|').toStdString();
}

// A member who flew stays, and the refusal names the table of his flights, whichever book
// (a link of one name in both books, and in each book's payer rows).
TEST_P(PersonsStorageTest, DeletingAMemberWithFlightsNamesTheTableOfHisFlights)
{
    TClubSize club{12, 0, 0, Period};
    // Without flights no member would be held by either book.
    club.Flights = 40;
    FillClub(Db(), club);
    auto m = Module();
    TPersonsView v;
    v.SetDataModule(m.get());
    v.show();
    QString before;
    // The glider book goes first, then the other one. A member may have flown in both, so his
    // traces in the book not under test are removed; the refusal can then come from one book
    // alone.
    for (const char* book : {"PlKn", "MoKn"}) {
        // a member of this book's flights, left out of the other book's
        const bool glider = qstrcmp(book, "PlKn") == 0;
        const QString other = glider ? "MoKn" : "PlKn", otherPayers = glider ? "Mouhr" : "Pluhr";
        // The second round leaves out the member of the first one, so the two books are tried with
        // two different persons. The subquery keeps to accounts that are persons.
        const QString member = One(QStringLiteral("SELECT MIN(Clen1) FROM %1 WHERE Clen1 IN (SELECT Indx FROM Lide)%2")
                                       .arg(QLatin1String(book), before.isEmpty() ? QString() : " AND Clen1 <> '" + before + "'"));
        ASSERT_FALSE(member.isEmpty()) << book;
        before = member;
        const engine::ParamList who{{"M", member}};
        // Payer rows go before the flights: the subquery finds the flights through the table that
        // the next statement empties of them. It takes the rows in his name and also the other
        // payers' rows of his flights, since those refer to the flights about to go.
        Db().Exec(QStringLiteral("DELETE FROM %1 WHERE Indx = :M OR Doklad IN (SELECT CisDokl FROM %2 WHERE Clen1 = :M OR Clen2 = :M)")
                      .arg(otherPayers, other), who);
        Db().Exec(QStringLiteral("DELETE FROM %1 WHERE Clen1 = :M OR Clen2 = :M").arg(other), who);
        // The rows were changed behind the module's back, so it reads them again before the member
        // is looked up.
        m->RefreshRead();
        ASSERT_TRUE(m->Q_Read->Locate("Indx", member)) << book;
        v.dgrRecords->SelectedRows().Clear();
        v.dgrRecords->SyncSelection();
        Prompts.Messages.clear();
        v.btnDelete->click();
        ASSERT_FALSE(Prompts.Messages.isEmpty()) << book;
        const QString text = Prompts.Messages.last();
        const QString prefix = QStringLiteral("Na záznam je odkaz. Nemohu smazat (Tabulka ");
        ASSERT_TRUE(text.startsWith(prefix)) << text.toStdString();
        // the named table is this book's or its payer rows', the one that names him
        const QString table = text.mid(prefix.size()).section(QStringLiteral(".DB)"), 0, 0);
        const QString payers = glider ? "Pluhr" : "Mouhr";
        // The member may be held by the flight itself or by its payer row, and either is a right
        // answer. The letter case of the name does not matter.
        EXPECT_TRUE(table.compare(QLatin1String(book), Qt::CaseInsensitive) == 0 || table.compare(payers, Qt::CaseInsensitive) == 0)
            << book << " " << text.toStdString();
        EXPECT_EQ(Count("KontaOzn", "Indx = '" + member + "'"), 1);
        EXPECT_FALSE(Db().InTransaction());
    }
}

INSTANTIATE_TEST_SUITE_P(Storages, PersonsStorageTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });

TEST_F(PersonsTest, MembershipTypesSetAndClearTheMemberFlag)
{
    FillClub(Db(), {2, 0, 0, Period});
    // Starts from no memberships and a cleared flag, so that each change below comes from the rows
    // the test adds.
    Db().Exec("DELETE FROM Clenstvi");
    Db().Exec("UPDATE KontaOzn SET Clen = 'F'");
    auto m = Module();
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "001"));
    m->EditCurrent();
    // Reads the flag from the account record being edited, not from the database, where it arrives
    // with PostRecord.
    auto flag = [&] { return m->T_Master->FieldByName("Clen").AsBoolean(); };
    auto add = [&](int type) {
        m->T_Clenstvi->Insert();
        m->T_Clenstvi->FieldByName("TypyClenID").SetAsInteger(type);
        m->T_Clenstvi->Post();
    };
    add(4); // "Host": no membership
    EXPECT_FALSE(flag());
    add(1); // "Řádný člen"
    EXPECT_TRUE(flag());
    EXPECT_EQ(m->T_Clenstvi->FieldByName("Clenstvi").AsString(), "Řádný člen");
    // the same type twice: the key refuses it, the row is cancelled by the caller
    m->T_Clenstvi->Insert();
    m->T_Clenstvi->FieldByName("TypyClenID").SetAsInteger(1);
    EXPECT_THROW(m->T_Clenstvi->Post(), std::exception);
    // The refused row is still being inserted; without the cancel the following search would have
    // an unfinished record in its way.
    m->T_Clenstvi->Cancel();
    ASSERT_TRUE(m->T_Clenstvi->Locate("TypyClenID", 1));
    // Removes the last type that makes a member. The "Host" row is still there, yet the flag goes
    // down, so it depends on the kind of the remaining types and not on their number.
    m->T_Clenstvi->Delete();
    EXPECT_FALSE(flag());
    m->PostRecord();
    EXPECT_EQ(One("SELECT Clen FROM KontaOzn WHERE Indx = '001'"), "F");
    // The remaining row is "Host".
    EXPECT_EQ(Count("Clenstvi", "Indx = '001'"), 1);
    // outside an edit the account is written at once
    m->T_Clenstvi->Insert();
    m->T_Clenstvi->FieldByName("TypyClenID").SetAsInteger(2);
    m->T_Clenstvi->Post();
    EXPECT_EQ(One("SELECT Clen FROM KontaOzn WHERE Indx = '001'"), "T");
}

TEST_F(PersonsTest, MembershipTypeCodeList)
{
    // Only the tables are made, without a club, so the code list is empty and numbering starts at
    // 1. The accounts come first because the person tables link to them.
    CreateAccountsTables(Db());
    CreatePersonTables(Db());
    TSprTypyClen w;
    w.show();
    QStringList seen;
    // Prepares the answer to the next dialog. The button click that opens the dialog does not
    // return until it closes, so the work is queued beforehand and runs in the dialog's own event
    // loop. The arguments are captured by value because this call is over by then.
    auto fill = [&](const QString& name, bool member, bool ok) {
        QTimer::singleShot(0, [&, name, member, ok] {
            auto* d = qobject_cast<TSprTypyClenDlg*>(w.Dialog);
            ASSERT_TRUE(d);
            // Notes whether "Je člen" can be changed: "1" for the inserts, "0" for the edit.
            seen << QString::number(d->chkClen->isEnabled());
            // A null name leaves the field untouched, which is how the refused case is made.
            if (!name.isNull()) Type(d->dedtClenstvi, name);
            if (member) d->chkClen->click();
            ok ? d->Button1->click() : d->Button2->click();
            // A refused dialog would keep the click waiting for good, so its message is noted and
            // it is cancelled.
            if (d->isVisible()) {
                seen << Prompts.Messages.value(0);
                d->Button2->click();
            }
        });
    };
    fill("Řádný člen", true, true);
    w.Button1->click();
    fill("Host", false, true);
    w.Button1->click();
    fill(QString(), false, true); // no name: stays open
    w.Button1->click();
    // Asks for a click on "Je člen" as well. A disabled box ignores it in Qt, and so the row
    // checked below keeps "F".
    fill("Host - přespolní", true, true); // an edit: "Je člen" cannot change
    w.Button5->click();
    EXPECT_EQ(seen, QStringList({"1", "1", "1", "Pole Typ musí mít hodnotu", "0"}));
    engine::Cursor c = Db().Query("SELECT TypyClenID, Clenstvi, Clen FROM TypyClen ORDER BY TypyClenID");
    QStringList rows;
    while (c.Next()) rows << c.Text(0) + ":" + c.Text(1) + ":" + c.Text(2);
    EXPECT_EQ(rows, QStringList({"1:Řádný člen:T", "2:Host - přespolní:F"}));
    // numbering continues from the highest number, also past a gap
    Db().Exec("UPDATE TypyClen SET TypyClenID = 7 WHERE TypyClenID = 2");
    // The window's table still holds the old number and has to read the update made past it.
    w.Table1->Refresh();
    fill("Čekatel", false, true);
    w.Button1->click();
    EXPECT_EQ(One("SELECT TypyClenID FROM TypyClen WHERE Clenstvi = 'Čekatel'"), "8");
    EXPECT_EQ(w.DBGrid1->model()->data(w.DBGrid1->model()->index(0, 1)).toString(), "Ano");
}

TEST_F(PersonsTest, AMembersLoginIsMadeWithAHashedPasswordAndKeptWhenTheEditsStayEmpty)
{
    FillClub(Db(), {11, 0, 0, Period});
    auto m = Module();
    // One pass through the person dialog: edit, fill in both password edits, OK. A dialog that
    // refuses is cancelled, so the next pass starts with no edit open, and the list is read again
    // to show a new login.
    auto run = [&](const QString& indx, const QString& password, const QString& confirm) {
        ASSERT_TRUE(m->Q_Read->Locate("Indx", indx));
        m->EditCurrent();
        TPersonDlg d;
        d.SetDataModule(m.get());
        d.show();
        // The edits open empty even when a password is stored, so empty must mean "no change" and
        // not "no password".
        EXPECT_TRUE(d.edtPassword->text().isEmpty());
        d.edtPassword->setText(password);
        d.edtPasswordConfirm->setText(confirm);
        d.btnOK->click();
        if (d.isVisible()) d.btnStorno->click();
        m->Q_Read->ReopenWithSQL(true);
    };
    // The stored password with the flag that says it is hashed, joined so that a single comparison
    // shows whether either has changed.
    auto stored = [&](const QString& login) {
        engine::Cursor c = Support().Query("SELECT Pswd, HashPswd FROM DbUsers WHERE Login = :L", {{"L", login}});
        return c.Next() ? c.Text(0) + "|" + c.Text(1) : QString("<none>");
    };
    // Looks the user up by the password alone, as the login does, and returns his login name; an
    // unknown password throws and gives an empty text.
    auto verifies = [&](const QString& password) {
        TDM_DBUser dm;
        try { return dm.FindByPassword(password)->GetLogin(); } catch (const std::exception&) { return QString(); }
    };
    run("011", "tajne-heslo", "tajne-heslo");
    EXPECT_EQ(One("SELECT Login FROM KontaOzn WHERE Indx = '011'"), "c05011");
    const QString first = stored("c05011");
    // The "T" after the bar is HashPswd.
    EXPECT_TRUE(first.endsWith("|T"));
    EXPECT_FALSE(first.contains("tajne-heslo")); // never in the clear
    EXPECT_EQ(verifies("tajne-heslo"), "c05011");

    run("011", "", ""); // empty edits: the login and password stay
    EXPECT_EQ(stored("c05011"), first);
    EXPECT_EQ(One("SELECT Login FROM KontaOzn WHERE Indx = '011'"), "c05011");

    run("011", "jine-heslo", "jine-heslo"); // a new password replaces the stored one
    EXPECT_EQ(verifies("jine-heslo"), "c05011");
    EXPECT_EQ(verifies("tajne-heslo"), "");
    // The new password went into the existing row and did not add a second user.
    EXPECT_EQ(SupportCount("SELECT COUNT(*) FROM DbUsers"), 1);

    Prompts.Messages.clear();
    // The two edits differ, so the dialog refuses before any login is made; the helper then
    // cancels it.
    run("010", "a", "b");
    EXPECT_EQ(Prompts.Messages.value(0), "Heslo a potvrzení hesla si neodpovídá");
    EXPECT_EQ(One("SELECT COALESCE(Login, '') FROM KontaOzn WHERE Indx = '010'"), "");

    // a password another user has: refused, the person is not posted
    Prompts.Messages.clear();
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "010"));
    m->EditCurrent();
    {
        TPersonDlg d;
        d.SetDataModule(m.get());
        d.show();
        // A change of the surname goes along with the refused password, to show that the refusal
        // holds back the person's data too.
        Type(d.dedtName, "Přejmenovaný");
        d.edtPassword->setText("jine-heslo");
        d.edtPasswordConfirm->setText("jine-heslo");
        d.btnOK->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Prompts.Messages.value(0),
                  "Nepodařilo se založit databázového uživatele. Heslo pravděpodobně používá jiný uživatel");
        d.btnStorno->click();
    }
    // Still the surname from the demo club: neither the refused OK nor the cancel wrote the typed
    // one.
    EXPECT_EQ(One("SELECT Prijmeni FROM Lide WHERE Indx = '010'"), "Němec");
    EXPECT_EQ(stored("c05010"), "<none>");

    // an older period: the edits take nothing and the login stays
    const QString kept = stored("c05011");
    // The dialog opened below asks the hook again and finds an older period.
    Newest = false;
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "011"));
    m->EditCurrent();
    TPersonDlg d;
    d.SetDataModule(m.get());
    d.show();
    EXPECT_TRUE(d.edtPassword->isReadOnly());
    EXPECT_TRUE(d.edtPasswordConfirm->isReadOnly());
    // OK still works in an older period; the read-only edits are empty and so leave the login as
    // it is.
    d.btnOK->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(stored("c05011"), kept);
    EXPECT_EQ(One("SELECT Login FROM KontaOzn WHERE Indx = '011'"), "c05011");
}

// The rate buttons open the rate code lists and write the chosen mark; Cancel keeps it.
TEST_F(PersonsTest, RateButtonsChooseFromTheRateLists)
{
    FillClub(Db(), {3, 0, 0, Period});
    // Saved before the real choosers are installed, so that the restorer brings back the state the
    // test found.
    const TPersonRateChoosers saved = PersonRateChoosers();
    InstallPersonRateChoosers();
    struct R { TPersonRateChoosers s; ~R() { PersonRateChoosers() = s; } } restore{saved};
    auto m = Module();
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "002"));
    m->EditCurrent();
    TPersonDlg d;
    d.SetDataModule(m.get());
    d.show();
    ASSERT_TRUE(d.btnLetSaz->isEnabled());
    ASSERT_TRUE(d.btnClenSaz->isEnabled());
    // Presses a rate button and answers the code list it opens: a mark is located and accepted, a
    // null one stands for Cancel. The handler can capture by reference because the click returns
    // only after the list has closed.
    const auto choose = [&](QPushButton* button, const char* title, const QVariant& mark) {
        QString seen;
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<TSpravaDom*>(QApplication::activeModalWidget());
            // If no list opened, the title stays empty and the check after the click reports it.
            if (!w) return;
            seen = w->windowTitle();
            if (mark.isNull()) return w->reject();
            w->Table1->Locate("Oznaceni", mark);
            w->accept();
        });
        button->click();
        EXPECT_EQ(seen, QString::fromUtf8(title));
    };
    choose(d.btnLetSaz, "Správa letových sazeb", "N");
    choose(d.btnClenSaz, "Typy členských sazeb", "J");
    // The same list once more, now cancelled: the "J" chosen a moment ago has to survive.
    choose(d.btnClenSaz, "Typy členských sazeb", QVariant());
    EXPECT_EQ(d.dedtLetSaz->text(), "N");
    EXPECT_EQ(d.dedtClenSaz->text(), "J");
    d.btnOK->click();
    // The marks reach the person row with OK; until then they are in the dialog's edits.
    EXPECT_EQ(One("SELECT Let_Saz || Clen_Saz FROM Lide WHERE Indx = '002'"), "NJ");
}

TEST_F(PersonsTest, ALoginOfAPersonAddedThroughTheDialogUsesItsIndexAndPeriod)
{
    FillClub(Db(), {3, 0, 0, Period});
    auto m = Module();
    TPersonsView v;
    v.SetDataModule(m.get());
    v.show();
    QStringList seen;
    // Queued before the insert button is pressed, since that click waits in the dialog until it
    // closes.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TPersonDlg*>(v.DataDialog());
        ASSERT_TRUE(d);
        // The key 004 is shown before anything is saved, so the login can be built from it in the
        // same OK.
        seen << d->windowTitle() << d->dedtKey->text() << d->lblName->text();
        Type(d->dedtName, "Zelená");
        Type(d->dedtFirstName, "Alena");
        Type(d->dedtStavPoc, "0");
        Type(d->dedtMobilPred, "+420");
        Type(d->dedtMobil, "777123456");
        d->edtPassword->setText("zelena-77");
        d->edtPasswordConfirm->setText("zelena-77");
        d->btnOK->click();
        seen << QString::number(d->isVisible());
    });
    v.btnInsert->click();
    EXPECT_EQ(seen, QStringList({"Vložení/Oprava dat", "004", "Příjmení", "0"}));
    // "c", period 05 and index 004: the login belongs to the new record and not to one the list
    // stood on before.
    EXPECT_EQ(One("SELECT Oznaceni || '|' || Login FROM KontaOzn WHERE Indx = '004'"), "Zelená Alena|c05004");
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "004"));
    EXPECT_EQ(m->Q_Read->FieldByName("Mobil").AsString(), "+420 777 123 456");
    EXPECT_EQ(m->Q_Read->FieldByName("Login").AsString(), "c05004");

    // deleting the person removes its login; a login already gone only warns
    EXPECT_EQ(SupportCount("SELECT COUNT(*) FROM DbUsers WHERE Login = 'c05004'"), 1);
    v.btnDelete->click();
    EXPECT_EQ(Count("KontaOzn", "Indx = '004'"), 0);
    EXPECT_EQ(SupportCount("SELECT COUNT(*) FROM DbUsers WHERE Login = 'c05004'"), 0);
    // Gives 003 a login that DbUsers does not contain, as if the user had been removed earlier.
    Db().Exec("UPDATE KontaOzn SET Login = 'c05003' WHERE Indx = '003'");
    m->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "003"));
    Prompts.Messages.clear();
    v.btnDelete->click();
    // The warning is the last message, and the person is gone all the same.
    EXPECT_EQ(Prompts.Messages.value(Prompts.Messages.size() - 1),
              "Uživatel \"c05003\" nebyl odstraněn ze seznamu uživatelů, kteří se mohou přihlásit do databáze, protože "
              "nebyl v seznamu nalezen. Pravděpodobně došlo k jeho odstranění dříve.");
    EXPECT_EQ(Count("KontaOzn", "Indx = '003'"), 0);
}

TEST_F(PersonsTest, AMemberSeesOnlyHisOwnRowReadOnly)
{
    FillClub(Db(), {30, 0, 0, Period});
    // Sets 012 apart from the others by the period in which the account was created.
    Db().Exec("UPDATE KontaOzn SET Vytvoreno = 3 WHERE Indx = '012'");
    struct Case { QString Indx; int Vytvoreno; QStringList Listed; };
    // Both the index and the period of creation have to match: 012 with 5 finds nothing because
    // the account is from period 3. The "01" shows that the index is compared whole and not as a
    // prefix.
    const QList<Case> cases = {{"012", 3, {"012"}}, {"012", 5, {}}, {"013", 5, {"013"}}, {"01", 5, {}}};
    for (const Case& c : cases) {
        // The hook refers to an element of the cases list, which outlives it: the next round
        // replaces the hook, and the last one is replaced after the loop.
        SetMemberLoginHook([&c](QString& indx, int& vytvoreno) { indx = c.Indx; vytvoreno = c.Vytvoreno; return true; });
        // A new module in each round, because the limit is taken up when the module is set up.
        auto m = Module();
        EXPECT_EQ(m->AccessObject, 1);
        EXPECT_EQ(Listed(*m), c.Listed) << c.Indx.toStdString() << " " << c.Vytvoreno;
    }
    SetMemberLoginHook([](QString&, int&) { return false; });
    EXPECT_EQ(Listed(*Module()).size(), 30);
}

TEST_F(PersonsTest, FilterConditionsOnPersonsAndTheirDetails)
{
    FillClub(Db(), {40, 0, 0, Period});
    // Three birthdays around the limit: 007 is 30 today, 008 will be 31 tomorrow and is still 30,
    // 009 is 31 today. An age from 30 to 30 therefore lists 007 and 008.
    Db().Exec("UPDATE Lide SET Dat_Nar = :D WHERE Indx = '007'", {{"D", Today().addYears(-30)}});
    Db().Exec("UPDATE Lide SET Dat_Nar = :D WHERE Indx = '008'", {{"D", Today().addYears(-31).addDays(1)}});
    Db().Exec("UPDATE Lide SET Dat_Nar = :D WHERE Indx = '009'", {{"D", Today().addYears(-31)}});
    auto m = Module();
    // Works out the expected list with plain SQL, independently of the filter. DISTINCT is needed
    // because a person with two licences comes out of the joins twice; the left joins keep persons
    // without details.
    auto expected = [&](const QString& where) {
        QStringList out;
        engine::Cursor c = Db().Query("SELECT DISTINCT KontaOzn.Indx FROM KontaOzn JOIN Lide ON Lide.Indx = KontaOzn.Indx "
                                      "LEFT JOIN Prukazy ON Prukazy.Incl = KontaOzn.Indx LEFT JOIN Clenstvi ON Clenstvi.Indx = "
                                      "KontaOzn.Indx LEFT JOIN Prezkous ON Prezkous.Incl = KontaOzn.Indx WHERE "
                                      + where + " ORDER BY KontaOzn.Indx");
        while (c.Next()) out << c.Text(0);
        return out;
    };
    struct TCase {
        const char* Name;
        std::function<void(TPersonsFlt&)> Set;
        QStringList Listed;
    };
    const QList<TCase> cases = {
        {"surname with a wildcard", [](TPersonsFlt& f) { f.TextPanel("Prijmeni")->Edit->setText("NOV*"); },
         expected("Lide.Prijmeni LIKE 'Nov%'")},
        {"town and pays in advance",
         [](TPersonsFlt& f) {
             // Conditions from two panels have to hold together.
             f.TextPanel("Byd_Mes")->Edit->setText("Louny");
             f.QueryPanel_Zal_Plat->ActiveCondition->setChecked(true);
         },
         expected("Lide.Byd_Mes = 'Louny' AND Lide.Zal_Plat = 'T'")},
        {"age 30 inclusive", [](TPersonsFlt& f) { f.QueryPanel_Vek->EditFrom->setText("30"); f.QueryPanel_Vek->EditTo->setText("30"); },
         {"007", "008"}},
        {"membership type of the code list",
         [](TPersonsFlt& f) { f.QueryPanel_Clenstvi->Edit->SetText("Host"); },
         expected("Clenstvi.TypyClenID = 4")},
        // negated on a detail: a licence of another name
        {"licence name negated, members only",
         [](TPersonsFlt& f) {
             f.QueryPanel_PrukNazev->Edit->SetText("Pilot kluzáků");
             // The negation applies to the single licence row: somebody who holds this licence and
             // another one is still listed, for the other one. Persons without a licence stay out.
             f.QueryPanel_PrukNazev->Negation->setChecked(true);
             f.QueryPanel_Clen->ActiveCondition->setChecked(true);
         },
         expected("KontaOzn.Clen = 'T' AND Prukazy.Nazev <> 'Pilot kluzáků'")},
        {"licence valid until a day",
         [](TPersonsFlt& f) { f.QueryPanel_PrukPlatdo->SetToText("31.12.2004"); },
         expected("Prukazy.Platdo <= '2004-12-31'")},
        {"glider check grade",
         [](TPersonsFlt& f) { f.CheckPanels[3 + 2]->SetValueText("B"); static_cast<TQueryPanel_text*>(f.CheckPanels[5])->Edit->setText("B"); },
         expected("Prezkous.Bez_oh = 'B'")},
        {"index typed padded and payer", [](TPersonsFlt& f) { f.QueryPanel_Indx->SetFromText("38"); }, {"038", "039", "040"}},
    };
    for (const TCase& c : cases) {
        // The conditions object belongs to the module and would otherwise carry over what the
        // previous case set.
        m->Sc_Read->Clear();
        std::unique_ptr<QDialog> own(m->GetFilterClass()(nullptr, m->Sc_Read));
        auto* f = qobject_cast<TPersonsFlt*>(own.get());
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), "Filtr lidí");
        f->show();
        c.Set(*f);
        f->Button1->click();
        EXPECT_FALSE(f->isVisible()) << c.Name << ": " << Prompts.Messages.join('|').toStdString();
        m->ScSQLA_Read->Execute();
        // An empty expectation would also match a filter that lists nobody for the wrong reason.
        EXPECT_FALSE(c.Listed.isEmpty()) << c.Name;
        EXPECT_EQ(Listed(*m), c.Listed) << c.Name;
    }
}

TEST_F(PersonsTest, TakingOverAnOtherAccountAsAPersonOrAnOrganisation)
{
    // Indexes run through the kinds in turn: persons 001 to 003, organisations 004 and 005, other
    // accounts 006 to 009.
    FillClub(Db(), {3, 2, 4, Period});
    // A value to follow: it has to stay on the account after 007 becomes an organisation.
    Db().Exec("UPDATE KontaOzn SET Stav_Poc = 123000 WHERE Indx = '007'");
    // A new module for every reading, so the list shows the database and not what an older module
    // remembers.
    auto others = [&] { return Listed(*Module<TDM_Others>()); };
    ASSERT_EQ(others(), QStringList({"006", "007", "008", "009"}));
    // Answers two modal windows in a row while AssignExistingAccount waits: first the account
    // chooser, then the dialog of the target kind. With ok false the second one is cancelled.
    auto take = [&](TDM_Kont& m, const QString& indx, bool ok) {
        QTimer::singleShot(0, [&, indx, ok] {
            auto* ch = qobject_cast<TNabKont*>(QApplication::activeModalWidget());
            ASSERT_TRUE(ch);
            // The search takes the index without its zeros: "8" finds 008.
            ch->StartSearch(indx);
            // Queued before the chooser is accepted, so it runs once the next window has its event
            // loop going.
            QTimer::singleShot(0, [&, ok] {
                auto* d = qobject_cast<TKontoDlg*>(QApplication::activeModalWidget());
                ASSERT_TRUE(d);
                // The helper serves both modules; the cast that succeeds tells which dialog came
                // up and which fields it needs.
                if (auto* pd = qobject_cast<TPersonDlg*>(d)) {
                    EXPECT_EQ(pd->dedtName->text(), "Provoz letiště"); // the surname from the account's name
                    Type(pd->dedtName, "Provozní");
                    Type(pd->dedtFirstName, "Karel");
                }
                if (auto* od = qobject_cast<TOrganizaceDlg*>(d)) Type(od->dedtICO, "12345678");
                ok ? d->btnOK->click() : d->btnStorno->click();
            });
            ch->accept();
        });
        m.AssignExistingAccount();
    };
    auto persons = Module();
    // By the cancel the account has already been chosen and its dialog opened, so this shows that
    // the take-over is undone and its transaction closed.
    take(*persons, "8", false); // "Zpět": nothing changes
    EXPECT_EQ(others(), QStringList({"006", "007", "008", "009"}));
    EXPECT_FALSE(Db().InTransaction());
    take(*persons, "8", true);
    // The account's name is made again from the names typed in the dialog, and the kind changes to
    // "P".
    EXPECT_EQ(One("SELECT Oznaceni || '|' || Typ_Konta FROM KontaOzn WHERE Indx = '008'"), "Provozní Karel|P");
    EXPECT_EQ(Count("Lide", "Indx = '008'"), 1);
    // The checks row is created for a taken-over person just as for a new one.
    EXPECT_EQ(Count("Prezkous", "Incl = '008'"), 1);
    EXPECT_FALSE(persons->TakingOver);

    auto orgs = Module<TDM_Organizace>();
    take(*orgs, "7", true);
    // The kind changes to "G" and the value set at the start is still there.
    EXPECT_EQ(One("SELECT Typ_Konta || '|' || Stav_Poc FROM KontaOzn WHERE Indx = '007'"), "G|123000");
    EXPECT_EQ(One("SELECT ICO FROM Organizace WHERE Indx = '007'"), "12345678");
    EXPECT_EQ(others(), QStringList({"006", "009"}));
    orgs->Q_Read->ReopenWithSQL(true);
    EXPECT_EQ(Listed(*orgs), QStringList({"004", "005", "007"}));
    EXPECT_TRUE(orgs->T_Master->Filtered()); // the kind's filter is back
}

TEST_F(PersonsTest, OrganisationsByCompanyNumber)
{
    FillClub(Db(), {2, 5, 0, Period});
    // Two organisations share the number, so it matters which one the search returns.
    Db().Exec("UPDATE Organizace SET ICO = '11112222' WHERE Indx IN ('004', '006')");
    TDM_NabOrganizace m;
    m.DM_FinEvCreate();
    m.OpenDatasets(true);
    // Filled in beforehand, so that the emptied values after the failed search come from the call.
    QString indx = "x", name = "x";
    EXPECT_EQ(m.FindIndxByICO("11112222"), "004"); // the first in the list's order
    EXPECT_TRUE(m.FindByICO("11112222", indx, name));
    EXPECT_EQ(indx + "|" + name, "004|Letiště Hořovice");
    EXPECT_FALSE(m.FindByICO("1111222", indx, name)); // exact, not a prefix
    EXPECT_TRUE(indx.isEmpty() && name.isEmpty());
    // An empty number finds nobody.
    EXPECT_EQ(m.FindIndxByICO(""), "");
    // The searches did not narrow the list: the five organisations are still there.
    EXPECT_EQ(m.Q_Read->RecordCount(), 5);
    // the organisation dialog binds the company number of the organisation row
    auto orgs = Module<TDM_Organizace>();
    ASSERT_TRUE(orgs->Q_Read->Locate("Indx", "005"));
    orgs->EditCurrent();
    TOrganizaceDlg d;
    d.SetDataModule(orgs.get());
    d.show();
    EXPECT_EQ(d.dedtICO->text(), One("SELECT ICO FROM Organizace WHERE Indx = '005'"));
    Type(d.dedtICO, "99990000");
    d.btnOK->click();
    EXPECT_EQ(One("SELECT ICO FROM Organizace WHERE Indx = '005'"), "99990000");
    // Saving through the organisation's dialog leaves the kind of the account as it was.
    EXPECT_EQ(One("SELECT Typ_Konta FROM KontaOzn WHERE Indx = '005'"), "G");
}

TEST_F(PersonsTest, AddedAccountsBringTheirPersonRowsButNoMemberships)
{
    FillClub(Db(), {6, 0, 0, Period});
    engine::Engine& e = engine::Engine::Default();
    engine::Database& old = e.OpenDatabase("OldYear", Storage.Dir("old"));
    e.OpenDatabase("Temp", Storage.Dir("temp"));
    // TearDown frees just "Support" and "data", so these two aliases are removed here. The guard
    // is declared before the module and is thus destroyed after it, when the module no longer uses
    // the databases.
    struct R { ~R() { for (const char* a : {"OldYear", "Temp"}) engine::Engine::Default().RemoveDatabase(a); } } remove;
    // The old year has two persons more, 007 and 008; they are the accounts to be added.
    FillClub(old, {8, 0, 0, Period});
    engine::Database& temp = e.GetDatabase("Temp");
    // The list of the added accounts, by which the module knows whose rows to bring over.
    engine::TableDef transfer;
    transfer.Name = "Transfer";
    transfer.Fields = {{"Indx", engine::FieldType::String, 5}};
    temp.CreateTable(transfer);
    for (const char* k : {"007", "008"}) {
        temp.InsertRow("Transfer", {"Indx"}, {k});
        // The accounts themselves are copied first, because person rows are refused without their
        // account. The prefix ":OldYear:" makes the engine read the table from the other database.
        Db().Exec(QStringLiteral("INSERT INTO KontaOzn SELECT * FROM :OldYear:KontaOzn WHERE Indx = '%1'").arg(k));
    }
    auto m = Module();
    m->TransferAddedToNew();
    auto oldCount = [&](const QString& sql) {
        engine::Cursor c = old.Query(sql);
        return c.Next() ? int(c.Int(0)) : -1;
    };
    // Compares the number of rows with the old year table by table, for the two added persons
    // alone.
    for (const auto& [t, key] : QList<std::pair<QString, QString>>{{"Lide", "Indx"}, {"Prezkous", "Incl"}, {"Prukazy", "Incl"},
                                                                    {"Odborn", "InCl"}, {"Kvalifik", "InCl"}}) {
        const QString where = key + " IN ('007', '008')";
        EXPECT_EQ(Count(t, where), oldCount("SELECT COUNT(*) FROM " + t + " WHERE " + where)) << t.toStdString();
    }
    // Rules out that the comparison above held merely because both years had no rows.
    EXPECT_GT(Count("Prukazy", "Incl IN ('007', '008')"), 0);
    EXPECT_EQ(Count("Clenstvi", "Indx IN ('007', '008')"), 0);
    // The six persons of this year and the two added ones; nobody was brought over twice.
    EXPECT_EQ(Count("Lide"), 8);
}

TEST_F(PersonsTest, TablesKeysAndLinks)
{
    // The tables are made in the order of their links: accounts first, then the person and
    // organisation tables that refer to them.
    CreateAccountsTables(Db());
    CreatePersonTables(Db());
    CreateOrganisationTables(Db());
    // Clenstvi has two links, to the account and to the membership type; the code lists have none.
    struct { const char* Table; const char* Key; int Links; } expected[] = {
        {"Lide", "Indx", 1}, {"Prezkous", "Incl", 1}, {"Prukazy", "Incl;Nazev", 1}, {"Kvalifik", "InCl;Kval", 1},
        {"Odborn", "InCl;Odbor", 1}, {"Clenstvi", "Indx;TypyClenID", 2}, {"TypyClen", "TypyClenID", 0},
        {"PrukLook", "NAZEV", 0}, {"KvalLook", "Kval", 0}, {"OdboLook", "Odbor", 0}, {"Organizace", "Indx", 1}};
    for (const auto& x : expected) {
        const engine::TableDef d = Db().GetTableDef(x.Table);
        EXPECT_EQ(d.PrimaryKey.join(';'), x.Key) << x.Table;
        EXPECT_EQ(d.Links.size(), x.Links) << x.Table; // the rates' code lists are not in this year
    }
    EXPECT_EQ(Db().GetTableDef("Lide").Fields.size(), 33);
    EXPECT_EQ(Db().GetTableDef("Prezkous").Fields.size(), 16);
    const engine::TableDef before = Db().GetTableDef("Clenstvi");
    // The rules are in place already, so applying them again must leave the definition unchanged.
    AddKindTableRules(Db());
    EXPECT_EQ(Db().GetTableDef("Clenstvi"), before);
    // a person row needs its account; defaults of the flags
    EXPECT_THROW(Db().InsertRow("Lide", {"Indx"}, {"001"}), std::exception);
    Db().InsertRow("KontaOzn", {"Indx", "Oznaceni"}, {"001", "x"});
    Db().InsertRow("Lide", {"Indx"}, {"001"});
    Db().InsertRow("Prukazy", {"Incl", "Nazev"}, {"001", "Pilot"});
    // Neither flag was given in the inserts, so "FF" comes from the defaults of the two tables.
    EXPECT_EQ(One("SELECT Zal_Plat || Kval FROM Lide JOIN Prukazy ON Prukazy.Incl = Lide.Indx"), "FF");
    // The key is person and licence name together, so the same name twice is refused.
    EXPECT_THROW(Db().InsertRow("Prukazy", {"Incl", "Nazev"}, {"001", "Pilot"}), std::exception);
    // The account exists here; it is the membership type that is missing, as TypyClen is empty.
    EXPECT_THROW(Db().InsertRow("Clenstvi", {"Indx", "TypyClenID"}, {"001", 1}), std::exception); // no such type
}

TEST_F(PersonsTest, ACopiedPersonGetsItsRowsButNoLoginOfTheOriginal)
{
    FillClub(Db(), {9, 0, 0, Period});
    // A login and a foreign payer on the original, so that a plain copy of the row would show up
    // in the result.
    Db().Exec("UPDATE KontaOzn SET Login = 'c05009', LetyPlati = '001' WHERE Indx = '009'");
    auto m = Module();
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "009"));
    // Supplies the key of the copy, far from the next free one, so that it is clear where the key
    // came from.
    m->OnCopyKey = [](QString& key) { key = "050"; };
    m->CopyRecord();
    m->PostRecord();
    EXPECT_FALSE(Db().InTransaction());
    // The login is left out, and both references point to the copy itself instead of to 001 or
    // 009.
    EXPECT_EQ(One("SELECT COALESCE(Login, '') || '|' || LetyPlati || '|' || Prevod || '|' || Typ_Konta FROM KontaOzn "
                  "WHERE Indx = '050'"),
              "|050|050|P");
    // Unlike the accounts taken from an old year, a copy brings the memberships too.
    for (const auto& [t, key] : QList<std::pair<QString, QString>>{{"Lide", "Indx"}, {"Prezkous", "Incl"}, {"Prukazy", "Incl"},
                                                                    {"Odborn", "InCl"}, {"Clenstvi", "Indx"}})
        EXPECT_EQ(Count(t, key + " = '050'"), Count(t, key + " = '009'")) << t.toStdString();
    EXPECT_EQ(One("SELECT Prijmeni FROM Lide WHERE Indx = '050'"), One("SELECT Prijmeni FROM Lide WHERE Indx = '009'"));
}
