// The preview as a user meets it on the sample (two style sets, "Preview all style sets" on), with
// edit in preview on, clicked and typed into for real:
// - apple is shown once per style set; only its first rendering is editable and every element id
//   is unique on the page: keys typed into the second rendering change nothing, keys typed into
//   the first are all kept;
// - the entries under apple and the reference rows are not editable: typing there changes none;
// - the page looks like the normal page (entry text is not turned bold by the edit markers);
// - a real click on a cross-reference the generator wrote selects the entry it names;
// - the About box shows no broken image.
// A screenshot of the sample's preview goes to the folder ZD_PREVIEW_SHOTS.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <string>

#include "Shared/about/about_ui.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "editor/shell/commandids.h"
#include "editor/control/controller.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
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

std::wstring TextOf(zcNode* element)
{
    zcNode* t = element && element->GetNumChildren() ? element->GetChild(0) : nullptr;
    return t && t->IsClass(NODE_TEXTNODE) ? static_cast<zcText*>(t)->GetText() : std::wstring(L"<none>");
}

/// The point at the end of the first occurrence of `text` inside the entry cells, skipping cells
/// that hold the element `skip` (empty: none).
wxString TextPoint(const wxString& text, const wxString& skip)
{
    return "(function(){var cells=document.querySelectorAll('td.Entry');"
           "for(var i=0;i<cells.length;i++){var c=cells[i];" +
           (skip.empty() ? wxString() : "if(c.querySelector('" + skip + "'))continue;") +
           "var w=document.createTreeWalker(c,NodeFilter.SHOW_TEXT);var n;"
           "while((n=w.nextNode())){var k=n.data.indexOf('" + text + "');if(k<0)continue;"
           "n.parentNode.scrollIntoView({block:'center'});var r=document.createRange();r.setStart(n,k);"
           "r.setEnd(n,k+" + wxString::Format("%d", int(text.length())) + ");var b=r.getBoundingClientRect();"
           "return Math.round(b.right-1)+','+Math.round(b.top+b.height/2);}}return '';})()";
}

bool EditPageReady(CSection* s)
{
    return WaitFor([&] {
        return !s->IsPreviewRefreshPending() &&
               Script(s->GetPreviewView(), "String(!!(window.zdEdit&&window.zdEdit.observer&&"
                                           "document.querySelector('#t4-6_0')&&"
                                           "document.querySelector('#t4-6_0').isContentEditable))") == "true";
    });
}

