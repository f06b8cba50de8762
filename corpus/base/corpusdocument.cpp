/*
 * Tracks whether the open corpus has unsaved changes and keeps text statistics by file name. The
 * corpus's three signals all end in TextSignal, which sets the dirty flag unless a loading or
 * closing phase is on. SetDirty then passes a real change on to the listeners. The statistics are
 * dropped when loading begins and when closing ends.
 */
#include "corpus/base/corpusdocument.h"

#include "Shared/corpus/corpus.h"

bool zsCachedStats::HasStats() const
{
    for (uint64_t c : counts)
        if (c != 0)
            return true;
    return false;
}

namespace {

// Writes `out` only on success, so a bad text leaves the caller's value as it was.
bool ParseCounter(const wchar_t* text, uint64_t& out)
{
    if (!text || !*text)
        return false;
    uint64_t v = 0;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p < L'0' || *p > L'9')
            return false;
        const uint64_t digit = uint64_t(*p - L'0');
        // Tests before multiplying, so v never wraps. With v = 1844674407370955161 the digit 5
        // still fits and gives the largest 64-bit value; for 6 the limit is one lower and the text
        // is refused.
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    out = v;
    return true;
}

}  // namespace

std::array<std::wstring, 5> zCachedStatsToTexts(const zsCachedStats& stats)
{
    std::array<std::wstring, 5> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = std::to_wstring(stats.counts[i]);
    return texts;
}

zsCachedStats zCachedStatsFromTexts(const std::array<const wchar_t*, 5>& texts)
{
    zsCachedStats stats;
    for (size_t i = 0; i < texts.size(); ++i)
        if (!ParseCounter(texts[i], stats.counts[i]))
            stats.counts[i] = 0;
    return stats;
}

// Uses the old corpus's signals, so that corpus must still exist when it is replaced or let go.
void CCorpusDocument::Disconnect()
{
    if (!m_pCorpus)
        return;
    m_pCorpus->m_SigTextAdded.Disconnect(m_hAdded);
    m_pCorpus->m_SigTextRemoved.Disconnect(m_hRemoved);
    m_pCorpus->m_SigTextChanged.Disconnect(m_hChanged);
    m_hAdded = m_hRemoved = m_hChanged = 0;
}

void CCorpusDocument::SetCorpus(CCorpus* corpus)
{
    // Must come before m_pCorpus changes, because the stored handles belong to the old corpus's
    // signals.
    Disconnect();
    m_pCorpus = corpus;
    m_bDirty = m_bLoading = m_bClosing = false;
    if (!corpus)
        return;
    m_hAdded = corpus->m_SigTextAdded.Connect([this](zHANDLE) { TextSignal(); });
    m_hRemoved = corpus->m_SigTextRemoved.Connect([this](zHANDLE) { TextSignal(); });
    m_hChanged = corpus->m_SigTextChanged.Connect([this](int, int) { TextSignal(); });
}

void CCorpusDocument::TextSignal()
{
    if (!m_bLoading && !m_bClosing)
        SetDirty(true);
}

void CCorpusDocument::SetDirty(bool dirty)
{
    // Repeated text changes emit one signal, not one for each text.
    if (dirty == m_bDirty)
        return;
    m_bDirty = dirty;
    sigDirtyChanged.Emit(dirty);
}

void CCorpusDocument::BeginLoading()
{
    m_CachedStats.clear();
    m_bLoading = true;
}

void CCorpusDocument::EndClosing()
{
    m_bClosing = false;
    m_CachedStats.clear();
}

zsCachedStats CCorpusDocument::GetCachedStats(const std::wstring& filename)
{
    return m_CachedStats[filename];
}

void CCorpusDocument::SetCachedStats(const std::wstring& filename, const zsCachedStats& stats)
{
    m_CachedStats[filename] = stats;
}

size_t CCorpusDocument::RemoveCachedStats(const std::wstring& filename)
{
    return m_CachedStats.erase(filename);
}

CCorpusDocument* zGetCorpusDocument()
{
    static CCorpusDocument s_Document;
    return &s_Document;
}
