/*
 * Drives an in-memory data set through opening, moving, editing, posting, deleting and filtering,
 * and checks the events, the state and the stored rows after these steps. A row must be opened
 * with Edit, Insert or Append before its fields can be set, and Post stores it. Many tests share a
 * fixture of three rows with the cursor on the first; others build their own sets, two of them
 * subclasses that fail on demand. Later tests cover field text, lookups, bookmarks and the links
 * that tell controls about changes.
 */
#include "platform/data/DataSource.h"
#include "platform/data/DbExceptions.h"
#include "platform/data/MemoryDataSet.h"
#include <gtest/gtest.h>
#include <utility>

namespace {

// Logs event names in the order they fire. Hook assigns the handlers, so it replaces those set
// earlier, and events fired before Hook are not in the log.
struct Recorder {
    std::vector<std::string> Log;
    void Hook(TDataSet& ds)
    {
        // Makes a handler that ignores the set it is given and records one name. Keeping the bare
        // pointer is enough because the names are string literals.
        auto ev = [this](const char* n) { return [this, n](TDataSet&) { Log.push_back(n); }; };
        ds.BeforeOpen = ev("BeforeOpen"); ds.AfterOpen = ev("AfterOpen");
        ds.BeforeClose = ev("BeforeClose"); ds.AfterClose = ev("AfterClose");
        ds.BeforeInsert = ev("BeforeInsert"); ds.AfterInsert = ev("AfterInsert");
        ds.OnNewRecord = ev("OnNewRecord");
        ds.BeforeEdit = ev("BeforeEdit"); ds.AfterEdit = ev("AfterEdit");
        ds.BeforePost = ev("BeforePost"); ds.AfterPost = ev("AfterPost");
        ds.BeforeCancel = ev("BeforeCancel"); ds.AfterCancel = ev("AfterCancel");
        ds.BeforeDelete = ev("BeforeDelete"); ds.AfterDelete = ev("AfterDelete");
        ds.AfterScroll = ev("AfterScroll");
    }
    // Joins the log with commas and empties it, so a check sees only what happened since the
    // previous Take.
    std::string Take()
    {
        std::string s;
        for (auto& e : Log) s += (s.empty() ? "" : ",") + e;
        Log.clear();
        return s;
    }
};

class MemFixture : public ::testing::Test {
protected:
    TMemoryDataSet Ds{nullptr, "Lide"};
    void SetUp() override
    {
        // Indx is the required field, with room for five characters. The currency, boolean and
        // date fields are not filled by AddRow and stay null, which the filter test relies on.
        Ds.AddFields({StringField("Indx", 5, true), StringField("Jmeno", 20), IntegerField("Vek"),
                      CurrencyField("Castka"), BooleanField("Aktivni"), DateField("Datum")});
        Ds.Open();
        AddRow("001", "Novák", 30);
        AddRow("002", "Dvořák", 40);
        AddRow("003", "Svoboda", 50);
        // Appending leaves the cursor on the last row; tests expect to start on row 001 in browse
        // state.
        Ds.First();
    }
    void AddRow(const char* indx, const QString& name, int age)
    {
        Ds.Append();
        Ds.FieldByName("Indx").SetAsString(indx);
        Ds.FieldByName("Jmeno").SetAsString(name);
        Ds.FieldByName("Vek").SetAsInteger(age);
        Ds.Post();
    }
};

TEST_F(MemFixture, NavigationAndBofEof)
{
    EXPECT_EQ(Ds.RecordCount(), 3);
    EXPECT_TRUE(Ds.Bof());
    EXPECT_EQ(Ds.FieldByName("indx").AsString(), "001");
    Ds.Prior();
    EXPECT_TRUE(Ds.Bof());
    // From the first of three rows only two steps are possible. MoveBy returns the distance really
    // moved and sets Eof because it was asked to go further.
    EXPECT_EQ(Ds.MoveBy(5), 2);
    EXPECT_TRUE(Ds.Eof());
    EXPECT_EQ(Ds.FieldByName("INDX").AsString(), "003");
    int n = 0;
    // Eof becomes true only when Next fails to move past the last row, so the loop also visits row
    // 003 and counts three.
    for (Ds.First(); !Ds.Eof(); Ds.Next()) ++n;
    EXPECT_EQ(n, 3);
    // FindField answers an unknown name with null, while FieldByName throws, so its result can be
    // used without a check.
    EXPECT_EQ(Ds.FindField("nothing"), nullptr);
    EXPECT_THROW(Ds.FieldByName("nothing"), EDatabaseError);
}

TEST_F(MemFixture, EventOrderOfInsertPostEditCancelDelete)
{
    Recorder r;
    r.Hook(Ds);
    Ds.Insert();
    // OnNewRecord fires between the two insert events, so defaults set there are in place when
    // AfterInsert runs. The scroll is reported last.
    EXPECT_EQ(r.Take(), "BeforeInsert,OnNewRecord,AfterInsert,AfterScroll");
    EXPECT_EQ(Ds.State(), dsInsert);
    Ds.FieldByName("Indx").SetAsString("004");
    EXPECT_TRUE(Ds.Modified());
    Ds.Post();
    EXPECT_EQ(r.Take(), "BeforePost,AfterPost");
    Ds.Edit();
    EXPECT_EQ(r.Take(), "BeforeEdit,AfterEdit");
    Ds.Cancel();
    EXPECT_EQ(r.Take(), "BeforeCancel,AfterCancel");
    // The row deleted is the one just posted as 004. The delete also reports a scroll, since the
    // cursor comes to stand on another row.
    Ds.Delete();
    EXPECT_EQ(r.Take(), "BeforeDelete,AfterDelete,AfterScroll");
    Ds.Close();
    EXPECT_EQ(r.Take(), "BeforeClose,AfterClose");
    Ds.Open();
    EXPECT_EQ(r.Take(), "BeforeOpen,AfterOpen,AfterScroll");
}

TEST_F(MemFixture, MovingOffPostsWhenModifiedElseCancels)
{
    Recorder r;
    // Edit is called before Hook so that its own events stay out of the first comparison.
    Ds.Edit();
    r.Hook(Ds);
    Ds.Next(); // unmodified: cancelled
    EXPECT_EQ(r.Take(), "BeforeCancel,AfterCancel,AfterScroll");
    Ds.Edit();
    Ds.FieldByName("Jmeno").SetAsString("Nový");
    // Drops the events of the Edit above, leaving only those caused by the move.
    r.Take();
    Ds.Next();
    EXPECT_EQ(r.Take(), "BeforePost,AfterPost,AfterScroll");
    // The first Next went to row 002, which was edited; the second posted it and went to 003.
    // Prior therefore returns to the changed row.
    Ds.Prior();
    EXPECT_EQ(Ds.FieldByName("Jmeno").AsString(), "Nový");
    // an insert left untouched disappears
    Ds.Insert();
    Ds.First();
    EXPECT_EQ(Ds.RecordCount(), 3);
}

TEST_F(MemFixture, FailingBeforePostKeepsEditAndValues)
{
    // A throw before the post stores nothing. The set stays in edit with the typed values, so the
    // user can correct them and post again, as the test does once the handler is cleared.
    Ds.BeforePost = [](TDataSet&) { throw Exception("odmítnuto"); };
    Ds.Edit();
    Ds.FieldByName("Jmeno").SetAsString("Změna");
    EXPECT_THROW(Ds.Post(), Exception);
    EXPECT_EQ(Ds.State(), dsEdit);
    EXPECT_EQ(Ds.FieldByName("Jmeno").AsString(), "Změna");
    EXPECT_TRUE(Ds.Modified());
    Ds.BeforePost = nullptr;
    Ds.Post();
    EXPECT_EQ(Ds.FieldByName("Jmeno").AsString(), "Změna");
}

TEST_F(MemFixture, ErrorsInBeforeEventsLeaveStateAfterEventsPassOn)
{
    // Abort raises EAbort. A throw in a Before event stops the operation while the set is still
    // unchanged and in browse state.
    Ds.BeforeInsert = [](TDataSet&) { Abort(); };
    EXPECT_THROW(Ds.Insert(), EAbort);
    EXPECT_EQ(Ds.State(), dsBrowse);
    Ds.BeforeInsert = nullptr;
    Ds.BeforeEdit = [](TDataSet&) { throw EDatabaseError("x"); };
    EXPECT_THROW(Ds.Edit(), EDatabaseError);
    EXPECT_EQ(Ds.State(), dsBrowse);
    Ds.BeforeDelete = [](TDataSet&) { throw EDatabaseError("x"); };
    EXPECT_THROW(Ds.Delete(), EDatabaseError);
    EXPECT_EQ(Ds.RecordCount(), 3);
    Ds.BeforeDelete = nullptr;
    Ds.AfterDelete = [](TDataSet&) { throw EDatabaseError("after"); };
    EXPECT_THROW(Ds.Delete(), EDatabaseError);
    EXPECT_EQ(Ds.RecordCount(), 2); // the change happened
    // The failure comes when the new row is already being prepared. The set must drop it and
    // return to browse, not remain in a half-started insert.
    Ds.OnNewRecord = [](TDataSet&) { throw EDatabaseError("new"); };
    EXPECT_THROW(Ds.Append(), EDatabaseError);
    EXPECT_EQ(Ds.State(), dsBrowse);
}

// A set whose after-post step fails once, as a table's release of its row lock may.
class TAfterPostFails : public TMemoryDataSet {
public:
    using TMemoryDataSet::TMemoryDataSet;
    bool Fail = false;

protected:
    // Runs when the row is already stored, so an error here must not undo the post or leave the
    // set editing.
    void InternalAfterPost(const TRecord&) override
    {
        // The flag is cleared before the throw, so only one post fails this way. An error from the
        // second Post in the test therefore has another cause: nothing is being edited.
        if (std::exchange(Fail, false)) throw EDatabaseError("po uložení");
    }
};

TEST(DataSetPost, AFailingAfterPostStepLeavesTheRowOnceAndTheSetBrowsing)
{
    for (const bool inserting : {true, false}) {
        SCOPED_TRACE(inserting ? "insert" : "edit");
        TAfterPostFails ds(nullptr, "Lide");
        ds.AddFields({StringField("Indx", 5, true), StringField("Jmeno", 20)});
        ds.Open();
        for (const char* indx : {"001", "002"}) {
            ds.Append();
            ds.FieldByName("Indx").SetAsString(indx);
            ds.Post();
        }
        ds.First();
        if (inserting) {
            ds.Append();
            ds.FieldByName("Indx").SetAsString("003");
        } else {
            ds.Edit();
        }
        ds.FieldByName("Jmeno").SetAsString("Nový");
        // Set only now, because the posts that filled the set above must succeed.
        ds.Fail = true;
        EXPECT_THROW(ds.Post(), EDatabaseError);
        EXPECT_EQ(ds.State(), dsBrowse);
        EXPECT_FALSE(ds.Modified());
        EXPECT_EQ(ds.FieldByName("Jmeno").AsString(), "Nový"); // on the row it stored
        EXPECT_THROW(ds.Post(), EDatabaseError);                 // nothing left to post
        // The full list of rows shows a row stored twice or lost, which the current record alone
        // would not. An insert must give three rows and an edit two.
        QStringList rows;
        for (ds.First(); !ds.Eof(); ds.Next())
            rows << ds.FieldByName("Indx").AsString() + "|" + ds.FieldByName("Jmeno").AsString();
        EXPECT_EQ(rows, inserting ? QStringList({"001|", "002|", "003|Nový"}) : QStringList({"001|Nový", "002|"}));
    }
}

// A set whose reading of its rows fails after the rows it had went, as a table's reading from
// a server that stops answering does.
class TRefreshFails : public TMemoryDataSet {
public:
    using TMemoryDataSet::TMemoryDataSet;
    int Keep = -1; // rows the failed read leaves; -1: the read does not fail

protected:
    // Imitates a read that breaks off: the old rows go, Keep copies of the first one arrive, then
    // the error is thrown. With a negative Keep it returns at once and leaves the rows alone.
    void InternalRefresh() override
    {
        if (Keep < 0) return;
        // The values must be taken before the clear destroys the row they come from. At least one
        // row has to exist when Keep is zero or more.
        TValues first = Records().Values(Records()[0]);
        Records().clear();
        for (int i = 0; i < Keep; ++i) {
            TRecord r = MakeRecord();
            r.Values = first;
            Records().push_back(r);
        }
        throw EDatabaseError("spojení ztraceno");
    }
};

TEST(DataSetRefresh, AFailedReadLeavesTheViewOnTheRowsItLeft)
{
    // Zero leaves no row to stand on; one leaves a single row while the cursor was on the third.
    // In both cases the old position no longer exists.
    for (const int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        TRefreshFails ds(nullptr, "Lide");
        ds.AddFields({StringField("Indx", 5, true)});
        ds.Open();
        for (const char* indx : {"001", "002", "003"}) {
            ds.Append();
            ds.FieldByName("Indx").SetAsString(indx);
            ds.Post();
        }
        ds.Keep = keep;
        EXPECT_THROW(ds.Refresh(), EDatabaseError);
        EXPECT_EQ(ds.RecordCount(), keep);
        // Without rows there is nothing to mark, so the bookmark is empty and, on the next line,
        // the field reads as empty text instead of failing.
        EXPECT_EQ(ds.GetBookmark().isEmpty(), keep == 0);
        EXPECT_EQ(ds.FieldByName("Indx").AsString(), keep ? "001" : "");
        ds.Keep = -1;
        ds.Refresh(); // the set reads on as before
        // This refresh succeeds without touching the rows, so the count is still what the failed
        // read left.
        EXPECT_EQ(ds.RecordCount(), keep);
        ds.Append();
        ds.FieldByName("Indx").SetAsString("004");
        ds.Post();
        EXPECT_EQ(ds.RecordCount(), keep + 1);
    }
}

TEST_F(MemFixture, RequiredDeleteOfEmptyAndNotEditing)
{
    EXPECT_THROW(Ds.FieldByName("Jmeno").SetAsString("x"), EDatabaseError); // browse
    Ds.Append();
    Ds.FieldByName("Jmeno").SetAsString("Bez klíče");
    // Post refuses the row because the required Indx was never set. The insert stays open after
    // that, hence the Cancel below.
    try { Ds.Post(); FAIL(); } catch (const EDatabaseError& e) { EXPECT_EQ(e.Message(), "Pole Indx musí mít hodnotu"); }
    Ds.Cancel();
    TMemoryDataSet empty;
    empty.AddField(TFieldType::Integer, "A");
    empty.Open();
    try { empty.Delete(); FAIL(); } catch (const EDatabaseError& e) { EXPECT_EQ(e.Message(), QString::fromUtf8(DbText::EmptyDataSet)); }
    // This set has fields but was never opened, and moving in it is an error.
    TMemoryDataSet closed;
    closed.AddField(TFieldType::Integer, "A");
    EXPECT_THROW(closed.First(), EDatabaseError);
}

TEST_F(MemFixture, FilterTextAndEventRespectRecordCount)
{
    // The star matches the rest of a text, and letter case counts by default, so 'Dvo*' finds one
    // row and 'dvo*' none. Aktivni is null in the three rows, and null does not equal False, so
    // that filter finds nothing. The filter True keeps the three rows.
    struct Case { const char* Filter; int Count; };
    const Case cases[] = {
        {"Jmeno = 'Dvo*'", 1}, {"(Vek = 40) and (Indx = '002')", 1}, {"(Vek = 40) and (Indx = '001')", 0},
        {"Vek > 30 or Indx = '001'", 3}, {"not (Vek >= 40)", 1}, {"Aktivni = False", 0}, {"True", 3},
        {"Jmeno = 'dvo*'", 0},
    };
    for (const Case& c : cases) {
        Ds.SetFilter(c.Filter);
        Ds.SetFiltered(true);
        EXPECT_EQ(Ds.RecordCount(), c.Count) << c.Filter;
        Ds.SetFiltered(false);
    }
    Ds.FilterOptions = foCaseInsensitive;
    Ds.SetFilter("Jmeno = 'dvo*'");
    Ds.SetFiltered(true);
    EXPECT_EQ(Ds.RecordCount(), 1);
    // The text filter is emptied so that only the event decides. It rejects age 30 and leaves the
    // rows with 40 and 50.
    Ds.SetFilter("");
    Ds.OnFilterRecord = [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("Vek").AsInteger() != 30; };
    Ds.SetFiltered(false);
    Ds.SetFiltered(true);
    EXPECT_EQ(Ds.RecordCount(), 2);
    // A malformed filter is reported when it is set, not later when rows are tested.
    EXPECT_THROW(Ds.SetFilter("Vek = = 3"), EDatabaseError);
}

TEST_F(MemFixture, FieldTextNullAndEvents)
{
    Ds.Edit();
    TField& vek = Ds.FieldByName("Vek");
    // Empty text clears a number field to null, while text that is not a number is an error.
    vek.SetAsString("");
    EXPECT_TRUE(vek.IsNull());
    EXPECT_THROW(vek.SetAsString("abc"), EDatabaseError);
    TField& akt = Ds.FieldByName("Aktivni");
    akt.SetAsBoolean(true);
    EXPECT_EQ(akt.AsString(), "T");
    akt.SetAsString("F");
    EXPECT_FALSE(akt.AsBoolean());
    Ds.FieldByName("Indx").SetAsString("123456789");
    EXPECT_EQ(Ds.FieldByName("Indx").AsString(), "12345"); // cut to the size
    // A NUL would cut the stored text after it: refused, the value kept.
    TField& jmeno = Ds.FieldByName("Jmeno");
    try {
        jmeno.SetAsString(QString("Nov") + QChar(0) + "ák");
        ADD_FAILURE() << "a NUL character was taken";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith("Pole Jmeno obsahuje nepřípustný znak s kódem 0")) << e.Message().toStdString();
    }
    EXPECT_EQ(jmeno.AsString(), "Novák");
    {   // a memo alike
        // A memo field has no declared size here, so its text is checked separately from that of a
        // string field.
        TMemoryDataSet notes{nullptr, "Poznamky"};
        notes.AddFields({MemoField("Text")});
        notes.Open();
        notes.Append();
        TField& text = notes.FieldByName("Text");
        text.SetAsString("bez poznámky");
        try {
            text.SetAsString(QString("před") + QChar(0) + "po");
            ADD_FAILURE() << "a NUL character was taken by a memo";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().startsWith("Pole Text obsahuje nepřípustný znak s kódem 0")) << e.Message().toStdString();
        }
        EXPECT_EQ(text.AsString(), "bez poznámky");
    }
    vek.MinValue = 0;
    vek.MaxValue = 150;
    EXPECT_THROW(vek.SetAsInteger(200), EDatabaseError);
    QString seen;
    // The validator already reads the new value through the field. If it throws, the old value
    // comes back: 13 is refused and 12 stays.
    vek.OnValidate = [&](TField& f) { seen = f.AsString(); if (f.AsInteger() == 13) throw EDatabaseError("nešťastné"); };
    int changes = 0;
    // Counts accepted changes only, so it stands at one after 12 was taken and 13 refused.
    vek.OnChange = [&](TField&) { ++changes; };
    vek.SetAsInteger(12);
    EXPECT_EQ(seen, "12");
    EXPECT_THROW(vek.SetAsInteger(13), EDatabaseError);
    EXPECT_EQ(vek.AsInteger(), 12);
    EXPECT_EQ(changes, 1);
    // The flag separates the two readings: DisplayText passes true and gets the unit, Text passes
    // false and gets the bare value for editing.
    vek.OnGetText = [](TField& f, QString& t, bool display) { t = display ? f.AsString() + " let" : f.AsString(); };
    EXPECT_EQ(vek.DisplayText(), "12 let");
    EXPECT_EQ(vek.Text(), "12");
    // Text entered through SetText goes to this handler, which sets the value itself: 7 is doubled
    // to 14. The inner SetAsInteger still has to pass the range and the validator.
    vek.OnSetText = [](TField& f, const QString& t) { f.SetAsInteger(t.toInt() * 2); };
    vek.SetText("7");
    EXPECT_EQ(vek.AsInteger(), 14);
    Ds.FieldByName("Datum").SetAsString("3.2.2004");
    EXPECT_EQ(Ds.FieldByName("Datum").AsDate(), QDate(2004, 2, 3));
    EXPECT_EQ(Ds.FieldByName("Datum").AsString(), "03.02.2004");
    Ds.FieldByName("Datum").DisplayFormat = "d.m.yy";
    EXPECT_EQ(Ds.FieldByName("Datum").DisplayText(), "3.2.04");
    TField& c = Ds.FieldByName("Castka");
    c.SetAsString("1234,5");
    c.DisplayFormat = "#,##0.00 Kč";
    // Thousands are parted by a no-break space in the display text. AsString keeps the plain form
    // without grouping or padding.
    EXPECT_EQ(c.DisplayText(), QString("1") + QChar(0x00A0) + "234,50 Kč");
    EXPECT_EQ(c.AsString(), "1234,5");
}

