// The time of one idle pass of a section window that has nothing to do, for a section of 1,000
// and of 1,000,000 entries: the pass must not grow with the dictionary, so that the editor uses
// next to no CPU while it sits idle with a large document open. The window is built in-process
// on a document made in memory; a display is needed (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <cstdio>
#include <memory>

#include "bench/toolkit_ui.h"
#include "editor/section/section_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

namespace
{

bool StartToolkit()
{
    return zBenchStartToolkit("bench_editor_section");
}

std::unique_ptr<zcDocument> MakeDocument(int entries)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->CreateMonolingual(L"Bench", L"English", 0, L"", L"");
    zcLanguage* lang = dict->GetLanguage(0);
    lang->ReserveSpaceForChildren(entries);
    wchar_t lemma[16];
    for (int i = 0; i < entries; ++i) {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY, true, true));
        std::swprintf(lemma, 16, L"w%07d", i);
        e->SetLemmaSign(lemma);
        lang->AddChildLast(e);
    }
    return doc;
}

void BM_SectionIdlePassWithNothingRequested(benchmark::State& state)
{
    if (!StartToolkit()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    std::unique_ptr<zcDocument> doc = MakeDocument(static_cast<int>(state.range(0)));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1000, 700));
    CSection* section = CSection::Create(frame, 15999, doc.get(), doc->GetDictionary()->GetLanguage(0));
    frame->Show();
    // The requests of the construction are done by the first pass.
    wxIdleEvent first;
    section->GetEventHandler()->ProcessEvent(first);
    const int builds = section->GetPreviewBuildCount();
    for (auto _ : state) {
        wxIdleEvent idle;
        section->GetEventHandler()->ProcessEvent(idle);
    }
    if (section->GetPreviewBuildCount() != builds)
        state.SkipWithError("an idle pass with nothing requested built the preview");
    // The passes measured were real ones: a request is done by the next.
    section->RefreshPreview();
    wxIdleEvent last;
    section->GetEventHandler()->ProcessEvent(last);
    if (section->GetPreviewBuildCount() != builds + 1)
        state.SkipWithError("the idle handler did not run");
    state.counters["entries"] = static_cast<double>(state.range(0));
    frame->Destroy();
    wxTheApp->ProcessIdle();
}

BENCHMARK(BM_SectionIdlePassWithNothingRequested)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace
