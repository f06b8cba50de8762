#include "corpus/webmedia/panelspider.h"

#include "quendle/text/mime.h"
#include "quendle/text/strings.h"

#include <algorithm>
#include <cwchar>

std::wstring zSpiderStatusLine(unsigned queued, unsigned processed, uint64_t totalBytes,
                               const std::vector<std::wstring>& crawlRoots)
{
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
    if (bytes == 0 || milliseconds <= 0)
        return L"-";
    wchar_t buf[64];
    swprintf(buf, 64, L"%.2lf", ((double)bytes / 1000.0) / ((double)milliseconds / 1000.0));
    return buf;
}

std::wstring zSpiderResultLine(const zcSpiderResult& r)
{
    return std::to_wstring(r.nNumber) + L". " + r.sURL + L" (" + r.sSavedFile + L") | Bytes: " +
           zCommafyInt(r.nBytes) + L" | Time[ms]: " + zCommafyInt(r.nMilliseconds > 0 ? r.nMilliseconds : 0) +
           L" | KBytes/sec: " + zSpiderSpeed(r.nBytes, r.nMilliseconds) + L" | " + r.sContentType + L" ; " +
           (r.sSavedFile.empty() ? std::wstring() : zGetMIMEType(r.sSavedFile)) + L" [" + r.sLocation + L"]";
}

int zClampDownloadThreads(long long value)
{
    return (int)std::clamp<long long>(value, 1, 256);
}

int zClampDownloadPause(long long value)
{
    return (int)std::clamp<long long>(value, 0, 86400000);
}

bool zcClipboardCapture::IsCandidate(const std::wstring& text, const std::wstring& shown)
{
    return !text.empty() && text.size() < kMaxLength &&
           (text.find(L"http://") != std::wstring::npos || text.find(L"https://") != std::wstring::npos) &&
           text != shown;
}
