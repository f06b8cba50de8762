#include "Shared/corpus/search.h"

#include <algorithm>
#include <chrono>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/postags.h"
#include "Shared/corpus/searchpattern.h"
#include "Shared/corpus/textreader.h"
#include "Shared/corpus/textscan.h"
#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/model/clone.h"
#include "quendle/model/node.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

zcSignal<CCorpusSearch*> g_SigCorpusSearchDestroyed;

namespace
{
std::atomic<uint64_t> g_nSearchesEnded{0};
std::atomic<void (*)()> g_pfnSearchEnded{nullptr};
}  // namespace

uint64_t zCorpusSearchesEnded()
{
    return g_nSearchesEnded.load();
}

void zSetCorpusSearchEndedHook(void (*hook)())
{
    g_pfnSearchEnded = hook;
}

CCorpusSearch::CCorpusSearch(CCorpus* corpus, const std::wstring& query, std::unique_ptr<zcNode> termTree,
                             const zsCorpusSearchOptions& options)
    : m_pCorpus(corpus), m_sQuery(query), m_pTermTree(std::move(termTree)), m_Options(options),
      m_nLimit(options.m_nMaxResults), m_nSampleStep(options.m_nSampleEveryNthResult < 1 ? 1 : options.m_nSampleEveryNthResult)
{
}

CCorpusSearch::~CCorpusSearch()
{
    g_SigCorpusSearchDestroyed.Emit(this);
    Cancel();
    if (m_Thread.joinable())
        m_Thread.join();
}

void CCorpusSearch::Start()
{
    if (!m_Thread.joinable()) {
        {
            zcCorpusLocker lock(*m_pCorpus);
            m_pResults = std::make_unique<zcSortedResults>(m_pCorpus->GetSortOrder(), m_pCorpus->GetLanguage());
        }
        moLog(L"srch: NEW THREAD [%ls]", m_sQuery.c_str());
        {
            std::lock_guard<std::mutex> lock(m_PauseMutex);
            m_nWorkers = 1;  // the first worker, counted before the thread starts it
        }
        m_bRunning = true;
        m_Thread = std::thread([this] { Run(); });
        return;
    }
    bool resumed = false;
    {
        std::lock_guard<std::mutex> lock(m_PauseMutex);
        resumed = m_bPaused.exchange(false);
    }
    if (resumed) {
        moLog(L"Corpus:Resuming Thread [%ls]", m_sQuery.c_str());
        m_PauseChanged.notify_all();
        m_JoinWanted.notify_all();
    }
}

void CCorpusSearch::Stop()
{
    bool paused = false;
    {
        std::lock_guard<std::mutex> lock(m_PauseMutex);
        paused = m_bRunning && !m_bPaused.exchange(true);
    }
    if (paused)
        moLog(L"srch: Pausing Thread [%ls]", m_sQuery.c_str());
}

void CCorpusSearch::Cancel()
{
    {
        // Under the lock, so that a worker about to wait cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(m_PauseMutex);
        m_bKill = true;
        m_bPaused = false;
    }
    m_PauseChanged.notify_all();
    m_JoinWanted.notify_all();
}

bool CCorpusSearch::IsSameSearch(const std::wstring& query, zcNode* termTree, const zsCorpusSearchOptions& options) const
{
    if (query != m_sQuery || options.m_bCaseSensitive != m_Options.m_bCaseSensitive ||
        options.m_bWholeWordOnlyBoundaryTags != m_Options.m_bWholeWordOnlyBoundaryTags ||
        options.m_nSampleEveryNthResult != m_Options.m_nSampleEveryNthResult ||
        options.m_nMaxResults != m_Options.m_nMaxResults)
        return false;
    if (!termTree || !m_pTermTree)
        return !termTree && !m_pTermTree;
    zsCompareContext ctx;
    return m_pTermTree->CompareTree(termTree, ctx);
}

