/*
 * Chooses the jobs for each file by its MIME type and runs them one after the other on the
 * caller's thread. zBatchToolPlaces and zBatchSearchTools fill g_ExternalTools with program paths,
 * a step the queue does not take itself. zRunBatchQueue reaches its surroundings through hooks for
 * progress, job creation, file types and event handling. Since those hooks can let events in, a
 * file-wide flag refuses a second batch while one is running.
 */
#include "corpus/webmedia/batchqueue.h"

#include <chrono>
#include <cstdio>

#include "Shared/corpus/text.h"
#include "corpus/webmedia/batchjobs.h"
#include "quendle/base/globals.h"
#include "quendle/base/environment.h"
#include "quendle/base/log.h"
#include "quendle/text/mime.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"

namespace {

// A plain flag, meant for calls that come back in on the same thread; it does not synchronise
// threads.
bool g_bBatchRunning = false;

// Entries of a list split at any of `separators`, blanks trimmed, empty entries dropped.
std::vector<std::wstring> SplitList(const std::wstring& text, const wchar_t* separators)
{
    std::vector<std::wstring> out;
    size_t start = 0;
    // The start may equal the length, as after a trailing separator; the empty part found there is
    // dropped. "webp, ,bpg" gives "webp" and "bpg".
    while (start <= text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring part = text.substr(start, end - start);
        zStrTrim(part);
        if (!part.empty())
            out.push_back(std::move(part));
        start = end + 1;
    }
    return out;
}

std::wstring JoinPath(const std::wstring& a, const std::wstring& b)
{
    // An empty folder yields the second part alone rather than a path from the root.
    if (a.empty())
        return b;
    return a.back() == L'/' ? a + b : a + L"/" + b;
}

}  // namespace

std::vector<zsBatchJobSpec> zBatchJobsFor(const std::wstring& mime, bool pngOnly,
                                          const std::optional<std::wstring>& targetFormats)
{
    std::vector<zsBatchJobSpec> jobs;
    if (pngOnly) {
        if (mime == L"image/png")
            jobs.push_back({zeBatchJobKind::OptimizePNG, L""});
        return jobs;
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (mime.rfind(L"video/", 0) == 0) {
        jobs.push_back({zeBatchJobKind::H265, L""});
    } else if (mime == L"image/jpeg" || mime == L"image/png") {
        // A setting that is present but empty is not replaced by the default: it splits into no
        // entries, and the image gets no job.
        const std::wstring list = targetFormats ? *targetFormats : (mime == L"image/png" ? L"bpg" : L"webp");
        for (std::wstring& format : SplitList(list, L","))
            jobs.push_back({zeBatchJobKind::ConvertFormat, std::move(format)});
    } else if (mime == L"image/bmp" || mime == L"image/x-tga" || mime == L"image/photoshop") {
        jobs.push_back({zeBatchJobKind::ConvertFormat, L"png"});
    }
    return jobs;
}

std::string zBatchDurationText(uint64_t ms)
{
    char text[32];
    // Each unit is cut down to its own range: 90061000 ms is 25 hours, 1 minute and 1 second,
    // shown as "1:01:01".
    std::snprintf(text, sizeof text, "%d:%02d:%02d", static_cast<int>(ms / 3600000 % 24),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60));
    return text;
}

std::wstring zBatchBusyText(int number, int total, int converted, const std::wstring& path)
{
    return L"Busy [" + std::to_wstring(number) + L"/" + std::to_wstring(total) + L"] (converted:" +
           std::to_wstring(converted) + L") " + path;
}

zsToolPlaces zBatchToolPlaces(const std::wstring& addOnsFolder, const std::wstring& pathSetting,
                              bool converterMode, const std::wstring& programFolder)
{
    zsToolPlaces places;
    if (converterMode) {
        places.sToolFolder = JoinPath(programFolder, L"Plugins");
        return places;
    }
    if (!addOnsFolder.empty() && zFolderExists(addOnsFolder)) {
        const std::wstring tools = JoinPath(addOnsFolder, L"Tools");
        zEnsureFolderTreeExists(tools);
        // Checked again because creating the folder may have failed; the tool folder then stays
        // empty and only the configured ones are searched.
        if (zFolderExists(tools))
            places.sToolFolder = tools;
    }
    // A line end of "\r\n" gives an empty entry between its two characters, which SplitList drops.
    places.aConfigured = SplitList(pathSetting, L"\r\n;");
    return places;
}

const std::vector<zsBatchTool>& zBatchTools()
{
    static const std::vector<zsBatchTool> tools = {
        {L"bpgenc", L"bpgenc", L"bpg", true},
        {L"bpgdec", L"bpgdec", L"bpg", true},
        {L"cwebp", L"cwebp", L"webp", true},
        {L"dwebp", L"dwebp", L"webp", true},
        {L"ffmpeg", L"ffmpeg", L"ffmpeg", true},
        {L"ffprobe", L"ffprobe", L"ffmpeg", true},
        // The image converter's name is common to other programs: only its own folders count.
        {L"imagemagick_convert", L"convert", L"imagemagick", false},
        {L"pngcrush", L"pngcrush", L"pngcrush", true},
        {L"pdftotext", L"pdftotext", L"xpdf", true},
        {L"pdftohtml", L"pdftohtml", L"xpdf", true},
    };
    return tools;
}

