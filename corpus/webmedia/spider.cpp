/*
 * Expands submitted text into addresses, queues them as work for download threads and collects the
 * results. StartURLPattern splits text and ranges and calls StartURL, which creates the work;
 * Update later takes finished work back, runs the callbacks and lets the controller follow links,
 * which return to StartURL through SpawnDownload. InitSpider has to come first, because without a
 * queue nothing is started or collected. Work of the stress tester is tracked by pointer, so that
 * it can be cancelled apart from the user's.
 */
#include "corpus/webmedia/spider.h"

#include "Shared/http/http.h"
#include "Shared/http/httpjobs.h"
#include "corpus/webmedia/panelspider.h"
#include "corpus/webmedia/urllist.h"
#include "quendle/base/log.h"
#include "quendle/runtime/work.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace
{
constexpr size_t kMaxSaveName = 240;
constexpr int kConnectTimeoutSeconds = 30;
}  // namespace

// Takes what follows the last slash: "docs/pic.jpg" gives "pic.jpg", and an address ending in a
// slash gives "file.html".
std::wstring zFlatSaveName(const std::wstring& url)
{
    size_t slash = url.rfind(L'/');
    std::wstring name = slash == std::wstring::npos ? url : url.substr(slash + 1);
    if (name.empty())
        return L"file.html";
    // The extension is set apart first, so that the name's length limit cuts the stem alone.
    size_t dot = name.rfind(L'.');
    std::wstring ext;
    // An extension has at most 16 characters including its dot, and a leading dot does not start
    // one. "a.tar.gz" splits into "a.tar" and ".gz".
    if (dot != std::wstring::npos && dot > 0 && name.size() - dot <= 16) {
        ext = name.substr(dot);
        name.erase(dot);
        zMakeValidFilename(ext);
    }
    zMakeValidFilename(name);
    // The limit counts UTF-8 bytes, not characters: with ".html" 235 bytes remain for the stem.
    while (!name.empty() && zToUTF8(name).size() + zToUTF8(ext).size() > kMaxSaveName)
        name.pop_back();
    name += ext;
    return name;
}

CSpiderCrawlerController::CSpiderCrawlerController(CSpider* spider) : m_pSpider(spider) {}

// Passing the job on keeps the new download in the crawl of the page that linked to it.
void CSpiderCrawlerController::SpawnDownload(const std::wstring& url, zcCrawlJob* job)
{
    m_pSpider->StartURL(url, m_pSpider->m_sOutputFolder, job);
}

CSpider::CSpider() : m_Controller(this) {}

CSpider::~CSpider()
{
    moLog("~CSpider");
    m_pQueue.reset();
}

void CSpider::InitSpider(long long threads)
{
    CURLInit();
    // A second call keeps the running queue and its thread count.
    if (m_pQueue)
        return;
    m_pQueue = std::make_unique<zcWorkQueue>();
    int n = zClampDownloadThreads(threads);
    moLog("CSpider: starting %d download threads", n);
    m_pQueue->Start(n, 0);
}

void CSpider::StartURL(const std::wstring& url, const std::wstring& userFolder, zcCrawlJob* job)
{
    if (m_bTesterDownloads && m_sTesterFolder.empty()) {
        moLog(L"Not started (the stress test has no folder for downloads): %ls", url.c_str());
        return;
    }
    const std::wstring& folder = m_bTesterDownloads ? m_sTesterFolder : userFolder;
    zEnsureFolderTreeExists(folder);
    if (url.empty() || !m_pQueue)
        return;
    std::wstring download = url;
    // Only the requested address gets the slash; the flat save name is still formed from the
    // address as given.
    if (zURIGetRoot(download).empty() && download.back() != L'/')
        download += L'/';
    std::wstring saveTo = m_bFullHierarchy ? folder : zPathCombine(folder, zFlatSaveName(url));
    moLog(L">>>ENQUEUE:%ls", download.c_str());
    const int pause = zClampDownloadPause(m_nPauseMs);
    // A crawl's download reads its page on the worker: the links of a large page take the window
    // thread too long.
    zcWorkGetURL* work = job ? static_cast<zcWorkGetURL*>(new zcWorkCrawlURL(download, saveTo, pause, m_bFullHierarchy, kConnectTimeoutSeconds,
                                                  job->Root(), job->FollowsImages()))
                             : new zcWorkGetURL(download, saveTo, pause, m_bFullHierarchy, kConnectTimeoutSeconds);
    // The controller and the tester set must know the work before it is queued, as a worker may
    // take it at once.
    m_Controller.OnURLTaskCreated(work, job);
    if (m_bTesterDownloads)
        m_TesterWork.insert(work);
    m_pQueue->EnqueueWork(work);
    ++m_nDownloadsQueued;
}