bool CCorpusSearch::SortResults(const std::vector<int32_t>& order, int waitMs)
{
    // The workers make keys for the order they read: every one waits (or is gone) meanwhile.
    const bool pausedHere = m_bRunning.load() && !m_bPaused.load();
    if (pausedHere)
        Stop();
    bool still = false;
    {
        std::unique_lock<std::mutex> lock(m_PauseMutex);
        still = m_ParkedChanged.wait_for(lock, std::chrono::milliseconds(waitMs),
                                         [this] { return m_nParked == m_nWorkers; });
    }
    if (still) {
        std::lock_guard<std::mutex> commit(m_CommitMutex);
        std::lock_guard<std::mutex> pending(m_PendingMutex);
        std::lock_guard<std::shared_mutex> lock(m_ResultsMutex);
        if (m_pResults) {
            m_pResults->Resort(order);
            // Matches handed over but not joined yet: keys and each run's order anew.
            for (auto& [text, p] : m_Pending)
                for (zsCorpusRun& run : p.aRuns) {
                    for (auto& chunk : run.aChunks)
                        for (zsCorpusResult& r : chunk)
                            zRekeyCorpusResult(r, m_pResults->GetOrder());
                    if (!m_pResults->GetLanguage())
                        m_pResults->SortRun(run);
                }
        }
        ++m_nOrderGeneration;
    }
    if (pausedHere)
        Start();
    if (!still)
        return false;
    m_bChanged = true;
    return true;
}

size_t CCorpusSearch::GetNumberRows() const
{
    std::shared_lock<std::shared_mutex> lock(m_ResultsMutex);
    return m_pResults ? m_pResults->Size() : 0;
}

bool CCorpusSearch::GetResult(size_t row, zsCorpusResult& out) const
{
    std::shared_lock<std::shared_mutex> lock(m_ResultsMutex);
    const zsCorpusResult* r = m_pResults ? m_pResults->At(row) : nullptr;
    if (!r)
        return false;
    out = *r;
    return true;
}

std::vector<zsCorpusResult> CCorpusSearch::GetResults(const std::vector<size_t>& rows) const
{
    std::vector<zsCorpusResult> out;
    std::shared_lock<std::shared_mutex> lock(m_ResultsMutex);
    for (size_t row : rows)
        if (const zsCorpusResult* r = m_pResults ? m_pResults->At(row) : nullptr)
            out.push_back(*r);
    return out;
}

void CCorpusSearch::VisitResults(const std::function<void(size_t count)>& begin,
                                 const std::function<void(const zsCorpusResult&)>& visit) const
{
    std::shared_lock<std::shared_mutex> lock(m_ResultsMutex);
    const size_t count = m_pResults ? m_pResults->Size() : 0;
    if (begin)
        begin(count);
    if (m_pResults)
        m_pResults->ForEach(visit);
}

std::vector<const zsCorpusResult*> CCorpusSearch::GetResultRecords(size_t from, size_t* total) const
{
    std::vector<const zsCorpusResult*> out;
    std::shared_lock<std::shared_mutex> lock(m_ResultsMutex);
    const size_t count = m_pResults ? m_pResults->Size() : 0;
    if (total)
        *total = count;
    if (!m_pResults || from >= count)
        return out;
    out.reserve(count - from);
    m_pResults->ForEach([&](const zsCorpusResult& r) {
        if (r.nSequence >= 0 && size_t(r.nSequence) >= from)
            out.push_back(&r);
    });
    return out;
}

std::vector<std::wstring> CCorpusSearch::TakeWarnings()
{
    std::lock_guard<std::mutex> lock(m_WarningsMutex);
    return std::exchange(m_asWarnings, {});
}

bool CCorpusSearch::TakeResultsChanged()
{
    return m_bChanged.exchange(false);
}

void CCorpusSearch::SetResultsChanged()
{
    m_bChanged = true;
}

void CCorpusSearch::Warn(const std::wstring& text)
{
    std::lock_guard<std::mutex> lock(m_WarningsMutex);
    m_asWarnings.push_back(text);
}

