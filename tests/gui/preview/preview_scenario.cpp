// The editor started for real with the section preview's checks after its start-up (the document
// comes from the command line; run without user interaction). In the first section window:
// selecting an entry shows it in the web view (screenshot kept in ZD_PREVIEW_SHOTS); an edit of
// the selected entry announced through the core's model events rebuilds the page by itself; an
// edit of an entry shown below it is redrawn in place; entry text holding a forged command link,
// a script and an event attribute shows as text and a click on it does nothing, while a click on
// the page's own quick link selects; forged and stale command links are refused; the document
// information page's Print link and the preview's print command print through the toolkit to a
// PDF file (its path printed as "PDF <path>", the text to find in it as "PRINTED <text>"); with
// user interaction the toolkit's print dialog opens instead and is cancelled.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <dlfcn.h>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <functional>
#include <string>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "quendle/text/hex.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/preview/previewprint_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/toolkitwindows_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

/// A command link carrying `text` (as the program's hex command links do).
std::string HexLink(const std::wstring& text)
{
    const std::string utf8 = zToUTF8(text);
    return "zedra://COMMANDS_HEX/" + zBinToHexU(utf8.data(), utf8.size());
}

wxString BodyText(CSection* s)
{
    return Script(s->GetPreviewView(), "document.body.innerText");
}

/// Builds and shows the next page after `change`, and waits until the view has loaded it and,
/// when a condition (a script giving true or false) is given, shows a page for which it holds.
bool NextPage(CSection* s, const std::function<void()>& change, const wxString& condition = wxString())
{
    CPreviewAreaController* area = s->GetPreviewAreaController();
    const size_t before = area->GetNumPagesLoaded();
    change();
    if (!WaitFor([&] { return area->GetNumPagesLoaded() > before && !s->IsPreviewRefreshPending(); }))
        return false;
    return condition.empty() || WaitFor([&] { return Script(s->GetPreviewView(), condition) == "true"; });
}

wxString Holds(const std::wstring& text)
{
    wxString quoted(text);
    quoted.Replace("\\", "\\\\");
    quoted.Replace("'", "\\'");
    return "String(document.body.innerText.indexOf('" + quoted + "')>=0)";
}

/// Clicks the page point a script returns as "x,y" (client coordinates of the page).
bool ClickAt(CSection* s, const wxString& pointScript)
{
    return ClickPagePoint(s->GetPreviewView(), pointScript);
}

void Shot(wxWindow* window, const char* name)
{
    ShotOfWindow(window, wxGetenv("ZD_PREVIEW_SHOTS"), name);
}

/// The toolkit's print dialog, when one is shown.
void* FindPrintDialog()
{
    return ShownToolkitWindow("Print");
}

struct PrintResults
{
    int nDone = 0;
    bool bOK = false;
    std::wstring sFile;
};

