#include "Shared/htmlview/htmltotext.h"

#include <algorithm>
#include <cwctype>

namespace {

std::wstring Upper(const std::wstring& s)
{
    std::wstring t = s;
    std::transform(t.begin(), t.end(), t.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return t;
}

// The element name of a tag's text: up to the first blank or "/".
std::wstring TagName(const std::wstring& upperTag)
{
    const size_t end = upperTag.find_first_of(L" \t\r\n/");
    return upperTag.substr(0, end);
}

}  // namespace

void zcHTMLToTextParser::Content(const std::wstring& text)
{
    if (m_sSkipUntil.empty())
        m_sText += text;
}

void zcHTMLToTextParser::Element(const std::wstring& tag)
{
    const std::wstring t = Upper(tag);
    const std::wstring name = TagName(t);
    if (name == L"SCRIPT" || name == L"STYLE") {
        // A self-closed element has no content to skip.
        if (m_sSkipUntil.empty() && t.back() != L'/')
            m_sSkipUntil = name;
    }
    else if (t == L"BR" || t == L"BR/" || t == L"BR /" || t == L"P" || t == L"TR" || name == L"LI")
        Content(L"\r\n");
    else if (name == L"TD" || name == L"DIV")
        Content(L" ");
}

void zcHTMLToTextParser::EndElement(const std::wstring& tag)
{
    if (!m_sSkipUntil.empty() && TagName(Upper(tag)) == m_sSkipUntil)
        m_sSkipUntil.clear();
}

void zcHTMLToTextParser::GetText(std::wstring& out)
{
    std::replace(m_sText.begin(), m_sText.end(), L'\t', L' ');
    out.clear();
    out.reserve(m_sText.size());
    for (wchar_t c : m_sText)
        if (!(c == L' ' && !out.empty() && out.back() == L' '))
            out += c;
    m_sText.clear();
}

void zHTMLStringToTextString(const std::wstring& html, std::wstring& out)
{
    zcHTMLToTextParser parser;
    parser.Reset();
    parser.Parse(html.data(), html.size());
    parser.Finish();
    parser.GetText(out);
}
