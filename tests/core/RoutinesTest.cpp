/*
 * Fixes the results of the small shared routines for message texts, T/F and Ano/Ne values, dates,
 * times, money rounding, VAT and form controls. Many tests walk a table of inputs beside the
 * expected results and print the input when a row fails. Date and time texts often come half
 * filled, with blanks or underscores in the open places, as an input mask leaves them. Later tests
 * run the same rules through data set fields and bound controls. The global prompter and working
 * date are pointed at local objects and must be set back to null before those go out of scope.
 */
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/WorkingDate.h"
#include "core/u_Time.h"
#include "platform/Exception.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Prompter.h"
#include "tests/support/RecordingPrompter.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// Amounts are written as text so that a value such as 12.345 does not pass through a double, where
// an exact middle could shift and round the other way. A text that does not parse fails the test
// but does not stop it.
Currency Money(const char* text)
{
    Currency c;
    EXPECT_TRUE(Currency::TryParse(text, c)) << text;
    return c;
}

// Returns a marker when nothing was raised, so a missing exception fails the comparison of
// messages. Exceptions of other types are not caught here.
QString MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "<no error>";
}

TEST(Format, FillsPlaceholdersInOrder)
{
    EXPECT_EQ(Format(SDataVersionMismatch, "2.1", "1.0"),
              "Verze centrálních dat nesouhlasí s verzí aplikace. Verze aplikace je 2.1. Verze dat je 1.0. "
              "Použijte prosím UPDATE pro Volarion");
    // The first argument may fill one placeholder only; if it were used for both, "2" would be
    // counted twice.
    EXPECT_EQ(Format(SBackupFewerPeriods, 2, 3).count("2"), 1);
    EXPECT_EQ(Format(SOpenPeriodNumber, 7), "Otevřené období: 7");
    // Placeholders of the %1 kind are not touched, so such a text can still be filled later with
    // QString::arg.
    EXPECT_EQ(Format(SValueRange), "Hodnota musí být v rozmezí %1 až %2"); // left to its user
    // A doubled percent sign becomes a single one and uses up no argument.
    EXPECT_EQ(Format("100%% %s", "x"), "100% x");
    EXPECT_EQ(Format(SFieldValueRequired, QString(STermNameCaption)), "Hodnota pole \"Popis období\" je vyžadována");
    EXPECT_TRUE(QString(SRebuildIndexesQuestion).contains("vytvoří.\r\nDokončení"));
}

TEST(BooleanTexts, Conversions)
{
    EXPECT_EQ(BoolToAnoNe(true), "Ano");
    EXPECT_EQ(BoolToAnoNe(false), "Ne");
    EXPECT_EQ(BoolToTF(true), "T");
    EXPECT_EQ(BoolToTF(false), "F");
    struct Case { const char* tf; const char* anoNe; } cases[] = {{"T", "Ano"}, {"F", "Ne"}};
    for (const Case& c : cases) {
        EXPECT_EQ(TFToAnoNe(c.tf), c.anoNe);
        EXPECT_EQ(AnoNeToTF(c.anoNe), c.tf);
    }
    for (const char* other : {"", "t", "Ano", "A", "ano"}) {
        EXPECT_EQ(TFToAnoNe(other), QString()) << other;
        // "Ano" is a good value for AnoNeToTF, so "T", which is wrong in this direction, takes its
        // place. Unknown texts give an empty string, and case matters.
        EXPECT_EQ(AnoNeToTF(other == QString("Ano") ? "T" : other), QString()) << other;
    }
    EXPECT_EQ(IntToAnoNe(0), "Ne");
    EXPECT_EQ(IntToAnoNe(1), "Ano");
    // Only 0 and 1 have a text; other numbers must not be taken for "Ano".
    EXPECT_EQ(IntToAnoNe(2), QString());
    EXPECT_TRUE(AnoNeToBool("Ano"));
    EXPECT_FALSE(AnoNeToBool("Ne"));
    // The conversions to bool have no empty result to fall back on, so they raise on a text that
    // the text conversions would turn into an empty string.
    EXPECT_EQ(MessageOf([] { AnoNeToBool("ano"); }), "Hodnota ano není přípustná");
    EXPECT_TRUE(TFToBool("T"));
    EXPECT_FALSE(TFToBool("F"));
    EXPECT_THROW(TFToBool("Ano"), Exception);
    EXPECT_TRUE(IsFlagA("A"));
    EXPECT_FALSE(IsFlagA("a"));
    // The whole text must be "A"; a text that merely begins with it does not count.
    EXPECT_FALSE(IsFlagA("AN"));
    EXPECT_EQ(PeriodColumnName('A'), "Minulé období");
    EXPECT_EQ(PeriodColumnName('B'), "Běžné období");
    EXPECT_EQ(PeriodColumnName('C'), "Celkem");
    EXPECT_EQ(PeriodColumnName('D'), QString());
}

