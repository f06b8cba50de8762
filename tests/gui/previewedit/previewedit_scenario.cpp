// The editor started for real with edit in preview on (run without user interaction), in two
// starts. "edit": forged page calls (another entry's node named under the shown entry, an entry of
// the other section, malformed IDs, the entry node's deletion) are sent from the page; then the
// translation "laven" of "apple" is clicked in the preview's web page, typed into with real key
// presses and left: the node holds the new text, the tree and the attribute panel show it and the
// forged calls changed nothing. A value with bold inside is typed into in the bold part and keeps
// its bold. Save writes the document. "saved": the reopened file holds both edits.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <functional>
#include <string>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/xmledit/xmledit_ui.h"
#include "editor/control/controller.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

/// Clicks the page point a script returns as "x,y" (client coordinates of the page).
bool ClickAt(CSection* s, const wxString& pointScript)
{
    return ClickPagePoint(s->GetPreviewView(), pointScript);
}

void Shot(wxWindow* window, const char* name)
{
    ShotOfWindow(window, wxGetenv("ZD_PREVIEW_SHOTS"), name);
}

std::wstring TextOf(zcNode* element)
{
    zcNode* t = element && element->GetNumChildren() ? element->GetChild(0) : nullptr;
    return t && t->IsClass(NODE_TEXTNODE) ? static_cast<zcText*>(t)->GetText() : std::wstring(L"<none>");
}

zcAttribute* TranslationAttr(zcDocument* doc)
{
    zcElement* example = doc->GetDTD()->FindElementByName(L"Example");
    return example ? example->FindAttributeByName(L"Translation") : nullptr;
}

const wchar_t* const kBold = L"Ve %bdorla%b laven kosallin.";

/// Waits for an edit page of the shown entry with the page side installed.
bool EditPageReady(CSection* s, const wxString& element)
{
    return WaitFor([&] {
        return !s->IsPreviewRefreshPending() &&
               Script(s->GetPreviewView(), "String(!!(window.zdEdit&&window.zdEdit.observer&&document.querySelector('" +
                                               element + "')&&document.querySelector('" + element +
                                               "').isContentEditable))") == "true";
    });
}

void Edit(CFrameWindow* frame)
{
    CSection* s = Section(0);
    if (!Check(s && s->GetPreviewView() && s->GetPreviewView()->SupportsScripts(), "the preview is a web view"))
        return;
    zcDocument* doc = s->GetDocument();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    zcEntry* apple = language->FindEntryByID(4);
    zcEntry* bank = language->FindEntryByID(756);
    zcNode* te = apple ? apple->FindDescendantByID(6) : nullptr;
    zcNode* example = apple ? apple->FindDescendantByID(7) : nullptr;
    zcNode* bankTE = bank ? bank->FindDescendantByID(758) : nullptr;
    zcAttribute* translation = TranslationAttr(doc);
    if (!Check(apple && te && example && bankTE && translation && TextOf(te) == L"laven",
               "the sample has apple with its translation \"laven\""))
        return;
    CHtmlProvider* view = s->GetPreviewView();

    CPreviewAreaController* area = s->GetPreviewAreaController();
    const size_t pages = area->GetNumPagesLoaded();
    s->SetSelectedEntry(apple, true);
    const bool loaded = WaitFor([&] { return area->GetNumPagesLoaded() > pages && !s->IsPreviewRefreshPending(); });
    const wxString editable = Script(view, "String(document.querySelectorAll('[contenteditable=\"true\"]').length)");
    Check(!g_bEditInPreview && loaded && editable == "0",
          "with edit in preview off nothing in the page is editable (" + editable.ToStdString() + ")");
    // Switched on as the Format menu's command does: every preview becomes an edit page.
    zcInterface* controller = zcInterfaceRegistry::FindNamedInterface("controller");
    Check(controller && controller->ICallMethod("ToggleEditPreview", {}) && g_bEditInPreview,
          "the controller's ToggleEditPreview switches edit in preview on");
    Check(EditPageReady(s, "#t4-6_0"), "the preview shows apple with its translation editable");
    Check(Script(view, "String(document.body.isContentEditable)") == "false", "the page body is not editable");

    // Forged calls from the page, sent before the real typing (calls are handled in order).
    const std::wstring otherSection =
        L"t" + std::to_wstring(Section(1) ? static_cast<zcLanguage*>(Section(1)->GetSectionNode())->GetEntry(0)->GetID() : 0) +
        L"-1_0";
    const int builds = s->GetPreviewBuildCount();
    Script(view, "wxWebKitHost.OnDOMCharacterDataModified('t4-758_0','forged');"
                 "wxWebKitHost.OnDOMCharacterDataModified('t4-6_0\\');alert(1);//','forged');"
                 "wxWebKitHost.OnDOMCharacterDataModified('" + wxString(otherSection) + "','forged');"
                 "wxWebKitHost.OnDOMCharacterDataModified('t4-6_0');"
                 "wxWebKitHost.OnDOMNodeDeleted('e4-4');"
                 "wxWebKitHost.OnDOMCharacterDataModified('a4-7_99999','forged');'sent'");
    // A refused call shows the entry again as the document has it: a new page.
    Check(WaitFor([&] { return s->GetPreviewBuildCount() > builds; }) && EditPageReady(s, "#t4-6_0"),
          "the refused calls rebuild the page from the document");

    // Click at the end of the translation, type, leave the field.
    Check(ClickAt(s, PointOf("#t4-6_0", true)), "the translation is clicked in the preview");
    Check(WaitFor([&] { return s->GetSelectedNode() == te; }), "the click selects the translation in the window");
    wxUIActionSimulator sim;
    sim.Char(WXK_END);
    Settle(3);
    const int typedBuilds = s->GetPreviewBuildCount();
    sim.Text("qz");
    Check(WaitFor([&] { return TextOf(te) == L"lavenqz"; }), "the typed keys reach the translation node");
    // The entry's read-only rendering in the other style set follows the edit at once, without the
    // page being built again (the caret stays where it was).
    const wxString count = "String(document.body.innerText.split('lavenqz').length-1)";
    Check(doc->GetNumStyleSets() > 1 && WaitFor([&] { return Script(view, count) == "2"; }, 400) &&
              s->GetPreviewBuildCount() == typedBuilds,
          "the other style set's rendering of apple shows the typed text too, the page not built again (" +
              Script(view, count).ToStdString() + " renderings show it)");
    Check(ClickAt(s, "(function(){return '4,'+(window.innerHeight-4);})()"), "the field is left by a click beside it");
    Settle(20);
    Check(TextOf(te) == L"lavenqz", "the node holds the new text");
    Check(apple->HasChanged() && doc->IsDirty(), "the entry is marked changed and the document unsaved");
    Check(Script(view, "document.getElementById('t4-6_0').textContent") == "lavenqz", "the page shows the typed text");

    CLemmaTree* tree = s->GetTree();
    const wxTreeItemId item = tree ? tree->FindItemForNode(te) : wxTreeItemId();
    Check(item.IsOk() && tree->GetItemText(item).Contains("lavenqz"), "the tree shows the new text");
    s->SetSelectedTab(s->GetTabPage(0), false);
    Settle(20);
    auto* f1 = dynamic_cast<CAttributes1*>(s->GetTabPage(0));
    const int row = f1 ? f1->FindRow(te, zeF1RowKind::Xml) : -1;
    auto* xml = row >= 0 ? dynamic_cast<ZDXMLEditor*>(f1->GetRowControl(size_t(row))) : nullptr;
    Check(xml && xml->GetText() == "lavenqz", "the attribute panel shows the new text");
    // The forged calls, handled before the typing, changed nothing.
    Check(TextOf(bankTE) == L"norlin" && !bank->HasChanged(), "another entry's node named under apple is untouched");
    Check(language->FindEntryByID(4) == apple && apple->FindDescendantByID(7) == example,
          "the forged deletion of the entry node deleted nothing");
    Check(std::wstring(example->GetAttributeS(translation)) == L"Ve dorla laven kosallin.",
          "the forged attribute call changed nothing");
    Shot(frame, "previewedit-typed.png");

    // Bold inside a value survives typing in the bold part.
    example->SetAttributeS(translation, kBold);
    zNodeModified(doc, example, true, true);
    const wxString boldID = wxString::Format("a4-7_%u", unsigned(translation->GetID()));
    Check(EditPageReady(s, "#" + boldID) && Script(view, "String(document.querySelector('#" + boldID + " b')!=null)") == "true",
          "the translation of the example shows bold");
    Check(ClickAt(s, PointOf("#" + boldID + " b", false)), "the bold word is clicked");
    const int pageBuilds = s->GetPreviewBuildCount();
    sim.Text("x");
    Check(WaitFor([&] { return std::wstring(example->GetAttributeS(translation)) != kBold; }), "the typed key reaches the value");
    Settle(20);
    Check(s->GetPreviewBuildCount() == pageBuilds, "typing keeps the page (and the caret in it): it is not built again");
    std::wstring value = example->GetAttributeS(translation);
    std::wstring without = value;
    const size_t x = without.find(L'x');
    if (x != std::wstring::npos)
        without.erase(x, 1);
    Check(x != std::wstring::npos && without == kBold && x > value.find(L"%b") && x < value.rfind(L"%b"),
          "the typed letter is inside the bold markup, which is kept: " + zToUTF8(value));
    // The frame's Bold command on a selection inside the value.
    Script(view, "(function(){var e=document.getElementById('" + boldID + "');var t=e.lastChild;"
                 "var i=t.data.indexOf('kosallin');var r=document.createRange();r.setStart(t,i);r.setEnd(t,i+8);"
                 "var s=getSelection();s.removeAllRanges();s.addRange(r);return 'ok';})()");
    // The toolbar's Bold button (it has no menu item).
    wxCommandEvent bold(wxEVT_MENU, ID_EDIT_BOLD);
    frame->ProcessWindowEvent(bold);

    Check(WaitFor([&] { return std::wstring(example->GetAttributeS(translation)).find(L"%bkosallin%b") != std::wstring::npos; }),
          "Bold on a selection in the preview marks it bold in the value");
    value = example->GetAttributeS(translation);
    Check(value.rfind(L"Ve %bdo", 0) == 0, "the earlier bold stays: " + zToUTF8(value));
    // Bold again on part of the bold word takes the bold off that part only.
    Script(view, "(function(){var b=document.querySelector('#" + boldID + " b');var t=b.firstChild;"
                 "var r=document.createRange();r.setStart(t,1);r.setEnd(t,3);"
                 "var s=getSelection();s.removeAllRanges();s.addRange(r);return 'ok';})()");
    const std::wstring split = value.substr(0, 5) + value.substr(5, 1) + L"%b" + value.substr(6, 2) + L"%b" + value.substr(8);
    frame->ProcessWindowEvent(bold);
    Check(WaitFor([&] { return std::wstring(example->GetAttributeS(translation)) == split; }),
          "Bold inside bold text splits the bold around the selection");
    value = example->GetAttributeS(translation);
    Shot(frame, "previewedit-bold.png");

    // An activated element shows the tree's context menu of its node (dismissed with Escape).
    wxWindow* viewWindow = view->GetWindow();
    bool opened = false;
    int items = 0;
    viewWindow->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        if (!opened && event.GetMenu())
            items = int(event.GetMenu()->GetMenuItemCount());
        opened = true;
        event.Skip();
    });
    wxTimer escape;
    escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!opened)
            return;
        escape.Stop();
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    escape.Start(100);
    const unsigned nodesBefore = unsigned(apple->GetNumChildren());
    Script(view, "wxWebKitHost.OnDomElementSelected('e4-7');'sent'");
    Check(WaitFor([&] { return opened && !escape.IsRunning(); }), "the example's context menu opens");
    escape.Stop();
    Settle(20);
    Check(items > 3, "with the node's commands");
    Check(apple->FindDescendantByID(7) == example && unsigned(apple->GetNumChildren()) == nodesBefore,
          "dismissed, it changes nothing");

    // Pasting HTML at the end of the translation keeps its inline formatting as markup, a percent
    // sign as a percent sign, and drops everything else (the image never loads or runs).
    Check(ClickAt(s, PointOf("#t4-6_0", true)), "the translation is clicked again");
    sim.Char(WXK_END);
    Settle(3);
    if (wxTheClipboard->Open()) {
        auto* both = new wxDataObjectComposite;
        both->Add(new wxHTMLDataObject("Hello <b>big</b> 50% <img src=\"x\" onerror=\"document.title='owned'\">world<br>"), true);
        both->Add(new wxTextDataObject("Hello big 50% world"));
        wxTheClipboard->SetData(both);
        wxTheClipboard->Close();
    }
    sim.Char('v', wxMOD_CONTROL);
    Check(WaitFor([&] { return TextOf(te) != L"lavenqz"; }), "the paste reaches the translation");
    Check(TextOf(te) == L"lavenqzHello %bbig%b 50%% world", "pasted HTML becomes markup: " + zToUTF8(TextOf(te)));
    Check(Script(view, "document.title") != "owned", "nothing pasted ran in the page");

    std::fprintf(stderr, "STATE %s\n", zToUTF8(value).c_str());
    std::fprintf(stderr, "TESTATE %s\n", zToUTF8(TextOf(te)).c_str());
    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    frame->ProcessWindowEvent(save);
    Settle();
    Check(!doc->IsDirty(), "Save wrote the document");
}

void Saved()
{
    CSection* s = Section(0);
    if (!Check(s != nullptr, "the saved document is open"))
        return;
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    zcEntry* apple = language->FindEntryByID(4);
    zcNode* te = apple ? apple->FindDescendantByID(6) : nullptr;
    zcNode* example = apple ? apple->FindDescendantByID(7) : nullptr;
    zcAttribute* translation = TranslationAttr(s->GetDocument());
    Check(te && zToUTF8(TextOf(te)) == Env("ZD_PREVIEWEDIT_TESTATE") && TextOf(te).rfind(L"lavenqz", 0) == 0,
          "the typed translation was saved");
    const std::string expected = Env("ZD_PREVIEWEDIT_STATE");
    Check(example && translation && zToUTF8(example->GetAttributeS(translation)) == expected,
          "the value typed into bold text was saved with its bold markup");
    Check(Failures() == 0, "the saved document holds the edits");
}

class CPreviewEditScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (Check(frame && g_pDoc && zGetNumWindows() >= 1, "the sample is open")) {
            if (Env("ZD_PREVIEWEDIT_SCENARIO") == "saved")
                Saved();
            else
                Edit(frame);
        }
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CPreviewEditScenarioApp)
