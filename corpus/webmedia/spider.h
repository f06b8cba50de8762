#pragma once
// The crawler's driver: turns a submitted URL text into downloads on its own work queue, collects
// the finished ones on the caller's thread and feeds crawl links back into the same path.
#include "corpus/webmedia/crawler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class zcWork;
class zcWorkQueue;
class CSpider;

/// The file name of a flat (not mirrored) save: the URL's text after its last "/" made a valid
/// file name, "file.html" when that is empty, shortened to 240 characters with its extension kept.
std::wstring zFlatSaveName(const std::wstring& url);

/// The driver's crawl controller: spawned links go back to its driver.
class CSpiderCrawlerController : public zcCrawlerController
{
public:
    explicit CSpiderCrawlerController(CSpider* spider);

protected:
    void SpawnDownload(const std::wstring& url, zcCrawlJob* job) override;

private:
    CSpider* m_pSpider;
};

/// One thread uses a driver: StartURL, StartURLPattern and Update run there, the downloads on the
/// queue's workers. Destruction cancels the running downloads and waits a bounded time for them.
class CSpider
{
public:
    using ResultCallback = std::function<void(zcWorkGetURL&)>;
    /// Asked before a range of more than kURLRangeAskAbove numbers starts (count UINT64_MAX when it
    /// does not fit): true starts it.
    using AskWideRange = std::function<bool(const std::wstring& line, uint64_t count)>;

    CSpider();
    ~CSpider();
    CSpider(const CSpider&) = delete;
    CSpider& operator=(const CSpider&) = delete;

    void InitSettings(const std::wstring& outputFolder) { m_sOutputFolder = outputFolder; }
    /// Starts the queue with threads (clamped to 1..256) the first time; later calls change nothing.
    void InitSpider(long long threads);

    /// Queues one download of url saved below folder (the folder is created first). A URL made of
    /// scheme and host only gets a "/". Nothing without a queue or for an empty URL. A download of
    /// the tester's is saved below m_sTesterFolder instead.
    void StartURL(const std::wstring& url, const std::wstring& folder, zcCrawlJob* job);
    /// Starts every URL of a submitted text. With crawling on, the first URL opens the one crawl
    /// job of the submission. A wide range starts only when ask agrees (without ask it is
    /// refused); the texts of what was refused are returned, for the user's log.
    std::vector<std::wstring> StartURLPattern(const std::wstring& text, const AskWideRange& ask = {});
    /// Collects finished downloads: counts them, hands each to every callback in order, then to
    /// the crawl step, and deletes it.
    void Update();
    /// Downloads the queue still holds (queued, running or waiting for Update).
    unsigned GetTotalNumJobs() const;

    /// The stress tester's downloads: those started while m_bTesterDownloads is set, and the links
    /// crawled from them. When its run ends they end with it: DropTesterDownloads cancels every
    /// one still held, and Update deletes them unreported (no callback, no crawl step, not
    /// counted), also those that had finished before.
    bool HasTesterDownloads() const { return !m_TesterWork.empty(); }
    void DropTesterDownloads();
    /// Where the tester's downloads and crawl logs go, whatever the output folder says; with none
    /// set, a download of the tester's is not started.
    std::wstring m_sTesterFolder;

    CSpiderCrawlerController& Controller() { return m_Controller; }

    std::vector<ResultCallback> m_aCallbacks;
    bool m_bFullHierarchy = true;
    bool m_bCrawling = false;
    bool m_bSpiderImages = false;      ///< read by each new crawl job
    int m_nPauseMs = 250;              ///< after each download, per thread
    std::wstring m_sCrawlLogFolder;    ///< where crawl logs go; none written when empty
    unsigned m_nResultsProcessed = 0;
    unsigned m_nDownloadsQueued = 0;   ///< every download StartURL has queued
    uint64_t m_nTotalBytes = 0;
    std::wstring m_sOutputFolder;
    bool m_bTesterDownloads = false;

private:
    CSpiderCrawlerController m_Controller;
    std::unique_ptr<zcWorkQueue> m_pQueue;
    std::set<zcWork*> m_TesterWork;  ///< owned by the queue until Update takes them
    std::set<zcWork*> m_DroppedWork;  ///< the tester's, cancelled: dropped unreported when they come back
};