TEST(TextRoutines, PaddingSpacesAndDateTexts)
{
    // An empty text stays empty instead of becoming "000", and a text longer than the width is not
    // cut.
    struct Pad { const char* in; int width; const char* out; } pads[] = {
        {"7", 3, "007"}, {"", 3, ""}, {"1234", 3, "1234"}, {"12", 3, "012"}, {"005", 3, "005"},
    };
    for (const Pad& p : pads)
        EXPECT_EQ(PadLeftZeros(p.in, p.width), p.out) << p.in;
    EXPECT_EQ(RemoveSpaces(" 1 2 . 3 "), "12.3");
    EXPECT_FALSE(IsDateTextFilled("  .  .    "));
    EXPECT_FALSE(IsDateTextFilled(""));
    // One digit among the separators is enough to count as filled; whether the text is a real date
    // is left to TryTextToDate.
    EXPECT_TRUE(IsDateTextFilled(" 5.  .    "));
    QDate d;
    EXPECT_TRUE(TryTextToDate(" 5. 3.2026", d));
    EXPECT_EQ(d, QDate(2026, 3, 5));
    // Covers empty and blank masks, a day that does not exist, a missing year and a letter. A
    // failed parse must also clear the date: d still holds 5.3.2026 when the loop starts.
    for (const char* bad : {"", "  .  .    ", "31.2.2026", "5.3", "x.3.2026"}) {
        EXPECT_FALSE(TryTextToDate(bad, d)) << bad;
        EXPECT_FALSE(d.isValid()) << bad;
    }
}

