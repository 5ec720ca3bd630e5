/*
 * Drives the options dialog against a fake backend that serves preset values and logs each write
 * in the order it arrives. A test prepares the backend and the access levels, builds TVolby,
 * changes some fields and clicks OK, then compares the log, the saved values and the recorded
 * messages. The log matters because the dialog writes in a fixed order, and a refusal part way
 * leaves the earlier writes done. With no data folder open, the same dialog runs as the initial
 * configuration and shows other pages.
 */
#include "ShellTestSupport.h"
#include "platform/Exception.h"
#include "core/Volby_f.h"
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include "platform/Clock.h"

namespace {

// Backend kept in memory. Its flags make single steps fail, and Log keeps the sequence of calls,
// with their arguments where a test needs them.
class TFakeBackend : public IVolbyBackend {
public:
    bool DataDirOpen = true;
    // What Load returns. Saved is kept apart from it, so a save does not alter what a further
    // dialog would load.
    TVolbyValues Stored;
    QStringList Log;
    bool PictureLoads = true;
    // If not empty, ChangeDataDir throws this text.
    QString LoginError;

    TFakeBackend()
    {
        Stored.ArrivalPlace = "LKDL";
        Stored.DepartPlace = "LKDL";
        Stored.TermNames = QStringList{"2024", "2025", "2026"};
        // Counts from 1, while list rows count from 0: the value 2 selects row 1, the year 2025.
        Stored.FirstOpenTerm = 2;
        Stored.FirstOpenDate = QDate(2026, 1, 1);
        Stored.TermDesc = "2026";
        Stored.Organization = "Aeroklub Dolní Lhota";
        Stored.RootDataDir = "/srv/volarion";
        Stored.VatRateSmall = 12;
        Stored.VatRateBasic = 21;
    }
    bool IsDataDirOpen() const override { return DataDirOpen; }
    TVolbyValues Load() override { return Stored; }
    bool SetPicture(const QString& path) override
    {
        Log << "picture " + path;
        // An empty path means no picture and succeeds even with PictureLoads off.
        return path.isEmpty() || PictureLoads;
    }
    void SaveSettings(const TVolbyValues& v) override
    {
        Log << "save";
        Saved = v;
    }
    void SetFirstOpenTerm(int number) override { Log << QString("first term %1").arg(number); }
    void SetTermName(const QString& name) override { Log << "term " + name; }
    void ChangeDataDir(const QString& dir, const QString& password) override
    {
        // Logged before the throw, so a refused login is in the log as well.
        Log << "data dir " + dir + " " + password;
        if (!LoginError.isEmpty())
            throw Exception(LoginError);
    }
    void SetOrganizationPanel(const QString& org) override { Log << "panel " + org; }
    void OpenCurrencyParams() override { Log << "currency open"; }
    void ApplyCurrencyParams() override { Log << "currency apply"; }
    TVolbyValues Saved;
};

// The map is copied into the returned function, so it may outlive the caller's map. Objects not
// listed answer alFull, and tests name just the restricted ones.
TAccessLevelFunc Levels(QMap<int, int> levels)
{
    return [levels](int object) { return levels.value(object, int(alFull)); };
}

// Asks for the tab rather than the page widget, since a page that is not current is hidden even
// when its tab can be chosen.
bool TabShown(TVolby& d, QWidget* page) { return d.pgcSettings->isTabVisible(d.pgcSettings->indexOf(page)); }

} // namespace

