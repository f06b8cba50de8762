// The editor started for real, without a document, with checks of the start page and of spell
// checking in the preview. The start page lists a recent document (put on the list first); a real
// click on it opens it. In the English section a misspelt word typed into an entry is marked in
// the preview once spell checking is switched on (Debian's English Hunspell dictionary), and the
// correctly spelt words around it are not (screenshot kept in ZD_SPELL_SHOTS); a misspelt word in
// a referenced sense is marked inside the sense's green frame; switched off, the spelling marks are
// gone and the frame stays. After the document is closed the start page is back; its Samples tab
// lists the sample dictionary the build put beside the program; a click on its Backups tab lists
// the backups folder, and a click on a backup opens it without touching the recent list.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/process.h>
#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "Shared/htmlview/htmlprovider_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/spelling/checkermanager.h"
#include "editor/control/doccontroller.h"
#include "editor/preview/previewareactrl_ui.h"
#include "editor/preview/startpage_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/announce.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/webpage_ui.h"

namespace
{
using namespace zdgui;

/// The page's spelling marks (a dark-red dotted underline), as a selector and as a script array; the
/// page draws other marks with highlights too (the selected node, the reference frames).
const wxString kSpellMark = "span.zdhl[style*=\"border-bottom:2px dotted #900000\"]";
const wxString kSpellMarks = "Array.from(document.querySelectorAll('" + kSpellMark + "'))";

bool Holds(CHtmlProvider* view, const wxString& condition)
{
    return WaitFor([&] { return Script(view, condition) == "true"; });
}

/// A real click (pointer moved and pressed) on the centre of the page's element.
bool ClickOn(CHtmlProvider* view, const wxString& selector)
{
    return ClickPagePoint(view, PointOf(selector));
}

/// A screenshot of the window's place on the screen as the display shows it.
void Shot(wxWindow* window, const char* name)
{
    const wxString folder = wxGetenv("ZD_SPELL_SHOTS");
    if (!folder.empty())
        Check(ShotOfDisplay(window, folder, name), wxString::Format("screenshot %s", name).ToStdString());
}

/// Sends a frame command as the preview's menu and the start page do (it has no menu item).
void FrameCommand(CFrameWindow* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(event);
}

std::wstring OpenDatasource()
{
    zcIO* io = zApp()->GetCurrentIO();
    return io ? io->GetDatasource() : std::wstring();
}

CStartPage* StartPage(CFrameWindow* frame)
{
    return dynamic_cast<CStartPage*>(frame->GetStartPage());
}

void SpellChecks(CFrameWindow* frame)
{
    auto* s = dynamic_cast<CSection*>(zGetWindow(0));
    if (!Check(s && s->GetPreviewView() && s->GetPreviewView()->SupportsScripts(), "the English section has a web view"))
        return;
    zcDocument* doc = s->GetDocument();
    auto* english = static_cast<zcLanguage*>(s->GetSectionNode());
    std::vector<zcEntry*> found = english->FindEntries(L"apple");
    if (!Check(!found.empty(), "the English section holds \"apple\""))
        return;
    zcEntry* apple = found.front();
    zcNode* sense = apple->GetNthChildOfElementType(ELEMID_SENSE, 0);
    zcNode* example = sense ? sense->GetNthChildOfElementType(9, 0) : nullptr;
    const zcAttribute* sentence = example ? example->GetElement()->FindAttributeByName(L"Sentence") : nullptr;
    if (!Check(sentence != nullptr, "its example has a sentence"))
        return;
    // Apple's references-to block frames the sense of "bread" it refers to.
    found = english->FindEntries(L"bread");
    zcNode* breadSense = found.empty() ? nullptr : found.front()->GetNthChildOfElementType(ELEMID_SENSE, 0);
    zcNode* breadExample = breadSense ? breadSense->GetNthChildOfElementType(9, 0) : nullptr;
    if (!Check(breadExample != nullptr, "the English section holds \"bread\" with an example"))
        return;
    CHtmlProvider* view = s->GetPreviewView();
    CPreviewAreaController* area = s->GetPreviewAreaController();
    size_t pages = area->GetNumPagesLoaded();
    s->SetSelectedEntry(apple, true);
    Check(WaitFor([&] { return area->GetNumPagesLoaded() > pages && !s->IsPreviewRefreshPending(); }) &&
              Holds(view, "String(document.body.innerText.indexOf('We talked about the apple')>=0)"),
          "the entry is shown in the preview");
    // The misspelling, typed into the example as an edit of the document.
    example->SetAttributeS(sentence, L"We talkd about the apple for a long time.");
    zNodeModified(doc, example, true, true);
    breadExample->SetAttributeS(breadExample->GetElement()->FindAttributeByName(L"Sentence"),
                                L"We talkd about the bread for a long time.");
    zNodeModified(doc, breadExample, true, true);
    Check(Holds(view, "String(document.body.innerText.indexOf('We talkd about the apple')>=0 && "
                      "document.body.innerText.indexOf('We talkd about the bread')>=0)"),
          "the edited sentences are shown");
    const wxString greenFrames = "String(Array.from(document.querySelectorAll('span.zdhl')).filter(function(e){"
                                 "var c=getComputedStyle(e);return c.borderTopStyle=='dotted' && "
                                 "c.borderTopColor=='rgb(0, 160, 0)';}).length)";
    Check(Script(view, greenFrames) == "1", "the referenced sense of \"bread\" is framed");
    Check(Script(view, "String(" + kSpellMarks + ".length)") == "0",
          "nothing is marked while spell checking is off");

    // The preview's configuration menu (its toolbar tool's command): unattended it is not shown;
    // with a user, its first item, Spellcheck, is chosen with the keyboard.
    s->ICallMethod_Preview("config_menu", {});
    Check(!g_bSpellcheckOn, "unattended, the configuration menu is not shown and changes nothing");
    zApp()->SetNoUserInteraction(false);
    bool typed = false;
    wxTimer choose, escape;
    choose.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxUIActionSimulator sim;
        sim.Char(WXK_DOWN);
        sim.Char(WXK_RETURN);
        typed = true;
    });
    escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { wxUIActionSimulator().Char(WXK_ESCAPE); });
    choose.StartOnce(1000);
    escape.StartOnce(10000);  // a menu the keys did not reach is closed all the same
    s->ICallMethod_Preview("config_menu", {});
    escape.Stop();
    zApp()->SetNoUserInteraction(true);
    Check(typed && g_bSpellcheckOn, "Spellcheck chosen in the configuration menu switches spell checking on");
    Check(g_CheckerManager.GetCheckerForCode(L"en") != nullptr, "the English section's checker is loaded");
    Check(Holds(view, "String(" + kSpellMarks + ".length>0)"), "the preview is rebuilt with marks");
    const wxString marked = Script(view, kSpellMarks + ".map(function(e){return e.textContent;}).join('|')");
    std::fprintf(stderr, "marked: %s\n", marked.utf8_str().data());
    Check(("|" + marked + "|").Contains("|talkd|"), "the misspelt word is marked");
    bool cleanWords = true;
    for (const char* good : {"talked", "We", "about", "apple", "the", "long", "time"})
        cleanWords = cleanWords && !("|" + marked + "|").Contains(wxString("|") + good + "|");
    Check(cleanWords, "the correctly spelt words are not marked");
    Check(Script(view, "(function(){var e=Array.from(document.querySelectorAll('span.zdhl')).filter(function(x){"
                       "return x.textContent=='talkd';})[0];if(!e)return '';var c=getComputedStyle(e);"
                       "return c.borderBottomStyle+' '+c.borderBottomColor;})()") == "dotted rgb(144, 0, 0)",
          "with a dark-red dotted underline");
    // The frame around the referenced sense leaves the marks of its texts as they are.
    Check(Script(view, "(function(){var e=Array.from(document.querySelectorAll('span.zdhl')).filter(function(x){"
                       "var f=x.parentElement&&x.parentElement.closest('span.zdhl');if(!f||x.textContent!='talkd')"
                       "return false;var c=getComputedStyle(f);return c.borderTopStyle=='dotted' && "
                       "c.borderTopColor=='rgb(0, 160, 0)';})[0];if(!e)return '';var c=getComputedStyle(e);"
                       "return c.borderBottomStyle+' '+c.borderBottomColor;})()") == "dotted rgb(144, 0, 0)",
          "the misspelt word inside the referenced sense's green frame is marked too");
    Script(view, PointOf(kSpellMark));  // scrolled into view for the screenshot
    Shot(frame, "spellcheck-marked.png");

    FrameCommand(frame, ID_TOOLS_SPELLCHECK_TOGGLE);
    Check(!g_bSpellcheckOn, "pressed again, spell checking is off");
    Check(Holds(view, "String(" + kSpellMarks + ".length==0 && document.body.innerText.indexOf('We talkd about')>=0)"),
          "and the marks are gone");
    Check(Script(view, greenFrames) == "1", "the referenced sense's frame stays");
}

