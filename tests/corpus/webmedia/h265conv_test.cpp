#include "corpus/webmedia/h265conv.h"

#include "corpus/webmedia/batchqueue.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"
#include "tests/corpus/webmedia/batchjobtest.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

namespace fs = std::filesystem;
using namespace mediatest;

// What ffprobe says of a file: "codec,codec,...|duration" of its streams.
std::string Probe(const fs::path& p, const std::string& entries)
{
    std::string out = ShellOut("ffprobe -v error -show_entries " + entries + " -of csv=p=0 " + Quote(p.string()));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

class H265Conv : public mediatest::BatchJobTest
{
protected:
    H265Conv() : BatchJobTest("h265") {}
    void SetUp() override
    {
        ASSERT_EQ(Shell("command -v ffmpeg && command -v ffprobe"), 0) << "ffmpeg is installed by scripts/install-deps";
        BatchJobTest::SetUp();
    }

    // A 5-second test picture with a tone, as `ext` ("avi" or "mp4"), with old times.
    fs::path Video(const std::string& name, const std::string& ext)
    {
        const fs::path p = m_tmp.Path() / "corpus" / (name + "." + ext);
        fs::create_directories(p.parent_path());
        const std::string codecs = ext == "avi" ? "-c:v mpeg4 -q:v 3 -c:a pcm_s16le" : "-c:v libx264 -c:a aac";
        EXPECT_EQ(Shell("ffmpeg -v error -y -f lavfi -i testsrc2=duration=5:size=640x360:rate=25 -f lavfi -i "
                        "sine=frequency=440:duration=5 " + codecs + " -shortest " + Quote(p.string())),
                  0);
        SetOldTimes(p);
        return p;
    }
};

TEST_F(H265Conv, OnePassGivesHEVCAndAACOfTheSourcesLengthBesideIt)
{
    for (const char* ext : {"avi", "mp4"}) {
        SCOPED_TRACE(ext);
        const fs::path src = Video("clip \"a\"; b", ext);
        zcBatchJobH265Conv job(zFromUTF8(src.string()), zsH265Settings(), L"");
        EXPECT_TRUE(job.DoWork());
        const fs::path out = src.string() + "[crf=27.0][medium].h265.mp4";
        ASSERT_TRUE(fs::exists(out));
        EXPECT_EQ(Probe(out, "stream=codec_name"), "hevc\naac");
        EXPECT_NEAR(std::atof(Probe(out, "format=duration").c_str()), 5.0, 0.1);
        EXPECT_EQ(MTime(out).tv_sec, 1300000000);
        EXPECT_EQ(MTime(out).tv_nsec, 123456789);
        EXPECT_TRUE(WorkIsEmpty());

        // A second run skips the existing output.
        const std::string made = Bytes(out);
        zcBatchJobH265Conv again(zFromUTF8(src.string()), zsH265Settings(), L"");
        EXPECT_TRUE(again.DoWork());
        EXPECT_EQ(Bytes(out), made);
        EXPECT_NE(zcLog::GetRecentLines(50).find("OUTPUT FILE ALREADY EXISTS, SKIPPING"), std::string::npos);
    }
}

TEST_F(H265Conv, TwoPassesAimAtTheBitrate)
{
    const fs::path src = Video("clip", "avi");
    zsH265Settings s;
    s.nPasses = 2;
    s.nBitrate = 300;
    zcBatchJobH265Conv job(zFromUTF8(src.string()), s, L"");
    EXPECT_TRUE(job.DoWork());
    const fs::path out = src.string() + "[2pass][br300][medium].h265.mp4";
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(Probe(out, "stream=codec_name"), "hevc\naac");
    const double kbps = std::atof(Probe(out, "stream=bit_rate").c_str()) / 1000.0;
    EXPECT_GT(kbps, 200.0);
    EXPECT_LT(kbps, 400.0);
    // The pass statistics went to the work folder and are gone; none in the working folder.
    EXPECT_TRUE(WorkIsEmpty());
    EXPECT_FALSE(fs::exists("ffmpeg2pass-0.log"));
}

// A video ffmpeg cannot read stops the batch ("CANCELLED!"): nothing is written beside it and
// nothing stays in the work folder.
TEST_F(H265Conv, AnUnreadableVideoStopsTheBatch)
{
    const fs::path whole = Video("whole", "mp4");
    const fs::path cut = m_tmp.Path() / "corpus" / "cut.mp4";
    ASSERT_EQ(Shell("head -c 20000 " + Quote(whole.string()) + " > " + Quote(cut.string())), 0);
    zsBatchQueueHooks hooks;
    hooks.fnMakeJob = [](const zsBatchJobSpec&, const std::wstring& path) -> std::unique_ptr<zcBatchJob> {
        return std::make_unique<zcBatchJobH265Conv>(path, zsH265Settings(), L"");
    };
    const std::vector<std::wstring> files = {zFromUTF8(cut.string()), zFromUTF8(whole.string())};
    EXPECT_EQ(zRunBatchQueue(files, false, hooks), zeBatchEnd::JobStopped);
    EXPECT_NE(zcLog::GetRecentLines(20).find("CANCELLED!"), std::string::npos);
    EXPECT_FALSE(fs::exists(cut.string() + "[crf=27.0][medium].h265.mp4"));
    EXPECT_FALSE(fs::exists(whole.string() + "[crf=27.0][medium].h265.mp4")) << "the batch went on";
    EXPECT_TRUE(WorkIsEmpty());
}

// Cancel while ffmpeg encodes ends it and leaves nothing.
TEST_F(H265Conv, CancelDuringTheEncodeEndsFFmpegAtOnce)
{
    const fs::path src = m_tmp.Path() / "corpus" / "long.avi";
    fs::create_directories(src.parent_path());
    ASSERT_EQ(Shell("ffmpeg -v error -y -f lavfi -i testsrc2=duration=60:size=1280x720:rate=25 -f lavfi -i "
                    "sine=duration=60 -c:v mpeg4 -c:a pcm_s16le -shortest " + Quote(src.string())),
              0);
    zcBatchJobH265Conv job(zFromUTF8(src.string()), zsH265Settings(), L"");
    const auto t0 = std::chrono::steady_clock::now();
    job.SetWaitHook([&] { return std::chrono::steady_clock::now() - t0 < std::chrono::seconds(2); });
    // Ended by the Cancel: left to run, the encode would end with its output in place (its own
    // limit is a day); how fast the Cancel lands is the window check's to show.
    EXPECT_FALSE(job.DoWork());
    EXPECT_FALSE(fs::exists(src.string() + "[crf=27.0][medium].h265.mp4"));
    EXPECT_TRUE(WorkIsEmpty());
    EXPECT_EQ(ShellOut("pgrep -P " + std::to_string(::getpid()) + " ffmpeg"), "");
}

}  // namespace
