/*
 * Reads tag-set text and snapshot lines, and rewrites HTML so that scripts, event handlers and
 * active addresses are dropped. The two parsers work on plain strings and rely on zStringToID,
 * taking zero to mean that no ID was read. zMakeHTMLInert is a single forward scan: it reads a tag
 * with its attributes completely, decides whether to drop or keep it, and builds a new tag from
 * the parsed parts, so the original markup of a tag is not copied through.
 */
#include "editor/filtering/entryfiles.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"

// ---- tag sets

std::set<moID> zParseTagset(const std::wstring& text)
{
    std::set<moID> ids;
    size_t start = 0;
    // Either line-break character ends a line, so "5\r\n7" is read as "5", an empty line and "7",
    // and the empty one is skipped. The "<=" permits a final pass at the end of the text, after
    // which start is one past the size and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        zStrTrimL(line);
        line = line.substr(0, line.find(L'\t'));
        if (!line.empty())
            if (const moID id = zStringToID(line))
                ids.insert(id);
        start = end + 1;
    }
    return ids;
}

bool zReadTagsetFile(const std::wstring& path, std::set<moID>& ids)
{
    std::wstring text;
    if (!zLoadFileIntoString(path, text))
        return false;
    // Replaces the caller's set instead of adding to it. When loading fails the set keeps its
    // former content.
    ids = zParseTagset(text);
    return true;
}

// ---- snapshot lines

bool zParseSnapshotLine(const std::wstring& line, moID& id, std::wstring& html)
{
    const size_t tab = line.find(L'\t');
    if (line.empty() || tab == std::wstring::npos)
        return false;
    // Both outputs are written before the ID is judged, so they change even when a zero ID makes
    // the result false. The split is at the first TAB, and later TABs stay in the HTML.
    id = zStringToID(line.substr(0, tab));
    html = line.substr(tab + 1);
    return id != 0;
}

namespace
{
// Maps one character to one character, so the length and offsets stay the same. zMakeHTMLInert
// depends on this when it searches a lowered copy and applies the position to the original.
std::wstring Lower(std::wstring s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return s;
}

bool IsNameChar(wchar_t c)
{
    return std::iswalnum(c) || c == L'-' || c == L'_' || c == L':' || c == L'.';
}

// Values are written back between double quotes, so the double quote must be escaped while an
// apostrophe can stay.
std::wstring EscapeAttr(const std::wstring& v)
{
    std::wstring out;
    for (wchar_t c : v) {
        switch (c) {
        case L'"': out += L"&quot;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'&': out += L"&amp;"; break;
        default: out += c;
        }
    }
    return out;
}

/// True for an address whose scheme runs something ("javascript:", "zedra:" and the like); blanks
/// and control characters inside the scheme are ignored as browsers do.
bool IsActiveAddress(const std::wstring& value)
{
    // Collects the lowered scheme up to the first colon; "Java Script:x" gives "javascript" and
    // counts as active.
    std::wstring scheme;
    for (wchar_t c : value) {
        if (c == L':')
            break;
        if (c <= L' ' || c == 0x7F)
            continue;
        scheme += static_cast<wchar_t>(std::towlower(c));
        if (scheme.size() > 16)
            return false;
    }
    if (value.find(L':') == std::wstring::npos)
        return false;
    // Character references could hide a scheme: any "&" before the colon counts as active.
    if (value.substr(0, value.find(L':')).find(L'&') != std::wstring::npos)
        return true;
    return scheme == L"javascript" || scheme == L"vbscript" || scheme == L"data" || scheme == L"zedra";
}
} // namespace

