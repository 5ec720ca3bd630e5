/*
 * Drives tables and queries against a real engine, with every test run once on SQLite and once on
 * PostgreSQL. SetUp creates and links a master table, its detail and a code table, and leaves the
 * master on the first of three documents, which the tests rely on. From there the tests edit,
 * search, filter, lock and look up through the datasets, and some write straight to the database
 * beneath them. Event handlers append to one shared log, which a test empties each time it checks
 * a sequence.
 */
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbExceptions.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include "tests/support/PgTest.h"
#include "tests/support/TestSupport.h"
#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

// On both storages: a folder (SQLite) and a database of the suite's PostgreSQL server.
class TableFixture : public ::testing::TestWithParam<bool> {
protected:
    std::vector<std::string> Log; // first: events still fire while the fixture is torn down
    vltest::TempDir Dir;
    // Members are destroyed in reverse order, so the data source and the tables go before the
    // engine they point to, and the engine before Dir.
    engine::Engine Eng;
    TTable Doklady{nullptr, "T_Master", "Doklady.DB"};
    TTable Polozky{nullptr, "T_Detail", "Polozky.DB"};
    TTable Kody{nullptr, "T_Kody", "Kody.DB"};
    TDataSource DsMaster{nullptr, &Doklady};

    void SetUp() override
    {
        QDir().mkpath(Dir.File("priv"));
        QDir().mkpath(Dir.File("net"));
        QDir().mkpath(Dir.File("data"));
        QDir().mkpath(Dir.File("temp"));
        Eng.GetSession().SetPrivateDir(Dir.File("priv"));
        Eng.GetSession().SetNetDir(Dir.File("net"));
        // The server database must exist before DataPath and the Temp path refer to it. A failed
        // assertion here ends SetUp, and the test body is then not run.
        if (GetParam()) {
            ASSERT_TRUE(vltest::UseNewPgDatabase("tables"));
        }
        Eng.OpenDatabase("data", DataPath());
        Eng.OpenDatabase("Temp", GetParam() ? engine::ServerPath("tables", "Temp") : Dir.File("temp"));
        for (TTable* t : {&Doklady, &Polozky, &Kody}) { t->SetEngine(&Eng); t->SetDatabaseName("data"); }
        Doklady.AddFields({StringField("Doklad", 10, true), DateField("Datum"), CurrencyField("Castka"), StringField("Kod", 3)});
        // The value is found by taking the document's Kod, looking it up in the Kod field of Kody
        // and returning Nazev, so a document with Kod "A" shows "Alfa".
        Doklady.AddLookupField(TFieldType::String, "KodNazev", 20, &Kody, "Kod", "Kod", "Nazev");
        Doklady.CreateTable({"Doklad"});
        Polozky.AddFields({StringField("Doklad", 10, true), AutoIncField("RecID"), StringField("Text", 20)});
        Polozky.CreateTable({"Doklad", "RecID"});
        Kody.AddFields({StringField("Kod", 3, true), StringField("Nazev", 20)});
        Kody.CreateTable({"Kod"});
        Kody.Open();
        for (auto [k, n] : {std::pair{"A", "Alfa"}, {"B", "Beta"}}) {
            Kody.Append(); Kody.FieldByName("Kod").SetAsString(k); Kody.FieldByName("Nazev").SetAsString(n); Kody.Post();
        }
        Doklady.Open();
        // All three documents share the code "A", so wherever a test searches or sorts by Kod
        // first, the document number has to decide.
        for (const char* d : {"MO-040001", "MO-040002", "MO-040003"}) {
            Doklady.Append();
            Doklady.FieldByName("Doklad").SetAsString(d);
            Doklady.FieldByName("Kod").SetAsString("A");
            Doklady.Post();
        }
        Doklady.First();
        // Doklad leads the order and is also the master field, so the rows of one document lie
        // together, sorted by RecID.
        Polozky.SetIndexFieldNames("Doklad;RecID");
        Polozky.SetMasterSource(&DsMaster);
        Polozky.SetMasterFields("Doklad");
        Polozky.Open();
    }

    QString DataPath() const { return GetParam() ? engine::ServerPath("tables", "data") : Dir.File("data"); }

