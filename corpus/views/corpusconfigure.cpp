/*
 * Works out plain values for the panel from a corpus's texts, counters and widths, and keeps no
 * changing state between calls. The file checks build on one another: FileExists serves
 * zTextAwaitsConversion, which decides both the file-name state and whether a statistics request
 * can be filled. Answers about files hold only for the moment of the call, since the disk is
 * looked at each time.
 */
#include "corpus/views/corpusconfigure.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Shared/corpus/text.h"
#include "quendle/text/strings.h"

namespace {

bool FileExists(const std::wstring& path)
{
    // With an error code passed in, a failing query yields false instead of throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

} // namespace

bool zConfigureEventMarksDirty(zeConfigureEvent event, bool loading, bool closing)
{
    switch (event) {
    case zeConfigureEvent::TextAdded:
    case zeConfigureEvent::TextChanged:
        return !loading;
    case zeConfigureEvent::TextRemoved:
        return !closing;
    case zeConfigureEvent::StatsRequested:
        return true;
    }
    return false;
}

std::wstring zConfigureTabTitle(size_t numTexts, bool converterMode)
{
    std::wstring title = converterMode ? L"Configure File List" : L"Configure Corpus";
    if (numTexts > 0)
        title += L" [" + std::to_wstring(numTexts) + L"]";
    return title;
}

std::array<std::wstring, 6> zStatsCellTexts(const zsCachedStats& stats)
{
    const auto& c = stats.counts;
    // Zero tokens would divide by zero. 50 types in 200 tokens give 25.0.
    const float ratio = c[2] == 0 ? 0.0f : float(c[1]) * 100.0f / float(c[2]);
    char ttr[64];
    std::snprintf(ttr, sizeof ttr, "%.1f", double(ratio));
    return {zCommafyInt(c[0]), zCommafyInt(c[1]), zCommafyInt(c[2]),
            std::wstring(ttr, ttr + std::char_traits<char>::length(ttr)), zCommafyInt(c[3]), zCommafyInt(c[4])};
}

bool zTextAwaitsConversion(const CText& text)
{
    return text.NeedsConversion() && !FileExists(text.GetConvertedFilename());
}

zeFileNameState zGetFileNameState(const CText& text)
{
    // Tested first, so a text that lacks both its source and its converted copy reports
    // SourceMissing.
    if (!FileExists(zGetFullPathFromAppPath(text.GetFilename())))
        return zeFileNameState::SourceMissing;
    if (zTextAwaitsConversion(text))
        return zeFileNameState::AwaitsConversion;
    return zeFileNameState::Ready;
}

bool zGetStatsRequest(const CText& text, zsStatsRequest& request)
{
    if (text.NeedsConversion()) {
        // On this path request is left untouched.
        if (zTextAwaitsConversion(text))
            return false;
        request = {text.GetConvertedFilename(), L"utf-8", text.GetLanguage()};
        return true;
    }
    // The stored path may be relative to the program folder; the worker reads the full one.
    request = {zGetFullPathFromAppPath(text.GetFilename()), text.GetEncoding(), text.GetLanguage()};
    return true;
}

const std::vector<double>& zConfigureColumnWeights()
{
    static const std::vector<double> weights = {0.3,  0.7,  0.1,  0.2,  0.15,   0.16,   0.16,
                                                0.16, 0.1,  0.16, 0.13, 0.2784, 1.4152, 0.2784};
    return weights;
}

int zConfigureColumnsTotal(int clientWidth, int rowLabelWidth, int scrollbarWidth)
{
    // A client width of 1000 with labels of 50 and a scroll bar of 17 leaves 913; times 1.84 that
    // is 1679.92, returned as 1679.
    const int available = clientWidth - rowLabelWidth - scrollbarWidth - 20;
    return available <= 0 ? 0 : int(available * 1.84);
}
