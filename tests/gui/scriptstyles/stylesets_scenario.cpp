// The editor started for real with the sample (ZD_SCRIPTSTYLES_FILE, a copy the check owns); a
// user's script clones the current style set as "Print copy", hands it to the document and
// announces the style sets. The structure dialog's style sets list holds it and Format > Preview all
// style sets shows the selected entry in it (screenshots in ZD_SCRIPTSTYLES_SHOTS). Then a script
// hides the example element in the current output order with a sender: the preview shows no
// example and Evt_OutputOrderChanged fired once; the same call without a sender fires none; toggled
// twice the examples are back.
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>

#include <lua.hpp>

#include <cstdlib>
#include <string>

#include "Shared/editing/scriptruns.h"
#include "quendle/lua/luastate.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/structure/dtddialog_ui.h"
#include "editor/structure/styles_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace {
using namespace zdgui;

// The clone is not part of the document until AddStyleSet, so the announcement has to come last.
// The assert on `name` also fails the run if the copy was given a name other than the one asked
// for.
const char* const kClone = R"(function main()
  local copy, name = zCloneStyleSet(g_pDoc:GetCurrentStyles(), "Print copy")
  assert(copy and name == "Print copy")
  g_pDoc:AddStyleSet(copy)
  zStyleSetsChanged(g_pDoc, true, true)
end)";

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string RunScript(zcEntry* entry, const std::string& script)
{
    zsScriptRun run;
    run.sName = L"stylesets.lua";
    run.bInteractive = false;
    run.pEntry = entry;
    run.pNode = entry;
    std::wstring error;
    // An empty string means success; otherwise the caller gets the error text to print.
    return zRunScriptText(run, zFromUTF8(script), error) == zLUA_OK ? std::string() : zToUTF8(error);
}

long RowOf(wxListCtrl* list, const wxString& text)
{
    // `list` may be null here, because the caller passes the result of a cast; that gives -1, the
    // same as a missing row.
    for (long i = 0; list && i < list->GetItemCount(); ++i)
        if (list->GetItemText(i) == text)
            return i;
    return -1;
}

/// An entry of the first section with an example that has a sentence.
zcEntry* WithExample(std::wstring& sentence)
{
    zcLanguage* section = g_pDoc->GetDictionary()->GetLanguage(0);
    for (int i = 0; section && i < section->GetNumEntries(); ++i) {
        std::vector<zcNode*> examples;
        section->GetEntry(i)->FindDescendantsOfElementType(ELEMID_EXAMPLE, examples);
        // Looks at the first example of each entry and skips the entry if that one has no
        // sentence. Reading character [0] is valid for an empty string too, where it is the
        // terminating zero. `sentence` is written just before a successful return.
        if (!examples.empty() && examples[0]->GetAttributeSByID(1)[0]) {
            sentence = examples[0]->GetAttributeSByID(1);
            return section->GetEntry(i);
        }
    }
    return nullptr;
}

