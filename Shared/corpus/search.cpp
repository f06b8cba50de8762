#include "Shared/corpus/search.h"

#include <chrono>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/postags.h"
#include "Shared/corpus/searchpattern.h"
#include "Shared/corpus/textreader.h"
#include "Shared/corpus/textscan.h"
#include "quendle/base/log.h"
#include "quendle/model/clone.h"
#include "quendle/model/node.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

zcSignal<CCorpusSearch*> g_SigCorpusSearchDestroyed;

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
}

bool CCorpusSearch::IsSameSearch(const std::wstring& query, zcNode* termTree, const zsCorpusSearchOptions& options) const
{
    if (query != m_sQuery || options.m_bCaseSensitive != m_Options.m_bCaseSensitive ||
        options.m_bWholeWordOnlyBoundaryTags != m_Options.m_bWholeWordOnlyBoundaryTags)
        return false;
    if (!termTree || !m_pTermTree)
        return !termTree && !m_pTermTree;
    zsCompareContext ctx;
    return m_pTermTree->CompareTree(termTree, ctx);
}

size_t CCorpusSearch::GetNumberRows() const
{
    std::lock_guard<std::mutex> lock(m_ResultsMutex);
    return m_pResults ? m_pResults->Size() : 0;
}

bool CCorpusSearch::GetResult(size_t row, zsCorpusResult& out) const
{
    std::lock_guard<std::mutex> lock(m_ResultsMutex);
    const zsCorpusResult* r = m_pResults ? m_pResults->At(row) : nullptr;
    if (!r)
        return false;
    out = *r;
    return true;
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
    std::unique_lock<std::mutex> lock(m_PauseMutex);
    m_PauseChanged.wait(lock, [this] { return !m_bPaused.load() || m_bKill.load(); });
    return m_bKill.load();
}

void CCorpusSearch::Run()
{
    size_t numTexts = m_pCorpus->GetNumTexts();
    m_nProgressMax = int(std::min<size_t>(numTexts, 2000000) * 1000);
    zcCorpusPattern pattern;
    std::wstring compiledTags;
    bool compiled = false;
    zcCorpusTextReader reader;
    bool limitHit = false;
    for (size_t i = 0;; ++i) {
        if (i >= m_pCorpus->GetNumTexts() || TestDestroy())
            break;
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
            for (const std::wstring& e : reader.GetErrors())
                Warn(e);
            continue;
        }
        const std::wstring tags = zGetPOSTagPattern(source, m_pTermTree.get());
        if (!compiled || tags != compiledTags) {
            std::wstring error;
            if (!pattern.Compile(zRewriteCorpusQuery(m_sQuery, m_Options.m_bWholeWordOnlyBoundaryTags, tags),
                                 m_Options.m_bCaseSensitive, error)) {
                Warn(error);
                break;
            }
            compiled = true;
            compiledTags = tags;
        }
        const bool tagged = zFilenameGetExt(source) == L"pos";
        const bool fold = !m_pResults->GetLanguage();
        const auto sharedSource = std::make_shared<const std::wstring>(source);
        const auto sourceKey = std::make_shared<const std::string>(fold ? zToUTF8(zStrToLower(source)) : zToUTF8(source));
        const zeCorpusScan scan = zScanCorpusText(
            reader, pattern,
            [&](const zsCorpusMatch& m) {
                // Pause and cancel act between any two matches, not only between reads.
                if (TestDestroy())
                    return false;
                std::lock_guard<std::mutex> lock(m_ResultsMutex);
                if (m_pResults->Size() >= m_nLimit) {
                    limitHit = true;
                    return false;
                }
                if (++m_nMatches % m_nSampleStep != 0)
                    return true;
                zsCorpusResult r;
                r.sWindow = m.sWindow;
                r.nMatchOffset = uint32_t(m.nMatchOffset);
                r.nMatchLength = uint32_t(m.nMatchLength);
                r.hText = h;
                r.nSequence = int32_t(m_pResults->Size());
                r.bRTL = rtl;
                r.pSource = sharedSource;
                r.pSourceKey = sourceKey;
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
                m_pResults->Insert(std::move(r));
                m_bChanged = true;
                return true;
            },
            [this] { return TestDestroy(); });
        reader.Cleanup();
        m_nProgressPos = int(std::min<size_t>(i + 1, 2000000) * 1000);
        if (scan == zSCAN_TOO_COMPLEX) {
            Warn(name + L": The search expression is too complex");
            break;
        }
        if (limitHit) {
            m_nProgressPos = m_nProgressMax.load();
            moLog(L"Corpus:Exiting Thread CORPUS LIMIT HIT[%u] [%ls]", m_nLimit, m_sQuery.c_str());
            break;
        }
        if (scan == zSCAN_STOPPED)
            break;
    }
    m_bRunning = false;
}
