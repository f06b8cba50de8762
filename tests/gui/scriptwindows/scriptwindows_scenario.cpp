// The editor started for real on the sample, with scripts run as the command line runs them (a
// user's action through the program's run sequence) against the main frame and the section
// windows, and what they did read back from the real windows:
// - three EntryNext from the first row select the fourth row of the entry list;
// - two tagged entries and FilterTagged leave exactly them in the list (screenshot);
// - DoSearch("sea", true) shows the F3 tab with its results and field breakdown (screenshot);
// - the edge cases of the methods (same-result pairs, nils and the range error at the list's
//   ends, SetSelectedEntry(0), SelectNextTagged on the last, DoSearchTag(false), links that the
//   page's view follows, SetNodeSelection with an entry alone, DoSaveAs's results, an export name
//   in other letter case);
// - refusals: a read-only run, Entry.lua closing the windows, a kept window after
//   OnSectionsChanged;
// - GetEntryHTML and SaveAs with the native file's GUID write files the shell script checks.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>

#include <fstream>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/searchpanel_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/base/globals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"

namespace
{
using namespace zdgui;

// Holds one script run's outcome. When rc is zLUA_OK, text is what main returned; otherwise text
// is the error message. Test Ok() before reading text as a value, since a refusal check searches
// the same field for the error's wording.
struct Result
{
    int rc;
    std::wstring text;
    bool Ok() const { return rc == zLUA_OK; }
};

/// Runs `body` as main's body in a run of `kind`, as the command line runs its script.
Result RunScript(const std::wstring& body, zeScriptRunKind kind = zeScriptRunKind::Action)
{
    zsScriptRun run;
    run.eKind = kind;
    run.sName = L"cmdline.lua";
    run.sOperation = "an event handler";
    run.bInteractive = false;
    run.bReport = false;
    Result r{0, {}};
    // The body is wrapped in main, so its return must be the last statement of its block, as Lua
    // requires. The line break before the closing end keeps a trailing Lua comment in a body from
    // swallowing it. An error comes back in r.text instead of stopping the program, so each check
    // can print it.
    r.rc = zRunScriptText(run, L"function main()\n" + body + L"\nend", r.text);
    return r;
}

std::string Utf8(const std::wstring& text)
{
    return zToUTF8(text);
}

CSection* Selected(CFrameWindow* frame)
{
    // The cast gives null both when no section window is selected and when the selected window is
    // of another class. RunSteps tests this once at the start, and the steps then use the pointer
    // without testing it again.
    return dynamic_cast<CSection*>(frame->GetSelectedSectionWindow());
}

/// The entry of a row of the real entry list, and the list's text of that row.
zcEntry* RowEntry(CSection* s, long row)
{
    // Rows are counted from 0 in the list as it stands now, so the same number names another entry
    // once a filter is on. A null row gives a null entry, which callers must test before using it.
    zcSortedEntry* sorted = s->GetEntries()->GetModel().GetRow(row);
    return sorted ? sorted->GetEntry() : nullptr;
}

bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

void Navigation(CFrameWindow* frame, CSection* s)
{
    // EntryFirst goes to row 0 and the three EntryNext to rows 1, 2 and 3, hence the 3 in the
    // check below. The script returns the lemma sign so that its own view of the selection can be
    // compared with the real control.
    const Result r = RunScript(L"local s = zFrameWindow():GetSelectedSectionWindow()\n"
                               L"s:EntryFirst() s:EntryNext() s:EntryNext() s:EntryNext()\n"
                               L"return s:GetSelectedEntry():GetLemmaSign()");
    Settle();
    wxListCtrl* list = s->GetEntryList();
    // Starting from -1 makes the search include row 0. With nothing selected it returns -1, which
    // fails the comparison with 3.
    const long shown = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    zcEntry* fourth = RowEntry(s, 3);
    // Three sources must agree: the control's selected row, the model's entry for that row, and
    // the script's answer. The row's text only has to begin with the lemma sign, so further text
    // after it is accepted.
    Check(r.Ok() && fourth && shown == 3 && r.text == fourth->GetLemmaSign() &&
              list->GetItemText(3).ToStdWstring().find(r.text) == 0,
          "three EntryNext select the fourth row of the entry list: " + Utf8(r.text) + " / " +
              Utf8(list->GetItemText(3).ToStdWstring()));
}

void SameResults()
{
    const struct
    {
        // Each body does its comparison in Lua and returns it through tostring, so a mismatch
        // arrives as the text "false". Two nils compare equal in Lua, which is why the selected
        // section and the selected entry are also tested against nil: without that, two methods
        // that both found nothing would pass.
        const wchar_t* body;
        const wchar_t* expected;
        const char* what;
    } cases[] = {
        {L"local f = zFrameWindow() return tostring(f:GetSelectedSection() == f:GetCurrentLanguage() and "
         L"f:GetSelectedSection() ~= nil)",
         L"true", "GetSelectedSection and GetCurrentLanguage"},
        {L"local s = zFrameWindow():GetSelectedSectionWindow() return tostring(s:GetLanguage() == s:GetDocSection() "
         L"and s:GetLanguage() == zFrameWindow():GetCurrentLanguage())",
         L"true", "GetLanguage and GetDocSection"},
        {L"local s = zFrameWindow():GetSelectedSectionWindow() return tostring(s:GetSelectedEntry() == "
         L"s:GetSelectedLemma() and s:GetSelectedEntry() ~= nil)",
         L"true", "GetSelectedEntry and GetSelectedLemma"},
        {L"local s = zFrameWindow():GetSelectedSectionWindow() return tostring(s:GetQuickSearchText() == "
         L"s:GetSearchText())",
         L"true", "GetQuickSearchText and GetSearchText"},
        {L"local f = zFrameWindow() local s = f:GetSelectedSectionWindow() "
         L"return tostring(f:GetSectionWindow(s:GetSelectedEntry()) == s and f:GetLanguageWindow(s:GetLanguage()) == s "
         L"and f:GetSectionWindow(nil) == nil)",
         L"true", "the section window of an entry and of its language"},
        {L"return tostring(zFrameWindow():GetSelectedSectionWindow():GetWindowType())", L"0", "a section window's type"},
    };
    for (const auto& c : cases) {
        const Result r = RunScript(c.body);
        Check(r.Ok() && r.text == c.expected, std::string(c.what) + ": " + Utf8(r.text));
    }
}

void ListEdges(CSection* s)
{
    // Rows are numbered from 0, so the count itself is the first index past the end, which the
    // cases below use. The string must outlive the table, because one case keeps a pointer to its
    // characters.
    const std::wstring count = std::to_wstring(s->GetEntries()->GetModel().GetRows().size());
    const struct
    {
        // S is the selected section window, set by the line put before each body. The cases run in
        // order on the same window: SetSelectedEntry(0) clears the selection, and the
        // SetNodeSelection case then selects row 2. In the export case select('#', ...) counts the
        // results, so a single nil still gives 1; the value itself is not looked at.
        const wchar_t* body;
        const wchar_t* expected;  // the result, or with "error:" a part of the error
        const char* what;
    } cases[] = {
        {L"return tostring(S:GetLemmaListEntry(-1))", L"nil", "GetLemmaListEntry(-1)"},
        {L"return tostring(S:GetLemmaListEntry(S:GetNumLemmaListEntries()))", L"nil", "GetLemmaListEntry at the count"},
        {L"return tostring(S:GetSortedEntry(S:GetNumLemmaListEntries()))", L"nil", "GetSortedEntry at the count"},
        {L"return tostring(S:GetLemmaListEntry(0) == S:GetSortedEntry(0):GetEntry())", L"true",
         "a row's entry and its row object"},
        {L"return S:GetEntryVal(S:GetNumLemmaListEntries())", L"error:out of range", "GetEntryVal at the count"},
        {L"return tostring(S:GetNumLemmaListEntries())", count.c_str(), "the number of rows"},
        {L"return tostring(S:OnLinkClicked('file://x'))", L"false", "OnLinkClicked of a file link"},
        {L"return tostring(S:OnLinkClicked('page#part'))", L"false", "OnLinkClicked of a link with a part"},
        {L"S:SetSelectedEntry(0) return tostring(S:GetSelectedEntry())", L"nil", "SetSelectedEntry(0)"},
        {L"local e = S:GetLemmaListEntry(2) return tostring(S:SetNodeSelection(e) and S:GetSelectedEntry() == e)",
         L"true", "SetNodeSelection with an entry alone"},
        {L"return tostring(S:IsEntryVisible(S:GetLemmaListEntry(1)))", L"true", "IsEntryVisible of a row's entry"},
        {L"S:SwapLemmasInList(S:GetLemmaListEntry(0), nil)", L"error:SwapLemmasInList", "SwapLemmasInList with nil"},
        {L"S:UpdateSectionUIIfEntryChanged(S:GetLemmaListEntry(0), nil)", L"error:UpdateSectionUIIfEntryChanged",
         "UpdateSectionUIIfEntryChanged with nil"},
        {L"S:ApplySearchFilter('sea', nil, true)", L"error:ApplySearchFilter", "ApplySearchFilter with nil"},
        {L"local n = select('#', zFrameWindow():DoExportByIOName('xml (zedra xml)')) return tostring(n)", L"1",
         "DoExportByIOName of a name in other letter case"},
    };
    for (const auto& c : cases) {
        const Result r = RunScript(L"local S = zFrameWindow():GetSelectedSectionWindow()\n" + std::wstring(c.body));
        const std::wstring expected = c.expected;
        // The prefix "error:" is six characters long, hence the + 6. For "error:out of range" the
        // run must fail with a message containing "out of range"; for "nil" it must succeed and
        // return exactly "nil". Searching backwards from position 0 matches only at the start of
        // the text.
        const bool ok = expected.rfind(L"error:", 0) == 0 ? !r.Ok() && Contains(r.text, expected.c_str() + 6)
                                                          : r.Ok() && r.text == expected;
        Check(ok, std::string(c.what) + ": " + Utf8(r.text));
    }
}

void Tagging(CFrameWindow* frame, CSection* s, const wxString& shots)
{
    // Both entries are taken before the script filters the list. Afterwards rows 0 and 1 are the
    // tagged entries, and row 4 of the full list can no longer be reached by its number.
    zcEntry* second = RowEntry(s, 1);
    zcEntry* fifth = RowEntry(s, 4);
    const Result r = RunScript(L"local s = zFrameWindow():GetSelectedSectionWindow()\n"
                               L"s:ClearAllTags() s:Tag(s:GetLemmaListEntry(1)) s:Tag(s:GetLemmaListEntry(4))\n"
                               L"s:FilterTagged() return tostring(s:GetNumTagged())");
    Settle();
    wxListCtrl* list = s->GetEntryList();
    // The rows are tested for null first, since a null row would otherwise equal a null second or
    // fifth entry. Either order of the two entries is accepted: the check is about which entries
    // are shown, not how they are sorted.
    Check(r.Ok() && r.text == L"2" && list->GetItemCount() == 2 && RowEntry(s, 0) && RowEntry(s, 1) &&
              ((RowEntry(s, 0) == second && RowEntry(s, 1) == fifth) ||
               (RowEntry(s, 0) == fifth && RowEntry(s, 1) == second)),
          "Tag on two entries and FilterTagged show exactly them: " + Utf8(r.text) + ", " +
              std::to_string(list->GetItemCount()) + " rows");
    Check(ShotOfDisplay(frame, shots, "tagged.png"), "screenshot of the tagged entries");
    // The last tagged row: no next one, the selection stays.
    const Result last = RunScript(L"local s = zFrameWindow():GetSelectedSectionWindow()\n"
                                  L"local e = s:GetLemmaListEntry(1) s:SetNodeSelection(e)\n"
                                  L"return tostring(s:SelectNextTagged()) .. ' ' .. tostring(s:GetSelectedEntry() == e)");
    Check(last.Ok() && last.text == L"false true", "SelectNextTagged on the last tagged row: " + Utf8(last.text));
    RunScript(L"zFrameWindow():GetSelectedSectionWindow():ClearAllTags()");
    // Clearing the tags and removing the filter are separate steps, and both are needed: the steps
    // that follow expect the full list, not the two rows left here.
    s->RemoveCurrentFilter();
    Settle();
}

void Search(CFrameWindow* frame, CSection* s, const wxString& shots)
{
    const Result r = RunScript(L"local s = zFrameWindow():GetSelectedSectionWindow()\n"
                               L"local text = s:DoSearch('sea', true) return text");
    Settle();
    const std::string& page = s->GetResultsPage();
    wxNotebook* book = s->GetNotebook();
    // The tab counts as shown only if the notebook's current page is the search panel itself. A
    // missing notebook gives false, so the check fails instead of crashing.
    const bool tabShown = book && book->GetCurrentPage() == s->GetSearchPanel();
    // The breakdown may lie in either map, as a match can be in an attribute or in an element's
    // text, so one filled map is enough. The page must also contain the searched word, which shows
    // that the results were rendered and not only counted.
    Check(r.Ok() && r.text == L"sea" && tabShown && s->GetSearchResults().nMatches > 0 &&
              page.find("sea") != std::string::npos && (!s->GetSearchResults().mapAttributeCounts.empty() || !s->GetSearchResults().mapElementTextCounts.empty()),
          "DoSearch shows the F3 tab with the results and their breakdown: " + Utf8(r.text) + ", tab " +
              std::to_string(tabShown) + ", " + std::to_string(s->GetSearchResults().nMatches) + " matches, " +
              std::to_string(s->GetSearchResults().mapAttributeCounts.size()) + " attributes");
    Check(ShotOfDisplay(frame, shots, "search.png"), "screenshot of the search");
    // Tagging by the search, then untagging by it.
    const Result tags = RunScript(L"local s = zFrameWindow():GetSelectedSectionWindow()\n"
                                  L"s:ClearAllTags() s:DoSearchTag(true) local n = s:GetNumTagged()\n"
                                  L"s:DoSearchTag(false) return n .. ' ' .. s:GetNumTagged()");
    // The text is the tag count after tagging, a space, and the count after untagging, for example
    // "3 0". "0 0" also ends in " 0" but means that nothing was ever tagged, so it is ruled out by
    // itself. The length test comes before substr because size() - 2 would wrap round on a shorter
    // text.
    Check(tags.Ok() && tags.text != L"0 0" && tags.text.size() > 2 && tags.text.substr(tags.text.size() - 2) == L" 0",
          "DoSearchTag(false) untags what the search matches: " + Utf8(tags.text));
}

// The order matters. The first two parts need s alive to see that its window is still open. The
// last part rebuilds the section windows, after which s points to a deleted window and must not be
// used, here or in the caller.
void Refusals(CFrameWindow* frame, CSection* s, const std::string& folder)
{
    // A read-only run: commands that change entries or close the windows are refused.
    const struct
    {
        const wchar_t* body;
        const wchar_t* part;
    } cases[] = {
        {L"zFrameWindow():GetSelectedSectionWindow():EntryNew('refused')", L"EntryNew: documents cannot be changed"},
        {L"zFrameWindow():OnSectionsChanged()", L"OnSectionsChanged: the section windows cannot be closed"},
        {L"zFrameWindow():Save()", L"Save: documents cannot be changed"},
    };
    const int entries = s->GetNumEntries();
    for (const auto& c : cases) {
        const Result r = RunScript(c.body, zeScriptRunKind::ReadOnly);
        // The expected part begins with the method's name, so a script that fails for some other
        // reason does not pass as a refusal.
        Check(!r.Ok() && Contains(r.text, c.part), "refused in a read-only run: " + Utf8(r.text));
    }
    // IsDirty covers everything since the program started, not just these three scripts, so a step
    // added before this one must leave the document unmodified.
    Check(s->GetNumEntries() == entries && !g_pDoc->IsDirty() && zFindWindowIndex(s) >= 0,
          "the refused commands changed nothing");

    // Entry.lua, run from the window by its own key, may not close the windows.
    const std::wstring saved = g_sAppPath;
    // Entry.lua is written into the output folder, so the application path points there while the
    // key is handled. It is put back straight afterwards, before any other step can depend on it.
    g_sAppPath = zFromUTF8(folder);
    {
        // The unnamed stream is closed at the end of the statement, so the script is complete on
        // disk before the key is sent. pcall catches the refusal and the script writes it to
        // entrylua.txt, the only way its result gets back here. The paths go into Lua strings
        // unescaped, so they must hold no quotes or backslashes.
        std::ofstream(folder + "/Entry.lua")
            << "function main()\n"
               "  local ok, e = pcall(function() zFrameWindow():OpenDocument(\"" << Env("ZD_SCRIPTWIN_SAMPLE") << "\") end)\n"
               "  local out = io.open(\"" << folder << "/entrylua.txt\", \"w\") out:write(tostring(ok), \" \", e) out:close()\n"
               "end\n";
    }
    zcDocument* doc = g_pDoc;
    wxCommandEvent key(wxEVT_MENU, 12404);
    // ProcessEvent handles the event before it returns instead of queueing it, which is what
    // allows the path to be restored on the next line.
    s->GetEventHandler()->ProcessEvent(key);
    g_sAppPath = saved;
    Settle();
    std::ifstream in(folder + "/entrylua.txt");
    // The extra parentheses round the first iterator keep the line from being read as a function
    // declaration. If the script never ran there is no file, the text is empty, and the check for
    // a leading "false" fails.
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Check(said.find("false") == 0 && said.find("OpenDocument: the section windows cannot be closed or rebuilt while "
                                                "Entry.lua runs") != std::string::npos &&
              g_pDoc == doc && zFindWindowIndex(s) >= 0,
          "Entry.lua's OpenDocument is refused and nothing is closed: " + said);

    // A kept window dies when the sections are rebuilt.
    const Result kept = RunScript(L"local f = zFrameWindow() local kept = f:GetSelectedSectionWindow()\n"
                                  L"f:OnSectionsChanged()\n"
                                  L"local ok, e = pcall(function() return kept:GetWindowType() end)\n"
                                  L"return tostring(ok) .. ' ' .. e .. ' | ' .. "
                                  L"tostring(f:GetSelectedSectionWindow():GetWindowType())");
    // The text reads "false", the error, then "| 0". The first part comes from calling the window
    // kept from before the rebuild; the 0 is the type of the window selected afterwards, which
    // shows that a working section window took its place.
    Check(kept.Ok() && kept.text.rfind(L"false ", 0) == 0 && Contains(kept.text, L"(the object was deleted)") &&
              Contains(kept.text, L"| 0"),
          "a kept section window raises the deleted error after OnSectionsChanged: " + Utf8(kept.text));
    Settle();
    (void)frame;
}

void Files(CFrameWindow* frame, const std::string& folder)
{
    // The entry's HTML for html5lib, and the document saved through the native file's GUID.
    const std::wstring out = zFromUTF8(folder);
    // Only the bare form is judged here: it must not be empty and must neither begin nor end with
    // a line break. The full HTML just goes to entry.html.
    const Result html = RunScript(L"local s = zFrameWindow():GetSelectedSectionWindow()\n"
                                  L"local f = io.open('" + out + L"/entry.html', 'w')\n"
                                  L"f:write(s:GetEntryHTML(s:GetLemmaListEntry(0))) f:close()\n"
                                  L"local bare = s:GetEntryHTML(s:GetLemmaListEntry(0), true)\n"
                                  L"return tostring(#bare > 0 and not bare:match('^[\\r\\n]') and not bare:match('[\\r\\n]$'))");
    Check(html.Ok() && html.text == L"true", "GetEntryHTML wrote the entry's HTML: " + Utf8(html.text));
    // table.pack records the number of results in n, nils included, so "true 2 true 2" means that
    // each call succeeded and gave exactly two results. The assert stops the script if the first
    // registered type does not answer to the zddict tag, before anything is saved with it.
    const Result saveAs =
        RunScript(L"local f = zFrameWindow()\n"
                  L"local native = g_pIORegistry:GetIOType(0)\n"
                  L"assert(g_pIORegistry:GetIOTypeFromTag('zddict', native))\n"
                  L"local r = table.pack(f:SaveAs(native, '" + out + L"/saved.zddict'))\n"
                  L"local d = table.pack(f:DoSaveAs('" + out + L"/copy.zddict'))\n"
                  L"return tostring(r[1]) .. ' ' .. r.n .. ' ' .. tostring(d[1]) .. ' ' .. d.n");
    Check(saveAs.Ok() && saveAs.text == L"true 2 true 2", "SaveAs and DoSaveAs with a path give two results: " +
                                                                 Utf8(saveAs.text));
    // OpenDocument with a path alone opens it as the path, false and true would.
    const Result reopen = RunScript(L"zFrameWindow():OpenDocument('" + out + L"/saved.zddict')\n"
                                    L"return tostring(zFrameWindow():GetSelectedSectionWindow() ~= nil)");
    Settle();
    // This reads saved.zddict, so it depends on the SaveAs above. From here on the open document
    // is that file and no longer the sample, which is why this step comes last.
    Check(reopen.Ok() && reopen.text == L"true" && g_pDoc && frame->GetDatasourceName().find(L"saved.zddict") !=
                                                                std::wstring::npos,
          "OpenDocument with a path alone opened the saved file: " + Utf8(reopen.text));
}

class CScriptWindowsApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        // Check returns its condition, so a failed start ends the run with one FAIL line instead
        // of a series of null pointers.
        if (!Check(frame && g_pDoc && Selected(frame), "the sample is open with a selected section window"))
            return;
        Settle();
        const std::string folder = Env("ZD_SCRIPTWIN_OUT");
        const wxString shots = wxString(Env("ZD_SCRIPTWIN_SHOTS"));
        CSection* s = Selected(frame);
        // The steps share one window and build on each other: SameResults needs an entry to be
        // selected, which Navigation leaves behind.
        Navigation(frame, s);
        SameResults();
        ListEdges(s);
        Tagging(frame, s, shots);
        Search(frame, s, shots);
        Refusals(frame, s, folder);
        // Files is given no section window, because Refusals has had them rebuilt and s is no
        // longer valid; its scripts ask the frame for the current one.
        Files(frame, folder);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CScriptWindowsApp)
