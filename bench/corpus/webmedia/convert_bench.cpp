// The image conversion's costs beside the programs it stands next to, in the same run:
// - the measurement of a 12-megapixel pair (a desktop-base picture scaled up by convert, and a
//   blurred copy): both PNGs read and every pixel compared, beside `compare -metric AE` on the same
//   pair. Goals: ratio at most 1.0; the comparison itself under 100 ms.
// - a whole WebP quality search of a desktop-base picture beside the sum of its own encoder and
//   decoder runs (the same qualities, run from a shell). Goal: ratio within 1.1.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "corpus/webmedia/convertformat.h"
#include "corpus/webmedia/imagediff.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kPicture = "/usr/share/desktop-base/emerald-theme/grub/grub-16x9.png";

double Seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

fs::path Root()
{
    return fs::temp_directory_path() / ("zd_convert_bench_" + std::to_string(::getpid()));
}

bool Ready(benchmark::State& state)
{
    if (std::system("(command -v cwebp && command -v dwebp && command -v compare) >/dev/null 2>&1") != 0 ||
        !fs::exists(kPicture)) {
        state.SkipWithError("webp, imagemagick and desktop-base are installed by scripts/install-deps");
        return false;
    }
    return true;
}

void BM_Measure12Megapixels(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const fs::path root = Root();
    fs::create_directories(root);
    const std::string a = (root / "a.png").string(), b = (root / "b.png").string();
    if (std::system(("convert " + std::string(kPicture) + " -resize 4000x3000! png24:" + a + " && convert " + a +
                     " -blur 0x1 png24:" + b)
                        .c_str()) != 0) {
        state.SkipWithError("convert failed");
        return;
    }
    double ours = 0, diffOnly = 0, theirs = 0;
    uint64_t sum = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        zsRGBImage ia, ib;
        std::string error;
        zReadPNGAsRGB(zFromUTF8(a), ia, error);
        zReadPNGAsRGB(zFromUTF8(b), ib, error);
        const auto t1 = Clock::now();
        sum = zImageDiffSum(ia, ib).value_or(0);
        diffOnly = Seconds(t1);
        ours = Seconds(t0);

        state.PauseTiming();
        const auto t2 = Clock::now();
        std::system(("compare -metric AE " + a + " " + b + " null: >/dev/null 2>&1").c_str());
        theirs = Seconds(t2);
        state.ResumeTiming();
    }
    fs::remove_all(root);
    benchmark::DoNotOptimize(sum);
    state.counters["ms"] = ours * 1e3;
    state.counters["diff_ms"] = diffOnly * 1e3;      // goal < 100
    state.counters["compare_ms"] = theirs * 1e3;
    state.counters["compare_ratio"] = ours / theirs; // goal <= 1.0
}

void BM_WebPSearch(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const fs::path root = Root();
    fs::create_directories(root);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    const fs::path src = root / "picture.png";
    fs::copy_file(kPicture, src, fs::copy_options::overwrite_existing);
    double ours = 0, theirs = 0;
    size_t runs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        zcBatchJobConvertFormat job(zFromUTF8(src.string()), L"webp", 0.55);
        job.DoWork();
        ours = Seconds(t0);

        state.PauseTiming();
        // The qualities the search tried, from its log lines.
        const std::string log = zcLog::GetRecentLines(100000);
        const std::string mine = log.substr(log.rfind("CONVERT_FORMAT:"));
        static const std::regex line(R"(\(quality (\d+)\))");
        std::string script = "cd '" + root.string() + "'";
        runs = 0;
        for (auto it = std::sregex_iterator(mine.begin(), mine.end(), line); it != std::sregex_iterator(); ++it) {
            script += " && cwebp -metadata all -short -m 6 -q " + (*it)[1].str() +
                      " picture.png -o x.webp >/dev/null 2>&1 && dwebp x.webp -o x.png >/dev/null 2>&1";
            ++runs;
        }
        const auto t1 = Clock::now();
        std::system(script.c_str());
        theirs = Seconds(t1);
        state.ResumeTiming();
    }
    fs::remove_all(root);
    state.counters["qualities"] = double(runs);
    state.counters["ms"] = ours * 1e3;
    state.counters["programs_ms"] = theirs * 1e3;
    state.counters["programs_ratio"] = ours / theirs;  // goal <= 1.1
}

}  // namespace

BENCHMARK(BM_Measure12Megapixels)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WebPSearch)->Unit(benchmark::kMillisecond)->Iterations(1);
