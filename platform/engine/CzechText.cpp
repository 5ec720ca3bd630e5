#include "platform/engine/CzechText.h"
#include <QChar>
#include <QString>
#include <array>
#include <sqlite3.h>
#include <vector>

namespace engine {
namespace {

// Decodes one UTF-8 sequence; invalid bytes stand for themselves.
char32_t NextChar(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = c & (0x3F >> extra);
    if (extra == 0 || end - p < extra)
        return c;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

// Weights of one character: primary (letter of the Czech alphabet), secondary (accent),
// tertiary (0 lower, 1 upper).
struct Weight {
    uint32_t Primary = 0;
    uint8_t Secondary = 0;
    uint8_t Tertiary = 0;
};

// Primary weights of letters: a b c č d e f g h ch i j k l m n o p q r ř s š t u v w x y z ž.
constexpr uint32_t LetterBase = 0x1000;
uint32_t LetterWeight(char32_t lower, bool caron)
{
    static const char order[] = "abc.defghHijklmnopqr.s.tuvwxyz.";
    // '.' after c, r, s, z is the letter with caron; 'H' after h is "ch".
    int pos = 0;
    for (const char* o = order; *o; ++o, ++pos) {
        if (*o == char(lower) && (o[1] != '.' || !caron))
            return LetterBase + uint32_t(pos) * 4;
        if (*o == '.' && o[-1] == char(lower) && caron)
            return LetterBase + uint32_t(pos) * 4;
    }
    return 0;
}

Weight Compute(char32_t cp)
{
    Weight w;
    if (cp < 0x80) {
        const char c = char(cp);
        if (c >= 'a' && c <= 'z') { w.Primary = LetterWeight(c, false); return w; }
        if (c >= 'A' && c <= 'Z') { w.Primary = LetterWeight(c + 32, false); w.Tertiary = 1; return w; }
        if (c >= '0' && c <= '9') { w.Primary = 0x800 + uint32_t(c - '0'); return w; }
        w.Primary = 0x100 + cp; // blanks and punctuation first
        return w;
    }
    const QChar qc = cp <= 0xFFFF ? QChar(char16_t(cp)) : QChar();
    if (cp > 0xFFFF || !qc.isLetter()) {
        w.Primary = 0x100000 + cp;
        return w;
    }
    const QChar lower = qc.toLower();
    w.Tertiary = lower != qc ? 1 : 0;
    const QString dec = lower.decomposition();
    if (dec.size() >= 2 && dec.at(0).unicode() < 0x80) {
        const char32_t base = dec.at(0).unicode();
        const char16_t mark = dec.at(1).unicode();
        const bool caron = mark == 0x030C;
        const bool separate = caron && (base == 'c' || base == 'r' || base == 's' || base == 'z');
        if (uint32_t lw = LetterWeight(base, separate)) {
            w.Primary = lw;
            if (!separate)
                w.Secondary = uint8_t(1 + (mark & 0x3F));
            return w;
        }
    }
    w.Primary = 0x100000 + lower.unicode();
    return w;
}

const std::array<Weight, 0x180>& Table()
{
    static const std::array<Weight, 0x180> table = [] {
        std::array<Weight, 0x180> t{};
        for (char32_t c = 0; c < 0x180; ++c)
            t[c] = Compute(c);
        return t;
    }();
    return table;
}

inline Weight WeightOf(char32_t cp)
{
    return cp < 0x180 ? Table()[cp] : Compute(cp);
}

const uint32_t ChWeight = LetterWeight('h', false) + 4;

void Weights(const unsigned char* p, const unsigned char* end, std::vector<Weight>& out)
{
    out.clear();
    while (p < end) {
        char32_t cp = NextChar(p, end);
        Weight w = WeightOf(cp);
        if ((cp == 'c' || cp == 'C') && p < end && (*p == 'h' || *p == 'H')) {
            w.Primary = ChWeight;
            ++p;
        }
        out.push_back(w);
    }
}

int CompareWeights(const std::vector<Weight>& a, const std::vector<Weight>& b, bool ci)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i].Primary != b[i].Primary)
            return a[i].Primary < b[i].Primary ? -1 : 1;
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < n; ++i)
        if (a[i].Secondary != b[i].Secondary)
            return a[i].Secondary < b[i].Secondary ? -1 : 1;
    if (!ci)
        for (size_t i = 0; i < n; ++i)
            if (a[i].Tertiary != b[i].Tertiary)
                return a[i].Tertiary < b[i].Tertiary ? -1 : 1;
    return 0;
}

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
    const auto* text = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    if (IsAscii(text, n)) {
        std::string s(reinterpret_cast<const char*>(text), size_t(n));
        for (char& c : s)
            c = upper ? (c >= 'a' && c <= 'z' ? c - 32 : c) : (c >= 'A' && c <= 'Z' ? c + 32 : c);
        return sqlite3_result_text(ctx, s.data(), n, SQLITE_TRANSIENT);
    }
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(text), n);
    const QByteArray r = (upper ? s.toUpper() : s.toLower()).toUtf8();
    sqlite3_result_text(ctx, r.constData(), int(r.size()), SQLITE_TRANSIENT);
}

void UpperFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) { CaseFunction(ctx, argc, argv, true); }
void LowerFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) { CaseFunction(ctx, argc, argv, false); }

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
            for (const char32_t* s = t; s <= te; ++s)
                if (Match(p, pe, s, te, esc))
                    return true;
            return false;
        }
        if (t == te)
            return false;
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
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    char32_t esc = 0;
    if (argc == 3) {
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
    thread_local std::vector<Weight> wa, wb;
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    Weights(pa, pa + na, wa);
    Weights(pb, pb + nb, wb);
    if (int r = CompareWeights(wa, wb, ci))
        return r;
    if (ci)
        return 0;
    const int r = memcmp(a, b, size_t(std::min(na, nb)));
    return r != 0 ? r : (na < nb ? -1 : na > nb ? 1 : 0);
}

int CzechCompare(const QString& a, const QString& b, bool ci)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return CzechCompare(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()), ci);
}

void RegisterCzechText(sqlite3* db)
{
    static int ci = 1;
    sqlite3_create_collation(db, "VL_CZ", SQLITE_UTF8, nullptr, Collate);
    sqlite3_create_collation(db, "VL_CZ_CI", SQLITE_UTF8, &ci, Collate);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "upper", 1, flags, nullptr, UpperFunction, nullptr, nullptr);
    sqlite3_create_function(db, "lower", 1, flags, nullptr, LowerFunction, nullptr, nullptr);
    sqlite3_create_function(db, "like", 2, flags, nullptr, LikeFunction, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, flags, nullptr, LikeFunction, nullptr, nullptr);
}

} // namespace engine