    // Called by a test after SetUp, so the events of filling the tables do not get into the log.
    // The prefix tells the datasets apart when their events interleave, as in "M.BeforeEdit".
    void Hook(TDataSet& ds, const std::string& p)
    {
        // The prefix is captured by value because the handlers outlive this call; the event names
        // are literals and last as long as the program.
        auto ev = [this, p](const char* n) { return [this, p, n](TDataSet&) { Log.push_back(p + n); }; };
        ds.BeforeInsert = ev("BeforeInsert"); ds.OnNewRecord = ev("OnNewRecord"); ds.AfterInsert = ev("AfterInsert");
        ds.BeforeEdit = ev("BeforeEdit"); ds.AfterEdit = ev("AfterEdit");
        ds.BeforePost = ev("BeforePost"); ds.AfterPost = ev("AfterPost");
        ds.BeforeCancel = ev("BeforeCancel"); ds.AfterCancel = ev("AfterCancel");
        ds.BeforeDelete = ev("BeforeDelete"); ds.AfterDelete = ev("AfterDelete");
        ds.AfterScroll = ev("AfterScroll");
    }
    // Joins the logged events with commas and clears the log, so each check covers only what
    // happened since the previous call.
    std::string Take()
    {
        std::string s;
        for (auto& e : Log) s += (s.empty() ? "" : ",") + e;
        Log.clear();
        return s;
    }
    // Sets neither the document number nor RecID: the first comes from the master's current row,
    // the second from the autoincrement. The master must therefore stand on the wanted document
    // before the call.
    void AddDetail(const QString& text)
    {
        Polozky.Append();
        Polozky.FieldByName("Text").SetAsString(text);
        Polozky.Post();
    }
};

TEST_P(TableFixture, MasterDetailLookupEventSequence)
{
    Hook(Doklady, "M.");
    Hook(Polozky, "D.");
    Doklady.Insert();
    // the detail follows the new (empty) master row before AfterInsert
    EXPECT_EQ(Take(), "M.BeforeInsert,M.OnNewRecord,D.AfterScroll,M.AfterInsert,M.AfterScroll");
    Doklady.FieldByName("Doklad").SetAsString("MO-040004"); // and its typed key
    Doklady.FieldByName("Kod").SetAsString("B");
    // The looked-up name follows the typed code at once, while the row is still being inserted.
    EXPECT_EQ(Doklady.FieldByName("KodNazev").AsString(), "Beta");
    Doklady.Post();
    // The detail's scroll was caused by typing the key, before Post; posting itself moves neither
    // dataset.
    EXPECT_EQ(Take(), "D.AfterScroll,M.BeforePost,M.AfterPost");
    AddDetail("první");
    EXPECT_EQ(Take(), "D.BeforeInsert,D.OnNewRecord,D.AfterInsert,D.AfterScroll,D.BeforePost,D.AfterPost");
    EXPECT_EQ(Polozky.FieldByName("Doklad").AsString(), "MO-040004");
    EXPECT_FALSE(Polozky.FieldByName("RecID").IsNull());
    Doklady.Edit();
    EXPECT_EQ(Take(), "M.BeforeEdit,M.AfterEdit");
    Doklady.FieldByName("Castka").SetAsString("10,5");
    Doklady.Cancel();
    EXPECT_EQ(Take(), "M.BeforeCancel,M.AfterCancel");
    // The amount was never posted, so cancelling brings back null and not the 10,5 typed in
    // between.
    EXPECT_TRUE(Doklady.FieldByName("Castka").IsNull());
    Polozky.Delete();
    EXPECT_EQ(Take(), "D.BeforeDelete,D.AfterDelete,D.AfterScroll");
    Doklady.Delete();
    // The detail moves to the master's next current row before the master reports AfterDelete, so
    // a handler there already sees the right detail rows.
    EXPECT_EQ(Take(), "M.BeforeDelete,D.AfterScroll,M.AfterDelete,M.AfterScroll");
}

