/*
 * Merges repeated notices into one queued Changed; Pending is cleared before the emit, so a slot
 * may notify again.
 */
#include "accounts/common/BalanceNotice.h"

TBalanceNotice& TBalanceNotice::Instance()
{
    static TBalanceNotice notice;
    return notice;
}

void TBalanceNotice::Notify()
{
    if (Pending) return;
    Pending = true;
    QMetaObject::invokeMethod(this, [this] {
        Pending = false;
        emit Changed();
    }, Qt::QueuedConnection);
}
