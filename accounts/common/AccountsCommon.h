#pragma once
// What the account agendas share: the account index rule and the current period number.
#include <QString>
#include <functional>

// A typed number padded on the left with "0" to three characters ("7" -> "007");
// any other text (a registration, a longer number) is kept as typed, trimmed.
QString PadAccountIndex(const QString& text);

// Number of the current accounting period; the period module's by default.
int CurrentPeriodNumber();
// Tests and tools replace it; an empty function restores the default.
void SetCurrentPeriodNumberHook(std::function<int()> hook);
