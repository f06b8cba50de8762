/*
 * Turns the matches of one entry into coloured marks and, after a replacement, shifts and
 * recolours those marks without searching again. Both steps rely on one convention: index 0 is the
 * current match, so the list has to reach zMarkReplacement in the order zFindHighlights built it.
 */
#include "editor/search/searchhighlights.h"

#include "quendle/model/border.h"

const wchar_t* const kCurrentMatchText = L"3C331C";
const wchar_t* const kCurrentMatchBackground = L"FF9473";
const wchar_t* const kCurrentMatchLine = L"FFFF00";
const wchar_t* const kFurtherMatchBox = L"70B020";
const wchar_t* const kReplacedBackground = L"73D69B";
const wchar_t* const kNextInFieldBackground = L"FFFF00";

namespace
{
bool SameField(const zsHighlight& a, const zsHighlight& b)
{
    return a.node == b.node && a.attr == b.attr;
}
} // namespace

std::vector<zsHighlight> zFindHighlights(const std::vector<zsSearchResult>& results)
{
    std::vector<zsHighlight> marks;
    for (const zsSearchResult& r : results) {
        if (!r.node)
            continue;
        zsHighlight mark(r.node, r.attr, r.pos, r.len);
        // Tests the marks made so far, not the result's index, so the current-match style still
        // goes to the first result with a node when results without one come before it.
        if (marks.empty()) {
            mark.style.SetColourF(kCurrentMatchText);
            mark.style.SetColourB(kCurrentMatchBackground);
            mark.style.BorderB.SetWidth(1.0f);
            mark.style.BorderB.SetColour(kCurrentMatchLine);
            mark.style.BorderB.SetBorderStyle(BORDER_DOTTED);
        } else {
            mark.SetBorder(1.0f, kFurtherMatchBox, BORDER_DOTTED);
            mark.style.fIndentL = mark.style.fIndentR = mark.style.fSpaceA = mark.style.fSpaceB = -1.0f;
        }
        marks.push_back(mark);
    }
    return marks;
}

bool zMarkReplacement(std::vector<zsHighlight>& marks, int delta)
{
    if (marks.empty())
        return false;
    // Replacing "cat" by "horse" gives delta 2: a later match of the field at 10 moves to 12, and
    // mark 0 grows from length 3 to 5.
    for (size_t i = 1; i < marks.size(); ++i)
        if (SameField(marks[i], marks[0]))
            marks[i].start += delta;
    const bool nextInField = marks.size() > 1 && SameField(marks[1], marks[0]);
    if (nextInField)
        marks[1].style.SetColourB(kNextInFieldBackground);
    marks[0].len += delta;
    marks[0].style.SetColourB(kReplacedBackground);
    return nextInField;
}
