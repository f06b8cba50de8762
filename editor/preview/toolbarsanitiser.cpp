/*
 * Writes new HTML from what the parser reports instead of editing the input. Content, Element and
 * EndElement append to m_sOut, and whatever they do not write is gone from the result. The three
 * share m_nSkip, which silences them while a script or style element is open.
 */
#include "editor/preview/toolbarsanitiser.h"

#include <algorithm>
#include <cwctype>
#include <regex>
#include <set>

#include "Shared/htmlview/htmlparser.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace
{
std::wstring Lower(std::wstring s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return s;
}

class CToolbarSanitiser : public zcHTMLParser
{
public:
    std::string m_sOut;

protected:
    void Content(const std::wstring& text) override
    {
        if (m_nSkip == 0)
            m_sOut += zToUTF8(zEscapeHTMLChars(text));
    }

    void Element(const std::wstring& tag) override
    {
        const std::wstring name = Name(tag);
        if (name == L"script" || name == L"style") {
            ++m_nSkip;
            return;
        }
        // A dropped tag loses only its markup: text inside it still arrives through Content and is
        // kept.
        if (m_nSkip || !Allowed(name))
            return;
        m_sOut += "<" + zToUTF8(name);
        if (name == L"a") {
            const std::wstring href = Attribute(tag, L"href");
            const std::wstring scheme = Lower(href.substr(0, 8));
            if (scheme.rfind(L"http://", 0) == 0 || scheme.rfind(L"https://", 0) == 0)
                m_sOut += " href=\"" + zToUTF8(zEscapeHTMLChars(href)) + "\"";
        } else if (name == L"font") {
            // The value is written without escaping, so the test must keep out quotes, blanks and
            // angle brackets.
            const std::wstring colour = Attribute(tag, L"color");
            if (!colour.empty() && colour.size() <= 20 &&
                std::all_of(colour.begin(), colour.end(), [](wchar_t c) { return c == L'#' || std::iswalnum(c); }))
                m_sOut += " color=\"" + zToUTF8(colour) + "\"";
        }
        m_sOut += ">";
    }

    void EndElement(const std::wstring& tag) override
    {
        const std::wstring name = Name(tag);
        if (name == L"script" || name == L"style") {
            // A stray closing tag must not take the count below zero, since any value but 0
            // silences the output.
            if (m_nSkip)
                --m_nSkip;
            return;
        }
        // An opening br is written, but it has no closing form in HTML.
        if (!m_nSkip && Allowed(name) && name != L"br")
            m_sOut += "</" + zToUTF8(name) + ">";
    }

private:
    // Takes the leading letters and digits, so "FONT color=red" gives "font". A tag starting with
    // any other character gives an empty name, which is not allowed.
    static std::wstring Name(const std::wstring& tag)
    {
        size_t end = 0;
        while (end < tag.size() && (std::iswalnum(tag[end])))
            ++end;
        return Lower(tag.substr(0, end));
    }

    static bool Allowed(const std::wstring& name)
    {
        static const std::set<std::wstring> allowed = {L"b",   L"i",   L"u",     L"em",  L"strong", L"span", L"small",
                                                       L"big", L"sup", L"sub",   L"br",  L"font",   L"a"};
        return allowed.count(name) > 0;
    }

    // Returns the first match for the name, or an empty string. Groups 3, 4 and 5 hold a
    // double-quoted, single-quoted and bare value, so "href='x'" yields x from group 4.
    static std::wstring Attribute(const std::wstring& tag, const std::wstring& wanted)
    {
        static const std::wregex attr(LR"re(([A-Za-z_:][-A-Za-z0-9_:.]*)\s*=\s*("([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))re");
        for (std::wsregex_iterator it(tag.begin(), tag.end(), attr), end; it != end; ++it)
            if (Lower((*it)[1].str()) == wanted)
                return (*it)[3].matched ? (*it)[3].str() : (*it)[4].matched ? (*it)[4].str() : (*it)[5].str();
        return std::wstring();
    }

    int m_nSkip = 0;
};
} // namespace

std::string zSanitiseToolbarHTML(const std::wstring& html)
{
    CToolbarSanitiser sanitiser;
    sanitiser.Parse(html.data(), html.size());
    sanitiser.Finish();
    return sanitiser.m_sOut;
}
