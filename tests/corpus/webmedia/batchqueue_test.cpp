/*
 * Checks how a batch of media files is planned, equipped and run. The first tests cover the parts
 * a run builds on: which jobs follow from a file's type and mode, the progress texts, and where
 * tool programs are looked for. The queue tests then run real temporary files through
 * zRunBatchQueue with hooks that stand in for the window and the converters: one hook records each
 * progress line and may cancel, another makes jobs that only note their file. What the batch did
 * is read from its end value, the lines shown and the files run. The table of found tools and the
 * program folder are global, so tests that change them put them back or clear them.
 */
#include "corpus/webmedia/batchqueue.h"

#include "corpus/webmedia/batchjobs.h"
#include "quendle/base/globals.h"
#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

using K = zeBatchJobKind;

TEST(BatchDispatch, TheJobsOfAFileFollowItsTypeAndTheMode)
{
    // A missing format setting and an empty one differ: without a setting a JPEG goes to webp and
    // a PNG to bpg, while an empty setting asks for no conversion at all.
    struct Case
    {
        const wchar_t* mime;
        bool pngOnly;
        std::optional<std::wstring> formats;
        std::vector<zsBatchJobSpec> jobs;
    };
    // PNG-only mode ignores the formats and leaves all but PNG files alone. Otherwise each listed
    // format makes a job of its own, in list order, with blanks trimmed and empty entries dropped.
    // Video always gets H265, and BMP, TGA and Photoshop files become PNG whatever the list says.
    const Case cases[] = {
        {L"image/png", true, L"webp", {{K::OptimizePNG, L""}}},
        {L"image/jpeg", true, L"webp", {}},
        {L"video/mp4", true, L"webp", {}},
        {L"video/mp4", false, L"webp", {{K::H265, L""}}},
        {L"video/x-matroska", false, std::nullopt, {{K::H265, L""}}},
        {L"image/jpeg", false, L"webp,bpg", {{K::ConvertFormat, L"webp"}, {K::ConvertFormat, L"bpg"}}},
        {L"image/png", false, L" webp , ,lossless.webp", {{K::ConvertFormat, L"webp"}, {K::ConvertFormat, L"lossless.webp"}}},
        {L"image/jpeg", false, std::nullopt, {{K::ConvertFormat, L"webp"}}},
        {L"image/png", false, std::nullopt, {{K::ConvertFormat, L"bpg"}}},
        {L"image/png", false, L"", {}},
        {L"image/bmp", false, L"webp,bpg", {{K::ConvertFormat, L"png"}}},
        {L"image/x-tga", false, L"webp", {{K::ConvertFormat, L"png"}}},
        {L"image/photoshop", false, L"webp", {{K::ConvertFormat, L"png"}}},
        {L"image/gif", false, L"webp", {}},
        {L"text/plain", false, L"webp", {}},
        {L"", false, L"webp", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zToUTF8(c.mime) + (c.pngOnly ? " png-only" : " normal"));
        EXPECT_EQ(zBatchJobsFor(c.mime, c.pngOnly, c.formats), c.jobs);
    }
}

TEST(BatchTexts, DurationsAndTheProgressLine)
{
    // Milliseconds are cut off, not rounded, so 3725999 still shows 1:02:05. Hours start again
    // after a day: 25 hours and 61 seconds give 1:01:01.
    const std::pair<uint64_t, const char*> durations[] = {
        {0, "0:00:00"},
        {999, "0:00:00"},
        {3725000, "1:02:05"},
        {3725999, "1:02:05"},
        {25ull * 3600000 + 61000, "1:01:01"},
        {24ull * 3600000, "0:00:00"},
    };
    for (const auto& [ms, text] : durations)
        EXPECT_EQ(zBatchDurationText(ms), text) << ms;
    EXPECT_EQ(zBatchBusyText(2, 3, 1, L"/c/a b.png"), L"Busy [2/3] (converted:1) /c/a b.png");
}

