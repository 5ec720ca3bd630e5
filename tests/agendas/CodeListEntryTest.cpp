// A code list opened from the main menu, on both storages: a row being added or changed can
// be given up by Escape or "Vyjmout", and closing posts a valid row or keeps a refused one
// with its message.
#include "accounts/AccountMenu.h"
#include "accounts/persons/PersonCodeLists_f.h"
#include "core/Dizizave_f.h"
#include "core/SingeltonForm_f.h"
#include "framework/SPRAVA_f.h"
#include "platform/engine/Engine.h"
#include "platform/ui/DBControls.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/TestStorage.h"
#include "tests/support/TestSupport.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Drives code list windows through their buttons and keys on each storage: parameter false is the
// folder, true the server. The fixture opens the storage as "data" and installs a prompter that
// records messages and gives the answers. The menu item runs its window modally, so a test queues
// its steps with a zero timer before it triggers the item; the steps run inside the window and
// have to close it before the trigger returns. Then the test reads the table back and empties it
// for the next case.
class CodeListEntryTest : public ::testing::TestWithParam<bool> {
protected:
    vltest::TempDir Tmp;
    // Built from Tmp, so it must be declared after it; it is also destroyed first, while the
    // folder still exists.
    vltest::TestStorage Storage{Tmp, GetParam()};
    vltest::TRecordingPrompter Prompts;

    void SetUp() override
    {
        engine::Engine& e = engine::Engine::Default();
        QDir().mkpath(Tmp.File("Net"));
        e.GetSession().SetNetDir(Tmp.File("Net"));
        e.OpenDatabase("data", Storage.Dir("data"));
        SetPrompter(&Prompts);
    }
    void TearDown() override
    {
        // The prompter is a member of the fixture, so it is detached before the fixture is
        // destroyed.
        SetPrompter(nullptr);
        engine::Engine::Default().RemoveDatabase("data");
    }
    engine::Database& Db() { return engine::Engine::Default().GetDatabase("data"); }
    QStringList Rows(const QString& table, const QString& field)
    {
        QStringList out;
        // Both places of %1 take the field and %2 the table: Rows("KvalLook", "Kval") runs SELECT
        // Kval FROM KvalLook ORDER BY Kval. The names go into the statement as they are, so pass
        // only fixed identifiers.
        engine::Cursor c = Db().Query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(field, table));
        while (c.Next()) out << c.Text(0);
        return out;
    }
};

void Escape(TSpravaDom& w)
{
    // A click() from code does not move the focus, so it may lie outside the window or nowhere.
    // The key then goes to the first TDBEdit found in the window, which therefore has to contain
    // one.
    QWidget* at = QApplication::focusWidget();
    QTest::keyClick(at && w.isAncestorOf(at) ? at : w.findChild<TDBEdit*>(), Qt::Key_Escape);
}
} // namespace

TEST_P(CodeListEntryTest, ANewOrChangedRowCanBeGivenUpAndClosingPostsOnlyAValidOne)
{
    struct TCase {
        const char* Menu;
        const char* Table;
        const char* Field;
        const char* Label;
        std::function<TSpravaDom*()> Make;
    };
    THlavni main;
    RegisterAccountAgendas(main);
    for (const TCase& c : {TCase{"mnuKvalifikace", "KvalLook", "Kval", "Kvalifikace", [] { return new TSprKvalif; }},
                           TCase{"mnuPrukazy", "PrukLook", "NAZEV", "Název", [] { return new TSprPruk; }},
                           TCase{"mnuOdbornosti", "OdboLook", "Odbor", "Odbornost", [] { return new TSprOdbo; }}}) {
        const QString table = QString::fromLatin1(c.Table), field = QString::fromLatin1(c.Field);
        // This form serves only to create the table and is deleted at the end of the statement;
        // the table must exist before the menu item opens its own form on it.
        std::unique_ptr<TSpravaDom>(c.Make())->CreateTable();
        const QString required = QStringLiteral("Pole %1 musí mít hodnotu").arg(QString::fromUtf8(c.Label));
        // The round without rows covers an empty table; the one with two rows also reaches the
        // steps on a stored row, which need "Vlekař".
        for (const QStringList& stored : {QStringList(), QStringList{"Instruktor", "Vlekař"}}) {
            for (const QString& v : stored) Db().InsertRow(table, {field}, {v});
            Prompts.Messages.clear();
            bool walked = false;
            // An ASSERT in the lambda leaves only the lambda, not the test. That is why walked is
            // set as the last step and checked after the trigger.
            QTimer::singleShot(0, [&] {
                auto* w = qobject_cast<TSpravaDom*>(QApplication::activeModalWidget());
                ASSERT_TRUE(w) << c.Menu;
                TTable& t = *w->Table1;
                // "Přidat", nothing typed: neither "Zavřít" nor the close box can post it
                w->Button1->click();
                ASSERT_EQ(t.State(), dsInsert);
                w->Button4->click();
                w->close();
                EXPECT_TRUE(w->isVisible());
                // One message comes from Button4 and one from close(), so each way of closing was
                // refused by itself.
                EXPECT_EQ(Prompts.Messages, QStringList({required, required}));
                EXPECT_EQ(t.State(), dsInsert);
                // Escape gives the row up, the window stays
                Escape(*w);
                EXPECT_EQ(t.State(), dsBrowse);
                EXPECT_TRUE(w->isVisible());
                // "Vyjmout" on a row being added discards it without asking
                w->Button1->click();
                w->Button2->click();
                EXPECT_EQ(t.State(), dsBrowse);
                // Still the two refusals from above: neither Escape nor the discarding added a
                // message.
                EXPECT_EQ(Prompts.Messages.size(), 2);
                EXPECT_EQ(t.RecordCount(), stored.size());
                if (!stored.isEmpty()) {
                    // a change given up by Escape keeps the stored text
                    ASSERT_TRUE(t.Locate(field, "Vlekař"));
                    w->Button5->click();
                    ASSERT_EQ(t.State(), dsEdit);
                    t.FieldByName(field).SetAsString("Tažný");
                    Escape(*w);
                    EXPECT_EQ(t.State(), dsBrowse);
                    EXPECT_EQ(t.FieldByName(field).AsString(), "Vlekař");
                    // a stored row still asks before it goes; No keeps it
                    Prompts.Answer = false;
                    w->Button2->click();
                    Prompts.Answer = true;
                    EXPECT_EQ(Prompts.Messages.size(), 3);
                    EXPECT_EQ(t.RecordCount(), stored.size());
                }
                // a valid row is posted by closing
                w->Button1->click();
                // Set through the field, not typed, so the row is valid whatever control has the
                // focus.
                t.FieldByName(field).SetAsString("Nový");
                w->Button4->click();
                EXPECT_FALSE(w->isVisible());
                walked = true;
            });
            main.MenuItem(QString::fromLatin1(c.Menu))->trigger();
            EXPECT_TRUE(walked) << c.Menu;
            QStringList expected = stored;
            expected << QString::fromUtf8("Nový");
            // Both lists are sorted again by Qt, so the comparison does not depend on how a
            // storage orders accented letters. With stored rows the result is Instruktor, Nový,
            // Vlekař.
            expected.sort();
            QStringList got = Rows(table, field);
            got.sort();
            EXPECT_EQ(got, expected) << c.Menu;
            EXPECT_EQ(SingeltonFormCount(), 0);
            // A "Nový" left behind would make the next round count 3 rows where it expects 2.
            Db().Exec(QStringLiteral("DELETE FROM %1").arg(table));
        }
    }
}

