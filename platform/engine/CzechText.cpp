/*
 * Gives SQLite a Czech sort order, upper, lower and LIKE, and offers the same comparison to C++
 * code. RegisterCzechText attaches the callbacks to one connection, so it has to run there before
 * SQL names the collations. Comparisons from SQL and from C++ meet in the UTF-8 CzechCompare,
 * which takes a table path when both texts are printable ASCII and otherwise asks ICU. Tables and
 * collators live in one shared CzechCollator, built on first use and only read afterwards. LIKE
 * does not use the collator: it folds pattern and text to lower-case code points and matches
 * those.
 */
#include "platform/engine/CzechText.h"
#include <QChar>
#include <QString>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <unicode/ucol.h>
#include <unicode/uversion.h>
#include <vector>

namespace engine {
namespace {

// Decodes one UTF-8 sequence; invalid bytes stand for themselves.
char32_t NextChar(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    // The lead byte tells how many bytes follow, and the mask on the next line keeps its payload
    // bits. For C4 8D, extra is 1, cp starts as 4, and the loop makes it (4 << 6) | 0x0D = 0x10D.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = c & (0x3F >> extra);
    if (extra == 0 || end - p < extra)
        return c;
    for (int i = 0; i < extra; ++i) {
        // p has moved past the lead byte only, so after a broken sequence the next call starts at
        // the byte right behind it and no input is skipped.
        if ((p[i] & 0xC0) != 0x80)
            return c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

// The Czech collation is ICU's ("cs", canonical equivalents equal, so decomposed input
// compares as its composed form). Text of printable ASCII only, the bulk of keys and codes,
// is compared by tables taken from the same collator: a primary rank per character ("ch" a
// letter of its own after "h") and a tertiary rank (case) decided by the first difference.
struct CzechCollator {
    UCollator* Full = nullptr; // accents second, case third
    UCollator* Ci = nullptr;   // without the case level
    // Indexed by character code; only 0x20 to 0x7E are filled, so a text must pass PrintableAscii
    // before it is looked up here.
    uint16_t Primary[128] = {};
    uint8_t Tertiary[128] = {};
    uint16_t ChPrimary = 0;
    uint8_t ChTertiary[4] = {}; // ch, cH, Ch, CH
    QString Version;

    CzechCollator()
    {
        UErrorCode st = U_ZERO_ERROR;
        const auto open = [&](UCollationStrength strength) {
            UCollator* c = ucol_open("cs", &st);
            ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &st);
            ucol_setStrength(c, strength);
            return c;
        };
        Full = open(UCOL_TERTIARY);
        Ci = open(UCOL_SECONDARY);
        UCollator* primary = open(UCOL_PRIMARY);
        // The three opens share one status, so this single check covers them. Without the
        // collators no order can be given, hence the fatal exit.
        if (U_FAILURE(st))
            qFatal("engine: ICU's Czech collation is not available: %s", u_errorName(st));
        std::vector<std::u16string> texts;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            texts.push_back(std::u16string(1, c));
        const std::u16string ch[4] = {u"ch", u"cH", u"Ch", u"CH"};
        // One spelling of "ch" is enough here, since the four differ only in case and share a
        // primary rank.
        texts.push_back(ch[0]);
        const auto cmp = [](UCollator* coll, const std::u16string& a, const std::u16string& b) {
            return ucol_strcoll(coll, reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                                reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()));
        };
        // Sorting by primary strength puts characters that differ only in case next to each other,
        // which the rank loop below relies on.
        std::stable_sort(texts.begin(), texts.end(),
                         [&](const auto& a, const auto& b) { return cmp(primary, a, b) == UCOL_LESS; });
        uint16_t rank = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            // The rank grows only where the primary weight changes, so "a" and "A" get the same
            // number. Ranks start at 1.
            if (i == 0 || cmp(primary, texts[i - 1], texts[i]) != UCOL_EQUAL)
                ++rank;
            if (texts[i].size() == 2)
                ChPrimary = rank;
            else
                Primary[texts[i][0]] = rank;
        }
        // Case among the characters of one primary rank, in the full collator's order.
        for (char16_t c = 0x20; c < 0x7F; ++c)
            for (char16_t d = 0x20; d < 0x7F; ++d)
                if (d != c && Primary[d] == Primary[c] && cmp(Full, std::u16string(1, d), std::u16string(1, c)) == UCOL_LESS)
                    ++Tertiary[c];
        // A spelling's rank is the number of the four that sort before it. The order of ch[] must
        // agree with the index computed in NextAscii.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (cmp(Full, ch[j], ch[i]) == UCOL_LESS)
                    ++ChTertiary[i];
        ucol_close(primary);
        UVersionInfo v;
        ucol_getVersion(Full, v);
        char text[U_MAX_VERSION_STRING_LENGTH];
        u_versionToString(v, text);
        Version = QStringLiteral("icu-cs-%1;nfc-1").arg(QString::fromLatin1(text));
    }
};

// The first call builds the tables; C++ initializes a local static once even when several threads
// arrive together.
const CzechCollator& Collator()
{
    // never destroyed: SQLite may compare while a connection closes at the process's end
    static const CzechCollator* const c = new CzechCollator;
    return *c;
}

inline bool PrintableAscii(const unsigned char* p, int n)
{
    // The subtraction wraps for codes below 0x20, so one comparison checks both ends: 0x7E gives
    // 0x5E and passes, 0x7F gives 0x5F and fails.
    for (int i = 0; i < n; ++i)
        if (unsigned(p[i] - 0x20) >= 0x5F)
            return false;
    return true;
}

// Reads one collation letter at s[i] and moves i past it, by two for "ch". Needs i < n and
// printable ASCII.
inline void NextAscii(const CzechCollator& k, const unsigned char* s, int n, int& i, uint16_t& primary, uint8_t& tertiary)
{
    const unsigned char c = s[i];
    if ((c | 0x20) == 'c' && i + 1 < n && (s[i + 1] | 0x20) == 'h') {
        primary = k.ChPrimary;
        // "Ch" gives 2 + 0 = 2, the third entry of ChTertiary.
        tertiary = k.ChTertiary[(c == 'C' ? 2 : 0) + (s[i + 1] == 'H' ? 1 : 0)];
        i += 2;
        return;
    }
    primary = k.Primary[c];
    tertiary = k.Tertiary[c];
    ++i;
}

int CompareAscii(const CzechCollator& k, const unsigned char* a, int na, const unsigned char* b, int nb, bool ci)
{
    // A common beginning weighs the same on both sides; a "c" at its end may start "ch".
    int m = 0;
    const int n = std::min(na, nb);
    while (m < n && a[m] == b[m])
        ++m;
    if (m == na && m == nb)
        return 0;
    // Comparing "cz" with "ch" shows the need: the common part is "c", and going on from "z" and
    // "h" would put "cz" last. One step back reads "c" against the letter "ch", and "cz" comes
    // first.
    if (m > 0 && (a[m - 1] | 0x20) == 'c')
        --m;
    int i = m, j = m, tertiary = 0;
    while (i < na && j < nb) {
        uint16_t pa, pb;
        uint8_t ta, tb;
        NextAscii(k, a, na, i, pa, ta);
        NextAscii(k, b, nb, j, pb, tb);
        if (pa != pb)
            return pa < pb ? -1 : 1;
        // Only the first case difference is kept, and it waits: a later primary difference or a
        // longer text outranks it.
        if (!tertiary && ta != tb)
            tertiary = ta < tb ? -1 : 1;
    }
    // At most one side has letters left, and that longer text goes after. "A" against "ab" is
    // therefore -1, whatever their case says.
    if (i < na || j < nb)
        return i < na ? 1 : -1;
    return ci ? 0 : tertiary;
}

// SQLite hands back the pointer given at registration; only whether it is null matters, non-null
// meaning that case is ignored.
int Collate(void* ci, int na, const void* a, int nb, const void* b)
{
    return CzechCompare(static_cast<const char*>(a), na, static_cast<const char*>(b), nb, ci != nullptr);
}

bool IsAscii(const unsigned char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] >= 0x80)
            return false;
    return true;
}

