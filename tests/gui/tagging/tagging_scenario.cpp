// Tagging in the real editor under the virtual display, driven through the frame's menu
// commands after the start-up (the document comes from the command line), chosen by
// ZD_TAG_SCENARIO:
// - "sample": three entries of the sample are tagged with Edit > Tag, then filtered by tagged
//   (current section): the list and the preview mark them (and only them), the filtered list
//   shows exactly them; View tagged shows them in the preview; untagging one and clearing all
//   follow;
// - "delete-cancel": every entry of a generated dictionary is tagged (Tag all, current section)
//   and Entry > Delete tagged entries runs attended: the question is answered Yes by a click,
//   Cancel of the progress dialog is clicked once half the entries are gone, the report is
//   answered OK.
// - "batch": attended; five entries tagged, then the entry list's batch actions as its menu items
//   call them: SaveTagset (tagged) into a file named in the real save dialog, Clear tags,
//   LoadTagset from the real open dialog (both dialogs answered by typed keys from batch.sh).
// - "convert": attended; XMLtoXMLMultipass
//   over a stylesheet pass and a regex pass (the label typed; convert.sh compares the entry with
//   xsltproc's result), LuaEntry over three tagged entries (the script chosen in the real open
//   dialog, the question answered Yes).
// - "move": attended; Move to other section from the entry-list menu of a real right click, the
//   section picked in the real chooser, File > Save and the file read fresh; then in the other
//   section's window an edit undone by Edit > Restore, the regex replace and the re-parse from the
//   row's menu (their prompts typed, their warnings answered), a sense cut there and pasted into
//   an entry of the first section through the trees' menu items (a copy, across sections), Save,
//   and the file read fresh again equal to memory.
// - "interfaces": the named interfaces' F3 search, new entry and character tool with a text, and
//   the preview's tree-XML box.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/progdlg.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "../messages/dialogdriver.h"
#include "Shared/characters/charhelper_ui.h"
#include "editor/control/controller.h"
#include "editor/entry/attributeedits.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/entry/nodeedit.h"
#include "editor/control/subtreeforms.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/searchpanel_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionentries.h"
#include "editor/section/sectiontagging.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/noderef.h"
#include "quendle/model/references.h"
#include "Shared/options/options.h"
#include "quendle/runtime/interface.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/freshread.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

/// Sends a menu command to the frame, as choosing the item does, and lets it be handled.
void Menu(CFrameWindow* frame, int id)
{
    MenuCommand(frame, id);
    Settle(5);
}

std::string Row(CSection* s, long row)
{
    return s->GetEntryList()->OnGetItemText(row, 0).ToStdString(wxConvUTF8);
}

