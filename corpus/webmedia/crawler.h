#pragma once
// Crawl jobs and the crawl step: each finished download is logged for its job, its links are
// resolved against the page and the new ones below the job's root are handed on for download.
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Shared/http/httpjobs.h"

/// Creates a new crawl log "CrawlerLog_YYYY-MM-DD_hh-mm-ss.txt" in folder; when that name is
/// taken, "CrawlerLog_... [2].txt", "[3]" and so on. The file is created exclusively, so no
/// existing log (or link) is ever opened or truncated. Null when none can be created.
FILE* zCreateCrawlLog(const std::wstring& folder, const std::tm& when, std::wstring* path = nullptr);

/// One line of a crawl log, UTF-8 and ended by "\n": six CSV fields, the requested URL, the page
/// URL, then the title, description, keywords and viewport of an HTML page (empty otherwise).
std::string zCrawlLogLine(const std::wstring& requested, const std::wstring& page,
                          const std::vector<std::wstring>& meta = {});

/// The address a download's content came from: the last "Location:" header, resolved against the
/// requested URL, else the requested URL.
std::wstring zDownloadPageURL(const zcWorkGetURL& work);

/// What the crawl step reads from one finished download.
struct zsCrawlPage
{
    std::wstring sPage;                ///< zDownloadPageURL of the download
    bool bHTML = false;                ///< the content type is "text/html"
    std::vector<std::wstring> aMeta;   ///< title, description, keywords, viewport; empty unless read
    std::vector<std::wstring> aLinks;  ///< the links to follow: resolved, below the root, ascending, once each
};

/// Reads a finished download for the crawl step; safe on any thread. Without forJob only the page
/// URL and the HTML flag are read. For an HTML page of a job: its meta values and, unless root is
/// empty, every link and image source resolved against the page URL that lies below root (image
/// files, by their address's MIME type, only when images is set).
zsCrawlPage zReadCrawlPage(const zcWorkGetURL& work, bool forJob, const std::wstring& root, bool images);

/// A download of a crawl job that reads its page (zReadCrawlPage) on the worker's thread after the
/// transfer, so that the crawl step on the controller's thread only has its visited test left.
class zcWorkCrawlURL : public zcWorkGetURL
{
public:
    /// As zcWorkGetURL; root and images are the job's, copied.
    zcWorkCrawlURL(const std::wstring& url, const std::wstring& saveTo, int delayAfterMs, bool saveToFolder,
                   int connectTimeout, const std::wstring& root, bool images);

    /// The transfer, then ReadPage unless cancelled.
    bool DoWork() override;
    /// Reads the downloaded page for the job (replacing an earlier reading).
    void ReadPage();
    /// The page read by ReadPage; null before it ran.
    const zsCrawlPage* Page() const { return m_bRead ? &m_Page : nullptr; }
    const std::wstring& Root() const { return m_sRoot; }
    bool FollowsImages() const { return m_bImages; }

private:
    std::wstring m_sRoot;
    bool m_bImages;
    bool m_bRead = false;
    zsCrawlPage m_Page;
};

/// One crawl: its root, whether image links are followed, and its log (closed on destruction).
class zcCrawlJob
{
public:
    zcCrawlJob(const std::wstring& root, bool images, FILE* log, const std::wstring& logPath);
    ~zcCrawlJob();
    zcCrawlJob(const zcCrawlJob&) = delete;
    zcCrawlJob& operator=(const zcCrawlJob&) = delete;

    const std::wstring& Root() const { return m_sRoot; }
    bool FollowsImages() const { return m_bImages; }
    /// "" when the job has no log.
    const std::wstring& LogPath() const { return m_sLogPath; }
    /// Appends a line and flushes it; nothing without a log.
    void WriteLog(const std::string& line);

private:
    std::wstring m_sRoot;
    bool m_bImages;
    FILE* m_pLog;
    std::wstring m_sLogPath;
};

/// Owns the crawl jobs and turns finished downloads into crawl steps; how a URL is fetched is the
/// subclass's (SpawnDownload). Used on one thread. Every URL retrieved or spawned is remembered
/// for the controller's life, so each URL is spawned at most once.
class zcCrawlerController
{
public:
    zcCrawlerController() = default;
    virtual ~zcCrawlerController();
    zcCrawlerController(const zcCrawlerController&) = delete;
    zcCrawlerController& operator=(const zcCrawlerController&) = delete;

    /// A new job for root, its log created in logFolder (none when that fails).
    zcCrawlJob* StartCrawlJob(const std::wstring& root, const std::wstring& logFolder, bool images);
    /// Records which job a download serves (none: the download is not part of a crawl).
    void OnURLTaskCreated(const zcWork* work, zcCrawlJob* job);
    /// The crawl step for one finished download: remembers its page URL, writes its log line and,
    /// for an HTML page of a job, spawns each new link below the job's root (images only when the
    /// job follows them), in ascending order. A zcWorkCrawlURL of the job that has read its page
    /// is not read again.
    virtual void OnURLRetrieved(const zcWorkGetURL& work);
    /// A download deleted without its crawl step: its job forgets it.
    void OnURLDropped(const zcWork* work) { m_mTasks.erase(work); }

    unsigned GetNumCrawlJobs() const { return (unsigned)m_aJobs.size(); }
    /// Null when index is not below the number of jobs.
    zcCrawlJob* GetCrawlJob(unsigned index) const;
    bool WasVisited(const std::wstring& url) const { return m_Visited.count(url) > 0; }

protected:
    /// Starts the download of url for job and calls OnURLTaskCreated with the new work item.
    virtual void SpawnDownload(const std::wstring& url, zcCrawlJob* job) = 0;

private:
    std::vector<std::unique_ptr<zcCrawlJob>> m_aJobs;
    std::map<const zcWork*, zcCrawlJob*> m_mTasks;
    std::set<std::wstring> m_Visited;
};
