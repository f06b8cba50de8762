#include "corpus/webmedia/batchjobs.h"

#include "quendle/base/globals.h"
#include "quendle/text/utf.h"
#include "tests/corpus/webmedia/mediatest.h"
#include "tests/platform/envguard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

using mediatest::Bytes;
using mediatest::Quote;
using mediatest::Shell;

// Each test has its own cache folder (the job's work folder lies in it) and its own optimiser.
class OptimizePNG : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env.Set("XDG_CACHE_HOME", (m_tmp.Path() / "cache").string());
        g_ExternalTools.Clear();
    }
    void TearDown() override { g_ExternalTools.Clear(); }

    fs::path Work() const { return m_tmp.Path() / "cache" / "zdCorpus" / "batch" / "optimizepng"; }
    bool WorkIsEmpty() const { return !fs::exists(Work()) || fs::is_empty(Work()); }

    // A source PNG with old times, its name holding blanks, quotes and a semicolon.
    fs::path Source(const fs::path& from, const std::string& name)
    {
        const fs::path p = m_tmp.Path() / "corpus" / name;
        fs::create_directories(p.parent_path());
        fs::copy_file(from, p, fs::copy_options::overwrite_existing);
        const timespec t[2] = {{1100000000, 5}, {1300000000, 123456789}};
        ::utimensat(AT_FDCWD, p.c_str(), t, 0);
        return p;
    }
    void FakeOptimiser(const std::string& body)
    {
        const fs::path p = m_tmp.Path() / "fake-pngcrush";
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        ::chmod(p.c_str(), 0755);
        g_ExternalTools[L"pngcrush"] = zFromUTF8(p.string());
    }
    static timespec MTime(const fs::path& p) { return mediatest::MTime(p); }

    TempFolder m_tmp;
    ScopedEnv m_env;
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
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(job.DoWork());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_EQ(Bytes(src), Bytes(icon));
    EXPECT_TRUE(WorkIsEmpty());
}

}  // namespace