// The same new code entered on two computers: the second to post is told "Duplicitní
// index", keeps the row as typed and posts it once renamed.
TEST_P(CodeListEntryTest, ACodeTakenMeanwhileIsADuplicateAndPostsRenamed)
{
    struct TCase {
        const char* Menu;
        const char* Table;
        const char* Field;
        std::function<TSpravaDom*()> Make;
    };
    // A second engine in the same process plays the other computer: it has a private directory of
    // its own but shares the network directory and the data. The directories are set before its
    // database is opened.
    engine::Engine other;
    QDir().mkpath(Tmp.File("priv2"));
    other.GetSession().SetPrivateDir(Tmp.File("priv2"));
    other.GetSession().SetNetDir(Tmp.File("Net"));
    engine::Database& second = other.OpenDatabase("data", Storage.Dir("data"));
    THlavni main;
    RegisterAccountAgendas(main);
    for (const TCase& c : {TCase{"mnuKvalifikace", "KvalLook", "Kval", [] { return new TSprKvalif; }},
                           TCase{"mnuPrukazy", "PrukLook", "NAZEV", [] { return new TSprPruk; }},
                           TCase{"mnuOdbornosti", "OdboLook", "Odbor", [] { return new TSprOdbo; }}}) {
        const QString table = QString::fromLatin1(c.Table), field = QString::fromLatin1(c.Field);
        std::unique_ptr<TSpravaDom>(c.Make())->CreateTable();
        Prompts.Messages.clear();
        bool walked = false;
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<TSpravaDom*>(QApplication::activeModalWidget());
            ASSERT_TRUE(w) << c.Menu;
            TTable& t = *w->Table1;
            w->Button1->click();
            t.FieldByName(field).SetAsString("Instruktor");
            // Inserted while the window's row is still unposted, so the clash can only show when
            // Button4 posts that row.
            second.InsertRow(table, {field}, {QStringLiteral("Instruktor")});
            w->Button4->click();
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(Prompts.Messages, QStringList{"Duplicitní index"});
            EXPECT_EQ(t.State(), dsInsert);
            EXPECT_EQ(t.FieldByName(field).AsString(), "Instruktor");
            // The refused row is still in dsInsert, so a new text and another post are enough; it
            // is not added again.
            t.FieldByName(field).SetAsString("Instruktor 2");
            w->Button4->click();
            EXPECT_FALSE(w->isVisible()) << Prompts.Messages.join('|').toStdString();
            walked = true;
        });
        main.MenuItem(QString::fromLatin1(c.Menu))->trigger();
        EXPECT_TRUE(walked) << c.Menu;
        EXPECT_EQ(Rows(table, field), QStringList({"Instruktor", "Instruktor 2"})) << c.Menu;
        // Only the duplicate was reported; the renamed post brought no further message.
        EXPECT_EQ(Prompts.Messages.size(), 1) << c.Menu;
        Db().Exec(QStringLiteral("DELETE FROM %1").arg(table));
    }
    other.RemoveDatabase("data");
}

// Bool() runs each test with false and then true; the lambda turns the value into the end of the
// test name, so false gives a name ending in /SQLite.
INSTANTIATE_TEST_SUITE_P(Storages, CodeListEntryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