bool CCorpusSearch::TestDestroy()
{
    if (!m_bPaused.load() && !m_bKill.load())
        return false;  // the common case, without the lock every worker shares
    std::unique_lock<std::mutex> lock(m_PauseMutex);
    ++m_nParked;
    m_ParkedChanged.notify_all();
    m_PauseChanged.wait(lock, [this] { return !m_bPaused.load() || m_bKill.load(); });
    --m_nParked;
    return m_bKill.load();
}

namespace {

// Workers of one search at most, and the matches a worker gathers before handing them over (the
// first hand-over of a text sooner, so that its first rows show at once).
constexpr size_t kMaxWorkers = 8;
constexpr size_t kFirstChunk = 1024;
constexpr size_t kLargestChunk = 65536;

} // namespace

void CCorpusSearch::Run()
{
    const size_t numTexts = m_pCorpus->GetNumTexts();
    m_nProgressMax = int(std::min<size_t>(numTexts, 2000000) * 1000);
    // The cores this thread may run on (taskset, a container's CPU set), not the machine's: more
    // workers than those only keep the windows' thread waiting for one.
    const size_t cores = zcThreads::UsableCores();
    const size_t workers = std::clamp<size_t>(std::min(cores, kMaxWorkers), 1, std::max<size_t>(numTexts, 1));
    std::vector<std::thread> helpers;
    {
        std::lock_guard<std::mutex> lock(m_PauseMutex);
        m_nWorkers += workers - 1;
    }
    for (size_t w = 0; w < workers; ++w)
        helpers.emplace_back([this] { Work(); });
    // This thread joins what the workers hand over, so that none of them stops searching for it;
    // nothing joins while the search is paused.
    {
        std::unique_lock<std::mutex> lock(m_PauseMutex);
        for (;;) {
            m_JoinWanted.wait(lock, [this] {
                return m_bKill.load() || m_nWorkers == 0 || (m_bCommitWanted.load() && !m_bPaused.load());
            });
            if (m_bKill || m_nWorkers == 0)
                break;
            lock.unlock();
            {
                std::lock_guard<std::mutex> commit(m_CommitMutex);
                while (m_bCommitWanted.exchange(false) && !m_bKill)
                    CommitReady();
            }
            lock.lock();
        }
    }
    for (std::thread& t : helpers)
        t.join();
    {
        // A cancelled search is thrown away: what its workers still held is not joined.
        std::lock_guard<std::mutex> lock(m_CommitMutex);
        if (!m_bKill)
            CommitReady();
        std::lock_guard<std::mutex> pending(m_PendingMutex);
        m_Pending.clear();  // texts after a gap (a text added while the search ran) are not searched
    }
    if (m_bLimitHit)
        moLog(L"Corpus:Exiting Thread CORPUS LIMIT HIT[%u] [%ls]", m_nLimit, m_sQuery.c_str());
    // Over, however it ended (the limit, an expression error, texts left after a gap): the
    // progress is full, so no view keeps showing a gauge and Pause for it.
    m_nProgressPos = m_nProgressMax.load();
    m_bChanged = true;  // also for a search that found nothing: the view shows it in place of the last
    m_bRunning = false;
    ++g_nSearchesEnded;
    if (void (*ended)() = g_pfnSearchEnded.load())
        ended();
}

