// The preview as a user meets it on the sample (two style sets, "Preview all style sets" on), with
// edit in preview on, clicked and typed into for real:
// - apple is shown once per style set; only its first rendering is editable and every element id
//   is unique on the page: keys typed into the second rendering change nothing, keys typed into
//   the first are all kept;
// - the entries under apple and the reference rows are not editable: typing there changes none;
// - the page looks like the normal page (entry text is not turned bold by the edit markers);
// - a real click on a cross-reference the generator wrote selects the entry it names;
// - the About box shows no broken image;
// - a document holding only a preview toolbar script, only a click script or only a search script
//   runs none of them in this unattended run until the user's trust of exactly those scripts is on
//   record (as a yes given earlier leaves it); a changed script is not trusted again;
// - View > Toggle XML view and Format > Preview selected subtree change what the preview shows;
// - the original and its snapshot bar are shown only under an entry with a snapshot, and the
//   bar's "Show all" filters the entries that have one; its "Show Differences" opens the
//   difference window with the snapshot's and the entry's texts in its two columns.
// Screenshots of the sample's preview (as opened and while edited) and of the About box go to the
// folder ZD_PREVIEW_SHOTS.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <string>

#include "Shared/about/about_ui.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/messages/popup_ui.h"
#include "editor/filtering/snapshotdiff.h"
#include "quendle/filter/snapshots.h"
#include "editor/shell/commandids.h"
#include "editor/control/controller.h"
#include "editor/entry/lemmatree_ui.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/doctrust.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/document.h"
#include "quendle/runtime/properties.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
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
    // Room for the preview beside the entry list and the tree, as on a usual screen.
    frame->SetSize(1200, 820);
    Settle();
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
    ShotOfWindow(frame, wxGetenv("ZD_PREVIEW_SHOTS"), "preview-sample.png");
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
    ShotOfWindow(frame, wxGetenv("ZD_PREVIEW_SHOTS"), "preview-sample-edit.png");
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
    Check(ShotOfDisplay(dialog, wxGetenv("ZD_PREVIEW_SHOTS"), "about.png"), "the About box is photographed");
    // The header is drawn or an installed image; never an image that cannot load.
    const std::string& page = dialog->GetPage();
    const size_t img = page.find("<img");
    Check(img == std::string::npos || page.find("About/Header.png", img) != std::string::npos,
          "the About page names no image that is not installed");
    dialog->Destroy();
    Settle(10);
    Check(true, "the About box was shown");
}

/// Shows `entry` in the preview and waits for its page.
void ShowEntry(CSection* s, zcEntry* entry)
{
    CPreviewAreaController* area = s->GetPreviewAreaController();
    const size_t pages = area->GetNumPagesLoaded();
    s->SetSelectedEntry(entry, true);
    WaitFor([&] { return area->GetNumPagesLoaded() > pages && !s->IsPreviewRefreshPending(); });
}

/// Puts on record the user's trust of the document's scripts as they are now.
void TrustScriptsAsTheyAre(zcDocument* doc)
{
    zGetDocumentTrust().Trust(zApp()->GetCurrentIO()->GetDatasource(), zDocumentScriptsHash(doc));
}

/// Clicks apple's cross-reference to bread for real; true when bread was selected.
bool CrossReferenceFollowed(CSection* s, zcEntry* apple)
{
    ShowEntry(s, apple);
    if (!ClickPagePoint(s->GetPreviewView(), PointOf("td.Entry a[href^=\"zedra://L\"]")))
        return false;
    return SettleUntil([&] { return s->GetSelectedEntry() && s->GetSelectedEntry() != apple; }, 300);
}

/// Types `text` into the cleared quick-search box with real keys; true when it selected `target`.
bool QuickSearchSelects(CSection* s, const wxString& text, zcEntry* target)
{
    s->GetQuickSearch()->Clear();
    FocusByClick(s->GetQuickSearch(), wxPoint(s->GetQuickSearch()->GetSize().x / 2, 6));
    wxUIActionSimulator().Text(text.utf8_str());
    return SettleUntil([&] { return s->GetSelectedEntry() == target; }, 300);
}

