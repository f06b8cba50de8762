/*
 * Turns each text added to a corpus into either a cache hit or a background job, and brings the
 * results back to the owning thread. Signals enter at OnSigTextAdded, which asks the cache before
 * it hands a job to the work queue; the worker writes the target file and sets the job's success
 * flag, but does not touch the text itself. Results stay on the queue until
 * ProcessFinishedConversions is called, so the owner has to call it repeatedly. Video probes share
 * the queue but leave their result in a table guarded by its own mutex. Init comes first, and Done
 * must run while the corpus still exists.
 */
#include "Shared/corpus/corpusmanager.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "Shared/corpus/converters.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "platform/childprocess.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"
#include "quendle/text/regex.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

// Once per run each: the user hears about a missing converter the first time it is needed.
std::atomic<bool> g_bWarnPDF{true};
std::atomic<bool> g_bWarnEbook{true};

constexpr const wchar_t* kPDF = L"application/pdf";

bool IsOfficeType(const std::wstring& mime)
{
    return mime == L"application/msword" || mime == L"application/rtf" ||
           mime == L"application/vnd.openxmlformats-officedocument.wordprocessingml.document";
}

// PDF counts as an e-book type for the single-try rule, but it has its own converter, so it is
// taken out here.
bool IsEbookConverterType(const std::wstring& mime)
{
    return zIsEbookMIMEType(mime) && mime != kPDF;
}

// Probes one video on the work queue; its result goes to the file-property table.
class zcWorkProbeMedia : public zcWork
{
public:
    zcWorkProbeMedia(std::wstring path, std::wstring probe) : m_sPath(std::move(path)), m_sProbe(std::move(probe)) {}
    bool DoWork() override { return zProbeMediaBitrate(m_sPath, m_sProbe); }

private:
    std::wstring m_sPath;
    std::wstring m_sProbe;
};

// Guards g_FileProperties, because probes write to it from the work queue while other threads may
// read it.
std::mutex g_PropertyMutex;
std::map<std::wstring, std::map<std::wstring, std::wstring>> g_FileProperties;

}  // namespace

bool zIsEbookMIMEType(const std::wstring& mimeType)
{
    return mimeType == kPDF || mimeType == L"application/x-mobipocket-ebook" || mimeType == L"application/x-chm" ||
           mimeType == L"application/epub+zip" || mimeType == L"application/x-fictionbook+xml" ||
           mimeType == L"application/vnd.oasis.opendocument.text";
}

// The first matching branch decides, and a type that matches none leaves ok false, so it is logged
// and reported like a failed conversion.
bool zConvertFileByType(const std::wstring& source, const std::wstring& target, const std::wstring& mimeType)
{
    bool ok = false;
    if (mimeType == L"text/html")
        ok = zHTMLToText(source, target);
    else if (IsOfficeType(mimeType))
        ok = zWordToText(source, target, false);
    else if (mimeType == L"application/x-subrip")
        ok = zSRTToText(source, target);
    else if (mimeType == kPDF)
        ok = zIsPDFConverterPresent() && zPDFToText(source, target);
    else if (IsEbookConverterType(mimeType)) {
        // The local shared_ptr keeps the converter alive for the whole Convert call, even if the
        // shared one is replaced meanwhile.
        const std::shared_ptr<const zcEbookConverter> converter = zGetEbookConverter();
        ok = converter && converter->Convert(source, target);
    }
    if (!ok)
        moLogError(L"zcWorkConvertFile: Failed to convert file (%ls)", mimeType.c_str());
    return ok;
}

zcWorkConvertFile::zcWorkConvertFile(zHANDLE text, const std::wstring& source, const std::wstring& target,
                                     const std::wstring& mimeType)
    : m_hText(text), m_sSource(source), m_sTarget(target), m_sMIMEType(mimeType)
{
}

bool zcWorkConvertFile::DoWork()
{
    moLog("zcWorkConvertFile::DoWork");
    // Lives until the end of the method, so converter warnings are quiet on each retry and the
    // user does not get the same one for every try.
    const zcConverterWarningsQuiet quiet(m_nRetries > 0);
    m_bSuccess = zConvertFileByType(m_sSource, m_sTarget, m_sMIMEType);
    return true;
}

