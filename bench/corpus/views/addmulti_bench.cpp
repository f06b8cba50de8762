// Add Multi's work without its window: every text file of a folder tree added to a corpus, then
// each one's encoding, language and direction detected, as the texts list's folder import does.
// Beside it in the same run, the read floor: find over the same tree with head -c 32768 of each
// file. Two trees of the Debian fixture's texts: 10,000 small files, 1,000 files of 1 MB.
// Goal: ratio (ours / floor) within 3. Most of the large files are plain text all through: their
// encoding detection reads each whole (a plain start is read on to 4 MiB), where the floor reads
// 32 KiB of each; the import reads several files at once. A second reference reads what that rule
// reads of a plain file: every file whole with cat (whole_ratio; a file with an early non-plain
// byte is read less far by the rule).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Shared/corpus/corpus.h"
#include "bench/corpus/views/debianfixture.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

using zdbench::Clock;

fs::path Folder()
{
    return fs::temp_directory_path() / "zd_addmulti_bench";
}

// The Debian fixture's texts, built once for both trees; null when they cannot be built.
zdbench::DebianText* Text()
{
    static zdbench::DebianText text;
    static const bool built = text.Build(Folder());
    return built ? &text : nullptr;
}

// count files of about `bytes` each, cut from the fixture's texts at line ends, 100 to a subfolder.
bool MakeTree(const fs::path& tree, int count, size_t bytes)
{
    zdbench::DebianText* text = Text();
    if (!text)
        return false;
    fs::remove_all(tree);
    for (int i = 0; i < count; ++i) {
        const fs::path sub = tree / ("d" + std::to_string(i / 100));
        fs::create_directories(sub);
        text->Write(sub / ("t" + std::to_string(i) + ".txt"), bytes);
    }
    return true;
}

double AddMultiSeconds(const fs::path& tree, size_t& added, double& addingSeconds)
{
    CCorpus corpus(nullptr, 0, L"bench", true);
    const auto t0 = Clock::now();
    std::vector<CText*> texts;
    std::wstring password;
    corpus.AddTexts(&texts, zFromUTF8(tree.string()), L"*.txt", true, password, true);
    addingSeconds = zdbench::Since(t0);
    std::vector<zHANDLE> handles;
    for (const CText* text : texts)
        handles.push_back(text->GetHandle());
    corpus.DetectTextsEncodingLanguageAndDirection(handles);
    added = texts.size();
    return zdbench::Since(t0);
}

double FloorSeconds(const fs::path& tree)
{
    return zdbench::Seconds("find '" + tree.string() +
                            "' -type f -name '*.txt' -print0 | xargs -0 head -q -c 32768 > /dev/null");
}

double WholeFilesSeconds(const fs::path& tree)
{
    return zdbench::Seconds("find '" + tree.string() + "' -type f -name '*.txt' -print0 | xargs -0 cat > /dev/null");
}

void Run(benchmark::State& state, const char* name, int count, size_t bytes)
{
    const fs::path tree = Folder() / name;
    if (!MakeTree(tree, count, bytes)) {
        state.SkipWithError("the Debian fixture could not be built (scripts/install-deps)");
        return;
    }
    size_t added = 0;
    double ours = 0, floor = 0, adding = 0, whole = 0;
    for (auto _ : state) {
        floor = FloorSeconds(tree);
        whole = WholeFilesSeconds(tree);
        ours = AddMultiSeconds(tree, added, adding);
    }
    state.counters["texts"] = double(added);
    state.counters["ms"] = ours * 1000;
    state.counters["adding_ms"] = adding * 1000;  // the texts added, before their detection
    state.counters["floor_ms"] = floor * 1000;
    state.counters["ratio"] = floor > 0 ? ours / floor : -1;
    state.counters["whole_ms"] = whole * 1000;
    state.counters["whole_ratio"] = whole > 0 ? ours / whole : -1;
    state.counters["goal_met"] = floor > 0 && ours <= 3 * floor && added == size_t(count) ? 1 : 0;
    fs::remove_all(tree);
}

void BM_AddMultiSmallFiles(benchmark::State& state)
{
    Run(state, "small", 10000, 2000);
}

void BM_AddMultiLargeFiles(benchmark::State& state)
{
    Run(state, "large", 1000, size_t(1) << 20);
}

BENCHMARK(BM_AddMultiSmallFiles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddMultiLargeFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
