#pragma once
// One corpus search: worker threads that scan the corpus's texts for the query, several texts at
// a time, and keep the matches sorted by the corpus's sort order while they run. Matches join the
// results in text order, so the results, their numbers, the sampling and the limit are those of a
// scan of one text after the other. Made, started, paused, cancelled and deleted on the GUI
// thread (through CCorpus); the workers only touch the search's own values, each under a lock,
// and the corpus for short lookups. The search's threads run at a lower priority than the thread
// that started it, so that the windows showing its results keep a core while it runs.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "Shared/corpus/searchoptions.h"
#include "Shared/corpus/searchresult.h"
#include "quendle/base/signal.h"
#include "quendle/model/node.h"

class CCorpus;

class CCorpusSearch;

/// Raised (on the deleting thread, the GUI thread) when a search object is being deleted, so that
/// windows showing it let go of it.
extern zcSignal<CCorpusSearch*> g_SigCorpusSearchDestroyed;

/// How many searches have ended since the program started, however they ended; raised on the
/// search's own thread once its last results and full progress are in place.
uint64_t zCorpusSearchesEnded();
/// Called on a search's own thread each time one ends, after zCorpusSearchesEnded was raised, so
/// that a view need not wait for its next timer tick to show the end (the windows wake the GUI
/// thread with it). Null, the default, calls nothing; the hook must not call into the search.
void zSetCorpusSearchEndedHook(void (*hook)());

class CCorpusSearch
{
public:
    /// No thread runs until Start. termTree (the entry searched for, or null) is owned.
    CCorpusSearch(CCorpus* corpus, const std::wstring& query, std::unique_ptr<zcNode> termTree,
                  const zsCorpusSearchOptions& options);
    /// Ends the worker (waking it when paused) and waits for it.
    virtual ~CCorpusSearch();
    CCorpusSearch(const CCorpusSearch&) = delete;
    CCorpusSearch& operator=(const CCorpusSearch&) = delete;

    /// Starts the worker, or resumes it when paused.
    void Start();
    /// Pauses a running worker at its next check.
    void Stop();
    bool IsPaused() const { return m_bPaused.load(); }
    /// Asks the workers to end; the search is then thrown away (what they still held is not joined).
    void Cancel();
    /// True while the worker thread runs.
    bool IsRunning() const { return m_bRunning.load(); }
    bool WasStarted() const { return m_Thread.joinable(); }

    /// Whether this search answers the query: same query (exact), same term tree (or both none)
    /// and the same case, whole-word, sample step and result limit.
    bool IsSameSearch(const std::wstring& query, zcNode* termTree, const zsCorpusSearchOptions& options) const;
    const std::wstring& GetQuery() const { return m_sQuery; }

    /// Re-sorts the results found so far under order (equal results keep their order); the results
    /// found after it follow the new order. A running search is paused for it (its workers wait
    /// at their next check) and goes on as it was. False, with nothing changed, when the workers
    /// do not come to a stop within waitMs.
    bool SortResults(const std::vector<int32_t>& order, int waitMs = 10000);