TEST_P(TableFixture, DetailFollowsMasterAndDetachShowsAll)
{
    AddDetail("1a");
    AddDetail("1b");
    Doklady.Next();
    AddDetail("2a");
    // Only "2a" belongs to the second document; the two rows added under the first one are out of
    // view until the master goes back.
    EXPECT_EQ(Polozky.RecordCount(), 1);
    EXPECT_EQ(Polozky.FieldByName("Doklad").AsString(), "MO-040002");
    Doklady.First();
    EXPECT_EQ(Polozky.RecordCount(), 2);
    // while the master's controls are disabled the detail stays
    Doklady.DisableControls();
    Doklady.Next();
    EXPECT_EQ(Polozky.RecordCount(), 2);
    // Enabling the controls makes up for the move made meanwhile: the detail goes from the two
    // rows of the first document to the one of the second.
    Doklady.EnableControls();
    EXPECT_EQ(Polozky.RecordCount(), 1);
    Polozky.SetMasterSource(nullptr);
    EXPECT_EQ(Polozky.RecordCount(), 3);
}

// A detail keyed by Czech words: the rows read in the engine's order and the rows posted
// since are found for every master key, and a range covers the same rows.
TEST_P(TableFixture, DetailRowsOfCzechKeysReadAndPosted)
{
    TTable words(nullptr, "T_Slova", "Slova.DB");
    words.SetEngine(&Eng);
    words.SetDatabaseName("data");
    words.AddFields({StringField("Slovo", 10, true), IntegerField("Cislo", true)});
    words.CreateTable({"Slovo", "Cislo"});
    const char* stored[] = {"Chata", "cena", "Cena", "Hrad", "Čáp", "Dub", "chata", "Ch", "C"};
    // Written through the database before the table is opened, so these rows are read by Open in
    // the engine's order. They get the numbers 0 to 8.
    for (int i = 0; i < int(std::size(stored)); ++i)
        Eng.GetDatabase("data").InsertRow("Slova", {"Slovo", "Cislo"}, {QString::fromUtf8(stored[i]), i});
    TTable master(nullptr, "T_Hlava", "Hlava.DB");
    master.SetEngine(&Eng);
    master.SetDatabaseName("data");
    master.AddFields({StringField("Slovo", 10, true)});
    master.CreateTable({"Slovo"});
    TDataSource src(nullptr, &master);
    words.SetIndexFieldNames("Slovo;Cislo");
    words.SetMasterSource(&src);
    words.SetMasterFields("Slovo");
    master.Open();
    words.Open();
    const char* posted[] = {"Chata", "Ci", "Hrad", "Čáp", "Ch"};
    for (int i = 0; i < int(std::size(posted)); ++i) {
        // The link is taken off while a row is added, so that the word is the one typed here and
        // not that of the current master row. Numbers from 100 keep the key apart from the stored
        // rows.
        words.SetMasterSource(nullptr);
        words.Append();
        words.FieldByName("Slovo").SetAsString(QString::fromUtf8(posted[i]));
        words.FieldByName("Cislo").SetAsInteger(100 + i);
        words.Post();
        words.SetMasterSource(&src);
    }
    // Counts are by exact spelling: "Chata" is stored once and posted once, so 2, while "chata" is
    // a key of its own with 1. "Nic" covers a master key without details.
    QMap<QString, int> expected;
    for (const char* w : stored) ++expected[QString::fromUtf8(w)];
    for (const char* w : posted) ++expected[QString::fromUtf8(w)];
    expected["Nic"] = 0;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        master.Append();
        master.FieldByName("Slovo").SetAsString(it.key());
        master.Post();
        EXPECT_EQ(words.RecordCount(), it.value()) << it.key().toStdString();
        // The count alone could be right with wrong rows, so each row's word is checked too.
        for (words.First(); !words.Eof(); words.Next())
            EXPECT_EQ(words.FieldByName("Slovo").AsString(), it.key());
    }
    words.SetMasterSource(nullptr);
    // The bounds give only the first field of the order, so every number of a bounding word is
    // inside: Ch with 7 and 104, chata with 6, Chata with 0 and 100, five rows in all.
    words.SetRange({"Ch"}, {"Chata"});
    EXPECT_EQ(words.RecordCount(), 5) << "Ch twice, chata, Chata twice";
}

TEST_P(TableFixture, BookmarksSurviveRefreshAndReopen)
{
    Doklady.Next();
    // Taken on the second document. Refresh has to keep that position by itself, while after Close
    // and Open the rows are read anew and the bookmark must still lead to the same record.
    const TBookmark bm = Doklady.GetBookmark();
    Doklady.Refresh();
    EXPECT_EQ(Doklady.FieldByName("Doklad").AsString(), "MO-040002");
    Doklady.Close();
    Doklady.Open();
    EXPECT_TRUE(Doklady.BookmarkValid(bm));
    Doklady.GotoBookmark(bm);
    EXPECT_EQ(Doklady.FieldByName("Doklad").AsString(), "MO-040002");
}

TEST_P(TableFixture, KeySearchRangesLocateAndFilter)
{
    EXPECT_TRUE(Doklady.FindKey({"MO-040003"}));
    EXPECT_EQ(Doklady.RecNo(), 3);
    EXPECT_FALSE(Doklady.FindKey({"MO-049999"}));
    // No such key exists; it sorts after MO-040002 and before MO-040003, and the search stops at
    // the next greater one.
    Doklady.FindNearest({"MO-040002X"});
    EXPECT_EQ(Doklady.FieldByName("Doklad").AsString(), "MO-040003");
    // Both bounds are part of the range, hence two rows.
    Doklady.SetRange({"MO-040002"}, {"MO-040003"});
    EXPECT_EQ(Doklady.RecordCount(), 2);
    Doklady.CancelRange();
    EXPECT_EQ(Doklady.RecordCount(), 3);
    // The fields are not those of the key order, and "a" matches "A" only through the option.
    // Since every row has that code, the document number picks row 2.
    EXPECT_TRUE(Doklady.Locate("Kod;Doklad", QVariantList{"a", "MO-040002"}, loCaseInsensitive));
    EXPECT_EQ(Doklady.RecNo(), 2);
    EXPECT_EQ(Doklady.Lookup("Doklad", "MO-040003", "Kod").toString(), "A");
    Doklady.SetFilter("Doklad = 'MO-04000*' and (Kod = 'A')");
    Doklady.SetFiltered(true);
    EXPECT_EQ(Doklady.RecordCount(), 3);
    // The filter is already switched on, so the new text takes effect at once, without setting
    // Filtered again.
    Doklady.SetFilter("Doklad = 'MO-040001'");
    EXPECT_EQ(Doklady.RecordCount(), 1);
    Doklady.SetFiltered(false);
    // With the code equal in all rows the second field decides, and the last row is the highest
    // document number.
    Doklady.SetIndexFieldNames("Kod;Doklad");
    Doklady.Last();
    EXPECT_EQ(Doklady.FieldByName("Doklad").AsString(), "MO-040003");
}

// A lookup on the order's leading field is found by bisection: it must answer as a scan does,
// with the Czech order (CH after H), exact values only, the filter and a row just posted.
TEST_P(TableFixture, LookupsByTheOrderAnswerAsAScan)
{
    for (auto [k, n] : {std::pair{"CH", "Chí"}, {"Č", "Čárka"}, {"H", "Hotel"}, {"Ž", "Žeton"}, {"C", "Cé"}}) {
        Kody.Append(); Kody.FieldByName("Kod").SetAsString(k); Kody.FieldByName("Nazev").SetAsString(n); Kody.Post();
    }
    // Reads the added codes again, so the lookups that follow run over a freshly read list; the
    // code "BB" further down covers a row that has only been posted.
    Kody.Refresh();
    const auto name = [&](const QVariant& code) { return Kody.Lookup("Kod", code, "Nazev").toString(); };
    for (auto [k, n] : {std::pair{"A", "Alfa"}, {"B", "Beta"}, {"C", "Cé"}, {"Č", "Čárka"}, {"H", "Hotel"}, {"CH", "Chí"}, {"Ž", "Žeton"}})
        EXPECT_EQ(name(QString::fromUtf8(k)), QString::fromUtf8(n)) << k;
    // "č" and "ch" differ from stored codes by case alone and still must not match. A lookup that
    // finds nothing returns an invalid value, not an empty text.
    for (const char* missing : {"X", "č", "ch", ""}) EXPECT_FALSE(Kody.Lookup("Kod", QString::fromUtf8(missing), "Nazev").isValid()) << missing;
    EXPECT_EQ(Kody.Lookup("Nazev", QString::fromUtf8("Čárka"), "Kod").toString(), QString::fromUtf8("Č")); // not the order: a scan
    // Hides "H", right beside "CH" in the Czech order: the lookup must skip the hidden row and
    // still find its neighbour.
    Kody.SetFilter("Kod <> 'H'");
    Kody.SetFiltered(true);
    EXPECT_FALSE(Kody.Lookup("Kod", "H", "Nazev").isValid());
    EXPECT_EQ(name("CH"), QString::fromUtf8("Chí"));
    Kody.SetFiltered(false);
    Kody.Append(); Kody.FieldByName("Kod").SetAsString("BB"); Kody.FieldByName("Nazev").SetAsString("Béčko"); Kody.Post();
    EXPECT_EQ(name("BB"), QString::fromUtf8("Béčko"));
    // the lookup field of the documents follows the key it is given
    Doklady.Edit();
    // Typed only, not posted: the looked-up name must change already in the edited row, and Cancel
    // then leaves the document as it was.
    Doklady.FieldByName("Kod").SetAsString(QString::fromUtf8("Č"));
    EXPECT_EQ(Doklady.FieldByName("KodNazev").AsString(), QString::fromUtf8("Čárka"));
    Doklady.Cancel();
}

