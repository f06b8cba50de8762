/*
 * Checks and converts colours, compares styles, and turns a style into one line of text and back.
 * Writing collects the fields in a fixed order in a Writer and joins them as a comma-separated
 * record; reading splits the record and lets a Reader assign the fields by position. The two
 * orders must therefore match field for field. Reading works on a copy of the style, which
 * replaces the original after the last check has passed, so a refused text changes nothing.
 */
#include "quendle/model/style.h"

#include <charconv>
#include <stdexcept>
#include <climits>
#include <cwctype>

#include "quendle/text/strings.h"

namespace {

// Exactly six hex digits in either case, with no leading # sign. Empty text is not valid, so
// callers that allow "no colour" test for it themselves.
template <typename Str>
bool ValidColour(const Str& t)
{
    if (t.size() != 6)
        return false;
    for (auto c : t) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

// Expects a digit that ValidColour has accepted; anything else would give a meaningless number.
// For 'b' the result is 1 + 10 = 11.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// --- the one-line text form -------------------------------------------------------------

std::wstring Quote(const std::wstring& field)
{
    // A field without a comma, quote or line break goes out bare. Otherwise it is wrapped and its
    // quotes are doubled, so a"b becomes "a""b".
    if (field.find_first_of(L",\"\r\n") == std::wstring::npos)
        return field;
    std::wstring out = L"\"";
    for (wchar_t c : field) {
        if (c == L'"')
            out += L'"';
        out += c;
    }
    out += L'"';
    return out;
}

// An empty list and a list of one empty field both give empty text, so a caller that must tell
// them apart has to store the count as well.
std::wstring JoinRecord(const std::vector<std::wstring>& fields)
{
    std::wstring out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out += L',';
        out += Quote(fields[i]);
    }
    return out;
}

// Strict RFC 4180 record reader: a quoted field must be closed and followed by a comma or
// the end. A trailing line break is allowed.
bool SplitRecord(const std::wstring& text, std::vector<std::wstring>& fields)
{
    fields.clear();
    size_t end = text.size();
    // Line breaks that belong to a quoted last field are kept, because the closing quote stands
    // after them and stops this loop.
    while (end > 0 && (text[end - 1] == L'\n' || text[end - 1] == L'\r'))
        --end;
    size_t i = 0;
    while (true) {
        std::wstring field;
        if (i < end && text[i] == L'"') {
            ++i;
            while (true) {
                if (i >= end)
                    return false;  // unclosed quote
                if (text[i] == L'"') {
                    // Two quotes in a row inside a quoted field stand for one; a single quote
                    // closes the field.
                    if (i + 1 < end && text[i + 1] == L'"') {
                        field += L'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            if (i < end && text[i] != L',')
                return false;
        } else {
            while (i < end && text[i] != L',') {
                if (text[i] == L'"')
                    return false;
                field += text[i++];
            }
        }
        fields.push_back(std::move(field));
        // A field is stored before the end is tested, so empty text gives one empty field and "a,"
        // gives two, the second empty.
        if (i >= end)
            return true;
        ++i;  // the comma
    }
}

// std::to_chars writes the shortest text that reads back as the same float, and always with a
// point as the decimal sign, whatever the locale.
std::wstring FloatText(float v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::wstring(buf, r.ptr);
}

// Only printable ASCII passes, which is enough for a number and lets each character be narrowed
// without loss.
bool ToNarrow(const std::wstring& w, std::string& out)
{
    out.clear();
    for (wchar_t c : w) {
        if (c < 0x20 || c > 0x7E)
            return false;
        out += char(c);
    }
    return true;
}

// The whole field must be a number: "1.5pt" fails because parsing stops before its end. On failure
// v keeps its value.
bool ParseFloat(const std::wstring& w, float& v)
{
    std::string s;
    if (!ToNarrow(w, s) || s.empty())
        return false;
    float tmp;
    auto r = std::from_chars(s.data(), s.data() + s.size(), tmp);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    v = tmp;
    return true;
}

bool ParseBool(const std::wstring& w, bool& v)
{
    if (w == L"0" || w == L"1") {
        v = w == L"1";
        return true;
    }
    return false;
}

std::wstring Utf8BytesToWide(const std::string& bytes)
{
    // The compiled handle is an opaque byte string: each byte becomes one character, so any
    // content survives the text form.
    std::wstring w;
    // Going through unsigned char keeps bytes above 0x7F positive: byte 0xE9 becomes character
    // 0xE9 and not a sign-extended value.
    for (unsigned char c : bytes)
        w += wchar_t(c);
    return w;
}

// The inverse of Utf8BytesToWide. A character above 0xFF cannot have come from a byte, so the text
// is refused.
bool WideToBytes(const std::wstring& w, std::string& out)
{
    out.clear();
    for (wchar_t c : w) {
        if (uint32_t(c) > 0xFF)
            return false;
        out += char(c);
    }
    return true;
}

// The record, field by field, with one visitor for both directions.
struct Writer {
    std::vector<std::wstring> f;
    void Text(const std::wstring& s) { f.push_back(s); }
    void Float(float v) { f.push_back(FloatText(v)); }
    void Int(int v) { f.push_back(std::to_wstring(v)); }
    void Bool(bool v) { f.push_back(v ? L"1" : L"0"); }
};

// Reads fields in turn and tolerates a short record: once the fields run out, the remaining
// targets keep their values and ok stays true. The first malformed field sets ok to false, after
// which nothing more is read, so the caller can test ok once at the end. It refers to the field
// vector, which must outlive it.
struct Reader {
    const std::vector<std::wstring>& f;
    size_t i = 1;  // after the version
    bool ok = true;
    bool More() const { return i < f.size(); }
    void Text(std::wstring& s) { if (ok && More()) s = f[i++]; }
    void Float(float& v) { if (ok && More()) ok = ParseFloat(f[i++], v); }
    void Int(int& v)
    {
        int64_t n = 0;
        if (!ok || !More())
            return;
        // The range is tested on the 64-bit value before narrowing, so 3000000000 is refused
        // instead of wrapping to a negative int.
        ok = zParseInt64(f[i++], n) && n >= INT_MIN && n <= INT_MAX;
        if (ok)
            v = int(n);
    }
    void Bool(bool& v) { if (ok && More()) ok = ParseBool(f[i++], v); }
};

// Four fields in the order that ReadBorder expects; change both together, or every later field of
// the record shifts.
void WriteBorder(Writer& w, const zcBorder& b)
{
    w.Float(b.width);
    w.Text(b.colour);
    w.Int(b.style);
    w.Float(b.padding);
}

void ReadBorder(Reader& r, zcBorder& b)
{
    r.Float(b.width);
    r.Text(b.colour);
    r.Int(b.style);
    r.Float(b.padding);
}

}  // namespace

bool IsValidColourString(const std::wstring& text) { return ValidColour(text); }
bool IsValidColourString(const std::string& text) { return ValidColour(text); }

bool HexToColour(const std::string& hex, zcRGB& out)
{
    // The result is reset first, so invalid text leaves a default zcRGB and not the caller's old
    // colour. For "1A2b3C" the parts are 1*16+10 = 26, 2*16+11 = 43 and 3*16+12 = 60.
    out = zcRGB();
    if (!ValidColour(hex))
        return false;
    out.r = uint8_t(HexDigit(hex[0]) * 16 + HexDigit(hex[1]));
    out.g = uint8_t(HexDigit(hex[2]) * 16 + HexDigit(hex[3]));
    out.b = uint8_t(HexDigit(hex[4]) * 16 + HexDigit(hex[5]));
    return true;
}

// Gives a default zcRGB for invalid text; use the two-argument form where the failure matters.
zcRGB HexToColour(const std::string& hex)
{
    zcRGB c;
    HexToColour(hex, c);
    return c;
}

// Invalid or empty text counts as not dark. The weights add up to 1000, so the limit is a grey of
// 128: "7F7F7F" gives 127000 and is dark, "808080" gives exactly 128000 and is not.
bool zIsColourDarkish(const std::string& hex)
{
    zcRGB c;
    if (!HexToColour(hex, c))
        return false;
    // Rec. 601 luma, in integers.
    return (299 * c.r + 587 * c.g + 114 * c.b) < 128 * 1000;
}

// Null or empty text clears the colour; invalid text returns false and keeps the old one.
bool zcStyle::SetColourF(const wchar_t* colour)
{
    std::wstring c = colour ? colour : L"";
    if (!c.empty() && !IsValidColourString(c))
        return false;
    sColourF = c;
    return true;
}

bool zcStyle::SetColourB(const wchar_t* colour)
{
    std::wstring c = colour ? colour : L"";
    if (!c.empty() && !IsValidColourString(c))
        return false;
    sColourB = c;
    return true;
}

// A modifier made up of white space alone counts as none.
bool zcStyle::HasLuaModifier() const
{
    for (wchar_t c : m_sLuaModifier)
        if (!std::iswspace(wint_t(c)))
            return true;
    return false;
}

// Leaves out the surrounding texts, the scripts and the table settings, which SameValues adds.
// Floats are compared exactly, with no tolerance.
bool zcStyle::SameFormatting(const zcStyle& o) const
{
    return sFont == o.sFont && fSize == o.fSize && nB == o.nB && nI == o.nI && nU == o.nU &&
           nSup == o.nSup && nSub == o.nSub && nSC == o.nSC && nC == o.nC &&
           sColourF == o.sColourF && sColourB == o.sColourB && bParagraph == o.bParagraph &&
           eAlignment == o.eAlignment && fIndentNested == o.fIndentNested &&
           fIndent == o.fIndent && fIndentL == o.fIndentL && fIndentR == o.fIndentR &&
           fSpaceA == o.fSpaceA && fSpaceB == o.fSpaceB && BorderT == o.BorderT &&
           BorderB == o.BorderB && BorderL == o.BorderL && BorderR == o.BorderR &&
           m_bHidden == o.m_bHidden;
}

// Covers the fields that GetStyleAsCSVString writes, so a field added to the text form belongs
// here or in SameFormatting too.
bool zcStyle::SameValues(const zcStyle& o) const
{
    return SameFormatting(o) && sBeforeI == o.sBeforeI && sAfterI == o.sAfterI &&
           sBeforeO == o.sBeforeO && sAfterO == o.sAfterO && sBeforeG == o.sBeforeG &&
           sAfterG == o.sAfterG && sBetween == o.sBetween && sHTMLStyle == o.sHTMLStyle &&
           m_sContentOverride == o.m_sContentOverride && m_sLuaModifier == o.m_sLuaModifier &&
           m_sCompiledHandle == o.m_sCompiledHandle && m_asFutureStyles == o.m_asFutureStyles &&
           m_bTableG == o.m_bTableG && m_bTable == o.m_bTable && m_bRow == o.m_bRow &&
           m_bCol == o.m_bCol && m_bTableB == o.m_bTableB && m_bRowB == o.m_bRowB &&
           m_bColB == o.m_bColB && m_bColE == o.m_bColE && m_bTableE == o.m_bTableE &&
           m_bRowE == o.m_bRowE && m_TableBorder == o.m_TableBorder &&
           m_fTableWidth == o.m_fTableWidth && m_nTableWidthUnit == o.m_nTableWidthUnit &&
           m_fCellWidth == o.m_fCellWidth && m_nCellWidthUnit == o.m_nCellWidthUnit &&
           m_sTableHeadings == o.m_sTableHeadings;
}

// Fields have no names in the text, only positions. A new one belongs at the end, where older,
// shorter records simply lack it; inserted earlier, it would shift the fields behind it.
std::wstring zcStyle::GetStyleAsCSVString() const
{
    Writer w;
    w.Text(L"v1");
    w.Text(Utf8BytesToWide(m_sCompiledHandle));
    w.Text(sFont);
    w.Float(fSize);
    for (int v : {nB, nI, nU, nSup, nSub, nSC, nC})
        w.Int(v);
    for (const std::wstring* s : {&sColourF, &sColourB, &sBeforeI, &sAfterI, &sBeforeO, &sAfterO,
                                  &sBeforeG, &sAfterG, &sBetween})
        w.Text(*s);
    w.Bool(bParagraph);
    w.Int(eAlignment);
    for (float v : {fIndentNested, fIndent, fIndentL, fIndentR, fSpaceA, fSpaceB})
        w.Float(v);
    for (const zcBorder* b : {&BorderT, &BorderB, &BorderL, &BorderR})
        WriteBorder(w, *b);
    w.Text(sHTMLStyle);
    w.Text(m_sContentOverride);
    w.Text(m_sLuaModifier);
    // The list is a record inside one field, so it is quoted again by the outer join: A and B
    // become "A,B" followed by the count 2. The count tells an empty list from a list holding one
    // empty name.
    w.Text(JoinRecord(m_asFutureStyles));
    w.Int(int(m_asFutureStyles.size()));
    for (bool v : {m_bTableG, m_bTable, m_bRow, m_bCol, m_bTableB, m_bRowB, m_bColB, m_bColE,
                   m_bTableE, m_bRowE})
        w.Bool(v);
    WriteBorder(w, m_TableBorder);
    w.Float(m_fTableWidth);
    w.Int(m_nTableWidthUnit);
    w.Float(m_fCellWidth);
    w.Int(m_nCellWidthUnit);
    w.Bool(m_bHidden);
    w.Text(m_sTableHeadings);
    return JoinRecord(w.f);
}

// Accepts a record that starts with v1, even if it is shorter or longer than the one written now:
// missing fields keep the style's present values and surplus fields are ignored.
bool zcStyle::SetStyleFromCSVString(const std::wstring& text)
{
    std::vector<std::wstring> f;
    if (!SplitRecord(text, f) || f.empty() || f[0] != L"v1")
        return false;

    zcStyleElement tmp;
    // Starting from the current values is what lets missing fields keep them; all the reading
    // below goes into this copy.
    static_cast<zcStyle&>(tmp) = *this;
    zcStyle& s = tmp;
    Reader r{f};
    std::wstring handle;
    // Noted before reading, since Text moves the position on. A record that ends at the version
    // keeps the present handle, while an empty handle field clears it.
    bool haveHandle = r.More();
    r.Text(handle);
    if (haveHandle && !WideToBytes(handle, s.m_sCompiledHandle))
        return false;
    r.Text(s.sFont);
    r.Float(s.fSize);
    for (int* v : {&s.nB, &s.nI, &s.nU, &s.nSup, &s.nSub, &s.nSC, &s.nC})
        r.Int(*v);
    for (std::wstring* t : {&s.sColourF, &s.sColourB, &s.sBeforeI, &s.sAfterI, &s.sBeforeO,
                            &s.sAfterO, &s.sBeforeG, &s.sAfterG, &s.sBetween})
        r.Text(*t);
    r.Bool(s.bParagraph);
    r.Int(s.eAlignment);
    for (float* v : {&s.fIndentNested, &s.fIndent, &s.fIndentL, &s.fIndentR, &s.fSpaceA, &s.fSpaceB})
        r.Float(*v);
    for (zcBorder* b : {&s.BorderT, &s.BorderB, &s.BorderL, &s.BorderR})
        ReadBorder(r, *b);
    r.Text(s.sHTMLStyle);
    r.Text(s.m_sContentOverride);
    r.Text(s.m_sLuaModifier);
    if (r.ok && r.More()) {
        std::wstring joined = f[r.i++];
        int count = 0;
        r.Int(count);
        std::vector<std::wstring> list;
        if (r.ok) {
            // Count 0 has to be handled apart, because splitting empty text yields one empty field
            // and not zero. Otherwise the count must equal the number of names found, which also
            // rules out negative counts.
            if (count == 0)
                list.clear();
            else if (!SplitRecord(joined, list) || int(list.size()) != count)
                return false;
            s.m_asFutureStyles = list;
        }
    }
    for (bool* v : {&s.m_bTableG, &s.m_bTable, &s.m_bRow, &s.m_bCol, &s.m_bTableB, &s.m_bRowB,
                    &s.m_bColB, &s.m_bColE, &s.m_bTableE, &s.m_bRowE})
        r.Bool(*v);
    ReadBorder(r, s.m_TableBorder);
    r.Float(s.m_fTableWidth);
    r.Int(s.m_nTableWidthUnit);
    r.Float(s.m_fCellWidth);
    r.Int(s.m_nCellWidthUnit);
    r.Bool(s.m_bHidden);
    r.Text(s.m_sTableHeadings);
    // Tested before the style is replaced, so one bad number or flag anywhere in the record
    // rejects the whole text.
    if (!r.ok)
        return false;
    // The colours were read as plain text, past the checks in SetColourF and SetColourB, so they
    // are tested here by the same rule: empty or six hex digits.
    for (const std::wstring* c : {&s.sColourF, &s.sColourB, &s.BorderT.colour, &s.BorderB.colour,
                                  &s.BorderL.colour, &s.BorderR.colour, &s.m_TableBorder.colour})
        if (!c->empty() && !IsValidColourString(*c))
            return false;
    *this = s;
    return true;
}

// For callers that prefer an exception to a result they could overlook; it throws
// std::invalid_argument where SetStyleFromCSVString returns false.
void zcStyle::SetStyleFromCSVStringChecked(const std::wstring& text)
{
    if (!SetStyleFromCSVString(text))
        throw std::invalid_argument("the text is not a style in its one-line form; the style is unchanged");
}
