/*
 * Writes a ruler's percentages as CSV text and reads them back, checks percentages typed by the
 * user, and splits the tool page's links into command and argument. Reading decodes the bytes
 * first, then feeds physical lines to a record splitter and matches each finished record to a
 * letter of the ruler.
 */
#include "editor/statistics/rulercsv.h"

#include "editor/formats/csvreader.h"
#include "editor/statistics/rulers.h"
#include "quendle/text/encoding.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// The text of the bytes in the encoding their byte-order mark or their content shows, else in
// `fallback`; false for bytes that hold a zero outside UTF-16 (not a text).
bool Decode(std::string_view bytes, int fallback, std::wstring& text)
{
    const int encoding = zDetectEncoding(bytes.data(), bytes.size(), fallback == zENCODING_NONE ? g_nEncoding : fallback);
    // Detection comes first because it needs the byte-order mark; the mark is then cut off so that
    // it does not become part of the first name.
    bytes.remove_prefix(zBOMSize(zDetectBOM(bytes.data(), bytes.size())));
    if (encoding != zENCODING_UTF16LE && encoding != zENCODING_UTF16BE && bytes.find('\0') != std::string_view::npos)
        return false;
    text = moMBToWC(std::string(bytes), encoding);
    return true;
}

}  // namespace

std::wstring zRulerPercentText(double percent)
{
    return zFromUTF8(zStrFormat8("%f", percent));
}

std::string zRulerToCSV(const zcRuler& ruler)
{
    std::string out;
    for (const zsRulerLetter& letter : ruler.m_aLetters)
        out += zToUTF8(zEscapeCSVString(letter.m_sLetter, L',')) + zStrFormat8(",%f\n", (double)letter.m_fPercent);
    return out;
}

bool zRulerFromCSV(std::string_view bytes, zcRuler& ruler, zsRulerCSVRead& result, int fallbackEncoding)
{
    result = zsRulerCSVRead();
    std::wstring text;
    if (!Decode(bytes, fallbackEncoding, text))
        return false;
    // Clearing waits until decoding has succeeded, so refused bytes leave the old percentages in
    // place.
    for (zsRulerLetter& letter : ruler.m_aLetters)
        letter.m_fPercent = 0.0f;
    CSVRecordSplitter splitter(L",", L'"');
    int line = 0, recordLine = 1;
    size_t start = 0;
    // The <= gives a text ending in a line break one last empty line, which ends the loop through
    // `last`.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring_view physical(text.data() + start, end - start);
        if (!physical.empty() && physical.back() == L'\r')
            physical.remove_suffix(1);
        ++line;
        const bool last = end == text.size();
        if (splitter.Values().empty() && !splitter.InQuote())
            recordLine = line;
        // At the end of the text a record is taken even when its quote was never closed.
        if (splitter.FeedLine(physical) || last) {
            std::vector<std::wstring>& values = splitter.Values();
            if (values.size() >= 2 && !values[0].empty()) {
                // The value is everything after the first separator, as written.
                std::wstring value = values[1];
                // "A,1,5" gives the value "1,5", which is reported as a bad line instead of being
                // read as 1.
                for (size_t i = 2; i < values.size(); ++i)
                    value += L"," + values[i];
                if (!value.empty()) {
                    const std::wstring& name = values[0];
                    zsRulerLetter* target = nullptr;
                    // The first match wins: with the letters A and Ab in that order, the name "Ab"
                    // sets A.
                    for (zsRulerLetter& letter : ruler.m_aLetters)
                        if (!letter.m_sLetter.empty() && name.compare(0, letter.m_sLetter.size(), letter.m_sLetter) == 0) {
                            target = &letter;
                            break;
                        }
                    double number = 0;
                    if (!IsBlank(value.back()) && zToNumber(value, number)) {
                        // A valid number for a name that fits no letter is dropped without being
                        // listed as bad.
                        if (target) {
                            target->m_fPercent = (float)number;
                            ++result.nSet;
                        }
                    } else {
                        result.aBadLines.push_back(recordLine);
                    }
                }
            }
            splitter.Reset();
        }
        if (last)
            break;
        start = end + 1;
    }
    return true;
}

bool zRulerParsePercentage(std::wstring_view text, wchar_t localeDecimal, float& value)
{
    double number = 0;
    bool ok = zToNumber(text, number);
    // With a decimal comma "12,5" is read as 12.5, but "1.234,5" is refused because it already
    // holds a point.
    if (!ok && localeDecimal && localeDecimal != L'.' && text.find(L'.') == std::wstring_view::npos) {
        std::wstring point(text);
        for (wchar_t& c : point)
            if (c == localeDecimal)
                c = L'.';
        ok = zToNumber(point, number);
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!ok || !(number >= 0 && number <= 100))
        return false;
    value = (float)number;
    return true;
}

zeRulerLink zParseRulerLink(std::wstring_view url, int& argument)
{
    argument = 0;
    static constexpr std::wstring_view kPrefix = L"zedra://RulerTool.";
    if (url.substr(0, kPrefix.size()) != kPrefix)
        return zeRulerLink::NotRuler;
    std::wstring_view rest = url.substr(kPrefix.size());
    const size_t open = rest.find(L'(');
    // Without a bracket `open` is npos and the whole rest is the command, so "ViewGraph" and
    // "ViewGraph()" mean the same.
    const std::wstring_view command = rest.substr(0, open);
    if (open != std::wstring_view::npos) {
        const size_t close = rest.find(L')', open + 1);
        if (close == std::wstring_view::npos)
            return zeRulerLink::Unknown;
        argument = zStringToInt(rest.substr(open + 1, close - open - 1));
    }
    if (command == L"SetCurrentLanguage")
        return zeRulerLink::SetCurrentLanguage;
    if (command == L"SetCurrentRuler")
        return zeRulerLink::SetCurrentRuler;
    if (command == L"ViewRuler")
        return zeRulerLink::ViewRuler;
    if (command == L"ViewGraph")
        return zeRulerLink::ViewGraph;
    // An unknown command must not hand on the number parsed from its brackets.
    argument = 0;
    return zeRulerLink::Unknown;
}