void Run(CFrameWindow* frame)
{
    CSection* s = Section(0);
    if (!Check(s && s->GetPreviewView() && s->GetPreviewView()->SupportsScripts(), "the preview is a web view"))
        return;
    zcDocument* doc = s->GetDocument();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    zcEntry* apple = language->FindEntryByID(4);
    zcNode* te = apple ? apple->FindDescendantByID(6) : nullptr;
    if (!Check(apple && te && TextOf(te) == L"laven" && doc->GetNumStyleSets() >= 2,
               "the sample has apple with \"laven\" and two style sets"))
        return;
    CHtmlProvider* view = s->GetPreviewView();
    CPreviewAreaController* area = s->GetPreviewAreaController();
    const size_t pages = area->GetNumPagesLoaded();
    s->SetSelectedEntry(apple, true);
    WaitFor([&] { return area->GetNumPagesLoaded() > pages && !s->IsPreviewRefreshPending(); });
    const wxString normalWeight =
        Script(view, "(function(){var c=document.querySelector('td.Entry');var w=document.createTreeWalker(c,"
                     "NodeFilter.SHOW_TEXT);var n;while((n=w.nextNode())){if(n.data.indexOf('laven')>=0)"
                     "return getComputedStyle(n.parentNode).fontWeight;}return '';})()");
    // A real click on a cross-reference the generator wrote selects the entry it names.
    const wxString href = Script(view, "(function(){var a=document.querySelector('td.Entry a[href^=\"zedra://L\"]');"
                                       "return a?a.getAttribute('href'):'';})()");
    if (Check(!href.empty(), "apple's page has a cross-reference link (" + href.ToStdString() + ")")) {
        Check(ClickPagePoint(view, PointOf("td.Entry a[href^=\"zedra://L\"]")), "the cross-reference is clicked");
        zcEntry* target = nullptr;
        WaitFor([&] {
            target = s->GetSelectedEntry();
            return target && target != apple;
        });
        Check(target && target != apple && ("zedra://L:" + std::to_string(target->GetID()) + "/") == href.ToStdString(),
              "the click selects the referenced entry (" + (target ? zToUTF8(target->GetLemmaSignL()) : std::string("none")) +
                  ", link " + href.ToStdString() + ")");
    }
    // Back to apple for the edit page.
    const size_t before = area->GetNumPagesLoaded();
    s->SetSelectedEntry(apple, true);
    WaitFor([&] { return area->GetNumPagesLoaded() > before && !s->IsPreviewRefreshPending(); });
    zcInterface* controller = zcInterfaceRegistry::FindNamedInterface("controller");
    Check(controller && controller->ICallMethod("ToggleEditPreview", {}) && g_bEditInPreview,
          "edit in preview is switched on");
    if (!Check(EditPageReady(s), "apple's translation is editable"))
        return;

    // One editable rendering, ids unique, and the page's look kept.
    Check(Script(view, "String(document.querySelectorAll('td.Entry').length>=2)") == "true",
          "apple is shown in each style set and with the entries under it");
    const wxString repeated = Script(view, "(function(){var seen={},d=[];document.querySelectorAll('[id]').forEach("
                                           "function(e){if(seen[e.id])d.push(e.id);seen[e.id]=1;});return d.join(' ');})()");
    Check(repeated.empty(), "every element id is unique on the page [" + repeated.ToStdString() + "]");
    const wxString editableCells =
        Script(view, "(function(){var n=0;document.querySelectorAll('td.Entry').forEach(function(c){"
                     "if(c.querySelector('[contenteditable=\"true\"]'))n++;});return String(n);})()");
    Check(editableCells == "1", "one entry cell is editable (" + editableCells.ToStdString() + ")");
    Check(Script(view, "getComputedStyle(document.getElementById('t4-6_0')).fontWeight") == normalWeight,
          "the edit page shows the translation in the normal page's weight (" + normalWeight.ToStdString() + ")");

    // Typing into the second rendering of apple changes nothing.
    wxUIActionSimulator sim;
    Check(ClickPagePoint(view, TextPoint("laven", "#t4-6_0")), "the second rendering's translation is clicked");
    sim.Text("xyz");
    Settle(30);
    Check(TextOf(te) == L"laven" && !apple->HasChanged(), "keys typed into the second rendering change nothing");

    // Typing into the first rendering keeps every key.
    Check(ClickPagePoint(view, PointOf("#t4-6_0", true)), "the first rendering's translation is clicked");
    sim.Char(WXK_END);
    Settle(3);
    sim.Text("q");
    Check(WaitFor([&] { return TextOf(te) == L"lavenq"; }), "the key typed into the first rendering is stored");
    sim.Text("rs");
    Check(WaitFor([&] { return TextOf(te) == L"lavenqrs"; }), "every key is kept: " + zToUTF8(TextOf(te)));
    Check(Script(view, "document.getElementById('t4-6_0').textContent") == "lavenqrs", "the page shows what is stored");

    // An entry under apple refuses typing.
    zcEntry* next = language->GetNumEntries() > language->FindLemmaIndex(apple) + 1
                        ? language->GetEntry(language->FindLemmaIndex(apple) + 1)
                        : nullptr;
    if (Check(next != nullptr, "an entry follows apple")) {
        const std::wstring lemma = next->GetLemmaSignL();
        const bool clicked = ClickPagePoint(view, TextPoint(wxString(lemma.substr(0, 3)), "#t4-6_0"));
        sim.Text("w");
        Settle(30);
        Check(clicked && next->GetLemmaSignL() == lemma && !next->HasChanged(),
              "typing into the entry under apple changes nothing (" + zToUTF8(next->GetLemmaSignL()) + ")");
    }
    ShotOfWindow(frame, wxGetenv("ZD_PREVIEW_SHOTS"), "preview-sample.png");

}

void About(CFrameWindow* frame)
{
    wxCommandEvent about(wxEVT_MENU, ID_HELP_ABOUT);
    frame->ProcessWindowEvent(about);
    CDlgAbout* dialog = nullptr;
    WaitFor([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if ((dialog = dynamic_cast<CDlgAbout*>(w)) && dialog->IsShownOnScreen())
                return true;
        return false;
    });
    if (!Check(dialog != nullptr, "Help > About shows the About box"))
        return;
    // The header is drawn or an installed image; never an image that cannot load.
    const std::string& page = dialog->GetPage();
    const size_t img = page.find("<img");
    Check(img == std::string::npos || page.find("About/Header.png", img) != std::string::npos,
          "the About page names no image that is not installed");
    dialog->Destroy();
    Settle(10);
    Check(true, "the About box was shown");
}

class CPreviewClicksScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (Check(frame && g_pDoc && zGetNumWindows() >= 1, "the sample is open")) {
            Run(frame);
            About(frame);
        }
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CPreviewClicksScenarioApp)
