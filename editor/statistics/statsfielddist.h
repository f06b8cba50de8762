#pragma once
// The field distribution report: for each language section, strips along its sorted entry list
// that show where the element types, their attributes and the users who stamped entries occur,
// with alphabet rulers that mark where each initial letter's entries lie.
//
// Contract:
// - A section of N entries is drawn W pixels wide (zStatsPlotWidth); entry i stands at
//   i / (N - 1) (0 for a single entry) and falls into the column of that position times W - 1,
//   truncated.
// - An element type's strip counts its instances in each entry, the entry node itself included;
//   an attribute's strip counts the instances whose attribute has a value. Under the entry
//   element type, each attribute of default type "user created" or "user changed" gets a strip
//   per user of the user manager (in its order) counting the entries whose stamp holds that
//   user's ID. Built-in special element types get no strips.
// - Strips are PNG pictures W by 16 pixels embedded as "data:" addresses: a column with c of the
//   strip's largest count m has the base colour OR'ed with 255 - trunc(c / m * 205 + 50) in all
//   three bytes; an empty column is white. The page stays small whatever the number of entries.
// - Window-free: the report reads the document under its read lock, changes nothing and never
//   loads entries (the caller asks for a full load first). One pass per entry collects every
//   strip. GUI thread; nothing here throws.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class zcDocument;
class zcLanguage;
class zcProgress;

/// Entries per initial letter "A" to "Z".
using zStatsLetterCounts = std::array<long long, 26>;

/// The plot width of a section of `entries` entries: N - 1 for 1 to 1400 entries but at least 2;
/// 1400 for none or more.
int zStatsPlotWidth(long long entries);

/// The column entry `index` of `entries` falls into in a plot `width` wide.
unsigned zStatsPlotColumn(long long index, long long entries, int width);

/// The initial letter of a lemma sign: the first of "A" to "Z" in its upper-case form wherever it
/// stands; `previous` (the letter of the entry before, "A" for the first) when there is none.
wchar_t zStatsInitialLetter(const wchar_t* lemma, wchar_t previous);

/// Appends the alphabet ruler: one box per letter with entries, as wide as its share of `width`
/// (start pixels truncated), the boxes of "A", "C", "E", ... on grey. Nothing when no letter has
/// entries.
void zStatsPlotAlphabet(std::string& page, const zStatsLetterCounts& counts, int width);

/// The colour of each column of a strip (see the contract); `base` is 0xRRGGBB.
std::vector<uint32_t> zStatsStripColours(const std::vector<long long>& columns, uint32_t base);

/// Appends the strip of the column counts (one per pixel column) in the base colour; nothing
/// for fewer than two columns.
void zStatsPlotDistribution(std::string& page, const std::vector<long long>& columns, uint32_t base);

/// Appends the table of one section. False when the user cancelled through the progress display
/// (the page then holds part of the table and is to be dropped).
bool zStatsFieldDistributionSection(std::string& page, zcDocument* doc, zcLanguage* section,
                                    zcProgress* progress = nullptr);

/// The whole report page: the plain head, one table per section of the document, the end tags.
/// Empty when the user cancelled.
std::string zStatsFieldDistributionPage(zcDocument* doc, zcProgress* progress = nullptr);

/// Writes a saved report aside and renames it; false, with a message for the user in `error`,
/// when the file could not be written (the destination is then left as it was).
bool zStatsSaveFieldDistribution(const std::wstring& path, const std::string& page, std::wstring& error);
