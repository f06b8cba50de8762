#include "Shared/htmlview/htmltotext.h"

#include <algorithm>
#include <cwctype>

void zcHTMLToTextParser::Content(const std::wstring& text)
{
    if (!m_bSkip)
        m_sText += text;
}

void zcHTMLToTextParser::Element(const std::wstring& tag)
{
    std::wstring t = tag;
    std::transform(t.begin(), t.end(), t.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    auto starts = [&t](const wchar_t* p) { return t.rfind(p, 0) == 0; };
    if (starts(L"SCRIPT") || starts(L"STYLE"))
        m_bSkip = true;
    else if (t == L"BR" || t == L"BR/" || t == L"BR /" || t == L"P" || t == L"TR" || starts(L"LI"))
        Content(L"\r\n");
    else if (t == L"TD" || starts(L"TD ") || starts(L"DIV"))
        Content(L" ");
}

void zcHTMLToTextParser::EndElement(const std::wstring&)
{
    m_bSkip = false;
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
