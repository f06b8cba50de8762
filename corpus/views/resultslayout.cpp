/*
 * Turns plain values into what the results tab shows and where, with no window or state of its
 * own: its tables are constants, so each call depends only on its arguments. For a context cell,
 * zPlaceContextWords numbers the words by distance from the match and marks which context each
 * came from. zResultsWordStyle reads those two marks to pick colours and emphasis, so both calls
 * need the same column and direction. The collocate functions share one table of positions, which
 * right to left reads backwards.
 */
#include "corpus/views/resultslayout.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "quendle/text/strings.h"

std::wstring zResultsCaption(const std::wstring& query, int64_t numResults, bool running, bool paused, int64_t done,
                             int64_t total)
{
    // A query of 28 characters is already cut, so the query part never exceeds 28: 26 kept and two
    // dots.
    std::wstring caption = query.size() >= 28 ? query.substr(0, 26) + L".." : query;
    if (numResults != 0)
        caption += L" [" + std::to_wstring(numResults) + L"]";
    if (!running)
        return caption;
    if (paused) {
        // With a total of zero no percentage is shown, which also avoids the division. 1 of 8
        // gives " 12.5%"; 9999 of 10000 rounds up to " 100.0%" although the search still runs.
        caption += L" ||";
    } else if (total > 0 && done < total) {
        char percent[32];
        std::snprintf(percent, sizeof percent, " %.1f%%", static_cast<double>(done) * 100.0 / static_cast<double>(total));
        caption.append(percent, percent + std::char_traits<char>::length(percent));
    }
    return caption;
}

bool zResultsRightToLeft(size_t rightToLeftTexts, size_t leftToRightTexts)
{
    // A tie, an empty corpus included, gives left to right.
    return rightToLeftTexts > leftToRightTexts;
}

zsResultsColour zResultsDistanceColour(int scheme, int index)
{
    static const std::array<zsResultsColour, 10> kTen = {{{0, 0, 151},
                                                          {24, 74, 173},
                                                          {16, 148, 173},
                                                          {33, 107, 107},
                                                          {16, 90, 66},
                                                          {24, 74, 24},
                                                          {74, 74, 0},
                                                          {99, 82, 0},
                                                          {90, 33, 8},
                                                          {74, 0, 33}}};
    static const std::array<zsResultsColour, 3> kThree = {{{144, 0, 0}, {0, 0, 144}, {0, 0, 0}}};
    // A negative index would give a negative remainder and read before the table, so it counts as
    // the nearest word.
    index = std::max(index, 0);
    return scheme == 1 ? kThree[std::min(index, 2)] : kTen[index % 10];
}

zsResultsColour zResultsMatchColour(int scheme)
{
    return scheme == 1 ? zsResultsColour{} : zResultsDistanceColour(0, 0);
}

zsResultsColour zResultsSortKeyColour(int place)
{
    static const std::array<zsResultsColour, 4> kKeys = {{{0, 0, 0}, {180, 0, 0}, {0, 0, 180}, {0, 180, 0}}};
    // A place outside 0-3 takes the nearest end, so -1 gives black.
    return kKeys[std::clamp(place, 0, 3)];
}

int zResultsSortKeyPlace(const std::vector<int32_t>& order, bool ofLeftContext, int index)
{
    if (order.size() < 3)
        return -1;
    const int32_t value = ofLeftContext ? index + 1 : index + 5;
    const size_t tried = std::min<size_t>(order.size(), 4);
    // The earliest key wins. With order {5, 1, 6}, the first word of the right context gets place
    // 0, the nearest of the left context place 1 and the second of the right context place 2.
    for (size_t k = 0; k < tried; ++k)
        if (order[k] == value)
            return static_cast<int>(k);
    return -1;
}

