// The compare window's result list rebuilt after a show box changed, on the benchmark fixture
// (rich shape) against a copy in which every hundredth entry differs, beside a minimal virtual
// list of as many plain rows, as large on screen and in the same font, filled in the same run
// (its row count set, then painted). The window compares the first sections, which hold three in four of the fixture's
// entries: 266,700 entries give 200,187 rows (counter "rows"; fewer than 200,000 fails the run).
// Counter "list_ratio": the median rebuild (the box's handler and the paint; the box is ticked
// and unticked in turn) / the plain list's median fill, over 40 of each; goal at most 1.5. Beside
// it, an entry edit with the compare window open against the same edit with none (counter
// "edit_ratio", goal at most 1.2). A display is needed (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Shared/testdata/fixture.h"
#include "bench/toolkit_ui.h"
#include "editor/compare/compare_ui.h"
#include "editor/entry/attributeedits.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/modeldefs.h"
#include "quendle/model/node.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace
{
// The fixture's size that gives the window at least this many rows.
constexpr int kEntries = 266700;
constexpr long kRows = 200000;

template <class F>
double Seconds(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::unique_ptr<zcDocument> LoadNative(const std::string& path)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"");
    zcZedraFile file;
    file.AttachDoc(doc.get());
    int progress = 0;
    std::wstring status;
    if (file.OpenDatasource(zFromUTF8(path)) <= 0)
        return nullptr;
    int r;
    while ((r = file.LoadDictionary(progress, status)) > 0) {
    }
    file.DetachDoc();
    if (r < 0)
        return nullptr;
    doc->OnLoaded();
    return doc;
}

/// The plain reference: a virtual list whose rows are one fixed text.
class CPlainList : public wxListCtrl
{
public:
    explicit CPlainList(wxWindow* parent)
        : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL)
    {
        AppendColumn("current", wxLIST_FORMAT_LEFT, 300);
        AppendColumn("other", wxLIST_FORMAT_LEFT, 300);
    }
    wxString OnGetItemText(long item, long column) const override
    {
        return column == 0 ? wxString::Format("row %ld", item) : wxString("row");
    }
};

void Paint(wxWindow* window)
{
    window->Refresh();
    window->Update();
    wxYield();
}

// The fixture of `entries` entries and its changed copy (the first text of every hundredth entry
// of the first section) written under `dir`; the fixture loaded into `current`. Empty on success,
// else what failed.
std::string MakePair(int entries, const fs::path& dir, std::string& base, std::unique_ptr<zcDocument>& current)
{
    fs::create_directories(dir);
    base = (dir / "fixture").string();
    if (!zWriteFixtureFiles(entries, base))
        return "the fixture could not be written";
    {
        auto copy = LoadNative(base + ".zddict");
        zcLanguage* section = copy ? copy->GetDictionary()->GetLanguage(0) : nullptr;
        for (int i = 0; section && i < section->GetNumEntries(); i += 100) {
            std::vector<zcNode*> all;
            section->GetEntry(i)->GetAllDescendants(all);
            for (zcNode* n : all)
                if (n->GetClassType() == NODE_TEXTNODE) {
                    auto* t = static_cast<zcText*>(n);
                    t->SetText(t->GetText() + std::wstring(L" (changed)"));
                    break;
                }
        }
        zcZedraFile io;
        io.SetDoc(copy.get());
        if (!copy || io.SaveAs(zFromUTF8(base + "-other.zddict")) < 0)
            return "the changed copy could not be written";
        io.Close();
    }
    current = LoadNative(base + ".zddict");
    if (!current)
        return "the fixture could not be loaded";
    static const bool registered = [] {
        zIORegistriesInit();
        zRegisterZedraFile(g_pIORegistry, IOFLAG_OPEN, L"zedra", L"Dictionary");
        return true;
    }();
    (void)registered;
    zApp()->SetNoUserInteraction(true);
    return "";
}

void BM_CompareListAfterShowBox(benchmark::State& state)
{
    if (!zBenchStartToolkit("bench_editor_compare_ui")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const int entries = static_cast<int>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-comparelist-" + std::to_string(::getpid()));
    std::string base;
    std::unique_ptr<zcDocument> current;
    if (const std::string failed = MakePair(entries, dir, base, current); !failed.empty()) {
        state.SkipWithError(failed.c_str());
        fs::remove_all(dir);
        return;
    }

    auto* frame = new wxFrame(nullptr, wxID_ANY, "compare", wxDefaultPosition, wxSize(1000, 800));
    frame->Show();
    auto* dlg = new CDlgCompare(zFromUTF8(base + "-other.zddict"), frame, current.get(), wxSize(975, 775), false);
    dlg->Show();
    wxYield();
    // The plain list as large as the window's and in its font (the window's list takes the
    // interface font of the settings), so that both paint as many lines of the same glyphs' size.
    auto* plainFrame = new wxFrame(nullptr, wxID_ANY, "plain");
    auto* plain = new CPlainList(plainFrame);
    plain->SetFont(dlg->GetListCtrl()->GetFont());
    plainFrame->SetClientSize(dlg->GetListCtrl()->GetSize());
    plainFrame->Show();
    wxYield();
    auto* box = dynamic_cast<wxCheckBox*>(dlg->FindWindowByName("MERGE_SHOW_SAME"));
    const long rows = dlg->GetListCtrl()->GetItemCount();
    if (!box || rows < kRows) {
        state.SkipWithError("the compare window has fewer than 200,000 rows");
        return;
    }
    std::vector<double> rebuilds, fills;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            rebuilds.push_back(Seconds([&] {
                box->SetValue(!box->GetValue());
                wxCommandEvent event(wxEVT_CHECKBOX, CDlgCompare::ID_SHOW_SAME);
                event.SetEventObject(box);
                event.SetInt(box->GetValue() ? 1 : 0);
                box->ProcessWindowEvent(event);
                Paint(dlg->GetListCtrl());
            }));
            plain->SetItemCount(0);
            Paint(plain);
            fills.push_back(Seconds([&] {
                plain->SetItemCount(rows);
                Paint(plain);
            }));
        }
    }
    std::sort(rebuilds.begin(), rebuilds.end());
    std::sort(fills.begin(), fills.end());
    const double rebuild = rebuilds[rebuilds.size() / 2], fill = fills[fills.size() / 2];
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rebuild_ms"] = rebuild * 1000;
    state.counters["plain_ms"] = fill * 1000;
    state.counters["list_ratio"] = fill > 0 ? rebuild / fill : 0;
    dlg->Destroy();
    plainFrame->Destroy();
    frame->Destroy();
    wxYield();
    current->DeleteDoc();
    fs::remove_all(dir);
}

// One entry edit as the section window makes it (the pronunciation through the edit gate, then
// the event loop's pass that repaints), on 1,000 entries spread over the section, first with no
// compare window, then on 1,000 others with the window open on the whole section pair (it refreshes the edited
// entry's row and its title). Counter "edit_ratio": the median edit over all rounds with the window / without;
// goal at most 1.2. A display is needed (run under xvfb-run).
void BM_EntryEditWithCompareOpen(benchmark::State& state)
{
    if (!zBenchStartToolkit("bench_editor_compare_ui")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const int entries = static_cast<int>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("zd-bench-compareedit-" + std::to_string(::getpid()));
    std::string base;
    std::unique_ptr<zcDocument> current;
    if (const std::string failed = MakePair(entries, dir, base, current); !failed.empty()) {
        state.SkipWithError(failed.c_str());
        fs::remove_all(dir);
        return;
    }
    zApp()->AppSetDoc(current.get());
    zcLanguage* section = current->GetDictionary()->GetLanguage(0);
    // Two sets of as many entries, the one edited without the window, the other with it (so that
    // its first round turns equal pairs into different ones).
    std::vector<zcEntry*> editedWithout, editedWith;
    // An odd step: the edited entries are not all among the copy's changed ones (every hundredth),
    // whose pairs differ already.
    const int step = std::max(2, section->GetNumEntries() / 1000) | 1;
    for (int i = 0; i + step / 2 < section->GetNumEntries(); i += step) {
        editedWithout.push_back(section->GetEntry(i));
        editedWith.push_back(section->GetEntry(i + step / 2));
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "section", wxDefaultPosition, wxSize(1000, 800));
    frame->Show();
    wxYield();
    int round = 0;
    bool refused = false;
    // The time of each edit and the repaint after it, each round giving a new text.
    auto edits = [&](const std::vector<zcEntry*>& edited, wxWindow* painted, std::vector<double>& times) {
        const std::wstring text = L"/edit " + std::to_wstring(++round) + L"/";
        for (zcEntry* e : edited)
            times.push_back(Seconds([&] {
                refused |= !zEditAttributeText(e, ATTRID_ENTRY_PRONUNCIATION, text);
                Paint(painted);
            }));
    };
    auto median = [](std::vector<double>& times) {
        std::sort(times.begin(), times.end());
        return times.empty() ? 0.0 : times[times.size() / 2];
    };
    std::vector<double> withoutTimes, withTimes;
    double without = 0, with = 0;
    long rows = 0;
    bool followed = true;
    for (auto _ : state) {
        edits(editedWithout, frame, withoutTimes);
        auto* dlg = new CDlgCompare(zFromUTF8(base + "-other.zddict"), frame, current.get(), wxSize(975, 775), false);
        dlg->Show();
        wxYield();
        rows = dlg->GetListCtrl()->GetItemCount();
        const int sameBefore = dlg->GetEngine().m_nSame;
        edits(editedWith, frame, withTimes);
        // The window followed the edits: in the first round pairs that were equal now differ.
        if (round == 2)
            followed = dlg->GetEngine().m_nSame < sameBefore;
        dlg->Destroy();
        wxYield();
    }
    without = median(withoutTimes);
    with = median(withTimes);
    if (refused || rows < kRows || !followed)
        state.SkipWithError(refused         ? "an edit was refused"
                            : rows < kRows  ? "the compare window has fewer than 200,000 rows"
                                            : "the compare window did not follow the edits");
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["edits"] = static_cast<double>(editedWith.size());
    state.counters["without_us"] = without * 1e6;
    state.counters["with_us"] = with * 1e6;
    state.counters["edit_ratio"] = without > 0 ? with / without : 0;
    frame->Destroy();
    wxYield();
    zApp()->AppSetDoc(nullptr);
    current->DeleteDoc();
    fs::remove_all(dir);
}
} // namespace

BENCHMARK(BM_CompareListAfterShowBox)->Arg(kEntries)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_EntryEditWithCompareOpen)->Arg(kEntries)->Unit(benchmark::kMillisecond)->Iterations(3);
