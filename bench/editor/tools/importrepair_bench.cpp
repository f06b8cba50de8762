// The import-side tools beside outside programs on the same data, in the same run:
// - ten replacement rules over a generated 100,000-entry dictionary beside sed -E with the same
//   rules over the document's raw XML (counter "ratio", goal at most 10);
// - reading 10,000 entries of entry JSON into a section beside Python's json.load of the same
//   file (goal at most 5);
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

// A dictionary of `n` entries, each with one sense of two TEs.
void Build(zcDocument& doc, int n)
{
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    doc.SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
    doc.SetDictionary(dict);
    dict->Create(L"Bench", L"English", 0, L"Other", 0, L"", L"");
    zcLanguage* section = dict->GetLanguage(0);
    const int first = section->StartAppendingEntries();
    for (int i = 0; i < n; ++i) {
        auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign((L"word" + std::to_wstring(i)).c_str());
        zcNode* sense = doc.AllocateElementByID(ELEMID_SENSE);
        e->AddChildLast(sense);
        for (const wchar_t* t : {L"colour of the house", L"a theatre centre"}) {
            zcNode* te = doc.AllocateElementByID(ELEMID_TE);
            te->AddChildLast(doc.AllocateTextNodeWithValue(t));
            sense->AddChildLast(te);
        }
        section->AddChildLast(e);
    }
    section->PlaceAppendedEntries(first);
}

const char* const kRules[][2] = {
    {"colour", "color"}, {"theatre", "theater"}, {"centre", "center"}, {"house", "home"}, {"of the", "of a"},
    {"<TE>a ", "<TE>one "}, {"zzz", "y"}, {"qqq", "x"}, {"  ", " "}, {"home<", "house<"},
};

void BM_RegexRulesOverDictionary(benchmark::State& state)
{
    const int n = 100000;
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
        Build(doc, n);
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
            if (std::system(("sed -E -f '" + sedScript.string() + "' '" + xml.string() + "' > /dev/null").c_str()) != 0)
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
    fs::remove_all(dir);
}
BENCHMARK(BM_RegexRulesOverDictionary)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_JSONImport(benchmark::State& state)
{
    const int n = 10000;
    const fs::path dir = WorkDir("zd_jsonbench_");
    const fs::path file = dir / "entries.json", script = dir / "load.py";
    zcDocument source;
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
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_JSONImport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ToolboxRead(benchmark::State& state)
{
    const fs::path dir = WorkDir("zd_toolboxbench_");
    const fs::path file = dir / "lexicon.sf", script = dir / "read.py";
    {
        std::ofstream out(file, std::ios::binary);
        out << "\\_sh v3.0  400  Toolbox\n";
        size_t bytes = 0;
        for (int i = 0; bytes < 50u * 1024 * 1024; ++i) {
            const std::string record = "\\ge word" + std::to_string(i) + "\n\\ps n\n\\de a gloss for the word " +
                                       std::to_string(i) + "\n  continued here\n\\xv an example sentence\n\n";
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
    fs::remove_all(dir);
}
BENCHMARK(BM_ToolboxRead)->Unit(benchmark::kMillisecond)->Iterations(2);
}  // namespace
