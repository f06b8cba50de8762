// The editor started for real on a copy of the sample with checks on the multi-document search
// window, driven as a person does: File > Open for Multi-Document Smart-Search by its menu
// command (the window opens and its file chooser comes up; multidoc.sh types the path), three
// more documents through the window's "Select file(s) ..." button, a search typed into the search
// field with Enter, an arrow beside a rendered value clicked (the value's text-command menu pops
// up; its "Copy to clipboard" is chosen), the page's "Tag all" link clicked (the sample's matching
// entries tagged), a create-entry link clicked and its question answered Yes by a click (the new
// entry selected), Save and the file read back fresh. Then links that must do nothing: a forged
// command link and one naming another object, and every link once the sample is closed.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/srchctrl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../messages/dialogdriver.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/search/dlgmultidocmanager_ui.h"
#include "editor/search/multidocmanager.h"
#include "editor/search/panelmultidocsearch_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/hex.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/freshread.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace fs = std::filesystem;

namespace
{
using namespace zdgui;

CDlgMultiDocumentManager* Window()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<CDlgMultiDocumentManager*>(w); d && d->IsShown())
            return d;
    return nullptr;
}

/// The path the external answerer types into the next file chooser.
void Answer(const std::string& file)
{
    const fs::path work = Env("ZD_SCENARIO_WORK");
    std::ofstream(work / "answer.new") << (work / file).string() << "\nOpen\n";
    fs::rename(work / "answer.new", work / "answer");
}

size_t Loaded()
{
    return zGetMultiDocumentManager().GetCount();
}

int EntriesNamed(zcLanguage* section, const wchar_t* lemma)
{
    int n = 0;
    for (int i = 0; section && i < section->GetNumEntries(); ++i)
        if (section->GetEntry(i)->GetLemmaSignL() == lemma)
            ++n;
    return n;
}

