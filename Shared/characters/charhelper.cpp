/*
 * Turns typed codes or name searches into text, builds the HTML page that explains a text, and
 * acts on the links of that page. The page builder first brings the text into UTF-16 units, then
 * walks them once for the table and once for the string literal. Its copy links carry a command
 * and a decimal code that the link handler parses again, so the two must change together. No state
 * is kept between calls.
 */
#include "Shared/characters/charhelper.h"

#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <cwchar>
#include <vector>

#include "Shared/htmlview/pagehead.h"
#include "quendle/intl/unicodedb.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

// A public site with one page per code point under "/info/unicode/char/<hex>/".
const char kCharInfoHost[] = "www.fileformat.info";

// Accepts digits only as a whole. wcstoul would skip leading white space and take a sign, so both
// are refused by hand, and errno is cleared first because wcstoul sets it on overflow but never
// resets it. `value` may be overwritten even when the result is false.
bool ParseWhole(const std::wstring& text, int base, unsigned long& value)
{
    if (text.empty())
        return false;
    wchar_t* end = nullptr;
    errno = 0;
    value = std::wcstoul(text.c_str(), &end, base);
    return errno == 0 && end && *end == 0 && !iswspace(text[0]) && text[0] != L'-' && text[0] != L'+';
}

std::string Escaped(const std::wstring& text) { return zToUTF8(zEscapeHTMLChars(text)); }

// The arguments are always unsigned long, so each conversion in `fmt` needs the "l" length;
// arguments the format does not use are ignored. Output beyond 95 characters would be cut off.
std::string Format(const char* fmt, unsigned long a, unsigned long b = 0, unsigned long c = 0)
{
    char buffer[96];
    snprintf(buffer, sizeof buffer, fmt, a, b, c);
    return buffer;
}

std::string PageHead(bool arialUnicode)
{
    std::string out;
    zGenerateHTMLHeader(out, nullptr, false,
                        arialUnicode ? "style=\"font-family: Arial Unicode MS,Arial,Verdana;font-size:1em\""
                                     : "style=\"font-family: Arial,Verdana;font-size:1em\"",
                        "000000", "FFFFFF", "table.chartool{padding:3px;box-shadow:1px 1px 4px #808080;}\r\n", nullptr);
    return out;
}

}  // namespace

std::wstring zCharacterCodesToText(const std::wstring& codes)
{
    std::vector<std::wstring> pieces;
    zStrTok(codes, pieces, L" ");
    std::wstring text;
    for (const auto& piece : pieces) {
        unsigned long value = 0;
        // An empty piece does no harm: piece[0] is then the terminating null, and ParseWhole
        // refuses it. A lone "x" leaves an empty string and is refused too.
        const bool hex = piece[0] == L'x' || piece[0] == L'X';
        if (!ParseWhole(hex ? piece.substr(1) : piece, hex ? 16 : 10, value) || value == 0 || value > 0x10FFFF)
            continue;
        text += zUTF32CharToString(static_cast<char32_t>(value));
    }
    return text;
}

std::wstring zCharacterNameSearchText(const zcUnicodeDatabase& db, const std::wstring& text, size_t max)
{
    std::vector<int> found;
    // The search yields database indexes, not code points, hence the lookup below. `max` limits
    // only the characters returned, not the search itself.
    db.CharNameSearch(zStrToUpper(text), found);
    std::wstring out;
    for (size_t i = 0; i < found.size() && i < max; ++i)
        out += zUTF32CharToString(db.GetCharByIndex(found[i]));
    return out;
}

