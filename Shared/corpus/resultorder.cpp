#include "Shared/corpus/resultorder.h"

#include <cstring>

#include "quendle/model/dictionary.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

// The first four white-space-separated tokens of text (as zGetNthWord counts them), or with
// fromEnd the last four, nearest first, into out[0..3].
void FourTokens(std::wstring_view text, bool fromEnd, std::wstring_view* out)
{
    const size_t n = text.size();
    size_t i = 0, k = 0;
    while (k < 4) {
        if (fromEnd) {
            while (i < n && zIsWhitespace(text[n - 1 - i])) ++i;
            const size_t end = i;
            while (i < n && !zIsWhitespace(text[n - 1 - i])) ++i;
            if (i == end) break;
            out[k++] = text.substr(n - i, i - end);
        } else {
            while (i < n && zIsWhitespace(text[i])) ++i;
            const size_t start = i;
            while (i < n && !zIsWhitespace(text[i])) ++i;
            if (i == start) break;
            out[k++] = text.substr(start, i - start);
        }
    }
}

} // namespace

zsCorpusSortValues zMakeCorpusSortValues(const std::wstring& left, const std::wstring& match,
                                         const std::wstring& right, const std::wstring& source, bool foldCase)
{
    zsCorpusSortValues v;
    v.bFolded = foldCase;
    auto put = [&](size_t key, std::wstring_view value) {
        v.asValues[key] = foldCase ? zToUTF8(zStrToLower(value)) : zToUTF8(value);
    };
    std::wstring_view before[4], after[4];
    FourTokens(left, true, before);
    FourTokens(right, false, after);
    put(0, match);
    for (size_t n = 0; n < 4; ++n) {
        put(1 + n, before[n]);
        put(5 + n, after[n]);
    }
    put(9, source);
    return v;
}

namespace {

// The code point at i of well-formed UTF-8, i moved past it.
char32_t NextCodePoint(const std::string& s, size_t& i)
{
    const unsigned char b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80)
        return b;
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra && i < s.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return c;
}

} // namespace

int zCompareCorpusSortValue(const std::string& a, const std::string& b, zcLanguage* language)
{
    if (language)
        return language->CmpLemmaSignsSS(zFromUTF8(a).c_str(), zFromUTF8(b).c_str());
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const wchar_t ca = zToLower(wchar_t(NextCodePoint(a, i))), cb = zToLower(wchar_t(NextCodePoint(b, j)));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return i == a.size() && j == b.size() ? 0 : (i == a.size() ? -1 : 1);
}

bool zCorpusResultSortsAfterOrEqual(const std::vector<int32_t>& order, const zsCorpusSortValues& a,
                                    const zsCorpusSortValues& b, zcLanguage* language)
{
    const bool bytes = !language && a.bFolded && b.bFolded;
    for (int32_t key : order) {
        if (key < 0 || key >= zCORPUS_SORT_KEYS)
            continue;  // kept in the stored order, never compared
        const std::string& x = key == 9 && a.pSource ? *a.pSource : a.asValues[size_t(key)];
        const std::string& y = key == 9 && b.pSource ? *b.pSource : b.asValues[size_t(key)];
        if (&x == &y)
            continue;
        const int c = bytes ? x.compare(y) : zCompareCorpusSortValue(x, y, language);
        if (c != 0)
            return c > 0;
    }
    return true;
}

std::string zMakeCorpusSortKey(const zsCorpusSortValues& folded, const std::vector<int32_t>& order)
{
    std::string key;
    size_t size = 0;
    for (int32_t k : order)
        if (k >= 0 && k < zCORPUS_SORT_KEYS)
            size += (k == 9 && folded.pSource ? folded.pSource->size() : folded.asValues[size_t(k)].size()) + 1;
    key.reserve(size + 8);
    for (int32_t k : order) {
        if (k < 0 || k >= zCORPUS_SORT_KEYS)
            continue;
        const std::string& v = k == 9 && folded.pSource ? *folded.pSource : folded.asValues[size_t(k)];
        for (char c : v) {
            if (c == '\0' || c == '\1') {
                key += '\1';
                key += char(c == '\0' ? 1 : 2);
            } else {
                key += c;
            }
        }
        key += '\0';
    }
    return key;
}

namespace {

// A code point of well-formed UTF-8 at i, i moved past it.
char32_t DecodeAt(std::string_view s, size_t& i)
{
    const unsigned char b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80)
        return b;
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra && i < s.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return c;
}

// White space among plain ASCII bytes, as zIsWhitespace has it.
inline bool AsciiSpace(unsigned char b)
{
    return b == ' ' || unsigned(b - '\t') <= unsigned('\r' - '\t');
}

// Whether the code point at i is white space (i moved past it when moved is given).
inline bool SpaceAt(std::string_view s, size_t i, size_t* moved = nullptr)
{
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        if (moved)
            *moved = i + 1;
        return AsciiSpace(b);
    }
    const bool space = zIsWhitespace(wchar_t(DecodeAt(s, i)));
    if (moved)
        *moved = i;
    return space;
}

