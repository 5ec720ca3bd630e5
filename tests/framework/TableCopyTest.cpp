/*
 * Exercises TTableCopy on a master table, a linked detail table and a code table, all created
 * afresh on disk for each fixture test. Hooked events go to one shared log, which Take empties, so
 * each expected string covers only what happened since the previous call. The tests go from
 * copying a single record, through batch copying of detail rows and its recovery after a failure,
 * to values repeated in new rows. The last ones cover the field list and the key text. MemStore
 * supplies the stored repeat values without touching any real settings.
 */
#include "core/VariableStore.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <QHash>
#include <gtest/gtest.h>

namespace {

// Variable store kept in a hash. Writing requires the store to be open, but reading does not, and
// tests may fill or inspect Values directly at any time.
class MemStore : public TVariableStore {
public:
    QHash<QString, QVariant> Values;
    QByteArray ReadBinary(const QString& n) override { return Values.value(n).toByteArray(); }
    bool ReadBool(const QString& n) override { return Values.value(n).toBool(); }
    double ReadFloat(const QString& n) override { return Values.value(n).toDouble(); }
    // The default applies only when the name is absent; a name stored with an empty value counts
    // as present, which the repeat value test relies on.
    int ReadInteger(const QString& n, int d) override { return Values.contains(n) ? Values[n].toInt() : d; }
    QString ReadString(const QString& n, const QString& d) override { return Values.contains(n) ? Values[n].toString() : d; }
    QDateTime ReadDate(const QString& n, const QDateTime& d) override { return Values.contains(n) ? Values[n].toDateTime() : d; }
    void WriteInteger(const QString& n, int v) override { CheckOpen(); Values[n] = v; }
    void WriteString(const QString& n, const QString& v) override { CheckOpen(); Values[n] = v; }
    void ReadComponent(const QString&, QObject*) override {}
    void Open(bool) override { SetOpened(true); }
};

class CopyFixture : public ::testing::Test {
protected:
    std::vector<std::string> Log; // first: events still fire while the fixture is torn down
    vltest::TempDir Dir;
    engine::Engine Eng;
    TTableCopy Master{nullptr, "T_Master", "Kniha.DB"};
    TTableCopy Detail{nullptr, "T_Detail", "Plkn.DB"};
    TTable Codes{nullptr, "T_Kody", "Kody.DB"};
    TDataSource DsMaster{nullptr, &Master};