TEST(BatchToolSearch, SearchListsFollowTheToolFolderTheSettingAndTheMode)
{
    TempFolder tmp;
    const std::wstring addOns = zFromUTF8((tmp.Path() / "Add-ons").string());
    std::filesystem::create_directory(tmp.Path() / "Add-ons");
    const std::wstring missing = zFromUTF8((tmp.Path() / "none").string());
    struct Case
    {
        std::wstring addOns;
        std::wstring setting;
        bool converter;
        std::wstring list;  // of the "pngcrush" subfolder
    };
    // The tool folder comes first, if its add-ons folder exists, and the folders of the setting
    // follow. The setting may be split by line ends or semicolons, and empty pieces vanish. In
    // converter mode neither counts and only the program's own Plugins folder is searched.
    const Case cases[] = {
        {L"", L"", false, L""},
        {missing, L"", false, L""},
        {missing, L"/opt/a\n/opt/b;;/opt/c\r\n", false, L"/opt/a;/opt/b;/opt/c"},
        {addOns, L"", false, addOns + L"/Tools/pngcrush"},
        {addOns, L"/opt/a", false, addOns + L"/Tools/pngcrush;/opt/a"},
        {addOns, L"/opt/a", true, L"/prog/Plugins/pngcrush"},
        {L"", L"/opt/a", true, L"/prog/Plugins/pngcrush"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zToUTF8(c.addOns + L" | " + c.setting) + (c.converter ? " converter" : ""));
        const zsToolPlaces places = zBatchToolPlaces(c.addOns, c.setting, c.converter, L"/prog");
        EXPECT_EQ(zBatchSearchList(places, L"pngcrush"), c.list);
    }
    // The tool folder is created inside an existing add-ons folder, never with a missing one.
    EXPECT_TRUE(std::filesystem::is_directory(tmp.Path() / "Add-ons" / "Tools"));
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "none"));
}

// The folders must be made first, since opening a stream for writing does not create them. The
// execute permission is what makes the script pass for a program.
void MakeProgram(const std::filesystem::path& p)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\nexit 0\n";
    ::chmod(p.c_str(), 0755);
}

TEST(BatchToolSearch, ProgramsAreFoundInTheirSubfolderAndTheImageConverterNeverOnPath)
{
    TempFolder tmp;
    ScopedEnv env;
    const std::filesystem::path onPath = tmp.Path() / "bin";
    // A program named convert is put within reach on purpose: the image converter's entry must
    // stay empty even so, while cwebp beside it is found through PATH.
    MakeProgram(onPath / "convert");
    MakeProgram(onPath / "cwebp");
    MakeProgram(tmp.Path() / "Add-ons" / "Tools" / "pngcrush" / "pngcrush");
    MakeProgram(tmp.Path() / "Add-ons" / "Tools" / "webp" / "pngcrush");  // the wrong subfolder
    // With PATH reduced to this one folder, tools installed on the machine cannot change the
    // outcome.
    env.Set("PATH", onPath.string());
    g_ExternalTools.Clear();
    g_ExternalTools[L"bpgenc"] = L"/stale/bpgenc";
    zBatchSearchTools(zBatchToolPlaces(zFromUTF8((tmp.Path() / "Add-ons").string()), L"", false, L"/prog"));
    EXPECT_EQ(zToUTF8(g_ExternalTools.GetPath(L"pngcrush")), (tmp.Path() / "Add-ons/Tools/pngcrush/pngcrush").string());
    EXPECT_EQ(zToUTF8(g_ExternalTools.GetPath(L"cwebp")), (onPath / "cwebp").string());
    EXPECT_EQ(g_ExternalTools.GetPath(L"imagemagick_convert"), L"");
    EXPECT_EQ(g_ExternalTools.GetPath(L"bpgenc"), L"");  // an earlier find that is gone is forgotten
    // Every known tool has an entry after the search, with an empty path if it was not found.
    EXPECT_EQ(g_ExternalTools.GetPaths().size(), zBatchTools().size());
    g_ExternalTools.Clear();
}

