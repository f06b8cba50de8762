// The entry list in the real editor under the virtual display, driven by simulated keys after
// the start-up (the document comes from the command line), chosen by ZD_LIST_SCENARIO:
// - "sample": the two-section sample: the list is virtual and has a row per entry; typing in the
//   quick-search box selects the expected entry; Down, End and Home in the list move the
//   selection; the recent entries keep the last entries visited and choosing one keeps their
//   order; Escape and Shift+Escape move the focus; the section's entry commands move too;
// - "large": a generated dictionary of Greek headwords: the list has a row per entry, typing a
//   Greek headword (through xdotool, which types any character) selects it, End shows the last
//   row;
// - "han": the sample with a headword in Han characters: its row is drawn with fonts that have
//   its glyphs, not with the boxes that stand for missing ones.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <dlfcn.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/fontutil.h>
#include <wx/listctrl.h>
#include <wx/utils.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <string>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/editing/entryanalysis.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameevents.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

/// Clicks the window, so that the display gives it the keys, and gives it the focus.
void FocusByClick(wxWindow* w)
{
    zdgui::FocusByClick(w, wxPoint(w->GetSize().x / 2, 6));
}

std::string Lemma(const zcEntry* e)
{
    return e ? zToUTF8(e->GetLemmaSignL()) : "(none)";
}

std::string Selected(CSection* s)
{
    return Lemma(s->GetSelectedEntry());
}

