#pragma once
// The rules of the corpus configuration panel that need no window: when a change of the corpus
// marks the document unsaved, the tab title, the statistics cell texts, the colour of a text's
// file-name cell, what file a text's statistics are computed on, and the column layout.
#include <array>
#include <string>
#include <vector>

#include "corpus/base/corpusdocument.h"

class CText;

/// Number of columns of the texts grid (name, file, direction, language, encoding, six statistics,
/// date, URL, date added).
inline constexpr int kConfigureColumns = 14;
/// The first of the six statistics columns (size, types, tokens, TTR, characters, character types).
inline constexpr int kConfigureFirstStatsColumn = 5;

/// What happened to the corpus the panel lists.
enum class zeConfigureEvent { TextAdded, TextChanged, TextRemoved, StatsRequested };

/// True when the event marks the document unsaved in that phase: additions and changes made by
/// opening a file do not; removals made by closing it do not; a statistics request always does
/// (the recomputed figures change what is saved).
bool zConfigureEventMarksDirty(zeConfigureEvent event, bool loading, bool closing);

/// The tab title: "Configure Corpus" ("Configure File List" in converter mode), followed by
/// " [n]" once the corpus holds texts.
std::wstring zConfigureTabTitle(size_t numTexts, bool converterMode);

/// Texts of the six statistics cells: the counters with thousands separators, and the type-token
/// ratio (types × 100 ÷ tokens, single precision, one decimal; "0.0" without tokens) fourth.
std::array<std::wstring, 6> zStatsCellTexts(const zsCachedStats& stats);

/// State a text's file-name cell shows by its colour.
enum class zeFileNameState {
    Ready,             ///< the grid's default colour
    SourceMissing,     ///< red: the source file does not exist
    AwaitsConversion,  ///< blue: the text is read through a plain-text copy that does not exist (yet)
};
/// Looks at the files on disk (the stored path taken from the program folder when relative).
zeFileNameState zGetFileNameState(const CText& text);

/// True when the text is read through a converted copy and that copy is not there.
bool zTextAwaitsConversion(const CText& text);

/// The file a text's statistics are computed on, with its encoding and the text's language.
struct zsStatsRequest
{
    std::wstring sFilename;
    std::wstring sEncoding;
    std::wstring sLanguage;
};
/// False when nothing can be measured yet (a text awaiting its conversion). A text read through
/// a converted copy is measured on that copy as UTF-8; any other on its source with its encoding.
bool zGetStatsRequest(const CText& text, zsStatsRequest& request);

/// The columns' shares of the width: the URL column widest, the direction column narrowest.
const std::vector<double>& zConfigureColumnWeights();
/// The pixels the columns share for a panel of that client width: what the row labels, a vertical
/// scroll bar and a margin of 20 leave, times 1.84 (the columns run past the window's right edge
/// and the grid scrolls), truncated. Never negative.
int zConfigureColumnsTotal(int clientWidth, int rowLabelWidth, int scrollbarWidth);
