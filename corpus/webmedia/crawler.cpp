/*
 * Turns finished downloads into crawl steps: it works out which address the content came from,
 * reads meta values and links from HTML, writes a CSV log line and spawns the links not seen
 * before. The reading can happen early, inside the worker's DoWork, or else in OnURLRetrieved,
 * which uses a page already read when it fits the job. A job is tied to its download by
 * OnURLTaskCreated, so that call has to come before OnURLRetrieved. The visited set belongs to the
 * controller and is shared by its jobs, so a URL spawned for one job is not spawned for another.
 */
#include "corpus/webmedia/crawler.h"

#include "Shared/htmlview/htmlparser.h"
#include "Shared/http/httpjobs.h"
#include "corpus/webmedia/urlresolve.h"
#include "quendle/base/log.h"
#include "quendle/text/escape.h"
#include "quendle/text/mime.h"
#include "quendle/text/path.h"
#include "quendle/text/textfile.h"
#include "quendle/text/utf.h"

#include <cerrno>
#include <cwctype>
#include <strings.h>

FILE* zCreateCrawlLog(const std::wstring& folder, const std::tm& when, std::wstring* path)
{
    wchar_t stamp[64];
    swprintf(stamp, 64, L"CrawlerLog_%04d-%02d-%02d_%02d-%02d-%02d", when.tm_year + 1900, when.tm_mon + 1,
             when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    for (int n = 1; n < 10000; ++n) {
        std::wstring name = stamp;
        if (n > 1)
            name += L" [" + std::to_wstring(n) + L"]";
        std::wstring full = zPathCombine(folder, name + L".txt");
        // The "x" in the mode makes opening fail with EEXIST when the name is taken, which moves
        // the loop on: a second log within the same second gets " [2]".
        if (FILE* f = zOpenFile(full, "wbx")) {
            if (path)
                *path = full;
            return f;
        }
        // Only a taken name is worth another number; a missing folder or denied access would fail
        // the same way for each of them.
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

std::string zCrawlLogLine(const std::wstring& requested, const std::wstring& page,
                          const std::vector<std::wstring>& meta)
{
    std::wstring line = zEscapeCSVString(requested) + L"," + zEscapeCSVString(page);
    // Missing values still get their comma, so a page without meta values ends in ",,,," and the
    // line keeps its six columns.
    for (size_t i = 0; i < 4; ++i)
        line += L"," + (i < meta.size() ? zEscapeCSVString(meta[i]) : std::wstring());
    return zToUTF8(line) + "\n";
}

std::wstring zDownloadPageURL(const zcWorkGetURL& work)
{
    std::wstring location;
    for (const std::string& header : work.m_aHeaders) {
        // Header names are compared without regard to case. The length test lets a bare
        // "Location:" through, whose empty value is dropped below.
        if (header.size() < 9 || strncasecmp(header.c_str(), "location:", 9) != 0)
            continue;
        std::wstring value = zFromUTF8(header.substr(9));
        while (!value.empty() && std::iswspace(value.front()))
            value.erase(0, 1);
        while (!value.empty() && std::iswspace(value.back()))
            value.pop_back();
        // A later header replaces an earlier one, but an empty one does not.
        if (!value.empty())
            location = value;
    }
    if (!location.empty()) {
        std::wstring resolved = zResolveLink(work.m_sURL, location);
        if (!resolved.empty())
            return resolved;
    }
    return work.m_sURL;
}

zsCrawlPage zReadCrawlPage(const zcWorkGetURL& work, bool forJob, const std::wstring& root, bool images)
{
    zsCrawlPage read;
    read.sPage = zDownloadPageURL(work);
    read.bHTML = work.m_sContentType == L"text/html";
    if (!forJob || !read.bHTML)
        return read;
    std::wstring text;
    zFromUTF8Append(work.m_sData, text);
    zcLinkParser parser;
    parser.Reset();
    parser.Parse(text.data(), text.size());
    parser.Finish();
    moLog("[SPIDER] LINKS:%d IMGs:%d", (int)parser.m_asLinks.size(), (int)parser.m_asImages.size());
    // The order must match the last four columns that zCrawlLogLine writes, since the values are
    // stored by position.
    for (const wchar_t* key : {L"title", L"description", L"keywords", L"viewport"})
        read.aMeta.push_back(parser.GetMetaTagValue(key));
    // Without a root the page still yields its meta values for the log, but no links to follow.
    if (root.empty())
        return read;
    // Resolved first, so that spellings of one address ("a#x", "./a") collapse before the tests.
    std::set<std::wstring> candidates;
    for (const auto* list : {&parser.m_asLinks, &parser.m_asImages})
        for (const std::wstring& link : *list) {
            std::wstring url = zResolveLink(read.sPage, link);
            if (!url.empty())
                candidates.insert(std::move(url));
        }
    size_t outside = 0;
    for (const std::wstring& url : candidates) {
        if (!zURLIsBelowRoot(url, root)) {
            ++outside;
            continue;
        }
        // Judged by the address alone, as nothing has been fetched yet. It covers ordinary links
        // too, so a link to a .png file is also left out when images is off.
        if (!images && zGetMIMEType(url).rfind(L"image/", 0) == 0)
            continue;
        read.aLinks.push_back(url);
    }
    if (outside)
        moLog(L"OUTSIDE OF ALLOWED ROOT[%ls]: %zu links", root.c_str(), outside);
    return read;
}

zcWorkCrawlURL::zcWorkCrawlURL(const std::wstring& url, const std::wstring& saveTo, int delayAfterMs,
                               bool saveToFolder, int connectTimeout, const std::wstring& root, bool images)
    : zcWorkGetURL(url, saveTo, delayAfterMs, saveToFolder, connectTimeout), m_sRoot(root), m_bImages(images)
{
}

bool zcWorkCrawlURL::DoWork()
{
    const bool ok = zcWorkGetURL::DoWork();
    // Depends on cancellation, not on the result: a failed transfer is read as well. After a
    // cancel, Page() stays null.
    if (!IsCancelRequested())
        ReadPage();
    return ok;
}

void zcWorkCrawlURL::ReadPage()
{
    m_Page = zReadCrawlPage(*this, true, m_sRoot, m_bImages);
    m_bRead = true;
}

// The path is dropped when there is no open log, so LogPath() never names a file the job does not
// write. The job takes over the FILE and closes it in its destructor.
zcCrawlJob::zcCrawlJob(const std::wstring& root, bool images, FILE* log, const std::wstring& logPath)
    : m_sRoot(root), m_bImages(images), m_pLog(log), m_sLogPath(log ? logPath : std::wstring())
{
}

zcCrawlJob::~zcCrawlJob()
{
    moLog(L"~zcCrawlJob(%ls)", m_sRoot.c_str());
    if (m_pLog)
        std::fclose(m_pLog);
}

void zcCrawlJob::WriteLog(const std::string& line)
{
    if (!m_pLog)
        return;
    std::fwrite(line.data(), 1, line.size(), m_pLog);
    // Flushed per line, so the log can be followed during the crawl and keeps its lines if the
    // program dies.
    std::fflush(m_pLog);
}

zcCrawlerController::~zcCrawlerController() = default;

zcCrawlJob* zcCrawlerController::StartCrawlJob(const std::wstring& root, const std::wstring& logFolder, bool images)
{
    moLog(L"StartCrawlJob(%ls)", root.c_str());
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::wstring path;
    FILE* log = logFolder.empty() ? nullptr : zCreateCrawlLog(logFolder, local, &path);
    m_aJobs.push_back(std::make_unique<zcCrawlJob>(root, images, log, path));
    // The pointer stays valid while further jobs are added, because the vector holds owning
    // pointers and not the jobs themselves.
    return m_aJobs.back().get();
}

void zcCrawlerController::OnURLTaskCreated(const zcWork* work, zcCrawlJob* job)
{
    if (job)
        m_mTasks[work] = job;
}

zcCrawlJob* zcCrawlerController::GetCrawlJob(unsigned index) const
{
    return index < m_aJobs.size() ? m_aJobs[index].get() : nullptr;
}

void zcCrawlerController::OnURLRetrieved(const zcWorkGetURL& work)
{
    zcCrawlJob* job = nullptr;
    auto task = m_mTasks.find(&work);
    if (task != m_mTasks.end()) {
        job = task->second;
        // The key is a bare address that a later work item may get again, so the entry must go as
        // soon as it is used.
        m_mTasks.erase(task);
    }
    const auto* crawl = dynamic_cast<const zcWorkCrawlURL*>(&work);
    const zsCrawlPage* read = crawl ? crawl->Page() : nullptr;
    // The links were filtered by the root and image choice of the reading, so both must equal the
    // job's.
    if (read && job && (crawl->Root() != job->Root() || crawl->FollowsImages() != job->FollowsImages()))
        read = nullptr;  // read for another job
    zsCrawlPage local;
    if (!read) {
        local = job ? zReadCrawlPage(work, true, job->Root(), job->FollowsImages()) : zReadCrawlPage(work, false, L"", false);
        read = &local;
    }
    // Both addresses are recorded before the links are looked at, so a page linking to itself or
    // to the address that redirected to it does not start another download.
    m_Visited.insert(read->sPage);
    m_Visited.insert(work.m_sURL);
    if (!job)
        return;
    job->WriteLog(zCrawlLogLine(work.m_sURL, read->sPage, read->aMeta));
    for (const std::wstring& url : read->aLinks)
        if (m_Visited.insert(url).second)
            SpawnDownload(url, job);
}