std::wstring zBatchSearchList(const zsToolPlaces& places, const std::wstring& subfolder)
{
    std::wstring list;
    if (!places.sToolFolder.empty())
        list = JoinPath(places.sToolFolder, subfolder);
    // The tool folder comes first, so with "/a/Tools", the subfolder "webp" and the configured
    // "/x" and "/y" the list is "/a/Tools/webp;/x;/y".
    for (const std::wstring& folder : places.aConfigured)
        list += (list.empty() ? L"" : L";") + folder;
    return list;
}

void zBatchSearchTools(const zsToolPlaces& places)
{
    std::wstring configured;
    for (const std::wstring& folder : places.aConfigured)
        configured += (configured.empty() ? L"" : L";") + folder;
    moLog(L"PATH=%ls", configured.c_str());
    moLog(L"FOLDER_ADDONS=%ls", places.sToolFolder.c_str());
    // Each key is assigned anew, so a path from an earlier search does not survive when the
    // program is no longer found.
    for (const zsBatchTool& tool : zBatchTools())
        g_ExternalTools[tool.key] = zAutoSearchForTool(zBatchSearchList(places, tool.subfolder), tool.program,
                                                       tool.bSearchPath);
    for (const auto& [key, path] : g_ExternalTools.GetPaths())
        moLog(L"TOOL:%ls=>%ls", key.c_str(), path.c_str());
}

bool zBatchIsRunning()
{
    return g_bBatchRunning;
}

zeBatchEnd zRunBatchQueue(const std::vector<std::wstring>& files, bool pngOnly, const zsBatchQueueHooks& hooks)
{
    if (g_bBatchRunning) {
        moLogVisibleWarning("A batch is already running");
        return zeBatchEnd::AlreadyRunning;
    }
    if (files.empty()) {
        moLogVisibleWarning("Nothing to do");
        return zeBatchEnd::NothingToDo;
    }
    // Clears the flag on every way out of the function. It is created after the refusals above, so
    // a refused call cannot clear the flag of the batch that is running.
    struct Running
    {
        Running() { g_bBatchRunning = true; }
        ~Running() { g_bBatchRunning = false; }
    } running;

    const int total = static_cast<int>(files.size());
    int position = 0;
    int converted = 0;
    for (const std::wstring& listed : files) {
        if (hooks.fnUpdate && !hooks.fnUpdate(position, zBatchBusyText(position + 1, total, converted, listed))) {
            moLogVisibleWarning("CANCELLED");
            return zeBatchEnd::Cancelled;
        }
        // Raised for missing files too, so the numbers shown follow the list and not the work
        // done.
        ++position;
        const std::wstring path = zGetFullPathFromAppPath(listed);
        if (!zFileExists(path)) {
            moLog(L"SKIPPING FILE AS IT DOESNT EXIST: %ls", path.c_str());
            continue;
        }
        // Counts files that exist, even if no job follows for their type.
        ++converted;
        const std::wstring mime = hooks.fnMime ? hooks.fnMime(path) : zGetMIMEType(path);
        for (const zsBatchJobSpec& spec : zBatchJobsFor(mime, pngOnly, hooks.sTargetFormats)) {
            std::unique_ptr<zcBatchJob> job = hooks.fnMakeJob ? hooks.fnMakeJob(spec, path) : nullptr;
            if (!job)
                continue;
            bool userCancelled = false;
            // The hook holds references to locals of this loop and is meant for the time of DoWork
            // only. The position was raised above, so one is taken off: for the third of ten files
            // it passes 2 with "Busy [3/10]", as the call before the file did.
            if (hooks.fnUpdate)
                job->SetWaitHook([&hooks, &userCancelled, position, total, converted, &listed] {
                    userCancelled = !hooks.fnUpdate(position - 1, zBatchBusyText(position, total, converted, listed));
                    return !userCancelled;
                });
            moLog(L"Enqueue file: %ls", path.c_str());
            moLog(L"JOB BEGIN (%ls) ---------------------------------------", path.c_str());
            const auto t0 = std::chrono::steady_clock::now();
            const bool goOn = job->DoWork();
            const uint64_t ms = static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
            moLog(L"JOB DONE (%ls) TOOK: %s [%s ms] ---------------------------------------",
                                path.c_str(), zBatchDurationText(ms).c_str(), zCommafyIntC(ms).c_str());
            // The job is destroyed before events are handled, and while the flag its hook refers
            // to still exists.
            job.reset();
            // A false result alone does not tell who ended the job; the flag set by the hook
            // separates the user's cancel from a stop by the job itself.
            if (!goOn && userCancelled) {
                // Cancel pressed while the job's program ran: the same end as a cancel between files.
                moLogVisibleWarning("CANCELLED");
                return zeBatchEnd::Cancelled;
            }
            if (!goOn) {
                moLogVisibleWarning("CANCELLED!");
                return zeBatchEnd::JobStopped;
            }
            // Events handled here may ask for another batch, which the running flag turns away.
            if (hooks.fnYield)
                hooks.fnYield();
        }
    }
    moLogVisibleWarning("DONE!");
    return zeBatchEnd::Done;
}