void CheckSample(CFrameWindow* frame)
{
    CSection* s = Section(0);
    s->OnZDSetFocus();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    const int all = language->GetNumEntries();
    const std::vector<std::wstring> three = {L"bread", L"bridge", L"stone"};
    for (const std::wstring& lemma : three) {
        s->SetSelectedEntry(language->FindEntries(lemma.c_str()).at(0), false);
        Settle(3);
        Menu(frame, ID_EDIT_TAG);
    }
    Check(s->GetTagging()->GetNumTagged() == 3, "Edit > Tag tagged three entries");
    const std::string marker = zToUTF8(s->GetEntryList()->GetMarkers().sTag);
    const long breadRow = s->GetEntries()->GetModel().FindFirstRow(language->FindEntries(L"bread").at(0));
    Check(!marker.empty() && Row(s, breadRow).find(marker) != std::string::npos,
          "a tagged entry's row shows the tag marker: " + Row(s, breadRow));

    // The preview marks the tagged entries' rows with the tag image (loaded, not broken), and only them.
    {
        CPreviewAreaController* area = s->GetPreviewAreaController();
        const size_t pages = area->GetNumPagesLoaded();
        s->SetSelectedEntry(language->FindEntries(L"bread").at(0), true);
        WaitFor([&] { return area->GetNumPagesLoaded() > pages && !s->IsPreviewRefreshPending(); });
        const wxString rowsScript =
            "(function(){var r=[];document.querySelectorAll('td.Entry').forEach(function(c){"
            "var img=c.parentNode.querySelector('td.EntryStatus img[src*=\"Tag.png\"]');"
            "r.push(c.innerText.trim().split(/\\s/)[0]+':'+(img?(img.complete&&img.naturalWidth>0?'tag':'broken'):'-'));});"
            "return ' '+r.join(' ')+' ';})()";
        wxString rows;
        WaitFor([&] {
            rows = Script(s->GetPreviewView(), rowsScript);
            return rows.Contains(" bread:tag ") && rows.Contains(" bridge:tag ");
        });
        Check(rows.Contains(" bread:tag ") && rows.Contains(" bridge:tag ") && !rows.Contains(" bread:-") &&
                  !rows.Contains("broken"),
              "the preview shows the tag marker on the tagged entries' rows:" + rows.ToStdString());
        Check(rows.Contains(" bright:- "), "and none on an untagged entry's row");
    }

    Menu(frame, ID_EDIT_TAGS_FILTER_CURRENT);
    CZDListCtrl* list = s->GetEntryList();
    bool rows = list->GetItemCount() == 3;
    for (long i = 0; rows && i < 3; ++i)
        rows = Row(s, i).rfind(zToUTF8(three[static_cast<size_t>(i)]), 0) == 0;
    Check(rows, "Filter tagged (current section): the list shows exactly the three: " +
                    std::to_string(list->GetItemCount()) + " rows, first " + Row(s, 0));
    Check(s->GetCurrentFilter() == s->GetTagging()->GetTaggedFilter(), "the section's current filter is the tagged filter");
    // The preview's rows under the selected entry are the filtered list's next rows.
    {
        CPreviewAreaController* area = s->GetPreviewAreaController();
        const size_t pages = area->GetNumPagesLoaded();
        s->SetSelectedEntry(language->FindEntries(L"bread").at(0), true);
        WaitFor([&] { return area->GetNumPagesLoaded() > pages && !s->IsPreviewRefreshPending(); });
        const wxString following = Script(
            s->GetPreviewView(),
            "(function(){var r=[];document.querySelectorAll('td.Entry .zEntry').forEach(function(c){"
            "r.push(c.innerText.trim().split(/\\s/)[0]);});return r.slice(1).join(' ');})()");
        Check(following.EndsWith("bridge stone") && !following.Contains("bright"),
              "with the list filtered, the preview shows only the filtered entries under bread: " + following.utf8_string());
    }

    Menu(frame, ID_EDIT_VIEW_TAGGED);
    const std::string page = s->GetPreviewPage();
    Check(page.find("bread") != std::string::npos && page.find("bridge") != std::string::npos &&
              page.find("stone") != std::string::npos && page.find("</body></html>") != std::string::npos,
          "View tagged entries shows the three in the preview");

    // Untagging one through the same command; the filter follows on the next filtering.
    s->SetSelectedEntry(language->FindEntries(L"bridge").at(0), false);
    Settle(3);
    Menu(frame, ID_EDIT_TAG);
    Menu(frame, ID_EDIT_TAGS_FILTER);
    Check(s->GetTagging()->GetNumTagged() == 2 && list->GetItemCount() == 2,
          "Edit > Tag on a tagged entry untags it; Filter tagged (all sections) shows two");
    s->RemoveCurrentFilter();
    Settle(3);
    Check(list->GetItemCount() == all, "without the filter every entry is listed again");

    // Tag range (current section): from the nearest tagged row above down to the selection.
    const long stoneRow = s->GetEntries()->GetModel().FindFirstRow(language->FindEntries(L"stone").at(0));
    const long target = stoneRow + 2 < all ? stoneRow + 2 : stoneRow;
    s->SetSelectedEntry(s->GetEntries()->GetModel().GetEntry(target), false);
    Settle(3);
    Menu(frame, ID_EDIT_TAG_RANGE_CURRENT);
    Check(s->GetTagging()->GetNumTagged() == static_cast<size_t>(2 + (target - stoneRow)),
          "Tag range tags the rows after the last tagged one: " + std::to_string(s->GetTagging()->GetNumTagged()));

    Menu(frame, ID_EDIT_TAGS_CLEAR);
    Check(s->GetTagging()->GetNumTagged() == 0 && Section(1)->GetTagging()->GetNumTagged() == 0,
          "Clear tags (all sections) empties the set");
}