void CCorpusSearch::Work()
{
    struct Leave
    {
        CCorpusSearch* self;
        ~Leave()
        {
            std::lock_guard<std::mutex> lock(self->m_PauseMutex);
            --self->m_nWorkers;
            self->m_ParkedChanged.notify_all();
            self->m_JoinWanted.notify_all();
        }
    } leave{this};
    zcCorpusPattern pattern;
    std::wstring compiledTags;
    bool compiled = false;
    zcCorpusTextReader reader;
    const bool fold = !m_pResults->GetLanguage();
    while (!m_bNoMoreTexts && !m_bStopWorkers && !TestDestroy()) {
        const size_t i = m_nNextText++;
        if (i >= m_pCorpus->GetNumTexts()) {
            m_bNoMoreTexts = true;
            break;
        }
        zHANDLE h = 0;
        std::wstring source, name;
        bool rtl = false;
        {
            zcCorpusLocker lock(*m_pCorpus);
            if (CText* text = m_pCorpus->GetText(i)) {
                h = text->GetHandle();
                source = text->GetFilename();
                name = text->GetName().empty() ? text->GetFilename() : text->GetName();
                rtl = text->IsRTL();
            }
        }
        if (h == 0 || !reader.OpenText(m_pCorpus, h)) {
            Deliver(i, zsCorpusRun(), true, reader.GetErrors(), false, m_nOrderGeneration.load());
            continue;
        }
        const std::wstring tags = zGetPOSTagPattern(source, m_pTermTree.get());
        if (!compiled || tags != compiledTags) {
            std::wstring error;
            if (!pattern.Compile(zRewriteCorpusQuery(m_sQuery, m_Options.m_bWholeWordOnlyBoundaryTags, tags),
                                 m_Options.m_bCaseSensitive, error)) {
                reader.Cleanup();
                Deliver(i, zsCorpusRun(), true, {error}, true, m_nOrderGeneration.load());
                break;
            }
            compiled = true;
            compiledTags = tags;
        }
        const bool tagged = zFilenameGetExt(source) == L"pos";
        const auto sharedSource = std::make_shared<const std::wstring>(source);
        const auto sourceKey = std::make_shared<const std::string>(fold ? zToUTF8(zStrToLower(source)) : zToUTF8(source));
        // Matches are gathered in chunks, each sorted here when full (without a language). The
        // text whose matches join next hands each chunk over at once, so that its first rows show;
        // a later text's chunks are merged here into one run, handed over when the text is done,
        // so that joining it is one merge.
        std::vector<zsCorpusResult> chunk;
        zsCorpusRun run;
        size_t chunkSize = kFirstChunk;
        chunk.reserve(chunkSize);
        uint32_t generation = m_nOrderGeneration.load();
        auto EndChunk = [&] {
            // A text's last chunk is seldom full: the records stay as long as the results, so
            // they are given a place of their own size (before any entry points at them).
            if (chunk.capacity() - chunk.size() > chunk.size() / 4)
                chunk.shrink_to_fit();
            zsCorpusRun sorted;
            sorted.aChunks.push_back(std::move(chunk));
            chunk = {};
            if (fold)
                m_pResults->SortRun(sorted);
            if (run.aChunks.empty())
                run = std::move(sorted);
            else
                m_pResults->AppendRun(run, std::move(sorted));
        };
        auto Add = [&](zsCorpusResult&& r) {
            if (chunk.empty() && run.aChunks.empty())
                generation = m_nOrderGeneration.load();
            chunk.push_back(std::move(r));
            if (chunk.size() >= chunkSize) {
                EndChunk();
                chunkSize = std::min(2 * chunkSize, kLargestChunk);
                if (i <= m_nCommitted.load()) {
                    Deliver(i, std::move(run), false, {}, false, generation);
                    run = {};
                }
                chunk.reserve(chunkSize);
            }
        };
        const zeCorpusScan scan = zScanCorpusText(
            reader, pattern,
            [&](const zsCorpusMatch& m) {
                // Pause and cancel act between any two matches, not only between reads.
                if (m_bStopWorkers || TestDestroy())
                    return false;
                zsCorpusResult r;
                r.sWindow = m.sWindow;
                r.nMatchOffset = uint32_t(m.nMatchOffset);
                r.nMatchLength = uint32_t(m.nMatchLength);
                r.hText = h;
                r.bRTL = rtl;
                r.pSource = sharedSource;
                r.pSourceKey = sourceKey;
                // The common case, a key without a language: made from the window's bytes (the
                // reader's text is well-formed UTF-8, and the window is cut at code points).
                if (fold && !tagged &&
                    zMakeFoldedCorpusSortKey(r.sWindow, r.nMatchOffset, r.nMatchLength, *sourceKey,
                                             m_pResults->GetOrder(), r.sSortKey, true)) {
                    Add(std::move(r));
                    return true;
                }
                std::wstring left = r.GetLeft(), match = r.GetMatch(), right = r.GetRight();
                if (tagged) {
                    zStripPOSTags(left);
                    zStripPOSTags(match);
                    zStripPOSTags(right);
                    const std::string l = zToUTF8(left), mt = zToUTF8(match);
                    r.sWindow = l + mt + zToUTF8(right);
                    r.nMatchOffset = uint32_t(l.size());
                    r.nMatchLength = uint32_t(mt.size());
                }
                zsCorpusSortValues values = zMakeCorpusSortValues(left, match, right, std::wstring(), fold);
                values.pSource = sourceKey.get();
                if (fold)  // one key instead of ten values: less memory, one comparison
                    r.sSortKey = zMakeCorpusSortKey(values, m_pResults->GetOrder());
                else
                    r.pSortValues = std::make_shared<const zsCorpusSortValues>(std::move(values));
                Add(std::move(r));
                return true;
            },
            [this] { return m_bStopWorkers || TestDestroy(); });
        reader.Cleanup();
        if (m_bKill)
            break;  // thrown away: what this worker holds is not sorted or handed over
        std::vector<std::wstring> warnings;
        const bool tooComplex = scan == zSCAN_TOO_COMPLEX;
        if (tooComplex)
            warnings.push_back(name + L": The search expression is too complex");
        if (!chunk.empty())
            EndChunk();
        Deliver(i, std::move(run), true, std::move(warnings), tooComplex, generation);
        if (tooComplex)
            break;
    }
}