TEST(TimeTexts, MinutesAndTextBothWays)
{
    // Hours are not wrapped at a day, so 1440 is "24:00". The sign stands before the hours even
    // when these are zero: -5 is "-0:05", and reading it back must not lose the minus.
    struct Case { int minutes; const char* text; } cases[] = {
        {0, "0:00"}, {5, "0:05"}, {65, "1:05"}, {-30, "-0:30"}, {-90, "-1:30"}, {1440, "24:00"}, {-5, "-0:05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MinutesToTimeText(c.minutes), c.text) << c.minutes;
        EXPECT_EQ(TimeTextToMinutes(c.text), c.minutes) << c.text;
    }
    // Blanks and underscores are dropped and an empty part counts as 0. With a minus both parts
    // are negative, so "-1:30" gives -1 and -30, and h * 60 + m is -90.
    struct Parse { const char* text; int h, m; } parses[] = {
        {"1:__", 1, 0}, {"__:__", 0, 0}, {"  :  ", 0, 0}, {"", 0, 0}, {":", 0, 0},
        {" 2:15", 2, 15}, {"-1:30", -1, -30}, {"12345:07", 12345, 7}, {"_1:_5", 1, 5},
    };
    for (const Parse& p : parses) {
        // Starting from -1 shows up a parser that leaves an output unset where 0 is expected.
        int h = -1, m = -1;
        ParseTimeText(p.text, h, m);
        EXPECT_EQ(h, p.h) << p.text;
        EXPECT_EQ(m, p.m) << p.text;
    }
    EXPECT_THROW(TimeTextToMinutes("ab:cd"), Exception);
    EXPECT_TRUE(IsTimeTextNonZero(" 0:01"));
    EXPECT_FALSE(IsTimeTextNonZero(" 0:00"));
    // A negative time counts as not filled here: the test is for more than zero.
    EXPECT_FALSE(IsTimeTextNonZero("-0:30"));
    // A zero time and a bare mask both become an empty text, while a real time passes unchanged.
    for (const char* empty : {"00:00", " 0:00", ":", "  :  ", "     :  "})
        EXPECT_EQ(NormalizeEmptyTime(empty), QString()) << empty;
    EXPECT_EQ(NormalizeEmptyTime("0:05"), "0:05");
    EXPECT_EQ(FormatStartsAndTime(3, 65), "3 st/ 1:05");

    TTime t;
    t.SetMinutes(0);
    EXPECT_EQ(t.GetText(), "0:00");
    t.SetMinutes(125);
    EXPECT_EQ(t.GetText(), "2:05");
    EXPECT_EQ(t.GetMinutes(), 125);
}

TEST(TimeTexts, CompleteTimesFillsTheOneMissing)
{
    // One missing value is worked out from the other two: end 690 less duration 45 gives start
    // 645, or "10:45". "00:00" and a blank mask count as missing. With two missing nothing is
    // filled in and the minutes of those are 0; with none missing the three are kept even if they
    // disagree.
    struct Case {
        const char *start, *end, *duration;
        const char *outStart, *outEnd, *outDuration;
        int s, e, d;
    } cases[] = {
        {"10:00", "11:30", "", "10:00", "11:30", "1:30", 600, 690, 90},
        {"", "11:30", "0:45", "10:45", "11:30", "0:45", 645, 690, 45},
        {"10:00", "  :  ", "2:10", "10:00", "12:10", "2:10", 600, 730, 130},
        {"00:00", "11:30", "0:30", "11:00", "11:30", "0:30", 660, 690, 30},
        {"10:00", "", "", "10:00", "", "", 600, 0, 0},             // two missing: nothing
        {"10:00", "11:00", "0:10", "10:00", "11:00", "0:10", 600, 660, 10}, // none missing
    };
    for (const Case& c : cases) {
        QString s = c.start, e = c.end, d = c.duration;
        int sm = -1, em = -1, dm = -1;
        // The three texts are both input and output, so copies are passed and the table keeps the
        // original row for the failure message.
        CompleteTimes(s, e, d, sm, em, dm);
        EXPECT_EQ(s, c.outStart) << c.start << "|" << c.end << "|" << c.duration;
        EXPECT_EQ(e, c.outEnd) << c.start << "|" << c.end << "|" << c.duration;
        EXPECT_EQ(d, c.outDuration) << c.start << "|" << c.end << "|" << c.duration;
        EXPECT_EQ(sm, c.s);
        EXPECT_EQ(em, c.e);
        EXPECT_EQ(dm, c.d);
    }
}

TEST(Money, RoundByModeTiesToEven)
{
    // Modes 0 to 3 round to steps of 0.01, 0.1, 0.5 and 1; another mode leaves the amount alone.
    // An exact middle goes to the even multiple of the step: in mode 2, 12.25 is 24.5 halves and
    // becomes 24, that is 12, while 12.75 is 25.5 halves and becomes 26, that is 13. 2.5001 is
    // past the middle and goes up to 3.
    struct Case { int mode; const char* in; const char* out; } cases[] = {
        {0, "12.345", "12.34"}, {0, "12.355", "12.36"}, {0, "12.3451", "12.35"},
        {1, "12.25", "12.2"}, {1, "12.35", "12.4"}, {1, "-12.25", "-12.2"},
        {2, "12.25", "12"}, {2, "12.75", "13"}, {2, "12.26", "12.5"}, {2, "12.74", "12.5"},
        {3, "2.5", "2"}, {3, "3.5", "4"}, {3, "-2.5", "-2"}, {3, "2.5001", "3"},
        {7, "12.3456", "12.3456"}, {-1, "1.2345", "1.2345"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundByMode(c.mode, Money(c.in)), Money(c.out)) << c.mode << " " << c.in;
}

// On fields: the VAT part to tenths; a gross price that is not there changes nothing.
TEST(Money, SplitVATFromFieldsRoundsToTenths)
{
    TMemoryDataSet ds(nullptr, "Ceny");
    ds.AddFields({CurrencyField("Cena"), CurrencyField("BezDPH"), IntegerField("Sazba"), CurrencyField("DPH")});
    ds.Open();
    ds.Append();
    const auto split = [&] { SplitVATFromFields(ds.FieldByName("Cena"), ds.FieldByName("BezDPH"), ds.FieldByName("Sazba"), ds.FieldByName("DPH")); };
    ds.FieldByName("Sazba").SetAsInteger(21);
    ds.FieldByName("DPH").SetAsCurrency(Money("1"));
    // The gross price is still null: the VAT of 1 must stay, and the net field must stay null
    // rather than become 0.
    split();
    EXPECT_EQ(ds.FieldByName("DPH").AsCurrency(), Money("1"));
    EXPECT_TRUE(ds.FieldByName("BezDPH").IsNull());
    ds.FieldByName("Cena").SetAsCurrency(Money("100"));
    split();
    // 100 * 21 / 121 is about 17.355, which is 17.4 in tenths; the net price is the rest, 82.6.
    EXPECT_EQ(ds.FieldByName("DPH").AsCurrency(), Money("17.4"));
    EXPECT_EQ(ds.FieldByName("BezDPH").AsCurrency(), Money("82.6"));
    // Drops the appended row, which was never posted.
    ds.Cancel();
}

TEST(Money, SplitVATRoundsTheVatPartOnce)
{
    // VAT is gross * rate / (100 + rate), rounded once; net is gross less that VAT and is not
    // rounded itself, so the two always add up to the gross. For 113.135 at 10 the VAT is 10.285,
    // rounded to 10.28, and the net keeps three places, 102.855. Flag 0 rounds to hundredths,
    // while 1 and 3 both round to tenths, so the flag is not a mode of RoundByMode.
    struct Case { int rate, flag; const char *gross, *vat, *net; } cases[] = {
        {21, 0, "121", "21", "100"},
        {21, 0, "100", "17.36", "82.64"},
        {21, 1, "100", "17.4", "82.6"},
        {21, 3, "100", "17.4", "82.6"},
        {15, 0, "0", "0", "0"},
        {0, 0, "50", "0", "50"},
        {21, 0, "-100", "-17.36", "-82.64"},
        // 10.285 exactly in the middle: hundredths tie goes to the even 10.28.
        {10, 0, "113.135", "10.28", "102.855"},
    };
    for (const Case& c : cases) {
        Currency vat, net;
        SplitVAT(c.rate, c.flag, Money(c.gross), vat, net);
        EXPECT_EQ(vat, Money(c.vat)) << c.gross << " " << c.rate << " " << c.flag;
        EXPECT_EQ(net, Money(c.net)) << c.gross << " " << c.rate << " " << c.flag;
    }
    QStringList items, values;
    // Both lists run in step: the text at a position belongs to the value at the same position,
    // and these values are the modes RoundByMode takes.
    FillRoundingModes(items, values);
    EXPECT_EQ(items, (QStringList{"setiny", "desetiny", "padesátníky", "jednotky"}));
    EXPECT_EQ(values, (QStringList{"0", "1", "2", "3"}));
}

TEST(Dates, CompletionFromTheWorkingDate)
{
    const QDate working(2026, 12, 14);
    // Missing parts come from the working date: a day alone takes its month and year, a day and
    // month its year. A full date is returned as written, leading zeros included. A colon works as
    // a separator, and a mask without digits gives an empty text.
    struct Case { const char *in, *out; } cases[] = {
        {"5", "5.12.2026"}, {"5.", "5.12.2026"}, {" 5.  .    ", "5.12.2026"},
        {"5.3", "5.3.2026"}, {"5.3.", "5.3.2026"}, {"5.3.    ", "5.3.2026"}, {"5:3", "5.3.2026"},
        {"5.3.2025", "5.3.2025"}, {"05.03.2025", "05.03.2025"}, {".  .", ""}, {"  .  .    ", ""}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompleteDate(c.in, working), c.out) << "'" << c.in << "'";
    QDate d;
    EXPECT_TRUE(TryTextToDate(CompleteDate("7", QDate(2026, 2, 1)), d));
    EXPECT_EQ(d, QDate(2026, 2, 7));
}

TEST(Dates, WorkingDateAndClosedPeriod)
{
    TWorkingDate wd(QDate(2026, 12, 14));
    QList<QDate> seen;
    // Setting the handler calls it at once with the present date, which is why two dates are
    // expected after a single change.
    wd.SetOnChange([&](const QDate& d) { seen << d; });
    wd.SetDate(QDate(2027, 1, 2));
    EXPECT_EQ(seen, (QList<QDate>{QDate(2026, 12, 14), QDate(2027, 1, 2)}));
    EXPECT_EQ(wd.GetDate(), QDate(2027, 1, 2));
    // CompleteDate without a date argument reads this global. The pointer is cleared again because
    // wd lives only until the end of the test.
    WorkingDate = &wd;
    EXPECT_EQ(CompleteDate("3"), "3.1.2027");
    WorkingDate = nullptr;

    const QDateTime first(QDate(2026, 1, 1), QTime(0, 0));
    // A date is closed when it lies before the first open day and the last argument is true. The
    // first day itself is open, and without a valid first day nothing is closed.
    EXPECT_TRUE(IsInClosedPeriod(QDate(2025, 12, 31), first, true));
    EXPECT_FALSE(IsInClosedPeriod(QDate(2025, 12, 31), first, false));
    EXPECT_FALSE(IsInClosedPeriod(QDate(2026, 1, 1), first, true));
    EXPECT_FALSE(IsInClosedPeriod(QDate(2025, 12, 31), QDateTime(), true));
    EXPECT_EQ(ClosedPeriodMessage(QDate(2025, 12, 31), first),
              "Datum platnosti dokladu 31.12.2025 spadá do uzavřeného období před datem 1.1.2026");
}

// The working date that a period takes: its own when it lies in the year, else today, else
// the year's first or last day.
TEST(Dates, WorkingDateMovesIntoThePeriodsYear)
{
    const QDate today(2026, 12, 16);
    struct TCase { QDate Date; int Year; QDate Expected; };
    // Today is a fixed date, so the result does not depend on the clock. When neither date lies in
    // the year, the old working date decides the end: 5.3.2027 is after 2024 and gives its last
    // day, 5.3.2023 is before 2025 and gives its first.
    const TCase cases[] = {
        {QDate(2026, 12, 16), 2027, QDate(2027, 1, 1)},  // closed into a new year
        {QDate(2027, 1, 1), 2026, QDate(2026, 12, 16)},  // back to the year of today
        {QDate(2027, 3, 5), 2024, QDate(2024, 12, 31)},  // an older year
        {QDate(2023, 3, 5), 2025, QDate(2025, 1, 1)},
        {QDate(2026, 5, 1), 2026, QDate(2026, 5, 1)},    // inside: kept
        {QDate(2026, 5, 1), 0, QDate(2026, 5, 1)},       // no year: kept
    };
    for (const TCase& c : cases)
        EXPECT_EQ(WorkingDateInYear(c.Date, c.Year, today), c.Expected) << c.Date.toString().toStdString() << " " << c.Year;
}

TEST(Controls, RequiredAndInvalidValues)
{
    QLineEdit edit;
    // The ampersand marks the shortcut key in a Qt label and must not appear in the message.
    QLabel label("&Jméno");
    EXPECT_NO_THROW(CheckControlValue(&edit, &label, false, false));
    // With both flags set the missing value is reported, not the wrong one.
    EXPECT_EQ(MessageOf([&] { CheckControlValue(&edit, &label, true, true); }), "Pole Jméno musí mít hodnotu");
    EXPECT_EQ(MessageOf([&] { CheckControlValue(&edit, &label, false, true); }), "Pole Jméno nemá korektní hodnotu");

    // shown instead of raised
    vltest::TRecordingPrompter prompts;
    SetPrompter(&prompts);
    // The Msg form returns true when the value is good; otherwise it shows the same text and
    // returns false, so the caller has to check the result.
    EXPECT_TRUE(CheckControlValueMsg(&edit, &label, false, false));
    EXPECT_FALSE(CheckControlValueMsg(&edit, &label, true, false));
    EXPECT_FALSE(CheckControlValueMsg(&edit, &label, false, true));
    SetPrompter(nullptr);
    EXPECT_EQ(prompts.Messages, QStringList({"Pole Jméno musí mít hodnotu", "Pole Jméno nemá korektní hodnotu"}));

    // a field names itself by its display label
    TMemoryDataSet ds(nullptr, "Lide");
    ds.AddFields({StringField("Jmeno", 20)});
    ds.FieldByName("Jmeno").SetDisplayLabel("Jméno");
    TField& f = ds.FieldByName("Jmeno");
    EXPECT_NO_THROW(CheckFieldValue(f, false, false));
    EXPECT_EQ(MessageOf([&] { CheckFieldValue(f, true, true); }), "Pole Jméno musí mít hodnotu");
    EXPECT_EQ(MessageOf([&] { CheckFieldValue(f, false, true); }), "Pole Jméno nemá korektní hodnotu");
}

// A box given "Ano"/"Ne" goes through the field's text rules: the row keeps "T" and "F".
TEST(Controls, AnAnoNeCheckBoxStoresThroughTheFieldsText)
{
    // The field keeps "T" or "F" while the box works with "Ano" and "Ne". Ticking the box sends
    // "Ano" through OnSetText, which stores "T"; OnGetText turns it back for display.
    TMemoryDataSet ds(nullptr, "Typy");
    ds.AddFields({StringField("Dph", 1)});
    TField& f = ds.FieldByName("Dph");
    f.OnGetText = [](TField& field, QString& text, bool) { text = TFToAnoNe(field.AsString()); };
    f.OnSetText = [](TField& field, const QString& text) { field.SetAsString(AnoNeToTF(text)); };
    ds.Open();
    ds.Append();
    f.SetAsString("T");
    ds.Post();
    TDataSource src(nullptr, &ds);
    // The row is posted before each change of the box, so the change itself has to bring the row
    // back into editing.
    src.AutoEdit = true;
    TDBCheckBox box;
    SetAnoNeValues(&box);
    box.SetDataSource(&src);
    box.SetDataField("Dph");
    EXPECT_TRUE(box.isChecked());
    box.setChecked(false);
    ds.Post();
    EXPECT_EQ(f.AsString(), "F");
    box.setChecked(true);
    ds.Post();
    EXPECT_EQ(f.AsString(), "T");
}

TEST(Controls, EditableLook)
{
    QLineEdit edit;
    QComboBox combo;
    QDateEdit date;
    QPlainTextEdit memo;
    QListWidget list;
    QCheckBox check;
    QGroupBox group;
    const QList<QWidget*> all{&edit, &combo, &date, &memo, &list, &check, &group};
    // The policies differ from one kind of widget to another, so each is remembered in order to
    // check that it comes back exactly.
    QList<Qt::FocusPolicy> original;
    for (QWidget* w : all)
        original << w->focusPolicy();
    const QColor editableBase = edit.palette().color(QPalette::Base);

    // Each kind is locked in its own way: line and date edits become read-only, the combo box,
    // which has no such state, lets mouse clicks pass through, and the others are disabled.
    SetControlsEditable(all, false);
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_TRUE(date.isReadOnly());
    EXPECT_TRUE(combo.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(memo.isEnabled());
    EXPECT_FALSE(list.isEnabled());
    EXPECT_FALSE(check.isEnabled());
    EXPECT_FALSE(group.isEnabled());
    EXPECT_NE(edit.palette().color(QPalette::Base), editableBase);
    // The policy is a set of bits; only the Tab bit has to be off, so that the keyboard skips the
    // locked controls.
    for (QWidget* w : all)
        EXPECT_FALSE(w->focusPolicy() & Qt::TabFocus) << w->metaObject()->className();

    SetControlsEditable(all, true);
    EXPECT_FALSE(edit.isReadOnly());
    EXPECT_FALSE(date.isReadOnly());
    EXPECT_FALSE(combo.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(memo.isEnabled());
    EXPECT_TRUE(check.isEnabled());
    // The original colour must return, not merely one that differs from the locked look.
    EXPECT_EQ(edit.palette().color(QPalette::Base), editableBase);
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i]->focusPolicy(), original[i]) << all[i]->metaObject()->className();
}

} // namespace
