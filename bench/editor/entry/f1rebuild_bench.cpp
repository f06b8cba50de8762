// The attribute panel's rebuild for the sample's largest entry (the most nodes) with GroupFields
// on (the built-in grouping joins the example fields into lines) beside the same rebuild with it
// off, alternated in one run. Counter "groups_ratio": the time with groups divided by the time
// without; goal within 1.3. A display is needed (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/toolkit_ui.h"
#include "editor/entry/attributepanel_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace
{

size_t CountNodes(zcNode* node)
{
    size_t n = 1;
    for (zcNode* c : node->GetChildren())
        n += CountNodes(c);
    return n;
}

void BM_F1RebuildGroupsOnBesideOff(benchmark::State& state)
{
    if (!zBenchStartToolkit("bench_editor_entry")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = doc.get();
    r.pErrors = &errors;
    if (zReadNativeXMLFile(r, zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml")) != 0) {
        state.SkipWithError("the sample could not be read");
        return;
    }
    zApp()->AppSetDoc(doc.get());
    zcEntry* largest = nullptr;
    size_t most = 0;
    for (int l = 0; l < doc->GetDictionary()->GetNumLanguages(); ++l) {
        zcLanguage* s = doc->GetDictionary()->GetLanguage(l);
        for (int i = 0; i < s->GetNumEntries(); ++i)
            if (const size_t n = CountNodes(s->GetEntry(i)); n > most) {
                most = n;
                largest = s->GetEntry(i);
            }
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "F1", wxDefaultPosition, wxSize(900, 700));
    auto* panel = new CAttributes1(frame, wxID_ANY);
    frame->Show();
    panel->LoadF1Settings(doc.get());
    double on = 0, off = 0;
    size_t rows = 0;
    for (auto _ : state) {
        for (bool groups : {false, true}) {
            const_cast<zcF1Config&>(panel->GetConfig()).m_bGroupFields = groups;
            const auto t0 = std::chrono::steady_clock::now();
            panel->Rebuild(doc.get(), largest, largest, false, nullptr);
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            (groups ? on : off) += t;
            rows = panel->GetNumRows();
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["groups_on_ms"] = on / runs * 1000;
    state.counters["groups_off_ms"] = off / runs * 1000;
    state.counters["groups_ratio"] = off > 0 ? on / off : 0;
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["nodes"] = static_cast<double>(most);
    frame->Destroy();
    zApp()->AppSetDoc(nullptr);
}
BENCHMARK(BM_F1RebuildGroupsOnBesideOff)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
