#pragma once
// Czech text on every connection: collations VL_CZ (Czech order, then accents, then case,
// then code points) and VL_CZ_CI (without the case level), a Unicode upper() and lower(),
// and a LIKE that ignores letter case beyond ASCII.
#include <QString>

struct sqlite3;

namespace engine {

// <0, 0, >0 as a is ordered before, equal to, after b. Text in UTF-8.
int CzechCompare(const char* a, int na, const char* b, int nb, bool caseInsensitive);
int CzechCompare(const QString& a, const QString& b, bool caseInsensitive = false);

void RegisterCzechText(sqlite3* db);

} // namespace engine