TEST_P(TableFixture, FailingPostKeepsRowAndUserValues)
{
    Doklady.Append();
    Doklady.FieldByName("Doklad").SetAsString("MO-040001"); // duplicate key
    // The text uses a decimal comma. Currency keeps four decimals in its raw number, so 12,34 is
    // read back below as 123400.
    Doklady.FieldByName("Castka").SetAsString("12,34");
    try {
        Doklady.Post();
        FAIL();
    } catch (const engine::EEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), engine::Code::KeyViolation);
    }
    // The refused post leaves the dataset inserting with the typed values in place, so correcting
    // the key and posting again is enough to save the same row.
    EXPECT_EQ(Doklady.State(), dsInsert);
    EXPECT_EQ(Doklady.FieldByName("Castka").AsCurrency(), Currency::FromRaw(123400));
    Doklady.FieldByName("Doklad").SetAsString("MO-040009");
    Doklady.Post();
    EXPECT_EQ(Doklady.RecordCount(), 3 + 1);
}

// Refused for the link of another table, a post names the field by its caption and a delete
// names the referring table; neither names the link.
TEST_P(TableFixture, ReferentialRefusalsNameTheFieldOrTheTableNotTheLink)
{
    engine::Database& db = Eng.GetDatabase("data");
    engine::TableDef ucty{"Ucty", {engine::FieldDef("Indx", engine::FieldType::String, 5, true)}, {"Indx"}, {}, {}};
    // Each payment may refer to an account through Indx, by the link Platba_z_uctu; that name must
    // not turn up in the messages below.
    engine::TableDef platby{"Platby",
                            {engine::FieldDef("Doklad", engine::FieldType::String, 10, true),
                             engine::FieldDef("Indx", engine::FieldType::String, 5)},
                            {"Doklad"},
                            {engine::IndexDef{"Indx", {"Indx"}}},
                            {engine::LinkDef{"Platba_z_uctu", {"Indx"}, "Ucty", false}}};
    db.CreateTables({ucty, platby});
    db.InsertRow("Ucty", {"Indx"}, {"001"});
    TTable accounts{nullptr, "T_Ucty", "Ucty.DB"}, payments{nullptr, "T_Platby", "Platby.DB"};
    for (TTable* t : {&accounts, &payments}) { t->SetEngine(&Eng); t->SetDatabaseName("data"); t->Open(); }
    // The caption differs from the field name, so the message shows which of the two was used.
    payments.FieldByName("Indx").SetDisplayLabel("Plátce");
    // Returns the error's message, or an empty text when nothing was thrown, so an operation that
    // wrongly succeeds fails the comparison as well.
    const auto refusal = [](const std::function<void()>& f) {
        try { f(); } catch (const engine::EEngineError& e) { return e.Message(); }
        return QString();
    };
    payments.Append();
    payments.FieldByName("Doklad").SetAsString("P1");
    payments.FieldByName("Indx").SetAsString("099");
    EXPECT_EQ(refusal([&] { payments.Post(); }), "Záznam, na který odkazuje pole Plátce, neexistuje.");
    // The row is still being inserted after the refusal, so only the account needs changing. Once
    // posted, it is the reference that makes the deletion of account 001 fail.
    payments.FieldByName("Indx").SetAsString("001");
    payments.Post();
    ASSERT_TRUE(accounts.Locate("Indx", "001"));
    EXPECT_EQ(refusal([&] { accounts.Delete(); }), "Na záznam je odkaz. Nemohu smazat (Tabulka Platby.DB)");
    EXPECT_EQ(accounts.RecordCount(), 1);
}