TEST(CurrencyField, SumsAreExact)
{
    TMemoryDataSet ds;
    ds.AddField(TFieldType::Currency, "Cena");
    ds.Open();
    for (const char* v : {"0,1", "0,2"}) { ds.Append(); ds.FieldByName("Cena").SetAsString(v); ds.Post(); }
    Currency sum;
    for (ds.First(); !ds.Eof(); ds.Next()) sum += ds.FieldByName("Cena").AsCurrency();
    EXPECT_EQ(sum, Currency::FromRaw(3000));
    // The loop ended at Eof with the cursor still on the last row, so this edits the second
    // record.
    ds.Edit();
    ds.FieldByName("Cena").SetAsString("0,00005"); // tie -> even
    EXPECT_EQ(ds.FieldByName("Cena").AsCurrency().ToRaw(), 0);
    ds.FieldByName("Cena").SetAsString("0,00015");
    EXPECT_EQ(ds.FieldByName("Cena").AsCurrency().ToRaw(), 2);
    const QString nb(QChar(0x00A0));
    struct Case { const char* In; QString Shown; };
    // Two decimals are shown with ties going to even: 1234,565 ends in 56 and 1234567,575 in 58.
    // An amount that rounds to zero loses its minus sign, and 999,995 carries into a new thousands
    // group.
    for (const Case& c : {Case{"-1234,565", "-1" + nb + "234,56"}, {"1234567,575", "1" + nb + "234" + nb + "567,58"},
                          {"-0,004", "0,00"}, {"0", "0,00"}, {"999,99", "999,99"}, {"999,995", "1" + nb + "000,00"},
                          {"-100000", "-100" + nb + "000,00"}, {"0,07", "0,07"}}) {
        ds.FieldByName("Cena").SetAsString(c.In);
        EXPECT_EQ(ds.FieldByName("Cena").DisplayText(), c.Shown) << c.In;
    }
}