// A job that records what it was made for and answers as told.
class RecordingJob : public zcBatchJob
{
public:
    // The list of runs is held by reference and so must outlive the job. In these tests it belongs
    // to the fixture, which is still there when the queue is done with its jobs.
    RecordingJob(std::wstring file, std::vector<std::wstring>& runs, bool result)
        : zcBatchJob(std::move(file)), m_runs(runs), m_bResult(result)
    {
    }
    bool DoWork() override
    {
        // Noted before the result is returned, so a job that fails appears among the runs as well.
        m_runs.push_back(m_sFile);
        return m_bResult;
    }

private:
    std::vector<std::wstring>& m_runs;
    bool m_bResult;
};

// Both hooks capture this, so a fixture has to stay where it was built: the hooks of a copy would
// go on writing to the lists of the first one.
struct QueueFixture
{
    TempFolder tmp;
    std::vector<std::wstring> files;
    std::vector<std::wstring> texts;
    std::vector<std::wstring> runs;
    zsBatchQueueHooks hooks;
    // Counts from 1. The default of -1 matches no number of texts, so nothing is cancelled.
    int cancelAtUpdate = -1;
    std::wstring failFile;

    explicit QueueFixture(int n)
    {
        for (int i = 0; i < n; ++i) {
            const std::filesystem::path p = tmp.Path() / ("f" + std::to_string(i) + ".png");
            // One letter is no PNG, so the jobs expected for these files rest on their .png names.
            std::ofstream(p) << "x";
            files.push_back(zFromUTF8(p.string()));
        }
        // The text is stored before the comparison, so the line at which the user cancels is
        // itself on record. Returning false is what asks the queue to stop.
        hooks.fnUpdate = [this](int, const std::wstring& text) {
            texts.push_back(text);
            return static_cast<int>(texts.size()) != cancelAtUpdate;
        };
        // The kind and format of the job are ignored, so a file with two jobs simply appears twice
        // in the runs.
        hooks.fnMakeJob = [this](const zsBatchJobSpec&, const std::wstring& path) {
            return std::make_unique<RecordingJob>(path, runs, path != failFile);
        };
    }
};

TEST(BatchQueue, AFileDeletedFromDiskIsSkippedAndTheCountsShowIt)
{
    QueueFixture q(3);
    // Removed after it was listed, as when a file vanishes before its turn. It still gets its
    // progress line, but the converted count stays at 1 when the third file comes up.
    std::filesystem::remove(zToUTF8(q.files[1]));
    EXPECT_EQ(zRunBatchQueue(q.files, true, q.hooks), zeBatchEnd::Done);
    // Only the updates between files count here (a job's own waits would add more).
    EXPECT_EQ(q.texts, (std::vector<std::wstring>{L"Busy [1/3] (converted:0) " + q.files[0],
                                                  L"Busy [2/3] (converted:1) " + q.files[1],
                                                  L"Busy [3/3] (converted:1) " + q.files[2]}));
    EXPECT_EQ(q.runs, (std::vector<std::wstring>{q.files[0], q.files[2]}));
    EXPECT_FALSE(zBatchIsRunning());
}

TEST(BatchQueue, CancelBetweenFilesLeavesTheRestUnrun)
{
    QueueFixture q(4);
    // Updates come before each file, so the third one stops the batch with two files run and the
    // third not begun.
    q.cancelAtUpdate = 3;
    EXPECT_EQ(zRunBatchQueue(q.files, true, q.hooks), zeBatchEnd::Cancelled);
    EXPECT_EQ(q.runs, (std::vector<std::wstring>{q.files[0], q.files[1]}));
    EXPECT_FALSE(zBatchIsRunning());
}

TEST(BatchQueue, AJobThatStopsEndsTheBatchWithTheFilesRemainingJobs)
{
    QueueFixture q(3);
    q.failFile = q.files[1];
    // Two formats mean two jobs per file. The first file runs both, the second fails at its first,
    // and with that its bpg job and the whole third file are dropped.
    q.hooks.sTargetFormats = L"webp,bpg";
    EXPECT_EQ(zRunBatchQueue(q.files, false, q.hooks), zeBatchEnd::JobStopped);
    // Two jobs for the first file, the first of the second file, then nothing.
    EXPECT_EQ(q.runs, (std::vector<std::wstring>{q.files[0], q.files[0], q.files[1]}));
}

