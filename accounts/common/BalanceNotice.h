#pragma once
// Open lists that show account balances re-read them once the stored balances changed. The
// notices of one piece of work (a computation, a year operation) give one re-read, after it.
#include <QObject>

class TBalanceNotice : public QObject {
    Q_OBJECT
public:
    static TBalanceNotice& Instance();
    // Changed is emitted from the event loop, once for every notice given before it runs.
    void Notify();

signals:
    void Changed();

private:
    bool Pending = false;
};
