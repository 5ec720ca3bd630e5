#pragma once
// What the account agendas share: the account index rule and the current period number.
#include <QString>
#include <functional>

// A typed index, trimmed, padded on the left with "0" to three characters ("7" -> "007",
// "ab" -> "0ab"); three or more characters are kept as typed.
QString PadAccountIndex(const QString& text);

// Number of the current accounting period; the period module's by default.
int CurrentPeriodNumber();
// Tests and tools replace it; an empty function restores the default.
void SetCurrentPeriodNumberHook(std::function<int()> hook);
