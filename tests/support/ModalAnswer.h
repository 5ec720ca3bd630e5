#pragma once
// Answers the next modal window of class W as soon as it is shown: a call that opens it may
// first let events run (a server's round trips), so a single zero-time timer can fire before
// the window is there and leave it waiting. Looks until the object goes; a window the answer
// leaves open is closed.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace vltest {

template <class W> class TModalAnswer {
public:
    explicit TModalAnswer(std::function<void(W&)> answer) : Answer(std::move(answer))
    {
        Timer.setInterval(0);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible()) return;
            Timer.stop();
            Shown = true;
            Answer(*w);
            // a window the answer did not close (a refused entry) is left, not kept waiting
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
        });
        Timer.start();
    }
    TModalAnswer(const TModalAnswer&) = delete;
    // True once the window was shown and answered.
    bool Shown = false;

private:
    std::function<void(W&)> Answer;
    QTimer Timer;
};

} // namespace vltest