TEST(FieldText, DatesAndIntegersShowAsQtWritesThem)
{
    TMemoryDataSet ds;
    ds.AddFields({DateField("Datum"), IntegerField("Cislo")});
    ds.Open();
    ds.Append();
    TField& date = ds.FieldByName("Datum");
    TField& number = ds.FieldByName("Cislo");
    // days across the whole range of four-digit years, the turns of centuries and leap days
    std::vector<QDate> dates;
    // A step of 997 days gives about 3,660 dates spread over different days, months and years,
    // without trying the whole range day by day.
    for (qint64 jd = QDate(1, 1, 1).toJulianDay(); jd <= QDate(9999, 12, 31).toJulianDay(); jd += 997)
        dates.push_back(QDate::fromJulianDay(jd));
    for (const QDate& d : {QDate(1, 1, 1), QDate(9999, 12, 31), QDate(1600, 2, 29), QDate(1700, 3, 1), QDate(1900, 2, 28),
                           QDate(1900, 3, 1), QDate(2000, 2, 29), QDate(2004, 12, 31), QDate(2100, 3, 1)})
        dates.push_back(d);
    for (const QDate& d : dates) {
        date.SetValue(d);
        // An ASSERT stops at the first wrong date instead of reporting thousands of them.
        ASSERT_EQ(date.DisplayText(), d.toString(u"dd.MM.yyyy")) << d.toJulianDay();
    }
    date.SetValue(QDate(-44, 3, 15)); // outside four-digit years Qt writes it
    EXPECT_EQ(date.DisplayText(), QDate(-44, 3, 15).toString(u"dd.MM.yyyy"));
    // The list has signs, changes in the number of digits and both 64-bit limits. The minimum is
    // the awkward one, as its positive counterpart does not fit the type.
    for (qint64 n : {qint64(0), qint64(7), qint64(-7), qint64(10), qint64(99), qint64(100), qint64(-1000), qint64(123456789),
                     std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}) {
        number.SetValue(n);
        EXPECT_EQ(number.DisplayText(), QString::number(n));
    }
}