    void SetUp() override
    {
        for (const char* d : {"priv", "net", "data"}) QDir().mkpath(Dir.File(d));
        Eng.GetSession().SetPrivateDir(Dir.File("priv"));
        Eng.GetSession().SetNetDir(Dir.File("net"));
        Eng.OpenDatabase("data", Dir.File("data"));
        // The casts give the list a single element type, since it mixes TTableCopy and TTable
        // pointers.
        for (TTable* t : {static_cast<TTable*>(&Master), static_cast<TTable*>(&Detail), &Codes}) {
            t->SetEngine(&Eng);
            t->SetDatabaseName("data");
        }
        Codes.AddFields({StringField("Kod", 3, true), StringField("Nazev", 20)});
        Codes.CreateTable({"Kod"});
        // The code table is opened and filled before Master, whose KodNazev lookup reads from it.
        Codes.Open();
        Codes.Append(); Codes.FieldByName("Kod").SetAsString("K1"); Codes.FieldByName("Nazev").SetAsString("Kód 1"); Codes.Post();
        Master.AddFields({StringField("Doklad", 10, true), IntegerField("Rok"), StringField("Kod", 3), IntegerField("Cas")});
        Master.AddLookupField(TFieldType::String, "KodNazev", 20, &Codes, "Kod", "Kod", "Nazev");
        Master.CreateTable({"Doklad"});
        Master.SetIndexFieldNames("Doklad");
        Detail.AddFields({StringField("Doklad", 10, true), AutoIncField("RecID"), StringField("IndxZaNavijak", 5), IntegerField("Vyska")});
        Detail.CreateTable({"Doklad", "RecID"});
        Detail.SetIndexFieldNames("Doklad;RecID");
        // The link works through the leading index field: Doklad comes first in the detail index
        // and is also the master field, so only rows of the current master are visible.
        Detail.SetMasterSource(&DsMaster);
        Detail.SetMasterFields("Doklad");
        // A copied RecID would repeat the key of its source row; cleared, it is numbered again on
        // posting.
        Detail.NullFields().Add("RecID");
        Master.Open();
        Detail.Open();
        Master.Append();
        Master.FieldByName("Doklad").SetAsString("MO-040001");
        Master.FieldByName("Kod").SetAsString("K1");
        Master.FieldByName("Cas").SetAsInteger(90);
        Master.Post();
        // Doklad is not set here; new detail rows take it from the current master row.
        for (int h : {100, 200}) {
            Detail.Append();
            Detail.FieldByName("Vyska").SetAsInteger(h);
            Detail.Post();
        }
    }
    // Attaches a logging handler to each listed event, with a prefix that tells the tables apart.
    // A test may replace a single handler afterwards, but then it has to log the event itself to
    // keep the sequence complete.
    void Hook(TTableCopy& t, const std::string& p)
    {
        // The handlers outlive this call, so the prefix is captured by copy; the event names are
        // string literals and may be kept as pointers.
        auto ev = [this, p](const char* n) { return [this, p, n](TDataSet&) { Log.push_back(p + n); }; };
        t.BeforeCopy = ev("BeforeCopy"); t.AfterCopy = ev("AfterCopy"); t.AfterCopyInBatch = ev("AfterCopyInBatch");
        t.BeforeInsert = ev("BeforeInsert"); t.OnNewRecord = ev("OnNewRecord"); t.AfterInsert = ev("AfterInsert");
        t.BeforePost = ev("BeforePost"); t.AfterPost = ev("AfterPost");
        t.BeforeCancel = ev("BeforeCancel"); t.AfterCancel = ev("AfterCancel");
        t.BeforeDelete = ev("BeforeDelete"); t.AfterDelete = ev("AfterDelete");
        t.AfterScroll = ev("AfterScroll");
    }
    std::string Take()
    {
        std::string s;
        for (auto& e : Log) s += (s.empty() ? "" : ",") + e;
        Log.clear();
        return s;
    }
};

TEST_F(CopyFixture, CopyEventSequenceNullFieldsAndNewKey)
{
    Hook(Master, "M.");
    // The blanks and the lower case are deliberate: the list normalizes names, so this still
    // matches the field Cas.
    Master.NullFields().Add(" cas ");
    QString seenInNewRecord;
    Master.OnNewRecord = [&](TDataSet& ds) {
        Log.push_back("M.OnNewRecord");
        seenInNewRecord = ds.FieldByName("Doklad").AsString();
        // The copy carries the old primary key, so a new one has to be set before Post.
        ds.FieldByName("Doklad").SetAsString("MO-040002");
    };
    // CopyRecord stops in insert state; posting or cancelling is left to the caller.
    Master.CopyRecord();
    EXPECT_EQ(Take(), "M.BeforeCopy,M.BeforeInsert,M.OnNewRecord,M.AfterInsert,M.AfterScroll,M.AfterCopy");
    EXPECT_EQ(seenInNewRecord, "MO-040001"); // copied values are in place before OnNewRecord
    EXPECT_EQ(Master.State(), dsInsert);
    EXPECT_TRUE(Master.FieldByName("Cas").IsNull());
    // The lookup text follows from the copied code K1, not from a value of its own.
    EXPECT_EQ(Master.FieldByName("KodNazev").AsString(), "Kód 1");
    Master.Post();
    EXPECT_EQ(Take(), "M.BeforePost,M.AfterPost");
    EXPECT_EQ(Master.RecordCount(), 2);
    // No edit events are hooked, so only the cancel leaves a trace in the log.
    Master.Edit();
    Master.Cancel();
    EXPECT_EQ(Take(), "M.BeforeCancel,M.AfterCancel");
    Master.Delete();
    EXPECT_EQ(Take(), "M.BeforeDelete,M.AfterDelete,M.AfterScroll");
}

TEST_F(CopyFixture, CopyOfClosedOrEmptyTable)
{
    TTableCopy t(nullptr, "T", "Kniha.DB");
    t.SetEngine(&Eng);
    t.SetDatabaseName("data");
    EXPECT_THROW(t.CopyRecord(), EDatabaseError);
    // The range leaves out the only row, so the table is open but looks empty, a different error
    // from a closed one. The state below shows that no insert was begun.
    Master.SetRange({"X"}, {"X"});
    try { Master.CopyRecord(); FAIL(); } catch (const TNoRecordException& e) { EXPECT_EQ(e.Message(), "System Error: No records in table"); }
    EXPECT_EQ(Master.State(), dsBrowse);
}

TEST_F(CopyFixture, BatchCopyOfDetailRows)
{
    Hook(Detail, "D.");
    // Once posted, the new master row is the current one, so Detail shows no rows until the batch
    // copy adds them.
    Master.CopyRecord();
    Master.FieldByName("Doklad").SetAsString("MO-040002");
    Master.Post();
    // Discards the scroll events that moving the master caused in Detail.
    Take();
    // The argument is the old key, while the copies go to the current master. Each of the two rows
    // then logs eleven events: six for the copy, two for the post, AfterCopyInBatch, and two
    // scrolls. AfterCopyInBatch therefore sees a row that is already posted. One more scroll ends
    // the sequence.
    Detail.CopyRecordsInBatch("MO-040001");
    // detaching shows all rows (a scroll), the key search finds the first old row (a scroll)
    EXPECT_EQ(Take(), "D.AfterScroll,D.AfterScroll,"
                      "D.BeforeCopy,D.BeforeInsert,D.OnNewRecord,D.AfterInsert,D.AfterScroll,D.AfterCopy,"
                      "D.BeforePost,D.AfterPost,D.AfterCopyInBatch,D.AfterScroll,D.AfterScroll,"
                      "D.BeforeCopy,D.BeforeInsert,D.OnNewRecord,D.AfterInsert,D.AfterScroll,D.AfterCopy,"
                      "D.BeforePost,D.AfterPost,D.AfterCopyInBatch,D.AfterScroll,D.AfterScroll,D.AfterScroll");
    EXPECT_EQ(Detail.MasterSource(), &DsMaster);
    EXPECT_FALSE(Detail.ControlsDisabled());
    ASSERT_EQ(Detail.RecordCount(), 2); // the new master's rows
    Detail.First();
    EXPECT_EQ(Detail.FieldByName("Doklad").AsString(), "MO-040002");
    EXPECT_EQ(Detail.FieldByName("Vyska").AsInteger(), 100);
    Detail.Last();
    EXPECT_EQ(Detail.FieldByName("Vyska").AsInteger(), 200);
    // an old key without rows copies nothing
    Detail.CopyRecordsInBatch("MO-049999");
    EXPECT_EQ(Detail.RecordCount(), 2);
    EXPECT_EQ(Detail.State(), dsBrowse);
}

TEST_F(CopyFixture, BatchCopyFailureCancelsRowAndRestores)
{
    // copying onto the same key without numbering the RecID again violates the key
    Detail.NullFields().Clear();
    // The master has not moved, so the first copy has the same Doklad and the same RecID as its
    // source. The error reaches the caller, but only after the pending row is cancelled and the
    // master link and the controls are restored.
    EXPECT_THROW(Detail.CopyRecordsInBatch("MO-040001"), engine::EEngineError);
    EXPECT_EQ(Detail.State(), dsBrowse);
    EXPECT_EQ(Detail.MasterSource(), &DsMaster);
    EXPECT_FALSE(Detail.ControlsDisabled());
    EXPECT_EQ(Detail.RecordCount(), 2);
    // The old rows are searched by key, so a table without any index set is refused before
    // anything is copied.
    TTableCopy noIndex(nullptr, "N", "Plkn.DB");
    noIndex.SetEngine(&Eng);
    noIndex.SetDatabaseName("data");
    noIndex.Open();
    try { noIndex.CopyRecordsInBatch("x"); FAIL(); }
    catch (const Exception& e) { EXPECT_EQ(e.Message(), "System Error: Non of properties IndexFieldNames and IndexName is set"); }
}

TEST_F(CopyFixture, RepeatValuesFromStoreAndPostedRows)
{
    MemStore store;
    // The stored name is the table name without its extension, an underscore and the field name.
    store.Values["Plkn_IndxZaNavijak"] = QString(); // stored empty: new rows start empty
    // The store and the field names are set while the table is closed, because opening the table
    // also opens the store and loads the values.
    Detail.Close();
    Detail.RepeatValStore = &store;
    Detail.RepeatValFields().Add("IndxZaNavijak");
    Detail.RepeatValFields().Add("Vyska");
    // A name with no matching field must not stop the table from opening.
    Detail.RepeatValFields().Add("NoSuchField");
    Detail.Open();
    EXPECT_TRUE(store.IsOpen());
    Detail.Append();
    EXPECT_TRUE(Detail.FieldByName("IndxZaNavijak").IsNull());
    EXPECT_EQ(Detail.FieldByName("Vyska").AsInteger(), 0); // integer default 0
    Detail.FieldByName("IndxZaNavijak").SetAsString("OK-12");
    Detail.FieldByName("Vyska").SetAsInteger(600);
    Detail.Post();
    std::vector<QString> asked;
    // A refusal ends the whole pass: Vyska is not asked about, and no value is taken over from the
    // posted row.
    Detail.OnSetRepeatVal = [&](const QString& name, bool& allow) { asked.push_back(name); allow = false; };
    Detail.RememberRepeatValues();
    EXPECT_EQ(asked, std::vector<QString>{"INDXZANAVIJAK"});
    Detail.Append();
    EXPECT_TRUE(Detail.FieldByName("IndxZaNavijak").IsNull()); // refused: nothing taken over
    Detail.Cancel();
    Detail.OnSetRepeatVal = nullptr;
    // Without a handler nothing is refused. The values come from the current row, which is the
    // posted one again after the cancel.
    Detail.RememberRepeatValues();
    Detail.Append();
    EXPECT_EQ(Detail.FieldByName("IndxZaNavijak").AsString(), "OK-12");
    EXPECT_EQ(Detail.FieldByName("Vyska").AsInteger(), 600);
    Detail.Cancel();
    // Remembered values live only in memory until this call writes them to the store.
    Detail.SaveRepeatValues();
    EXPECT_EQ(store.Values["Plkn_IndxZaNavijak"].toString(), "OK-12");
    EXPECT_EQ(store.Values["Plkn_Vyska"].toInt(), 600);
    Detail.Close();
    // The repeat values last only while the table is open, so unsaved ones are lost on closing.
    EXPECT_EQ(Detail.RepeatValues(), nullptr);
    // nothing stored for a string field: the field keeps its default
    MemStore empty;
    Detail.RepeatValStore = &empty;
    Detail.Open();
    Detail.Append();
    // The master link fills Doklad even when the store has nothing to offer.
    EXPECT_EQ(Detail.FieldByName("Doklad").AsString(), "MO-040001");
    EXPECT_TRUE(Detail.FieldByName("IndxZaNavijak").IsNull());
    Detail.Cancel();
}

TEST(FieldList, AddTrimsUppercasesAndIgnoresEmpty)
{
    TFieldList l;
    // Add returns the position of the new name, and -1 when nothing remains after trimming.
    EXPECT_EQ(l.Add("  RecId "), 0);
    EXPECT_EQ(l[0], "RECID");
    EXPECT_EQ(l.Add("   "), -1);
    EXPECT_EQ(l.Count(), 1);
    TFieldList copy;
    copy.Assign(&l);
    // Assigning null leaves the earlier contents in place instead of clearing them.
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Contains("recid"));
}

TEST_F(CopyFixture, KeyTextJoinsIndexFields)
{
    EXPECT_EQ(Master.strIndFieldValues(), "MO-040001");
    Master.Edit();
    Master.FieldByName("Rok").SetAsInteger(2004);
    Master.Post();
    // The key text follows the order of the index, not of the table: Rok was defined before Cas,
    // yet Cas comes first.
    Master.SetIndexFieldNames("Cas;Rok");
    Master.Edit();
    Master.FieldByName("Cas").SetAsInteger(12);
    Master.Post();
    EXPECT_EQ(Master.strIndFieldValues(), "12;2004");
}

} // namespace
