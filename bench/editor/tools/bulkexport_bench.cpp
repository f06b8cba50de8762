// The bulk export test's work over four copies of the sample with the mask 1 (two option
// combinations per style set, text only), beside direct text exports of the same documents with
// the same options in the same run; both open and close each document from its file. Counter
// "ratio": the bulk test's time over the direct exports' (goal at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "editor/tools/devtests.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exportoptions.h"
#include "quendle/model/document.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace
{
namespace fs = std::filesystem;

// Loads one file into a new document, or returns null on failure. Both sides of the comparison use
// it, so the cost of opening is the same in each.
std::unique_ptr<zcDocument> Open(const std::wstring& path)
{
    auto doc = std::make_unique<zcDocument>();
    zcZedraFile io;
    io.AttachDoc(doc.get());
    // The two calls report differently: 0 is already a failure here, while for LoadDictionary only
    // a negative result is.
    if (io.OpenDatasource(path) < 1)
        return nullptr;
    int progress = 0;
    std::wstring status;
    if (io.LoadDictionary(progress, status) < 0)
        return nullptr;
    // The reader is local and the document outlives it, so they are separated before the document
    // is handed to the caller.
    io.DetachDoc();
    return doc;
}

double Seconds(const std::function<bool()>& fn, bool& ok)
{
    const auto t0 = std::chrono::steady_clock::now();
    // fn() stands first so that it runs even after an earlier failure; with the operands swapped,
    // a false ok would skip the work. Once false, ok stays false.
    ok = fn() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_BulkExportBesideDirectExports(benchmark::State& state)
{
    // The process ID keeps benchmarks running at the same time out of each other's folders, and
    // the removal clears anything left under the same name.
    const fs::path root = fs::temp_directory_path() / ("zdbulkbench-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "in");
    fs::create_directories(root / "bulk");
    fs::create_directories(root / "direct");
    for (int i = 0; i < 4; ++i)
        fs::copy_file(ZD_BENCH_SAMPLE, root / "in" / ("d" + std::to_string(i) + ".zddict"));
    zsBulkExportSettings s;
    s.bHTML = false;
    // Every pass writes to the same output folder, so later passes meet the files of the first.
    s.bOverwrite = true;
    s.nMask = 1;
    s.sInFolder = zWithTrailingSeparator(zFromUTF8((root / "in").string()));
    s.sOutFolder = zWithTrailingSeparator(zFromUTF8((root / "bulk").string()));
    const std::vector<std::wstring> files = zCollectTestDictionaries(s.sInFolder);
    double bulk = 0, direct = 0;
    int runs = 0;
    bool ok = files.size() == 4;
    for (auto _ : state)
    {
        bulk += Seconds([&] {
            for (size_t k = 0; k < files.size(); ++k)
            {
                // The document is scoped to one turn of the loop, so closing it is timed too and
                // only one is open at a time.
                std::unique_ptr<zcDocument> doc = Open(files[k]);
                if (!doc || zBulkExportDocument(doc.get(), files[k], int(k), s, nullptr, nullptr).nFailed)
                    return false;
            }
            return true;
        }, ok);
        direct += Seconds([&] {
            for (size_t k = 0; k < files.size(); ++k)
            {
                std::unique_ptr<zcDocument> doc = Open(files[k]);
                if (!doc)
                    return false;
                // Mirrors the bulk side's two option combinations per style set. With three style
                // sets, the four documents give 4 * 3 * 2 = 24 files, kept apart by the document,
                // style set and option numbers in their names.
                for (unsigned j = 0; j < doc->GetNumStyleSets(); ++j)
                    for (unsigned f : {0u, 1u})
                    {
                        const std::wstring path = zFromUTF8((root / "direct").string()) + L"/" + std::to_wstring(k) +
                                                  L"_" + std::to_wstring(j) + L"_" + std::to_wstring(f) + L".txt";
                        if (!zExportTextFile(doc.get(), path, doc->GetStyleSet(j), zBulkExportOptions(f)))
                            return false;
                    }
            }
            return true;
        }, ok);
        ++runs;
    }
    // Comes before the check of ok so that the early return leaves no folder behind.
    fs::remove_all(root);
    if (!ok)
    {
        state.SkipWithError("a document did not open or an export failed");
        return;
    }
    state.counters["bulk_s"] = bulk / runs;
    state.counters["direct_s"] = direct / runs;
    state.counters["ratio"] = direct > 0 ? bulk / direct : 0;
}
BENCHMARK(BM_BulkExportBesideDirectExports)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
