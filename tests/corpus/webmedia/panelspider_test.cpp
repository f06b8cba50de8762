/*
 * Pins down the display texts, setting limits and small state holders behind a download panel,
 * with fixed inputs and no network, real clipboard or real clock. The formatting, clamping and
 * candidate checks are called directly, mostly from tables of input and expected output. The
 * clipboard capture, shared reading and activity tracker remember earlier calls, so the order of
 * calls in their tests is part of what is checked. Time is passed in as plain numbers, which makes
 * the interval edges exact.
 */
#include "corpus/webmedia/panelspider.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

TEST(SpiderPanelText, StatusLine)
{
    EXPECT_EQ(zSpiderStatusLine(0, 0, 0, {}), L"0/0 (0) [Total bytes: 0]");
    // The bracketed figure is the sum of the first two, 3 + 1200 = 1203. Only the byte total gets
    // thousands separators, and the crawl part appears only when the list has entries.
    EXPECT_EQ(zSpiderStatusLine(3, 1200, 1234567, {}), L"3/1200 (1203) [Total bytes: 1,234,567]");
    EXPECT_EQ(zSpiderStatusLine(1, 2, 10, {L"http://a.test/", L"http://b.test/x"}),
              L"1/2 (3) [Total bytes: 10] [Crawl jobs: 2 http://a.test/,http://b.test/x]");
}