long SelectedRow(CSection* s)
{
    return s->GetEntryList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void CheckSample(CFrameWindow* frame)
{
    CSection* s = Section(0);
    CZDListCtrl* list = s->GetEntryList();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    Check(list->HasFlag(wxLC_VIRTUAL), "the entry list is a virtual list");
    Check(list->GetItemCount() == language->GetNumEntries(),
          "one row per entry: " + std::to_string(list->GetItemCount()));
    Check(list->OnGetItemText(list->GetItemCount(), 0) == "(?)", "a row past the end reads \"(?)\"");
    std::string firstLabel = list->OnGetItemText(0, 0).ToStdString(wxConvUTF8);
    Check(firstLabel == Lemma(language->GetEntry(0)), "row 0 shows the first entry: " + firstLabel);

    // A changed entry: dark red, with its marker; the others keep the toolkit's look.
    language->GetEntry(1)->SetChanged(true, false);
    wxListItemAttr* attr = list->OnGetItemAttr(1);
    Check(attr && attr->GetTextColour() == wxColour(150, 20, 20) && !list->OnGetItemAttr(0),
          "a changed entry's row is dark red");
    Check(list->OnGetItemText(1, 0) == wxString(language->GetEntry(1)->GetLemmaSignL()) + "   *",
          "and shows its marker: " + list->OnGetItemText(1, 0).ToStdString(wxConvUTF8));
    language->GetEntry(1)->SetChanged(false, false);

    // Typing in the quick-search box.
    FocusByClick(s->GetQuickSearch());
    wxUIActionSimulator().Text("bri");
    Settle();
    Check(s->GetQuickSearchText() == L"bri", "the box holds the typed text");
    Check(Selected(s) == "bridge", "typing \"bri\" selects bridge: " + Selected(s));
    Check(SelectedRow(s) >= 0 && list->OnGetItemText(SelectedRow(s), 0) == "bridge", "its row is the selected row");
    for (int i = 0; i < 3; ++i)
        Key(WXK_BACK);
    wxUIActionSimulator().Text("zz");
    Settle();
    Check(SelectedRow(s) == list->GetItemCount() - 1, "a text after every headword selects the last row");

    // Keyboard in the list.
    s->SetSelectedEntry(language->FindEntries(L"bread").at(0), false);
    Settle();
    FocusByClick(list);
    s->SetSelectedEntry(language->FindEntries(L"bread").at(0), false);
    Settle();
    const long bread = SelectedRow(s);
    Key(WXK_DOWN);
    Check(SelectedRow(s) == bread + 1 && s->GetSelectedEntry() == language->GetEntry(static_cast<int>(bread + 1)),
          "Down selects the next entry: " + Selected(s));
    const std::string afterBread = Selected(s);
    Key(WXK_END);
    Check(SelectedRow(s) == list->GetItemCount() - 1 && Selected(s) == Lemma(language->GetEntry(language->GetNumEntries() - 1)),
          "End selects the last entry: " + Selected(s));
    Key(WXK_HOME);
    Check(SelectedRow(s) == 0 && Selected(s) == Lemma(language->GetEntry(0)), "Home selects the first entry");

    // The recent entries: the last visited first, each once.
    wxListCtrl* recent = s->GetRecentList();
    auto recentLabel = [&](long row) { return recent->GetItemText(row).ToStdString(wxConvUTF8); };
    Check(recent->GetItemCount() >= 4 && recentLabel(0) == Lemma(language->GetEntry(0)) &&
              recentLabel(1) == Lemma(language->GetEntry(language->GetNumEntries() - 1)) && recentLabel(2) == afterBread &&
              recentLabel(3) == "bread",
          "the recent entries are the last visited: " + recentLabel(0) + ", " + recentLabel(1) + ", " + recentLabel(2) +
              ", " + recentLabel(3));
    int breads = 0;
    for (long row = 0; row < recent->GetItemCount(); ++row)
        breads += recentLabel(row) == "bread";
    Check(breads == 1, "each entry once in the recent entries");
    // Choosing an item selects its entry and keeps the order.
    std::vector<std::string> before;
    for (long row = 0; row < recent->GetItemCount(); ++row)
        before.push_back(recentLabel(row));
    const wxRect item = [&] {
        wxRect r;
        recent->GetItemRect(2, r);
        return r;
    }();
    const wxPoint at = recent->ClientToScreen(wxPoint(item.x + 10, item.y + item.height / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    Settle(3);
    sim.MouseClick();
    Settle();
    std::vector<std::string> after;
    for (long row = 0; row < recent->GetItemCount(); ++row)
        after.push_back(recentLabel(row));
    Check(Selected(s) == before[2], "clicking a recent entry selects it: " + Selected(s));
    Check(after == before, "and leaves the recent entries' order");

    // Escape: the quick-search box with its text selected; Shift+Escape: the list.
    FocusByClick(list);
    Key(WXK_ESCAPE);
    long from = 0, to = 0;
    s->GetQuickSearch()->GetSelection(&from, &to);
    Check(wxWindow::FindFocus() == s->GetQuickSearch() && to - from == static_cast<long>(s->GetQuickSearchText().size()),
          "Escape focuses the quick-search box with its text selected");
    Key(WXK_ESCAPE, wxMOD_SHIFT);
    Check(wxWindow::FindFocus() == list, "Shift+Escape focuses the entry list");

    // The section's entry commands (Alt+Home and Alt+End in the window; the menu ids 12400..12403).
    for (int id : {12403, 12401, 12400, 12402}) {
        wxCommandEvent command(wxEVT_MENU, id);
        s->ProcessWindowEvent(command);
        Settle(2);
    }
    Check(SelectedRow(s) == 1, "Last, Previous, First, Next end on row 1");
    // The frame's Entry menu reaches the selected section window.
    s->OnZDSetFocus();
    wxCommandEvent last(wxEVT_MENU, ID_ENTRY_LAST);
    frame->ProcessWindowEvent(last);
    Settle(2);
    Check(SelectedRow(s) == list->GetItemCount() - 1, "Entry > Last in the frame selects the last row");
    wxCommandEvent previous(wxEVT_MENU, ID_ENTRY_PREVIOUS);
    frame->ProcessWindowEvent(previous);
    Settle(2);
    Check(SelectedRow(s) == list->GetItemCount() - 2, "Entry > Previous in the frame selects the row before");

    // Edit > Copy term puts the selected entry's lemma sign on the clipboard.
    const std::string term = Selected(s);
    wxCommandEvent copy(wxEVT_MENU, ID_EDIT_COPY_MAINKEY);
    frame->ProcessWindowEvent(copy);
    Settle(3);
    wxString pasted;
    if (wxTheClipboard->Open()) {
        wxTextDataObject text;
        if (wxTheClipboard->GetData(text))
            pasted = text.GetText();
        wxTheClipboard->Close();
    }
    Check(!term.empty() && pasted.ToStdString(wxConvUTF8) == term, "Edit > Copy term copies " + term);

    // Indexing by an attribute (the main toolbar's choice): a row per sense, by its POS, and back.
    zcElement* senseE = g_pDoc->GetDTD()->GetElementByID(ELEMID_SENSE);
    zcAttribute* pos = senseE->FindAttributeByName(L"POS");
    int senses = 0;
    for (int i = 0; i < language->GetNumEntries(); ++i)
        senses += language->GetEntry(i)->GetNumDescendantsOfElementType(ELEMID_SENSE);
    Evt_IndexBy.Trigger(nullptr, pos);
    Settle(3);
    Check(list->GetItemCount() == senses && list->OnGetItemText(0, 0) == "adjective",
          "indexed by POS: a row per sense (" + std::to_string(list->GetItemCount()) + "), adjectives first");
    Evt_IndexBy.Trigger(nullptr, nullptr);
    Settle(3);
    Check(list->GetItemCount() == language->GetNumEntries(), "without an index: a row per entry again");

    // A rename made outside the window (as a script makes it) re-sorts the row.
    zcEntry* stone = language->FindEntries(L"stone").at(0);
    stone->SetLemmaSign(L"aaa stone");
    zLemmaSignHasChanged(stone, false);
    Settle(3);
    Check(list->OnGetItemText(0, 0) == "aaa stone" && s->GetEntries()->GetModel().FindFirstRow(stone) == 0,
          "a headword renamed elsewhere moves to its place in the list");
}

void CheckLarge(CFrameWindow* frame)
{
    CSection* s = Section(0);
    CZDListCtrl* list = s->GetEntryList();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    Check(language->GetNumEntries() >= 100000 && list->GetItemCount() == language->GetNumEntries(),
          "one row per entry: " + std::to_string(list->GetItemCount()));
    // A headword two thirds down: the first row with exactly that text is the one selected.
    const std::wstring target = language->GetEntry(language->GetNumEntries() * 2 / 3)->GetLemmaSignL();
    FocusByClick(s->GetQuickSearch());
    // xdotool maps each Greek letter to a spare key while it types it; a key the program reads
    // only after the mapping was undone (a busy machine) is lost. So each letter is typed until the
    // box shows it, a bounded number of times.
    std::wstring typed;
    bool allTyped = true;
    for (const wchar_t letter : target) {
        typed += letter;
        bool shown = false;
        for (int attempt = 0; attempt < 5 && !shown; ++attempt)
            shown = XdoType(zToUTF8(std::wstring(1, letter)), 300, 5) &&
                    WaitFor([&] { return s->GetQuickSearchText() == typed; }, 400);
        allTyped = allTyped && shown;
    }
    Check(allTyped, "xdotool typed " + zToUTF8(target));
    Settle(40);
    Check(s->GetQuickSearchText() == target, "the box holds the Greek text: " + zToUTF8(s->GetQuickSearchText()));
    Check(s->GetSelectedEntry() && s->GetSelectedEntry()->GetLemmaSignL() == target,
          "typing a Greek headword selects it: " + Selected(s));
    const long row = SelectedRow(s);
    Check(row > 0 && row >= list->GetTopItem() && row < list->GetTopItem() + list->GetCountPerPage(),
          "its row is on screen: " + std::to_string(row));
    FocusByClick(list);
    Key(WXK_END);
    Settle(20);
    const long last = list->GetItemCount() - 1;
    Check(SelectedRow(s) == last, "End selects the last row");
    Check(list->GetTopItem() + list->GetCountPerPage() >= last && list->GetTopItem() <= last,
          "End scrolls to the last row (top row " + std::to_string(list->GetTopItem()) + ")");
    (void)frame;
}

/// How many glyphs of `text` no installed font has when it is laid out in the window's font, as
/// the toolkit lays it out for drawing (through Pango, with the fonts fontconfig falls back on);
/// -1 when the toolkit's libraries cannot be reached. They are loaded in this process already.
int UnknownGlyphs(wxWindow* window, const wxString& text)
{
    using CreateLayout = void* (*)(void* widget, const char* text);
    using SetFont = void (*)(void* layout, const PangoFontDescription* font);
    using Count = int (*)(void* layout);
    using Unref = void (*)(void* object);
    auto create = reinterpret_cast<CreateLayout>(dlsym(RTLD_DEFAULT, "gtk_widget_create_pango_layout"));
    auto setFont = reinterpret_cast<SetFont>(dlsym(RTLD_DEFAULT, "pango_layout_set_font_description"));
    auto count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "pango_layout_get_unknown_glyphs_count"));
    auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    const wxFont windowFont = window->GetFont();
    const wxNativeFontInfo* font = windowFont.GetNativeFontInfo();
    if (!create || !setFont || !count || !unref || !font || !window->GetHandle())
        return -1;
    void* layout = create(window->GetHandle(), text.utf8_str());
    if (!layout)
        return -1;
    setFont(layout, font->description);
    const int missing = count(layout);
    unref(layout);
    return missing;
}

void CheckHan(CFrameWindow* frame)
{
    CSection* s = Section(0);
    CZDListCtrl* list = s->GetEntryList();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    const std::wstring han = L"\u4E2D\u6587";
    zcEntry* entry = language->GetEntry(0);
    entry->SetLemmaSign(han.c_str());
    zLemmaSignHasChanged(entry, false);
    Settle(3);
    const long row = s->GetEntries()->GetModel().FindFirstRow(entry);
    Check(row >= 0 && list->OnGetItemText(row, 0) == han, "the list has a row with the Han headword");
    list->EnsureVisible(row);
    Settle(3);
    ShotOfWindow(frame, Env("ZD_SHOT_FOLDER"), "entrylist-han.png");
    // A character of the last private-use plane, which no font has: the count sees boxes.
    Check(UnknownGlyphs(list, wxString(L"\U0010FFFD")) == 1, "a character no font has counts as a box");
    const int missing = UnknownGlyphs(list, han);
    Check(missing == 0, "the Han headword is drawn, not as boxes (" + std::to_string(missing) + " missing glyphs)");
}

class CEntryListScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && zGetNumWindows() >= 1 && Section(0), "the document is open in a section window"))
            return;
        frame->Raise();
        Settle(20);
        const std::string scenario = Env("ZD_LIST_SCENARIO");
        if (scenario == "sample")
            CheckSample(frame);
        else if (scenario == "large")
            CheckLarge(frame);
        else if (scenario == "han")
            CheckHan(frame);
        else
            Check(false, "a known scenario was named");
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CEntryListScenarioApp)
