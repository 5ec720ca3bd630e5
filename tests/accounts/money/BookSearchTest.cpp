// The list window's incremental search over the bank book, by every kind of column, on both
// storages: typed into the grid as a user types, it lands on the first matching row, or
// without one on the last row before the typed value.
#include "accounts/accounts/AccountTables.h"
#include "accounts/money/MoneyTables.h"
#include "accounts/money/VnejPohView_f.h"
#include "accounts/money/VnejPoh_DM.h"
#include "framework/ModuleHooks.h"
#include "framework/drdbgrid.h"
#include "framework/u_TFilterQuery.h"
#include "tests/fixtures/YearFixture.h"
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>

namespace {
// Keys as a keyboard gives them, letters beyond ASCII too.
void Type(QWidget* w, const QString& text)
{
    for (QChar ch : text) {
        const int key = ch.unicode() < 128 ? ch.toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

class BookSearchTest : public YearFixture, public ::testing::WithParamInterface<bool> {
protected:
    TClosedPeriodRights Rights;

    void SetUp() override
    {
        OnServer = GetParam();
        YearFixture::SetUp();
        if (HasFatalFailure()) return;
        SetAccessRights(&Rights);
        SetCurrentPeriodHook([] { return QStringLiteral("2004"); });
        CreateAccountsTables(Db());
        CreateBookTables(Db());
        // number, expense, date, text, amount, VAT rate, record-only flag
        struct TRow {
            const char* Doc;
            bool Expense;
            QVariant Date;
            QVariant Text;
            const char* Amount;
            int Vat;
            const char* Flag;
        };
        for (const TRow& r : {TRow{"BV-040001", false, QDate(2004, 1, 5), QString::fromUtf8("Čermák"), "1200", 10, "F"},
                              TRow{"BV-040002", true, QDate(2004, 2, 10), "Cihla", "350.5", 2, "T"},
                              TRow{"BV-040003", false, QDate(2004, 2, 10), "chata", "80", 19, "F"},
                              TRow{"BV-040004", true, QDate(2004, 3, 20), QString::fromUtf8("Hangár"), "12000", 10, "T"},
                              TRow{"BV-040005", false, QVariant(), QVariant(), "500", 21, "T"}}) {
            Currency c;
            Currency::TryParse(QString::fromLatin1(r.Amount), c);
            Db().InsertRow("VnejPohB", {"CisDokl", "Vyber", "Datum", "Popis", "Castka", "SazbaDPH", "Evidencni", "MimoFakt"},
                           {r.Doc, r.Expense, r.Date, r.Text, qlonglong(c.ToRaw()), r.Vat, r.Flag, "F"});
        }
    }
    void TearDown() override
    {
        SetAccessRights(nullptr);
        SetCurrentPeriodHook({});
        YearFixture::TearDown();
    }
};
} // namespace

TEST_P(BookSearchTest, TypedTextLandsOnTheFirstMatchOrBeforeTheValueInEveryKindOfColumn)
{
    auto m = std::make_unique<TDM_VnejPoh>();
    m->Engine = &Eng;
    m->DM_FinEvCreate();
    m->SetAgenda(0);
    m->OpenDatasets(true);
    m->Q_Read->ReopenWithSQL(true);
    TVnejPohView v;
    v.SetDataModule(m.get());
    v.show();
    struct TCase {
        const char* Column;
        const char* Typed;
        const char* Row;
    };
    const TCase cases[] = {
        // text in Czech order: Cihla, Čermák, Hangár, chata (and the row without one)
        {"Popis", "č", "BV-040001"}, {"Popis", "CI", "BV-040002"}, {"Popis", "ch", "BV-040003"},
        {"Popis", "h", "BV-040004"}, {"Popis", "d", "BV-040001"}, {"Popis", "i", "BV-040003"},
        {"Popis", "c", "BV-040002"}, {"Popis", "cz", "BV-040002"}, {"Popis", "chz", "BV-040003"},
        // dates: the first of equal ones, the last before, the last of all
        {"Datum", "10.02.2004", "BV-040002"}, {"Datum", "05.01.2004", "BV-040001"},
        {"Datum", "01.03.2004", "BV-040003"}, {"Datum", "31.12.2004", "BV-040004"},
        // numbers compare as numbers: 2, 10, 10, 19, 21
        {"SazbaDPH", "1", "BV-040002"}, {"SazbaDPH", "10", "BV-040001"}, {"SazbaDPH", "15", "BV-040004"},
        {"SazbaDPH", "21", "BV-040005"}, {"SazbaDPH", "99", "BV-040005"},
        // money: 80, 350.50, 500, 1 200, 12 000
        {"Castka", "350,5", "BV-040002"}, {"Castka", "350.50", "BV-040002"}, {"Castka", "1000", "BV-040005"},
        {"Castka", "12000", "BV-040004"}, {"Castka", "5", "BV-040003"},
        // a logical shown as "Příjem"/"Výdej", and a "T"/"F" flag shown as "Ano"/"Ne"; equal
        // values keep the order of the columns sorted before (here the amount first)
        {"Vyber", "p", "BV-040003"}, {"Vyber", "v", "BV-040002"}, {"Vyber", "x", "BV-040002"},
        {"Evid_poh_mimo_DPH", "n", "BV-040003"}, {"Evid_poh_mimo_DPH", "Ne", "BV-040003"},
        {"Evid_poh_mimo_DPH", "a", "BV-040005"}, {"Evid_poh_mimo_DPH", "no", "BV-040005"},
    };
    for (const TCase& c : cases) {
        const int entry = v.cmbOrderBy->findData(QString::fromLatin1(c.Column), Qt::UserRole, Qt::MatchFixedString);
        ASSERT_GE(entry, 0) << c.Column;
        v.cmbOrderBy->setCurrentIndex(entry);
        v.cmbOrderByChange();
        m->Q_Read->Last(); // away from where the search should land
        const QString typed = QString::fromUtf8(c.Typed);
        v.dgrRecords->setFocus();
        Type(v.dgrRecords, typed.left(1)); // the first key opens the search
        QString rest = typed.mid(1);
        if (qstrcmp(c.Column, "Datum") == 0) rest.remove(u'.'); // the date mask puts the dots
        Type(v.mskSearch, rest);
        EXPECT_EQ(m->Q_Read->FieldByName("CisDokl").AsString(), QString::fromLatin1(c.Row)) << c.Column << " " << c.Typed;
        v.dgrRecords->setFocus(); // leaving the search ends it
    }
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();

    // money that is no number is refused with the message
    v.cmbOrderBy->setCurrentIndex(v.cmbOrderBy->findData("Castka", Qt::UserRole, Qt::MatchFixedString));
    v.cmbOrderByChange();
    v.dgrRecords->setFocus();
    Type(v.dgrRecords, ",");
    EXPECT_EQ(Prompts.Messages, QStringList{"Chybný formát hledané hodnoty"});
}

INSTANTIATE_TEST_SUITE_P(Storages, BookSearchTest, ::testing::Bool(), StorageName);