TEST(SpiderPanelText, SpeedAndResultLine)
{
    struct Case
    {
        uint64_t bytes;
        int64_t ms;
        const wchar_t* speed;
    };
    // Bytes per millisecond equal thousands of bytes per second, rounded to two decimals: 1234 /
    // 500 = 2.468 gives 2.47. Zero bytes, or a time of zero or less, gives a dash instead of a
    // division.
    const Case cases[] = {
        {0, 100, L"-"}, {5000, 0, L"-"}, {5000, 1000, L"5.00"}, {1234, 500, L"2.47"}, {1, 3, L"0.33"},
        {10000000, 7, L"1428571.43"}, {100, -5, L"-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zSpiderSpeed(c.bytes, c.ms), c.speed) << c.bytes << " in " << c.ms;

    zcSpiderResult r;
    r.nNumber = 7;
    r.sURL = L"http://h.test/a";
    r.sSavedFile = L"/out/h.test/a.html";
    r.nBytes = 123456;
    r.nMilliseconds = 1500;
    r.sContentType = L"text/html";
    EXPECT_EQ(zSpiderResultLine(r), L"7. http://h.test/a (/out/h.test/a.html) | Bytes: 123,456 | Time[ms]: 1,500 | "
                                    L"KBytes/sec: 82.30 | text/html ; text/html []");
    // With only a number and URL set, the line keeps all its separators and shows empty fields.
    zcSpiderResult failed;
    failed.nNumber = 8;
    failed.sURL = L"http://h.test/gone";
    EXPECT_EQ(zSpiderResultLine(failed), L"8. http://h.test/gone () | Bytes: 0 | Time[ms]: 0 | KBytes/sec: - |  ;  []");
}

TEST(SpiderPanelText, SettingLimits)
{
    // The values beyond 32 bits show that clamping must come before narrowing: 4294967295 cut to a
    // 32-bit int would be -1 and end up as 1, not 256.
    const std::pair<long long, int> threads[] = {{-5, 1}, {0, 1}, {1, 1}, {4, 4}, {256, 256}, {257, 256},
                                                 {4294967295LL, 256}, {-4294967295LL, 1}};
    for (auto [in, out] : threads)
        EXPECT_EQ(zClampDownloadThreads(in), out) << in;
    const std::pair<long long, int> pauses[] = {{-1, 0}, {0, 0}, {250, 250}, {86400000, 86400000}, {86400001, 86400000}};
    for (auto [in, out] : pauses)
        EXPECT_EQ(zClampDownloadPause(in), out) << in;
}

TEST(ClipboardCapture, WhichTextsAreTaken)
{
    struct Case
    {
        std::wstring text;
        std::wstring shown;
        bool candidate;
    };
    const Case cases[] = {
        {L"", L"", false},
        {L"http://h.test/", L"", true},
        {L"see https://h.test/x for more", L"", true},
        {L"ftp://h.test/", L"", false},
        {L"HTTP://h.test/", L"", false},
        {L"just words", L"", false},
        {L"http://h.test/", L"http://h.test/", false},
        {L"http://h.test/", L"HTTP://h.test/", true},
        {L"http://" + std::wstring(zcClipboardCapture::kMaxLength - 8, L'a'), L"", true},
        {L"http://" + std::wstring(zcClipboardCapture::kMaxLength - 7, L'a'), L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zcClipboardCapture::IsCandidate(c.text, c.shown), c.candidate) << c.text.size();

    // The first text is refused again even though another came between, so remembering just the
    // latest one would not be enough.
    zcClipboardCapture capture;
    EXPECT_TRUE(capture.TakeForDownload(L"http://h.test/a"));
    EXPECT_TRUE(capture.TakeForDownload(L"http://h.test/b"));
    EXPECT_FALSE(capture.TakeForDownload(L"http://h.test/a"));
}

// However many tabs ask within one interval, the clipboard is read once.
TEST(SharedReading, OneReadPerIntervalForEveryoneAsking)
{
    zcSharedReading reading(50);
    int reads = 0;
    // Each real read returns a new number, so the text tells which read an answer came from.
    auto read = [&] { return L"read " + std::to_wstring(++reads); };
    // The rows share one reading and must stay in order. The read at 1000 serves up to 1049; the
    // one at 1050 starts a new interval, which still covers 1060.
    const struct
    {
        int64_t now;
        const wchar_t* seen;
    } asks[] = {
        {1000, L"read 1"}, {1000, L"read 1"}, {1049, L"read 1"},  // a hundred tabs in one tick
        {1050, L"read 2"}, {1060, L"read 2"}, {2000, L"read 3"},
        {10, L"read 4"},  // a clock that went back reads again
    };
    for (const auto& a : asks)
        EXPECT_EQ(reading.Get(a.now, read), a.seen) << a.now;
    EXPECT_EQ(reads, 4);
}

TEST(SpiderActivity, BusyFromTheQueueingActionUntilACollectionFindsNoneLeft)
{
    using Change = zcSpiderActivity::Change;
    enum Step { Queue, Collect };
    struct Case
    {
        const char* what;
        // The number is how many downloads an action queued for Queue, and how many are still left
        // for Collect.
        std::vector<std::pair<Step, unsigned>> steps;
        std::vector<Change> changes;
    };
    const Case cases[] = {
        // The download ended before the next collection: the tab was busy all the same.
        {"done before the tick", {{Queue, 1}, {Collect, 0}}, {Change::Busy, Change::Idle}},
        {"seen running by the tick", {{Queue, 2}, {Collect, 2}, {Collect, 1}, {Collect, 0}},
         {Change::Busy, Change::None, Change::None, Change::Idle}},
        {"skipped or refused: nothing queued", {{Queue, 0}, {Collect, 0}}, {Change::None, Change::None}},
        {"queued again while busy", {{Queue, 1}, {Queue, 3}, {Collect, 0}}, {Change::Busy, Change::None, Change::Idle}},
        {"two downloads one after the other", {{Queue, 1}, {Collect, 0}, {Queue, 1}, {Collect, 0}},
         {Change::Busy, Change::Idle, Change::Busy, Change::Idle}},
        // Downloads no action reported (a crawl's links, queued during a collection) still count.
        {"found by a collection", {{Collect, 3}, {Collect, 0}}, {Change::Busy, Change::Idle}},
    };
    for (const Case& c : cases) {
        zcSpiderActivity activity;
        // The loop indexes both lists by step, so a row of uneven lengths must stop here.
        ASSERT_EQ(c.steps.size(), c.changes.size()) << c.what;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const auto [step, n] = c.steps[i];
            const Change got = step == Queue ? activity.Queued(n) : activity.Collected(n);
            EXPECT_EQ(got, c.changes[i]) << c.what << ", step " << i;
        }
        EXPECT_FALSE(activity.IsBusy()) << c.what << ": idle at the end";
    }
}
