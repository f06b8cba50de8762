#pragma once
// The order of corpus search results: the ten sort keys, the comparison of two results by a sort
// order, and the place a new result takes in a sorted list (after every result it equals).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class zcLanguage;

/// Sort keys: 0 the match, 1-4 the last to fourth-last word of the left context, 5-8 the first to
/// fourth word of the right context, 9 the source.
constexpr int zCORPUS_SORT_KEYS = 10;

/// The values a result is compared by, in UTF-8, taken once when the result is made.
struct zsCorpusSortValues
{
    std::array<std::string, zCORPUS_SORT_KEYS> asValues;
    /// The values were put in lower case when made: compared without a language they compare
    /// byte by byte (the same order as the case-insensitive comparison, without its cost).
    bool bFolded = false;
    /// When set, key 9 compares this text instead of asValues[9] (one string shared by all results
    /// of a text, so equal sources compare by address).
    const std::string* pSource = nullptr;
};

/// The sort values of a result (words as zGetNthWord / zGetNthWordFromEnd give them); with
/// foldCase in lower case, for results compared without a section language.
zsCorpusSortValues zMakeCorpusSortValues(const std::wstring& left, const std::wstring& match,
                                         const std::wstring& right, const std::wstring& source,
                                         bool foldCase = false);

/// Compares two values: by the section language's lemma comparison when one is given, else
/// case-insensitively code point by code point. Negative, 0 or positive.
int zCompareCorpusSortValue(const std::string& a, const std::string& b, zcLanguage* language);

/// True when a sorts after b or equal to it under order (keys outside 0-9 are skipped; an empty
/// order makes every pair equal).
bool zCorpusResultSortsAfterOrEqual(const std::vector<int32_t>& order, const zsCorpusSortValues& a,
                                    const zsCorpusSortValues& b, zcLanguage* language);

/// One string that orders, byte by byte, as folded sort values compare under order: the values of
/// the order's keys in turn, each with its bytes 00 and 01 escaped and ended by a 00 byte.
std::string zMakeCorpusSortKey(const zsCorpusSortValues& folded, const std::vector<int32_t>& order);

/// The same key made straight from a result's UTF-8 window (left context, match, right context
/// at the given byte offsets) with source as key 9, equal to zMakeCorpusSortKey of the folded
/// values zMakeCorpusSortValues makes of the decoded parts. False (key untouched) when the window
/// is not well-formed UTF-8 or the match lies outside it: the caller then decodes. With
/// wellFormed the caller vouches for the window's UTF-8 (text the corpus reader decoded), which is
/// then not checked again.
bool zMakeFoldedCorpusSortKey(std::string_view window, size_t matchOffset, size_t matchLength,
                              const std::string& source, const std::vector<int32_t>& order, std::string& key,
                              bool wellFormed = false);

/// The index at which r goes into results (sorted under order): after every result it equals, so
/// results found earlier stay in front. valuesOf gives an element's sort values. O(log n).
template <typename Container, typename ValuesOf>
size_t zCorpusSortedInsertPosition(const Container& results, const zsCorpusSortValues& r,
                                   const std::vector<int32_t>& order, zcLanguage* language, ValuesOf valuesOf)
{
    auto it = std::upper_bound(results.begin(), results.end(), r,
                               [&](const zsCorpusSortValues& value, const auto& element) {
                                   return !zCorpusResultSortsAfterOrEqual(order, value, valuesOf(element), language);
                               });
    return static_cast<size_t>(it - results.begin());
}
