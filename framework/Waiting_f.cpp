/*
 * Shows one progress window shared by the long runs of the program. GetWaitingForm makes it for
 * the first user and ReleaseWaitingForm deletes it with the last, so the calls must be paired.
 * Progress arrives through ProgressHandler, where kind 0 starts a phase and kind 1 moves it on.
 * The window processes events itself as the steps come in, with LastPump limiting how often.
 */
#include "framework/Waiting_f.h"
#include "platform/data/Currency.h"
#include "platform/engine/BusyWait.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {
TfrmWaiting* Shared = nullptr;
// The engine's notice of a wait on another session's write, painted at once.
void ShowBusyWait(int waitedMs)
{
    // The engine calls a plain function, so the label is reached through Shared; without a window
    // the notice is dropped.
    QLabel* busy = Shared ? Shared->findChild<QLabel*>(QStringLiteral("lblBusy")) : nullptr;
    if (!busy) return;
    const QLocale cs(QLocale::Czech);
    // A wait of 1500 ms reads 1,5 s, as the Czech locale writes a decimal comma.
    busy->setText(QStringLiteral("Čeká se na zápis jiného uživatele: %1 s z nejvýše %2 s")
                      .arg(cs.toString(waitedMs / 1000.0, 'f', 1), cs.toString(engine::BusyWaitMs / 1000)));
    if (!Shared->isVisible()) return;
    busy->show();
    Shared->adjustSize();
    // Unlike update, repaint draws at once and does not depend on the event loop getting a turn.
    Shared->repaint();
}
int Users = 0;
// Paints and input at most every 25 ms (a new phase at once): the steps of a long run cost
// no repaint each.
QElapsedTimer LastPump;
bool PumpDue() { return !LastPump.isValid() || LastPump.elapsed() >= 25; }
void ProcessMessages(bool now = false)
{
    if (!now && !PumpDue())
        return;
    QCoreApplication::processEvents();
    // Restarted after the events are handled, so the 25 ms run from the end of one pump and slow
    // handlers do not make the next one due at once.
    LastPump.start();
}
} // namespace

TfrmWaiting::TfrmWaiting(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QApplication::applicationDisplayName());
    auto* lay = new QVBoxLayout(this);
    lblText = new QLabel(this);
    lblText->setObjectName(QStringLiteral("lblText"));
    prbWaiting = new QProgressBar(this);
    prbWaiting->setObjectName(QStringLiteral("prbWaiting"));
    prbWaiting->setRange(0, 100);
    // a wait on another user's write, until the next step (ShowBusyWait)
    auto* busy = new QLabel(this);
    busy->setObjectName(QStringLiteral("lblBusy"));
    busy->hide();
    lay->addWidget(lblText);
    lay->addWidget(prbWaiting);
    lay->addWidget(busy);
    resize(360, 90);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TfrmWaiting::Start(int maximum, const QString& text)
{
    Max = maximum;
    Count = 0;
    prbWaiting->setUpdatesEnabled(true);
    prbWaiting->setValue(0);
    // A phase started with maximum 0 has no bar and shows only its text.
    prbWaiting->setVisible(Max != 0);
    SetText(text);
    show();
    ProcessMessages(true);
}

void TfrmWaiting::SetPosition(int n)
{
    // With Max 200, step 50 gives 50 * 100 / 200 = 25. The product is taken in 128 bits so that it
    // cannot overflow, and Max 0 is caught before the division. A step beyond Max is cut to the
    // bar's range below.
    const int pos = (n == 0 || Max == 0) ? 0 : int(DivRoundEven(__int128(n) * prbWaiting->maximum(), Max));
    // between pumps the bar takes the value without painting it (it paints at the next one)
    prbWaiting->setUpdatesEnabled(PumpDue());
    prbWaiting->setValue(std::clamp(pos, prbWaiting->minimum(), prbWaiting->maximum()));
    Count = n;
    if (auto* busy = findChild<QLabel*>(QStringLiteral("lblBusy"))) busy->hide();
    ProcessMessages();
}

void TfrmWaiting::StepTo(int n, const QString& text)
{
    SetPosition(n);
    SetText(text);
    ProcessMessages();
}

void TfrmWaiting::Complete()
{
    if (Max != 0)
        SetPosition(Max);
}

void TfrmWaiting::SetText(const QString& text)
{
    // An empty text keeps the previous caption, so a step can move the bar alone.
    if (!text.isEmpty())
        lblText->setText(text + QStringLiteral("..."));
}

void TfrmWaiting::ProgressEvent(int kind, int value, const QString& text)
{
    if (kind == 0) Start(value, text);
    else if (kind == 1) StepTo(value, text);
}

TfrmWaiting* GetWaitingForm(const std::function<TfrmWaiting*()>& make)
{
    // make counts only while no window exists; later users share the first one's window whatever
    // they pass.
    if (!Shared) {
        Shared = make ? make() : new TfrmWaiting(nullptr);
        engine::SetBusyWaitNotice(&ShowBusyWait);
    }
    ++Users;
    return Shared;
}

void ReleaseWaitingForm()
{
    if (!Shared)
        return;
    // Each release fills the bar, even when other users keep the window open.
    Shared->Complete();
    if (--Users <= 0) {
        Users = 0;
        // The notice is withdrawn before the window it writes to is deleted.
        engine::SetBusyWaitNotice({});
        delete Shared;
        Shared = nullptr;
    }
}

int WaitingFormUsers() { return Users; }

void ProgressHandler(QObject* sender, int kind, int value, const QString& text)
{
    Q_UNUSED(sender);
    if (Shared)
        Shared->ProgressEvent(kind, value, text);
}
