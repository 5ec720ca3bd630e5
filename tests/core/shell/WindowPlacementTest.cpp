// Windows kept on the screen, and the caret of masked edits where typing is taken.
#include "ShellTestSupport.h"
#include "core/AKGeneral_f.h"
#include "core/Volby_f.h"
#include "platform/ui/DBControls.h"
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

class TNoBackend : public IVolbyBackend {
public:
    bool IsDataDirOpen() const override { return true; }
    TVolbyValues Load() override
    {
        TVolbyValues v;
        v.TermNames = QStringList{"2026"};
        v.FirstOpenDate = QDate(2026, 1, 1);
        v.TermDesc = "2026";
        v.VatRateSmall = 12;
        v.VatRateBasic = 21;
        return v;
    }
    bool SetPicture(const QString&) override { return true; }
    void SaveSettings(const TVolbyValues&) override {}
    void SetFirstOpenTerm(int) override {}
    void SetTermName(const QString&) override {}
    void ChangeDataDir(const QString&, const QString&) override {}
    void SetOrganizationPanel(const QString&) override {}
    void OpenCurrencyParams() override {}
    void ApplyCurrencyParams() override {}
};

} // namespace

// A window placed (or restored from a layout saved on a larger screen) above, left of or
// beyond the screen comes back whole; one larger than the screen shrinks to it.
TEST(WindowPlacement, WindowsAreKeptOnTheScreen)
{
    const QRect area = Area();
    struct {
        const char* What;
        QRect Placed;
    } cases[] = {
        {"title bar above the screen", QRect(area.left() + 50, area.top() - 120, 400, 300)},
        {"at the top of the screen", QRect(area.left() + 50, area.top(), 400, 300)},
        {"left of the screen", QRect(area.left() - 300, area.top() + 40, 400, 300)},
        {"beyond the bottom right", QRect(area.right() - 100, area.bottom() - 50, 400, 300)},
        {"taller and wider than the screen", QRect(area.left(), area.top(), area.width() + 200, area.height() + 300)},
    };
    for (const auto& c : cases) {
        TAKGeneral w;
        w.resize(c.Placed.size());
        w.move(c.Placed.topLeft());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w)) << c.What;
        const QRect frame = w.frameGeometry();
        EXPECT_TRUE(area.contains(w.geometry())) << c.What;
        EXPECT_GE(frame.top(), area.top()) << c.What;
        EXPECT_GE(frame.left(), area.left()) << c.What;
        // a window that fits keeps its size
        if (c.Placed.width() < area.width() / 2) {
            EXPECT_EQ(w.size(), c.Placed.size()) << c.What;
        }
    }
    // a window on the screen stays where it was put
    TAKGeneral w;
    w.resize(300, 200);
    w.move(area.topLeft() + QPoint(100, 100));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.frameGeometry().topLeft(), area.topLeft() + QPoint(100, 100));
}

// Before the window manager frames a window, its position is that of its client area, and the
// title bar goes above it: a window kept on the screen before its first show leaves room for
// the title bar and the frame, also when too tall for the screen.
TEST(WindowPlacement, BeforeItsFrameAWindowLeavesRoomForTheTitleBar)
{
    const QRect area = Area();
    for (const QSize size : {QSize(400, 300), QSize(400, area.height() + 200)}) {
        TAKGeneral w;
        w.resize(size);
        w.move(area.left() + 50, area.top());
        KeepOnScreen(w);
        EXPECT_GE(w.geometry().top(), area.top() + 30) << size.height();
        EXPECT_LE(w.geometry().bottom(), area.bottom()) << size.height();
        EXPECT_EQ(w.geometry().left(), area.left() + 50) << size.height();
    }
}

TEST(MaskedEdits, TheCaretStartsWhereTypingIsTaken)
{
    InstallMaskedEditCaret(*qApp);
    struct {
        const char* Mask;
        const char* Text;
        int Caret;          // where entering the edit puts the caret
        bool Selected;      // a full edit is selected from its start
    } cases[] = {
        {"00; ", "", 0, false},
        {"00; ", "21", 0, true},
        {"999 99; ", "", 0, false},
        {"999 99; ", "123", 4, false},  // the literal space is skipped
        {"99:99;_", "", 0, false},
        {"99:99;_", "10:15", 0, true},
    };
    QWidget host;
    auto* before = new QLineEdit(&host);
    auto* edit = new QLineEdit(&host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (const auto& c : cases) {
        const QString what = QString("%1 with \"%2\"").arg(c.Mask, c.Text);
        edit->setInputMask(QString::fromLatin1(c.Mask));
        edit->setText(QString::fromLatin1(c.Text));
        edit->setCursorPosition(edit->displayText().size()); // where setText leaves it
        before->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(edit->cursorPosition(), c.Caret) << what.toStdString();
        EXPECT_EQ(edit->hasSelectedText(), c.Selected) << what.toStdString();
    }
    // a click behind the blanks of an empty edit: typing starts at the first blank
    edit->setInputMask("99:99;_");
    edit->clear();
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 3, edit->height() / 2));
    QApplication::processEvents();
    QTest::keyClicks(edit, "1015");
    EXPECT_EQ(edit->text(), "10:15");
    // an edit without a mask keeps Qt's own behaviour
    before->setText("abc");
    before->setCursorPosition(1);
    before->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(before->cursorPosition(), 1);
}

// The VAT rates of the options dialog take typing at once (they ignored it until Home).
TEST(MaskedEdits, TheVatRatesTakeTypingWhenTabbedInto)
{
    InstallMaskedEditCaret(*qApp);
    TRecordingPrompter prompter;
    TNoBackend backend;
    TVolby d(backend, [](int) { return int(alFull); });
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.pgcSettings->setCurrentWidget(d.tabFinances);
    QApplication::processEvents();
    d.edtVatRateBasic->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QTest::keyClicks(d.edtVatRateBasic, "15");
    EXPECT_EQ(d.edtVatRateBasic->text(), "15");
}
