#include "platform/Clock.h"
#include "tests/support/TestSupport.h"
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A test answers every dialog it opens: questions and messages through the recording
// prompter, its own dialogs by pressing their buttons. A message box is what the program
// shows when no prompter answers: a failure at once, and closed. Once a
// test has failed, every modal window open or opened later in it is closed, so that the
// test ends with its failure instead of waiting on a dialog that nobody answers any more.
class TDialogWatch : public QObject, public ::testing::EmptyTestEventListener {
public:
    TDialogWatch() { qApp->installEventFilter(this); }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show || !o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow())
            return false;
        if (const auto* box = qobject_cast<QMessageBox*>(w)) {
            ADD_FAILURE() << "a dialog that no prompter answers: \"" << w->windowTitle().toStdString() << "\" "
                          << box->text().toStdString();
            CloseSoon(w);
        } else if (Failed && w->isModal()) {
            CloseSoon(w);
        }
        return false;
    }

    void OnTestStart(const ::testing::TestInfo&) override { Failed = false; }
    void OnTestPartResult(const ::testing::TestPartResult& r) override
    {
        if (!r.failed() || Failed || QThread::currentThread() != qApp->thread())
            return;
        Failed = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal())
                CloseSoon(w);
    }

private:
    bool Failed = false;

    // Closed from the dialog's own event loop, which then returns.
    static void CloseSoon(QWidget* w)
    {
        QTimer::singleShot(0, w, [w = QPointer<QWidget>(w)] {
            if (auto* d = qobject_cast<QDialog*>(w.data()))
                d->reject();
            else if (w)
                w->close();
        });
    }
};

} // namespace

int main(int argc, char** argv)
{
    const vltest::PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every test sees the same day, whenever it runs.
    SetToday(QDate(2026, 12, 17));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    TDialogWatch watch;
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(&watch);
    const int result = RUN_ALL_TESTS();
    listeners.Release(&watch);
    return result;
}
