/*
 * Turns search results into the text and layout of the grid. zGetCorpusCellText is the one place
 * that maps columns to parts of a result; both the single-cell lookup by row and the copied text
 * go through it, so copied rows read as the grid shows them. The sentence, width and sort-name
 * functions work only on their arguments.
 */
#include "Shared/corpus/resultcells.h"

#include <algorithm>
#include <cstdint>

#include "Shared/corpus/search.h"
#include "quendle/text/strings.h"

std::wstring zGetCorpusCellText(const zsCorpusResult& result, int column)
{
    constexpr wchar_t kRightToLeftOverride = L'\u202E';
    switch (column) {
    case 0:
        return result.bRTL ? kRightToLeftOverride + result.GetRight() : result.GetLeft();
    case 1:
        return result.bRTL ? kRightToLeftOverride + result.GetMatch() : result.GetMatch();
    case 2:
        return result.bRTL ? kRightToLeftOverride + result.GetLeft() : result.GetRight();
    case 3:
        return result.GetSource();
    default:
        return L"?";
    }
}

std::wstring zGetCorpusSearchCellText(const CCorpusSearch& search, size_t row, int column)
{
    zsCorpusResult r;
    if (!search.GetResult(row, r))
        return std::wstring();
    return zGetCorpusCellText(r, column);
}

std::wstring zGetCorpusResultSentence(const zsCorpusResult& result)
{
    std::wstring left = result.GetLeft(), right = result.GetRight();
    // A negative index means no break was found. The break itself is erased with what precedes it,
    // so "One. Two " becomes " Two ".
    const int lastBreak = zFindSentenceBreakCharacterFromEnd(left, L"");
    if (lastBreak >= 0)
        left.erase(0, size_t(lastBreak) + 1);
    const int firstBreak = zFindSentenceBreakCharacter(right, L"");
    if (firstBreak >= 0)
        right.erase(size_t(firstBreak) + 1);
    size_t start = 0;
    // Only the outer ends are trimmed; white space next to the match stays, as it separates the
    // match from its neighbours.
    while (start < left.size() && zIsWhitespace(left[start]))
        ++start;
    size_t end = right.size();
    while (end > 0 && zIsWhitespace(right[end - 1]))
        --end;
    return left.substr(start) + result.GetMatch() + right.substr(0, end);
}

std::wstring zCorpusCopyText(const CCorpusSearch& search, const std::vector<size_t>& rows)
{
    if (rows.empty())
        return std::wstring();
    std::wstring text = L"\n";
    for (size_t row : rows) {
        zsCorpusResult r;
        // Rows without a result are left out, so if none has one the text is just the first line
        // feed.
        if (!search.GetResult(row, r))
            continue;
        for (int c = 0; c < zCORPUS_GRID_COLUMNS; ++c) {
            if (c > 0)
                text += L'\t';
            text += zGetCorpusCellText(r, c);
        }
        text += L'\n';
    }
    return text;
}

std::array<int, zCORPUS_GRID_COLUMNS> zCorpusInitialColumnWidths(int width)
{
    // 140 is the fixed 60 and 80 together: a width of 600 gives 230, 60, 230 and 80.
    const int context = std::max(10, int((width - 140) * 0.5));
    return {context, 60, context, 80};
}

std::array<int, zCORPUS_GRID_COLUMNS> zCorpusResizedColumnWidths(const std::array<int, zCORPUS_GRID_COLUMNS>& current,
                                                                 int width)
{
    width = std::max(width, 100);
    std::array<int, zCORPUS_GRID_COLUMNS> widths{};
    int64_t sum = 0;
    for (int w : current)
        sum += std::max(w, 10);
    // The sum is at least 40, so the division is defined, and the product is taken in 64 bits to
    // avoid overflow. Widths 230, 60, 230, 80 resized to 300 become 115, 30, 115, 40; fractions
    // are cut off.
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = std::max(10, int(int64_t(std::max(current[i], 10)) * width / sum));
    return widths;
}

std::wstring zGetCorpusSortKeyName(unsigned key)
{
    // The position in this list is the sort key's number, so the order must follow the keys.
    static const wchar_t* const kNames[] = {
        L"Search Term Match",
        L"(B1) Word Before Search Term",
        L"(B2) 2nd Word Before Search Term",
        L"(B3) 3rd Word Before Search Term",
        L"(B4) 4th Word Before Search Term",
        L"(A1) Word After Search Term",
        L"(A2) 2nd Word After Search Term",
        L"(A3) 3rd Word After Search Term",
        L"(A4) 4th Word After Search Term",
        L"Source",
    };
    return key < std::size(kNames) ? kNames[key] : L"?";
}
