// The entry tree's context menu of an entry that gives nine text-command terms (its headword and
// eight attribute values), with three AI servers configured (the public service and two on this
// computer), built as the tree builds it on a right click (the text-command submenus filled when
// opened), beside a menu of as many plain items as the whole menu holds with every submenu filled,
// appended directly (the toolkit's own cost). Counter "plain_ratio": our time divided by the
// plain menu's; target under 300 ms and within 2x. Also: opening one term's submenu, and the
// whole menu built with every submenu filled. A display is needed (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <wx/menu.h>

#include <chrono>
#include <memory>
#include <string>

#include "Shared/menus/menuhelper_ui.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/options/options.h"
#include "bench/toolkit_ui.h"
#include "editor/entry/edit_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

namespace
{

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool StartToolkit()
{
    if (!zBenchStartToolkit("bench_editor_entry"))
        return false;
    zGetOptions()->SetString(L"/AI", L"Servers", L"127.0.0.1:1234\nAPI=LMStudio\n127.0.0.1:11434\n");
    return true;
}

/// A dictionary with one entry whose element carries eight more text attributes, all filled.
std::unique_ptr<zcDocument> MakeDocument(zcEntry*& entry)
{
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    zcElement* elem = doc->GetDTD()->GetElementByID(ELEMID_ENTRY);
    std::vector<zcAttribute*> attrs;
    for (int i = 0; i < 8; ++i) {
        auto* a = new zcAttribute(elem);
        a->SetName((L"term" + std::to_wstring(i)).c_str());
        a->SetID(doc->GetDTD()->AssignTypeID());
        elem->AddAttribute(a);
        attrs.push_back(a);
    }
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->CreateMonolingual(L"Bench", L"English", 0, L"", L"");
    entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY, true, true));
    entry->SetLemmaSign(L"lantern");
    for (size_t i = 0; i < attrs.size(); ++i)
        entry->SetAttributeS(attrs[i], (L"word " + std::to_wstring(i)).c_str());
    dict->GetLanguage(0)->AddChildLast(entry);
    return doc;
}

/// The items of the menu and its submenus, with every submenu filled as opening it would.
int CountItemsFilled(wxMenu* menu)
{
    zFillMenuNow(menu);
    int n = 0;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        ++n;
        if (item->IsSubMenu())
            n += CountItemsFilled(item->GetSubMenu());
    }
    return n;
}

/// The first text-command submenu of the menu.
wxMenu* FirstTermSubmenu(wxMenu* menu)
{
    for (wxMenuItem* item : menu->GetMenuItems())
        if (item->IsSubMenu() && item->GetItemLabelText().StartsWith("Search / AI / Text Commands for: "))
            return item->GetSubMenu();
    return nullptr;
}

void BM_NodeMenuBesidePlainItems(benchmark::State& state)
{
    if (!StartToolkit()) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    zcEntry* entry = nullptr;
    std::unique_ptr<zcDocument> doc = MakeDocument(entry);
    std::unique_ptr<CEdit> edit(zCreateEditForNode(doc.get(), entry));
    double ours = 0, openOne = 0, full = 0, plain = 0;
    int items = 0;
    for (auto _ : state) {
        zcMenuHelper helper;
        // The menu as a right click shows it: the text-command submenus are filled when opened.
        auto t0 = std::chrono::steady_clock::now();
        auto menu = std::make_unique<wxMenu>();
        PrepareContextMenu(edit.get(), menu.get(), &helper);
        ours += Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        zFillMenuNow(FirstTermSubmenu(menu.get()));
        openOne += Seconds(t0);
        menu.reset();

        // Every submenu filled: what building it all at once costs, and how many items it holds.
        t0 = std::chrono::steady_clock::now();
        auto whole = std::make_unique<wxMenu>();
        PrepareContextMenu(edit.get(), whole.get(), &helper);
        items = CountItemsFilled(whole.get());
        full += Seconds(t0);
        whole.reset();

        t0 = std::chrono::steady_clock::now();
        auto flat = std::make_unique<wxMenu>();
        for (int i = 0; i < items; ++i)
            flat->Append(wxID_ANY, "Item " + std::to_string(i));
        plain += Seconds(t0);
        flat.reset();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / runs * 1000;
    state.counters["open_term_ms"] = openOne / runs * 1000;
    state.counters["all_filled_ms"] = full / runs * 1000;
    state.counters["plain_ms"] = plain / runs * 1000;
    state.counters["items"] = items;
    if (plain > 0) {
        state.counters["plain_ratio"] = ours / plain;
        state.counters["all_filled_plain_ratio"] = full / plain;
    }
    state.SetLabel("9 terms, 3 AI servers");
}
BENCHMARK(BM_NodeMenuBesidePlainItems)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
