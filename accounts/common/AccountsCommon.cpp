/*
 * Pads typed account indexes to three characters and gives the current period number: from the
 * hook when set, else from DM_Term, or 1 without it.
 */
#include "accounts/common/AccountsCommon.h"
#include "core/PomProc.h"
#include "core/Term_DM.h"

namespace {
std::function<int()>& Hook()
{
    static std::function<int()> h;
    return h;
}
} // namespace

QString PadAccountIndex(const QString& text)
{
    return PadLeftZeros(text.trimmed(), 3);
}

int CurrentPeriodNumber()
{
    if (Hook()) return Hook()();
    return DM_Term ? DM_Term->GetCurrentTerm().GetNumber() : 1;
}

void SetCurrentPeriodNumberHook(std::function<int()> hook) { Hook() = std::move(hook); }