TEST(CurrencyField, ValueOutOfRangeIsRefusedAndTheOldValueKept)
{
    TMemoryDataSet ds;
    ds.AddField(TFieldType::Currency, "Cena");
    ds.Open();
    ds.Append();
    ds.FieldByName("Cena").SetAsString("12,5");
    EXPECT_THROW(ds.FieldByName("Cena").SetAsFloat(1e20), ECurrencyError);
    EXPECT_THROW(ds.FieldByName("Cena").SetAsFloat(-1e20), ECurrencyError);
    // Raw 125000 is 12.5, the value set before the two refused ones.
    EXPECT_EQ(ds.FieldByName("Cena").AsCurrency(), Currency::FromRaw(125000));
}

TEST_F(MemFixture, CalculatedAndLookupFields)
{
    // Declared before the set that looks into it, so it is destroyed after it; the lookup field is
    // given a pointer to this set.
    TMemoryDataSet codes(nullptr, "Kody");
    codes.AddFields({IntegerField("Kod"), StringField("Nazev", 20)});
    codes.Open();
    for (int i : {30, 40}) { codes.Append(); codes.FieldByName("Kod").SetAsInteger(i); codes.FieldByName("Nazev").SetAsString(QString("N%1").arg(i)); codes.Post(); }
    TMemoryDataSet ds;
    ds.AddFields({IntegerField("Vek")});
    ds.AddCalcField(TFieldType::Integer, "Dvojnasobek");
    // The lookup takes Vek from this set, finds the row of codes with the same Kod and shows its
    // Nazev, so 40 gives N40.
    ds.AddLookupField(TFieldType::String, "Nazev", 20, &codes, "Vek", "Kod", "Nazev");
    int calcs = 0;
    ds.OnCalcFields = [&](TDataSet& d) { ++calcs; d.FieldByName("Dvojnasobek").SetAsInteger(d.FieldByName("Vek").AsInteger() * 2); };
    ds.Open();
    ds.Append();
    ds.FieldByName("Vek").SetAsInteger(40);
    // Calculated and lookup values follow the typed key while the row is still being inserted,
    // before Post.
    EXPECT_EQ(ds.FieldByName("Dvojnasobek").AsInteger(), 80);
    EXPECT_EQ(ds.FieldByName("Nazev").AsString(), "N40");
    ds.FieldByName("Nazev").SetAsString("N30"); // choosing the lookup sets the key
    EXPECT_EQ(ds.FieldByName("Vek").AsInteger(), 30);
    ds.Post();
    EXPECT_GT(calcs, 0);
    EXPECT_TRUE(ds.Locate("Nazev", "N30"));
    EXPECT_EQ(codes.Lookup("Kod", 40, "Nazev").toString(), "N40");
    // No row has the code 99, so the result is an invalid QVariant, which can be told from a found
    // value.
    EXPECT_FALSE(codes.Lookup("Kod", 99, "Nazev").isValid());
}

