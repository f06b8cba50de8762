/*
 * Splits a submitted text into lines and turns a line holding a numeric range into single URLs.
 * zFindURLRange reads the range with ReadNumber and keeps the text on both sides of it.
 * zExpandURLLine then has zcURLRange::URL write each number between those two texts. The functions
 * share no state.
 */
#include "corpus/webmedia/urllist.h"

#include <limits>

std::vector<std::wstring> zSplitURLLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::wstring cur;
    auto flush = [&] {
        if (!cur.empty())
            lines.push_back(cur);
        cur.clear();
    };
    for (wchar_t c : text) {
        if (c == L'\r' || c == L'\n')
            flush();
        else
            cur += c;
    }
    flush();
    return lines;
}

namespace
{
// Decimal digits from pos; false when none or the value overflows 64 bits.
bool ReadNumber(const std::wstring& s, size_t& pos, uint64_t& value, std::wstring& digits)
{
    size_t start = pos;
    value = 0;
    bool overflow = false;
    while (pos < s.size() && s[pos] >= L'0' && s[pos] <= L'9') {
        uint64_t d = s[pos] - L'0';
        // Tested before multiplying, so value cannot wrap. The digits are still consumed after an
        // overflow, and the caller finds the comma or bar behind them.
        if (value > (std::numeric_limits<uint64_t>::max() - d) / 10)
            overflow = true;
        else
            value = value * 10 + d;
        ++pos;
    }
    digits = s.substr(start, pos - start);
    return pos > start && !overflow;
}
}  // namespace

zcURLRange zFindURLRange(const std::wstring& line)
{
    zcURLRange r;
    for (size_t bar = line.find(L'|'); bar != std::wstring::npos; bar = line.find(L'|', bar + 1)) {
        size_t pos = bar + 1;
        uint64_t first, last;
        std::wstring d1, d2;
        bool ok1 = ReadNumber(line, pos, first, d1);
        // This bar opens no range; the search resumes at the next one, so "a|b|1,3|" still yields
        // 1 to 3.
        if (d1.empty() || pos >= line.size() || line[pos] != L',')
            continue;
        ++pos;
        bool ok2 = ReadNumber(line, pos, last, d2);
        if (d2.empty() || pos >= line.size() || line[pos] != L'|')
            continue;
        r.bFound = true;
        r.sBefore = line.substr(0, bar);
        r.sAfter = line.substr(pos + 1);
        r.bValid = ok1 && ok2 && last >= first;
        r.nFirst = first;
        r.nLast = last;
        // "08" gives width 2, so 8 becomes "08" and 120 stays as it is.
        r.nWidth = (d1[0] == L'0' && first > 0) ? d1.size() : 0;
        return r;
    }
    return r;
}

std::wstring zcURLRange::URL(uint64_t n) const
{
    std::wstring num = std::to_wstring(n);
    if (num.size() < nWidth)
        num.insert(0, nWidth - num.size(), L'0');
    return sBefore + num + sAfter;
}

std::vector<std::wstring> zExpandURLLine(const std::wstring& line)
{
    zcURLRange r = zFindURLRange(line);
    if (!r.bFound)
        return line.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{line};
    std::vector<std::wstring> out;
    if (!r.bValid)
        return out;
    for (uint64_t n = r.nFirst;; ++n) {
        out.push_back(r.URL(n));
        // Tested after the push: a loop condition n <= nLast would never fail for the largest
        // 64-bit number.
        if (n == r.nLast)
            break;
    }
    return out;
}
