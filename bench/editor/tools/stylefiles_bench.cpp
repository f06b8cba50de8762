// Loading a style file (20 sets of 1,000 element styles, their orders included) into a document
// with the same structure, beside Python's csv module reading the same file's lines in the same
// run. Counter "ratio": our load time over Python's (goal at most 1.0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "editor/tools/stylefiles.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/styles.h"

namespace
{

namespace fs = std::filesystem;

// A structure of `n` elements (each the child of the first) with one style set "Set 0".
void Build(zcDocument& doc, int n)
{
    // Source and target are both built here with the same IDs and names, so styles written from
    // one can be matched to the elements of the other. With n = 1000 the IDs run from 1000 to
    // 1999.
    doc.CreateDoc(L"Zedra");
    doc.CreateEmptyZedraDTD();
    zcDTD* dtd = doc.GetDTD();
    zcElement* first = nullptr;
    for (int i = 0; i < n; ++i)
    {
        auto* e = new zcElement(nullptr);
        e->SetID((moID)(1000 + i));
        e->SetName((L"Element" + std::to_wstring(i)).c_str());
        dtd->AddElementLoad(e);
        if (!first)
            first = e;
        else
            first->AddChildElement(e, CHILD_ZEROORMORE, 0);
    }
    auto* set = new zcStyles(L"Set 0");
    doc.AddStyleSet(set);
    // Comes after the loop and AddStyleSet, when the elements are in the DTD and the set is in the
    // document.
    zCreateDefaultStyles(&doc, set);
}

double Seconds(const std::function<void()>& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_LoadStyleFile(benchmark::State& state)
{
    const int styles = 1000, sets = 20;
    zcDocument source;
    Build(source, styles);
    // Starts at 1 because Build has already made Set 0; the clones are Set 1 to Set 19, 20 sets in
    // all.
    for (int i = 1; i < sets; ++i)
        source.AddStyleSet(zCloneStyleSet(source.GetStyleSet(0), (L"Set " + std::to_wstring(i)).c_str()));
    const fs::path dir = fs::temp_directory_path() / ("zd_stylebench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "Styles.txt", script = dir / "read.py";
    std::wstring error;
    if (!zWriteStyleFile(file.wstring(), zStyleFileText(zAllStyleSets(source)), error))
    {
        state.SkipWithError("the style file could not be written");
        return;
    }
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // python3 opens it. The script counts non-empty rows: the empty string that split leaves after
    // a final newline parses to an empty row and adds 0.
    std::ofstream(script) << "import csv,sys\n"
                             "rows=0\n"
                             "with open(sys.argv[1],encoding='utf-8',newline='') as f:\n"
                             "    for r in csv.reader(f.read().split('\\n')):\n"
                             "        rows+=len(r)>0\n"
                             "print(rows)\n";
    int lines = 0;
    // The expected count is summed from the source's own sets, so the check after each load needs
    // no fixed number.
    for (unsigned i = 0; i < source.GetNumStyleSets(); ++i)
        lines += (int)source.GetStyleSet(i)->GetNumStyles();
    double ours = 0, python = 0;
    int runs = 0;
    for (auto _ : state)
    {
        zcDocument target;
        Build(target, styles);
        zsStyleLoadResult r;
        // Building the target stays outside the lambda, so the load alone is timed.
        ours += Seconds([&] { r = zLoadStyleFile(&target, file.wstring()); });
        // A partial load would make our time look better than it is, so it ends the benchmark with
        // an error. Using break still reaches the removal of the temporary folder.
        if (!r.bLoaded || r.nStyles != lines || r.nSkipped != 0)
        {
            state.SkipWithError("the style file did not load whole");
            break;
        }
        // The time covers the whole child process, with the start of the shell and the
        // interpreter.
        python += Seconds([&] {
            if (std::system(("python3 '" + script.string() + "' '" + file.string() + "' > /dev/null").c_str()) != 0)
                state.SkipWithError("python3 failed");
        });
        ++runs;
    }
    // Guards the division when the first load already failed. The ratio can use the sums, since
    // dividing both by runs would cancel out.
    if (runs)
    {
        state.counters["ours_s"] = ours / runs;
        state.counters["python_s"] = python / runs;
        state.counters["ratio"] = python > 0 ? ours / python : 0;
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_LoadStyleFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