TEST_F(MemFixture, LookupOnTwoKeyFields)
{
    // Rates by aircraft and kind: only both fields together find the row.
    TMemoryDataSet rates(nullptr, "Sazby");
    rates.AddFields({StringField("Letadlo", 5), StringField("Druh", 1), CurrencyField("Cena")});
    rates.Open();
    // OKA12 occurs with two kinds and M with two aircraft, so matching on one field alone would
    // return a wrong price for some of the cases.
    const std::tuple<const char*, const char*, int> rows[] = {{"OKA12", "M", 100}, {"OKA12", "V", 150}, {"OKB34", "M", 200}};
    for (const auto& [plane, kind, price] : rows) {
        rates.Append();
        rates.FieldByName("Letadlo").SetAsString(plane);
        rates.FieldByName("Druh").SetAsString(kind);
        rates.FieldByName("Cena").SetAsInteger(price);
        rates.Post();
    }
    TMemoryDataSet flights;
    flights.AddFields({StringField("Imatr", 5), StringField("Typ", 1)});
    flights.AddLookupField(TFieldType::Currency, "Cena", 0, &rates, "Imatr;Typ", "Letadlo;Druh", "Cena");
    flights.Open();
    struct Case { const char* Plane; const char* Kind; QString Price; };
    // OKB34 and V both occur in the rates, but not together, so the price is empty. The cases are
    // not in the order of the rates, so matching by position would show.
    const Case cases[] = {{"OKA12", "V", "150"}, {"OKB34", "M", "200"}, {"OKA12", "M", "100"}, {"OKB34", "V", ""}, {"", "M", ""}};
    for (const Case& c : cases) {
        flights.Append();
        flights.FieldByName("Imatr").SetAsString(c.Plane);
        flights.FieldByName("Typ").SetAsString(c.Kind);
        EXPECT_EQ(flights.FieldByName("Cena").AsString(), c.Price) << c.Plane << c.Kind << " in insert";
        flights.Post();
        EXPECT_EQ(flights.FieldByName("Cena").AsString(), c.Price) << c.Plane << c.Kind << " posted";
    }
    flights.First();
    // The index counts from zero, so 1 is the second flight, OKB34 with M. While the scope lives,
    // fields read from that row although the cursor was put on the first, and the lookup must
    // follow.
    TDataSet::RowScope second(flights, 1);
    EXPECT_EQ(flights.FieldByName("Cena").AsString(), "200") << "another row read by a grid";
}