void RunChecks(CFrameWindow* frame)
{
    CSection* english = Section(0);
    if (!Check(english != nullptr, "the sample shows its English section"))
        return;
    auto* section = static_cast<zcLanguage*>(english->GetSectionNode());
    const int applesBefore = EntriesNamed(section, L"apple");
    zApp()->SetNoUserInteraction(false);

    // File > Open for Multi-Document Smart-Search: the window and its file chooser.
    Answer("memory.tmx");
    MenuCommand(frame, ID_FILE_MULTIDOC_SEARCH);
    SettleUntil([] { return Loaded() == 1 && Window(); });
    CDlgMultiDocumentManager* window = Window();
    if (!Check(window != nullptr && Loaded() == 1, "the menu command opens the window and loads the chosen TMX"))
        return;
    Check(window->GetDocumentList()->GetItemCount() == 1, "the TMX is listed");

    // Three more through the window's button.
    auto* load = dynamic_cast<wxButton*>(window->GetControls().Find(L"load"));
    size_t expected = 1;
    for (const char* file : {"terms.tbx", "memory.xliff", "side.zddict"}) {
        Answer(file);
        ClickCentreNoWait(load);
        ++expected;
        WaitFor([&] { return Loaded() == expected; });
        Check(Loaded() == expected, std::string("\"Select file(s) ...\" loads ") + file);
    }
    wxListCtrl* list = window->GetDocumentList();
    Check(list->GetItemCount() == 4 && list->GetItemText(3).EndsWith("side.zddict") &&
              list->GetItemState(3, wxLIST_STATE_SELECTED),
          "four rows, the newest appended and selected");

    // A search typed with Enter.
    CPanelMultiDocumentManagerSearch* panel = window->GetSearchPanel();
    auto* field = dynamic_cast<wxSearchCtrl*>(panel->GetControls().Find(L"search_text"));
    FocusByClick(field, wxPoint(field->GetSize().x / 3, field->GetSize().y / 2));
    Check(XdoType("apple", 12, 20), "a word is typed into the search field");
    Key(WXK_RETURN);
    SettleUntil([&] { return !panel->GetResults().aMatches.empty(); });
    const zsResultsTest& results = panel->GetResults();
    int inSample = 0, inSide = 0;
    for (const zsMatchInfo& m : results.aMatches)
        (m.pDoc == g_pDoc ? inSample : inSide) += 1;
    std::fprintf(stderr, "NOTE: %d hits in the sample, %d in side documents\n", inSample, inSide);
    Check(inSample > 0 && inSide >= 5, "Enter searches the sample and the four side documents");
    Check(panel->GetPage().find("Results: ") != std::string::npos, "the page shows the results");
    Settle(50);
    ShotOfDisplay(window, wxString::FromUTF8(Env("ZD_SHOT_FOLDER")), "multidoc-apple.png");

    CHtmlProvider* view = panel->GetHtmlView();

    // The arrow beside a rendered value: a click pops up the text-command menu of that value;
    // its "Copy to clipboard" puts the value on the clipboard.
    const wxString arrow = "a[title=\"Show text commands menu\"]";
    Check(Script(view, "String(document.querySelectorAll('" + arrow + "').length > 0)") == "true",
          "the rendered entries carry text-command arrows");
    wxString menuTitle;
    const bool arrowMenu = WithMenu([&] { ClickPagePoint(view, PointOf(arrow)); }, [&](wxMenu* top) {
        menuTitle = wxMenuItem::GetLabelText(top->GetTitle());
        for (wxMenuItem* item : top->GetMenuItems())
            if (!item->IsSeparator() && wxMenuItem::GetLabelText(item->GetItemLabel()).StartsWith("Copy to clipboard")) {
                wxCommandEvent command(wxEVT_MENU, item->GetId());
                command.SetEventObject(top);
                if (wxWindow* w = top->GetInvokingWindow() ? top->GetInvokingWindow() : top->GetWindow())
                    w->GetEventHandler()->ProcessEvent(command);
                break;
            }
    });
    Check(arrowMenu, "a click on an arrow pops up a menu");
    const wxString prefix = "Search / AI / Text Commands for: \"";
    Check(menuTitle.StartsWith(prefix), "the menu is the text-command menu: \"" + std::string(menuTitle.utf8_str()) + "\"");
    wxString clip;
    SettleUntil([&] {
        if (wxTheClipboard->Open()) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data))
                clip = data.GetText();
            wxTheClipboard->Close();
        }
        return !clip.empty();
    }, 100);
    Check(!clip.empty() && menuTitle.Mid(prefix.size()).StartsWith(clip.Left(20)),
          "\"Copy to clipboard\" copies the arrow's value \"" + std::string(clip.utf8_str()) + "\"");

    // "Tag all": the sample's matching entries are tagged.
    Check(ClickPagePoint(view, PointOf("a[title=\"Tag all matching entries\"]")), "\"Tag all\" is clicked");
    zcNode* firstApple = nullptr;
    for (const zsMatchInfo& m : results.aMatches)
        if (m.pDoc == g_pDoc && m.pEntry && !firstApple)
            firstApple = m.pEntry;
    SettleUntil([&] { return firstApple && english->IsTagged(firstApple); });
    Check(firstApple && english->IsTagged(firstApple), "the sample's matching entry is tagged");

    // A create-entry link of a hit in the TMX, answered Yes (and the partial-support notice OK).
    size_t tmxHit = results.aMatches.size();
    for (size_t i = 0; i < results.aMatches.size(); ++i)
        if (results.aMatches[i].pDoc && results.aMatches[i].pDoc->DocumentTypeIs(L"TMX") &&
            results.aMatches[i].sText == L"apple") {
            tmxHit = i;
            break;
        }
    Check(tmxHit < results.aMatches.size(), "the TMX unit \"apple\" is among the hits");
    {
        DialogDriver yes([](wxDialog* box) {
            if (wxWindow* b = box->FindWindow(wxID_YES))
                ClickWindow(b);
            else if (wxWindow* ok = box->FindWindow(wxID_OK))
                ClickWindow(ok);
        });
        const wxString link = wxString::Format("a[href=\"zedra://MULTIDOC_CREATE_ENTRY_ALL_LINES/%d\"]",
                                               static_cast<int>(tmxHit));
        Check(ClickPagePoint(view, PointOf(link)), "the hit's create-entry link is clicked");
        SettleUntil([&] { return EntriesNamed(section, L"apple") == applesBefore + 1 && !ModalOfType<wxDialog>(); });
        Check(!yes.m_aTexts.empty() && yes.m_aTexts[0].Find("create a new entry") != wxNOT_FOUND,
              "the question was asked and answered Yes by a click");
    }
    Check(EntriesNamed(section, L"apple") == applesBefore + 1, "a new entry \"apple\" is in the English section");
    Settle(20);
    zcEntry* selected = static_cast<zcEntry*>(english->GetSelectedEntry());
    Check(selected && selected->GetLemmaSignL() == L"apple" && selected->IsNew(), "the new entry is selected");

    // Links that must do nothing: a forged command link (the TMX's text) and another object.
    Check(panel->OnLinkClicked(L"zedra://COMMANDS_HEX/41414141"), "a forged command link is taken and refused");
    zcInterface* other = zcInterfaceRegistry::FindNamedInterface("multidoc");
    const std::string call = ";," + zToUTF8(zHandleToString(other->GetHandle())) + ",show_all";
    Check(panel->OnLinkClicked(L"zedra://COMMANDS_HEX/" + zFromUTF8(zBinToHexU(call.data(), call.size()))),
          "a link naming another object is refused");

    // Save, and the file read back fresh.
    MenuCommand(frame, ID_FILE_SAVE);
    SettleUntil([&] { return !g_pDoc->IsDirty(); });
    const std::string copy = Env("ZD_SCENARIO_WORK") + "/saved-copy.zddict";
    std::error_code ec;
    fs::copy_file(Env("ZD_SCENARIO_WORK") + "/sample.zddict", copy, fs::copy_options::overwrite_existing, ec);
    zsReadFile file(zFromUTF8(copy));
    if (Check(file.ok, "the saved file opens fresh"))
        Check(EntriesNamed(file.doc->GetDictionary()->GetLanguage(0), L"apple") == applesBefore + 1,
              "after Save the file holds the new entry");

    // The sample closed: the page's links do nothing and nothing breaks.
    MenuCommand(frame, ID_FILE_CLOSE);
    SettleUntil([] { return g_pDoc == nullptr; });
    Check(g_pDoc == nullptr, "the sample is closed");
    Check(panel->GetResults().aMatches.empty() && panel->GetSearchInterface().aMatches.empty(),
          "its search results are dropped");
    Check(!panel->OnLinkClicked(L"zedra://MULTIDOC_CREATE_ENTRY_ALL_LINES/0"), "a create-entry link does nothing");
    Check(ClickPagePoint(view, PointOf("a[title=\"Tag all matching entries\"]")), "\"Tag all\" is clicked again");
    Settle(30);
    Check(Loaded() == 4, "the side documents stay loaded");
    zApp()->SetNoUserInteraction(true);
    Check(true, "the checks ran to their end");
}

class CMultiDocScenarioApp : public CWithMenuWatch<CScenarioApp>
{

protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (Check(frame && g_pDoc && zGetNumWindows() == 2, "the sample is open in two section windows"))
            RunChecks(frame);
        if (frame && g_pDoc)
            g_pDoc->ClearDirty();
    }

};
} // namespace

ZD_SCENARIO_PROGRAM(CMultiDocScenarioApp);
