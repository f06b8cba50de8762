// The styling commands of edit in preview in the real editor under the virtual display, in two
// starts. "edit": with edit in preview on, words of the example's translation (a field value) are
// selected in the page and the frame's strike-through, superscript and subscript commands mark
// them with inline markup. Then the structure is given styling elements ("hi" with "rend", and
// "b") inside translations: strike-through on part of the translation "laven" wraps it in a "hi"
// element, strike-through inside that element splits it around the selection, and Bold wraps the
// last letter in a "b" element. A node selected in the tree is marked in the page, which is kept,
// while the keyboard stays in the tree; its text field taking the keyboard marks it softly; activating the cross-references in the page opens their
// editor. Save writes the document, and the entry's XML is kept in a file.
// "saved": the reopened entry is exactly that XML.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/control/controller.h"
#include "Shared/xmledit/xmledit_ui.h"
#include "editor/entry/attributepanel_ui.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/preview/pageids.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/toolbarlayout.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

/// Clicks into the first line of the page element with the id, as the user would (a value that
/// wraps has its middle elsewhere).
bool ClickInto(CSection* s, const wxString& id)
{
    return ClickPagePoint(s->GetPreviewView(),
                          "(function(){var e=document.getElementById('" + id + "');if(!e)return '';"
                          "e.scrollIntoView();var r=e.getClientRects()[0];if(!r)return '';"
                          "return Math.round(r.left+Math.min(4,r.width/2))+','+Math.round(r.top+r.height/2);})()");
}

/// Selects `word` within the text of the page element with the id (across its inner elements).
bool SelectWord(CSection* s, const wxString& id, const wxString& word)
{
    return Script(s->GetPreviewView(),
                  "(function(id,word){var v=document.getElementById(id);if(!v)return 'none';"
                  "var from=v.textContent.indexOf(word);if(from<0)return 'none';var to=from+word.length;"
                  "var w=document.createTreeWalker(v,NodeFilter.SHOW_TEXT),n,pos=0,r=document.createRange(),s=false,e=false;"
                  "while((n=w.nextNode())){var l=n.data.length;if(!s&&from<pos+l){r.setStart(n,from-pos);s=true;}"
                  "if(s&&to<=pos+l){r.setEnd(n,to-pos);e=true;break;}pos+=l;}"
                  "if(!e)return 'none';var sel=getSelection();sel.removeAllRanges();sel.addRange(r);return 'ok';})('" +
                      id + "','" + word + "')") == "ok";
}

/// Waits for a new edit page whose element with the id is editable.
bool EditPageReady(CSection* s, const wxString& id)
{
    return WaitFor([&] {
        return !s->IsPreviewRefreshPending() &&
               Script(s->GetPreviewView(), "String(!!(window.zdEdit&&window.zdEdit.observer&&document.getElementById('" + id +
                                               "')&&document.getElementById('" + id + "').isContentEditable))") == "true";
    });
}

zcAttribute* TranslationAttr(zcDocument* doc)
{
    zcElement* example = doc->GetDTD()->FindElementByName(L"Example");
    return example ? example->FindAttributeByName(L"Translation") : nullptr;
}

/// Styling elements inside translations, as a structure that has them defines them.
void AddStylingElements(zcDocument* doc)
{
    zcDTD* dtd = doc->GetDTD();
    zcElement* te = dtd->FindElementByName(L"TE");
    zcElement* hi = new zcElement(dtd);
    hi->SetName(L"hi");
    hi->SetID(dtd->AssignTypeID());
    hi->SetAllowPCDATA(true);
    dtd->AddElement(hi);
    auto* rend = new zcAttribute(hi);
    rend->SetName(L"rend");
    rend->SetID(dtd->AssignTypeID());
    rend->EnableFlags(ATTRFLAG_NOOUTPUT);  // it tells the styles apart; the page shows none of it
    hi->AddAttribute(rend);
    zcElement* b = new zcElement(dtd);
    b->SetName(L"b");
    b->SetID(dtd->AssignTypeID());
    b->SetAllowPCDATA(true);
    dtd->AddElement(b);
    for (zcElement* parent : {te, hi, b})
        for (zcElement* child : {hi, b})
            parent->AddChildElement(child, CHILD_ZEROORMORE, 0);
    // The translations' output order shows them (inside the text, where they stand).
    zcOrder* order = doc->GetCurrentStyles() ? doc->GetCurrentStyles()->GetOrder() : nullptr;
    if (zcElementOrderItems* items = order ? order->GetOrderElement(te) : nullptr)
        for (zcElement* e : {hi, b})
            items->AddOrderItem(new zcOrderElement(e));
}

std::wstring EntryXML(zcEntry* entry)
{
    return entry->GenerateXML(true, false, true);
}

const wchar_t* const kTranslation = L"Ve dorla laven kosallin.";
const wchar_t* const kStyledTranslation = L"Ve %kdorla%k %rlaven%r %lkosallin%l.";
const wchar_t* const kStyledTE = L"l<hi rend=\"strikethrough\">a</hi>v<hi rend=\"strikethrough\">e</hi><b>n</b>";