// The start of the code point that ends at i (i > 0).
inline size_t StartBefore(std::string_view s, size_t i)
{
    size_t at = i - 1;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

// The byte ranges of the first four white-space-separated tokens of text, or with fromEnd of the
// last four, nearest first (as FourTokens counts them over the decoded text). The last four are
// found walking back from the end, so a long left context is not read whole.
size_t FourTokens8(std::string_view text, bool fromEnd, std::string_view* out)
{
    size_t count = 0;
    if (fromEnd) {
        size_t i = text.size();
        while (count < 4) {
            // White space, then the token before it.
            for (; i > 0; --i) {
                const unsigned char b = static_cast<unsigned char>(text[i - 1]);
                if (b >= 0x80) {
                    const size_t at = StartBefore(text, i);
                    if (!SpaceAt(text, at))
                        break;
                    i = at + 1;
                } else if (!AsciiSpace(b)) {
                    break;
                }
            }
            if (i == 0)
                break;
            const size_t end = i;
            for (; i > 0; --i) {
                const unsigned char b = static_cast<unsigned char>(text[i - 1]);
                if (b >= 0x80) {
                    const size_t at = StartBefore(text, i);
                    if (SpaceAt(text, at))
                        break;
                    i = at + 1;
                } else if (AsciiSpace(b)) {
                    break;
                }
            }
            out[count++] = text.substr(i, end - i);
        }
        return count;
    }
    const size_t n = text.size();
    size_t i = 0;
    while (count < 4) {
        while (i < n) {
            const unsigned char b = static_cast<unsigned char>(text[i]);
            if (b < 0x80) {
                if (!AsciiSpace(b))
                    break;
                ++i;
            } else {
                size_t next = i;
                if (!SpaceAt(text, i, &next))
                    break;
                i = next;
            }
        }
        if (i == n)
            break;
        const size_t start = i;
        while (i < n) {
            const unsigned char b = static_cast<unsigned char>(text[i]);
            if (b < 0x80) {
                if (AsciiSpace(b))
                    break;
                ++i;
            } else {
                size_t next = i;
                if (SpaceAt(text, i, &next))
                    break;
                i = next;
            }
        }
        out[count++] = text.substr(start, i - start);
    }
    return count;
}

// Writes the value folded to lower case at out, its bytes 00 and 01 escaped as the key writes
// them; the end of what was written. Room for KeyRoom(value) bytes is needed.
char* AppendFolded(char* out, std::string_view value)
{
    for (size_t i = 0; i < value.size();) {
        const unsigned char b = static_cast<unsigned char>(value[i]);
        if (b >= 0x80) {
            std::string c;  // short: no allocation
            zAppendUTF8Char(c, char32_t(zToLower(wchar_t(DecodeAt(value, i)))));
            std::memcpy(out, c.data(), c.size());
            out += c.size();
            continue;
        }
        ++i;
        if (b <= 1) {
            *out++ = '\1';
            *out++ = char(b + 1);
        } else {
            *out++ = char(b >= 'A' && b <= 'Z' ? b + 32 : b);
        }
    }
    return out;
}

// Bytes a folded, escaped value may take: an escaped byte takes two, and no code point's lower
// case takes more than twice its bytes.
size_t KeyRoom(std::string_view value)
{
    return 2 * value.size();
}

} // namespace

bool zMakeFoldedCorpusSortKey(std::string_view window, size_t matchOffset, size_t matchLength,
                              const std::string& source, const std::vector<int32_t>& order, std::string& key,
                              bool wellFormed)
{
    if (matchOffset > window.size() || matchLength > window.size() - matchOffset || (!wellFormed && !zIsValidUTF8(window)))
        return false;
    const std::string_view left = window.substr(0, matchOffset), match = window.substr(matchOffset, matchLength),
                           right = window.substr(matchOffset + matchLength);
    std::string_view before[4], after[4];
    const size_t nBefore = FourTokens8(left, true, before), nAfter = FourTokens8(right, false, after);
    std::string_view values[zCORPUS_SORT_KEYS];
    values[0] = match;
    for (size_t n = 0; n < 4; ++n) {
        values[1 + n] = n < nBefore ? before[n] : std::string_view();
        values[5 + n] = n < nAfter ? after[n] : std::string_view();
    }
    size_t room = 0;
    for (int32_t k : order)
        if (k >= 0 && k < zCORPUS_SORT_KEYS)
            room += (k == 9 ? 2 * source.size() : KeyRoom(values[k])) + 1;
    // Built on the stack (or in a buffer of its own when long), so that the key kept takes only
    // its own length.
    char stack[2048];
    std::string heap;
    char* const begin = room <= sizeof stack ? stack : (heap.resize(room), heap.data());
    char* out = begin;
    for (int32_t k : order) {
        if (k < 0 || k >= zCORPUS_SORT_KEYS)
            continue;
        if (k != 9) {
            out = AppendFolded(out, values[k]);
        } else {  // the source key is folded already, as zMakeCorpusSortValues' caller makes it
            for (char c : source) {
                if (c == '\0' || c == '\1') {
                    *out++ = '\1';
                    *out++ = char(c == '\0' ? 1 : 2);
                } else {
                    *out++ = c;
                }
            }
        }
        *out++ = '\0';
    }
    key.assign(begin, size_t(out - begin));
    return true;
}
