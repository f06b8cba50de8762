/*
 * Turns a value holding "%" markup into a sequence of generator calls, and supplies the base
 * generator's raw output to a stream. zWriteMarkedUpText gathers plain characters into a run and
 * hands it to WriteStr before a format, paragraph break or highlight boundary changes, so text
 * lands inside the right markup. Highlights are kept outside the inline formats.
 * zStripInlineMarkup recognises the same codes through InlineCode but makes no generator calls.
 * Without a stream the base writers do nothing, so InitGenerator or SetStream has to come first.
 */
#include "quendle/export/outputgenerator.h"

#include <algorithm>
#include <cstring>

#include "quendle/model/highlight.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

void zcOutputGenerator::InitGenerator(zcOutStream* out)
{
    m_pOut = out;
}

void zcOutputGenerator::WriteStr(std::wstring_view text)
{
    if (m_pOut && !text.empty())
        m_pOut->Write(zToUTF8(text));
}

void zcOutputGenerator::OutStrA(const char* utf8)
{
    if (m_pOut && utf8)
        m_pOut->Write(utf8, std::strlen(utf8));
}

void zcOutputGenerator::OutStrA(std::string_view utf8)
{
    if (m_pOut && !utf8.empty())
        m_pOut->Write(utf8);
}

namespace {

// Case matters: 'b' and 'B' are separate formats. The -1 result makes both callers keep the "%" as
// text; they test "%%" and "%n" themselves beforehand.
int InlineCode(wchar_t c)
{
    switch (c) {
    case L'b': return zINLINE_BOLD;
    case L'i': return zINLINE_ITALIC;
    case L'u': return zINLINE_UNDERLINE;
    case L'k': return zINLINE_STRIKE;
    case L'r': return zINLINE_SUPERSCRIPT;
    case L'l': return zINLINE_SUBSCRIPT;
    case L'I': return zINLINE_ALWAYS_ITALIC;
    case L'B': return zINLINE_ALWAYS_BOLD;
    default: return -1;
    }
}

}  // namespace

void zWriteMarkedUpText(zcOutputGenerator& gen, std::wstring_view text)
{
    zWriteMarkedUpText(gen, text, {});
}

