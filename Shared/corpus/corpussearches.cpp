// The search cache of a corpus: starting and reusing searches, eviction, clearing, idle
// collection and the teardown of searches.
#include <chrono>
#include <thread>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/search.h"
#include "Shared/corpus/textreader.h"
#include "Shared/options/options.h"
#include "quendle/base/log.h"
#include "quendle/model/node.h"
#include "quendle/text/path.h"

// Gives the search one more id. 0 stands for "no search" elsewhere in the class, so ids stay
// positive, and the loop passes over those still in use. Running the same query twice can leave
// one search with two ids, for example 1 and 2.
int CCorpus::RegisterSearch(CCorpusSearch* search)
{
    do {
        ++m_nNextSearchID;
        if (m_nNextSearchID <= 0)
            m_nNextSearchID = 1;
    } while (m_mapSearchIDs.count(m_nNextSearchID));
    m_mapSearchIDs[m_nNextSearchID] = search;
    return m_nNextSearchID;
}

int CCorpus::FirstIDOf(const CCorpusSearch* search) const
{
    for (const auto& [id, s] : m_mapSearchIDs)
        if (s == search)
            return id;
    return 0;
}

// Takes a search out of the cache without waiting for its thread. The object moves to
// m_dqCancelledSearches and is destroyed later, by ProcessIdle or DestroySearches.
void CCorpus::DropSearch(size_t index)
{
    CCorpusSearch* search = m_dqSearches[index].get();
    if (search == m_pCurrentSearch)
        m_pCurrentSearch = nullptr;
    // Every id of the search goes; the first is told.
    const int first = FirstIDOf(search);
    // Raised while the id is still in the map, so handlers can look the search up. They must not
    // add or remove searches, because index is used again below.
    if (first != 0)
        m_SigSearchRemoved.Emit(first);
    for (auto it = m_mapSearchIDs.begin(); it != m_mapSearchIDs.end();)
        it = it->second == search ? m_mapSearchIDs.erase(it) : std::next(it);
    search->Cancel();
    m_dqCancelledSearches.push_back(std::move(m_dqSearches[index]));
    m_dqSearches.erase(m_dqSearches.begin() + std::ptrdiff_t(index));
}

int CCorpus::Search(const std::wstring& query, std::unique_ptr<zcNode> termTree)
{
    if (query.empty())
        return 0;
    // A missing file that is back is told again should it go missing again.
    for (auto it = m_setToldMissingFiles.begin(); it != m_setToldMissingFiles.end();)
        it = zFileExists(*it) ? m_setToldMissingFiles.erase(it) : std::next(it);
    zsCorpusSearchOptions options;
    zLoadCorpusSearchOptions(options);
    CCorpusSearch* chosen = nullptr;
    if (m_nMaxCachedSearches > 0) {
        // Cleared before the loop, which stops every cached search except the one that is reused.
        m_pCurrentSearch = nullptr;
        for (size_t i = 0; i < m_dqSearches.size(); ++i) {
            CCorpusSearch* s = m_dqSearches[i].get();
            if (!chosen && s->IsSameSearch(query, termTree.get(), options)) {
                chosen = s;
                s->Start();
                s->SetResultsChanged();
                // To the newest end of the cache.
                auto owned = std::move(m_dqSearches[i]);
                m_dqSearches.erase(m_dqSearches.begin() + std::ptrdiff_t(i));
                m_dqSearches.push_back(std::move(owned));
                // The next search has moved into slot i, so the index steps back. With [A, B, C]
                // and A chosen, the deque becomes [B, C, A]; i wraps below 0 and the loop's
                // increment brings it to 0 again, at B. A is met once more at the end, where the
                // test against chosen keeps it from being stopped.
                --i;
            } else if (s != chosen) {
                s->Stop();
            }
        }
    }
    if (!chosen) {
        // The term tree is moved only here, after the loop has finished comparing it with the
        // cached searches.
        auto search = std::make_unique<CCorpusSearch>(this, query, std::move(termTree), options);
        chosen = search.get();
        m_dqSearches.push_back(std::move(search));
        chosen->Start();
    }
    m_pCurrentSearch = chosen;
    const int id = RegisterSearch(chosen);
    if (m_nMaxCachedSearches > 0 && m_dqSearches.size() > size_t(m_nMaxCachedSearches)) {
        moLog("CORPUS: Maximum cache size hit - removing one search from cache");
        // The front is the least recently used search. With a limit of 3, the fourth search drops
        // index 0; the chosen one sits at the back and is not hit, since the limit is at least 1.
        DropSearch(0);
    }
    return id;
}