TEST_P(TableFixture, RecordLockAndExclusiveOpenAgainstAnotherSession)
{
    // A second engine stands for another workstation: it has its own private folder but shares the
    // net folder and the data with the first.
    engine::Engine other;
    QDir().mkpath(Dir.File("priv2"));
    other.GetSession().SetPrivateDir(Dir.File("priv2"));
    other.GetSession().SetNetDir(Dir.File("net"));
    other.OpenDatabase("data", DataPath());
    TTable t2(nullptr, "T2", "Doklady.DB");
    t2.SetEngine(&other);
    t2.SetDatabaseName("data");
    t2.Open();
    // Edit takes the record lock and holds it until Post or Cancel, so the same row is refused to
    // the other session, whose table stays in browse state.
    Doklady.Edit();
    try {
        t2.Edit();
        FAIL();
    } catch (const engine::EEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), engine::Code::RecordLocked);
    }
    EXPECT_EQ(t2.State(), dsBrowse);
    Doklady.FieldByName("Castka").SetAsInteger(5);
    Doklady.Post();
    t2.Edit(); // the lock is gone and the row is read anew
    EXPECT_EQ(t2.FieldByName("Castka").AsCurrency(), Currency::FromInt(5));
    t2.Cancel();
    // a row deleted at the other workstation cannot be edited here
    t2.Last();
    t2.Delete();
    // This list was read before the deletion and still shows the row, so the cursor can stand on
    // it. Edit goes back to the stored record and finds it gone; only Refresh drops it from the
    // list, leaving two.
    Doklady.Last();
    try {
        Doklady.Edit();
        FAIL();
    } catch (const engine::EEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), engine::Code::RecordDeleted);
    }
    EXPECT_EQ(Doklady.State(), dsBrowse);
    Doklady.Refresh();
    EXPECT_EQ(Doklady.RecordCount(), 2);
    TTable ex(nullptr, "EX", "Doklady.DB");
    ex.SetEngine(&other);
    ex.SetDatabaseName("data");
    // Has to be set before Open, which is where it is tested. The table is still open in shared
    // mode in both sessions, so exclusive use is refused and the dataset stays closed.
    ex.Exclusive = true;
    try {
        ex.Open();
        FAIL();
    } catch (const engine::EEngineError& e) {
        EXPECT_EQ(e.ErrorCode(), engine::Code::TableBusy);
    }
    EXPECT_FALSE(ex.Active());
}

TEST_P(TableFixture, DatabaseNameSwitchesOnlyWhileClosed)
{
    // The name "data" in any letter case is replaced by the second argument; another name, such as
    // "Temp", passes through unchanged.
    EXPECT_EQ(TDBDataSet::ResolveDatabaseName("DATA", "data1"), "data1");
    EXPECT_EQ(TDBDataSet::ResolveDatabaseName("Data", "data1"), "data1");
    EXPECT_EQ(TDBDataSet::ResolveDatabaseName("Temp", "data1"), "Temp");
    // Doklady has been open since SetUp, and an open dataset refuses the change.
    EXPECT_THROW(Doklady.SetDatabaseName("Temp"), EDatabaseError);
}