/// The "controller" interface's similar-subtree commands on a sense of the sample:
/// the list shows the entries with a sense of that form; the statistics page appears in the
/// preview, and its "Filter" link's filter reaches every section window.
void CheckSimilarSubtrees(CFrameWindow*)
{
    CSection* s = Section(0);
    s->OnZDSetFocus();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    zcInterface* controller = zcInterfaceRegistry::FindNamedInterface("controller");
    // The first sense whose form some entries have and others do not.
    zcNode* sense = nullptr;
    int passing = 0;
    std::vector<zcNode*> senses;
    language->FindDescendantsOfElementType(ELEMID_SENSE, senses);
    for (zcNode* candidate : senses) {
        if (sense)
            break;
        zcFilterSimilar expected(zSimilarForm(candidate));
        int n = 0;
        for (int i = 0; i < language->GetNumEntries(); ++i)
            n += expected.Pass(language->GetEntry(i), nullptr);
        if (n > 1 && n < language->GetNumEntries()) {
            sense = candidate;
            passing = n;
        }
    }
    if (!Check(sense && controller, "a sense of the sample with a form some entries have, and the controller interface"))
        return;
    controller->ICallMethod("FilterSimilar", {zNodeToReference(sense)});
    Settle(5);
    Check(passing > 1 && passing < language->GetNumEntries() && s->GetEntryList()->GetItemCount() == passing,
          "FilterSimilar lists the " + std::to_string(passing) + " entries with a sense of that form: " +
              std::to_string(s->GetEntryList()->GetItemCount()));
    s->RemoveCurrentFilter();
    Settle(10);
    controller->ICallMethod("SimilarSubtreeStats", {zNodeToReference(sense)});
    Settle(5);
    const std::string page = s->GetPreviewPage();
    Check(page.find("Unique subtree forms: ") != std::string::npos &&
              page.find("zedra://STATS_FILTER_SUBTREE/0") != std::string::npos,
          "SimilarSubtreeStats shows the report in the selected window's preview");
    CController* control = zGetController();
    const int windows = zDoFilterTest(control ? control->GetFrame() : nullptr, 0, false);
    Settle(5);
    Check(windows == 2 && s->GetEntryList()->GetItemCount() > 0 &&
              s->GetEntryList()->GetItemCount() < language->GetNumEntries(),
          "the first form's Filter link filters both section windows");
    const int formRows = s->GetEntryList()->GetItemCount();
    s->RemoveCurrentFilter();
    Section(1)->RemoveCurrentFilter();
    Settle(5);
    const int allRows = s->GetEntryList()->GetItemCount();

    // The same links as the report's page hands them to the window's link dispatcher.
    Check(s->OnLinkClicked(L"zedra://STATS_FILTER_SUBTREE/0"), "the report's Filter link is taken by the window");
    Settle(5);
    Check(s->GetCurrentFilter() && Section(1)->GetCurrentFilter() && s->GetEntryList()->GetItemCount() == formRows,
          "clicking the Filter link filters both section windows by the first form");
    s->OnLinkClicked(L"zedra://STATS_FILTER_SUBTREE_EXCEPT/0");
    Settle(5);
    // Filter- passes the entries with a sense of any form but the first.
    int otherForms = 0;
    for (int i = 0; i < language->GetNumEntries(); ++i) {
        std::vector<zcNode*> entrySenses;
        language->GetEntry(i)->FindDescendantsOfElementType(ELEMID_SENSE, entrySenses);
        otherForms += std::any_of(entrySenses.begin(), entrySenses.end(),
                                  [](zcNode* n) { return !(zSimilarForm(n) == zLastSubtreeForms()[0]); });
    }
    Check(s->GetCurrentFilter() && Section(1)->GetCurrentFilter() && s->GetEntryList()->GetItemCount() == otherForms,
          "the Filter- link filters both windows by the other forms: " + std::to_string(otherForms) + " entries, " +
              std::to_string(s->GetEntryList()->GetItemCount()) + " rows");
    s->RemoveCurrentFilter();
    Section(1)->RemoveCurrentFilter();
    Settle(5);
    s->OnLinkClicked(L"zedra://STATS_FILTER_SUBTREE/999");
    s->OnLinkClicked(L"zedra://STATS_FILTER_SUBTREE/x");
    Settle(5);
    Check(!s->GetCurrentFilter() && !Section(1)->GetCurrentFilter() &&
              s->GetEntryList()->GetItemCount() == allRows,
          "a Filter link outside the report's forms filters nothing");
}

/// Clicks Cancel in the tagged deletion's progress dialog once `at` entries have gone, and
/// slows the deletion down so that the click arrives while it runs.
class CancelHalfway
{
public:
    explicit CancelHalfway(int at) : m_nAt(at)
    {
        Evt_EntryPreDelete.AddHandler(this, zEventFunction([this](zcEvent*, void*, void*) { OnDelete(); }));
    }
    ~CancelHalfway() { Evt_EntryPreDelete.RemoveHandler(this); }
    int m_nDeleted = 0;
    int m_nClickedAt = -1;

private:
    void OnDelete()
    {
        ++m_nDeleted;
        wxMilliSleep(2);  // sound sleep: slows the deletion down, so the Cancel click lands while it runs
        if (m_nClickedAt >= 0 || m_nDeleted < m_nAt)
            return;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = wxDynamicCast(w, wxGenericProgressDialog); dialog && dialog->IsShownOnScreen())
                if (wxWindow* cancel = dialog->FindWindow(wxID_CANCEL)) {
                    m_nClickedAt = m_nDeleted;
                    ClickWindow(cancel);
                }
    }
    int m_nAt;
};

