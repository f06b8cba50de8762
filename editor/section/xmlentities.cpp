/*
 * Decodes the five predefined entities in a scan from left to right that appends to a new string.
 */
#include "editor/section/xmlentities.h"

#include <utility>

std::wstring zUnescapeXMLEntities(const std::wstring& text)
{
    static const std::pair<const wchar_t*, wchar_t> kEntities[] = {
        {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&apos;", L'\''}, {L"&quot;", L'"'}, {L"&amp;", L'&'}};
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool decoded = false;
        if (text[i] == L'&')
            for (const auto& [name, c] : kEntities) {
                const std::wstring_view n(name);
                if (text.compare(i, n.size(), n) == 0) {
                    out.push_back(c);
                    // The scan resumes behind the whole reference: "&amp;lt;" gives "&", then
                    // "lt;" is copied as plain text.
                    i += n.size();
                    decoded = true;
                    break;
                }
            }
        if (!decoded)
            out.push_back(text[i++]);
    }
    return out;
}