void Run(CFrameWindow* frame)
{
    CSection* s = SectionShowing(0);
    std::wstring sentence;
    zcEntry* entry = WithExample(sentence);
    if (!Check(s && entry, "an entry with an example"))
        return;
    s->SetSelectedEntry(entry, true);
    Settle();
    // The preview page is searched as a narrow string, so the sentence is converted once here.
    const std::string text = zToUTF8(sentence);
    const wxString shots(Env("ZD_SCRIPTSTYLES_SHOTS"));

    // The cloned set, in the preview of all style sets and in the structure dialog.
    const unsigned sets = g_pDoc->GetNumStyleSets();
    const std::string error = RunScript(entry, kClone);
    Check(error.empty(), "the clone script ran: " + error);
    // The new set is expected at the end: with 2 sets before, the count becomes 3 and the copy is
    // at index 2. The count is tested first, so that index exists when it is read.
    Check(g_pDoc->GetNumStyleSets() == sets + 1 && g_pDoc->GetStyleSet(sets)->GetName() == std::wstring(L"Print copy"),
          "the document holds the new style set");
    // The command toggles the menu item, so it is sent only when the item is unchecked; otherwise
    // it would switch the view off.
    if (!frame->GetMenuBar()->IsChecked(ID_FORMAT_PREVIEWALLSTYLESETS))
        MenuCommand(frame, ID_FORMAT_PREVIEWALLSTYLESETS);
    Check(SettleUntil([&] { return s->GetPreviewPage().find("Print copy") != std::string::npos; }, 400),
          "Format > Preview all style sets shows the entry in \"Print copy\"");
    Check(ShotOfDisplay(frame, shots, "allstylesets.png"), "screenshot of the preview of all style sets");
    // Must exist before the menu command below, which does not return while the modal dialog is
    // open. The click on wxID_OK at the end closes it.
    CInsideModal<CDlgDTD> inside([&](CDlgDTD* dlg) {
        wxNotebook* book = dlg->GetNotebook();
        for (size_t i = 0; book && i < book->GetPageCount(); ++i)
            if (book->GetPageText(i) == "Styles")
                book->SetSelection(i);
        // Lets the page change take effect before the list is read and photographed.
        Settle(20);
        // Gives null if no such window exists or it is not a list control; RowOf then returns -1
        // and the check fails.
        auto* list = wxDynamicCast(dlg->FindWindow(CStyles::ID_LIST_STYLESETS), wxListCtrl);
        Check(RowOf(list, "Print copy") >= 0, "the structure dialog's style sets list holds \"Print copy\"");
        dlg->Update();
        Check(ShotOfDisplay(dlg, shots, "stylesets-dialog.png"), "screenshot of the style sets list");
        ClickWindow(dlg->FindWindow(wxID_OK));
    });
    DialogDriver warning([](wxDialog* d) {
        // Leaves the structure dialog to `inside`, so that this driver answers just the boxes that
        // come before it.
        if (dynamic_cast<CDlgDTD*>(d))
            return;
        wxWindow* yes = d->FindWindow(wxID_YES);
        ClickWindow(yes ? yes : d->FindWindow(wxID_OK));
    });
    MenuCommand(frame, ID_DICT_DTD);
    Settle();
    Check(inside.m_bDone, "the structure dialog opened");
    // Back to the ordinary preview for the checks that follow: the script hides the example in the
    // current output order, and a page showing every style set could still contain the sentence.
    if (frame->GetMenuBar()->IsChecked(ID_FORMAT_PREVIEWALLSTYLESETS))
        MenuCommand(frame, ID_FORMAT_PREVIEWALLSTYLESETS);

    // Hiding the examples: one announcement with a sender, none without.
    int fired = 0;
    // Its address is the key under which the handler is added and removed; its value is not used.
    int owner = 0;
    // The handler refers to the local `fired`, so it must be removed before this function returns.
    // Keep early returns out of the steps between here and RemoveHandler.
    Evt_OutputOrderChanged.AddHandler(&owner, [&](zcEvent*, void*, void*) { ++fired; });
    // Establishes that the sentence can be found at all, without which its later absence would
    // prove nothing.
    Check(SettleUntil([&] { return s->GetPreviewPage().find(text) != std::string::npos; }, 400),
          "the preview shows the example");
    // The fourth argument is the sender. The adjacent literals join into one line of Lua, so the
    // space at the end of a piece separates its words.
    Check(RunScript(entry, "function main() zSetElementStyleVisibility(g_pDoc:GetDTD():GetElementByID(9), g_pDoc, false, "
                           "g_pDoc) end")
              .empty(),
          "the hiding script ran");
    // Read without waiting, so the event has to fire while the script runs.
    Check(fired == 1, "Evt_OutputOrderChanged fired once for the call with a sender: " + std::to_string(fired));
    Check(SettleUntil([&] { return s->GetPreviewPage().find(text) == std::string::npos; }, 400),
          "the preview shows no example");
    Check(ShotOfDisplay(frame, shots, "examples-hidden.png"), "screenshot without examples");
    // Reset so that the next check counts the call without a sender alone.
    fired = 0;
    Check(RunScript(entry, "function main() zSetElementStyleVisibility(g_pDoc:GetDTD():GetElementByID(9), g_pDoc, false) "
                           "end")
              .empty(),
          "the same call without a sender ran");
    Check(fired == 0, "without a sender Evt_OutputOrderChanged did not fire");
    // The element is hidden at this point, so three toggles make it shown, hidden and shown again.
    // An even number would leave it hidden and fail the check below.
    Check(RunScript(entry, "function main() local e = g_pDoc:GetDTD():GetElementByID(9) "
                           "zToggleElementStyleVisibility(e, g_pDoc) zToggleElementStyleVisibility(e, g_pDoc) "
                           "zToggleElementStyleVisibility(e, g_pDoc) end")
              .empty(),
          "the toggling script ran");
    Check(SettleUntil([&] { return s->GetPreviewPage().find(text) != std::string::npos; }, 400),
          "toggled back, the preview shows the example again");
    Evt_OutputOrderChanged.RemoveHandler(&owner);
}

class CScriptStylesApp : public CScenarioApp
{
    void Started() override
    {
        const std::wstring path = zFromUTF8(Env("ZD_SCRIPTSTYLES_FILE"));
        if (path.empty() || !GetFrame()) {
            Check(false, "ZD_SCRIPTSTYLES_FILE is set and the frame exists");
            return;
        }
        // Runs after Started has returned, hence the copy of `path`.
        CallAfter([this, path] {
            CFrameWindow* frame = GetFrame();
            if (Check(frame->OpenDocument(path, false, false) && g_pDoc, "open the dictionary")) {
                Settle();
                Run(frame);
            }
            Check(true, "the scenario ran to its end");
            // The scripts' changes are not saved. Clearing the mark lets the frame close without a
            // question about saving, which nothing would answer, as the dialog driver ended with
            // Run. The pointer is null if no document opened.
            if (g_pDoc)
                g_pDoc->ClearDirty();
            CloseFrame();
        });
    }
};
}  // namespace

ZD_SCENARIO_PROGRAM(CScriptStylesApp)
