// The import-side tools beside outside programs on the same data, in the same run, each on two
// shapes ("short": many small entries or records; "long": fewer, much larger ones) with Latin,
// Greek, Cyrillic, Hebrew and Han text mixed in every entry; one "ratio" counter per shape:
// - ten replacement rules (Latin and non-Latin) over a generated dictionary beside sed -E with the
//   same rules over the document's raw XML (goal at most 10);
// - reading entry JSON into a section beside Python's json.load of the same file (goal at most 5);
// - reading a generated 50 MB Toolbox file beside Python reading and splitting its lines (goal
//   at most 2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "editor/server/entryjson.h"
#include "editor/tools/jsontools.h"
#include "editor/tools/textrepair.h"
#include "editor/tools/toolbox.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

namespace
{
namespace fs = std::filesystem;

double Seconds(const std::function<void()>& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

fs::path WorkDir(const char* name)
{
    const fs::path dir = fs::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// The two data shapes every bench here runs on.
enum Shape { kShort = 0, kLong = 1 };

const char* ShapeName(int shape)
{
    return shape == kLong ? "long" : "short";
}

// Translation texts of mixed scripts; each rule below has something to find in them.
const wchar_t* const kTexts[] = {
    L"colour of the house",
    L"a theatre centre",
    L"\u03c7\u03c1\u03ce\u03bc\u03b1 \u03c4\u03bf\u03c5 \u03c3\u03c0\u03b9\u03c4\u03b9\u03bf\u03cd",  // Greek
    L"\u0446\u0432\u0435\u0442 \u0434\u043e\u043c\u0430 \u0438 \u0442\u0435\u0430\u0442\u0440",  // Cyrillic
    L"\u05e6\u05d1\u05e2 \u05d4\u05d1\u05d9\u05ea",  // Hebrew
    L"\u623f\u5b50\u7684\u989c\u8272\u548c\u5267\u9662\u4e2d\u5fc3",  // Han
};
const size_t kNumTexts = sizeof(kTexts) / sizeof(kTexts[0]);

// A dictionary of `n` entries with non-Latin headwords, each with `senses` senses of `tes` TEs
// cycling through kTexts (each TE text repeated `repeat` times).
void Build(zcDocument& doc, int n, int senses = 1, int tes = 2, int repeat = 1)
{
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    doc.SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
    doc.SetDictionary(dict);
    dict->Create(L"Bench", L"English", 0, L"Other", 0, L"", L"");
    zcLanguage* section = dict->GetLanguage(0);
    const wchar_t* const heads[] = {L"word", L"\u03bb\u03ad\u03be\u03b7", L"\u0441\u043b\u043e\u0432\u043e",
                                    L"\u05de\u05d9\u05dc\u05d4", L"\u8bcd"};
    const int first = section->StartAppendingEntries();
    size_t k = 0;
    for (int i = 0; i < n; ++i) {
        auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign((heads[i % 5] + std::to_wstring(i)).c_str());
        for (int s = 0; s < senses; ++s) {
            zcNode* sense = doc.AllocateElementByID(ELEMID_SENSE);
            e->AddChildLast(sense);
            for (int t = 0; t < tes; ++t, ++k) {
                std::wstring text = kTexts[k % kNumTexts];
                for (int r = 1; r < repeat; ++r)
                    text += L" " + std::wstring(kTexts[(k + r) % kNumTexts]);
                zcNode* te = doc.AllocateElementByID(ELEMID_TE);
                te->AddChildLast(doc.AllocateTextNodeWithValue(text.c_str()));
                sense->AddChildLast(te);
            }
        }
        section->AddChildLast(e);
    }
    section->PlaceAppendedEntries(first);
}

// The dictionary of a shape: 100,000 entries of one sense of two short TEs, or 2,000 entries of
// twenty senses of five TEs of six texts each (the same order of XML size).
void BuildShape(zcDocument& doc, int shape)
{
    if (shape == kLong)
        Build(doc, 2000, 20, 5, 6);
    else
        Build(doc, 100000);
}

const char* const kRules[][2] = {
    {"colour", "color"}, {"theatre", "theater"}, {"centre", "center"}, {"house", "home"}, {"of the", "of a"},
    {"\u03c3\u03c0\u03b9\u03c4\u03b9\u03bf\u03cd", "\u03bf\u03b9\u03ba\u03af\u03b1\u03c2"},  // Greek
    {"\u0434\u043e\u043c\u0430", "\u0437\u0434\u0430\u043d\u0438\u044f"},                        // Cyrillic
    {"\u05d4\u05d1\u05d9\u05ea", "\u05d4\u05d1\u05e0\u05d9\u05d9\u05df"},                        // Hebrew
    {"\u5267\u9662", "\u620f\u9662"},                                                                  // Han
    {"qqq", "x"},
};

void BM_RegexRulesOverDictionary(benchmark::State& state)
{
    const int shape = int(state.range(0));
    const fs::path dir = WorkDir("zd_regexbench_");
    const fs::path xml = dir / "doc.xml", sedScript = dir / "rules.sed";
    std::vector<std::wstring> lines;
    {
        std::ofstream sed(sedScript);
        for (const auto& r : kRules) {
            lines.push_back(zFromUTF8(std::string(r[0]) + "_" + r[1]));
            sed << "s/" << r[0] << "/" << r[1] << "/g\n";
        }
    }
    std::vector<zsRegexRule> rules;
    zParseRegexRules(lines, rules, nullptr);
    double ours = 0, sed = 0;
    int runs = 0, changed = 0;
    for (auto _ : state) {
        zcDocument doc;
        BuildShape(doc, shape);
        zApp()->AppSetDoc(&doc);
        {
            std::ofstream out(xml, std::ios::binary);
            out << zToUTF8(doc.GetDictionary()->GenerateXML(true, false, true));
        }
        std::vector<zcEntry*> entries;
        zcLanguage* section = doc.GetDictionary()->GetLanguage(0);
        for (int i = 0; i < section->GetNumEntries(); ++i)
            entries.push_back(section->GetEntry(i));
        zsTextRepairRun run;
        ours += Seconds([&] { run = zXMLRegexReplaceOverEntries(&doc, entries, rules, nullptr); });
        changed = run.nChangedEntries;
        zApp()->AppSetDoc(nullptr);
        sed += Seconds([&] {
            if (std::system(("LC_ALL=C.UTF-8 sed -E -f '" + sedScript.string() + "' '" + xml.string() + "' > /dev/null").c_str()) != 0)
                state.SkipWithError("sed failed");
        });
        ++runs;
    }
    if (runs) {
        state.counters["ours_s"] = ours / runs;
        state.counters["sed_s"] = sed / runs;
        state.counters["ratio"] = sed > 0 ? ours / sed : 0;
        state.counters["changed"] = changed;
    }
    state.SetLabel(ShapeName(shape));
    fs::remove_all(dir);
}
BENCHMARK(BM_RegexRulesOverDictionary)->Arg(kShort)->Arg(kLong)->ArgNames({"shape"})->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_JSONImport(benchmark::State& state)
{
    // 10,000 entries of one sense of two TEs, or 500 entries of twenty senses of five long TEs.
    const int shape = int(state.range(0));
    const int n = shape == kLong ? 500 : 10000;
    const fs::path dir = WorkDir("zd_jsonbench_");
    const fs::path file = dir / "entries.json", script = dir / "load.py";
    zcDocument source;
    if (shape == kLong)
        Build(source, n, 20, 5, 6);
    else
        Build(source, n);
    {
        std::string json = "[";
        zcLanguage* section = source.GetDictionary()->GetLanguage(0);
        for (int i = 0; i < section->GetNumEntries(); ++i)
            json += (i ? "," : "") + zToUTF8(zGenerateEntryJSON(section->GetEntry(i)));
        json += "]";
        std::ofstream(file, std::ios::binary) << json;
    }
    std::ofstream(script) << "import json,sys\nwith open(sys.argv[1],encoding='utf-8') as f:\n    d=json.load(f)\nprint(len(d))\n";
    double ours = 0, python = 0;
    int runs = 0;
    for (auto _ : state) {
        zcDocument target;
        Build(target, 0);
        zApp()->AppSetDoc(&target);
        zsJSONImport result;
        ours += Seconds([&] {
            std::string utf8;
            zReadJSONFile(file.wstring(), utf8);
            result = zImportEntryJSON(&target, target.GetDictionary()->GetLanguage(0), utf8);
        });
        zApp()->AppSetDoc(nullptr);
        if (!result.bOK || result.nEntries != n) {
            state.SkipWithError("the JSON did not import whole");
            break;
        }
        python += Seconds([&] {
            if (std::system(("python3 '" + script.string() + "' '" + file.string() + "' > /dev/null").c_str()) != 0)
                state.SkipWithError("python3 failed");
        });
        ++runs;
    }
    if (runs) {
        state.counters["ours_s"] = ours / runs;
        state.counters["python_s"] = python / runs;
        state.counters["ratio"] = python > 0 ? ours / python : 0;
        state.counters["MB"] = double(fs::file_size(file)) / (1024 * 1024);
    }
    state.SetLabel(ShapeName(shape));
    fs::remove_all(dir);
}
BENCHMARK(BM_JSONImport)->Arg(kShort)->Arg(kLong)->ArgNames({"shape"})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ToolboxRead(benchmark::State& state)
{
    const int shape = int(state.range(0));
    const fs::path dir = WorkDir("zd_toolboxbench_");
    const fs::path file = dir / "lexicon.sf", script = dir / "read.py";
    {
        std::ofstream out(file, std::ios::binary);
        out << "\\_sh v3.0  400  Toolbox\n";
        // Short records of five small fields, or long ones: a gloss of 2,000 words of mixed
        // scripts over forty continuation lines and twenty example fields.
        const std::string mixed[] = {"a gloss for the word", "\u03bb\u03ad\u03be\u03b7 \u03c4\u03b7\u03c2 \u03b3\u03bb\u03ce\u03c3\u03c3\u03b1\u03c2",
                                     "\u0441\u043b\u043e\u0432\u043e \u044f\u0437\u044b\u043a\u0430", "\u05de\u05d9\u05dc\u05d4 \u05d1\u05e9\u05e4\u05d4",
                                     "\u8bcd\u8bed\u7684\u89e3\u91ca"};
        std::string longGloss, examples;
        for (int l = 0; l < 40; ++l) {
            longGloss += l ? "\n  " : "";
            for (int w = 0; w < 10; ++w)
                longGloss += mixed[(l + w) % 5] + " ";
        }
        for (int x = 0; x < 20; ++x)
            examples += "\\xv " + mixed[x % 5] + " " + mixed[(x + 2) % 5] + "\n";
        size_t bytes = 0;
        for (int i = 0; bytes < 50u * 1024 * 1024; ++i) {
            const std::string head = "\\ge " + mixed[i % 5] + std::to_string(i) + "\n\\ps n\n";
            const std::string record =
                shape == kLong ? head + "\\de " + longGloss + "\n" + examples + "\n"
                               : head + "\\de " + mixed[(i + 1) % 5] + " " + std::to_string(i) +
                                     "\n  continued here\n\\xv " + mixed[(i + 3) % 5] + "\n\n";
            out << record;
            bytes += record.size();
        }
    }
    std::ofstream(script) << "import sys\nn=0\nwith open(sys.argv[1],encoding='utf-8') as f:\n"
                             "    for line in f:\n        line=line.rstrip('\\n')\n"
                             "        if line.startswith('\\\\'):\n            m,_,v=line.partition(' ')\n            n+=1\n"
                             "print(n)\n";
    double ours = 0, python = 0;
    int runs = 0;
    for (auto _ : state) {
        std::vector<zToolboxRecord> records;
        ours += Seconds([&] { zToolboxReadFile(file.wstring(), records); });
        if (records.empty()) {
            state.SkipWithError("nothing was read");
            break;
        }
        python += Seconds([&] {
            if (std::system(("python3 '" + script.string() + "' '" + file.string() + "' > /dev/null").c_str()) != 0)
                state.SkipWithError("python3 failed");
        });
        ++runs;
    }
    if (runs) {
        state.counters["ours_s"] = ours / runs;
        state.counters["python_s"] = python / runs;
        state.counters["ratio"] = python > 0 ? ours / python : 0;
    }
    state.SetLabel(ShapeName(shape));
    fs::remove_all(dir);
}
BENCHMARK(BM_ToolboxRead)->Arg(kShort)->Arg(kLong)->ArgNames({"shape"})->Unit(benchmark::kMillisecond)->Iterations(2);
}  // namespace
