#pragma once
// Window-free rules of the corpus frame's searches and tabs: how a toolbar search text becomes
// searches, the tab labels, the Tools menu's plug-in items and the toolbar's box sizes.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/// A search text keeps at most this many characters.
constexpr size_t kMaxSearchTextChars = 2000;
/// No search starts while the corpus holds this many searches.
constexpr size_t kMaxHeldSearches = 300;
/// The Tools menu lists at most this many plug-ins.
constexpr int kMaxToolsMenuPlugins = 32;

/// The searches one search text asks for.
struct zsSearchSplit
{
    std::vector<std::wstring> queries;  ///< the parts to start, in order
    std::vector<std::wstring> leftOut;  ///< non-empty parts not started (the held-searches cap)
    size_t partCount = 0;               ///< parts counted, empty ones included (for the log)
};

/// Cuts `text` to kMaxSearchTextChars and splits it at every "#"; empty parts are skipped. With
/// `heldSearches` already in the corpus, each started part counts as one more held search and a
/// part that would go beyond kMaxHeldSearches is left out.
zsSearchSplit zSplitSearchText(const std::wstring& text, size_t heldSearches);

/// The label of the tab at `index` (from 0) for a panel named `name`: a name over 39 characters
/// is cut to 37 and "...", an empty one shows "-", every "&" is doubled, and the first ten tabs
/// end in " (Alt+F<n>)".
std::wstring zSearchTabLabel(const std::wstring& name, size_t index);

/// The Tools menu label of the `listed`-th listed plug-in (from 0): "&1. " to "&9. ", then
/// "&0. ", then no prefix, every "&" of the name doubled; none from kMaxToolsMenuPlugins on.
std::optional<std::wstring> zToolsPluginLabel(const std::wstring& name, int listed);

/// The toolbar's search box sizes from the "/SearchBox" settings.
struct zsSearchBoxSize
{
    int searchWidth;  ///< the search box
    int wordWidth;    ///< the word-search box
    int height;       ///< both boxes; negative: the control's own height
};
/// The width is clamped to 120..1400 (the search box takes at most 200 of it, the word box half
/// of it); a height of 0 to 11 becomes 12, one above 100 becomes 100, a negative one is kept.
zsSearchBoxSize zSearchBoxSizes(int width, int height);