std::string zCharacterHelperPage(const zcUnicodeDatabase& db, const std::wstring* text, bool arialUnicodeInstalled)
{
    std::string page = PageHead(arialUnicodeInstalled);
    // Null and empty differ: an empty text goes on to give length 0 and a table with a heading row
    // only.
    if (!text)
        return page + "<p>\n</body></html>";
    // The text is walked in UTF-16 units, as the program's text is on every platform.
    std::u16string units;
    for (wchar_t c : *text) {
        // Taken only where wchar_t is wider than 16 bits; elsewhere pairs are already in the text.
        // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give
        // DE00.
        if (static_cast<uint32_t>(c) > 0xFFFF) {
            const uint32_t v = static_cast<uint32_t>(c) - 0x10000;
            units += static_cast<char16_t>(0xD800 + (v >> 10));
            units += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);  // a lone surrogate stays as it is
        }
    }
    page += "<p><b>Text:</b> " + Escaped(*text) + "<br>Length: " + std::to_string(units.size()) + "<br>\n";
    page += "<table border=0 cellspacing=0 cellpadding=2 style=\"border: 1px solid #404040\" class=\"chartool\">\n";
    page += "<tr><td><b>Character:</td><td><b>Unicode Hex Value:</b></td><td><b>utf-8:</b></td><td><b>Additional "
            "info:</td><td><b>Name</b></td><td><b>Tools</b></td></tr>\n";
    // The step is at the end of the body, since a pair uses up two units and anything else one.
    for (size_t i = 0; i < units.size();) {
        // The bounds test comes first so that the last unit is never paired with one past the end.
        const bool pair = i + 1 < units.size() && zIsSurrogatePair(units[i], units[i + 1]);
        const char32_t cp = pair ? zSurrogatePairToChar(units[i], units[i + 1]) : units[i];
        const std::wstring ch = pair ? zUTF32CharToString(cp) : std::wstring(1, static_cast<wchar_t>(units[i]));
        page += "<tr><td style=\"background-color:#F0F0F0\">" + Escaped(ch) + "</td>";
        page += "<td><span style=\"font-size:0.9em\">";
        page += pair ? Format("%06lx (Surrogate pair: %04lx %04lx)", cp, units[i], units[i + 1]) : Format("%04lx", cp);
        page += Format(" (%lu)", cp) + "</span></td>";
        page += "<td><span style=\"font-size:0.9em\">";
        const std::string bytes = zToUTF8(ch);
        // Without the cast to unsigned char, a byte such as C3 would be sign-extended where char
        // is signed and print as a long run of F digits.
        for (size_t b = 0; b < bytes.size(); ++b)
            page += (b ? " " : "") + Format("%02lX", static_cast<unsigned char>(bytes[b]));
        page += "</span></td>";
        // Block and Unihan data may both be present, one after the other; they are joined here and
        // escaped together below.
        std::wstring info;
        if (const zsUnicodeBlock* block = db.GetBlockInfo(cp))
            info += L"[" + block->sName + L"]";
        if (const zsUnihanChar* han = zFindUnihanChar(cp))
            info += L"[Unihan: Radical " + std::to_wstring(han->radical) + L" Strokes " + std::to_wstring(han->strokes) +
                    L" Pinyin " + han->GetPinyin() + L"]";
        page += "<td style=\"background-color:#F0F0F0\"><span style=\"font-size:0.9em\">" +
                (info.empty() ? std::string("&nbsp;") : Escaped(info)) + "</span></td>";
        const std::wstring name = db.GetCharName(cp);
        page += name.empty() ? "<td>&nbsp;</td>" : "<td><span style=\"font-size:0.9em\">" + Escaped(name) + "</span></td>";
        page += std::string("<td style=\"background-color:#F0F0F0\"><a href=\"zedra://openlink:") + kCharInfoHost +
                "/info/unicode/char/" + Format("%lx", cp) + "/\">info</a>&nbsp;";
        // The code is written in decimal because zCharacterHelperLink reads it back with
        // zStringToInt.
        page += "<a href=\"zedra://zCopyUTF32CharToClipboard(" + Format("%lu", cp) + ")\">copy</a></td></tr>\n";
        i += pair ? 2 : 1;
    }
    page += "</table>\n";
    if (!units.empty()) {
        std::string literal = "\"";
        for (char16_t unit : units)
            literal += Format("\\u%04lx", unit);
        literal += "\"";
        page += "<p>&nbsp;</p><p>C/C++:&nbsp;" + literal + "</p>\n";
    }
    return page + "</body></html>";
}

bool zCharacterHelperLink(const std::wstring& link, const std::function<bool(const std::wstring&)>& appLink,
                          const std::function<void(const std::wstring&)>& copy)
{
    if (appLink && appLink(link))
        return true;
    const std::wstring prefix = L"zedra://";
    if (!zStrStartsWithW(link, prefix))
        return false;
    const std::wstring rest = link.substr(prefix.size());
    const size_t open = rest.find(L'(');
    // Without a parenthesis `open` is npos and the whole rest becomes the command; the test below
    // then keeps it from being run.
    const std::wstring command = rest.substr(0, open);
    if (open != std::wstring::npos && command == L"zCopyUTF32CharToClipboard") {
        const size_t close = rest.find(L')', open + 1);
        // A missing closing parenthesis is tolerated: the number then runs to the end of the link.
        // "(65)" yields 65, which copies "A".
        const int cp = zStringToInt(rest.substr(open + 1, close == std::wstring::npos ? std::wstring::npos : close - open - 1));
        if (cp >= 1 && cp <= 0x10FFFF) {
            const std::wstring ch = zUTF32CharToString(static_cast<char32_t>(cp));
            if (!ch.empty() && copy)
                copy(ch);
        }
    }
    return true;
}
