/*
 * Turns successive word readings into searches, remembering the last word and the ids started for
 * it so that a changed word replaces the earlier search.
 */
#include "corpus/shell/autowordsearch.h"

#include "quendle/text/strings.h"

zcAutoWordSearch::zcAutoWordSearch(ClearFn clear, SearchFn search)
    : m_Clear(std::move(clear)), m_Search(std::move(search))
{
}

std::optional<std::wstring> zcAutoWordSearch::Tick(const std::optional<std::wstring>& reading)
{
    if (!reading)
        return std::nullopt;
    const std::wstring word = zStrTrimmed(*reading);
    if (word != m_sLast)
    {
        for (int id : m_aIds)
            m_Clear(id);
        m_aIds.clear();
        // Without a search function 0 is stored, so a change leaves one entry.
        m_aIds.push_back(m_Search ? m_Search(word) : 0);
    }
    m_sLast = word;
    return word;
}
