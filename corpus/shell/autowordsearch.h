#pragma once
// The toolbar's automatic word search without its window: each tick reads the word at the
// cursor of a word processor and, when it changed, clears the searches it started before and
// asks for a search of the new word.
#include <functional>
#include <optional>
#include <string>
#include <vector>

class zcAutoWordSearch
{
public:
    /// Clears a search by id (an id the corpus no longer knows is ignored there).
    using ClearFn = std::function<void(int id)>;
    /// Asks for a search of the text; returns the id of the search started (0: none).
    using SearchFn = std::function<int(const std::wstring& text)>;

    zcAutoWordSearch(ClearFn clear, SearchFn search);

    /// One tick with the source's reading (none: the reading failed, nothing happens). The word
    /// is trimmed; when it differs from the last one (case-sensitive) every search started
    /// before is cleared and one is asked for the word, an empty word included. Returns the
    /// trimmed word to show in the word box, none when nothing was read.
    std::optional<std::wstring> Tick(const std::optional<std::wstring>& reading);

    /// The searches started and not cleared yet, oldest first.
    const std::vector<int>& GetSearchIds() const { return m_aIds; }
    const std::wstring& GetLastWord() const { return m_sLast; }

private:
    ClearFn m_Clear;
    SearchFn m_Search;
    std::vector<int> m_aIds;
    std::wstring m_sLast;
};