zcCorpusManager::~zcCorpusManager()
{
    // Done clears m_pCorpus, so a manager that was already ended, or never attached, skips this
    // and logs no error.
    if (m_pCorpus)
        Done();
}

void zcCorpusManager::Init(CCorpus* corpus, bool createQueue, const std::wstring& cacheBaseFolder)
{
    moLog("zcCorpusManager::Init");
    // Starting twice would replace the cache and the queue while jobs are outstanding, so the call
    // is refused before any member changes.
    if (createQueue && m_pConversionQueue) {
        moLogError("zcCorpusManager::Init: m_pConversionQueue==NULL failed (the manager is already started)");
        return;
    }
    if (!corpus)
        return;
    m_pCorpus = corpus;
    // Cache and queue must exist before the signals are connected, because OnSigTextAdded returns
    // without doing anything when either is null. Without createQueue the manager is attached but
    // starts no jobs.
    if (createQueue) {
        m_pTextCache = std::make_unique<zcTextCache>(cacheBaseFolder);
        m_pTextCache->Load(false);
        m_pConversionQueue = std::make_unique<zcWorkQueue>();
        m_pConversionQueue->Start(1, 0);
    }
    m_hAdded = corpus->m_SigTextAdded.Connect([this](zHANDLE h) { OnSigTextAdded(h); });
    m_hRemoved = corpus->m_SigTextRemoved.Connect([this](zHANDLE h) { OnSigTextRemove(h); });
    // Texts the corpus held before it was attached are treated as just added.
    std::vector<zHANDLE> held;
    {
        // Only handles are collected under the mutex. The cache lookups and file checks of
        // OnSigTextAdded run after it is released, and a text that goes away in between is found
        // as null there.
        std::lock_guard<std::recursive_mutex> lock(corpus->GetMutex());
        for (size_t i = 0; i < corpus->GetNumTexts(); ++i)
            held.push_back(corpus->GetText(i)->GetHandle());
    }
    for (const zHANDLE h : held)
        OnSigTextAdded(h);
}

void zcCorpusManager::Done()
{
    if (!m_pCorpus) {
        moLogError("zcCorpusManager::Done: m_pCorpus!=NULL failed");
        return;
    }
    moLog("zcCorpusManager::Done");
    // Disconnecting comes first so that no added text can reach a queue that is being torn down.
    m_pCorpus->m_SigTextAdded.Disconnect(m_hAdded);
    m_pCorpus->m_SigTextRemoved.Disconnect(m_hRemoved);
    m_hAdded = m_hRemoved = 0;
    if (m_pTextCache)
        m_pTextCache->Save(true);
    // The queue goes before the cache and before m_pCorpus is cleared. Finished jobs that were not
    // collected are dropped with it, so the counter is set back to 0 by hand below.
    m_pConversionQueue.reset();
    m_pTextCache.reset();
    m_dqFinished.clear();
    m_nQueued = 0;
    m_pCorpus = nullptr;
}

// The queue takes the raw pointer; ownership comes back through PopResult. Every job has to pass
// through here, or m_nQueued and with it IsIdle would be wrong. The caller makes sure that the
// queue exists.
void zcCorpusManager::Enqueue(zcWork* job)
{
    ++m_nQueued;
    m_pConversionQueue->EnqueueWork(job);
}

