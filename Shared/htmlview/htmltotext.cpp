/*
 * Turns HTML into plain text by collecting the tokenizer's text runs in m_sText and adding line
 * breaks or blanks where tags part words. Script and style content is dropped while m_sSkipUntil
 * holds the element's name. GetText tidies and hands over the result, and must come after Finish,
 * or text behind the last tag would be missing.
 */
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
    // Without a blank or slash the search gives npos, and substr then returns the whole text;
    // "BR/" gives "BR".
    const size_t end = upperTag.find_first_of(L" \t\r\n/");
    return upperTag.substr(0, end);
}

// Elements a page shows apart from what stands around them.
bool IsBlockElement(const std::wstring& name)
{
    static const wchar_t* const kBlocks[] = {
        L"ADDRESS", L"ARTICLE", L"ASIDE", L"BLOCKQUOTE", L"BODY", L"BR", L"CAPTION", L"DD", L"DIV", L"DL", L"DT",
        L"FIELDSET", L"FIGCAPTION", L"FIGURE", L"FOOTER", L"FORM", L"H1", L"H2", L"H3", L"H4", L"H5", L"H6",
        L"HEAD", L"HEADER", L"HR", L"HTML", L"IMG", L"LI", L"MAIN", L"NAV", L"OL", L"OPTION", L"P", L"PRE",
        L"SECTION", L"SELECT", L"TABLE", L"TBODY", L"TD", L"TFOOT", L"TH", L"THEAD", L"TITLE", L"TR", L"UL"};
    return std::any_of(std::begin(kBlocks), std::end(kBlocks), [&](const wchar_t* b) { return name == b; });
}

}  // namespace

void zcHTMLToTextParser::Content(const std::wstring& text)
{
    // Breaks and blanks from tags also come through here, so tags inside a skipped element add
    // nothing.
    if (m_sSkipUntil.empty())
        m_sText += text;
}

void zcHTMLToTextParser::Element(const std::wstring& tag)
{
    // Some tests below compare the whole tag, others only its name. "a", a p tag with a class,
    // then "b" gives "ab" normally, but a line break between them with m_bBlockBreaks.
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
    else if (m_bBlockBreaks && name == L"P")
        Content(L"\r\n");
    else if (m_bBlockBreaks && IsBlockElement(name))
        Content(L" ");
}

void zcHTMLToTextParser::EndElement(const std::wstring& tag)
{
    const std::wstring name = TagName(Upper(tag));
    if (!m_sSkipUntil.empty()) {
        // Other end tags inside a script, for example in its strings, do not end the skipping.
        if (name == m_sSkipUntil)
            m_sSkipUntil.clear();
        return;
    }
    if (m_bBlockBreaks && IsBlockElement(name))
        Content(L" ");
}

void zcHTMLToTextParser::GetText(std::wstring& out)
{
    // Tabs go first so that mixed runs shrink too: blank, tab, blank becomes one blank. Line
    // breaks are kept as they are.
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