TEST_P(TableFixture, QueryParametersReadOnlyAndSaveAnswer)
{
    // Colons inside quotes are not parameters, and neither is the database prefix in :data:Y. P1
    // and p1 are one parameter, kept in the spelling that comes first.
    EXPECT_EQ(TQuery::ScanParamNames("SELECT * FROM \":Temp:X\" a, :data:Y WHERE a=:P1 OR b=:p1 OR c=':No' AND d=:Dat_2"),
              (QStringList{"P1", "Dat_2"}));
    TQuery q(nullptr, "Q");
    q.SetEngine(&Eng);
    q.SetDatabaseName("data");
    q.SetSQL("SELECT Doklad, Castka FROM Doklady WHERE Doklad = :D OR (Doklad > :D AND Kod = :K) ORDER BY Doklad");
    // D is used twice in the text but is one parameter, so a single value serves both places.
    ASSERT_EQ(q.Params().Count(), 2);
    q.ParamByName("D").SetAsString("MO-040002");
    q.ParamByName("K").SetAsString("A");
    q.Open();
    // MO-040002 matches by equality, MO-040003 by being greater with the code "A"; MO-040001 meets
    // neither condition.
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_THROW(q.Edit(), EDatabaseError);
    // The return value is the number of rows saved. The target names the database and then the
    // table, so the copy is opened below as Vysledek in Temp.
    EXPECT_EQ(q.SaveAnswer(":Temp:Vysledek"), 2);
    TTable saved(nullptr, "S", "Vysledek");
    saved.SetEngine(&Eng);
    saved.SetDatabaseName("Temp");
    saved.Open();
    EXPECT_EQ(saved.RecordCount(), 2);
    EXPECT_EQ(saved.FieldByName("Doklad").AsString(), "MO-040002");
}

// A long list holds a repeated text once, and its large row blocks go back once it is closed
// and the event loop turns; a list opened again before that takes them up.
TEST_P(TableFixture, ALongListSharesItsTextsAndGivesItsBlocksBack)
{
    engine::Database& db = Eng.GetDatabase("data");
    db.Exec("DELETE FROM Doklady");
    // Makes 60000 rows in one statement, numbered from 1, with the code "A" for even numbers and
    // "B" for odd ones.
    db.Exec("INSERT INTO Doklady (Doklad, Kod) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
            "SELECT 'D' || CAST(i AS VARCHAR(9)), CASE WHEN i % 2 = 0 THEN 'A' ELSE 'B' END FROM n");
    // Lets pending work finish first, so that blocks kept from earlier lists do not count in the
    // sizes measured below. Deferred deletions are sent explicitly because processEvents alone may
    // leave them waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    TQuery q(nullptr, "Q");
    q.SetEngine(&Eng);
    q.SetDatabaseName("data");
    q.SetSQL("SELECT Doklad, Kod, Castka, Datum FROM Doklady ORDER BY Doklad");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 60000);
    QStringList kinds, numbers;
    // The numbers sort as texts, so the first four rows are 1, 10, 100 and 1000: one odd, then
    // three even, which gives B, A, A, A.
    for (int i = 0; i < 4; ++i, q.Next()) {
        kinds << q.FieldByName("Kod").AsString();
        numbers << q.FieldByName("Doklad").AsString();
    }
    EXPECT_EQ(numbers, (QStringList{"D1", "D10", "D100", "D1000"}));
    EXPECT_EQ(kinds, (QStringList{"B", "A", "A", "A"}));
    // isSharedWith compares the storage and not the characters, so two equal but separate copies
    // of "A" would fail.
    EXPECT_TRUE(kinds[1].isSharedWith(kinds[2])) << "a repeated text is held once";

    q.Close();
    // Measured right after Close, before events are processed, since the blocks are kept only
    // until then.
    const size_t kept = TDataSet::KeptRowBlockBytes();
    EXPECT_GT(kept, 0u) << "kept for a list opened again at once";
    q.Open();
    EXPECT_LT(TDataSet::KeptRowBlockBytes(), kept) << "taken up again";
    q.Close();
    // The second Close keeps the blocks again; with no list opened in between, processing events
    // must bring the total down to zero.
    QCoreApplication::processEvents();
    EXPECT_EQ(TDataSet::KeptRowBlockBytes(), 0u) << "given back at the event loop's turn";
}

} // namespace

// The flag is what GetParam returns in the fixture: false runs on a folder with SQLite, true on
// the server. The names replace the plain index in the test output.
INSTANTIATE_TEST_SUITE_P(Storages, TableFixture, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
