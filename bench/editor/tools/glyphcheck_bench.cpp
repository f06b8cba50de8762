// The missing-glyph check over a generated 100,000-entry dictionary whose translation texts mix
// Latin, Greek, Han, Tibetan, Devanagari and emoji (counter "check_s", the whole document walked
// in the start font), beside Python's fontTools testing the same texts against the cmap of the
// font file fc-match gives for the same name (counter "python_s": the test loop only, the file
// read and the cmap built before it), in the same run. Counter "ratio": ours over Python's, goal
// at most 1; "missing" and "python_missing" the missing characters each counted (equal).
// Printed, never asserted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Shared/fonts/fontcheck.h"
#include "editor/tools/glyphcheck.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The translation text of entry i: a Latin word and one piece of another script in turn.
std::wstring Text(int i)
{
    static const wchar_t* const pieces[] = {L"\u03bb\u03cc\u03b3\u03bf\u03c2", L"\u6f22\u5b57", L"\u0f40\u0f41",
                                            L"\U0001F600", L"stra\u00dfe", L"\u0915\u093e"};
    return L"w" + std::to_wstring(i) + L" " + pieces[i % 6];
}

const char* const kPython =
    "import subprocess, sys, time\n"
    "from fontTools.ttLib import TTFont\n"
    "path = subprocess.run(['fc-match', '-f', '%{file}', sys.argv[2]], capture_output=True, text=True).stdout\n"
    "cmap = set(TTFont(path, fontNumber=0).getBestCmap() or {})\n"
    "texts = open(sys.argv[1], encoding='utf-8').read().split('\\n')\n"
    "t0 = time.perf_counter()\n"
    "missing = {}\n"
    "for text in texts:\n"
    "    for c in text:\n"
    "        o = ord(c)\n"
    "        if o not in cmap:\n"
    "            missing[o] = missing.get(o, 0) + 1\n"
    "print(time.perf_counter() - t0, sum(missing.values()))\n";

void BM_GlyphCheckBesideFontTools(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-glyphs-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "check.py") << kPython;
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    doc.SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
    doc.SetDictionary(dict);
    dict->Create(L"Bench", L"English", 0, L"Afrikaans", 0, L"", L"");
    zApp()->AppSetDoc(&doc);
    zcLanguage* section = dict->GetLanguage(0);
    {
        std::ofstream texts(dir / "texts.txt");
        for (int i = 0; i < entries; ++i) {
            auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
            e->SetLemmaSign(L"w");
            section->AddChildLast(e);
            zcNode* sense = doc.AllocateElementByID(ELEMID_SENSE);
            e->AddChildLast(sense);
            zcNode* te = doc.AllocateElementByID(ELEMID_TE);
            sense->AddChildLast(te);
            const std::wstring text = Text(i);
            te->AddChildLast(doc.AllocateTextNodeWithValue(text.c_str()));
            texts << zToUTF8(text) << (i + 1 < entries ? "\n" : "");
        }
    }
    double ours = 0, python = -1, missing = 0, pythonMissing = -1;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const zGlyphTally tally = zCheckDocumentForMissingGlyphs(&doc, &moFamilyCoversChar);
        ours = Since(t0);
        missing = 0;
        for (const auto& [ch, n] : tally)
            missing += n;

        state.PauseTiming();
        const std::string command = "/usr/bin/python3 '" + (dir / "check.py").string() + "' '" +
                                    (dir / "texts.txt").string() + "' '" + zToUTF8(kGlyphCheckStartFont) + "'";
        if (FILE* p = popen(command.c_str(), "r")) {
            if (std::fscanf(p, "%lf %lf", &python, &pythonMissing) != 2)
                python = -1;
            pclose(p);
        }
        state.ResumeTiming();
    }
    zApp()->AppSetDoc(nullptr);
    fs::remove_all(dir);
    if (python <= 0)
        state.SkipWithError("python3 with fontTools did not run");
    state.counters["check_s"] = ours;
    state.counters["python_s"] = python;
    state.counters["ratio"] = python > 0 ? ours / python : 0;
    state.counters["missing"] = missing;
    state.counters["python_missing"] = pythonMissing;
}

BENCHMARK(BM_GlyphCheckBesideFontTools)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
