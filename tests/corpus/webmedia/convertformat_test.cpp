#include "corpus/webmedia/convertformat.h"

#include "corpus/webmedia/convertrules.h"
#include "corpus/webmedia/imagediff.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"
#include "tests/corpus/webmedia/batchjobtest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <regex>

namespace {

namespace fs = std::filesystem;
using namespace mediatest;

// Images of the desktop-base package: two JPEGs and two PNGs without transparency.
const char* const kDesktopImages[] = {
    "/usr/share/desktop-base/lines-theme/login/sddm-preview.jpg",
    "/usr/share/desktop-base/joy-theme/login/sddm-preview.jpg",
    "/usr/share/desktop-base/joy-theme/grub/grub-4x3.png",
    "/usr/share/desktop-base/softwaves-theme/grub/grub-4x3.png",
};

// The difference of two images as ImageMagick measures it (mean absolute error over the colour
// channels, 0..1), in the job's percentage (sum ÷ 768 per pixel × 100).
double CompareMAEPercent(const fs::path& a, const fs::path& b)
{
    const std::string out = ShellOut("compare -metric MAE " + Quote(a.string()) + " " + Quote(b.string()) + " null:");
    const size_t open = out.find('(');
    EXPECT_NE(open, std::string::npos) << out;
    if (open == std::string::npos)
        return -1;
    return std::atof(out.c_str() + open + 1) * 255.0 * 3.0 / 768.0 * 100.0;
}

class ConvertFormat : public mediatest::BatchJobTest
{
protected:
    ConvertFormat() : BatchJobTest("convertformat") {}
};

// The job's own measurements, from its log lines "Total diff P sum (quality q)".
std::map<int, double> LoggedDiffs(const std::string& log)
{
    std::map<int, double> out;
    static const std::regex line(R"(Total diff ([0-9.]+) [0-9,]+ \(quality (\d+)\))");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        out[std::stoi((*it)[2])] = std::stod((*it)[1]);
    return out;
}

// The real encoder and decoder: every result is a WebP file, its difference from the source
// (measured by ImageMagick, not by the job) within the target or the closest the search tried;
// the source's times are on it and nothing is left of the job in its work folder.
TEST_F(ConvertFormat, JPEGsAndPNGsBecomeWebPAtTheTargetDifference)
{
    ASSERT_EQ(Shell("command -v cwebp && command -v dwebp && command -v webpinfo && command -v compare"), 0)
        << "webp and imagemagick are installed by scripts/install-deps";
    for (const char* image : kDesktopImages) {
        ASSERT_TRUE(fs::exists(image)) << image << ": desktop-base is installed by scripts/install-deps";
        SCOPED_TRACE(image);
        const std::string ext = fs::path(image).extension().string();
        const fs::path src = Source(image, "pic \"q\"; " + fs::path(image).parent_path().parent_path().filename().string() + ext);
        zcBatchJobConvertFormat job(zFromUTF8(src.string()), L"webp", 0.55);
        EXPECT_TRUE(job.DoWork());
        const std::string log = zcLog::GetRecentLines(100000);
        const fs::path out = src.string() + ".webp";
        ASSERT_TRUE(fs::exists(out));
        EXPECT_EQ(Shell("webpinfo " + Quote(out.string())), 0);
        const double measured = CompareMAEPercent(src, out);
        // This job's lines are the last ones of the log.
        const std::string mine = log.substr(log.rfind("CONVERT_FORMAT:" + src.string()));
        const std::map<int, double> tried = LoggedDiffs(mine);
        ASSERT_FALSE(tried.empty()) << mine;
        double closest = tried.begin()->second;
        for (const auto& [q, p] : tried)
            if (std::fabs(p - 0.55) < std::fabs(closest - 0.55))
                closest = p;
        // Within the target, or else the closest that was tried (which a result within is, too).
        EXPECT_NEAR(measured, closest, 0.005) << "the result is not the closest of the tried qualities:\n" << mine;
        EXPECT_EQ(MTime(out).tv_sec, 1300000000);
        EXPECT_EQ(MTime(out).tv_nsec, 123456789);
        EXPECT_TRUE(WorkIsEmpty());
    }
}

// A BMP (made from a desktop-base PNG) becomes a PNG of the same pixels in one converter run.
TEST_F(ConvertFormat, ABMPBecomesAPNGInOneRun)
{
    const fs::path bmp = m_tmp.Path() / "corpus" / "old picture.bmp";
    fs::create_directories(bmp.parent_path());
    ASSERT_EQ(Shell("convert " + Quote(kDesktopImages[2]) + " " + Quote(bmp.string())), 0);
    const timespec t[2] = {{1100000000, 5}, {1300000000, 0}};
    ::utimensat(AT_FDCWD, bmp.c_str(), t, 0);
    zcBatchJobConvertFormat job(zFromUTF8(bmp.string()), L"png", 0.55);
    EXPECT_TRUE(job.DoWork());
    const std::string log = zcLog::GetRecentLines(100000);
    const std::string mine = log.substr(log.rfind("CONVERT_FORMAT:" + bmp.string()));
    const fs::path out = bmp.string() + ".png";
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(ShellOut("compare -metric AE " + Quote(bmp.string()) + " " + Quote(out.string()) + " null:"), "0");
    EXPECT_EQ(ShellOut("identify -format %m " + Quote(out.string())), "PNG");
    size_t runs = 0;
    for (size_t at = mine.find("EXEC:"); at != std::string::npos; at = mine.find("EXEC:", at + 1))
        ++runs;
    EXPECT_EQ(runs, 1u) << mine;
    EXPECT_EQ(mine.find("MAX ITERATIONS HIT"), std::string::npos);
    EXPECT_EQ(MTime(out).tv_sec, 1300000000);
    EXPECT_TRUE(WorkIsEmpty());
}

// A Photoshop file holds its composed picture first and then its layers: the PNG is that first
// picture, one file, and nothing else is written beside the source or left in the work folder.
TEST_F(ConvertFormat, ALayeredPhotoshopImageBecomesOnePNG)
{
    const fs::path psd = m_tmp.Path() / "corpus" / "layers.psd";
    fs::create_directories(psd.parent_path());
    ASSERT_EQ(Shell("convert -size 20x20 xc:red xc:blue " + Quote(psd.string())), 0);
    zcBatchJobConvertFormat job(zFromUTF8(psd.string()), L"png", 0.55);
    EXPECT_TRUE(job.DoWork());
    const fs::path out = psd.string() + ".png";
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(ShellOut("identify -format '%m %wx%h;' " + Quote(out.string())), "PNG 20x20;");
    EXPECT_EQ(ShellOut("compare -metric AE " + Quote(psd.string() + "[0]") + " " + Quote(out.string()) + " null:"), "0");
    EXPECT_EQ(std::distance(fs::directory_iterator(psd.parent_path()), fs::directory_iterator()), 2);
    EXPECT_TRUE(WorkIsEmpty());
}

TEST_F(ConvertFormat, LosslessWebPIsOneRunWithTheSamePixels)
{
    const fs::path src = Source(kDesktopImages[2], "logo.png");
    zcBatchJobConvertFormat job(zFromUTF8(src.string()), L"lossless.webp", 0.55);
    EXPECT_TRUE(job.DoWork());
    const fs::path out = src.string() + ".lossless.webp";
    ASSERT_TRUE(fs::exists(out));
    EXPECT_NE(ShellOut("webpinfo " + Quote(out.string())).find("Format: Lossless"), std::string::npos);
    EXPECT_EQ(ShellOut("compare -metric AE " + Quote(src.string()) + " " + Quote(out.string()) + " null:"), "0");
    EXPECT_TRUE(WorkIsEmpty());
}

// An encoder that fails, writes nothing or an empty file leaves an existing output as it was and
// nothing in the work folder; the batch goes on. One that gets cancelled stops the batch.
TEST_F(ConvertFormat, AFailedEncodingNeverTouchesTheOutput)
{
    const fs::path src = Source(kDesktopImages[2], "a.png");
    const fs::path out = src.string() + ".webp";
    struct Case
    {
        const char* name;
        const char* encoder;  // the output path follows "-o"
    };
    const Case cases[] = {
        {"failed run with a partial output", "while [ \"$1\" != -o ]; do shift; done; echo part > \"$2\"; exit 3"},
        {"no output", "exit 0"},
        {"empty output", "while [ \"$1\" != -o ]; do shift; done; : > \"$2\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(out) << "the user's own file";
        FakeTool(L"cwebp", c.encoder);
        zcBatchJobConvertFormat job(zFromUTF8(src.string()), L"webp", 0.55);
        EXPECT_TRUE(job.DoWork());
        EXPECT_EQ(Bytes(out), "the user's own file");
        EXPECT_TRUE(WorkIsEmpty());
    }
    // A decoder that fails: the first encoding is kept, unmeasured.
    g_ExternalTools.Clear();
    FakeTool(L"dwebp", "exit 1");
    zcBatchJobConvertFormat job(zFromUTF8(src.string()), L"webp", 0.55);
    EXPECT_TRUE(job.DoWork());
    EXPECT_EQ(Shell("webpinfo " + Quote(out.string())), 0);
    EXPECT_TRUE(WorkIsEmpty());

    // Cancel while the encoder runs.
    FakeTool(L"cwebp", "exec sleep 60");
    std::ofstream(out) << "the user's own file";
    zcBatchJobConvertFormat cancelled(zFromUTF8(src.string()), L"webp", 0.55);
    int calls = 0;
    cancelled.SetWaitHook([&] { return ++calls < 3; });
    EXPECT_FALSE(cancelled.DoWork());
    EXPECT_EQ(Bytes(out), "the user's own file");
    EXPECT_TRUE(WorkIsEmpty());
}

// When a search ends without reaching the target, the result is the closest encoding it tried,
// not the last one. The fake encoder writes a grey PNG whose shade depends on the quality; the
// source is grey 128, so shade 129 differs by 0.39 % and 131 by 1.17 % (target 0.55).
TEST_F(ConvertFormat, ASearchThatEndsOffTargetKeepsTheClosestEncoding)
{
    const fs::path src = m_tmp.Path() / "corpus" / "grey.png";
    fs::create_directories(src.parent_path());
    ASSERT_EQ(Shell("convert -size 10x10 'xc:rgb(128,128,128)' " + Quote("png24:" + src.string())), 0);
    struct Case
    {
        const char* name;
        const char* shades;  // the shell case over the quality $7
        const char* end;     // the search's last log line of its end
    };
    const Case cases[] = {
        // 80, 90, 95 (too little), 92, 93, 94, 94 again: the bounds have met.
        {"cannot divide further", "95) v=129;; *) v=131;;", "CAN'T DIVIDE FURTHER"},
        // 80 (0.39), then 40 ... 0 all at 0.00: eight encodings.
        {"out of iterations", "80) v=129;; *) v=128;;", "MAX ITERATIONS HIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTool(L"cwebp", std::string("case $7 in ") + c.shades +
                               " esac; convert -size 10x10 \"xc:rgb($v,$v,$v)\" \"png24:${10}\"");
        FakeTool(L"dwebp", "cp \"$1\" \"$3\"");
        zcBatchJobConvertFormat job(zFromUTF8(src.string()), L"webp", 0.55);
        EXPECT_TRUE(job.DoWork());
        const std::string log = zcLog::GetRecentLines(100000);
        EXPECT_NE(log.substr(log.rfind("CONVERT_FORMAT:")).find(c.end), std::string::npos);
        zsRGBImage result;
        std::string error;
        ASSERT_TRUE(zReadPNGAsRGB(zFromUTF8(src.string() + ".webp"), result, error)) << error;
        EXPECT_EQ(result.aPixels.at(0), 129) << "the closest encoding is the result";
        EXPECT_TRUE(WorkIsEmpty());
    }
}

// A missing BPG encoder (not packaged here) is a failed run: nothing written, the batch goes on.
TEST_F(ConvertFormat, AMissingEncoderIsAFailedRun)
{
    m_env.Set("PATH", (m_tmp.Path() / "empty").string());
    const fs::path src = Source(kDesktopImages[2], "a.png");
    zcBatchJobConvertFormat job(zFromUTF8(src.string()), L"bpg", 0.55);
    EXPECT_TRUE(job.DoWork());
    EXPECT_FALSE(fs::exists(src.string() + ".bpg"));
    EXPECT_TRUE(WorkIsEmpty());
}

}  // namespace