TEST(BatchQueue, OnlyOneBatchRunsAtATime)
{
    QueueFixture q(2);
    std::vector<zeBatchEnd> inner;
    // Starts a second batch from inside the first. The inner one has a fixture of its own, so a
    // job it wrongly ran would show in its own list.
    q.hooks.fnYield = [&] {
        EXPECT_TRUE(zBatchIsRunning());
        QueueFixture other(1);
        inner.push_back(zRunBatchQueue(other.files, true, other.hooks));
        EXPECT_TRUE(other.runs.empty());
    };
    EXPECT_EQ(zRunBatchQueue(q.files, true, q.hooks), zeBatchEnd::Done);
    // One refusal for each of the two files, so the yield hook is called once per file, and the
    // refused attempts do not disturb the outer batch.
    EXPECT_EQ(inner, (std::vector<zeBatchEnd>{zeBatchEnd::AlreadyRunning, zeBatchEnd::AlreadyRunning}));
    EXPECT_EQ(q.runs.size(), 2u);
    // An empty list has an end value of its own, and the batch finished just before does not block
    // this call.
    EXPECT_EQ(zRunBatchQueue({}, true, q.hooks), zeBatchEnd::NothingToDo);
}

// A relative name in the corpus list is taken against the program folder before it is tested.
TEST(BatchQueue, ARelativeNameIsTakenAgainstTheProgramFolder)
{
    QueueFixture q(1);
    // The program folder is global and later tests would see the temporary one, so it is saved
    // here and put back after the run.
    const std::wstring oldApp = g_sAppPath;
    g_sAppPath = zFromUTF8(q.tmp.Path().string());
    EXPECT_EQ(zRunBatchQueue({L"f0.png"}, true, q.hooks), zeBatchEnd::Done);
    g_sAppPath = oldApp;
    EXPECT_EQ(q.runs, std::vector<std::wstring>{q.files[0]});
    // The job receives the full path, but the progress line shows the name as it stands in the
    // list.
    EXPECT_EQ(q.texts, std::vector<std::wstring>{L"Busy [1/1] (converted:0) f0.png"});
}

// A job whose program is cancelled through its wait hook: the batch ends as cancelled by the user,
// and the cancel does not count as the job's own failure.
class WaitingJob : public zcBatchJob
{
public:
    using zcBatchJob::zcBatchJob;
    bool DoWork() override
    {
        // Goes on until the hook answers false, or ends at once if no hook is set. Only waits
        // answered with true are counted.
        while (m_fnWait && m_fnWait())
            ++m_nWaits;
        return false;
    }
    // Static, because the queue makes and owns the jobs and the test has none at hand to ask
    // afterwards.
    static inline int m_nWaits = 0;
};

TEST(BatchQueue, CancelWhileAJobRunsEndsTheBatchAsCancelled)
{
    QueueFixture q(3);
    q.hooks.fnMakeJob = [](const zsBatchJobSpec&, const std::wstring& path) {
        return std::make_unique<WaitingJob>(path);
    };
    // The count is shared by all jobs of this type, so it has to start from 0 for this test.
    WaitingJob::m_nWaits = 0;
    q.cancelAtUpdate = 4;  // the update before the first file, then the job's third wait
    // The job itself returns false, which would otherwise end the batch as JobStopped. The cancel
    // has to take precedence.
    EXPECT_EQ(zRunBatchQueue(q.files, true, q.hooks), zeBatchEnd::Cancelled);
    // The job's waits keep its file's position on show, the file now counted.
    const std::wstring during = L"Busy [1/3] (converted:1) " + q.files[0];
    EXPECT_EQ(q.texts, (std::vector<std::wstring>{L"Busy [1/3] (converted:0) " + q.files[0], during, during, during}));
    // Of the four updates the first came from the queue, two waits were answered with true, and
    // the fourth update cancelled.
    EXPECT_EQ(WaitingJob::m_nWaits, 2);
}

}  // namespace