void CaseFunction(sqlite3_context* ctx, int, sqlite3_value** argv, bool upper)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // The text is fetched before its length, because fetching may convert the value to UTF-8 and
    // the byte count must be that of the converted form.
    const auto* text = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    if (IsAscii(text, n)) {
        std::string s(reinterpret_cast<const char*>(text), size_t(n));
        for (char& c : s)
            c = upper ? (c >= 'a' && c <= 'z' ? c - 32 : c) : (c >= 'A' && c <= 'Z' ? c + 32 : c);
        // SQLITE_TRANSIENT makes SQLite copy the bytes before the local string is destroyed.
        return sqlite3_result_text(ctx, s.data(), n, SQLITE_TRANSIENT);
    }
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(text), n);
    const QByteArray r = (upper ? s.toUpper() : s.toLower()).toUtf8();
    // The length is taken from r, not n, as case conversion can change the byte count.
    sqlite3_result_text(ctx, r.constData(), int(r.size()), SQLITE_TRANSIENT);
}

void UpperFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) { CaseFunction(ctx, argc, argv, true); }
void LowerFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) { CaseFunction(ctx, argc, argv, false); }

// Yields one element per code point, so that "_" in a pattern stands for a whole character and not
// a byte. Code points above U+FFFF keep their case, as a single QChar cannot hold them.
std::u32string Folded(sqlite3_value* v)
{
    const auto* p = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    std::u32string out;
    out.reserve(size_t(n));
    const unsigned char* end = p + n;
    while (p < end) {
        char32_t c = NextChar(p, end);
        if (c < 0x80)
            c = (c >= 'A' && c <= 'Z') ? c + 32 : c;
        else if (c <= 0xFFFF)
            c = QChar(char16_t(c)).toLower().unicode();
        out.push_back(c);
    }
    return out;
}