void zcCorpusManager::OnSigTextAdded(zHANDLE handle)
{
    moLog("zcCorpusManager::OnSigTextAdded");
    if (!m_pCorpus)
        return;
    CText* text = m_pCorpus->GetTextByTextHandle(handle);
    if (!text || !m_pConversionQueue || !m_pTextCache)
        return;
    const std::wstring mime = text->GetMIMEType();
    const std::wstring source = zGetFullPathFromAppPath(text->GetFilename());
    // rfind with position 0 can match only at the start, so this is a prefix test: "video/mp4"
    // passes, "x-video/mp4" does not. The probe is independent of conversion, so the method goes
    // on afterwards.
    if (m_bProbeMedia && mime.rfind(L"video/", 0) == 0) {
        moLog(L"[%ls][%ls]", mime.c_str(), source.c_str());
        Enqueue(new zcWorkProbeMedia(source, g_ExternalTools.GetPath(L"ffprobe")));
    }
    if (!text->NeedsConversion())
        return;

    // Entries are keyed by the full source path, the same string that the job carries and
    // ProcessConvertedFile stores.
    const std::wstring cached = m_pTextCache->Find(source);
    if (!cached.empty()) {
        if (zFileExists(cached)) {
            text->SetConvertedFilename(cached);
            return;
        }
        // The copy is gone: forget it and convert again.
        m_pTextCache->Erase(source);
        m_SigCacheFileRemoved.Emit(text);
    }
    const std::wstring target = m_pTextCache->MakeTargetPath(source);
    if (target.empty())
        return;
    if (mime == kPDF && !zIsPDFConverterPresent()) {
        // exchange returns the old value and clears the flag in one step, so only the first caller
        // sees true. Later PDFs are skipped silently.
        if (g_bWarnPDF.exchange(false))
            moLogVisibleWarning("PDF converter not present. For PDF support, please first install pdftotext "
                                "(Debian package poppler-utils)");
        return;
    }
    if (IsEbookConverterType(mime) && !zGetEbookConverter()) {
        if (g_bWarnEbook.exchange(false))
            moLogVisibleWarning("Converter not present. Please first install: calibre (Debian package calibre)");
        return;
    }
    moLog(L"ConversionJobAdd:%ls | %ls => %ls", text->GetFilename().c_str(), source.c_str(), target.c_str());
    // The job gets the handle, not the CText pointer, because the text may be removed before the
    // job is collected.
    Enqueue(new zcWorkConvertFile(handle, source, target, mime));
}

void zcCorpusManager::OnSigTextRemove(zHANDLE)
{
    // A removed text's job is dropped when it finishes.
    moLog("zcCorpusManager::OnSigTextRemove");
}

// Works in three passes: empty the queue's results into m_dqFinished, settle each job under the
// corpus mutex, then enqueue the retries. Without a queue nothing happens.
void zcCorpusManager::ProcessFinishedConversions()
{
    if (!m_pCorpus || !m_pConversionQueue)
        return;
    while (zcWork* done = m_pConversionQueue->PopResult()) {
        // The counter is unsigned, so decrementing it at 0 would wrap to a huge value and IsIdle
        // would never be true again.
        if (m_nQueued > 0)
            --m_nQueued;
        // Conversion jobs pass into the deque's unique_ptr. Any other job, such as a media probe,
        // has already stored its result and is deleted here.
        if (auto* job = dynamic_cast<zcWorkConvertFile*>(done))
            m_dqFinished.emplace_back(job);
        else
            delete done;
    }
    std::vector<std::unique_ptr<zcWorkConvertFile>> retry;
    while (!m_dqFinished.empty()) {
        std::unique_ptr<zcWorkConvertFile> job = std::move(m_dqFinished.front());
        m_dqFinished.pop_front();
        moLog(L"Process finished text conversion [%ls,%ls]", job->m_bSuccess ? L"success" : L"error",
              job->m_sSource.c_str());
        // Held from the handle lookup to the last use of text, and released at the end of each
        // round so that other threads get a turn between jobs. It is recursive, so signal handlers
        // on this thread may lock it again.
        std::lock_guard<std::recursive_mutex> lock(m_pCorpus->GetMutex());
        CText* text = m_pCorpus->GetTextByTextHandle(job->m_hText);
        if (job->m_bSuccess) {
            ProcessConvertedFile(job.get(), text);
            continue;
        }
        moLogError(L"CONVERT: [Retry %d] Failed to convert file: %ls", job->m_nRetries, job->m_sSource.c_str());
        // Counted before the limit is tested: the first failure makes it 1, the third 3, which is
        // still below kMaxTries (4) and gives a fourth try; the fourth failure makes it 4 and the
        // job is given up.
        ++job->m_nRetries;
        if (!text)
            moLog(L"CONVERT: text is no longer present, so no retry (%ls)", job->m_sSource.c_str());
        else if (zIsEbookMIMEType(job->m_sMIMEType))
            moLog(L"CONVERT: Giving up (%ls): tried once", job->m_sSource.c_str());
        else if (job->m_nRetries < kMaxTries) {
            moLog(L"CONVERT: Retrying (%ls)", job->m_sSource.c_str());
            // Retries are set aside until the deque is empty and the mutex is free. A job that is
            // not moved here is deleted at the end of this round.
            retry.push_back(std::move(job));
        }
        else
            moLog(L"CONVERT: Giving up (%ls)", job->m_sSource.c_str());
    }
    for (size_t i = 0; i < retry.size(); ++i) {
        // release hands the job back to the queue as a raw pointer; keeping it in the unique_ptr
        // as well would delete it twice.
        zcWorkConvertFile* job = retry[i].release();
        moLog(L"CONVERT: Re-enqueue for retry [%d/%d ; retry %d, file %ls]", static_cast<int>(i + 1),
              static_cast<int>(retry.size()), job->m_nRetries, job->m_sSource.c_str());
        job->m_bSuccess = false;
        Enqueue(job);
    }
}