void RunChecks(CFrameWindow* frame)
{
    CSection* s = Section(0);
    if (!Check(s && s->GetPreviewView() && s->GetPreviewView()->SupportsScripts(),
               "the first section window's preview is a web view"))
        return;
    zcDocument* doc = s->GetDocument();
    auto* language = static_cast<zcLanguage*>(s->GetSectionNode());
    if (!Check(language && language->GetNumEntries() > 10, "the section holds entries"))
        return;

    // Selecting an entry shows it, with the entries after it.
    zcEntry* entry = language->GetEntry(5);
    zcEntry* next = language->GetEntry(6);
    const std::wstring lemma = entry->GetLemmaSignL();
    Check(NextPage(s, [&] { s->SetSelectedEntry(entry, true); }, Holds(lemma)), "selecting an entry loads a page");
    wxString text = BodyText(s);
    Check(text.Contains(lemma), "the selected entry is in the preview");
    Check(text.Contains(next->GetLemmaSignL()), "the entry after it is shown below it");
    Check(Script(s->GetPreviewView(), "String(document.querySelectorAll('td.Entry').length)") != "1",
          "several entry rows");
    Shot(frame, "preview-selected.png");

    // An edit of the selected entry, announced through the core's model events, shows by itself.
    const int builds = s->GetPreviewBuildCount();
    const std::wstring edited = lemma + L"zq";
    Check(NextPage(s, [&] {
              entry->SetAttributeSByID(1, edited.c_str());
              zNodeModified(doc, entry, true, true);
          }, Holds(edited)),
          "an edit of the selected entry rebuilds the page by itself");
    Check(BodyText(s).Contains(edited), "the preview shows the edited headword");
    Check(s->GetPreviewBuildCount() == builds + 1, "one page build for the edit");

    // An entry shown below the selected one is redrawn in place: no new page.
    const std::wstring nextEdited = next->GetLemmaSignL() + L"qz";
    const size_t pages = s->GetPreviewAreaController()->GetNumPagesLoaded();
    next->SetAttributeSByID(1, nextEdited.c_str());
    zNodeModified(doc, next, true, true);
    Check(WaitFor([&] { return BodyText(s).Contains(nextEdited); }), "the edited entry below is redrawn");
    Check(s->GetPreviewAreaController()->GetNumPagesLoaded() == pages && s->GetPreviewBuildCount() == builds + 1,
          "in place, without a new page");

    // Entry text holding a forged command link, a script and an event attribute stays text.
    const std::string forged = HexLink(L",1,PostUICommand,26031");
    const std::wstring hostile = zFromUTF8("<a href=\"" + forged + "\">click</a><script>document.title='owned'</script>"
                                           "<b onclick=\"document.title='owned'\">bold</b>");
    Check(NextPage(s, [&] {
              entry->SetAttributeSByID(1, hostile.c_str());
              zNodeModified(doc, entry, true, true);
          }, Holds(L"document.title='owned'")),
          "the hostile headword is shown");
    CHtmlProvider* view = s->GetPreviewView();
    Check(BodyText(s).Contains("<script>document.title='owned'</script>"), "the script shows as text");
    Check(Script(view, "String(document.querySelectorAll('[onclick]').length)") == "0", "no element has onclick");
    Check(Script(view, "String(Array.from(document.querySelectorAll('a')).filter(function(a){"
                       "return a.textContent=='click'||a.href.indexOf('" + wxString(forged).Mid(21, 12) + "')>=0;}).length)") == "0",
          "the forged link is no link");
    // The page's own quick links: a bar of the section's alphabet.
    zcEntry* target = language->GetEntry(2);
    const std::wstring targetLemma = target->GetLemmaSignL();
    language->SetAlphabetQuicklinks((L"Go=" + targetLemma).c_str());
    Check(NextPage(s, [&] {
              s->GetPreviewAreaController()->OnDocumentPropertiesChanged();
              s->RefreshPreview();
          }, "String(document.querySelector('a[href^=\"zedra://A:\"]')!=null)"),
          "the quick links are in the header");
    const wxString forgedPoint =
        "(function(){var w=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT);var n;"
        "while((n=w.nextNode())){var i=n.data.indexOf('>click</a>');if(i>=0){var r=document.createRange();"
        "r.setStart(n,i+1);r.setEnd(n,i+6);n.parentNode.scrollIntoView();var b=r.getBoundingClientRect();"
        "return Math.round(b.left+b.width/2)+','+Math.round(b.top+b.height/2);}}return '';})()";
    Check(ClickAt(s, forgedPoint), "the forged link's text is clicked");
    Check(ClickAt(s, PointOf("a[href^=\"zedra://A:\"]")), "then the quick link is clicked");
    Check(WaitFor([&] { return s->GetSelectedEntry() == target; }), "the quick link selects its entry");
    Check(Script(view, "document.title") != "owned", "the page's scripts never ran the entry's");
    Check(s->GetSelectedEntry() == target && doc->GetDictionary(), "the forged click did nothing before it");

    // Command links from outside the page are refused; the page's own ones run.
    zcOptions* options = zGetOptions();
    const bool columns = options->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false);
    std::vector<zsPageCallLink> calls;
    const std::string stale = s->GetPreviewAreaController()->GetCallLinks().MakeLink(
        "preview_area", "toggle_multiple_style_sets_columns_view");
    Check(s->OnPreviewLinkClicked(zFromUTF8(forged)), "a forged command link is taken and dropped");
    Check(s->OnPreviewLinkClicked(L"zedra://COMMAND/preview_area/toggle_multiple_style_sets_columns_view"),
          "an untokened preview command is taken and dropped");
    Check(options->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false) == columns, "neither ran");
    Check(NextPage(s, [&] { s->RefreshPreview(); }), "a new page");
    s->OnPreviewLinkClicked(zFromUTF8(stale));
    Check(options->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false) == columns,
          "a link of the previous page does not run");
    const std::string own = s->GetPreviewAreaController()->GetCallLinks().MakeLink(
        "preview_area", "toggle_multiple_style_sets_columns_view");
    Check(NextPage(s, [&] { s->OnPreviewLinkClicked(zFromUTF8(own)); }), "the page's own command link runs");
    Check(options->GetBool(L"/Preview", L"MultipleStyleSetsColumnView", false) != columns, "and toggles the columns view");
    Check(NextPage(s, [&] {
              options->SetBool(L"/Preview", L"MultipleStyleSetsColumnView", columns);
              s->RefreshPreview();
          }),
          "the columns view is set back");

    // The XML view, opened from the generic toolbar and closed from its box, both by clicks.
    options->SetInt(L"/UserInterface", L"AdvancedSearch", 0);
    Check(NextPage(s, [&] { s->RefreshPreview(); }, "String(document.querySelector('.generic-toolbar a')!=null)"),
          "the generic toolbar is shown");
    const size_t beforeXML = s->GetPreviewAreaController()->GetNumPagesLoaded();
    Check(ClickAt(s, PointOf(".generic-toolbar a")), "its xml link is clicked");
    Check(WaitFor([&] { return s->GetPreviewAreaController()->GetNumPagesLoaded() > beforeXML &&
                               Script(view, "String(document.body.innerText.indexOf('Close XML View')>=0)") == "true"; }),
          "the XML view opens under the entry");
    Check(Script(view, "String(document.querySelectorAll('span[style*=\"3152A5\"]').length>0)") == "true",
          "with the entry's XML text, element names in colour");
    const size_t openXML = s->GetPreviewAreaController()->GetNumPagesLoaded();
    const wxString closeLink = "(function(){var a=Array.from(document.querySelectorAll('a')).filter(function(x){"
                               "return x.textContent=='Close XML View';})[0];if(!a)return '';a.scrollIntoView();"
                               "var r=a.getBoundingClientRect();return Math.round(r.left+r.width/2)+','+"
                               "Math.round(r.top+r.height/2);})()";
    Check(ClickAt(s, closeLink), "its close link is clicked");
    Check(WaitFor([&] { return s->GetPreviewAreaController()->GetNumPagesLoaded() > openXML &&
                               Script(view, "String(document.body.innerText.indexOf('Close XML View')<0)") == "true"; }),
          "the XML view closes");
    options->SetInt(L"/UserInterface", L"AdvancedSearch", 1);

    // Printing without user interaction goes to a PDF file through the toolkit.
    PrintResults printed;
    zSetWebViewPrintDoneHook([&](bool ok, const std::wstring& file) {
        ++printed.nDone;
        printed.bOK = ok;
        printed.sFile = file;
    });
    Check(NextPage(s, [&] { Check(s->ICallMethod_Preview("ShowDocumentInfo", {}), "ShowDocumentInfo is a preview command"); },
                   "String(document.querySelector('.DocumentInfo')!=null)"),
          "the document information page is shown");
    Check(BodyText(s).Contains(wxString::Format("%d", language->GetNumEntries())), "with the number of entries");
    Check(ClickAt(s, PointOf(".DocumentInfoCommands a")), "its Print link is clicked");
    Check(WaitFor([&] { return printed.nDone == 1; }) && printed.bOK, "the page is printed");
    Check(wxFileExists(printed.sFile), "to a file");
    Check(NextPage(s, [&] { s->SetSelectedEntry(target, true); }, "String(document.querySelector('td.Entry')!=null)"),
          "an entry page again");
    Check(s->ICallMethod_Preview("print", {}), "print is a preview command");
    Check(WaitFor([&] { return printed.nDone == 2; }) && printed.bOK, "the entry page is printed");
    std::fprintf(stderr, "PDF %s\nPRINTED %s\n", zToUTF8(printed.sFile).c_str(), zToUTF8(targetLemma).c_str());
    zSetWebViewPrintDoneHook({});

    // With user interaction the toolkit's print dialog opens; it is answered with Cancel, which
    // prints nothing.
    zApp()->SetNoUserInteraction(false);
    bool dialogShown = false;
    wxTimer answer;
    answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (void* dialog = FindPrintDialog()) {
            dialogShown = true;
            answer.Stop();
            using fnResponse = void (*)(void*, int);
            if (auto respond = reinterpret_cast<fnResponse>(dlsym(RTLD_DEFAULT, "gtk_dialog_response")))
                respond(dialog, -6);  // Cancel
        }
    });
    answer.Start(100);
    Check(s->ICallMethod_Preview("print", {}), "print with user interaction");
    Check(WaitFor([&] { return dialogShown; }), "the toolkit's print dialog opens");
    answer.Stop();
    Check(WaitFor([&] { return !FindPrintDialog(); }), "and closes when cancelled");
    Check(printed.nDone == 2, "a cancelled print writes nothing");
    zApp()->SetNoUserInteraction(true);
    Check(!s->ICallMethod_Preview("NoSuchMethod", {}), "an unknown method is not a preview command");

    // The preview toolbar: its buttons call the preview command interface and show its toggles.
    wxToolBar* toolbar = nullptr;
    for (wxWindow* child : s->GetPreviewView()->GetWindow()->GetParent()->GetChildren())
        if (auto* t = dynamic_cast<wxToolBar*>(child))
            toolbar = t;
    if (Check(toolbar && toolbar->GetToolsCount() == 9, "the preview toolbar has its nine buttons")) {
        auto toolOf = [&](const wxString& label) {
            for (size_t i = 0; i < toolbar->GetToolsCount(); ++i)
                if (toolbar->GetToolByPos(int(i))->GetLabel() == label)
                    return toolbar->GetToolByPos(int(i))->GetId();
            return int(wxID_NONE);
        };
        auto press = [&](int id) {
            wxCommandEvent click(wxEVT_TOOL, id);
            click.SetEventObject(toolbar);
            toolbar->GetEventHandler()->ProcessEvent(click);
        };
        const int info = toolOf("Show Document Info");
        const int one = toolOf(wxStripMenuCodes(zTranslate("MENU_FORMAT_PREVIEWSELECTEDONLY"), 3));
        Check(info != wxID_NONE && one != wxID_NONE, "with Show Document Info and Preview selected only");
        Check(NextPage(s, [&] { press(info); }, "String(document.querySelector('.DocumentInfo')!=null)"),
              "the document information button shows the information page");
        Check(!toolbar->GetToolState(one), "Preview selected only is off");
        Check(NextPage(s, [&] { s->SetSelectedEntry(s->GetSelectedEntry(), true); },
                       "String(document.querySelector('td.Entry')!=null)"),
              "selecting the entry again shows the entry page again");
        const wxString rows = "String(document.querySelectorAll('td.Entry').length)";
        long all = 0;
        Script(view, rows).ToLong(&all);
        const wxString fewer = wxString::Format("String(document.querySelectorAll('td.Entry').length<%ld)", all);
        const wxString same = wxString::Format("String(document.querySelectorAll('td.Entry').length==%ld)", all);
        Check(NextPage(s, [&] { press(one); }, fewer), "Preview selected only leaves out the following entries");
        wxMenuItem* item = frame->GetMenuBar() ? frame->GetMenuBar()->FindItem(ID_FORMAT_PREVIEWSELECTEDONLY) : nullptr;
        Check(toolbar->GetToolState(one) && g_Options.m_bPreviewSelectedOnly, "and its button is down");
        Check(item && item->IsChecked(), "Format > Preview selected only is checked too");
        Check(NextPage(s, [&] { press(one); }, same), "pressed again, the following entries are back");
        Check(!toolbar->GetToolState(one), "and its button is up");
        // The Format menu's command works the same way, in every section window.
        Check(NextPage(s, [&] { frame->ProcessCommand(ID_FORMAT_PREVIEWSELECTEDONLY); }, fewer),
              "Format > Preview selected only leaves them out too");
        Check(toolbar->GetToolState(one), "the button follows the menu");
        Check(NextPage(s, [&] { frame->ProcessCommand(ID_FORMAT_PREVIEWSELECTEDONLY); }, same),
              "and again shows the following entries");
    }
    Check(true, "the checks ran to their end");
}

class CPreviewScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (Check(frame && g_pDoc && zGetNumWindows() == 2, "the sample is open in two section windows"))
            RunChecks(frame);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CPreviewScenarioApp)