void CCorpusSearch::Deliver(size_t text, zsCorpusRun run, bool done, std::vector<std::wstring> warnings,
                            bool endsSearch, uint32_t generation)
{
    if (m_bKill)
        return;  // a cancelled search joins nothing more
    // A re-sort came while this run was gathered: part of it has keys of the old order. (The
    // order changes only while every worker waits, so this one reads it safely.)
    if (generation != m_nOrderGeneration.load()) {
        for (auto& chunk : run.aChunks)
            for (zsCorpusResult& r : chunk)
                zRekeyCorpusResult(r, m_pResults->GetOrder());
        if (!m_pResults->GetLanguage())
            m_pResults->SortRun(run);
    }
    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        zsPendingText& p = m_Pending[text];
        if (!run.aChunks.empty())
            p.aRuns.push_back(std::move(run));
        for (std::wstring& w : warnings)
            p.asWarnings.push_back(std::move(w));
        p.bDone = p.bDone || done;
        p.bEndsSearch = p.bEndsSearch || endsSearch;
    }
    // The search's own thread joins it (a run handed over during a join is taken by its next one).
    {
        std::lock_guard<std::mutex> lock(m_PauseMutex);
        m_bCommitWanted = true;
    }
    m_JoinWanted.notify_all();
}

void CCorpusSearch::CommitReady()
{
    if (m_bCommitStopped)
        return;
    // Every run ready in text order is taken in one go: one merge for many short texts.
    struct Taken
    {
        size_t nRuns;
        bool bDone;
    };
    std::vector<zsCorpusRun> runs;
    std::vector<Taken> taken;  // per text from m_nCommitted on
    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        for (size_t t = m_nCommitted;; ++t) {
            auto it = m_Pending.find(t);
            if (it == m_Pending.end())
                break;
            zsPendingText& p = it->second;
            taken.push_back({p.aRuns.size(), p.bDone});
            for (zsCorpusRun& run : p.aRuns)
                runs.push_back(std::move(run));
            p.aRuns.clear();
            if (!p.bDone || p.bEndsSearch)
                break;
        }
    }
    const size_t stoppedAt = CommitRuns(runs);
    // The texts taken, in order: finished ones are done (their warnings given) up to the one in
    // which the limit was reached.
    std::lock_guard<std::mutex> lock(m_PendingMutex);
    size_t runPos = 0;
    for (const Taken& t : taken) {
        if (runPos > stoppedAt)
            return;
        runPos += t.nRuns;
        if (!t.bDone)
            return;
        auto it = m_Pending.find(m_nCommitted);
        for (const std::wstring& w : it->second.asWarnings)
            Warn(w);
        const bool ends = it->second.bEndsSearch;
        m_Pending.erase(it);
        ++m_nCommitted;
        if (!m_bLimitHit)
            m_nProgressPos = int(std::min<size_t>(m_nCommitted, 2000000) * 1000);
        if (ends) {
            m_bCommitStopped = true;
            m_bStopWorkers = true;
            return;
        }
    }
}