std::vector<std::wstring> CSpider::StartURLPattern(const std::wstring& text, const AskWideRange& ask)
{
    std::vector<std::wstring> refused;
    zcCrawlJob* job = nullptr;
    // The tester's crawl logs go with its downloads.
    const bool crawl = m_bCrawling && !(m_bTesterDownloads && m_sTesterFolder.empty());
    if (crawl && m_bTesterDownloads)
        zEnsureFolderTreeExists(m_sTesterFolder);
    auto start = [&](const std::wstring& url) {
        // The job opens with the first address actually started and is shared by all further lines
        // and ranges of the text.
        if (crawl && !job)
            job = m_Controller.StartCrawlJob(url, m_bTesterDownloads ? m_sTesterFolder : m_sCrawlLogFolder,
                                             m_bSpiderImages);
        StartURL(url, m_sOutputFolder, job);
    };
    for (const std::wstring& line : zSplitURLLines(text)) {
        zcURLRange range = zFindURLRange(line);
        if (!range.bFound) {
            start(line);
            continue;
        }
        moLog(L"PATTERN:%ls", line.c_str());
        if (!range.bValid)
            continue;
        // Without a question function, a wide range counts as refused.
        if (range.NeedsAsking() && !(ask && ask(line, range.Count() ? range.Count() : UINT64_MAX))) {
            refused.push_back(L"Range not started (more than 10,000 addresses): " + line);
            continue;
        }
        // The end is tested after the start and by equality, so "|1,3|" gives 1, 2, 3, and a range
        // ending at the largest 64-bit value still stops instead of wrapping around.
        for (uint64_t n = range.nFirst;; ++n) {
            start(range.URL(n));
            if (n == range.nLast)
                break;
        }
    }
    return refused;
}

void CSpider::Update()
{
    if (!m_pQueue)
        return;
    while (zcWork* done = m_pQueue->PopResult()) {
        std::unique_ptr<zcWork> owned(done);
        // The pointer leaves both sets before the work is deleted; a leftover would be cancelled
        // after its deletion or match new work at the same address.
        const bool tester = m_TesterWork.erase(done) > 0;
        const bool dropped = m_DroppedWork.erase(done) > 0;
        auto* work = dynamic_cast<zcWorkGetURL*>(done);
        if (!work)
            continue;
        // Cancelled tester work is neither counted nor reported to callbacks, but the controller
        // still has to hear that it ended.
        if ((tester || dropped) && work->IsCancelRequested()) {
            moLog(L"Dropped (the stress test has stopped): %ls", work->m_sURL.c_str());
            m_Controller.OnURLDropped(work);
            continue;
        }
        ++m_nResultsProcessed;
        m_nTotalBytes += work->m_sData.size();
        for (auto& callback : m_aCallbacks)
            callback(*work);
        // The links a tester's page spawns are the tester's too.
        const bool wasTester = m_bTesterDownloads;
        m_bTesterDownloads = tester;
        m_Controller.OnURLRetrieved(*work);
        m_bTesterDownloads = wasTester;
    }
}

void CSpider::DropTesterDownloads()
{
    // A paused tab's queue may hold them for as long as it stays paused: they stop being the
    // tester's at once and are dropped whenever they come back.
    for (zcWork* work : m_TesterWork) {
        // The cancel mark is what Update tests when the work returns. The pointers are still
        // valid, since Update removes them here before deleting.
        work->RequestCancel();
        m_DroppedWork.insert(work);
    }
    m_TesterWork.clear();
}

unsigned CSpider::GetTotalNumJobs() const
{
    return m_pQueue ? m_pQueue->GetTotalNumJobs() : 0;
}
