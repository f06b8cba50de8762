/*
 * Turns the HTML of an edited value into the markup text stored for it, where "%b" and its like
 * switch a format on or off and "%n" is a line break. The parser calls the builder for each piece
 * of text and each tag; the builder keeps a stack of open tags and a depth per format, and writes
 * a code when a depth leaves or reaches zero. Pairs of codes that enclose nothing are removed at
 * the end. One unknown tag makes the whole conversion fail.
 */
#include "editor/preview/pagemarkup.h"

#include <vector>

#include "Shared/htmlview/htmlparser.h"

namespace
{
enum { FMT_B, FMT_I, FMT_U, FMT_K, FMT_R, FMT_L, FMT_COUNT };
// Indexed by the FMT_ values, so both lists must keep the same order.
const wchar_t* const kCodes[FMT_COUNT] = {L"%b", L"%i", L"%u", L"%k", L"%r", L"%l"};

// Changes ASCII letters only, which is enough for tag and style names.
std::wstring Lower(std::wstring s)
{
    for (wchar_t& c : s)
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
    return s;
}

// The tag's name: its text up to the first blank or "/", lower-cased.
std::wstring TagName(const std::wstring& tag)
{
    // For "br/" this gives "br"; with no blank or slash the whole text is the name.
    size_t end = tag.find_first_of(L" \t\r\n/");
    return Lower(tag.substr(0, end));
}

// The formats a span's style attribute sets.
std::vector<int> StyleFormats(const std::wstring& tag)
{
    std::vector<int> out;
    std::wstring t = Lower(tag);
    std::wstring compact;
    // Blanks are dropped so that "font-weight: bold" and "font-weight:bold" both match.
    for (wchar_t c : t)
        if (c != L' ' && c != L'\t')
            compact += c;
    if (compact.find(L"font-weight:bold") != std::wstring::npos || compact.find(L"font-weight:700") != std::wstring::npos)
        out.push_back(FMT_B);
    if (compact.find(L"font-style:italic") != std::wstring::npos)
        out.push_back(FMT_I);
    // Searched without its property name, so a value listing several decorations, such as
    // "underline line-through", sets both formats.
    if (compact.find(L"underline") != std::wstring::npos)
        out.push_back(FMT_U);
    if (compact.find(L"line-through") != std::wstring::npos)
        out.push_back(FMT_K);
    if (compact.find(L"vertical-align:super") != std::wstring::npos)
        out.push_back(FMT_R);
    if (compact.find(L"vertical-align:sub") != std::wstring::npos)
        out.push_back(FMT_L);
    return out;
}

class CMarkupBuilder : public zcHTMLParser
{
public:
    std::wstring m_sOut;
    bool m_bFailed = false;
    int m_nPendingBreaks = 0;  // line breaks written only when text follows them

    void Finished()
    {
        // Close what the page left open: the value ends with every format off.
        while (!m_aOpen.empty())
            Close(m_aOpen.size() - 1);
    }

protected:
    void Content(const std::wstring& text) override
    {
        // Text has arrived, so the waiting breaks count. Breaks at the end of a value never get
        // here and vanish: "a<br>" gives just "a".
        FlushBreaks();
        m_sOut += zTextToMarkup(text);
    }
    void Element(const std::wstring& tag) override
    {
        const std::wstring name = TagName(tag);
        if (name == L"br") {
            ++m_nPendingBreaks;
            return;
        }
        if (name == L"div" || name == L"p") {
            // A block inside a value: the engine's way of writing a new line.
            if (!m_sOut.empty())
                ++m_nPendingBreaks;
            Open(name, {});
            return;
        }
        static const struct { const wchar_t* name; int fmt; } kTags[] = {
            {L"b", FMT_B}, {L"strong", FMT_B}, {L"i", FMT_I}, {L"em", FMT_I}, {L"u", FMT_U},
            {L"s", FMT_K}, {L"strike", FMT_K}, {L"del", FMT_K}, {L"sup", FMT_R}, {L"sub", FMT_L}};
        for (const auto& t : kTags)
            if (name == t.name) {
                Open(name, {t.fmt});
                return;
            }
        if (name == L"span" || name == L"font") {
            // A span without a known style is still opened, with no formats, so that its end tag
            // finds its own entry and not an outer span's.
            Open(name, StyleFormats(tag));
            return;
        }
        m_bFailed = true;
    }
    void EndElement(const std::wstring& tag) override
    {
        const std::wstring name = TagName(tag);
        // Searches from the innermost tag outwards. An end tag that matches no open one is
        // ignored.
        for (size_t i = m_aOpen.size(); i-- > 0;)
            if (m_aOpen[i].name == name) {
                Close(i);
                return;
            }
    }

private:
    struct Open_
    {
        // Each open tag remembers the formats it set, because its end tag carries no style to read
        // them from.
        std::wstring name;
        std::vector<int> formats;
    };

