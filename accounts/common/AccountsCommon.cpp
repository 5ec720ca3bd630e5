#include "accounts/common/AccountsCommon.h"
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
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() >= 3) return t;
    for (QChar c : t)
        if (!c.isDigit()) return t;
    return t.rightJustified(3, QLatin1Char('0'));
}

int CurrentPeriodNumber()
{
    if (Hook()) return Hook()();
    return DM_Term ? DM_Term->GetCurrentTerm().GetNumber() : 1;
}

void SetCurrentPeriodNumberHook(std::function<int()> hook) { Hook() = std::move(hook); }
