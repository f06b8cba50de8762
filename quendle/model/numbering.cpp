/*
 * Converts numbers to the text of a numbering scheme and typed text back to numbers, and packs a
 * numbering rule into one word. AutoNumberHelper_GetString is the centre: it picks letters, Roman
 * numerals or a run of consecutive Unicode symbols, with decimal fallbacks. The edit functions
 * build on it, and reading typed text has no parser per scheme but generates the texts in turn and
 * compares them. A scheme that gains a new text form is therefore readable without further code,
 * within the edit limit.
 */
#include "quendle/model/numbering.h"

#include <algorithm>
#include <cwctype>

namespace {

std::wstring Decimal(int n)
{
    return std::to_wstring(n);
}

// 1 -> first, 26 -> last, 27 -> first+first, ... (bijective base `count`).
std::wstring Letters(int n, wchar_t first, int count, bool skipFinalSigma = false)
{
    std::wstring out;
    while (n > 0) {
        // The digits run from 1 to `count` with no zero, hence n - 1 here and below. For 28 with
        // 26 letters, d is 1 ('b') and n becomes 27 / 26 = 1, which adds 'a' in front: "ab".
        int d = (n - 1) % count;
        wchar_t c = wchar_t(first + d);
        // For n = 18, 0x03B1 + 17 is 0x03C2, which moves on to 0x03C3; n = 24 ends at 0x03C9.
        if (skipFinalSigma && c >= 0x03C2)
            ++c;  // α..ρ, then σ..ω without the final form ς
        out.insert(out.begin(), c);
        n = (n - 1) / count;
    }
    return out;
}

std::wstring Roman(int n, bool upper)
{
    // Values must stay in descending order with the subtractive pairs among them, since the loop
    // takes the largest that fits: 1994 gives m, cm, xc, iv.
    static const struct { int v; const char* s; } kTable[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
        {50, "l"},   {40, "xl"},  {10, "x"},  {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
    std::wstring out;
    for (const auto& e : kTable)
        while (n >= e.v) {
            for (const char* p = e.s; *p; ++p)
                out.push_back(wchar_t(upper ? *p - 'a' + 'A' : *p));
            n -= e.v;
        }
    return out;
}

std::wstring Series(int n, wchar_t firstChar)
{
    // There is no range check here; callers must keep n between 1 and the length of the symbol
    // run.
    return std::wstring(1, wchar_t(firstChar + n - 1));
}

}  // namespace

unsigned zcAutoNumber::Pack() const
{
    // Style 4 with bAlways and bDepth packs to 0x01000104.
    return (unsigned(eStyle) & 0xFF) | (bAlways ? 1u << 8 : 0) | (bBreadth ? 1u << 16 : 0) |
           (bDepth ? 1u << 24 : 0);
}

zcAutoNumber zcAutoNumber::Unpack(unsigned word)
{
    zcAutoNumber a;
    a.eStyle = int(word & 0xFF);
    // A style byte outside the enum becomes plain numbers, and any nonzero flag byte counts as
    // set.
    if (a.eStyle >= AUTONUMBER_MAX)
        a.eStyle = AUTONUMBER_NUMBERS;
    a.bAlways = ((word >> 8) & 0xFF) != 0;
    a.bBreadth = ((word >> 16) & 0xFF) != 0;
    a.bDepth = ((word >> 24) & 0xFF) != 0;
    return a;
}

std::wstring AutoNumberHelper_GetString(int n, int style)
{
    if (style == AUTONUMBER_HIDE)
        return std::wstring();
    // Must precede the switch: below 1, Letters and Roman would return an empty text and Series a
    // character before the first symbol. Hiding is tested earlier, so it also hides 0 and negative
    // numbers.
    if (n < 1)
        return Decimal(n);
    switch (style) {
    case AUTONUMBER_NUMBERS:
        return Decimal(n);
    case AUTONUMBER_ALPHABETL:
        return Letters(n, L'a', 26);
    case AUTONUMBER_ALPHABETU:
        return Letters(n, L'A', 26);
    case AUTONUMBER_ROMANL:
        return n <= 3999 ? Roman(n, false) : Decimal(n);
    case AUTONUMBER_ROMANU:
        return n <= 3999 ? Roman(n, true) : Decimal(n);
    case AUTONUMBER_CIRCLEDDIGIT:
        return n <= 20 ? Series(n, 0x2460) : Decimal(n);
    case AUTONUMBER_PARENTHESIZEDDIGIT:
        return n <= 20 ? Series(n, 0x2474) : L"(" + Decimal(n) + L")";
    case AUTONUMBER_DIGITFULLSTOP:
        return n <= 20 ? Series(n, 0x2488) : Decimal(n) + L".";
    case AUTONUMBER_PARENTHESIZEDLATIN:
        return n <= 26 ? Series(n, 0x249C) : L"(" + Letters(n, L'a', 26) + L")";
    case AUTONUMBER_CIRCLEDLATINL:
        return n <= 26 ? Series(n, 0x24D0) : Letters(n, L'a', 26);
    case AUTONUMBER_CIRCLEDLATINU:
        return n <= 26 ? Series(n, 0x24B6) : Letters(n, L'A', 26);
    case AUTONUMBER_DOUBLECIRCLEDDIGIT:
        return n <= 10 ? Series(n, 0x24F5) : Decimal(n);
    case AUTONUMBER_NEGCIRCLEDDIGIT:
        // These symbols lie in two separate Unicode runs, 1 to 10 and 11 to 20, so 11 becomes the
        // first character of the second run.
        if (n <= 10)
            return Series(n, 0x2776);
        return n <= 20 ? Series(n - 10, 0x24EB) : Decimal(n);
    case AUTONUMBER_CIRCLEDSANSSERIFDIGIT:
        return n <= 10 ? Series(n, 0x2780) : Decimal(n);
    case AUTONUMBER_NEGCIRCLEDSANSSERIFDIGIT:
        return n <= 10 ? Series(n, 0x278A) : Decimal(n);
    case AUTONUMBER_GREEKALPHABETL:
        return Letters(n, 0x03B1, 24, true);
    default:
        return Decimal(n);
    }
}

std::wstring zGetAutoNumberSchemeName(int style)
{
    // Indexed by the style value, so the order must follow zeAutoNumberStyle and every style needs
    // an entry; a missing one would be a null pointer.
    static const wchar_t* const kNames[AUTONUMBER_MAX] = {
        L"-",
        L"1,2,3 ...",
        L"a,b,c ... z",
        L"A,B,C ... Z",
        L"i,ii,iii ...",
        L"I,II,III ...",
        L"1,2,3 ... 20 (circled)",
        L"(1),(2),(3) ... (20)",
        L"1.,2.,3. ... 20.",
        L"(a),(b),(c) ... (z)",
        L"a,b,c ... z (circled)",
        L"A,B,C ... Z (circled)",
        L"1,2,3 ... 10 (double-circled)",
        L"1,2,3 ... 20 (negative circled)",
        L"1,2,3 ... 10 (circled Sans-Serif)",
        L"1,2,3 ... 10 (negative circled Sans-Serif)",
        L"\u03B1, \u03B2, \u03B3 ... (alpha, beta, gamma, ...)",
    };
    if (style < 0 || style >= AUTONUMBER_MAX)
        return L"?";
    return kNames[style];
}

std::wstring zNumberToEditText(int number, int style)
{
    if (number == 0)
        return std::wstring();
    if (number < 1 || number > kMaxEditNumbering)
        return Decimal(number);
    // The hiding style has no text, and an empty field would read back as 0, so digits are shown
    // instead.
    const std::wstring text = AutoNumberHelper_GetString(number, style);
    return text.empty() ? Decimal(number) : text;
}

bool zEditTextToNumber(const std::wstring& typed, int style, int& number)
{
    size_t b = 0, e = typed.size();
    while (b < e && iswspace(typed[b]))
        ++b;
    while (e > b && iswspace(typed[e - 1]))
        --e;
    const std::wstring text = typed.substr(b, e - b);
    if (text.empty()) {
        number = 0;
        return true;
    }
    // Digits are taken as the number whatever the style. The limit of nine keeps the value within
    // a 32-bit int, so std::stoi cannot throw for overflow.
    if (text.size() <= 9 && std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        number = std::stoi(text);
        return true;
    }
    auto lower = [](std::wstring s) {
        for (wchar_t& c : s)
            c = static_cast<wchar_t>(towlower(c));
        return s;
    };
    const std::wstring folded = lower(text);
    int caseless = 0;
    // An exact match ends the search at once, while the first caseless match is only remembered
    // until the range is exhausted. "IV" in the lower-case Roman style matches no text exactly and
    // yields 4.
    for (int n = 1; n <= kMaxEditNumbering; ++n) {
        const std::wstring shown = AutoNumberHelper_GetString(n, style);
        if (shown == text) {
            number = n;
            return true;
        }
        if (!caseless && lower(shown) == folded)
            caseless = n;
    }
    // `number` is left untouched on failure.
    if (!caseless)
        return false;
    number = caseless;
    return true;
}
