/*
 * Replaces and removes characters in copies of the given text.
 */
#include "core/qUtils_u.h"

QString ReplaceChars(const QString& text, const QString& from, const QString& to)
{
    QString out = text;
    for (QChar& c : out) {
        // Each character is looked up once, so "ab" to "ba" swaps them; one without a partner in
        // to stays.
        const qsizetype i = from.indexOf(c);
        if (i >= 0 && i < to.size())
            c = to[i];
    }
    return out;
}

QString RemoveDiacritics(const QString& text)
{
    // Paired by position: a new letter goes into both strings at the same place.
    return ReplaceChars(text, QStringLiteral("áčďéěíľňóřšťúůýžÁČĎÉĚÍĽŇÓŘŠŤÚŮÝŽ"),
                        QStringLiteral("acdeeilnorstuuyzACDEEILNORSTUUYZ"));
}

QString RemoveSubstring(const QString& part, const QString& text)
{
    if (part.isEmpty())
        return text;
    QString out = text;
    return out.remove(part);
}