void CheckDeleteCancel(CFrameWindow* frame)
{
    CSection* s = Section(0);
    s->OnZDSetFocus();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    const int total = language->GetNumEntries();
    Menu(frame, ID_EDIT_TAG_ALL_CURRENT);
    Check(total >= 4000 && s->GetTagging()->GetNumTagged() == static_cast<size_t>(total),
          "Tag all (current section) tagged every entry: " + std::to_string(total));
    g_pDoc->ClearDirty();

    // The question: Yes; the report afterwards: OK (both clicked on screen).
    DialogDriver driver([](wxDialog* dialog) {
        if (wxWindow* yes = ButtonOf(dialog, wxID_YES))
            ClickWindow(yes);
        else
            ClickWindow(ButtonOf(dialog, wxID_OK));
    });
    CancelHalfway cancel(total / 2);
    Menu(frame, ID_ENTRY_DELETE_TAGGED);
    Settle(20);

    const int left = language->GetNumEntries();
    std::fprintf(stderr, "INFO: Cancel clicked after %d deletions; %d entries deleted, %d left\n", cancel.m_nClickedAt,
                 cancel.m_nDeleted, left);
    Check(driver.m_aSeen.size() >= 2 && driver.m_aSeen[0].Contains("No*"),
          "the deletion asked once, No being the default, and reported afterwards");
    Check(cancel.m_nClickedAt == total / 2, "Cancel was clicked with half the entries deleted");
    Check(left > 0 && left < total - total / 2 + 1 && left == total - cancel.m_nDeleted,
          "the deletion stopped after Cancel: " + std::to_string(total - left) + " deleted");
    bool reported = false;
    for (const wxString& text : driver.m_aTexts)
        reported |= text.Contains(wxString::Format("%d of %d", total - left, total));
    Check(reported, "the report names the entries already deleted");
    Check(s->GetTagging()->GetNumTagged() == static_cast<size_t>(left) && s->GetEntryList()->GetItemCount() == left,
          "the others are untouched: still listed and still tagged");
    Check(g_pDoc->IsDirty(), "the document is dirty");
}

/// Asks batch.sh to answer the next file dialog titled `title`: it types `path` there after
/// `key` (the shared answerer, tests/gui/common/filedialogs.sh).
void AnswerNextFileDialog(const std::string& folder, const std::string& path, const std::string& title,
                          const std::string& key)
{
    std::ofstream(folder + "/answer.tmp") << path << "\n" << title << "\n" << key << "\n";
    std::rename((folder + "/answer.tmp").c_str(), (folder + "/answer").c_str());
}

bool Answered(const std::string& folder)
{
    return !std::ifstream(folder + "/answer").good();
}

void CheckBatch(CFrameWindow* frame)
{
    CSection* s = Section(0);
    s->OnZDSetFocus();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    const std::string folder = Env("ZD_TAG_DIR");
    std::set<moID> tagged;
    for (int i = 0; i < 5 && i * 3 < language->GetNumEntries(); ++i) {
        zcEntry* entry = language->GetEntry(i * 3);
        s->SetSelectedEntry(entry, false);
        Settle(3);
        Menu(frame, ID_EDIT_TAG);
        tagged.insert(entry->GetID());
    }
    Check(s->GetTagging()->GetNumTagged() == 5, "five entries tagged");
    zcInterface* commands = s->GetSectionCommands();

    const std::string tagset = folder + "/tags.txt";
    // The save dialog's name field holds the proposed name: Ctrl+A, then the path.
    AnswerNextFileDialog(folder, tagset, "Save as", "ctrl+a");
    commands->ICallMethod("ApplyActionToEntries", {L"SaveTagset", L"tagged"});
    Check(Answered(folder), "the save dialog came and its file name was typed");
    Settle(10);
    std::set<moID> written;
    {
        std::ifstream in(tagset);
        for (std::string line; std::getline(in, line);)
            written.insert(static_cast<moID>(std::stoul(line)));
    }
    Check(written == tagged, "SaveTagset wrote exactly the tagged entries' IDs into the file typed in the save "
                             "dialog: " + std::to_string(written.size()));

    Menu(frame, ID_EDIT_TAGS_CLEAR);
    Check(s->GetTagging()->GetNumTagged() == 0, "Clear tags untagged them");
    AnswerNextFileDialog(folder, tagset, "Load entry-tag set", "ctrl+l");
    commands->ICallMethod("LoadTagset", {});
    Check(Answered(folder), "the open dialog came and the path was typed");
    Settle(10);
    std::set<moID> again;
    for (int i = 0; i < language->GetNumEntries(); ++i)
        if (s->IsTagged(language->GetEntry(i)))
            again.insert(language->GetEntry(i)->GetID());
    Check(again == tagged, "LoadTagset tagged the same entries again: " + std::to_string(again.size()));
}

/// The first text field among the dialog's windows (depth first).
wxTextCtrl* FirstTextField(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* text = wxDynamicCast(child, wxTextCtrl))
            return text;
        if (wxTextCtrl* text = FirstTextField(child))
            return text;
    }
    return nullptr;
}

