// The compare window's structure-definition commands on two generated structure definitions of
// 300 element types with 10 attribute types each and 5 style sets (the other has 30 more types, a
// data type changed in every tenth attribute type, the text permission turned round in every
// seventh element type and a font changed in one set), beside Python's comparison of the two
// structure definitions read from their native XML exports (element and attribute types by name,
// data types, text permission, styles by set position), in the same run:
// - "ours_ms": the compare page plus the structure merge into the current document;
// - "python_ms": Python's parse and comparison, timed inside Python (start-up left out);
// - "python_ratio": ours / Python's, target at most 1;
// - "counts_match": the page's rows for types only in the other and for changed data types equal
//   Python's counts (1) or not (0).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "editor/compare/mergedtd.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/xml/nativexml.h"
#include "tests/editor/compare/compare_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kElements = 300, kAttributes = 10, kSets = 5, kExtra = 30;

/// A dictionary whose structure has the generated element types; `other` gives the variations.
std::unique_ptr<comparetest::zsDict> MakeStructure(bool other)
{
    auto dict = std::make_unique<comparetest::zsDict>();
    zcDocument* doc = dict->doc.get();
    for (int k = 0; k < kSets; ++k) {
        auto* set = new zcStyles((L"Set " + std::to_wstring(k)).c_str());
        doc->AddStyleSet(set);
    }
    zcDTD* dtd = doc->GetDTD();
    const int count = kElements + (other ? kExtra : 0);
    for (int e = 0; e < count; ++e) {
        const bool text = (e % 7 == 0) != other;
        zcElement* elem = AddElement(doc, (L"Type" + std::to_wstring(e)).c_str(), NODE_NODE, int(dtd->GetNextTypeID()),
                                     text ? ELEMENTFLAG_PCDATA : 0, true);
        for (int a = 0; elem && a < kAttributes; ++a) {
            const zeType type = other && a == (e % kAttributes) && e % 10 == 0 ? ATTR_NDATA : ATTR_CDATA;
            AddElementAttribute(doc, elem, (L"Attr" + std::to_wstring(a)).c_str(), type, ATTRDEF_IMPLIED, nullptr,
                                int(dtd->GetNextTypeID()), 0);
        }
    }
    for (int k = 0; k < kSets; ++k)
        zCreateDefaultStyles(doc, doc->GetStyleSet(k));
    if (other)
        for (unsigned i = 0; i < doc->GetStyleSet(2)->GetNumStyles(); ++i)
            doc->GetStyleSet(2)->GetStyle(i)->sFont = L"Serif";
    return dict;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

const char* kPython = R"PY(
import re, sys, time, xml.etree.ElementTree as ET
t0 = time.perf_counter()
def read(path):
    text = open(path, encoding="utf-8").read()
    types = {(m.group(2), m.group(3)): m.group(1) for m in
             re.finditer(r"<!-- ATTDATA (\w+),[^>]*-->\s*<!ATTLIST (\S+) (\S+)", text)}
    root = ET.fromstring(text.encode("utf-8"))
    elems = {}
    for e in root.iter("elementtype"):
        attrs = {a.get("name"): types.get((e.get("name"), a.get("name"))) for a in e.findall("attributetype")}
        elems[e.get("name")] = (int(e.get("flags", "0")) & 16, attrs)
    sets = []
    for s in root.iter("styleset"):
        sets.append({(st.get("type"), st.get("elementname"), st.get("attributename")): st.get("style")
                     for st in s.findall("style")})
    return elems, sets
(e1, s1), (e2, s2) = read(sys.argv[1]), read(sys.argv[2])
only_other = sum(1 for n in e2 if n not in e1)
types = pcdata = styles = 0
for n, (p1, a1) in e1.items():
    if n not in e2:
        continue
    p2, a2 = e2[n]
    pcdata += p1 != p2
    types += sum(1 for a in a1 if a in a2 and a1[a] != a2[a])
for k in range(min(len(s1), len(s2))):
    styles += sum(1 for key, v in s1[k].items() if key in s2[k] and s2[k][key] != v)
print(only_other, types, pcdata, styles, time.perf_counter() - t0)
)PY";

void BM_CompareAndMergeStructure(benchmark::State& state)
{
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-mergedtd-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::unique_ptr<comparetest::zsDict> other = MakeStructure(true);
    double ours = 0, python = 0;
    bool match = false;
    for (auto _ : state) {
        std::unique_ptr<comparetest::zsDict> current = MakeStructure(false);
        if (!zWriteNativeXMLFile(current->doc.get(), (dir / "current.xml").wstring()) ||
            !zWriteNativeXMLFile(other->doc.get(), (dir / "other.xml").wstring())) {
            state.SkipWithError("the native XML exports could not be written");
            return;
        }
        const auto t0 = std::chrono::steady_clock::now();
        const std::string page = zcMergeDTD().DoCompareDTD(current->doc.get(), other->doc.get());
        const double compared = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        zsMergeDTDSummary summary;
        const bool merged = zcMergeDTD().DoMergeDTD(current->doc.get(), other->doc.get(), summary);
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(page.data());
        state.counters["compare_ms"] = compared * 1e3;
        if (!merged || summary.nElementsAdded != kExtra) {
            state.SkipWithError("the merge did not add the other's element types");
            return;
        }
        {
            std::ofstream(dir / "compare.py") << kPython;
        }
        const std::string command = "/usr/bin/python3 '" + (dir / "compare.py").string() + "' '" +
                                    (dir / "current.xml").string() + "' '" + (dir / "other.xml").string() + "'";
        int onlyOther = -1, types = -1, pcdata = -1, styles = -1;
        if (FILE* p = popen(command.c_str(), "r")) {
            if (std::fscanf(p, "%d %d %d %d %lf", &onlyOther, &types, &pcdata, &styles, &python) != 5)
                python = 0;
            pclose(p);
        }
        match = onlyOther == Count(page, ";font-weight:bold\">elem</td><td valign=\"top\" width=\"40%\" "
                                         "style=\"color:navy;") &&
                types == Count(page, ">type</td>") && pcdata == Count(page, ">AllowsPCDATA</td>");
        state.counters["page_kb"] = double(page.size()) / 1024;
        state.counters["python_types"] = types;
        state.counters["python_styles_differing"] = styles;
    }
    fs::remove_all(dir);
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["python_ms"] = python * 1e3;
    if (python > 0)
        state.counters["python_ratio"] = ours / python;
    state.counters["counts_match"] = match ? 1 : 0;
}
BENCHMARK(BM_CompareAndMergeStructure)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
