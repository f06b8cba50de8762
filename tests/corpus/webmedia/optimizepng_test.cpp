#include "corpus/webmedia/batchjobs.h"

#include "quendle/text/utf.h"
#include "tests/corpus/webmedia/batchjobtest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

using namespace mediatest;

class OptimizePNG : public mediatest::BatchJobTest
{
protected:
    OptimizePNG() : BatchJobTest("optimizepng") {}
    void FakeOptimiser(const std::string& body) { FakeTool(L"pngcrush", body); }
};

// With the real optimiser over the shipped icons: never larger, a valid PNG with the same pixels,
// the same modification time; nothing left in the work folder.
TEST_F(OptimizePNG, TheRealOptimiserKeepsPixelsAndTimesAndNeverGrowsAFile)
{
    ASSERT_EQ(Shell("command -v pngcrush && command -v pngcheck && command -v compare"), 0)
        << "pngcrush, pngcheck and imagemagick are installed by scripts/install-deps";
    const fs::path images = fs::path(ZD_SOURCE_DIR) / "data" / "Images";
    std::vector<fs::path> picked;
    for (const auto& e : fs::recursive_directory_iterator(images))
        if (e.path().extension() == ".png" && picked.size() < 12)
            picked.push_back(e.path());
    ASSERT_GE(picked.size(), 4u);
    int shrunk = 0;
    for (size_t i = 0; i < picked.size(); ++i) {
        SCOPED_TRACE(picked[i].string());
        const fs::path src = Source(picked[i], "icon " + std::to_string(i) + " \"q\"; x.png");
        const uintmax_t before = fs::file_size(src);
        zcBatchJobOptimizePNG job(zFromUTF8(src.string()));
        EXPECT_TRUE(job.DoWork());
        const uintmax_t after = fs::file_size(src);
        EXPECT_LE(after, before);
        shrunk += after < before;
        if (after == before)
            EXPECT_EQ(Bytes(src), Bytes(picked[i]));
        EXPECT_EQ(Shell("pngcheck -q " + Quote(src.string())), 0);
        EXPECT_EQ(Shell("compare -metric AE " + Quote(src.string()) + " " + Quote(picked[i].string()) + " null:"), 0);
        EXPECT_EQ(MTime(src).tv_sec, 1300000000);
        EXPECT_EQ(MTime(src).tv_nsec, 123456789);
        EXPECT_TRUE(WorkIsEmpty());
    }
    // The icons are not all at their smallest: the job really replaces files.
    EXPECT_GT(shrunk, 0);
}

// Whatever goes wrong, or when the result is no gain, the source stays byte for byte as it was
// and the work folder is left empty.
TEST_F(OptimizePNG, TheSourceStaysAsItWasUnlessTheResultIsCompleteAndSmaller)
{
    const fs::path icon = fs::path(ZD_SOURCE_DIR) / "data" / "Images" / "Info32.png";
    struct Case
    {
        const char* name;
        const char* body;  // $2 is the source, $3 the result
    };
    const Case cases[] = {
        {"larger result", "cat \"$2\" \"$2\" > \"$3\""},
        {"same size result", "cp \"$2\" \"$3\""},
        {"failed run with a partial result", "head -c 10 \"$2\" > \"$3\"; exit 2"},
        {"empty result", ": > \"$3\""},
        {"no result", "exit 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOptimiser(c.body);
        const fs::path src = Source(icon, "a \"b\"; c.png");
        const std::string old = Bytes(src);
        zcBatchJobOptimizePNG job(zFromUTF8(src.string()));
        EXPECT_TRUE(job.DoWork());
        EXPECT_EQ(Bytes(src), old);
        EXPECT_EQ(MTime(src).tv_sec, 1300000000);
        EXPECT_TRUE(WorkIsEmpty());
    }
    // A smaller result does replace it, with the source's times.
    FakeOptimiser("head -c 100 \"$2\" > \"$3\"");
    const fs::path src = Source(icon, "a \"b\"; c.png");
    zcBatchJobOptimizePNG job(zFromUTF8(src.string()));
    EXPECT_TRUE(job.DoWork());
    EXPECT_EQ(Bytes(src), Bytes(icon).substr(0, 100));
    EXPECT_EQ(MTime(src).tv_nsec, 123456789);
    EXPECT_TRUE(WorkIsEmpty());
}

TEST_F(OptimizePNG, AMissingOptimiserChangesNothing)
{
    m_env.Set("PATH", (m_tmp.Path() / "empty").string());
    const fs::path icon = fs::path(ZD_SOURCE_DIR) / "data" / "Images" / "Info32.png";
    const fs::path src = Source(icon, "x.png");
    zcBatchJobOptimizePNG job(zFromUTF8(src.string()));
    EXPECT_TRUE(job.DoWork());
    EXPECT_EQ(Bytes(src), Bytes(icon));
}

// Cancel while the optimiser runs ends it soon, leaves the source and tells the queue to stop.
TEST_F(OptimizePNG, CancelDuringTheRunEndsItAndStopsTheBatch)
{
    FakeOptimiser("head -c 50 \"$2\" > \"$3\"; exec sleep 60");
    const fs::path icon = fs::path(ZD_SOURCE_DIR) / "data" / "Images" / "Info32.png";
    const fs::path src = Source(icon, "x.png");
    zcBatchJobOptimizePNG job(zFromUTF8(src.string()));
    int calls = 0;
    job.SetWaitHook([&] { return ++calls < 4; });
    // Left to run, the optimiser would end well and its smaller result replace the source (the job
    // true): false and the source as it was are the cancel's.
    EXPECT_FALSE(job.DoWork());
    EXPECT_EQ(Bytes(src), Bytes(icon));
    EXPECT_TRUE(WorkIsEmpty());
}

}  // namespace
