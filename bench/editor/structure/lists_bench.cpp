// The Lists tab's operations at size, each beside a reference measured in the same run:
// - sorting a 10,000-item list with three label sets by the locale sort (Swedish), beside
//   python3-icu sorting the same texts with a Swedish collator's sort keys (counter "icu_ratio",
//   expected at most 5);
// - removing an item that every entry of the 100,000-entry fixture holds (single choice), beside
//   writing the same document as native XML (counter "xml_ratio", expected at most 1).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Shared/editing/structure.h"
#include "Shared/testdata/fixture.h"
#include "editor/structure/lists.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/sort/sortwindows.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

/// Deterministic texts with Swedish letters, blanks and capitals.
std::vector<std::wstring> Texts(int count)
{
    const std::wstring letters = L"abcdefghijklmnopqrstuvwxyzåäöÅÄÖ éü";
    std::vector<std::wstring> out;
    unsigned seed = 12345;
    for (int i = 0; i < count; ++i) {
        std::wstring t;
        const int len = 3 + static_cast<int>((seed >> 7) % 9);
        for (int k = 0; k < len; ++k) {
            seed = seed * 1103515245u + 12345u;
            t += letters[(seed >> 16) % letters.size()];
        }
        out.push_back(t);
    }
    return out;
}

/// python3-icu's time to sort the texts (one per line in `path`), in seconds; -1 when it fails.
double PythonSeconds(const std::filesystem::path& path)
{
    const std::string command =
        "/usr/bin/python3 -c \"import icu,sys,time\n"
        "t=open(sys.argv[1],encoding='utf-8').read().split('\\n')[:-1]\n"
        "c=icu.Collator.createInstance(icu.Locale('sv'))\n"
        "s=time.perf_counter(); r=sorted(t,key=c.getSortKey); e=time.perf_counter()\n"
        "print(e-s)\" " +
        path.string();
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buf[64] = {};
    const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
    return pclose(p) == 0 && got ? std::atof(buf) : -1;
}

void BM_SortListByLocale(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::wstring> texts = Texts(count);
    const auto file = std::filesystem::temp_directory_path() / ("zd_lists_bench_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(file, std::ios::binary);
        for (const std::wstring& t : texts)
            out << zToUTF8(t) << "\n";
    }
    zcSortWindows swedish("sv");
    double ours = 0, python = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zcDocument doc;
        doc.CreateDoc(L"Zedra");
        doc.CreateDefaultZedraDTD();
        zcAttrList* list = zDTDAddList(&doc, L"bench");
        std::wstring lines;
        for (const std::wstring& t : texts)
            lines += t + L"%n";
        zListAddItems(&doc, list, 0, lines);
        for (const wchar_t* name : {L"one", L"two", L"three"})
            zListAddLabelSet(&doc, list, name);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const zsListChange sorted = zListSortItems(&doc, list, &swedish, nullptr);
        ours = Seconds(t0);
        if (!sorted.Done() || list->GetNumItems() != static_cast<unsigned>(count)) {
            state.SkipWithError("the list was not sorted");
            return;
        }
        state.PauseTiming();
        python = PythonSeconds(file);
        state.ResumeTiming();
    }
    std::filesystem::remove(file);
    if (python <= 0) {
        state.SkipWithError("python3-icu could not sort the texts (scripts/install-deps)");
        return;
    }
    state.counters["sort_ms"] = ours * 1e3;
    state.counters["python_icu_ms"] = python * 1e3;
    state.counters["icu_ratio"] = ours / python;
}
BENCHMARK(BM_SortListByLocale)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RemoveItemUsedEverywhere(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    double removal = 0, writer = 0;
    size_t changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zcDocument doc;
        doc.CreateDoc(L"Zedra");
        zBuildFixtureDictionary(doc, entries);
        zcAttrList* list = zDTDAddList(&doc, L"pos");
        zListAddItems(&doc, list, 0, L"noun%nverb%nadjective");
        zcElement* entry = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
        zcAttribute* pos = zAddAttribute(&doc, entry, L"pos", ATTR_LIST, ATTRDEF_IMPLIED, L"");
        pos->SetList(list);
        const unsigned verb = static_cast<unsigned>(list->GetItemID(1));
        int holding = 0;
        zcDictionary* dict = doc.GetDictionary();
        for (int l = 0; l < dict->GetNumLanguages(); ++l)
            for (int i = 0; i < dict->GetLanguage(l)->GetNumEntries(); ++i, ++holding)
                dict->GetLanguage(l)->GetEntry(i)->SetAttributeListID(pos, verb);
        if (holding == 0) {
            state.SkipWithError("the fixture has no entries");
            return;
        }
        state.ResumeTiming();

        const auto t0 = Clock::now();
        const zsListChange result = zListRemoveItem(&doc, list, 1);
        removal = Seconds(t0);
        changed = result.aChanged.size();
        if (!result.Done() || changed != static_cast<size_t>(holding)) {
            state.SkipWithError("the item was not removed from every entry");
            return;
        }

        state.PauseTiming();
        std::string xml;
        const auto t1 = Clock::now();
        zWriteNativeXML(&doc, xml);
        writer = Seconds(t1);
        benchmark::DoNotOptimize(xml.size());
        state.ResumeTiming();
    }
    state.counters["removal_ms"] = removal * 1e3;
    state.counters["xml_writer_ms"] = writer * 1e3;
    state.counters["entries_changed"] = static_cast<double>(changed);
    state.counters["xml_ratio"] = writer > 0 ? removal / writer : 0;
}
BENCHMARK(BM_RemoveItemUsedEverywhere)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