TEST(OptionsDialog, PagesFollowRights)
{
    // Objects 38 and 39 decide whether the data and appearance pages are shown; 40 and 41 leave
    // their fields in view and only disable them. Read only on 38 or 40 already counts as no
    // access.
    struct {
        const char* What;
        QMap<int, int> Levels;
        bool Data, Appearance, Organization, Term;
    } cases[] = {
        {"full access", {}, true, true, true, true},
        {"38 read only", {{38, alReadOnly}}, false, true, true, true},
        {"39 none", {{39, alNone}}, true, false, true, true},
        {"40 read only", {{40, alReadOnly}}, true, true, false, true},
        {"41 none", {{41, alNone}}, true, true, true, false},
        {"read-only user", {{38, 1}, {39, 1}, {40, 1}, {41, 1}}, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TFakeBackend backend;
        TVolby d(backend, Levels(c.Levels));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Volby"));
        EXPECT_EQ(d.pgcSettings->currentWidget(), d.tabLocal);
        EXPECT_EQ(TabShown(d, d.tabData), c.Data);
        EXPECT_EQ(TabShown(d, d.tabAppearance), c.Appearance);
        // Shown in each of these cases, as none of the four objects governs it.
        EXPECT_TRUE(TabShown(d, d.tabFinances));
        EXPECT_EQ(d.pnlOrganization->isEnabled(), c.Organization);
        EXPECT_EQ(d.edtArrivalPlace->isEnabled(), c.Organization);
        EXPECT_EQ(d.edtDepartPlace->isEnabled(), c.Organization);
        EXPECT_EQ(d.lstYears->isEnabled(), c.Term);
        EXPECT_EQ(d.edtFirstOpenDate->isEnabled(), c.Term);
        EXPECT_EQ(d.edtTermDesc->isEnabled(), c.Term);
    }
}

TEST(OptionsDialog, LoadsAndCommitsInOrder)
{
    TRecordingPrompter prompter;
    TFakeBackend backend;
    TVolby d(backend, Levels({}));
    EXPECT_EQ(d.lstYears->count(), 3);
    EXPECT_EQ(d.lstYears->currentRow(), 1);
    EXPECT_EQ(d.edtFirstOpenDate->text(), QStringLiteral("01.01.2026"));
    EXPECT_TRUE(d.rbNone->isChecked());
    EXPECT_FALSE(d.edtFileName->isEnabled());
    d.show();
    // Row 2 counts from 0 and reaches the backend as "first term 3".
    d.lstYears->setCurrentRow(2);
    d.edtOrganization->setText("Aeroklub Horní Lhota");
    d.edtPassword->setText("heslo");
    // With no picture chosen SetPicture is still called with an empty path, hence the first entry
    // "picture " with nothing after it.
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(prompter.Texts.isEmpty());
    // the currency page into the data set it was read from, before the folder changes
    EXPECT_EQ(backend.Log, QStringList({"picture ", "save", "first term 3", "term 2026", "currency apply",
                                        "data dir /srv/volarion heslo", "panel Aeroklub Horní Lhota"}));
    // Fields that were not edited pass from Load to SaveSettings unchanged.
    EXPECT_EQ(backend.Saved.FirstOpenDate, QDate(2026, 1, 1));
    EXPECT_EQ(backend.Saved.VatRateBasic, 21);
    EXPECT_EQ(backend.Saved.ArrivalPlace, QStringLiteral("LKDL"));
}

TEST(OptionsDialog, RefusalsKeepDialogOpen)
{
    TRecordingPrompter prompter;
    struct {
        const char* What;
        // Run on the shown dialog just before OK, to spoil one field or make the backend refuse.
        std::function<void(TVolby&, TFakeBackend&)> Setup;
        const char* Error;
        // True for the login alone: the folder change comes after SaveSettings, while the field
        // checks and the picture come before it.
        bool Writes;   // whether anything was saved before the refusal
    } cases[] = {
        {"bad date", [](TVolby& d, TFakeBackend&) { d.edtFirstOpenDate->setText("31.02.2026"); },
         "Pole První otevřené datum pro editaci v aktuálním roce nemá korektní hodnotu", false},
        {"empty period name", [](TVolby& d, TFakeBackend&) { d.edtTermDesc->clear(); },
         "Hodnota pole \"Popis období\" je vyžadována", false},
        {"picture", [](TVolby& d, TFakeBackend& b) {
             // The flag alone would change nothing, because an empty path succeeds; a file has to
             // be chosen as well.
             b.PictureLoads = false;
             d.rbPicture->setChecked(true);
             d.edtFileName->setText("/tmp/nic.bmp");
         }, "Obrázek se nepodařilo nastavit", false},
        {"login", [](TVolby&, TFakeBackend& b) { b.LoginError = "Uživatel není evidován jako databázový uživatel"; },
         "Uživatel není evidován jako databázový uživatel", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        prompter.Texts.clear();
        // New for each row, so "save" in the log can come from this row only.
        TFakeBackend backend;
        TVolby d(backend, Levels({}));
        d.show();
        c.Setup(d, backend);
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(prompter.Texts, QStringList{QString::fromUtf8(c.Error)});
        EXPECT_EQ(backend.Log.contains("save"), c.Writes);
    }
}

TEST(OptionsDialog, LeavingFinancesNeedsBothRates)
{
    TRecordingPrompter prompter;
    TFakeBackend backend;
    TVolby d(backend, Levels({}));
    // Gives the currency page its content. Without a frame its tab stays hidden and the switch to
    // it further down could not work.
    d.SetCurrencyFrame(new QWidget);
    d.show();
    d.pgcSettings->setCurrentWidget(d.tabFinances);
    d.edtVatRateBasic->clear();
    // The switch is taken back: with the basic rate empty the finances page stays current and a
    // warning appears.
    d.pgcSettings->setCurrentWidget(d.tabLocal);
    EXPECT_EQ(d.pgcSettings->currentWidget(), d.tabFinances);
    EXPECT_EQ(prompter.Texts, QStringList{"Pole Základní sazba DPH musí mít hodnotu"});
    EXPECT_EQ(prompter.Kinds.value(0), TMsgKind::Warning);

    // OK on the page refuses silently after the same warning.
    prompter.Texts.clear();
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    // One entry means that the refusal adds no error message to the warning.
    EXPECT_EQ(prompter.Texts, QStringList{"Pole Základní sazba DPH musí mít hodnotu"});

    d.edtVatRateBasic->setText("21");
    d.pgcSettings->setCurrentWidget(d.tabDualCurrency);
    EXPECT_EQ(d.pgcSettings->currentWidget(), d.tabDualCurrency);
    d.pgcSettings->setCurrentWidget(d.tabLocal);
    // Entering the currency page opens the parameters; the moves between the other pages and
    // leaving it do not open them again.
    EXPECT_EQ(backend.Log.count("currency open"), 1);
}

TEST(OptionsDialog, InitialConfiguration)
{
    TRecordingPrompter prompter;
    TFakeBackend backend;
    // The closed data folder brings up the initial configuration. With the folder open, a missing
    // date is filled with a proposal instead.
    backend.DataDirOpen = false;
    backend.Stored.FirstOpenDate = QDate();
    TVolby d(backend, [](int) { return int(alNone); });   // nobody is logged in yet
    EXPECT_TRUE(d.IsInitialConfig());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Počáteční konfigurace"));
    EXPECT_EQ(d.pgcSettings->currentWidget(), d.tabData);
    // At alNone this page would be hidden in normal use; here it must show, since the folder is
    // chosen on it.
    EXPECT_TRUE(TabShown(d, d.tabData));
    EXPECT_FALSE(TabShown(d, d.tabLocal));
    EXPECT_FALSE(TabShown(d, d.tabAppearance));
    EXPECT_EQ(d.lstYears->count(), 0);
    // the user's data folder is proposed, not the program's own folder
    EXPECT_EQ(d.bedtRootDataDir->text(), ProposedDataDir());
    EXPECT_NE(d.bedtRootDataDir->text(), QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    EXPECT_FALSE(d.bedtRootDataDir->text().isEmpty());
    d.show();
    // The focus widget can be read once the window is up, so the test waits for that first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(QApplication::focusWidget(), d.edtPassword);
    d.bedtRootDataDir->setText("/srv/klub");
    d.edtPassword->setText("heslo");
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(prompter.Texts.isEmpty());
    EXPECT_FALSE(backend.Log.contains("first term 1"));
    EXPECT_TRUE(backend.Log.contains("data dir /srv/klub heslo"));
    // No date is made up in this mode: the invalid date that was loaded is saved as it was.
    EXPECT_FALSE(backend.Saved.FirstOpenDate.isValid());
}

// The data page offers a database server beside the folder; the server's password has no field.
TEST(OptionsDialog, DataOnAServer)
{
    TRecordingPrompter prompter;
    {
        TFakeBackend backend;
        TVolby d(backend, Levels({}));
        EXPECT_TRUE(d.rbDataFolder->isChecked());
        EXPECT_FALSE(d.edtServerHost->isEnabled());
        d.show();
        d.pgcSettings->setCurrentWidget(d.tabData);
        // Choosing the server turns the folder field off, so one of the two ways is open for input
        // at a time.
        d.rbDataServer->setChecked(true);
        EXPECT_FALSE(d.bedtRootDataDir->isEnabled());
        QTest::mouseClick(d.Button1, Qt::LeftButton); // no server named yet
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(prompter.Texts, QStringList{"Zadejte počítač a databázi serveru."});
        d.edtServerHost->setText("server.aeroklub.cz");
        d.edtServerPort->setText("5433");
        d.edtServerDatabase->setText("klub");
        d.edtServerUser->setText("pokladni");
        // The password field is shared with the folder mode and its text goes to ChangeDataDir in
        // the same way.
        d.edtPassword->setText("heslo");
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        // For a server the folder argument is the fixed text "pg:server"; host, port, database and
        // user travel in Saved.Server.
        EXPECT_TRUE(backend.Log.contains("data dir pg:server heslo"));
        EXPECT_EQ(backend.Saved.RootDataDir, QStringLiteral("pg:server"));
        EXPECT_EQ(backend.Saved.Server.Host, QStringLiteral("server.aeroklub.cz"));
        // The port is typed as text and saved as a number.
        EXPECT_EQ(backend.Saved.Server.Port, 5433);
        EXPECT_EQ(backend.Saved.Server.Database, QStringLiteral("klub"));
        EXPECT_EQ(backend.Saved.Server.User, QStringLiteral("pokladni"));
    }
    // Opened again on the server it shows it.
    TFakeBackend backend;
    // This text selects the server mode on loading. Server.Port is not set here, so the 5432
    // expected below is the default.
    backend.Stored.RootDataDir = "pg:server";
    backend.Stored.Server.Host = "server.aeroklub.cz";
    backend.Stored.Server.Database = "klub";
    backend.Stored.Server.User = "pokladni";
    TVolby d(backend, Levels({}));
    EXPECT_TRUE(d.rbDataServer->isChecked());
    // The stored text is no path and must not turn up in the folder field.
    EXPECT_TRUE(d.bedtRootDataDir->text().isEmpty());
    EXPECT_EQ(d.edtServerHost->text(), QStringLiteral("server.aeroklub.cz"));
    EXPECT_EQ(d.edtServerPort->text(), QStringLiteral("5432"));
    EXPECT_EQ(d.edtServerDatabase->text(), QStringLiteral("klub"));
}

// A data set whose settings lack "FirstOpenDate" (an older workstation): the dialog proposes
// the year's first day, so that OK saves instead of refusing its own empty field.
TEST(OptionsDialog, AMissingFirstOpenDateIsProposedAndSaves)
{
    TRecordingPrompter prompter;
    TFakeBackend backend;
    // The data folder is open here, so the dialog runs in its normal mode and has to fill the gap
    // itself.
    backend.Stored.FirstOpenDate = QDate();
    TVolby d(backend, Levels({}));
    d.show();
    // Worked out from the clock, so the test holds in any year; in 2026 the field reads
    // 01.01.2026.
    EXPECT_EQ(d.edtFirstOpenDate->text(), QDate(Today().year(), 1, 1).toString("dd.MM.yyyy"));
    QTest::mouseClick(d.Button1, Qt::LeftButton);
    EXPECT_TRUE(prompter.Texts.isEmpty()) << prompter.Texts.join("; ").toStdString();
    EXPECT_FALSE(d.isVisible());
    // The proposal is saved as a real date and not merely displayed.
    EXPECT_EQ(backend.Saved.FirstOpenDate, QDate(Today().year(), 1, 1));
}

// "Měna" is never an empty page: it shows only once the currency frame is on it.
TEST(OptionsDialog, TheCurrencyPageShowsOnlyWithItsFrame)
{
    TRecordingPrompter prompter;
    TFakeBackend backend;
    {
        TVolby d(backend, Levels({}));
        d.show();
        EXPECT_FALSE(TabShown(d, d.tabDualCurrency));
    }
    TVolby d(backend, Levels({}));
    auto* frame = new QWidget;
    // The dialog puts the frame under its own widget, so Qt deletes it with the dialog and the
    // test does not.
    d.SetCurrencyFrame(frame);
    d.show();
    EXPECT_TRUE(TabShown(d, d.tabDualCurrency));
    EXPECT_EQ(frame->parentWidget(), d.DualCurrencySettingsFrame);
}
