// Corpus conversions: the Debian handbook's pages of five languages converted through the
// conversion queue beside html2text over the same pages in the same run (goal: at most 1.0 of its
// time); and while 200 PDF files convert, the longest step the GUI thread spends adding them or in
// one idle pass (goal: at most 50 ms).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/corpus/converters.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/corpusmanager.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a run does not distort the figure.
double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::vector<fs::path> HandbookPages()
{
    std::vector<fs::path> pages;
    for (const char* language : {"en-US", "de-DE", "fr-FR", "ja-JP", "ar-MA"}) {
        const fs::path folder = fs::path("/usr/share/doc/debian-handbook/html") / language;
        std::error_code ec;
        // With the error code a missing language folder yields no entries instead of an exception,
        // so the page count depends on what is installed.
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().extension() == ".html")
                pages.push_back(e.path());
    }
    // Directory order is unspecified; sorting gives both converters the same fixed sequence.
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Runs the manager's idle passes until every job is collected; the longest pass in seconds.
double RunUntilIdle(zcCorpusManager& manager, double limitSeconds)
{
    // Only the passes themselves are timed; the 2 ms sleep between them is left out of the
    // maximum.
    double longest = 0;
    const Clock::time_point until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limitSeconds));
    // On reaching the limit the function returns just as it does when idle. Callers therefore
    // count the converted texts afterwards to notice unfinished work.
    while (Clock::now() < until) {
        const Clock::time_point t0 = Clock::now();
        manager.ProcessFinishedConversions();
        longest = std::max(longest, Seconds(t0));
        if (manager.IsIdle())
            break;
        ::usleep(2000);
    }
    return longest;
}

void BM_ConvertHandbookPages(benchmark::State& state)
{
    const std::vector<fs::path> pages = HandbookPages();
    if (pages.empty() || ::access("/usr/bin/html2text", X_OK) != 0) {
        state.SkipWithError("debian-handbook or html2text is not installed (scripts/install-deps)");
        return;
    }
    // The process number keeps simultaneous runs out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("zd_convert_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path list = folder / "pages.txt";
    {
        // The inner block closes the stream, so the list is complete on disk before the shell loop
        // reads it.
        std::ofstream out(list, std::ios::binary);
        for (const fs::path& p : pages)
            out << p.string() << '\n';
    }
    double ours = 0, theirs = 0;
    size_t converted = 0;
    for (auto _ : state) {
        // Removed before each iteration, so that nothing stored there by an earlier one can
        // shorten the work.
        fs::remove_all(folder / "userdata");
        // Declared before the manager, which receives its address in Init, and so destroyed after
        // it.
        CCorpus corpus(nullptr, 0, L"bench");
        zcCorpusManager manager;
        manager.Init(&corpus, true, zFromUTF8((folder / "userdata").string()));
        // Starts after Init: the measured time covers adding the texts and the idle passes with
        // their sleeps, but not the setup.
        const Clock::time_point t0 = Clock::now();
        std::vector<CText*> texts;
        for (const fs::path& p : pages)
            texts.push_back(corpus.AddText(zFromUTF8(p.string()), L"", L"", false));
        RunUntilIdle(manager, 600);
        ours = Seconds(t0);
        // Counts a page only if AddText returned a text and that text has a converted file name by
        // now.
        converted = size_t(std::count_if(texts.begin(), texts.end(),
                                         [](CText* t) { return t && !t->GetConvertedFilename().empty(); }));
        manager.Done();
        // The comparison run is kept out of the time the benchmark library reports; `theirs` has
        // its own clock.
        state.PauseTiming();
        // Starts html2text once per page, so its time includes those process starts. The first
        // failing page ends the loop with status 1, which becomes -1 below and is caught by the
        // check after the loop.
        const std::string command = "while IFS= read -r f; do html2text -utf8 -o /dev/null \"$f\" || exit 1; done < '" +
                                    list.string() + "'";
        const Clock::time_point t1 = Clock::now();
        const int rc = std::system(command.c_str());
        theirs = rc == 0 ? Seconds(t1) : -1;
        state.ResumeTiming();
    }
    fs::remove_all(folder);
    // The ratio means something only when both sides handled every page. With 900 ms in the queue
    // and 1200 ms for html2text it would be 0.75, within the goal.
    if (converted != pages.size() || theirs <= 0) {
        state.SkipWithError("a page was not converted, or html2text failed");
        return;
    }
    state.counters["pages"] = double(pages.size());
    state.counters["queue_ms"] = ours * 1e3;
    state.counters["html2text_ms"] = theirs * 1e3;
    state.counters["html2text_ratio"] = ours / theirs;  // goal <= 1.0
}