void zcCorpusManager::ProcessConvertedFile(zcWorkConvertFile* job, CText* text)
{
    if (!m_pTextCache)
        return;
    // The converted file may exist by now, but without a text it gets no cache entry. The caller's
    // unique_ptr frees the job.
    if (!text) {
        moLogError(L"CONVERT: Failed to convert file, text is no longer present, so deleting job: %ls",
                   job->m_sSource.c_str());
        return;
    }
    moLog(L"CONVERT: SUCCESS: Adding cache entry for: %ls (%ls)", job->m_sSource.c_str(), job->m_sTarget.c_str());
    // A source that "Cache.dat" cannot hold is still readable in this run.
    m_pTextCache->Set(job->m_sSource, job->m_sTarget);
    // The name is set before the signal is raised, so that handlers already find the copy on the
    // text.
    text->SetConvertedFilename(job->m_sTarget);
    m_SigCacheFileCreated.Emit(text);
}

void zcCorpusManager::ResetTextCache()
{
    moLog("zcCorpusManager::ResetTextCache");
    if (!m_pCorpus || !m_pTextCache)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_pCorpus->GetMutex());
    std::set<std::wstring> oldCopies;
    std::vector<std::wstring> sources;
    // The keys are copied first, because erasing entries while walking the map would invalidate
    // the iteration.
    for (const auto& entry : m_pTextCache->GetEntries()) {
        sources.push_back(entry.first);
        oldCopies.insert(entry.second);
    }
    for (const auto& source : sources)
        m_pTextCache->Erase(source);
    // Saved with false, where Done passes true to merge in the entries of other instances; the
    // file is to end up empty.
    m_pTextCache->Save(false);
    if (!m_pConversionQueue)
        return;

    for (size_t i = 0; i < m_pCorpus->GetNumTexts(); ++i) {
        CText* text = m_pCorpus->GetText(i);
        if (!text || !text->NeedsConversion())
            continue;
        const std::wstring mime = text->GetMIMEType();
        // A text can have a copy that the cache has no entry for, so its name is collected too.
        // The set keeps a copy known from both places from being handled twice.
        if (!text->GetConvertedFilename().empty())
            oldCopies.insert(text->GetConvertedFilename());
        text->SetConvertedFilename(std::wstring());
        m_SigCacheFileRemoved.Emit(text);
        const std::wstring source = zGetFullPathFromAppPath(text->GetFilename());
        // The new target must differ from the old copies, since the queue may already be writing
        // it while the loop below deletes them.
        const std::wstring target = m_pTextCache->MakeTargetPath(source);
        if (target.empty())
            continue;
        if ((mime == kPDF && !zIsPDFConverterPresent()) || (IsEbookConverterType(mime) && !zGetEbookConverter())) {
            moLogError(L"ResetTextCache: no converter for %ls (%ls), the text stays unconverted",
                       text->GetFilename().c_str(), mime.c_str());
            continue;
        }
        moLog(L"ConversionJobAdd:%ls | %ls => %ls", text->GetFilename().c_str(), source.c_str(), target.c_str());
        Enqueue(new zcWorkConvertFile(text->GetHandle(), source, target, mime));
    }

    // Only what the cache itself made goes: regular files directly in its folder, never a link.
    const std::wstring folder = m_pTextCache->GetFolder();
    if (folder.empty())
        return;
    // Both sides are normalised so that ".." cannot mislead the comparison: with folder /c, the
    // copy /c/../x/a.txt has the parent /x and is kept, as is /c/sub/a.txt with the parent /c/sub.
    const fs::path cacheFolder = zToFsPath(folder).lexically_normal();
    for (const auto& copy : oldCopies) {
        const fs::path p = zToFsPath(copy).lexically_normal();
        std::error_code ec;
        if (p.parent_path() != cacheFolder)
            continue;
        // symlink_status looks at the entry itself, whereas status would follow a link and report
        // the type of its target.
        if (fs::symlink_status(p, ec).type() != fs::file_type::regular)
            continue;
        // remove also returns false when the file was already gone, but then sets no error, so
        // only real failures are logged.
        if (!fs::remove(p, ec) && ec)
            moLogError(L"ResetTextCache: could not delete %ls", copy.c_str());
    }
}