void ScriptsWaitForTrust(CFrameWindow* frame)
{
    CSection* s = Section(0);
    zcDocument* doc = s ? s->GetDocument() : nullptr;
    auto* language = s ? static_cast<zcLanguage*>(s->GetSectionNode()) : nullptr;
    zcEntry* apple = language ? language->FindEntryByID(4) : nullptr;
    zcEntry* bread = language && !language->FindEntries(L"bread").empty() ? language->FindEntries(L"bread").front() : nullptr;
    if (!Check(doc && apple && bread && zApp()->GetCurrentIO() && zDocumentScripts(doc).empty(),
               "the sample carries no script"))
        return;
    if (g_bEditInPreview)
        zcInterfaceRegistry::FindNamedInterface("controller")->ICallMethod("ToggleEditPreview", {});
    CHtmlProvider* view = s->GetPreviewView();
    const auto toolbarShown = [&] {
        ShowEntry(s, bread);
        ShowEntry(s, apple);
        return Script(view, "String(document.body.innerText.indexOf('toolbar script ran')>=0)") == "true";
    };

    // Only a preview toolbar script.
    doc->GetProperties()->SetString(L"Preview", L"CustomPreviewToolbar", L"function main() return 'toolbar script ran' end");
    Check(!toolbarShown(), "a document holding only a toolbar script does not run it unasked");
    TrustScriptsAsTheyAre(doc);
    Check(toolbarShown(), "once its scripts are trusted, the toolbar script runs");
    doc->GetProperties()->SetString(L"Preview", L"CustomPreviewToolbar", L"function main() return 'toolbar script ran again' end");
    Check(!toolbarShown(), "a changed toolbar script is not run on the earlier trust");
    doc->GetProperties()->SetString(L"Preview", L"CustomPreviewToolbar", L"");

    // Only a click script (it refuses every link when it runs).
    language->SetClickScript(L"function main(section, url) return 'false' end");
    Check(zDocumentScripts(doc).size() == 1, "the document holds only its click script");
    Check(CrossReferenceFollowed(s, apple), "a document holding only a click script does not run it unasked "
                                            "(the clicked cross-reference is followed as usual)");
    TrustScriptsAsTheyAre(doc);
    Check(!CrossReferenceFollowed(s, apple), "once its scripts are trusted, the click script decides (it refused)");
    language->SetClickScript(L"");

    // Only a search script (it takes the search over and selects nothing when it runs).
    language->SetSearchScript(L"function main() return '' end");
    Check(zDocumentScripts(doc).size() == 1, "the document holds only its search script");
    ShowEntry(s, apple);
    Check(QuickSearchSelects(s, "bread", bread), "a document holding only a search script does not run it unasked "
                                                  "(typing a headword selects it as usual)");
    ShowEntry(s, apple);
    TrustScriptsAsTheyAre(doc);
    Check(!QuickSearchSelects(s, "bread", bread), "once its scripts are trusted, the search script takes the search over");
    language->SetSearchScript(L"");
    s->GetQuickSearch()->Clear();
    Settle();
    Check(frame->IsShown(), "the scripts' checks ran");
}

/// The text of the selected entry as the page's first entry cell shows it (without the original
/// snapshot shown under it).
wxString FirstEntryText(CHtmlProvider* view)
{
    return Script(view, "(function(){var c=document.querySelector('td.Entry .zEntry');return c?c.innerText:'';})()");
}

/// Chooses the menu command `id` and waits for the preview's next page.
void MenuAndPage(CFrameWindow* frame, CSection* s, int id)
{
    CPreviewAreaController* area = s->GetPreviewAreaController();
    const size_t pages = area->GetNumPagesLoaded();
    MenuCommand(frame, id);
    WaitFor([&] { return area->GetNumPagesLoaded() > pages && !s->IsPreviewRefreshPending(); });
}