void zWriteMarkedUpText(zcOutputGenerator& gen, std::wstring_view text,
                        const std::vector<const zsHighlight*>& highlights)
{
    if (highlights.empty() && text.find(L'%') == std::wstring_view::npos) {
        gen.WriteStr(text);
        return;
    }
    // Ranges clipped to the text, in the order given.
    struct Range { size_t nStart, nEnd; const zsHighlight* p; };
    std::vector<Range> ranges;
    for (const zsHighlight* h : highlights) {
        if (!h)
            continue;
        // A negative start becomes 0 without shortening the length, and a negative length means up
        // to the end. In a text of 10, start 8 with length 5 gives 8 to 10. Skipping starts at or
        // past the end keeps the subtraction below from wrapping.
        const size_t start = h->start < 0 ? 0 : static_cast<size_t>(h->start);
        if (start >= text.size())
            continue;
        const size_t end = h->len < 0 || static_cast<size_t>(h->len) > text.size() - start
                               ? text.size()
                               : start + static_cast<size_t>(h->len);
        if (end > start)
            ranges.push_back({start, end, h});
    }
    // Every range over the whole text (a compared value framed whole) and no markup: the ranges
    // open in their order, the text goes in one piece, they close in the opposite order.
    if (!text.empty() && text.find(L'%') == std::wstring_view::npos &&
        std::all_of(ranges.begin(), ranges.end(), [&](const Range& r) { return r.nStart == 0 && r.nEnd == text.size(); })) {
        // Also reached with no ranges left after clipping; then only the text is written.
        for (const Range& r : ranges)
            gen.BeginHighlight(*r.p, true);
        gen.WriteStr(text);
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
            gen.EndHighlight(*it->p, true);
        return;
    }
    // A flag is set exactly while its code is on the stack, so a code is never there twice.
    bool open[zINLINE_COUNT] = {};
    std::vector<int> stack;  // open formats, innermost last
    std::vector<const Range*> active;  // open highlights, outermost first
    std::wstring run;
    auto flush = [&] {
        if (!run.empty())
            gen.WriteStr(run);
        run.clear();
    };
    // At a position where a range starts or ends: close the inline formats and the open ranges,
    // open the ranges that cover the position, reopen the formats.
    auto boundary = [&](size_t pos) {
        bool changes = false;
        for (const Range& r : ranges)
            changes = changes || r.nStart == pos || r.nEnd == pos;
        if (!changes)
            return;
        flush();
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            gen.EndInline(zeInlineFormat(*it));
        // Ranges 0-4 and 2-6: at 2 the first closes with last false, then reopens with first false
        // as the second opens with first true. At 4 the first closes with last true, and the
        // second closes briefly and reopens.
        for (auto it = active.rbegin(); it != active.rend(); ++it)
            gen.EndHighlight(*(*it)->p, (*it)->nEnd == pos);
        active.clear();
        for (const Range& r : ranges)
            if (r.nStart <= pos && pos < r.nEnd) {
                active.push_back(&r);
                gen.BeginHighlight(*r.p, r.nStart == pos);
            }
        for (int code : stack)
            gen.BeginInline(zeInlineFormat(code));
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (!ranges.empty())
            boundary(i);
        wchar_t c = text[i];
        if (c != L'%' || i + 1 >= text.size()) {
            run += c;
            continue;
        }
        wchar_t n = text[i + 1];
        if (n == L'%') {
            run += L'%';
            ++i;
            continue;
        }
        if (n == L'n') {
            flush();
            gen.ParagraphB();
            gen.ParagraphE();
            ++i;
            continue;
        }
        int code = InlineCode(n);
        // Only the "%" is taken; the next character goes through the loop on its own.
        if (code < 0) {
            run += c;
            continue;
        }
        flush();
        ++i;
        if (!open[code]) {
            open[code] = true;
            stack.push_back(code);
            gen.BeginInline(zeInlineFormat(code));
            continue;
        }
        // Close the runs opened inside this one, close it, reopen them: proper nesting for
        // formats whose markup must nest (HTML, RTF groups).
        std::vector<int> reopen;
        // For "%ba%ic%bd" the second "%b" finds bold and italic open: italic ends, bold ends,
        // italic begins again, and "d" is italic only.
        while (!stack.empty()) {
            int top = stack.back();
            stack.pop_back();
            gen.EndInline(zeInlineFormat(top));
            if (top == code)
                break;
            reopen.push_back(top);
        }
        open[code] = false;
        for (auto it = reopen.rbegin(); it != reopen.rend(); ++it) {
            stack.push_back(*it);
            gen.BeginInline(zeInlineFormat(*it));
        }
    }
    flush();
    // Formats close before highlights because they were opened inside them. The loop never calls
    // boundary at text.size(), so ranges reaching the end are closed here.
    while (!stack.empty()) {
        gen.EndInline(zeInlineFormat(stack.back()));
        stack.pop_back();
    }
    for (auto it = active.rbegin(); it != active.rend(); ++it)
        gen.EndHighlight(*(*it)->p, true);
}

std::wstring zStripInlineMarkup(std::wstring_view text)
{
    std::wstring out;
    // The result is never longer than the input, since each code shrinks or vanishes: "5%% %bup%b"
    // gives "5% up".
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'%' && i + 1 < text.size()) {
            wchar_t n = text[i + 1];
            if (n == L'%') { out += L'%'; ++i; continue; }
            if (n == L'n') { out += L'\n'; ++i; continue; }
            if (InlineCode(n) >= 0) { ++i; continue; }
        }
        out += c;
    }
    return out;
}