std::wstring zMakeHTMLInert(const std::wstring& html)
{
    std::wstring out;
    out.reserve(html.size());
    size_t p = 0;
    const size_t n = html.size();
    while (p < n) {
        const wchar_t c = html[p];
        if (c != L'<') {
            // An ampersand in text passes unchanged, which keeps existing character references
            // intact.
            out += c == L'>' ? std::wstring(L"&gt;") : std::wstring(1, c);
            ++p;
            continue;
        }
        // Comments and declarations go whole.
        if (html.compare(p, 4, L"<!--") == 0) {
            const size_t end = html.find(L"-->", p + 4);
            // A comment without an end takes the rest of the text with it.
            p = end == std::wstring::npos ? n : end + 3;
            continue;
        }
        size_t q = p + 1;
        const bool closing = q < n && html[q] == L'/';
        if (closing)
            ++q;
        size_t nameStart = q;
        while (q < n && IsNameChar(html[q]))
            ++q;
        const std::wstring name = Lower(html.substr(nameStart, q - nameStart));
        // No tag name follows, as in "a < b". The "<" becomes a reference and the scan moves one
        // character, so the rest is read as ordinary text. Declarations starting with "!" or "?"
        // are skipped through the next ">" instead.
        if (name.empty() || !std::iswalpha(name[0])) {
            if (q < n && (html[q] == L'!' || html[q] == L'?')) {
                const size_t end = html.find(L'>', q);
                p = end == std::wstring::npos ? n : end + 1;
                continue;
            }
            out += L"&lt;";
            ++p;
            continue;
        }
        // The attributes, read with their quotes, up to the tag's end.
        std::vector<std::pair<std::wstring, std::wstring>> attrs;
        bool selfClosing = false;
        while (q < n && html[q] != L'>') {
            if (std::iswspace(html[q])) {
                ++q;
                continue;
            }
            if (html[q] == L'/') {
                selfClosing = true;
                ++q;
                continue;
            }
            size_t a = q;
            while (q < n && !std::iswspace(html[q]) && html[q] != L'=' && html[q] != L'>' && html[q] != L'/')
                ++q;
            std::wstring an = Lower(html.substr(a, q - a));
            // Happens at a stray "=" with no name before it. Stepping over it is needed, or the
            // loop would stay at the same position.
            if (an.empty()) {
                ++q;
                continue;
            }
            std::wstring value;
            // A second index looks past blanks for "=", and q moves up to it only when a value was
            // found, so an attribute without a value keeps an empty one.
            size_t r = q;
            while (r < n && std::iswspace(html[r]))
                ++r;
            if (r < n && html[r] == L'=') {
                ++r;
                while (r < n && std::iswspace(html[r]))
                    ++r;
                // Inside quotes a ">" belongs to the value and does not end the tag. A missing
                // closing quote makes the value run to the end of the text.
                if (r < n && (html[r] == L'"' || html[r] == L'\'')) {
                    const wchar_t quote = html[r];
                    const size_t end = html.find(quote, r + 1);
                    value = html.substr(r + 1, (end == std::wstring::npos ? n : end) - r - 1);
                    r = end == std::wstring::npos ? n : end + 1;
                } else {
                    const size_t v = r;
                    while (r < n && !std::iswspace(html[r]) && html[r] != L'>')
                        ++r;
                    value = html.substr(v, r - v);
                }
                q = r;
            }
            // A slash counts as self-closing only if no attribute follows it.
            selfClosing = false;
            attrs.emplace_back(an, value);
        }
        p = q < n ? q + 1 : n;
        static const std::set<std::wstring> kDropWhole = {L"script", L"style", L"iframe", L"object",
                                                          L"noscript", L"template", L"textarea", L"title"};
        if (kDropWhole.count(name)) {
            if (!closing && !selfClosing) {
                // Everything up to the matching end tag goes too.
                const std::wstring lower = Lower(html.substr(p));
                const size_t end = lower.find(L"</" + name);
                if (end == std::wstring::npos) {
                    p = n;
                } else {
                    const size_t close = html.find(L'>', p + end);
                    p = close == std::wstring::npos ? n : close + 1;
                }
            }
            continue;
        }
        // Only the elements that rendered entries are made of are kept; others lose their tags.
        static const std::set<std::wstring> kKept = {
            L"a",    L"abbr", L"b",     L"big",   L"blockquote", L"br",  L"caption", L"center", L"code", L"col",
            L"dd",   L"del",  L"div",   L"dl",    L"dt",         L"em",  L"font",    L"h1",     L"h2",   L"h3",
            L"h4",   L"h5",   L"h6",    L"hr",    L"i",          L"img", L"ins",     L"kbd",    L"li",   L"mark",
            L"ol",   L"p",    L"pre",   L"q",     L"rp",         L"rt",  L"ruby",    L"s",      L"small",
            L"span", L"strike", L"strong", L"sub", L"sup",       L"table", L"tbody", L"td",     L"tfoot", L"th",
            L"thead", L"tr",  L"tt",    L"u",     L"ul",         L"wbr"};
        // p is already past the tag, so skipping here drops the tag alone and the text after it is
        // still copied.
        if (!kKept.count(name))
            continue;
        out += closing ? L"</" : L"<";
        out += name;
        if (!closing) {
            for (const auto& [an, value] : attrs) {
                if (an.rfind(L"on", 0) == 0 || an == L"style" || an == L"formaction" || an == L"srcdoc")
                    continue;
                if ((an == L"href" || an == L"src" || an == L"action" || an == L"xlink:href" || an == L"background" ||
                     an == L"poster" || an == L"data") &&
                    IsActiveAddress(value))
                    continue;
                // Names are written without escaping, so one holding a character such as a quote
                // or "<" is left out together with its value.
                if (!std::all_of(an.begin(), an.end(), IsNameChar))
                    continue;
                out += L" " + an + L"=\"" + EscapeAttr(value) + L"\"";
            }
            if (selfClosing)
                out += L" /";
        }
        out += L">";
    }
    return out;
}

