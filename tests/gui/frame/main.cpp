// Window checks of the main frame on a (virtual) display: construction and teardown with the
// "frame" interface, the section windows of a two-section document in the tabbed, side-by-side
// and expanded views, the status bar, posted commands and the dialog placement helpers.
#include "editor/shell/commandids.h"
#include "Shared/controls/windowposition_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framelayout.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "Shared/tabs/tabs_ui.h"
#include "editor/shell/zdwindow_ui.h"

#include "platform/configstore.h"
#include "quendle/base/globals.h"
#include "quendle/base/thread.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/checkprogram_ui.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/statusbr.h>

#include <cstdio>
#include <string>

namespace
{
using namespace zdgui;

// Delivers queued wx events and then native ones, five rounds over, because a handler may post a
// further event that is handled in a later round. The checks call it after what they post; without
// it a posted command would still be waiting when its effect is tested.
void Settle()
{
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
    }
}

wxString Field(CFrameWindow* frame, int i)
{
    wxStatusBar* bar = frame->GetStatusBar();
    return bar && i < bar->GetFieldsCount() ? bar->GetStatusText(i) : wxString("<none>");
}

// The cast is unchecked: the window at this place in the list must be a section window. CheckViews
// compares the total with the number of windows of kind 0 before it uses the result.
CSectionWindow* SectionWindow(unsigned i)
{
    return static_cast<CSectionWindow*>(zGetWindow(i));
}

// English with three entries, Lorvan with two, in the current document.
void FillTwoSections(zcDocument* doc)
{
    doc->CreateDefaultZedraDTD();
    doc->CreateDefaultEntities();
    doc->SetupDefaultSorting();
    // The allocator is given an element id and the result is cast without a check, so the id must
    // belong to the class named in the cast. The same holds for the entries below.
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"Check", L"English", 0, L"Lorvan", 0, L"", L"");
    const wchar_t* english[] = {L"apple", L"bread", L"cheese"};
    const wchar_t* lorvan[] = {L"ama", L"brel"};
    // Both word lists are already in alphabetical order, so a word's index is its place in the
    // section whether insertion appends or sorts. CheckViews counts on entry 1 of English being
    // "bread".
    for (const wchar_t* lemma : english) {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(lemma);
        dict->GetLanguage(0)->InsertEntry(e);
    }
    for (const wchar_t* lemma : lorvan) {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
        e->SetLemmaSign(lemma);
        dict->GetLanguage(1)->InsertEntry(e);
    }
}

void CheckInterfaceAndStatusBar(CFrameWindow* frame)
{
    Check(zGetFrame() == frame, "zGetFrame gives the frame once it is constructed");
    Check(frame->GetStatusBar() && frame->GetStatusBar()->GetFieldsCount() == 3, "the status bar has three fields");
    // Going through the registry by name tests two things at once: that the frame registered
    // itself as "frame" and that the method is found under this exact spelling.
    Check(zcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {L"from a script"}),
          "the interface \"frame\" answers SetStatusText by name");
    Check(Field(frame, 0) == "from a script", "and its text is in the first field");
    Check(!zcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SETSTATUSTEXT", {L"x"}),
          "a method name differing in case is refused");
    Check(Field(frame, 0) == "from a script", "and changes nothing");
    Check(frame->GetTitle() == "Zedra", "without a document the title is the application name");

    zPostMenuCommand(ID_VIEW_STATUSBAR);
    Check(frame->GetStatusBar() != nullptr, "a posted command waits for the event loop");
    Settle();
    Check(frame->GetStatusBar() == nullptr && !frame->IsStatusBarShown(), "the posted command hid the status bar");
    zPostMenuCommand(ID_VIEW_STATUSBAR);
    Settle();
    Check(frame->GetStatusBar() && frame->GetStatusBar()->GetFieldsCount() == 3 && frame->IsStatusBarShown(),
          "showing it again re-creates it with three fields");
    // The bar was gone in between, so this is a new object. The text arriving in it shows that the
    // interface reaches the present bar and not one remembered from before the toggle.
    Check(zcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {L"again"}) &&
              Field(frame, 0) == "again",
          "the new status bar receives the interface's texts");
}