bool zcCorpusManager::IsIdle() const
{
    // Counts media probes too. A finished job still counts until ProcessFinishedConversions has
    // popped it, so waiting for idle without calling that never ends.
    return m_nQueued == 0 && m_dqFinished.empty();
}

// ---- File properties ----

std::wstring zGetFileProperty(const std::wstring& path, const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(g_PropertyMutex);
    // Uses find rather than operator[], so that asking for an unknown file or property does not
    // add an empty entry.
    const auto file = g_FileProperties.find(path);
    if (file == g_FileProperties.end())
        return std::wstring();
    const auto value = file->second.find(name);
    return value == file->second.end() ? std::wstring() : value->second;
}

void zSetFileProperty(const std::wstring& path, const std::wstring& name, const std::wstring& value)
{
    {
        std::lock_guard<std::mutex> lock(g_PropertyMutex);
        g_FileProperties[path][name] = value;
    }
    moLog(L"FILEPROPERTY[%ls]:%ls=%ls", path.c_str(), name.c_str(), value.c_str());
}

std::wstring zFindProbeBitrate(const std::vector<std::string>& errorLines)
{
    for (const std::string& line : errorLines) {
        zcMatch match;
        // The first line that matches wins: "Duration: 00:01:00.00, bitrate: 1234 kb/s" gives
        // "1234", while "bitrate: N/A" lacks the unit and is passed over.
        if (zRegSearch(zFromUTF8(line), L"bitrate: *([^ ]+) kb/s", match) && !match.GetText(1).empty())
            return match.GetText(1);
    }
    return std::wstring();
}

bool zProbeMediaBitrate(const std::wstring& path, const std::wstring& program)
{
    std::wstring probe = program;
    if (probe.empty())
        probe = L"ffprobe";
    // The probe shares the time limit of the PDF converter, so that a hanging program cannot block
    // the work queue for good.
    const zsProgramRun run = zRunProgram({zToUTF8(probe), zToUTF8(path)}, zGetPDFTimeLimitMs());
    if (!run.bStarted) {
        moLogError(L"Media probe: %ls could not run", probe.c_str());
        return false;
    }
    // ffprobe prints its file summary to the error stream, which is why the bitrate is looked for
    // there. On a miss, a value recorded earlier stays as it was.
    const std::wstring bitrate = zFindProbeBitrate(run.asErrors);
    if (bitrate.empty())
        return false;
    zSetFileProperty(path, L"bitrate", bitrate);
    return true;
}
