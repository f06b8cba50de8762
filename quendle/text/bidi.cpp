#include "quendle/text/bidi.h"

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
    if (text.size() < open + 1 || text[0] != kRightToLeftOverride || text.compare(1, lead.size(), lead) != 0 ||
        text.back() != kPopDirectional)
        return text;
    return text.substr(open, text.size() - open - 1);
}
