/*
 * Wraps a text in an override mark and its closing pop, undoes just that wrapping, and deletes
 * direction marks and Hebrew points from a string in place, one character code after the other.
 */
#include "quendle/text/bidi.h"

#include "quendle/text/strings.h"

namespace
{
constexpr wchar_t kRightToLeftOverride = 0x202E;
constexpr wchar_t kPopDirectional = 0x202C;
} // namespace

std::wstring zRTLOverride(const std::wstring& text, const std::wstring& lead)
{
    return kRightToLeftOverride + lead + text + kPopDirectional;
}

std::wstring zStripRTLOverride(const std::wstring& text, const std::wstring& lead)
{
    const size_t open = 1 + lead.size();
    // The length test comes first: with a two-character lead, open is 3 and the text needs at
    // least 4 characters. Otherwise one mark could count as both ends and the length below would
    // wrap around.
    if (text.size() < open + 1 || text[0] != kRightToLeftOverride || text.compare(1, lead.size(), lead) != 0 ||
        text.back() != kPopDirectional)
        return text;
    return text.substr(open, text.size() - open - 1);
}

namespace
{
void StripAll(std::wstring& text, std::initializer_list<wchar_t> characters)
{
    for (wchar_t c : characters)
        zStrReplaceW(text, std::wstring_view(&c, 1), L"");
}
} // namespace

void zStripBidiControls(std::wstring& text)
{
    StripAll(text, {0x2066, 0x2067, 0x2068, 0x202A, 0x202B, 0x202D, 0x202E, 0x202C, 0x2069});
}

void zStripHebrewPoints(std::wstring& text)
{
    zStripBidiControls(text);
    StripAll(text, {0x05B0, 0x05B1, 0x05B2, 0x05B3, 0x05B4, 0x05B5, 0x05B6, 0x05B7, 0x05B8, 0x05B9, 0x05BA,
                    0x05BB, 0x05BC, 0x05BD, 0x05BF, 0x05C1, 0x05C2, 0x05C7, 0xFB1E});
}