/// The batch actions that convert entries, attended, as the entry list's items call them:
/// XMLtoXMLMultipass over the
/// passes convert.sh wrote (the label typed into its prompt), LuaEntry with the script chosen in
/// the real open dialog (answered by convert.sh) and its question answered Yes.
void CheckConvert(CFrameWindow* frame)
{
    (void)frame;
    CSection* s = Section(0);
    s->OnZDSetFocus();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    const std::string folder = Env("ZD_TAG_DIR");
    zcInterface* commands = s->GetSectionCommands();

    // ---- XMLtoXMLMultipass over the passes convert.sh wrote.
    zGetOptions()->SetString(L"/Custom/XSLT", L"ScriptFolder", zFromUTF8(folder + "/passes"));
    zcEntry* converted = language->GetEntry(0);
    for (int i = 0; i < language->GetNumEntries(); ++i)
        if (language->GetEntry(i)->GetNumChildren() > converted->GetNumChildren())
            converted = language->GetEntry(i);
    s->SetSelectedEntry(converted, false);
    Settle(3);
    std::ofstream(folder + "/before.xml") << "<entry>" << zToUTF8(converted->GenerateXMLChildren(true, true))
                                          << "</entry>\n";
    {
        bool typed = false;
        DialogDriver driver([&typed](wxDialog* dialog) {
            wxTextCtrl* field = FirstTextField(dialog);
            if (typed || !field)
                return;
            typed = true;
            ClickWindow(field);
            XdoType("fix", 20, 5);
            ClickWindow(ButtonOf(dialog, wxID_OK));
        });
        commands->ICallMethod("ApplyActionToEntries", {L"XMLtoXMLMultipass", L"selected"});
        Settle(10);
        Check(typed && !driver.m_aTexts.empty() && driver.m_aTexts[0].Contains("descriptive label"),
              "the label prompt came and the label was typed");
    }
    std::ofstream(folder + "/after.xml") << "<entry>" << zToUTF8(converted->GenerateXMLChildren(true, true))
                                         << "</entry>\n";
    Check(converted->HasChanged(), "the converted entry is marked changed");

    // ---- LuaEntry on three tagged entries: the script chosen in the open dialog, trusted by Yes.
    Menu(frame, ID_EDIT_TAGS_CLEAR);
    for (int i = 0; i < 3; ++i) {
        s->SetSelectedEntry(language->GetEntry(i), false);
        Settle(3);
        Menu(frame, ID_EDIT_TAG);
    }
    AnswerNextFileDialog(folder, folder + "/count.lua", "Run Lua script on each entry", "ctrl+l");
    {
        DialogDriver driver([](wxDialog* dialog) {
            if (wxWindow* yes = ButtonOf(dialog, wxID_YES))
                ClickWindow(yes);
        });
        commands->ICallMethod("ApplyActionToEntries", {L"LuaEntry", L"tagged"});
        Settle(10);
        bool asked = false;
        for (const wxString& text : driver.m_aTexts)
            asked |= text.Contains("count.lua");
        Check(Answered(folder) && asked, "the script was chosen in the open dialog and the question named it");
    }
    std::ifstream log(folder + "/lua.log");
    int runs = 0;
    for (std::string line; std::getline(log, line);)
        runs += line == "run";
    Check(runs == 3, "the script ran once for each tagged entry: " + std::to_string(runs));
}

