/*
 * Checks the masked date and time editors and the lookup editor, mostly by sending real key
 * presses and reading the text that results. Mask translation and date completion are plain
 * functions tested from tables of input and output. The editor tests then show how the widgets use
 * a default date, shift typed digits and complete text from a code table. The lookup tests extend
 * a shared fixture with a small code table and bind the editor to it by name.
 */
#include "Fixture.h"
#include "core/WorkingDate.h"
#include "framework/EditControls.h"
#include "platform/ui/DBControls.h"

#include <QTest>

namespace {

TEST(EditMask, TranslatedToQtNotation)
{
    // The input has three parts split by semicolons: mask, a flag that is dropped, and the blank
    // character. The digit codes swap meaning between the notations, so "99:99;1;_" becomes
    // "00:00;_" and "000" becomes "999"; replacing them one after the other would turn some back.
    const std::pair<const char*, const char*> cases[] = {
        {"!99/99/9999;1; ", "00.00.0000; "},   // optional digits, the date separator
        {"!99:99;1;_", "00:00;_"},
        {"!99999:99;1;_", "00000:00;_"},
        {"000;1;_", "999;_"},                  // required digits
        {"90\\.90\\.0000;1; ", "09\\.09\\.9999; "},
        {"#9;0;_", "#0;_"},                    // digit or sign
        {">LL<ll;0;_", ">AA<aa;_"},
        {"<>AaCc;1;*", "!NnXx;*"},
        {"DN-0;1;_", "\\D\\N-9;_"},           // letters that are Qt's own codes stay literal
        {"", ""},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(QtInputMask(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(EditDate, CompletionFromTheDefaultDate)
{
    // Missing parts come from this date: "5" takes month 3 and year 2004. Short years take its
    // century, so "5.4.98" is 2098, not 1998. A mask with only blanks stays empty rather than
    // becoming the default date.
    const QDate def(2004, 3, 15);
    const std::pair<const char*, const char*> cases[] = {
        {"5", "05.03.2004"}, {"5.", "05.03.2004"}, {"5.4", "05.04.2004"}, {"5.4.3", "05.04.2003"},
        {"5.4.98", "05.04.2098"}, {"5.4.04", "05.04.2004"}, {"05.04.1999", "05.04.1999"},
        {"5:4:2001", "05.04.2001"}, {"5 .  .    ", "05.03.2004"}, {"  .  .    ", ""},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(CompleteDateText(QString::fromUtf8(in), def), QString::fromUtf8(out)) << in;
}

TEST(EditDate, WorkingDateCompletesAndValidates)
{
    TWorkingDate wd(QDate(2004, 3, 15));
    // A global pointer to a local object; it has to be cleared before the test returns.
    WorkingDate = &wd;
    TEditDate e;
    EXPECT_TRUE(e.IsEmpty());
    EXPECT_EQ(e.ValueText(), "");
    QTest::keyClicks(&e, "5");
    e.CompleteText();
    EXPECT_EQ(e.displayText(), "05.03.2004");
    EXPECT_EQ(e.GetDate(), QDate(2004, 3, 5));
    e.setText("5.4.");
    e.CompleteText();
    EXPECT_EQ(e.GetDate(), QDate(2004, 4, 5));
    // The editor's own default wins over the working date: "7" now becomes 7 December 1999.
    e.SetDefaultDate(QDate(1999, 12, 1));
    e.setText("7");
    e.CompleteText();
    EXPECT_EQ(e.GetDate(), QDate(1999, 12, 7));

    e.clear();
    // An empty date is an error only when Required is set; the checks below separate a missing
    // value from an impossible one.
    EXPECT_NO_THROW(e.Validate());
    e.Required = true;
    try { e.Validate(); FAIL(); } catch (const EInvalidDateValue& x) { EXPECT_EQ(x.Message(), "Hodnota data je vyžadována"); }
    e.setText("31.02.2004");
    try { e.Validate(); FAIL(); } catch (const EInvalidDateValue& x) { EXPECT_EQ(x.Message(), "Chybná hodnota data 31.02.2004"); }
    WorkingDate = nullptr;
}

TEST(EditTime, HoursAndMinutes)
{
    TEditTime t;
    // The long form has five places for hours and the short form two. Blank text gives -1 minutes,
    // since 0 is a valid time.
    EXPECT_EQ(t.MaskedText(), "     :  ");
    EXPECT_FALSE(t.HasValue());
    EXPECT_EQ(t.Minutes(), -1);
    t.SetMinutes(75);
    EXPECT_EQ(t.MaskedText(), "    1:15");
    EXPECT_EQ(t.Minutes(), 75);

    // Typing on the hours' last place shifts the hours left.
    t.setCursorPosition(4);
    QTest::keyClick(&t, '2');
    EXPECT_EQ(t.MaskedText(), "   12:15");
    // The typed digit stays selected and the cursor does not move on, so the next key shifts
    // again: 1, 12, 123 hours.
    EXPECT_EQ(t.selectedText(), "2");
    QTest::keyClick(&t, '3');
    EXPECT_EQ(t.Minutes(), 123 * 60 + 15);

    // An empty place is filled, and a lone "0" is replaced.
    TEditTime e;
    e.setCursorPosition(4);
    // A single 0 works as a blank place: typing 7 gives "7", not "07".
    QTest::keyClick(&e, '0');
    EXPECT_EQ(e.MaskedText(), "    0:  ");
    QTest::keyClick(&e, '7');
    EXPECT_EQ(e.MaskedText(), "    7:  ");

    TEditTime s(nullptr, ttShort);
    EXPECT_EQ(s.MaskedText(), "  :  ");
    s.SetMinutes(9 * 60 + 5);
    EXPECT_EQ(s.MaskedText(), " 9:05");
    EXPECT_EQ(s.Minutes(), 545);
}

class LookUpTest : public FilterFixture {
protected:
    TTable* Kody = nullptr;
    void SetUp() override
    {
        FilterFixture::SetUp();
        Kody = new TTable(&Module, "T_Kody", "Kody.DB");
        Kody->SetEngine(&Eng);
        Kody->SetDatabaseName("data");
        Kody->AddFields({StringField("Kod", 3, true), StringField("Nazev", 20), BooleanField("Hlavni")});
        Kody->CreateTable({"Kod"});
        Kody->Open();
        // Hlavni is left unset in every row, so no default entry exists until a test marks one.
        for (auto [k, n] : {std::pair{"1", "Letiště"}, {"2", "Let Brno"}, {"3", "Vlek"}, {"4", "Okruh"}}) {
            Kody->Append();
            Kody->FieldByName("Kod").SetAsString(k);
            Kody->FieldByName("Nazev").SetAsString(n);
            Kody->Post();
        }
    }
    // The editor opens its own table from these names, separate from Kody, so later changes made
    // through Kody are seen only after a refresh.
    void Bind(TBtnEditLookUp& e)
    {
        TEditLookUp* l = e.LookUp();
        l->LookUpEngine = &Eng;
        l->LookUpDatabaseName = "data";
        l->LookUpTableName = "Kody.DB";
        l->KeyFieldName = "Kod";
        l->LookUpFieldName = "Nazev";
    }
};

TEST_F(LookUpTest, ByKeyTextAndPrefix)
{
    TBtnEditLookUp e;
    Bind(e);
    // The arguments are key and text; the one that is given finds the row, and two empty ones
    // clear the editor.
    e.SetValue("2", {});
    EXPECT_EQ(e.Text(), "Let Brno");
    EXPECT_TRUE(e.IsValid());
    e.SetValue({}, "Vlek");
    EXPECT_EQ(e.GetKeyValue(), "3");
    try { e.SetValue({}, "Nic"); FAIL(); } catch (const TEValueNotFound& x) {
        EXPECT_EQ(x.Message(), "Hodnota Nic nenalezena ve vyhledávací tabulce");
    }
    try { e.SetValue("9", {}); FAIL(); } catch (const TEValueNotFound& x) {
        EXPECT_EQ(x.Message(), "Klíčové hodnoty 9 nebyly nalezeny v číselníku");
    }
    e.SetValue({}, {});
    EXPECT_EQ(e.Text(), "");

    // Two letters in any case complete the first entry; the tail stays selected.
    QTest::keyClicks(e.Edit(), "oK");
    EXPECT_EQ(e.Text(), "Okruh");
    EXPECT_EQ(e.Edit()->selectedText(), "ruh");
    EXPECT_EQ(e.GetKeyValue(), "4");
    e.Edit()->clear();
    // The space matters: "let" alone also fits "Letiště", and only "let " leads to "Let Brno". The
    // entry's own letter case replaces the typed one.
    QTest::keyClicks(e.Edit(), "let ");
    EXPECT_EQ(e.Text(), "Let Brno");
    EXPECT_EQ(e.GetKeyValue(), "2");
    // Removes just the selected tail and does not complete again, otherwise the user could never
    // shorten the text.
    QTest::keyClick(e.Edit(), Qt::Key_Backspace);
    EXPECT_EQ(e.Text(), "Let ");
    EXPECT_FALSE(e.IsValid());
    // Text that is not in the code list stays, and is not valid.
    e.Edit()->setText("Letadlo X");
    EXPECT_EQ(e.Text(), "Letadlo X");
    EXPECT_FALSE(e.IsValid());

    // With no default row the call reports failure and leaves the present text alone.
    EXPECT_FALSE(e.SelectDefault());
    EXPECT_EQ(e.Text(), "Letadlo X");
    Kody->Locate("Kod", "3");
    Kody->Edit();
    Kody->FieldByName("Hlavni").SetAsBoolean(true);
    Kody->Post();
    e.LookUp()->LookUpTable()->Refresh();
    EXPECT_TRUE(e.SelectDefault());
    EXPECT_EQ(e.Text(), "Vlek");
    // After a selection the lookup table stands on the chosen row, so its other fields can be
    // read.
    EXPECT_EQ(e.LookUpFieldByName("Kod").AsString(), "3");
}

TEST_F(LookUpTest, FieldRequestOnAClosedTable)
{
    // The editor is deliberately left unbound, so no table could have been opened.
    TBtnEditLookUp e;
    try { e.LookUpFieldByName("Kod"); FAIL(); } catch (const ELookUpNotOpen& x) {
        EXPECT_EQ(x.Message(), "System error: Lookup tabulka není otevřena");
    }
}

} // namespace