    void FlushBreaks()
    {
        for (; m_nPendingBreaks > 0; --m_nPendingBreaks)
            m_sOut += L"%n";
    }
    // Nested tags of one format yield a single pair of codes: "<b><strong>x</strong></b>" takes
    // the depth through 1, 2, 1, 0 and gives "%bx%b".
    void Toggle(int fmt, int delta)
    {
        const int before = m_anDepth[fmt];
        m_anDepth[fmt] += delta;
        if ((before == 0) != (m_anDepth[fmt] == 0))
            m_sOut += kCodes[fmt];
    }
    void Open(const std::wstring& name, std::vector<int> formats)
    {
        for (int f : formats)
            Toggle(f, 1);
        m_aOpen.push_back({name, std::move(formats)});
    }
    // Closes the tag at `index` and every tag opened inside it.
    void Close(size_t index)
    {
        // Works from the inside out, so badly nested "<b><i>x</b>" still gives the balanced
        // "%b%ix%i%b".
        while (m_aOpen.size() > index) {
            for (int f : m_aOpen.back().formats)
                Toggle(f, -1);
            m_aOpen.pop_back();
        }
    }

    std::vector<Open_> m_aOpen;
    int m_anDepth[FMT_COUNT] = {};
};

// Removes a format switched on and at once off again ("%b%b"): it marks nothing.
std::wstring DropEmptyRuns(std::wstring s)
{
    // Removing one pair can bring another together: "%b%i%i%b" first becomes "%b%b", which the
    // next pass removes. The loop therefore runs until a pass changes nothing.
    bool changed = true;
    while (changed) {
        changed = false;
        for (const wchar_t* code : kCodes) {
            // The same code switches on and off, so off and on again goes too: "%ba%b%bc%b"
            // becomes "%bac%b".
            const std::wstring pair = std::wstring(code) + code;
            for (size_t pos = s.find(pair); pos != std::wstring::npos; pos = s.find(pair, pos)) {
                // Only a real code pair: the "%" must not be the second half of a "%%".
                size_t percents = 0;
                for (size_t k = pos; k > 0 && s[k - 1] == L'%'; --k)
                    ++percents;
                // After an odd number of percents the match starts inside an escaped one. In
                // "%%b%b" the text "%b" is followed by a real code, and both must stay.
                if (percents % 2) {
                    pos += 1;
                    continue;
                }
                s.erase(pos, pair.size());
                changed = true;
            }
        }
    }
    return s;
}
} // namespace

// Doubles each percent sign so that text is not read as a code: "50%" becomes "50%%".
std::wstring zTextToMarkup(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        out += c;
        if (c == L'%')
            out += L'%';
    }
    return out;
}

bool zPageHTMLToMarkup(const std::wstring& html, std::wstring& markup)
{
    CMarkupBuilder builder;
    builder.Parse(html.c_str(), html.size());
    builder.Finish();
    // Must follow the end of parsing, as it closes the tags still open by then and writes their
    // off codes.
    builder.Finished();
    // `markup` is left untouched on failure, so the caller's value survives.
    if (builder.m_bFailed)
        return false;
    markup = DropEmptyRuns(builder.m_sOut);
    return true;
}