/// The commands the named interfaces hand to the frame and the section window, as a link or a
/// script calls them: the F3 search of a text, a new entry from a text (its dialog answered OK by
/// a click), the character tool on a text; and the preview's tree-XML box switched on and off.
void CheckInterfaces(CFrameWindow* frame)
{
    (void)frame;
    CSection* s = Section(0);
    s->OnZDSetFocus();
    Settle(5);
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    const std::wstring word = language->GetEntry(language->GetNumEntries() / 2)->GetLemmaSignL();

    Check(zcInterfaceRegistry::ICallMethodInNamedInterface("TmpWasFrm", "search_f3", {word}),
          "search_f3 was accepted");
    SettleUntil([&] { return s->GetResultsPage().find(zToUTF8(word)) != std::string::npos; }, 400);
    Check(s->GetNotebook()->GetCurrentPage() == s->GetSearchPanel() &&
              s->GetSearchPanel()->GetSearchText() == wxString(word) &&
              s->GetResultsPage().find(zToUTF8(word)) != std::string::npos,
          "search_f3 brought the F3 search to the front with the text and its results");

    const int entries = language->GetNumEntries();
    {
        bool clicked = false;
        DialogDriver driver([&clicked](wxDialog* dialog) {
            if (clicked || !ButtonOf(dialog, wxID_OK))
                return;
            clicked = true;
            ClickWindow(ButtonOf(dialog, wxID_OK));
        });
        Check(zcInterfaceRegistry::ICallMethodInNamedInterface("TmpWasFrm", "section/new_entry", {L"zzquince"}),
              "section/new_entry was accepted");
        Settle(10);
        Check(clicked, "the new-entry dialog came");
    }
    Check(language->GetNumEntries() == entries + 1 && !language->FindEntries(L"zzquince").empty(),
          "section/new_entry created the entry from the text");

    Check(zcInterfaceRegistry::ICallMethodInNamedInterface("TmpWasFrm", "character_info", {L"\u00e9a"}),
          "character_info was accepted");
    CDlgCharacterHelper* tool = nullptr;
    SettleUntil(
        [&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* t = wxDynamicCast(w, CDlgCharacterHelper); t && t->IsShownOnScreen())
                    tool = t;
            return tool != nullptr;
        },
        200);
    Check(tool && tool->GetTextBox()->GetValue() == wxString(L"\u00e9a") && !tool->GetPage().empty(),
          "character_info opened the character tool on the text");
    if (tool)
        tool->Destroy();

    s->SetSelectedEntry(language->GetEntry(0), true);
    Settle(5);
    zcInterface* commands = s->GetSectionCommands();
    Check(commands->ICallMethod("TogglePreviewXMLTree", {}), "TogglePreviewXMLTree was accepted");
    SettleUntil([&] { return s->GetPreviewPage().find("Close XML-Tree View") != std::string::npos; }, 400);
    const std::string page = s->GetPreviewPage();
    const size_t box = page.find("Close XML-Tree View");
    Check(box != std::string::npos && page.find("&lt;", box) != std::string::npos,
          "the preview shows the tree-XML box with the entry's XML");
    commands->ICallMethod("TogglePreviewXMLTree", {});
    SettleUntil([&] { return s->GetPreviewPage().find("Close XML-Tree View") == std::string::npos; }, 400);
    Check(s->GetPreviewPage().find("Close XML-Tree View") == std::string::npos, "switched off, the box goes");
}

/// Runs a numbered command of the node's tree menu as its item does (the tree's menu handler with
/// the node's item as the context item).
void TreeMenuCommand(CLemmaTree* tree, zcNode* node, int id)
{
    tree->SetContextItem(tree->FindItemForNode(node));
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(tree);
    tree->ProcessWindowEvent(event);
    Settle();
}

/// A copy of the open dictionary's file (the editor keeps the file it has open), to read fresh.
std::string CopyOfSaved(const std::string& name)
{
    const std::string copy = Env("ZD_TAG_DIR") + "/" + name + ".zddict";
    std::error_code ec;
    std::filesystem::copy_file(Env("ZD_TAG_DIR") + "/sample.zddict", copy,
                               std::filesystem::copy_options::overwrite_existing, ec);
    return copy;
}

