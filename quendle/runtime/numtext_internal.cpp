/*
 * Converts between wide text and numbers with std::from_chars and std::to_chars, which ignore the
 * locale's decimal separator. These work on char, so the parsers first cut out the relevant slice
 * and narrow it to ASCII.
 */
#include "quendle/runtime/numtext_internal.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cwctype>

namespace zd_runtime {

namespace {

// The ASCII form of [begin, end) of text; false when a character is not ASCII.
bool NarrowAscii(const std::wstring& text, size_t begin, size_t end, std::string& out)
{
    out.clear();
    out.reserve(end - begin);
    for (size_t i = begin; i < end; ++i)
    {
        // wchar_t is signed on some platforms and unsigned on others, so both ends of the range
        // are tested.
        if (text[i] < 0 || text[i] > 0x7F)
            return false;
        out.push_back(static_cast<char>(text[i]));
    }
    return true;
}

void TrimBounds(const std::wstring& text, size_t& begin, size_t& end)
{
    begin = 0;
    end = text.size();
    while (begin < end && std::iswspace(text[begin]))
        ++begin;
    while (end > begin && std::iswspace(text[end - 1]))
        --end;
}

}  // namespace

bool ParseDoubleStrict(const std::wstring& text, double& value)
{
    size_t b, e;
    TrimBounds(text, b, e);
    std::string s;
    if (b == e || !NarrowAscii(text, b, e, s))
        return false;
    // from_chars does not accept a leading plus sign, so it is stepped over.
    const char* first = s.data();
    if (*first == '+')
        ++first;
    double v = 0;
    auto r = std::from_chars(first, s.data() + s.size(), v, std::chars_format::general);
    // Unread characters make the text invalid, so "12px" fails. from_chars also reads "inf" and
    // "nan", which isfinite turns away. value is left untouched on failure.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double ParseDoubleLeading(const std::wstring& text)
{
    size_t b = 0;
    while (b < text.size() && std::iswspace(text[b]))
        ++b;
    size_t e = b;
    // Collects characters that can occur in a number; from_chars then takes the longest valid
    // start. "12-5kg" gives the slice "12-5" and the result 12.
    while (e < text.size() && text[e] > 0 && text[e] < 0x80 &&
           (std::iswdigit(text[e]) || text[e] == L'.' || text[e] == L'-' || text[e] == L'+' ||
            text[e] == L'e' || text[e] == L'E'))
        ++e;
    std::string s;
    NarrowAscii(text, b, e, s);
    const char* first = s.data();
    if (!s.empty() && *first == '+')
        ++first;
    double v = 0;
    auto r = std::from_chars(first, s.data() + s.size(), v, std::chars_format::general);
    // No number at all and one out of range, such as "1e999", both end as 0.
    if (r.ec != std::errc() || !std::isfinite(v))
        return 0.0;
    return v;
}

std::wstring DoubleToText(double value)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof(buf), value);
    return std::wstring(buf, r.ptr);
}

int ClampToInt(int64_t value)
{
    // Saturates instead of wrapping: 3000000000 becomes 2147483647.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace zd_runtime
