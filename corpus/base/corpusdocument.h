#pragma once
// CCorpusDocument: the open corpus as a document of the corpus program: its unsaved-changes
// flag, the loading and closing phases, and the cached statistics of its texts by file name.
// One instance for the process; GUI thread only.
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "quendle/base/signal.h"

class CCorpus;

/// The statistics of one text: file size, word types, word tokens, characters, character types.
struct zsCachedStats
{
    std::array<uint64_t, 5> counts{};
    void Clear() { counts.fill(0); }
    /// True when any counter is not zero; a record without stats counts as none.
    bool HasStats() const;
    bool operator==(const zsCachedStats& other) const { return counts == other.counts; }
};

/// The five counters as the corpus file stores them: unsigned decimal texts.
std::array<std::wstring, 5> zCachedStatsToTexts(const zsCachedStats& stats);
/// The counters from those texts (null or missing ones count as none); a text that is empty, not
/// an unsigned decimal number (a sign, a blank, a letter) or beyond 64 bits reads as 0.
zsCachedStats zCachedStatsFromTexts(const std::array<const wchar_t*, 5>& texts);

class CCorpusDocument
{
public:
    /// Emitted with the new value whenever the dirty flag changes.
    zcSignal<bool> sigDirtyChanged;

    /// Takes the corpus (not owned; null lets it go): its added, removed and changed texts mark
    /// the document dirty, except while loading or closing. Clears all three flags, emits nothing.
    void SetCorpus(CCorpus* corpus);
    CCorpus* GetCorpus() const { return m_pCorpus; }

    bool IsDirty() const { return m_bDirty; }
    /// Emits sigDirtyChanged when the value differs from the flag.
    void SetDirty(bool dirty);

    /// Drops all cached statistics, then sets the loading flag.
    void BeginLoading();
    void EndLoading() { m_bLoading = false; }
    bool IsLoading() const { return m_bLoading; }
    void BeginClosing() { m_bClosing = true; }
    /// Clears the closing flag and drops all cached statistics.
    void EndClosing();
    bool IsClosing() const { return m_bClosing; }

    /// The record of that file name (compared exactly); when none is stored, an all-zero one is
    /// stored under the name first (a record without stats, never saved).
    zsCachedStats GetCachedStats(const std::wstring& filename);
    void SetCachedStats(const std::wstring& filename, const zsCachedStats& stats);
    size_t RemoveCachedStats(const std::wstring& filename);

private:
    void Disconnect();
    void TextSignal();

    CCorpus* m_pCorpus = nullptr;
    zcSignalHandle m_hAdded = 0, m_hRemoved = 0, m_hChanged = 0;
    std::map<std::wstring, zsCachedStats> m_CachedStats;
    bool m_bDirty = false;
    bool m_bLoading = false;
    bool m_bClosing = false;
};

/// The process's corpus document (never null).
CCorpusDocument* zGetCorpusDocument();