TEST_F(MemFixture, BookmarksLocateAndRefresh)
{
    Ds.Next();
    const TBookmark bm = Ds.GetBookmark();
    Ds.Last();
    Ds.Refresh();
    Ds.GotoBookmark(bm);
    EXPECT_EQ(Ds.FieldByName("Indx").AsString(), "002");
    // Partial key with case ignored lets "svob" find the name that starts with it, while the age
    // must match as well. Without the options the same text finds nothing.
    EXPECT_TRUE(Ds.Locate("Jmeno;Vek", QVariantList{"svob", 50}, loCaseInsensitive | loPartialKey));
    EXPECT_EQ(Ds.RecNo(), 3);
    EXPECT_FALSE(Ds.Locate("Jmeno", "svob"));
    TBookmarkList sel(&Ds);
    sel.SetCurrentRowSelected(true);
    Ds.First();
    sel.SetCurrentRowSelected(true);
    EXPECT_EQ(sel.Count(), 2);
    Ds.Delete();
    // Rows 003 and 001 were marked and 001 has been deleted. Refresh drops marks whose row is gone
    // and returns true because it dropped one.
    EXPECT_TRUE(sel.Refresh());
    EXPECT_EQ(sel.Count(), 1);
}

// Bookmarks are looked up by hash: values equal as QVariants find each other whatever their
// numeric type, and nothing else does; marks keep their order through a refresh.
TEST(BookmarkHash, EqualValuesHashAlikeAndTheListKeepsItsOrder)
{
    const QDateTime at(QDate(2026, 5, 1), QTime(10, 30));
    struct Same { TBookmark A, B; };
    // The pairs differ in numeric type, or in time zone for the same instant, yet compare equal.
    // If their hashes differed, a list would miss a mark it holds.
    for (const Same& c : {Same{{1}, {qlonglong(1)}}, Same{{2}, {2.0}}, Same{{qulonglong(7)}, {7u}},
                          Same{{QVariant()}, {QVariant()}}, Same{{"Čáp", QDate(2026, 1, 2)}, {"Čáp", QDate(2026, 1, 2)}},
                          Same{{at}, {at.toUTC()}}}) {
        ASSERT_EQ(c.A, c.B);
        EXPECT_EQ(TBookmarkHash()(c.A), TBookmarkHash()(c.B)) << c.A.first().toString().toStdString();
        TBookmarkList l;
        l.Select(c.A, true);
        EXPECT_TRUE(l.Find(c.B));
        // Selecting the equal value again must not add a second mark, and deselecting through it
        // must remove the first.
        l.Select(c.B, true);
        EXPECT_EQ(l.Count(), 1);
        l.Select(c.B, false);
        EXPECT_FALSE(l.Find(c.A));
        EXPECT_EQ(l.Count(), 0);
    }
    TBookmarkList l;
    l.Select({"1"}, true);
    EXPECT_FALSE(l.Find({QVariant(2)}));
    // A longer key with the same beginning is a different bookmark.
    EXPECT_FALSE(l.Find({"1", 1}));
    EXPECT_FALSE(l.Find({QDate(2026, 1, 2)}));
}