std::vector<zsPlacedWord> zPlaceContextWords(int column, bool rightToLeft, const std::wstring& left,
                                             const std::wstring& right, int width,
                                             const std::function<int(const std::wstring&)>& textWidth)
{
    std::vector<zsPlacedWord> placed;
    if (column != 0 && column != 2)
        return placed;
    // Column 0 shows the words before the match on the screen: the left context read from its end,
    // or, mirrored, the right context from its start; column 2 the other one.
    const bool ofLeft = (column == 0) != rightToLeft;
    std::vector<std::wstring> words = zcStrTok::StrTokFast(ofLeft ? left : right, L" ");
    // The left context is split in reading order, but its last word is the nearest to the match
    // and must get index 0.
    if (ofLeft)
        std::reverse(words.begin(), words.end());
    // In column 0, p is the right edge of the next word and moves left; in column 2 it is the left
    // edge and moves right. At width 100, words 30, 40 and 40 wide in column 0 start at 69, 25 and
    // -19, and the third ends the loop.
    int p = column == 0 ? width - 1 : 1;
    int index = 0;
    for (const std::wstring& word : words) {
        // Doubled spaces give empty pieces; skipping them before the index advances keeps the
        // distance colours and sort keys on the right words.
        if (word.empty())
            continue;
        if (column == 2 && !rightToLeft && p >= width)
            break;
        const int w = textWidth(word);
        zsPlacedWord out;
        out.sWord = word;
        out.nIndex = index++;
        out.nWidth = w;
        out.bOfLeftContext = ofLeft;
        if (column == 0) {
            out.nLeft = p - w;
            p = p - w - 4;
        } else {
            out.nLeft = p;
            p = p + w + 4;
        }
        placed.push_back(std::move(out));
        if ((column == 0 && p < 0) || (column == 2 && rightToLeft && p > width))
            break;
    }
    return placed;
}

zsWordStyle zResultsWordStyle(const zsPlacedWord& word, int column, bool rightToLeft, int scheme,
                              const std::vector<int32_t>& order, bool hovered)
{
    zsWordStyle style;
    const zsResultsColour distance = zResultsDistanceColour(scheme, word.nIndex);
    style.text = distance;
    style.decoration = distance;
    const int place = zResultsSortKeyPlace(order, word.bOfLeftContext, word.nIndex);
    // In scheme 0 a sort-key word is only emphasised and keeps its distance colour.
    if (place >= 0) {
        style.bEmphasised = true;
        if (scheme == 1) {
            style.text = zResultsSortKeyColour(place);
            if (column == 0 && !rightToLeft)
                style.decoration = style.text;
        }
    }
    // This tests the context rather than the column, because right to left puts the first word
    // after the match in column 0.
    if (!word.bOfLeftContext && word.nIndex == 0)
        style.bEmphasised = true;
    if (hovered && column == 0 && !rightToLeft)
        style.bEmphasised = true;
    return style;
}

namespace {

// Word position and label of each column pair, left to right; gaps between them.
struct SPair
{
    int nPosition;
    const wchar_t* pLabel;
};
// Position 0, the match itself, has no entry. The order matters: an entry's index is its slot on
// the screen, three columns to a slot.
constexpr std::array<SPair, 6> kPairs = {{{-3, L"B3"}, {-2, L"B2"}, {-1, L"B1"}, {1, L"A1"}, {2, L"A2"}, {3, L"A3"}}};

}  // namespace

zsCollocatePlace zResultsCollocatePlace(int position, bool rightToLeft)
{
    zsCollocatePlace place;
    for (size_t i = 0; i < kPairs.size(); ++i) {
        if (kPairs[i].nPosition != position)
            continue;
        // Position -3 has index 0: left to right it takes columns 0 and 1, mirrored it takes slot
        // 5, columns 15 and 16.
        const size_t slot = rightToLeft ? kPairs.size() - 1 - i : i;
        place.nWordColumn = static_cast<int>(slot) * 3;
        place.nCountColumn = place.nWordColumn + 1;
        // Slots 0-2 lie left of the middle gap whichever way the text runs, so their words align
        // right, towards the match.
        place.bRightAligned = slot < 3;
    }
    return place;
}

std::wstring zResultsCollocateLabel(int column, bool rightToLeft)
{
    if (column < 0 || column >= zRESULTS_COLLOCATE_COLUMNS || column % 3 == 2)
        return L"";
    const size_t slot = static_cast<size_t>(column / 3);
    return kPairs[rightToLeft ? kPairs.size() - 1 - slot : slot].pLabel;
}

std::wstring zResultsCollocateText(const std::wstring& word, bool rightToLeft)
{
    return rightToLeft ? L"\u202E" + word : word;
}

const std::vector<double>& zResultsCollocateProportions()
{
    // One share per collocates column, in column order, so it must keep 17 entries; the gap in the
    // middle, where the match would stand, is wider than the others.
    static const std::vector<double> kShares = {3, 1, 0.3, 3, 1, 0.3, 3, 1, 0.5, 3, 1, 0.3, 3, 1, 0.3, 3, 1};
    return kShares;
}

const std::vector<double>& zResultsLineProportions()
{
    static const std::vector<double> kShares = {41, 9, 41, 9};
    return kShares;
}
