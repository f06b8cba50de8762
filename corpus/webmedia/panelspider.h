#pragma once
// What the web crawler tab shows and decides without a window: its status and log line texts,
// the clipboard capture rule and the limits of its settings.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class CCorpus;
class zcProperties;

/// "queued/processed (sum) [Total bytes: n]", then " [Crawl jobs: count root1,root2]" when there
/// are crawl jobs.
std::wstring zSpiderStatusLine(unsigned queued, unsigned processed, uint64_t totalBytes,
                               const std::vector<std::wstring>& crawlRoots);

/// Kilobytes (of 1000 bytes) per second with two decimals; "-" when bytes or time is 0.
std::wstring zSpiderSpeed(uint64_t bytes, int64_t milliseconds);

/// The log line of one finished download.
struct zcSpiderResult
{
    unsigned nNumber = 0;
    std::wstring sURL;
    std::wstring sSavedFile;
    uint64_t nBytes = 0;
    int64_t nMilliseconds = 0;
    std::wstring sContentType;
    std::wstring sLocation;
};
std::wstring zSpiderResultLine(const zcSpiderResult& result);

/// The "DownloadThreads" setting as used: 1 to 256.
int zClampDownloadThreads(long long value);
/// The "MilliSleepAfterDownload" setting as used: 0 to one day.
int zClampDownloadPause(long long value);

/// Clipboard capture: which clipboard texts the tab shows, and which monitoring starts.
class zcClipboardCapture
{
public:
    static constexpr size_t kMaxLength = 500000;
    /// True when text is worth showing: not empty, shorter than kMaxLength, holding "http://" or
    /// "https://", and not what the field shows already.
    static bool IsCandidate(const std::wstring& text, const std::wstring& shown);
    /// True the first time monitoring sees text; never again for the same text.
    bool TakeForDownload(const std::wstring& text) { return m_Seen.insert(text).second; }

private:
    std::set<std::wstring> m_Seen;
};

/// One reading of the clipboard for every crawler tab: a read runs a nested event loop, so the
/// tabs' timers share one per interval instead of each reading it on every tick.
class zcSharedReading
{
public:
    explicit zcSharedReading(int64_t intervalMs) : m_nIntervalMs(intervalMs) {}
    /// The last reading while it is younger than the interval at `nowMs` (a steady clock), else
    /// what `read` returns now.
    const std::wstring& Get(int64_t nowMs, const std::function<std::wstring()>& read);

private:
    int64_t m_nIntervalMs;
    int64_t m_nReadAtMs = 0;
    bool m_bRead = false;
    std::wstring m_sValue;
};

/// Whether the tab shows busy. An action that queues downloads (Go, a capture, the stress tester)
/// makes it busy at once, so a download that ends before the next collection is still shown
/// busy and then idle; a collection that leaves nothing queued makes it idle.
class zcSpiderActivity
{
public:
    enum class Change
    {
        None,
        Busy,  ///< was idle, is busy now
        Idle,  ///< was busy, is idle now
    };
    /// An action has just queued `started` downloads (0 when it skipped or refused all).
    Change Queued(unsigned started);
    /// A collection of finished downloads left `queued` downloads.
    Change Collected(unsigned queued);
    bool IsBusy() const { return m_bBusy; }

private:
    Change Become(bool busy);
    bool m_bBusy = false;
};

/// Declares the crawler's "/Spider" settings with their defaults and help texts.
void zRegisterSpiderOptions(zcProperties& options);

/// True when a text of the corpus has exactly url as its source address; its name in *name.
/// Reads the corpus under its lock.
bool zCorpusHasSourceURL(const CCorpus& corpus, const std::wstring& url, std::wstring* name = nullptr);