void BM_GuiStepsWhilePDFsConvert(benchmark::State& state)
{
    const fs::path reference = "/usr/share/doc/debian-reference-en/docs/debian-reference.en.pdf";
    // Runs before the presence query below, which decides whether the benchmark can proceed.
    zConvertersInit();
    if (!zIsPDFConverterPresent() || !fs::exists(reference) || ::access("/usr/bin/pdfseparate", X_OK) != 0) {
        state.SkipWithError("pdftotext, pdfseparate or the reference PDF is not installed (scripts/install-deps)");
        return;
    }
    const fs::path folder = fs::temp_directory_path() / ("zd_convert_pdf_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Each file a few pages of the reference.
    const std::string split = "pdfseparate -f 1 -l 1 '" + reference.string() + "' '" + (folder / "page.pdf").string() + "'";
    if (std::system(split.c_str()) != 0) {
        state.SkipWithError("pdfseparate failed");
        return;
    }
    const int count = int(state.range(0));
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i) {
        // The copies have identical content but distinct names containing a blank, "doc 0.pdf" to
        // "doc 199.pdf" for the registered argument.
        files.push_back(folder / ("doc " + std::to_string(i) + ".pdf"));
        fs::copy_file(folder / "page.pdf", files.back(), fs::copy_options::overwrite_existing);
    }
    double longestAdd = 0, longestIdle = 0, total = 0;
    size_t converted = 0;
    for (auto _ : state) {
        fs::remove_all(folder / "userdata");
        CCorpus corpus(nullptr, 0, L"bench");
        zcCorpusManager manager;
        manager.Init(&corpus, true, zFromUTF8((folder / "userdata").string()));
        const Clock::time_point start = Clock::now();
        std::vector<CText*> texts;
        for (const fs::path& f : files) {
            // Times each call separately, because the figure of interest is the longest single
            // interruption of the thread and not the sum.
            const Clock::time_point t0 = Clock::now();
            texts.push_back(corpus.AddText(zFromUTF8(f.string()), L"", L"", false));
            longestAdd = std::max(longestAdd, Seconds(t0));
        }
        longestIdle = RunUntilIdle(manager, 600);
        // Unlike the two maxima, the total also includes the sleeps between idle passes.
        total = Seconds(start);
        converted = size_t(std::count_if(texts.begin(), texts.end(),
                                         [](CText* t) { return t && !t->GetConvertedFilename().empty(); }));
        manager.Done();
    }
    fs::remove_all(folder);
    // Without a complete set the step times would describe less work than the "pdfs" counter
    // claims, so no counters are set.
    if (converted != files.size()) {
        state.SkipWithError("a PDF was not converted");
        return;
    }
    state.counters["pdfs"] = double(files.size());
    state.counters["total_ms"] = total * 1e3;
    state.counters["longest_add_ms"] = longestAdd * 1e3;
    state.counters["longest_idle_ms"] = longestIdle * 1e3;  // goal <= 50 (both)
}

}  // namespace

// One iteration is enough here: the counters come from variables that each iteration overwrites or
// raises, not from an average.
BENCHMARK(BM_ConvertHandbookPages)->Unit(benchmark::kMillisecond)->Iterations(1);
// The argument 200 arrives as state.range(0), the number of PDF copies.
BENCHMARK(BM_GuiStepsWhilePDFsConvert)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