    /// Results found so far.
    size_t GetNumberRows() const;
    /// Copies the result at row; false beyond the results found so far.
    bool GetResult(size_t row, zsCorpusResult& out) const;
    /// Copies the results at the rows, in the rows' order, under one hold of the results lock; a
    /// row beyond the results found so far is skipped.
    std::vector<zsCorpusResult> GetResults(const std::vector<size_t>& rows) const;
    /// Under the results lock (a join of new results waits meanwhile): calls begin with the number of results
    /// found so far, then visit with each of them in row order. Neither may call into the search.
    void VisitResults(const std::function<void(size_t count)>& begin,
                      const std::function<void(const zsCorpusResult&)>& visit) const;
    /// The results numbered from `from` on, in row order, as the records the search keeps: each
    /// stays in place with its context, match and numbers unchanged while the search lives (a
    /// re-sort changes only sort keys), so they may be read without the lock. total (when not
    /// null) receives the number of results.
    std::vector<const zsCorpusResult*> GetResultRecords(size_t from, size_t* total) const;
    /// The queued messages for the user, oldest first (the queue is emptied).
    std::vector<std::wstring> TakeWarnings();
    /// Whether results were added since the last call (the flag is cleared).
    bool TakeResultsChanged();
    void SetResultsChanged();
    int GetProgressMax() const { return m_nProgressMax.load(); }
    int GetProgressPos() const { return m_nProgressPos.load(); }

private:
    // The matches of one text not yet in the results (they join when every earlier text's have).
    struct zsPendingText
    {
        std::vector<zsCorpusRun> aRuns;  // in text order; each sorted, when results compare by key
        std::vector<std::wstring> asWarnings;
        bool bDone = false;
        bool bEndsSearch = false;  // the search stops after this text (an expression error)
    };

    void Run();
    // One worker: takes the next text until none is left or the search stops.
    void Work();
    // Hands a run of the text's matches over, for the search's thread to join. generation:
    // m_nOrderGeneration when the run's first key was made.
    void Deliver(size_t text, zsCorpusRun run, bool done, std::vector<std::wstring> warnings, bool endsSearch,
                 uint32_t generation);
    // Moves the pending matches of the next texts in order into the results (m_CommitMutex held).
    void CommitReady();
    // Joins the runs' matches to the results; the index of the run in which the limit was
    // reached, else the number of runs.
    size_t CommitRuns(std::vector<zsCorpusRun>& runs);
    // Polled by the worker: true when it is to end; waits while paused.
    bool TestDestroy();
    void Warn(const std::wstring& text);

    CCorpus* m_pCorpus;
    const std::wstring m_sQuery;
    const std::unique_ptr<zcNode> m_pTermTree;
    const zsCorpusSearchOptions m_Options;
    const uint32_t m_nLimit;
    const int32_t m_nSampleStep;

    // Held shared by readers, alone only while a join made without it is put in place.
    mutable std::shared_mutex m_ResultsMutex;
    std::unique_ptr<zcSortedResults> m_pResults;
    int64_t m_nMatches = 0;
    // Held by the one thread joining matches to the results (and by a re-sort).
    std::mutex m_CommitMutex;
    // Guards m_Pending; taken after m_CommitMutex, never the other way round.
    std::mutex m_PendingMutex;
    std::map<size_t, zsPendingText> m_Pending;
    std::atomic<size_t> m_nCommitted{0};  // texts whose matches are in the results
    std::atomic<bool> m_bCommitWanted{false};  // runs were handed over since the last join began
    bool m_bCommitStopped = false;  // the limit or an expression error ended the results
    bool m_bLimitHit = false;
    std::atomic<size_t> m_nNextText{0};
    std::atomic<bool> m_bNoMoreTexts{false};
    std::atomic<bool> m_bStopWorkers{false};

    std::mutex m_WarningsMutex;
    std::vector<std::wstring> m_asWarnings;

    std::mutex m_PauseMutex;
    std::condition_variable m_PauseChanged;
    std::atomic<bool> m_bPaused{false};
    size_t m_nWorkers = 0;  // workers started and not through Work yet (m_PauseMutex)
    size_t m_nParked = 0;   // of them, waiting while paused (m_PauseMutex)
    std::condition_variable m_ParkedChanged;
    // Wakes the search's thread to join runs handed over (m_PauseMutex), or to end.
    std::condition_variable m_JoinWanted;
    // Raised by a re-sort (while every worker waits): a chunk begun before it gets keys anew.
    std::atomic<uint32_t> m_nOrderGeneration{0};
    std::atomic<bool> m_bKill{false};
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bChanged{false};
    std::atomic<int> m_nProgressMax{0};
    std::atomic<int> m_nProgressPos{0};
    std::thread m_Thread;
};