// '%' any run, '_' one character, esc makes the next character literal.
bool Match(const char32_t* p, const char32_t* pe, const char32_t* t, const char32_t* te, char32_t esc)
{
    while (p < pe) {
        char32_t c = *p;
        if (c == '%') {
            while (p < pe && *p == '%')
                ++p;
            if (p == pe)
                return true;
            // Tries the rest of the pattern at each position, the end included, since "%" may
            // stand for nothing and the rest may match empty text. For "a%c" on "abcc" the tries
            // at "bcc" and "cc" fail and the one at "c" succeeds.
            for (const char32_t* s = t; s <= te; ++s)
                if (Match(p, pe, s, te, esc))
                    return true;
            return false;
        }
        if (t == te)
            return false;
        // esc is 0 when no escape was given. An escape ending the pattern has nothing to make
        // literal and goes to the ordinary comparison.
        if (c == esc && esc && p + 1 < pe) {
            ++p;
            if (*p != *t)
                return false;
        } else if (c != '_' && c != *t) {
            return false;
        }
        ++p;
        ++t;
    }
    return t == te;
}

void LikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // SQLite turns "x LIKE y" into like(y, x), so argv[0] is the pattern and argv[1] the text. The
    // null test precedes the shortcut, so a null text gives null even for "%".
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    if (argc == 2) {
        // "%" (any text, the usual "every row" pattern) needs no folding
        const auto* p = sqlite3_value_text(argv[0]);
        const int n = sqlite3_value_bytes(argv[0]);
        int i = 0;
        while (i < n && p[i] == '%')
            ++i;
        // An empty pattern must not pass here, because it matches only empty text.
        if (n > 0 && i == n)
            return sqlite3_result_int(ctx, 1);
    }
    char32_t esc = 0;
    if (argc == 3) {
        // The escape is folded like the pattern, so a letter used as escape is still recognized
        // there in either case. A null or empty escape folds to no characters and ends in the
        // error below.
        const std::u32string e = Folded(argv[2]);
        if (e.size() != 1)
            return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
        esc = e[0];
    }
    const std::u32string pattern = Folded(argv[0]);
    const std::u32string text = Folded(argv[1]);
    sqlite3_result_int(ctx, Match(pattern.data(), pattern.data() + pattern.size(),
                                  text.data(), text.data() + text.size(), esc));
}

} // namespace

int CzechCompare(const char* a, int na, const char* b, int nb, bool ci)
{
    static const CzechCollator& k = Collator();
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    int r;
    // Both texts must qualify, since the tables know nothing of accents or control characters.
    if (PrintableAscii(pa, na) && PrintableAscii(pb, nb)) {
        r = CompareAscii(k, pa, na, pb, nb, ci);
    } else {
        UErrorCode st = U_ZERO_ERROR;
        r = ucol_strcollUTF8(ci ? k.Ci : k.Full, a, na, b, nb, &st);
    }
    if (r != 0 || ci)
        return r;
    // Equal for the collator but not the same text: a stable order all the same.
    r = memcmp(a, b, size_t(std::min(na, nb)));
    // Brings memcmp's result to -1 or 1, then puts the shorter text first. With case respected, 0
    // thus comes back only for identical bytes.
    return r != 0 ? (r < 0 ? -1 : 1) : (na < nb ? -1 : na > nb ? 1 : 0);
}

int CzechCompareIcu(const QString& a, const QString& b, bool ci)
{
    return ucol_strcoll(ci ? Collator().Ci : Collator().Full, reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                        reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size()));
}

QString CzechCollationVersion() { return Collator().Version; }

// Letters such as U+010D lie below the limit, so ordinary composed Czech text returns unchanged
// without normalizing. An "e" followed by U+030C goes through it and becomes U+011B.
QString ComposedText(const QString& s)
{
    // Text below U+0300 holds no combining mark: it is composed already.
    for (QChar c : s)
        if (c.unicode() >= 0x300)
            return s.normalized(QString::NormalizationForm_C);
    return s;
}

int CzechCompare(const QString& a, const QString& b, bool ci)
{
    // Converted to UTF-8 so that ties are broken by the same bytes as in SQL and both sides give
    // one order.
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return CzechCompare(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()), ci);
}

void RegisterCzechText(sqlite3* db)
{
    // Only the address serves, as the non-null mark Collate tests; being static, it outlives every
    // connection that holds it.
    static int ci = 1;
    sqlite3_create_collation(db, "VL_CZ", SQLITE_UTF8, nullptr, Collate);
    sqlite3_create_collation(db, "VL_CZ_CI", SQLITE_UTF8, &ci, Collate);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Same names and argument counts as SQLite's built-ins, which these replace on this
    // connection. The deterministic flag lets SQLite accept them in index expressions.
    sqlite3_create_function(db, "upper", 1, flags, nullptr, UpperFunction, nullptr, nullptr);
    sqlite3_create_function(db, "lower", 1, flags, nullptr, LowerFunction, nullptr, nullptr);
    sqlite3_create_function(db, "like", 2, flags, nullptr, LikeFunction, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, flags, nullptr, LikeFunction, nullptr, nullptr);
}

} // namespace engine