size_t CCorpusSearch::CommitRuns(std::vector<zsCorpusRun>& runs)
{
    if (runs.empty())
        return 0;
    // Only this thread (m_CommitMutex held) changes the results: they are read here without their
    // lock, and the join is made while the views go on reading; the lock is held alone only to
    // put it in place.
    // Which matches join, in the order they were found: the limit and the sampling count them.
    const size_t held = m_pResults->Size();
    size_t kept = 0, stoppedAt = runs.size();
    std::vector<char> whole(runs.size(), 1);  // every match of the run joins
    for (size_t c = 0; c < runs.size() && !m_bCommitStopped; ++c) {
        for (auto& chunk : runs[c].aChunks)
            for (zsCorpusResult& r : chunk) {
                if (!m_bCommitStopped && held + kept >= m_nLimit) {
                    m_bLimitHit = true;
                    m_bCommitStopped = true;
                    m_bStopWorkers = true;
                    stoppedAt = c;
                }
                if (m_bCommitStopped || ++m_nMatches % m_nSampleStep != 0) {
                    r.nSequence = -1;
                    whole[c] = 0;
                    continue;
                }
                r.nSequence = int32_t(held + kept);
                ++kept;
            }
    }
    runs.resize(std::min(runs.size(), stoppedAt + 1));
    if (kept == 0)
        return stoppedAt;
    const bool byKey = !m_pResults->GetLanguage();
    for (size_t c = 0; c < runs.size(); ++c) {
        zsCorpusRun& run = runs[c];
        if (!whole[c]) {
            // Only some join: they move to a chunk of their own, in the order found, so that the
            // others are freed at once.
            std::vector<zsCorpusResult> keep;
            for (auto& chunk : run.aChunks)
                for (zsCorpusResult& r : chunk)
                    if (r.nSequence >= 0)
                        keep.push_back(std::move(r));
            if (byKey && !keep.empty()) {
                // The worker's order of them stands: a kept record's place is its number's (its
                // entry is made anew: a short key moved with it).
                const int32_t first = keep.front().nSequence;
                std::vector<zsCorpusSortEntry> sorted;
                sorted.reserve(keep.size());
                for (const zsCorpusSortEntry& e : run.aSorted)
                    if (e.pResult->nSequence >= 0)
                        sorted.push_back(zCorpusSortEntry(keep[size_t(e.pResult->nSequence - first)]));
                run.aSorted = std::move(sorted);
            }
            run.aChunks.clear();
            if (!keep.empty())
                run.aChunks.push_back(std::move(keep));
            else
                run.aSorted.clear();
        }
        // Without a language the worker sorted the run already.
        if (!byKey)
            m_pResults->SortRun(run);
    }
    zcSortedResults::zcJoin join = m_pResults->PrepareRuns(std::move(runs));
    runs.clear();
    {
        std::lock_guard<std::shared_mutex> lock(m_ResultsMutex);
        m_pResults->Publish(join);
    }
    m_bChanged = true;
    return stoppedAt;
}