void Edit(CFrameWindow* frame)
{
    CSection* s = Section(0);
    if (!Check(s && s->GetPreviewView() && s->GetPreviewView()->SupportsScripts(), "the preview is a web view"))
        return;
    zcDocument* doc = s->GetDocument();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    zcEntry* apple = language->FindEntryByID(4);
    zcNode* te = apple ? apple->FindDescendantByID(6) : nullptr;
    zcNode* example = apple ? apple->FindDescendantByID(7) : nullptr;
    zcAttribute* translation = TranslationAttr(doc);
    if (!Check(apple && te && example && translation && te->GenerateXMLChildren(false, true) == L"laven" &&
                   std::wstring(example->GetAttributeS(translation)) == kTranslation,
               "the sample has apple with its translation \"laven\" and its example"))
        return;
    const std::wstring before = EntryXML(apple);
    CHtmlProvider* view = s->GetPreviewView();
    s->SetSelectedEntry(apple, true);
    zcInterface* controller = zcInterfaceRegistry::FindNamedInterface("controller");
    Check(controller && controller->ICallMethod("ToggleEditPreview", {}) && g_bEditInPreview,
          "edit in preview is switched on");
    const wxString translationID = wxString::Format("a4-7_%u", unsigned(translation->GetID()));
    Check(EditPageReady(s, translationID), "the preview shows the example's translation editable");

    // Field values take inline markup: strike-through, superscript and subscript from the frame.
    auto value = [&] { return std::wstring(example->GetAttributeS(translation)); };
    struct Step { int id; const char* word; const wchar_t* expected; };
    const Step steps[] = {
        {ID_PREVIEW_STRIKETHROUGH, "dorla", L"Ve %kdorla%k laven kosallin."},
        {ID_PREVIEW_SUPERSCRIPT, "laven", L"Ve %kdorla%k %rlaven%r kosallin."},
        {ID_PREVIEW_SUBSCRIPT, "kosallin", kStyledTranslation},
    };
    Check(ClickInto(s, translationID), "the translation of the example is clicked");
    for (const Step& step : steps) {
        Check(SelectWord(s, translationID, step.word), std::string("\"") + step.word + "\" is selected in the page");
        MenuCommand(frame, step.id);
        const bool marked = WaitFor([&] { return value() == step.expected; });
        Check(marked, std::string("the command marks \"") + step.word + "\" in the value: " + zToUTF8(value()));
    }
    Check(Script(view, "String(document.querySelectorAll('#" + translationID + " s, #" + translationID + " sup, #" +
                           translationID + " sub').length)") == "3",
          "the page shows the three styles");

    // The structure gets styling elements: a text takes them as element nodes.
    AddStylingElements(doc);
    auto content = [&] { return te->GenerateXMLChildren(false, true); };
    Check(ClickInto(s, "t4-6_0"), "the translation \"laven\" is clicked");
    Check(SelectWord(s, "t4-6_0", "ave"), "\"ave\" is selected");
    MenuCommand(frame, ID_PREVIEW_STRIKETHROUGH);
    bool styled = WaitFor([&] { return content() == L"l<hi rend=\"strikethrough\">ave</hi>n"; });
    Check(styled, "strike-through wraps the selection in a \"hi\" element: " + zToUTF8(content()));
    zcNode* hi = te->GetNumChildren() > 1 ? te->GetChild(1) : nullptr;
    const wxString hiText = hi ? wxString::Format("t4-%u_0", unsigned(hi->GetID())) : wxString("none");
    Check(EditPageReady(s, hiText), "the page is built again with the element's text editable");
    Check(ClickInto(s, hiText) && SelectWord(s, hiText, "v"), "\"v\" inside the element is selected");
    MenuCommand(frame, ID_PREVIEW_STRIKETHROUGH);
    styled = WaitFor([&] { return content() == L"l<hi rend=\"strikethrough\">a</hi>v<hi rend=\"strikethrough\">e</hi>n"; });
    Check(styled, "strike-through inside the element splits it around the selection: " + zToUTF8(content()));
    zcNode* last = te->GetChild(te->GetNumChildren() - 1);
    const wxString lastText = last ? wxString::Format("t4-6_%d", last->FindOurIndex()) : wxString("none");
    Check(EditPageReady(s, lastText), "the page is built again");
    Check(ClickInto(s, lastText) && SelectWord(s, lastText, "n"), "the last letter is selected");
    MenuCommand(frame, ID_EDIT_BOLD);
    styled = WaitFor([&] { return content() == kStyledTE; });
    Check(styled, "Bold wraps it in a \"b\" element: " + zToUTF8(content()));
    Check(apple->HasChanged() && doc->IsDirty(), "the entry is marked changed and the document unsaved");

    // Exactly these changes: the rest of the entry is as it was.
    std::wstring expected = before;
    const size_t at = expected.find(L">laven<");
    const size_t tr = expected.find(kTranslation);
    if (Check(at != std::wstring::npos && tr != std::wstring::npos, "the entry's XML holds both values")) {
        expected.replace(tr, std::wcslen(kTranslation), kStyledTranslation);
        expected.replace(expected.find(L">laven<") + 1, 5, kStyledTE);
    }
    Check(EntryXML(apple) == expected, "the entry changed by the styling only: " + zToUTF8(EntryXML(apple)));

    // A node selected in the tree is marked in the page, which is kept, and the keyboard stays in
    // the tree.
    CLemmaTree* tree = s->GetTree();
    const wxTreeItemId item = tree ? tree->FindItemForNode(example) : wxTreeItemId();
    if (Check(item.IsOk(), "the tree shows the example")) {
        tree->SetFocus();
        Settle(20);
        const int builds = s->GetPreviewBuildCount();
        tree->SelectItem(item);
        Check(WaitFor([&] { return s->GetSelectedNode() == example; }), "the tree selects the example");
        Check(WaitFor([&] {
                  return Script(view, "String(document.getElementById('e4-7').classList.contains('editfocusnodeelem'))") == "true";
              }),
              "the page marks the example");
        Settle(30);
        Check(s->GetPreviewBuildCount() == builds, "the page is kept, not built again");
        wxWindow* focus = wxWindow::FindFocus();
        Check(focus && (focus == tree || tree->IsDescendant(focus)), "the keyboard stays in the tree");
    }

    // A node's text field taking the keyboard marks the node softly in the page.
    const wxTreeItemId teItem = tree ? tree->FindItemForNode(te) : wxTreeItemId();
    if (teItem.IsOk())
        tree->SelectItem(teItem);
    Check(WaitFor([&] { return s->GetSelectedNode() == te; }), "the tree selects the translation");
    s->SetSelectedTab(s->GetTabPage(0), false);
    Settle(20);
    auto* f1 = dynamic_cast<CAttributes1*>(s->GetTabPage(0));
    const int row = f1 ? f1->FindRow(te, zeF1RowKind::Xml) : -1;
    auto* field = row >= 0 ? dynamic_cast<ZDXMLEditor*>(f1->GetRowControl(size_t(row))) : nullptr;
    if (Check(field && field->GetNode(), "the attribute panel has the translation's text field")) {
        const wxString soft(zPageIDOfNode(field->GetNode()));
        const wxString cls = soft.StartsWith("e") ? "softfocusnodeelem" : "softfocusnode2";
        field->SetFocus();
        Check(WaitFor([&] {
                  return Script(view, "(function(){var e=document.getElementById('" + soft + "');return String(!!e&&e.classList.contains('" +
                                          cls + "'));})()") == "true";
              }),
              "the page marks the translation softly (" + soft.ToStdString() + ")");
    }

    // Activating the entry's cross-references in the page opens their editor (closed unchanged).
    const wxString refs = Script(view, "(function(){var e=document.querySelector('[id^=ref4-]');return e?e.id:'';})()");
    Check(refs.StartsWith("ref4-"), "the page marks the cross-references as such: " + refs.ToStdString());
    wxString title;
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal()) {
                title = dialog->GetTitle();
                closer.Stop();
                dialog->EndModal(wxID_CANCEL);
                return;
            }
    });
    closer.Start(100);
    Script(view, "wxWebKitHost.OnDomElementSelected('" + refs + "');'sent'");
    Check(WaitFor([&] { return !closer.IsRunning(); }), "the cross-reference editor opens: " + title.ToStdString());
    closer.Stop();
    Settle(20);
    Check(EntryXML(apple) == expected, "closed, it changed nothing");
    MenuCommand(frame, ID_FILE_SAVE);
    Settle();
    Check(!doc->IsDirty(), "Save wrote the document");
    std::ofstream(Env("ZD_PREVIEWSTYLE_EXPECTED"), std::ios::binary) << zToUTF8(EntryXML(apple));
}

void Saved()
{
    CSection* s = Section(0);
    if (!Check(s != nullptr, "the saved document is open"))
        return;
    zcEntry* apple = static_cast<zcLanguage*>(s->GetSectionNode())->FindEntryByID(4);
    std::ifstream in(Env("ZD_PREVIEWSTYLE_EXPECTED"), std::ios::binary);
    std::stringstream expected;
    expected << in.rdbuf();
    Check(!expected.str().empty(), "the first start left the entry it saved");
    Check(apple && zToUTF8(EntryXML(apple)) == expected.str(),
          "the reopened entry is exactly the styled one: " + (apple ? zToUTF8(EntryXML(apple)) : std::string()));
    Check(s->GetDocument()->GetDTD()->FindElementByName(L"hi") != nullptr, "the structure keeps its styling elements");
    Check(Failures() == 0, "the saved document holds the styling");
}

class CPreviewStylingScenarioApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (Check(frame && g_pDoc && zGetNumWindows() >= 1, "the sample is open")) {
            if (Env("ZD_PREVIEWSTYLE_SCENARIO") == "saved")
                Saved();
            else
                Edit(frame);
        }
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CPreviewStylingScenarioApp);
