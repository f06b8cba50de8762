#pragma once
// The corpus manager: watches a corpus and gives every added document a plain-text copy, made in
// the background and remembered across runs in the text cache.
//
// Contract:
// - Adding a text that needs conversion finds its copy in the cache (no job) or queues a
//   conversion job; nothing converts on the adding thread nor under the corpus mutex. Jobs of
//   every type run on the manager's work queue, one at a time.
// - ProcessFinishedConversions (owning thread, idle) records each finished copy in the cache and
//   on its text and raises m_SigCacheFileCreated; a text removed meanwhile gets nothing and its
//   copy is not cached. A failed job is tried again up to four tries in all, except PDF and
//   e-book jobs (zIsEbookMIMEType), which are tried once.
// - A stale cache entry (copy gone) is dropped when looked up (m_SigCacheFileRemoved) and the
//   document converted again. A missing PDF or e-book converter is told once per run each.
// - With SetProbesMedia the bitrate of each added video is probed in the background and recorded
//   as its "bitrate" file property (zGetFileProperty).
// - Done (or destruction) disconnects, saves the cache merged with other instances' entries and
//   ends the queue (running jobs are asked to stop); jobs not yet collected are dropped.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Shared/corpus/textcache.h"
#include "quendle/base/signal.h"
#include "quendle/runtime/handles.h"
#include "quendle/runtime/work.h"

class CCorpus;
class CText;

/// True for the types tried only once: PDF and the e-book types (MOBI, CHM, EPUB, FB2, ODT).
bool zIsEbookMIMEType(const std::wstring& mimeType);

/// One conversion of one document; refers to its text by handle only.
class zcWorkConvertFile : public zcWork
{
public:
    zcWorkConvertFile(zHANDLE text, const std::wstring& source, const std::wstring& target,
                      const std::wstring& mimeType);
    /// Runs the converter of the type; sets m_bSuccess. Always true (the outcome is m_bSuccess).
    bool DoWork() override;

    zHANDLE m_hText;
    bool m_bSuccess = false;
    int m_nRetries = 0;
    std::wstring m_sSource;
    std::wstring m_sTarget;
    std::wstring m_sMIMEType;
};

/// Converts one document by its MIME type; false for a type without converter or a failure.
bool zConvertFileByType(const std::wstring& source, const std::wstring& target, const std::wstring& mimeType);

/// The corpus's conversion manager.
class zcCorpusManager
{
public:
    /// Tries a failed job of a retried type gets in all.
    static constexpr int kMaxTries = 4;

    zcCorpusManager() = default;
    virtual ~zcCorpusManager();
    zcCorpusManager(const zcCorpusManager&) = delete;
    zcCorpusManager& operator=(const zcCorpusManager&) = delete;

    /// Attaches the corpus; with createQueue also the cache (loaded from cacheBaseFolder) and the
    /// work queue. The texts the corpus already holds are taken as added now. A second Init while
    /// a queue exists changes nothing (logged).
    void Init(CCorpus* corpus, bool createQueue, const std::wstring& cacheBaseFolder);
    /// See the contract. Nothing without an attached corpus.
    void Done();
    /// Probe added videos (the corpus program).
    void SetProbesMedia(bool probe) { m_bProbeMedia = probe; }

    virtual void OnSigTextAdded(zHANDLE text);
    virtual void OnSigTextRemove(zHANDLE text);

    /// Idle work on the owning thread: collects finished jobs (see the contract).
    void ProcessFinishedConversions();
    /// Records a successful job for its text (null: the text was removed). Corpus mutex held.
    void ProcessConvertedFile(zcWorkConvertFile* job, CText* text);

    /// Forgets every converted copy and converts every text that needs conversion again, all on
    /// the queue: "Cache.dat" is saved empty, each such text loses its copy (m_SigCacheFileRemoved)
    /// and gets a job with a new target, and the old copies are deleted when they lie directly in
    /// the cache folder and are not links. A text whose converter is missing is logged and stays
    /// without a copy. Nothing without a corpus or a cache. Owning thread.
    void ResetTextCache();

    /// True when no job is queued, running or waiting to be collected.
    bool IsIdle() const;
    zcTextCache* GetTextCache() const { return m_pTextCache.get(); }
    CCorpus* GetCorpus() const { return m_pCorpus; }

    /// Raised with the text whose plain-text copy now exists.
    zcSignal<CText*> m_SigCacheFileCreated;
    /// Raised with the text whose recorded copy was found gone and forgotten.
    zcSignal<CText*> m_SigCacheFileRemoved;

private:
    void Enqueue(zcWork* job);

    CCorpus* m_pCorpus = nullptr;
    zcSignalHandle m_hAdded = 0;
    zcSignalHandle m_hRemoved = 0;
    bool m_bProbeMedia = false;
    std::deque<std::unique_ptr<zcWorkConvertFile>> m_dqFinished;
    std::unique_ptr<zcTextCache> m_pTextCache;
    std::unique_ptr<zcWorkQueue> m_pConversionQueue;
    unsigned m_nQueued = 0;  ///< jobs handed to the queue and not yet collected
};

// ---- File properties (the media probe's results) ----

/// The value recorded for a file's property; "" when the file or the property has none.
std::wstring zGetFileProperty(const std::wstring& path, const std::wstring& name);
void zSetFileProperty(const std::wstring& path, const std::wstring& name, const std::wstring& value);

/// The bitrate ("1234", kb/s) a media probe's error lines state in "bitrate: N kb/s"; "" when none.
std::wstring zFindProbeBitrate(const std::vector<std::string>& errorLines);
/// Runs the media probe (program, else ffprobe on PATH; the manager passes the external tool
/// "ffprobe") on a file and records its bitrate; false when the probe could not run or stated none.
bool zProbeMediaBitrate(const std::wstring& path, const std::wstring& program = L"");