void CCorpus::ClearSearch(int id)
{
    auto it = m_mapSearchIDs.find(id);
    if (it == m_mapSearchIDs.end())
        return;
    for (size_t i = 0; i < m_dqSearches.size(); ++i)
        if (m_dqSearches[i].get() == it->second) {
            // DropSearch erases the map entry that it points to, so the method has to return at
            // once.
            DropSearch(i);
            return;
        }
}

void CCorpus::ClearSearches()
{
    moLog("(ClearSearches(%d)(", int(m_dqSearches.size()));
    m_pCurrentSearch = nullptr;
    while (!m_dqSearches.empty())
        DropSearch(0);
    moLog("))");
}

void CCorpus::ProcessIdle()
{
    // Destroying a search waits for its thread, so only those that no longer run are erased and
    // the idle call does not block.
    for (auto it = m_dqCancelledSearches.begin(); it != m_dqCancelledSearches.end();)
        it = (*it)->IsRunning() ? std::next(it) : m_dqCancelledSearches.erase(it);
    CollectReleasedTexts();
}

void CCorpus::StopCurrentSearch()
{
    if (m_pCurrentSearch)
        m_pCurrentSearch->Stop();
}

void CCorpus::StartCurrentSearch()
{
    if (m_pCurrentSearch)
        m_pCurrentSearch->Start();
}

bool CCorpus::SetCurrentSearch(int id)
{
    CCorpusSearch* search = GetSearchByID(id);
    if (!search)
        return false;
    // Follows the rule in Search: the previous search is stopped only when caching is on.
    if (m_pCurrentSearch && m_pCurrentSearch != search && m_nMaxCachedSearches > 0)
        m_pCurrentSearch->Stop();
    m_pCurrentSearch = search;
    search->Start();
    return true;
}

CCorpusSearch* CCorpus::GetSearchByID(int id) const
{
    auto it = m_mapSearchIDs.find(id);
    if (id == 0 || it == m_mapSearchIDs.end())
        return nullptr;
    for (const auto& s : m_dqSearches)
        if (s.get() == it->second)
            return s.get();
    return nullptr;
}

int CCorpus::GetSearchIDByIndex(size_t index) const
{
    return index < m_dqSearches.size() ? FirstIDOf(m_dqSearches[index].get()) : 0;
}

int CCorpus::GetSearchProgressMax() const
{
    return m_pCurrentSearch ? m_pCurrentSearch->GetProgressMax() : 0;
}

int CCorpus::GetSearchProgressPos() const
{
    return m_pCurrentSearch ? m_pCurrentSearch->GetProgressPos() : 0;
}

bool CCorpus::ProcessSearchMessages(std::vector<std::wstring>* shown)
{
    if (!m_pCurrentSearch)
        return false;
    for (const std::wstring& w : m_pCurrentSearch->TakeWarnings()) {
        const std::wstring missing = zcCorpusTextReader::MissingFilePath(w);
        // insert reports false for a file already told, so each missing file is shown once until
        // Search finds it present again and forgets it.
        if (!missing.empty() && !m_setToldMissingFiles.insert(missing).second)
            continue;
        moLogVisibleWarningStr(w);
        if (shown)
            shown->push_back(w);
    }
    return m_pCurrentSearch->TakeResultsChanged();
}

void CCorpus::SetMaxCachedResults(int count)
{
    // A negative count is stored as 0, which turns off both reuse and eviction in Search.
    m_nMaxCachedSearches = std::max(0, count);
    zGetOptions()->SetInt(L"/Settings", L"MaxCorpusCachedResults", m_nMaxCachedSearches);
}

void CCorpus::DestroySearches()
{
    if (m_pCurrentSearch) {
        moLog("Destroy:StopCurrentSearch");
        m_pCurrentSearch->Stop();
    }
    ClearSearches();
    ProcessIdle();
    // Gives cancelled threads up to 50 rounds of 20 ms, about one second in all, to end on their
    // own before the blocking clear below.
    for (int round = 0; !m_dqCancelledSearches.empty() && round < 50; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ProcessIdle();
    }
    if (!m_dqCancelledSearches.empty()) {
        moLogError("Destroy:WARNING: One or more corpus search threads failed to close on their own.");
        m_dqCancelledSearches.clear();  // each waits for its thread
    }
    m_mapSearchIDs.clear();
}