TEST_F(MemFixture, MarkedRowsKeepTheirOrderAndLeaveWithTheirRows)
{
    AddRow("004", "Černý", 60);
    AddRow("005", "Dušek", 70);
    TBookmarkList sel(&Ds);
    // The rows are marked out of table order on purpose, so the list later shows whether it keeps
    // the order of marking.
    for (int row : {4, 1, 3}) {
        Ds.SetRecNo(row);
        sel.SetCurrentRowSelected(true);
    }
    Ds.SetRecNo(1);
    EXPECT_TRUE(sel.CurrentRowSelected());
    Ds.Delete();
    EXPECT_TRUE(sel.Refresh());
    // The first Refresh already removed the mark of the deleted row, so the second has nothing to
    // change and returns false.
    EXPECT_FALSE(sel.Refresh());
    QStringList order;
    for (const TBookmark& b : sel.List()) {
        Ds.GotoBookmark(b);
        order << Ds.FieldByName("Indx").AsString();
    }
    EXPECT_EQ(order, QStringList({"004", "003"}));
    // Deletes the marked rows from the set as well as the marks: of the four rows left, 003 and
    // 004 go and two remain.
    sel.Delete();
    EXPECT_EQ(sel.Count(), 0);
    EXPECT_EQ(Ds.RecordCount(), 2);
}

