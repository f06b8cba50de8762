/*
 * Turns the panel's requests into calls on the corpus, which owns the searches; the logic itself
 * keeps just two flags, automatic search and paused. The sample step does not travel as an
 * argument of the search: it goes through the options store, so it is written before a search is
 * started. Results flow back by polling, with progress and changes asked for regularly and rows
 * read from the current search when they are copied or converted. Without a corpus each request
 * does nothing.
 */
#include "Shared/corpus/searchpanel.h"

#include <memory>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/lemmaquery.h"
#include "Shared/corpus/resultcells.h"
#include "Shared/corpus/search.h"
#include "Shared/options/options.h"
#include "quendle/base/log.h"
#include "quendle/model/clone.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/text/path.h"

namespace {
constexpr const wchar_t* kSearchOptions = L"/Corpus/Search";
constexpr const wchar_t* kSample = L"SampleEveryNthResult";
constexpr unsigned kEntryElement = 4;
}

int zGetCorpusSampleStep()
{
    const int step = zGetOptions()->GetInt(kSearchOptions, kSample, 1);
    return step < 1 ? 1 : step;
}

void zSetCorpusSampleStep(int step)
{
    // Clamped on writing as well as on reading, so a step of 0 or -5 is stored as 1.
    zGetOptions()->SetInt(kSearchOptions, kSample, step < 1 ? 1 : step);
}

CCorpusPanelLogic::CCorpusPanelLogic(CCorpus* corpus, zcDocument* doc) : m_pCorpus(corpus), m_pDoc(doc) {}

bool CCorpusPanelLogic::StartSearch(const std::wstring& query, int sample)
{
    if (!m_pCorpus || query.empty())
        return false;
    zSetCorpusSampleStep(sample);
    // A return of 0 means that no search runs; the pause flag then keeps its value, though the new
    // step is already stored.
    if (m_pCorpus->Search(query) == 0)
        return false;
    m_bPaused = false;
    return true;
}

bool CCorpusPanelLogic::SetSearchQuery(const std::wstring& lemma, zcNode* entry, int sample)
{
    moLog(L"SetSearchQuery(%ls)", lemma.c_str());
    if (lemma.empty() || !m_pCorpus)
        return false;
    if (!m_bAutoSearch) {
        moLog("SetSearchQuery() DONE");
        return false;
    }
    // The search gets its own copy of the entry, handed over by the move below. If no query comes
    // out of the lemma, the copy is freed on return.
    std::unique_ptr<zcNode> copy;
    if (entry && m_pDoc) {
        copy.reset(m_pDoc->AllocateElementByID(kEntryElement, false, false));
        // Without an allocated element the search still runs, just with no entry tree.
        if (copy) {
            zcCloneContext ctx;
            ctx.pSourceDoc = m_pDoc;
            ctx.pTargetDoc = m_pDoc;
            copy->CloneTree(entry, ctx);
        }
    }
    const std::wstring query = zMakeCorpusLemmaQuery(lemma);
    zSetCorpusSampleStep(sample);
    bool started = false;
    if (!query.empty()) {
        moLog(L"Call StartSearch[%ls]", query.c_str());
        started = m_pCorpus->Search(query, std::move(copy)) != 0;
        if (started)
            m_bPaused = false;
    }
    moLog("SetSearchQuery() DONE");
    return started;
}

bool CCorpusPanelLogic::TogglePause()
{
    if (!m_pCorpus)
        return m_bPaused;
    m_bPaused = !m_bPaused;
    if (m_bPaused)
        m_pCorpus->StopCurrentSearch();
    else
        m_pCorpus->StartCurrentSearch();
    return m_bPaused;
}

void CCorpusPanelLogic::ChangeSample(int sample)
{
    if (!m_pCorpus)
        return;
    // This leaves no search that was sampled with the old step to be resumed from the cache.
    m_pCorpus->ClearSearches();
    zSetCorpusSampleStep(sample);
    m_bPaused = false;
}

CCorpusPanelLogic::zsProgress CCorpusPanelLogic::GetProgress() const
{
    zsProgress p;
    if (!m_pCorpus || !m_pCorpus->GetCurrentSearch())
        return p;
    p.nMax = m_pCorpus->GetSearchProgressMax();
    p.nPos = m_pCorpus->GetSearchProgressPos();
    // Without a positive range bKnown stays false and the window leaves its gauge alone. At 500 of
    // 500 the progress is known but bShow is false, which hides the gauge.
    if (p.nMax <= 0)
        return p;
    p.bKnown = true;
    p.bShow = p.nPos < p.nMax;
    return p;
}

bool CCorpusPanelLogic::TakeResultsChanged(std::vector<std::wstring>* warnings)
{
    return m_pCorpus && m_pCorpus->ProcessSearchMessages(warnings);
}

void CCorpusPanelLogic::ProcessIdle()
{
    if (m_pCorpus)
        m_pCorpus->ProcessIdle();
}

CCorpusSearch* CCorpusPanelLogic::GetCurrentSearch() const
{
    return m_pCorpus ? m_pCorpus->GetCurrentSearch() : nullptr;
}

std::wstring CCorpusPanelLogic::GetCopyText(const std::vector<size_t>& rows) const
{
    const CCorpusSearch* search = GetCurrentSearch();
    return search ? zCorpusCopyText(*search, rows) : std::wstring();
}

size_t CCorpusPanelLogic::ConvertToExamples(const std::vector<size_t>& rows, zcCorpusExampleTarget& target)
{
    const CCorpusSearch* search = GetCurrentSearch();
    if (!search)
        return 0;
    size_t added = 0;
    // Selection waits until the loop is done, so it happens once. If three rows are given and the
    // last has no sentence, two examples are added and the second is selected.
    zcNode* last = nullptr;
    for (size_t row : rows) {
        zsCorpusResult r;
        if (!search->GetResult(row, r))
            continue;
        const std::wstring sentence = zGetCorpusResultSentence(r);
        if (sentence.empty())
            continue;
        const std::wstring& path = r.GetSource();
        const std::wstring source = path.empty() ? std::wstring() : zFilenameGetNameWithoutExt(path);
        if (zcNode* node = target.AddCorpusExample(sentence, source)) {
            last = node;
            ++added;
        }
    }
    if (last)
        target.SelectCorpusExample(last);
    return added;
}