void RunChecks(CFrameWindow* frame)
{
    const std::wstring dir = zFromUTF8(std::getenv("ZD_SCENARIO_DIR") ? std::getenv("ZD_SCENARIO_DIR") : "");
    const std::wstring recent = dir + L"/recent docs/caf\u00e9 #1.zddict";
    const std::wstring backups = dir + L"/backups";
    const std::wstring backup = backups + L"/2026-12-14 sample.zddict";
    CStartPage* page = StartPage(frame);
    if (!Check(page && page->IsShown() && !g_pDoc, "the start page is shown without a document"))
        return;
    if (!Check(page->GetHTMLView() && page->GetHTMLView()->SupportsScripts(), "it is a web view"))
        return;
    CHtmlProvider* view = page->GetHTMLView();

    zGUID native;
    Check(g_pIORegistry && g_pIORegistry->GetIOTypeFromTag(L"zddict", native), "the native file source is registered");
    frame->MRUAdd(native, recent.c_str());
    frame->ShowStartPage();
    Check(Holds(view, "String(document.querySelectorAll('a.mru').length==1)"), "the recent document is listed");
    Shot(frame, "startpage-tasks.png");
    Check(ClickOn(view, "a.mru"), "a click on it");
    Check(WaitFor([] { return g_pDoc && zGetNumWindows() == 2; }), "opens the document in two section windows");
    Check(OpenDatasource() == recent, "from the recent document's path");
    Check(!page->IsShown(), "and hides the start page");

    if (g_pDoc)
        SpellChecks(frame);

    // An unattended close keeps a recovery copy of an edited document: in a folder of its own.
    g_Options.m_sBackupFolder = dir + L"/recovery";
    frame->ProcessCommand(ID_FILE_CLOSE);
    Check(WaitFor([&] { return !g_pDoc && page->IsShown(); }), "closing the document shows the start page again");
    const std::vector<std::wstring> recentBefore = frame->GetMRU().m_aFiles;

    // The build put the sample beside the program, where the Samples tab looks. The start page is
    // written anew when it is shown again: its tab is clicked once the new page is there.
    Check(WaitFor([] { return CHtmlProvider::GetNumViewsLoading() == 0; }) &&
              Holds(view, "String(document.querySelector('a[href=\"zedra://SP_SAMPLES/\"]')!=null)"),
          "the start page is written again");
    Check(ClickOn(view, "a[href=\"zedra://SP_SAMPLES/\"]"), "the Samples tab is clicked");
    Check(Holds(view, "String(Array.from(document.querySelectorAll('a.mru')).filter(function(a){"
                      "return a.textContent=='sample';}).length==1)"),
          "the samples page lists the sample dictionary");

    g_Options.m_sBackupFolder = backups;
    Check(Holds(view, "String(document.querySelector('a[href=\"zedra://SP_BACKUPS/\"]')!=null)"), "the Backups tab");
    Check(ClickOn(view, "a[href=\"zedra://SP_BACKUPS/\"]"), "is clicked");
    Check(Holds(view, "String(document.querySelectorAll('a[href^=\"zedra://OPEN_NO_MRU/\"]').length==1)"),
          "the backups page lists the one backup");
    Check(Holds(view, "String(document.body.innerText.indexOf('2026-12-14 sample.zddict')>=0)"),
          "by its name in the folder");
    Shot(frame, "startpage-backups.png");
    Check(ClickOn(view, "a[href^=\"zedra://OPEN_NO_MRU/\"]"), "a click on the backup");
    Check(WaitFor([] { return g_pDoc && zGetNumWindows() == 2; }), "opens it");
    Check(OpenDatasource() == backup, "from the backups folder");
    Check(frame->GetMRU().m_aFiles == recentBefore, "the recent list is left as it was");
    Check(true, "the checks ran to their end");
}

class CSpellStartScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        if (Check(frame != nullptr, "the main frame is up"))
            RunChecks(frame);
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CSpellStartScenarioApp)
