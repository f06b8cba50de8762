// Filters over the 100,000 entries of the benchmark fixture: an element, an attribute value and
// "all on same node" (element and attribute on one node), each beside `xmllint --xpath
// 'count(...)'` over the same dictionary's native XML (counter "xmllint_ratio": our time divided
// by xmllint's, which includes reading the file; "matches" must equal "xmllint_count"). Also the
// condition catalogue rebuilt for a structure of 200 elements, 1,000 attributes and lists of
// 10,000 items in all (target: under 100 ms), beside the core reading that structure from its
// native XML (counter "structure_read_ratio": our time divided by the read's) and beside
// `xmllint --noout` parsing that text ("xmllint_ratio").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "Shared/testdata/fixture.h"
#include "editor/filtering/filtercatalogue.h"
#include "editor/filtering/filtertool.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/xml/nativexml.h"

namespace
{
constexpr int kEntries = 100000;
const std::string kBase = "/tmp/bench_filter_fixture";

zcDocument& Fixture()
{
    static zcDocument* doc = [] {
        auto* d = new zcDocument;
        zBuildFixtureDictionary(*d, kEntries, 1);
        zWriteFixtureFiles(kEntries, kBase, nullptr, nullptr, 1);
        return d;
    }();
    return *doc;
}

/// xmllint's count and time for the XPath over the fixture's XML.
std::pair<int, double> Xmllint(const std::string& xpath)
{
    const auto t0 = std::chrono::steady_clock::now();
    const std::string cmd = "xmllint --xpath '" + xpath + "' " + kBase + ".xml 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return {-1, 0};
    char buf[64] = {};
    const char* got = std::fgets(buf, sizeof buf, pipe);
    pclose(pipe);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return {got ? std::atoi(buf) : -1, seconds};
}

void Run(benchmark::State& state, zcFilterTool& tool, const std::string& xpath)
{
    zcDocument& doc = Fixture();
    zcLanguage* section = doc.GetDictionary()->GetLanguage(0);
    double ours = 0;
    int runs = 0, matches = 0;
    for (auto _ : state) {
        std::vector<zcFilter*> built;
        const auto t0 = std::chrono::steady_clock::now();
        zcFilter* filter = BuildFilterTree(tool, built);
        matches = 0;
        for (int i = 0; i < section->GetNumEntries(); ++i)
            matches += filter->Pass(section->GetEntry(i), nullptr) ? 1 : 0;
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
        zDeleteBuiltFilters(built);
    }
    const auto [count, lint] = Xmllint(xpath);
    state.counters["matches"] = matches;
    state.counters["xmllint_count"] = count;
    if (lint > 0 && runs)
        state.counters["xmllint_ratio"] = (ours / runs) / lint;
}

void BM_ApplyElement(benchmark::State& state)
{
    zcDTD* dtd = Fixture().GetDTD();
    zcFilterElement definition(dtd->GetElementByID(ELEMID_DEFINITION));
    zcFilterTool tool;
    tool.SelectFilterConditionI(&definition, true);
    Run(state, tool, "count(//Section[1]/Lemma[.//Definition])");
}

void BM_ApplyAttributeValue(benchmark::State& state)
{
    zcElement* sense = Fixture().GetDTD()->GetElementByID(ELEMID_SENSE);
    zcFilterAttribute usage(sense, sense->FindAttributeByName(L"Usage"));
    zcFilterTool tool;
    tool.SelectFilterConditionI(&usage, true);
    Run(state, tool, "count(//Section[1]/Lemma[.//Sense[@Usage]])");
}

void BM_ApplyAllOnSameNode(benchmark::State& state)
{
    zcElement* sense = Fixture().GetDTD()->GetElementByID(ELEMID_SENSE);
    zcFilterElement isSense(sense);
    zcFilterAttribute usage(sense, sense->FindAttributeByName(L"Usage"));
    zcFilterTool tool;
    tool.m_nModeI = 3;
    tool.SelectFilterConditionI(&isSense, true);
    tool.SelectFilterConditionI(&usage, true);
    Run(state, tool, "count(//Section[1]/Lemma[.//Sense[@Usage]])");
}

void BM_CatalogueRebuild(benchmark::State& state)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    zcDTD* dtd = doc.GetDTD();
    while (dtd->GetNumElements() < 200) {
        auto* e = new zcElement(dtd);
        e->SetName((L"E" + std::to_wstring(dtd->GetNumElements())).c_str());
        e->SetID(dtd->AssignTypeID());
        e->SetAllowPCDATA(true);
        dtd->AddElement(e);
        for (int a = 0; a < 5; ++a) {
            auto* attr = new zcAttribute(e);
            attr->SetName((L"a" + std::to_wstring(a)).c_str());
            attr->SetID(dtd->AssignTypeID());
            e->AddAttribute(attr);
        }
        dtd->GetElementByID(ELEMID_SENSE)->AddChildElement(e, CHILD_ZEROORMORE, 0);
    }
    for (int l = 0; l < 10; ++l) {
        auto* list = new zcAttrList((L"List" + std::to_wstring(l)).c_str());
        list->SetID(dtd->AssignTypeID());
        for (int i = 0; i < 1000; ++i)
            list->AddListItem(dtd->AssignTypeID(), (L"item" + std::to_wstring(i)).c_str());
        dtd->AddAttrList(list);
    }
    size_t conditions = 0;
    double ours = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        zcFilterCatalogue catalogue;
        catalogue.Recreate(&doc, nullptr, {});
        conditions = catalogue.GetNumConditions();
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    state.counters["conditions"] = static_cast<double>(conditions);
    // The reference: the core reading the same structure from its native XML.
    const std::string xml = zWriteStructureXML(&doc);
    double read = 0;
    int reads = 0;
    bool readOK = true;
    for (; reads < 5; ++reads) {
        zcDocument copy;
        copy.CreateDoc(L"Zedra");
        std::vector<std::wstring> errors;
        const auto t0 = std::chrono::steady_clock::now();
        readOK &= zReadStructureXML(&copy, xml, &errors);
        read += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        readOK &= copy.GetDTD() && copy.GetDTD()->GetNumElements() == dtd->GetNumElements();
    }
    state.counters["structure_read_ok"] = readOK ? 1 : 0;
    if (runs && read > 0)
        state.counters["structure_read_ratio"] = (ours / runs) / (read / reads);
    // And xmllint parsing the same text (its time includes starting the program).
    const std::string path = kBase + "_structure.xml";
    std::ofstream(path, std::ios::binary) << xml;
    const auto t0 = std::chrono::steady_clock::now();
    const bool linted = std::system(("xmllint --noout --huge '" + path + "' > /dev/null 2>&1").c_str()) == 0;
    const double lint = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::remove(path.c_str());
    if (runs && linted && lint > 0)
        state.counters["xmllint_ratio"] = (ours / runs) / lint;
}
} // namespace

BENCHMARK(BM_ApplyElement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyAttributeValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyAllOnSameNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueRebuild)->Unit(benchmark::kMillisecond);