/// Entry > Move to other section as a user gives it, attended: a real right click on the row of
/// "bank" (homonym 1 of two, holding a reference to the other), the entry-list menu's item under
/// the selected scope, the section chosen in the real chooser by keys and OK; then File > Save and
/// the file read fresh.
void CheckMove(CFrameWindow* frame)
{
    CSection* s = Section(0);
    s->OnZDSetFocus();
    zcDictionary* dict = g_pDoc->GetDictionary();
    auto* first = dict->GetLanguage(0);
    auto* second = dict->GetLanguage(1);
    const std::vector<zcEntry*> banks = first->FindEntries(L"bank");
    if (!Check(banks.size() == 2 && second && second->FindEntries(L"bank").empty(),
               "the sample has two homonyms bank in its first section and none in its second"))
        return;
    zcEntry* moved = banks[0]->GetHomNum() == 1 ? banks[0] : banks[1];
    zcEntry* stays = moved == banks[0] ? banks[1] : banks[0];
    const moID movedID = moved->GetID();
    const moID staysID = stays->GetID();
    const std::wstring xml = moved->GenerateXMLChildren(true, true);
    const int before0 = first->GetNumEntries(), before1 = second->GetNumEntries();
    s->SetSelectedEntry(moved, true);
    Settle(5);
    bool chose = false;
    {
        DialogDriver driver([&chose](wxDialog* dialog) {
            auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog);
            wxListBox* list = nullptr;
            for (wxWindow* child : dialog->GetChildren())
                if (auto* l = wxDynamicCast(child, wxListBox))
                    list = l;
            if (!choice || !list || chose)
                return;
            chose = true;
            FocusByClick(list, wxPoint(20, 8));
            if (list->GetSelection() != 1)
                Key(WXK_DOWN);
            ClickWindow(ButtonOf(dialog, list->GetSelection() == 1 ? wxID_OK : wxID_CANCEL));
        });
        CMenuChooser chooser(s, "Apply action to selected entry(ies) (1)", "Move to other section", true);
        RightClickRow(s, s->GetEntries()->GetModel().FindFirstRow(moved));
        Check(chooser.m_bOpened && chooser.m_nChosen != wxID_NONE,
              "the row's menu has Move to other section under the selected scope");
        Settle(10);
        bool named = false;
        for (const wxString& text : driver.m_aTexts)
            named |= text.Contains("Move to which section?");
        Check(chose && named, "the section chooser came and the second section was picked by keys");
    }
    Check(moved->GetParent() == second && first->FindEntryByID(movedID) == nullptr &&
              first->GetNumEntries() == before0 - 1 && second->GetNumEntries() == before1 + 1,
          "bank left the first section for the second");
    Check(moved->GetHomNum() == 0 && stays->GetHomNum() == 0,
          "both banks are now alone in their sections and numbered 0");
    Check(moved->GenerateXMLChildren(true, true) == xml, "the moved entry kept its content, reference included");
    Check(s->GetEntries()->GetModel().FindFirstRow(moved) < 0, "its row left the first section's list");
    Menu(frame, ID_FILE_SAVE);
    Check(WaitFor([] { return !g_pDoc->IsDirty(); }), "File > Save saved the document");

    zsReadFile file(zFromUTF8(CopyOfSaved("first")));
    zcDictionary* read = file.ok ? file.doc->GetDictionary() : nullptr;
    if (!Check(read && read->GetNumSections() == 2, "the saved file reads fresh with its two sections"))
        return;
    zcEntry* again = read->GetLanguage(1)->FindEntryByID(movedID);
    zcEntry* other = read->GetLanguage(0)->FindEntryByID(staysID);
    Check(again && !read->GetLanguage(0)->FindEntryByID(movedID) && again->GetLemmaSignL() == L"bank" &&
              again->GetHomNum() == 0 && again->GenerateXMLChildren(true, true) == xml,
          "in the file bank stands in the second section only, numbered 0, its content as before");
    Check(other && other->GetHomNum() == 0, "and the bank that stayed is numbered 0 in the file too");
    Check(read->GetLanguage(0)->GetNumEntries() == before0 - 1 && read->GetLanguage(1)->GetNumEntries() == before1 + 1,
          "the file's sections hold one entry less and one more");

    // The walk goes on in the second section's window with the moved entry: an edit undone by
    // Edit > Restore, the entry list's regex replace and re-parse, then Save and the whole file
    // compared with memory.
    CSection* t = SectionShowing(1);
    if (!Check(t != nullptr, "the second section has its window"))
        return;
    if (frame->HasTabs())
        frame->SetSelectedTabBySectionWindow(t);
    t->OnZDSetFocus();
    t->SetSelectedEntry(moved, true);
    Settle(5);
    Check(zEditAttributeText(moved, ATTRID_ENTRY_LEMMASIGN, L"riverbank") && moved->HasChanged(),
          "the moved entry's headword is edited");
    {
        DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_YES)); });
        Menu(frame, ID_EDIT_RESTORE);
        Check(driver.m_aSeen.size() == 1, "Edit > Restore asks first");
    }
    moved = second->FindEntryByID(movedID);
    Check(moved && moved->GetLemmaSignL() == L"bank" && moved->GetHomNum() == 0 &&
              moved->GenerateXMLChildren(true, true) == xml && !moved->HasChanged(),
          "Restore brings back the entry as saved in its new section");
    if (!moved)
        return;
    t->SetSelectedEntry(moved, true);
    Settle(5);
    // XMLRegexReplace: pattern and replacement typed into the real prompt, the warning answered Yes.
    const std::wstring plainBefore = moved->GenerateXMLChildren(false, true);
    wxString entered;
    {
        int typed = 0;
        DialogDriver driver([&typed, &entered](wxDialog* d) {
            std::vector<wxTextCtrl*> fields;
            std::function<void(wxWindow*)> collect = [&](wxWindow* w) {
                for (wxWindow* c : w->GetChildren()) {
                    if (auto* text = wxDynamicCast(c, wxTextCtrl); text && text->IsEditable())
                        fields.push_back(text);
                    collect(c);
                }
            };
            collect(d);
            if (fields.size() >= 2 && typed == 0) {
                typed = 1;
                FocusByClick(fields[0], wxPoint(8, 8));
                XdoType("norlin", 20, 5);
                FocusByClick(fields[1], wxPoint(8, 8));
                XdoType("norlinde", 20, 5);
                entered = fields[0]->GetValue() + " / " + fields[1]->GetValue();
                ClickWindow(ButtonOf(d, wxID_OK));
            } else if (wxWindow* yes = ButtonOf(d, wxID_YES)) {
                typed += 1;
                ClickWindow(yes);
            }
        });
        CMenuChooser chooser(t, "Apply action to selected entry(ies) (1)",
                             "[advanced] Regular expression search and replace on entry as XML", true);
        RightClickRow(t, t->GetEntries()->GetModel().FindFirstRow(moved));
        Check(chooser.m_nChosen != wxID_NONE, "the second section's row menu has the regex replace");
        Settle(10);
        Check(typed == 2 && entered == "norlin / norlinde",
              "the pattern and replacement were typed and the warning answered Yes: " + entered.ToStdString());
    }
    moved = second->FindEntryByID(movedID);
    // The replaced XML is parsed again into new nodes: compared without node IDs.
    std::wstring replaced = plainBefore;
    for (size_t at = replaced.find(L"norlin"); at != std::wstring::npos; at = replaced.find(L"norlin", at + 8))
        replaced.replace(at, 6, L"norlinde");
    const std::wstring plain = moved ? moved->GenerateXMLChildren(false, true) : std::wstring();
    Check(moved && replaced != plainBefore && plain == replaced && moved->HasChanged(),
          "the entry's XML is the old one with every norlin replaced: " + zToUTF8(plain.substr(0, 160)));
    if (!moved)
        return;
    // ReparseXML: the warning answered Yes; the entry comes back as it was.
    t->SetSelectedEntry(moved, true);
    Settle(5);
    {
        DialogDriver driver([](wxDialog* d) {
            if (wxWindow* yes = ButtonOf(d, wxID_YES))
                ClickWindow(yes);
        });
        CMenuChooser chooser(t, "Apply action to selected entry(ies) (1)", "[advanced][testing] Re-parse entry's XML",
                             true);
        RightClickRow(t, t->GetEntries()->GetModel().FindFirstRow(moved));
        Check(chooser.m_nChosen != wxID_NONE && !driver.m_aSeen.empty(), "Re-parse was chosen and asked first");
        Settle(10);
    }
    moved = second->FindEntryByID(movedID);
    Check(moved && moved->GenerateXMLChildren(false, true) == plain, "re-parsing leaves the entry's XML as it was");
    if (!moved)
        return;
    // Cut and paste across the sections: the moved entry's last sense, cut through its tree menu's
    // item in the second window, pasted into the bank that stayed through the first window's tree.
    zcNode* sense = moved->GetNthChildOfElementType(ELEMID_SENSE, moved->GetNumChildrenOfElementType(ELEMID_SENSE) - 1);
    CLemmaTree* tree = t->GetTree();
    if (!Check(sense && tree && tree->FindItemForNode(sense).IsOk(), "the second window's tree shows the sense"))
        return;
    const moID senseID = sense->GetID();
    TreeMenuCommand(tree, sense, Node_Cut);
    Check(g_pDoc->GetClipboard() == sense, "Cut puts the sense on the document's clipboard");
    if (frame->HasTabs())
        frame->SetSelectedTabBySectionWindow(s);
    s->SetSelectedEntry(stays, true);
    Settle(5);
    const int senses = stays->GetNumChildrenOfElementType(ELEMID_SENSE);
    TreeMenuCommand(s->GetTree(), stays, Node_Paste);
    // Into another section a cut node is copied and stays where it was.
    zcNode* pasted = stays->GetNthChildOfElementType(ELEMID_SENSE, senses);
    Check(pasted && pasted != sense && stays->GetNumChildrenOfElementType(ELEMID_SENSE) == senses + 1 &&
              pasted->GenerateXMLChildren(false, true) == sense->GenerateXMLChildren(false, true) &&
              moved->FindDescendantByID(senseID) == sense && stays->HasChanged(),
          "Paste into the other section puts a copy of the sense last in the bank that stayed; the cut sense "
          "stays in its entry");
    Menu(frame, ID_FILE_SAVE);
    Check(WaitFor([] { return !g_pDoc->IsDirty(); }), "File > Save saved the walk");
    zsReadFile last(zFromUTF8(CopyOfSaved("last")));
    std::string inMemory, inFile;
    Check(last.ok && zWriteNativeXML(g_pDoc, inMemory) && zWriteNativeXML(last.doc.get(), inFile) &&
              inMemory == inFile,
          "the file read fresh after the walk equals the document in memory");
}

class CTaggingScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame && g_pDoc && zGetNumWindows() >= 1 && Section(0), "the document is open in a section window"))
            return;
        frame->Raise();
        Settle(20);
        const std::string scenario = Env("ZD_TAG_SCENARIO");
        if (scenario == "sample") {
            CheckSample(frame);
            CheckSimilarSubtrees(frame);
        }
        else if (scenario == "batch")
            CheckBatch(frame);
        else if (scenario == "convert")
            CheckConvert(frame);
        else if (scenario == "move")
            CheckMove(frame);
        else if (scenario == "interfaces")
            CheckInterfaces(frame);
        else if (scenario == "delete-cancel")
            CheckDeleteCancel(frame);
        else
            Check(false, "a known scenario was named");
        // The edited document is not kept.
        if (g_pDoc)
            g_pDoc->ClearDirty();
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CTaggingScenarioApp)
