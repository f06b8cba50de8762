/*
 * Holds the parts of the spider panel that need no window: status and result texts, limits for
 * settings, the clipboard test, a timed cache, the busy state, the option list and the search for
 * a source URL in the corpus. Most of it depends only on its arguments. The cache and the activity
 * tracker carry state between calls and are handed the time or the queue counts by their caller.
 */
#include "corpus/webmedia/panelspider.h"

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/mime.h"
#include "quendle/text/strings.h"

#include <algorithm>
#include <cwchar>

std::wstring zSpiderStatusLine(unsigned queued, unsigned processed, uint64_t totalBytes,
                               const std::vector<std::wstring>& crawlRoots)
{
    // With 3 queued and 5 processed the line begins "3/5 (8)". The sum is widened first, so two
    // large counts cannot wrap.
    std::wstring line = std::to_wstring(queued) + L"/" + std::to_wstring(processed) + L" (" +
                        std::to_wstring((uint64_t)queued + processed) + L") [Total bytes: " +
                        zCommafyInt(totalBytes) + L"]";
    if (!crawlRoots.empty()) {
        line += L" [Crawl jobs: " + std::to_wstring(crawlRoots.size()) + L" ";
        for (size_t i = 0; i < crawlRoots.size(); ++i)
            line += (i ? L"," : L"") + crawlRoots[i];
        line += L"]";
    }
    return line;
}

std::wstring zSpiderSpeed(uint64_t bytes, int64_t milliseconds)
{
    // Also keeps the division below from meeting a zero time.
    if (bytes == 0 || milliseconds <= 0)
        return L"-";
    wchar_t buf[64];
    // A kilobyte is 1000 bytes here: 500,000 bytes in 2,000 ms give 500 / 2 = "250.00".
    swprintf(buf, 64, L"%.2lf", ((double)bytes / 1000.0) / ((double)milliseconds / 1000.0));
    return buf;
}

std::wstring zSpiderResultLine(const zcSpiderResult& r)
{
    // A negative time is shown as 0 and its speed as "-". The type the server reported stands
    // before the ";", the one derived from the saved file's name after it.
    return std::to_wstring(r.nNumber) + L". " + r.sURL + L" (" + r.sSavedFile + L") | Bytes: " +
           zCommafyInt(r.nBytes) + L" | Time[ms]: " + zCommafyInt(r.nMilliseconds > 0 ? r.nMilliseconds : 0) +
           L" | KBytes/sec: " + zSpiderSpeed(r.nBytes, r.nMilliseconds) + L" | " + r.sContentType + L" ; " +
           (r.sSavedFile.empty() ? std::wstring() : zGetMIMEType(r.sSavedFile)) + L" [" + r.sLocation + L"]";
}

int zClampDownloadThreads(long long value)
{
    // Clamped while still 64 bits wide, so a huge setting becomes 256 and does not wrap in the
    // cast.
    return (int)std::clamp<long long>(value, 1, 256);
}

int zClampDownloadPause(long long value)
{
    // Zero means no pause; the upper limit is one day in milliseconds and fits an int.
    return (int)std::clamp<long long>(value, 0, 86400000);
}

bool zcClipboardCapture::IsCandidate(const std::wstring& text, const std::wstring& shown)
{
    // The address may stand anywhere in the text, but its scheme must be in lower case. Text equal
    // to what is already shown is refused, so it is not offered again.
    return !text.empty() && text.size() < kMaxLength &&
           (text.find(L"http://") != std::wstring::npos || text.find(L"https://") != std::wstring::npos) &&
           text != shown;
}

const std::wstring& zcSharedReading::Get(int64_t nowMs, const std::function<std::wstring()>& read)
{
    // Reads on the first call, once the interval has passed, and when the clock has gone
    // backwards, which would otherwise keep the old value for long. With an interval of 500 and a
    // reading at 1000, a call at 1499 gets the stored value and one at 1500 reads again.
    if (!m_bRead || nowMs - m_nReadAtMs >= m_nIntervalMs || nowMs < m_nReadAtMs) {
        m_sValue = read();
        m_nReadAtMs = nowMs;
        m_bRead = true;
    }
    return m_sValue;
}

zcSpiderActivity::Change zcSpiderActivity::Become(bool busy)
{
    // Only a switch is reported, so queuing twice in a row gives Busy and then None.
    if (busy == m_bBusy)
        return Change::None;
    m_bBusy = busy;
    return busy ? Change::Busy : Change::Idle;
}

zcSpiderActivity::Change zcSpiderActivity::Queued(unsigned started)
{
    // Starting nothing says nothing about work still running, so zero leaves the state alone; only
    // Collected can report Idle.
    return started > 0 ? Become(true) : Change::None;
}

zcSpiderActivity::Change zcSpiderActivity::Collected(unsigned queued)
{
    return Become(queued > 0);
}

void zRegisterSpiderOptions(zcProperties& o)
{
    // Defaults are given as text and repeated in the descriptions, so the two have to be changed
    // together. The thread limits in the text are those of zClampDownloadThreads.
    const std::wstring p = L"/Spider";
    o.AddProperty(zTYPE_BOOL, p, L"NoAddAlready", L"ON",
                  L"Don't download any URLs that correspond to files that have previously already been added to "
                  L"the corpus [default: ON]");
    o.AddProperty(zTYPE_BOOL, p, L"AddToCorpus", L"ON",
                  L"If ON, automatically add downloaded files to current corpus (note files are always downloaded "
                  L"still anyway, this only determines whether they get added to the corpus) [default: ON]");
    o.AddProperty(zTYPE_BOOL, p, L"AutoAddAllTypes", L"OFF",
                  L"[Only applies if AddToCorpus setting is ON] Automatically add all file types to current corpus? "
                  L"If OFF, then only text file types are added to the corpus; if ON, then files of all types are "
                  L"added. [default: OFF]");
    o.AddProperty(zTYPE_STRING, p, L"OutputFolder", L"", L"");
    o.AddProperty(zTYPE_INTEGER, p, L"MilliSleepAfterDownload", L"250",
                  L"Delay after/between downloads, per download thread, in milliseconds (thousandths of a second) "
                  L"[default: 250]");
    o.AddProperty(zTYPE_INTEGER, p, L"DownloadThreads", L"4",
                  L"[May require app restart] Number of simultaneous download threads (cannot be less than 1 or "
                  L"larger than 256 - it is recommended you keep it less than 16). [default: 4]");
    o.AddProperty(zTYPE_BOOL, p, L"EnableCrawling", L"OFF",
                  L"Enable crawling (WARNING: this will typically download many pages, and is considered 'rude' in "
                  L"Internet terms) [default: OFF]");
    o.AddProperty(zTYPE_BOOL, p, L"SpiderImages", L"OFF", L"Download image files when crawling");
    o.AddProperty(zTYPE_BOOL, p, L"SaveFullFolderHierarchy", L"ON",
                  L"Save downloaded files with full folder hierarchy (i.e. try to locally 'reproduce' server folder "
                  L"hierarchy) [default: ON]");
}

bool zCorpusHasSourceURL(const CCorpus& corpus, const std::wstring& url, std::wstring* name)
{
    // Held for the whole scan, so the count and the texts stay consistent, and the name is copied
    // out before it is released. The URL must match exactly, the first match wins, and name is
    // left untouched when there is none.
    zcCorpusLocker lock(corpus);
    for (size_t i = 0, n = corpus.GetNumTexts(); i < n; ++i) {
        const CText* text = corpus.GetText(i);
        if (text && text->GetSourceURL() == url) {
            if (name)
                *name = text->GetName();
            return true;
        }
    }
    return false;
}