/// View > Toggle XML view and Format > Preview selected subtree, chosen from the menu, change what
/// the preview shows.
void PreviewViews(CFrameWindow* frame)
{
    CSection* s = Section(0);
    auto* language = s ? static_cast<zcLanguage*>(s->GetSectionNode()) : nullptr;
    zcEntry* apple = language ? language->FindEntryByID(4) : nullptr;
    zcNode* second = apple && apple->GetNumChildren() > 1 ? apple->GetChild(1) : nullptr;
    if (!Check(second && second->IsClass(NODE_SENSE) && s->GetTree(), "apple's second sense is in the tree"))
        return;
    CHtmlProvider* view = s->GetPreviewView();
    ShowEntry(s, apple);
    Check(!s->GetPreviewPage().empty() && s->GetPreviewPage().find("Close XML View") == std::string::npos,
          "the preview shows no XML view at first");
    MenuAndPage(frame, s, ID_VIEW_XMLVIEW);
    // A page counted as loaded may still be the one before (the entry's, finishing late): the wait
    // is for the XML view's text itself.
    Check(s->GetPreviewPage().find("Close XML View") != std::string::npos &&
              WaitFor([&] { return Script(view, "String(document.body.innerText.indexOf('LemmaSign')>=0)") == "true"; }),
          "View > Toggle XML view shows the selected entry's XML in the preview");
    MenuAndPage(frame, s, ID_VIEW_XMLVIEW);
    Check(s->GetPreviewPage().find("Close XML View") == std::string::npos, "choosing it again closes the XML view");

    // The second sense selected in the tree: with Preview selected subtree on, the first sense is
    // folded (its example is not shown) and the second is shown whole.
    CLemmaTree* tree = s->GetTree();
    tree->SelectItem(tree->FindItemForNode(second));
    WaitFor([&] { return s->GetSelectedNode() == second && !s->IsPreviewRefreshPending(); });
    Check(WaitFor([&] { return FirstEntryText(view).Contains("We talked about the apple"); }),
          "apple's first sense shows its example");
    MenuAndPage(frame, s, ID_FORMAT_PREVIEWSELECTEDSUBTREE);
    wxString folded;
    // The whole entry holds the second sense too: the wait is for the folded page itself.
    WaitFor([&] {
        folded = FirstEntryText(view);
        return folded.Contains("vadaenor") && !folded.Contains("We talked about the apple");
    });
    Check(!folded.Contains("We talked about the apple") && folded.Contains("vadaenor") &&
              folded.Contains(wxString::FromUTF8("\u2026")),
          "Format > Preview selected subtree folds the senses off the selected node's path: " + folded.utf8_string());
    MenuAndPage(frame, s, ID_FORMAT_PREVIEWSELECTEDSUBTREE);
    Check(WaitFor([&] { return FirstEntryText(view).Contains("We talked about the apple"); }),
          "choosing it again shows the whole entry");
}

/// A script giving the point of the snapshot bar's link named `text`, as PointOf does, in its first
/// line box (a link the narrow bar wraps spans two lines).
wxString SnapshotLinkPoint(const wxString& text)
{
    return "(function(){var l=document.querySelectorAll('.waypoint-toolbar a');for(var i=0;i<l.length;i++){"
           "if(l[i].textContent=='" + text + "'){l[i].scrollIntoView({block:'center'});var b=l[i].getClientRects()[0];"
           "return Math.round(b.left+b.width/2)+','+Math.round(b.top+b.height/2);}}return '';})()";
}

/// The lines a column of the difference viewer shows (`side` "lhs" or "rhs"), one per line, as
/// drawn: "<no column>" when the page has none.
wxString ColumnText(CHtmlProvider* view, const wxString& side)
{
    return Script(view, "(function(){var c=document.querySelector('#mergely-editor-" + side +
                            " .CodeMirror');if(!c)return '<no column>';"
                            "return Array.from(c.querySelectorAll('.CodeMirror-line')).map(function(l){"
                            "return l.textContent.replace(/\\u200b/g,'');}).join('\\n');})()");
}