// Takes one document through the tabbed, side-by-side, expanded, swapped and again tabbed layouts
// and then tears it down. Each stage starts from the state the previous one left, so the stages
// cannot be reordered freely.
void CheckViews(CFrameWindow* frame)
{
    zcDocument* doc = frame->Create_Doc(L"Zedra");
    FillTwoSections(doc);
    // The width is odd on purpose of the later arithmetic: halving 1001 leaves a remainder, and
    // the side-by-side check shows which window gets the extra pixel.
    frame->SetClientSize(1001, 600);
    frame->CreateSectionWindows(doc);
    frame->RepositionWindows();
    Settle();

    Check(zGetNumWindows() == 2 && zCountWindowsOfKind(0) == 2, "one section window per section");
    Check(frame->HasTabs(), "two sections with the tabbed preference on are shown tabbed");
    Check(SectionWindow(0)->GetSectionIndex() == 0 && SectionWindow(1)->GetSectionIndex() == 1,
          "the windows stand in section order");
    Check(zZedraApp()->nSelectedSection == 0, "without a stored choice the first section is selected");
    Check(SectionWindow(0)->IsShown() && !SectionWindow(1)->IsShown(), "only the selected tab's window is shown");
    Check(frame->GetTabTitle(0) == L"1. English" && frame->GetTabTitle(1) == L"2. Lorvan", "tab titles number the sections");
    Check(frame->GetTabTitle(2).empty(), "no title past the last section");
    Check(Field(frame, 0).Contains("English: 3 entries") && Field(frame, 0).Contains("Lorvan: 2 entries"),
          "the status bar shows the entry counts of the sections");
    Check(frame->GetSelectedSectionWindow() == SectionWindow(0), "the selected section window is the first");
    Check(frame->GetCurrentLanguage() == doc->GetSection(0), "the current language is its section");
    zcEntry* bread = doc->GetSection(0)->GetEntry(1);
    Check(frame->FindSectionWindowForNode(bread) == SectionWindow(0), "an entry is found in its section's window");
    Check(frame->FindSectionWindowForNode(nullptr) == nullptr, "no window for no node");
    const int top = SectionWindow(0)->GetPosition().y;
    Check(top >= 23 && SectionWindow(0)->GetSize().GetWidth() == 1001, "a tabbed window lies below the strip, full width");

    // The call takes no argument and turns the preference over: here from on to off, and near the
    // end of this function from off to on.
    frame->SetUseTabbedView();  // preference off: side by side
    Settle();
    frame->RepositionWindows();
    Check(!frame->HasTabs() && !frame->IsTabbedMode(), "turning the preference off shows the two side by side");
    Check(SectionWindow(0)->IsShown() && SectionWindow(1)->IsShown(), "both windows are shown");
    // The halves are 500 and 501 pixels wide, and each loses 2 pixels on either side: 500 - 4 =
    // 496 starting at 2, and 501 - 4 = 497 starting at 500 + 2 = 502. The height is 600 - 4 = 596.
    Check(SectionWindow(0)->GetRect() == wxRect(2, 2, 496, 596) && SectionWindow(1)->GetRect() == wxRect(502, 2, 497, 596),
          "side by side they share 1001 pixels as 496 and 497 with 2-pixel margins");

    CSectionWindow* first = SectionWindow(0);
    CSectionWindow* second = SectionWindow(1);
    second->SetFocus();
    Settle();
    // A display without a window manager may not grant the focus asked for above. The expected
    // window and section are therefore taken from what really has the focus, with the first window
    // as the fallback.
    CZDWindow* target = frame->GetFocusedWindow() ? frame->GetFocusedWindow() : first;
    const int targetSection = static_cast<CSectionWindow*>(target)->GetSectionIndex();
    frame->ToggleExpandedView();
    Settle();
    Check(zGetNumWindows() == 1 && zGetWindow(0) == target, "the expanded view keeps only the focused window");
    Check(zZedraApp()->nSelectedSection == targetSection, "and selects its section");
    Check(target->GetRect() == wxRect(0, 0, 1001, 600), "the one window fills the client area");
    frame->EnsureNotInExpandedView();
    Settle();
    Check(zGetNumWindows() == 2 && SectionWindow(0)->GetSectionIndex() == 0 && SectionWindow(1)->GetSectionIndex() == 1,
          "leaving the expanded view re-creates the other window in section order");
    Check(zFindWindowIndex(target) == targetSection, "the kept window keeps its place");

    // Fetched again because the expanded view dropped one of the two windows and a new one took
    // its place; the earlier pointer to the dropped window must not be used.
    first = SectionWindow(0);
    second = SectionWindow(1);
    wxCommandEvent swop(wxEVT_MENU, ID_WINDOW_SWOP);
    // ProcessWindowEvent runs the handler before it returns, unlike a posted command, so the new
    // order can be checked without Settle.
    frame->ProcessWindowEvent(swop);
    Check(zGetWindow(0) == second && zGetWindow(1) == first, "Swop exchanges two windows");
    Check(second->GetPosition().x == 2, "and moves them");

    frame->SetUseTabbedView();  // preference on again: tabbed
    Settle();
    Check(frame->HasTabs() && frame->IsTabbedMode(), "turning the preference on again shows tabs");

    frame->OnSectionsChanged();
    Settle();
    Check(zGetNumWindows() == 2 && frame->HasTabs() && zZedraApp()->aSections.size() == 2,
          "a change of sections rebuilds the windows and the section records");

    // The windows are taken down first, then the IO object, then the document they were built
    // from. The pointer doc is not used after Delete_Doc.
    frame->DeleteSectionWindows();
    Check(zGetNumWindows() == 0 && !frame->HasTabs(), "deleting the windows empties the list and removes the strip");
    frame->Delete_IO();
    frame->Delete_Doc(doc);
    Check(g_pDoc == nullptr, "the document is gone");
}