// A control counting what it is told.
struct CountingLink : TDataLink {
    // The three counters tell apart a general change, a plain move of the cursor and the request
    // to hand over edited data.
    int Changes = 0, Scrolls = 0, Updates = 0;
    void DataSetChanged() override { ++Changes; }
    void DataSetScrolled() override { ++Scrolls; }
    void UpdateData() override { ++Updates; }
};

TEST_F(MemFixture, DisableControlsNestsAndLinksGetOneChangeAtTheEnd)
{
    TDataSource src(nullptr, &Ds);
    CountingLink link;
    link.SetDataSource(&src);
    EXPECT_TRUE(link.Active());
    Ds.DisableControls();
    // Disabling is counted, so two calls need two EnableControls. The first one below must not yet
    // notify the link.
    Ds.DisableControls();
    Ds.Next();
    Ds.Next();
    Ds.EnableControls();
    EXPECT_EQ(link.Scrolls + link.Changes, 0);
    Ds.EnableControls();
    // The two moves made while disabled reach the link as one general change, not as two scrolls.
    EXPECT_EQ(link.Changes, 1);
    Ds.Prior();
    EXPECT_EQ(link.Scrolls, 1);
    Ds.Edit();
    Ds.Post();
    // Post asks linked controls for their data before it stores the row, and here it does so once.
    EXPECT_EQ(link.Updates, 1);
}

TEST_F(MemFixture, FieldLinkUpdateRecordPullsValue)
{
    TDataSource src(nullptr, &Ds);
    TFieldDataLink link;
    QString shown;
    QString typed;
    // The field can be null, as it is until a field name has been set on the link, so the handler
    // checks it before reading.
    link.OnDataChange = [&] { shown = link.Field() ? link.Field()->DisplayText() : QString(); };
    link.OnUpdateData = [&] { link.Field()->SetAsString(typed); };
    link.SetDataSource(&src);
    // Setting the name finds the field and reports its data at once, so the text is shown without
    // moving the cursor.
    link.SetFieldName("Jmeno");
    EXPECT_EQ(shown, "Novák");
    ASSERT_TRUE(link.Edit());
    typed = "Upraveno";
    // Marks the control's text as changed. Post then calls OnUpdateData, which puts the typed text
    // into the field before the row is stored.
    link.Modified();
    Ds.Post();
    EXPECT_EQ(Ds.FieldByName("Jmeno").AsString(), "Upraveno");
    Ds.Next();
    EXPECT_EQ(shown, "Dvořák");
}

} // namespace
