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
        if (FILE* f = zOpenFile(full, "wbx")) {
            if (path)
                *path = full;
            return f;
        }
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

std::string zCrawlLogLine(const std::wstring& requested, const std::wstring& page,
                          const std::vector<std::wstring>& meta)
{
    std::wstring line = zEscapeCSVString(requested) + L"," + zEscapeCSVString(page);
    for (size_t i = 0; i < 4; ++i)
        line += L"," + (i < meta.size() ? zEscapeCSVString(meta[i]) : std::wstring());
    return zToUTF8(line) + "\n";
}

std::wstring zDownloadPageURL(const zcWorkGetURL& work)
{
    std::wstring location;
    for (const std::string& header : work.m_aHeaders) {
        if (header.size() < 9 || strncasecmp(header.c_str(), "location:", 9) != 0)
            continue;
        std::wstring value = zFromUTF8(header.substr(9));
        while (!value.empty() && std::iswspace(value.front()))
            value.erase(0, 1);
        while (!value.empty() && std::iswspace(value.back()))
            value.pop_back();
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
        m_mTasks.erase(task);
    }
    const std::wstring page = zDownloadPageURL(work);
    m_Visited.insert(page);
    m_Visited.insert(work.m_sURL);
    if (work.m_sContentType != L"text/html") {
        if (job)
            job->WriteLog(zCrawlLogLine(work.m_sURL, page));
        return;
    }
    std::wstring text;
    zFromUTF8Append(work.m_sData, text);
    zcLinkParser parser;
    parser.Reset();
    parser.Parse(text.data(), text.size());
    parser.Finish();
    moLog("[SPIDER] LINKS:%d IMGs:%d", (int)parser.m_asLinks.size(), (int)parser.m_asImages.size());
    std::vector<std::wstring> meta;
    for (const wchar_t* key : {L"title", L"description", L"keywords", L"viewport"})
        meta.push_back(parser.GetMetaTagValue(key));
    if (job)
        job->WriteLog(zCrawlLogLine(work.m_sURL, page, meta));
    if (!job || job->Root().empty())
        return;
    // Resolved first, so that spellings of one address ("a#x", "./a") collapse before the walk.
    std::set<std::wstring> candidates;
    for (const auto* list : {&parser.m_asLinks, &parser.m_asImages})
        for (const std::wstring& link : *list) {
            std::wstring url = zResolveLink(page, link);
            if (!url.empty())
                candidates.insert(url);
        }
    for (const std::wstring& url : candidates) {
        if (!zURLIsBelowRoot(url, job->Root())) {
            moLog(L"OUTSIDE OF ALLOWED ROOT[%ls]", job->Root().c_str());
            continue;
        }
        if (!job->FollowsImages() && zGetMIMEType(url).rfind(L"image/", 0) == 0)
            continue;
        if (m_Visited.insert(url).second)
            SpawnDownload(url, job);
    }
}
