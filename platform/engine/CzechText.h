#pragma once
// Czech text on every connection: collations VL_CZ (ICU's Czech order: letters, then
// accents, then case; canonically equivalent text is equal, other ties go by the bytes) and
// VL_CZ_CI (without the case level and without the tie), a Unicode upper() and lower(), and
// a LIKE that ignores letter case beyond ASCII.
#include <QString>

struct sqlite3;

namespace engine {

// <0, 0, >0 as a is ordered before, equal to, after b. Text in UTF-8.
int CzechCompare(const char* a, int na, const char* b, int nb, bool caseInsensitive);
int CzechCompare(const QString& a, const QString& b, bool caseInsensitive = false);

// The collator alone, without the shortcut for ASCII text and without the tie (for tests).
int CzechCompareIcu(const QString& a, const QString& b, bool caseInsensitive = false);
// Names the collation's order; the indexes of a file made under another one are rebuilt.
QString CzechCollationVersion();
// The text in composed form (NFC), as the engine stores and compares it.
QString ComposedText(const QString& s);

void RegisterCzechText(sqlite3* db);

} // namespace engine
