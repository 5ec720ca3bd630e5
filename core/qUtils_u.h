#pragma once
#include <QString>

// Replaces every character of from by the character at the same position of to.
QString ReplaceChars(const QString& text, const QString& from, const QString& to);
// Czech letters with diacritics to their plain letters.
QString RemoveDiacritics(const QString& text);
// Every occurrence of part removed.
QString RemoveSubstring(const QString& part, const QString& text);