void CheckPlacementHelpers(CFrameWindow* frame)
{
    auto* dialog = new wxDialog(frame, wxID_ANY, "placement", wxPoint(140, 110), wxSize(460, 400));
    // Clears what an earlier run may have stored, so the values read below can come only from the
    // write that follows.
    g_pConfig->DeleteGroup("/Find/WindowSize");
    g_pConfig->SetPath("/Find/WindowSize");
    zWriteWindowPosition(g_pConfig, dialog);
    // Reading a missing key leaves the variable as it was, so a value that was not written shows
    // up as -1.
    long x = -1, w = -1;
    g_pConfig->Read("x", &x);
    g_pConfig->Read("w", &w);
    Check(x == dialog->GetPosition().x && w == dialog->GetSize().GetWidth(), "the dialog's rectangle is stored");
    int rx = 0, ry = 0, rw = 0, rh = 0;
    g_pConfig->SetPath("/Find/WindowSize");
    zReadWindowPosition(frame, g_pConfig, rx, ry, rw, rh, 460, 400);
    Check(wxRect(rx, ry, rw, rh) == dialog->GetRect(), "and read back in the next session");

    g_pConfig->Write("x", -5L);
    zReadWindowPosition(frame, g_pConfig, rx, ry, rw, rh, 460, 400);
    const wxRect f = frame->GetRect();
    // The 230 is half of the dialog's width of 460. A frame at x 20 that is 1001 wide would give
    // 20 + 500 - 230 = 290.
    Check(rx == f.x + f.width / 2 - 230, "a stored x of -5 centres the dialog on the frame");

    dialog->Move(0, 120);
    zEnsureWindowPositionPositive(dialog);
    Check(dialog->GetPosition() == wxPoint(1, 120), "a dialog at x 0 is moved to x 1");
    dialog->Destroy();
}

// Runs all the checks inside OnInit, pumping events by hand through Settle, and never enters the
// main loop.
class CheckApp : public wxApp
{
public:
    bool OnInit() override
    {
        zcThreads::SetMainThread();
        g_sAppName = L"Zedra";
        zConfigInit(L"Brenlow", L"ZedraFrameCheck");
        zApp()->SetNoUserInteraction(true);

        auto* frame = new CFrameWindow("Zedra", wxPoint(20, 20), wxSize(1100, 760));
        frame->Show();
        Settle();

        // This group comes first because it expects the bare application title, which needs a
        // frame without a document. CheckViews opens a document and removes it again before the
        // placement checks.
        CheckInterfaceAndStatusBar(frame);
        CheckViews(frame);
        CheckPlacementHelpers(frame);
        zFakeIdleProcessMessageLoop(25);
        Check(zGetFrame() == frame, "the simulated idle loop returns with the frame alive");

        frame->CloseOpenDialogs();
        // The second call meets the state the first one left, so closing must also cope with
        // having been done already.
        frame->CloseOpenDialogs();
        frame->Destroy();
        Settle();
        // Destroy only schedules a top-level window for deletion; wxWidgets deletes it during idle
        // processing. No main loop runs here, so the idle step is made by hand before the frame's
        // absence is checked.
        wxTheApp->ProcessIdle();
        Check(zGetFrame() == nullptr, "zGetFrame is null once the frame is destroyed");
        Check(!zcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {L"late"}),
              "the interface \"frame\" is gone with the frame");
        zConfigDone();
        return false;  // done: no main loop
    }
    int OnExit() override { return 0; }
};
} // namespace

ZD_CHECK_PROGRAM(CheckApp)