/// The snapshot bar's "Show Differences", clicked for real, opens the difference window: the
/// snapshot's text in the left column, the entry's current text in the right one, side by side.
void ShowDifferences(CSection* s, zcEntry* apple)
{
    CHtmlProvider* view = s->GetPreviewView();
    ShowEntry(s, apple);
    const std::string snapshot = s->GetSnapshots()->GetSnapshot(apple->GetID());
    const wxString before(zSnapshotPlainText(snapshot)), now(zSnapshotPlainText(s->GenerateNodeHTML(apple)));
    if (!Check(before != now && before.Contains("apple") && now.Contains("apple"),
               "apple's snapshot and its current rendering differ"))
        return;
    Check(ClickPagePoint(view, SnapshotLinkPoint("Show Differences")), "the snapshot bar's \"Show Differences\" is clicked");
    const auto columns = [] {
        return g_pPopupHtml && Script(g_pPopupHtml, "String(document.querySelectorAll('.CodeMirror').length)") == "2";
    };
    // Each look asks the page, so the bound is in looks (the window's first page is a new web view).
    if (!Check(WaitFor(columns, 1500), "the difference window shows two text columns"))
        return;
    wxString left, right;
    WaitFor([&] {
        left = ColumnText(g_pPopupHtml, "lhs");
        right = ColumnText(g_pPopupHtml, "rhs");
        return left == before && right == now;
    }, 1500);
    Check(left == before, "the left column shows the snapshot's text: " + left.utf8_string());
    Check(right == now, "the right column shows apple's current text: " + right.utf8_string());
    Check(Script(g_pPopupHtml, "(function(){var l=document.querySelector('#mergely-editor-lhs').getBoundingClientRect(),"
                               "r=document.querySelector('#mergely-editor-rhs').getBoundingClientRect();"
                               "return String(l.width>100&&r.width>100&&l.right<=r.left);})()") == "true",
          "the two columns stand side by side");
    Check(WaitFor([] { return Script(g_pPopupHtml, "String(document.querySelectorAll('span.mergely.ch.a.rhs').length)") != "0"; }, 1500),
          "the changed text is marked in the right column");
    Check(Script(g_pPopupHtml, "(function(){var c=document.querySelector('#mergely-editor-rhs .CodeMirror');"
                               "var l=c.querySelector('.CodeMirror-line');"
                               "return String(l.getBoundingClientRect().height>1.5*c.CodeMirror.defaultTextHeight());})()") ==
              "true",
          "the entry's long line wraps inside its column");
    ShotOfDisplay(g_pPopup, wxGetenv("ZD_PREVIEW_SHOTS"), "show-differences.png");
    zClosePopup();
}

/// The original and its snapshot bar only under an entry that has a snapshot; the bar's "Show all",
/// clicked for real, filters the entries with snapshots.
void SnapshotBar(CSection* s)
{
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    zcEntry* apple = language->FindEntryByID(4);
    zcEntry* bread = language->FindEntries(L"bread").front();
    CHtmlProvider* view = s->GetPreviewView();
    const auto originalShown = [&] { return Script(view, "String(!!document.querySelector('.waypoint-main'))") == "true"; };
    ShowEntry(s, bread);
    Check(!originalShown(), "an entry without a snapshot shows no original and no snapshot bar of its own");
    if (!Check(apple->HasChanged(), "apple was changed (it has its original snapshot)"))
        return;
    ShowEntry(s, apple);
    Check(originalShown(), "apple's page shows its original with the snapshot bar");
    if (s->GetCurrentFilter())
        s->RemoveCurrentFilter();
    Check(ClickPagePoint(view, SnapshotLinkPoint("Show all")), "the snapshot bar's \"Show all\" is clicked");
    Check(SettleUntil([&] { return s->GetCurrentFilter() != nullptr; }, 300) && s->GetCurrentFilter()->Pass(apple, nullptr) &&
              !s->GetCurrentFilter()->Pass(bread, nullptr),
          "\"Show all\" filters the entries with snapshots: apple, not bread");
    s->RemoveCurrentFilter();
    ShowDifferences(s, apple);
}

class CPreviewClicksScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (Check(frame && g_pDoc && zGetNumWindows() >= 1, "the sample is open")) {
            Run(frame);
            About(frame);
            ScriptsWaitForTrust(frame);
            PreviewViews(frame);
            SnapshotBar(Section(0));
        }
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CPreviewClicksScenarioApp)
