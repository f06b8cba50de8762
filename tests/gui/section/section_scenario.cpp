// The editor started for real with a section-window scenario after its start-up, chosen by the
// environment variable ZD_SECTION_SCENARIO (the document comes from the command line):
// - "check": the section windows of the two-section sample: their panes, the layout rules
//   through resizes, views and option changes, a burst of refresh requests built once by the
//   idle pass, entry buttons and the section window controller;
// - "select": selects the entry ZD_SECTION_ENTRY (an ID; without one the fourth entry, whose ID
//   it prints as "ENTRY <id>") in the second section and closes the program normally;
// - "restored": the second section window has that entry selected again after the start, and
//   the recent entries ZD_SECTION_RECENT (IDs joined by ",") in its recent list.
// Each check prints one "PASS:" or "FAIL:" line; the exit status is 0 when all held.
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sashwin.h>
#include <wx/statusbr.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Shared/options/options.h"
#include "editor/control/controller.h"
#include "Shared/editing/editgate.h"
#include "Shared/xmledit/xmledit_ui.h"
#include "editor/section/section_ui.h"
#include "editor/section/sectionpanes_ui.h"
#include "editor/section/sectionwindowctrl_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "Shared/tabs/tabs_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace
{
using namespace zdgui;

/// Lets the pending events and queued calls run.
void Settle()
{
    // The qualified name is needed: within this namespace a plain Settle finds the function
    // without parameters first and the lookup stops there, so the one taking a count would not be
    // seen.
    zdgui::Settle(5);
}

// A missing window gives an empty rectangle at 0,0 instead of a crash. It adds no area, so the
// tiling check fails unless the other panes fill the gap.
wxRect Rect(wxWindow* w)
{
    return w ? w->GetRect() : wxRect();
}

/// The tree's area: its title bar right above it and the tree itself.
wxRect TreeArea(CSection* s, const std::string& where)
{
    const wxRect tree = Rect(s->GetTree());
    // Without a title bar the tree alone is the area and no check line is printed for it.
    if (!s->GetTreeTitlePanel())
        return tree;
    const wxRect title = Rect(s->GetTreeTitlePanel());
    // wxRect's bottom is the last row inside the rectangle, hence the + 1: a title at y 0 with
    // height 20 ends at row 19, and the tree has to start at 20.
    Check(title.x == tree.x && title.width == tree.width && title.GetBottom() + 1 == tree.y,
          where + ": the tree's title bar stands right above it");
    // The union is the bounding box of both. It equals their real area only when the bar touches
    // the tree and has the same width, which is what the check before it establishes.
    return tree.Union(title);
}

/// The layout rules on the real windows of a section window laid out at its current size.
void CheckLayoutRules(CSection* s, const std::string& where)
{
    const wxSize client = s->GetClientSize();
    // The expected sizes never fall below 320 x 280. In a smaller client area the panes are
    // measured against these minimums, so they may reach beyond what is visible.
    const int w = std::max(client.GetWidth(), 320);
    const int h = std::max(client.GetHeight(), 280);
    const wxRect side = Rect(s->GetSidePanelSash());
    const wxRect tree = TreeArea(s, where);
    const wxRect tools = Rect(s->GetEditPanelsSash());
    const wxRect preview = Rect(s->GetPreviewSash());
    Check(side.x == 0 && side.y == 0 && side.height == h, where + ": the side panel stands left, full height");
    // At the minimum width of 320 this allows 20 to 280.
    Check(side.width >= 20 && side.width <= w - 40, where + ": the side panel is 20 wide at least and leaves 40");
    long area = 0;
    bool inside = true;
    // Tiling is proved without looking for gaps: rectangles that lie inside the window, do not
    // overlap and have areas adding up to the whole can leave nothing uncovered. At 320 x 280 the
    // sum has to be 89600.
    for (const wxRect& r : {side, tree, tools, preview}) {
        area += static_cast<long>(r.width) * r.height;
        // GetRight and GetBottom name the last pixel inside, so a pane touching the edge of a
        // window 320 wide has 319 there, and the comparison is "less than".
        inside = inside && r.x >= 0 && r.y >= 0 && r.GetRight() < w && r.GetBottom() < h;
    }
    bool disjoint = true;
    const wxRect all[] = {side, tree, tools, preview};
    // Starting j after i compares each of the six pairs once and no rectangle with itself.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            disjoint = disjoint && !all[i].Intersects(all[j]);
    Check(inside && disjoint && area == static_cast<long>(w) * h, where + ": the four areas tile the window");
    // The window itself tells which of the two arrangements it uses; the expected positions below
    // follow from that answer and are not derived from the size here.
    if (s->IsPreviewBeside()) {
        Check(preview.y == 0 && preview.GetRight() == w - 1 && preview.height == h,
              where + ": the preview stands right, full height");
        // With less than 60 pixels beside the side panel the notebook keeps its 30 first.
        if (w - side.width >= 60)
            Check(preview.width >= 30 && preview.x - side.width >= 30,
                  where + ": the preview keeps 30 pixels on either side");
        else
            Check(preview.x - side.width == 30, where + ": the tree and notebook keep 30 pixels");
        // The tree area starts at 0, so its height alone is the row where the notebook begins.
        Check(tree.x == side.width && tools.x == side.width && tree.y == 0 && tools.y == tree.height,
              where + ": tree above notebook between side panel and preview");
    } else {
        Check(preview.x == side.width && preview.y == 0 && preview.width == w - side.width,
              where + ": the preview stands above, full width");
        // Here the tree starts below the preview, so its own offset has to be added to find the
        // top of the notebook.
        Check(tree.y == preview.height && tools.y == tree.y + tree.height, where + ": tree and notebook below it");
    }
}

/// The areas of a window whose notebook spans the full width tile it too.
void CheckLayoutRulesWide(CSection* s, const std::string& where)
{
    // CheckLayoutRules does not fit this arrangement: for a preview standing beside it demands the
    // full window height, while here the notebook runs below the preview. The same minimums of 320
    // and 280 apply.
    const int w = std::max(s->GetClientSize().GetWidth(), 320);
    const int h = std::max(s->GetClientSize().GetHeight(), 280);
    long area = 0;
    const wxRect all[] = {Rect(s->GetSidePanelSash()), TreeArea(s, where), Rect(s->GetEditPanelsSash()),
                          Rect(s->GetPreviewSash())};
    bool disjoint = true;
    for (int i = 0; i < 4; ++i) {
        area += static_cast<long>(all[i].width) * all[i].height;
        for (int j = i + 1; j < 4; ++j)
            disjoint = disjoint && !all[i].Intersects(all[j]);
    }
    Check(disjoint && area == static_cast<long>(w) * h, where + ": the four areas tile the window");
}

// Has to run while neither window has a selected entry, since the disabled buttons and the refused
// F7 change depend on that. It selects an entry for a moment and takes the selection away again
// before it ends.
void CheckConstruction(CFrameWindow* frame)
{
    Check(g_pDoc && g_pDoc->GetNumSections() == 2, "the sample has two sections");
    Check(zGetNumWindows() == 2 && Section(0) && Section(1), "one section window per section");
    const char* captions[] = {"Attributes (F1)", "List (F2)", "Search (F3)", "Format (F4)", "Filter (F5)", "Corpus (F6)",
                              "XML editor (F7)"};
    for (unsigned i = 0; i < 2; ++i) {
        CSection* s = Section(i);
        // Leaves the whole function, not just this round, because the steps after the loop use
        // Section(0) without testing it.
        if (!s)
            return;
        const std::string n = "window " + std::to_string(i);
        wxNotebook* book = s->GetNotebook();
        Check(book && book->GetPageCount() == 7, n + " has the seven tabs");
        // Starts as false without a notebook, so a loop that never runs cannot count as a success.
        // The loop stops at the shorter of the two lists; a wrong number of pages is reported by
        // the check before.
        bool captionsOk = book != nullptr;
        for (size_t t = 0; book && t < book->GetPageCount() && t < 7; ++t)
            captionsOk = captionsOk && book->GetPageText(t) == captions[t];
        Check(captionsOk, n + ": tabs F1 to F7 carry their captions");
        // dynamic_cast returns null for a missing page as well as for one of another class, so
        // either makes the check fail. Index 0 belongs to F1 and index 6 to F7.
        Check(dynamic_cast<CAttributes1*>(s->GetTabPage(0)) && dynamic_cast<CAttributes2*>(s->GetTabPage(1)) &&
                  dynamic_cast<CSearch*>(s->GetTabPage(2)) && dynamic_cast<CFormat*>(s->GetTabPage(3)) &&
                  dynamic_cast<CFilter*>(s->GetTabPage(4)) && dynamic_cast<CDlgCorpSearch*>(s->GetTabPage(5)) &&
                  dynamic_cast<ZDXMLEditor*>(s->GetTabPage(6)),
              n + ": the pages are the panels of F1 to F7");
        // The reverse button belongs to documents with exactly two sections; CheckSectionCounts
        // looks at the opposite case with one and three.
        Check(s->GetSideControl("entry/new") && s->GetSideControl("entry/delete") && s->GetSideControl("entry/reverse"),
              n + ": new, delete and reverse buttons (two sections)");
        Check(s->GetLinkedList() && s->GetRecentList() && s->GetTree(), n + ": linked view, recent entries and tree");
        Check(!s->GetSelectedEntry() && !s->GetSideControl("entry/delete")->IsEnabled() &&
                  !s->GetSideControl("entry/reverse")->IsEnabled(),
              n + ": without a selected entry delete and reverse are disabled");
    }
    // The F7 control asks the window before a key changes its text: allowed for a selected
    // entry of the open file, refused without a selected entry.
    if (auto* xml = dynamic_cast<ZDXMLEditor*>(Section(0)->GetTabPage(6))) {
        // The refusal has to be tested before the selection is made below, as the selected entry
        // is what changes the answer.
        Check(!xml->RequestModify(), "F7: without a selected entry a change is refused");
        auto* language = static_cast<zcLanguage*>(Section(0)->GetSectionNode());
        Section(0)->SetSelectedEntry(language->GetEntry(0), false);
        Check(xml->RequestModify(), "F7: with a selected entry of the open file a change is allowed");
        // Compared with the privilege and not with true, because whether entries may be deleted
        // depends on the document that was opened.
        Check(Section(0)->GetSideControl("entry/delete")->IsEnabled() == zUserCanDeleteEntries(g_pDoc),
              "with a selected entry the delete button follows the delete privilege");
        // Clears the selection so that the following checks start from a window without one.
        Section(0)->SetSelectedEntry(nullptr, false);
    }
    // Unattended, the new-entry button asks nothing and has no text to make an entry of.
    const int entries = Section(0)->GetNumEntries();
    // The event is built by hand and carries the ID and the button as its source. ProcessEvent
    // runs the handler before it returns, so the number of entries can be compared straight after
    // it.
    wxCommandEvent click(wxEVT_BUTTON, 11806);
    click.SetEventObject(Section(0)->GetSideControl("entry/new"));
    Section(0)->GetSideControl("entry/new")->GetEventHandler()->ProcessEvent(click);
    Check(Section(0)->GetNumEntries() == entries, "the new-entry button unattended makes no entry");
}

/// A document of `sections` languages with one entry each, made in memory.
std::unique_ptr<zcDocument> MakeDocument(int sections, const wchar_t* type = L"Zedra")
{
    // The caller owns the document through the returned pointer. The dictionary, languages and
    // entries are allocated through the document and attached to its tree, so the plain pointers
    // used here are not freed separately.
    auto doc = std::make_unique<zcDocument>();
    doc->CreateDoc(type);
    doc->CreateDefaultZedraDTD();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->CreateMonolingual(L"Check", L"First", 0, L"", L"");
    // Starts at 1 because CreateMonolingual is relied on for the first section: with three
    // sections the loop adds two. CheckSectionCounts verifies the resulting number before it uses
    // the document.
    for (int i = 1; i < sections; ++i) {
        auto* lang = static_cast<zcLanguage*>(doc->AllocateElementByID(ELEMID_SECTION));
        dict->AddChildLast(lang);
    }
    // Runs over the sections the document really has and not over the number asked for, so
    // GetSection is not called with an index past the end.
    for (int i = 0; i < doc->GetNumSections(); ++i) {
        auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY, true, true));
        e->SetLemmaSign(L"word");
        doc->GetSection(static_cast<unsigned>(i))->AddChildLast(e);
    }
    return doc;
}

// Windows built outside the frame's list for documents of one and of three sections, and none
// for no document.
void CheckSectionCounts(CFrameWindow* frame)
{
    Check(CSection::Create(frame, wxID_ANY, nullptr, nullptr) == nullptr, "no section window without a document");
    // One and three lie on either side of two, the number at which the linked view and the reverse
    // button appear.
    for (int sections : {1, 3}) {
        std::unique_ptr<zcDocument> doc = MakeDocument(sections);
        const std::string n = std::to_string(sections) + " section(s)";
        // Check hands back its result, so a document that came out wrong is reported and then
        // skipped.
        if (!Check(doc->GetNumSections() == sections, n + ": the document was made"))
            continue;
        CSection* s = CSection::Create(frame, wxID_ANY, doc.get(), doc->GetSection(0));
        Check(s && !s->GetLinkedList() && !s->GetSideControl("entry/reverse") && s->GetSideControl("entry/new") &&
                  s->GetNotebook()->GetPageCount() == 7,
              n + ": no linked view and no reverse button, the new button and seven tabs");
        // The window was built on a document that ends with this round of the loop, so it is
        // destroyed while that document still exists.
        if (s)
            s->Destroy();
    }

    // A termbase's entry list has the columns "Terms" and "-"; with a stored first width of 10
    // the first column takes the side panel width less 50.
    zcOptions* options = zGetOptions();
    // Stored before the window is created, so that the list is built with this width already in
    // the options.
    options->SetString(L"/UserInterface/Section", L"EntryListWidthCol0", L"10");
    std::unique_ptr<zcDocument> termbase = MakeDocument(2, L"Terminology");
    if (Check(zIsTermDocument(termbase.get()), "the termbase is one")) {
        CSection* s = CSection::Create(frame, wxID_ANY, termbase.get(), termbase->GetSection(0));
        // The search is limited to the new window and its children; otherwise a list with the same
        // ID in one of the frame's own windows could be found instead.
        auto* list = s ? dynamic_cast<wxListCtrl*>(wxWindow::FindWindowById(7000, s)) : nullptr;
        wxListItem c0, c1;
        // The mask tells GetColumn which fields are wanted; text and width are both compared
        // below.
        c0.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
        c1.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_WIDTH);
        // The column count is tested first, so the columns are read only when both exist, and a
        // missing list simply makes this false.
        const bool columns = list && list->GetColumnCount() == 2 && list->GetColumn(0, c0) && list->GetColumn(1, c1);
        Check(columns && c0.GetText() == "Terms" && c1.GetText() == "-" && c0.GetWidth() == 90 && c1.GetWidth() == 320,
              "a termbase lists Terms (140 - 50 = 90 wide) and - (320 wide)");
        if (s)
            s->Destroy();
    }
}

// Refresh calls only mark work as wanted, and the idle handler does it. The build counter is
// compared relative to a starting value, since the window may have built its preview before this
// check.
void CheckIdleBurst()
{
    CSection* s = Section(0);
    wxIdleEvent idle;
    // This first pass works off whatever earlier checks left pending, so that the count taken next
    // is not raised later by old requests.
    s->GetEventHandler()->ProcessEvent(idle);
    const int before = s->GetPreviewBuildCount();
    s->RefreshPreview();
    s->RefreshPreview();
    // Mixes the different refresh calls in one burst: they have to share a single pending build
    // and not add one each.
    s->RefreshControls(false, false, false, true);
    s->RefreshWindow();
    s->RefreshPreview();
    Check(s->GetPreviewBuildCount() == before, "requests alone build nothing");
    wxIdleEvent first;
    s->GetEventHandler()->ProcessEvent(first);
    Check(s->GetPreviewBuildCount() == before + 1, "five refresh requests: the idle pass builds the preview once");
    for (int i = 0; i < 3; ++i) {
        // Three further passes show that the request was cleared by the build and does not trigger
        // it again.
        wxIdleEvent again;
        s->GetEventHandler()->ProcessEvent(again);
    }
    Check(s->GetPreviewBuildCount() == before + 1, "idle passes with nothing requested build nothing");
    Check(!s->IsPreviewRefreshPending(), "no request is left");
    // The same through the application's own idle processing.
    s->RefreshPreview();
    s->RefreshPreview();
    Settle();
    // Either Settle or this call may run the build. Only the total is compared, so it does not
    // matter which one does, as long as it happens once.
    wxTheApp->ProcessIdle();
    Settle();
    Check(s->GetPreviewBuildCount() == before + 2, "a burst under the program's idle processing builds once");
}

// The command controller's walks reach the section windows: the preview refresh is requested in
// each and done by the next idle pass.
void CheckControllerWalks()
{
    // Two different walks are tested one after the other, with an idle pass before each, because a
    // request still pending from earlier would make the second check succeed without the
    // controller doing anything.
    CController* controller = zGetController();
    if (!Check(controller != nullptr, "the command controller runs"))
        return;
    for (unsigned i = 0; i < 2; ++i) {
        wxIdleEvent idle;
        Section(i)->GetEventHandler()->ProcessEvent(idle);
    }
    controller->RefreshAllPreviewWindows();
    Check(Section(0)->IsPreviewRefreshPending() && Section(1)->IsPreviewRefreshPending(),
          "the controller's preview refresh reaches both section windows");
    for (unsigned i = 0; i < 2; ++i) {
        wxIdleEvent idle;
        Section(i)->GetEventHandler()->ProcessEvent(idle);
    }
    controller->ApplyTreeViewSettings();
    Check(Section(0)->IsPreviewRefreshPending() && Section(1)->IsPreviewRefreshPending(),
          "the controller's tree-view settings reach both section windows");
}

// Needs a tabbed frame and the side panel width untouched by options. Both switches used below are
// toggles and are applied twice, so the frame is tabbed with a normal notebook again at the end.
void CheckLayout(CFrameWindow* frame)
{
    CSection* s = Section(0);
    frame->SetSize(1200, 900);
    Settle();
    Check(s->IsPreviewBeside(), "tabbed: the preview stands beside");
    Check(s->GetSidePanelSash()->GetSize().GetWidth() == 140, "the side panel takes the default 140");
    CheckLayoutRules(s, "tabbed 1200x900");
    // Shrinks and then grows the frame, so the rules are tested in both directions. The client
    // area is smaller than these sizes, which is why the expected values come from GetClientSize.
    frame->SetSize(700, 520);
    Settle();
    CheckLayoutRules(s, "tabbed 700x520");
    frame->SetSize(1000, 760);
    Settle();
    CheckLayoutRules(s, "tabbed 1000x760");

    // View > Wide tools window: the notebook spans tree and preview, and back.
    wxCommandEvent wide(wxEVT_MENU, ID_VIEW_WIDETOOLSWINDOW);
    // The same command switches the mode on here and off further down; leaving out the second one
    // would break the layout checks that follow.
    frame->ProcessWindowEvent(wide);
    Settle();
    {
        const int w = std::max(s->GetClientSize().GetWidth(), 320);
        const wxRect side = Rect(s->GetSidePanelSash());
        const wxRect tools = Rect(s->GetEditPanelsSash());
        const wxRect preview = Rect(s->GetPreviewSash());
        Check(tools.x == side.width && tools.width == w - side.width && preview.GetBottom() < tools.y,
              "wide tools window: the notebook spans the width under tree and preview");
        CheckLayoutRulesWide(s, "wide tools window");
    }
    frame->ProcessWindowEvent(wide);
    Settle();
    CheckLayoutRules(s, "wide tools window off again");

    // Side by side: two windows without tabs put the preview above.
    frame->SetUseTabbedView();
    Settle();
    // The windows are placed anew after the change of mode, and only then are their sizes worth
    // measuring.
    frame->RepositionWindows();
    Settle();
    Check(!frame->HasTabs() && Section(0)->IsShown() && Section(1)->IsShown(), "side by side: both windows are shown");
    for (unsigned i = 0; i < 2; ++i) {
        Check(!Section(i)->IsPreviewBeside(), "side by side: window " + std::to_string(i) + " puts the preview above");
        CheckLayoutRules(Section(i), "side by side, window " + std::to_string(i));
    }
    frame->SetUseTabbedView();
    Settle();
    frame->RepositionWindows();
    Settle();
    Check(frame->HasTabs() && Section(0)->IsPreviewBeside(), "tabbed again: the preview stands beside again");
}

// Values are written to the options and not to the windows, so each step tests that the windows
// follow a change by themselves. Every Settle gives that reaction time to run before the result is
// read.
void CheckOptionReactions()
{
    zcOptions* options = zGetOptions();
    const std::wstring path = L"/UserInterface/Section";
    options->SetString(path, L"SidePanelWidth", L"5");
    Settle();
    // Looks at the width the window remembers and at the real size of the sash, as the first could
    // change without a new layout.
    Check(Section(0)->GetSidePanelWidth() == 20 && Section(1)->GetSidePanelWidth() == 20 &&
              Section(0)->GetSidePanelSash()->GetSize().GetWidth() == 20,
          "SidePanelWidth 5 through the options gives 20 in both windows");
    options->SetString(path, L"SidePanelWidth", L"abc");
    // The 20 left by the step before is the reference: neither text that is no number nor zero may
    // replace it.
    options->SetString(path, L"SidePanelWidth", L"0");
    Settle();
    Check(Section(0)->GetSidePanelWidth() == 20, "SidePanelWidth abc or 0 changes nothing");
    options->SetString(L"/UserInterface/Other", L"SidePanelWidth", L"300");
    Settle();
    Check(Section(0)->GetSidePanelWidth() == 20, "a SidePanelWidth of another group is ignored");
    options->SetString(path, L"SidePanelWidth", L"20000");
    Settle();
    const int width = std::max(Section(0)->GetClientSize().GetWidth(), 320);
    // The limit depends on the window: with a client width of 1000 the panel gets 960, leaving 40
    // for the other panes.
    Check(Section(0)->GetSidePanelSash()->GetSize().GetWidth() == width - 40,
          "SidePanelWidth 20000 is cut by the layout to the width less 40");
    CheckLayoutRules(Section(0), "after a side panel of 20000");
    options->SetDouble(path, L"PreviewWidth", 2.0);
    Settle();
    // The comparison is exact, so the fraction has to be the limit itself and not a result
    // computed close to it.
    Check(Section(0)->GetPreviewWidthFraction() == 0.95, "PreviewWidth 2.0 through the options gives 0.95");

    // A drag of the side sash to 10 pixels stores 20.
    wxSashWindow* sash = Section(0)->GetSidePanelSash();
    // Imitates the end of a drag by the mouse: the new size is carried in the drag rectangle,
    // whose width of 10 is below the minimum of 20. The option still holds 20000 here, so reading
    // back 20 proves that the drag stored it.
    wxSashEvent drag(sash->GetId(), wxSASH_RIGHT);
    drag.SetEventObject(sash);
    drag.SetDragRect(wxRect(0, 0, 10, 300));
    drag.SetDragStatus(wxSASH_STATUS_OK);
    sash->GetEventHandler()->ProcessEvent(drag);
    Settle();
    Check(options->GetInt(path, L"SidePanelWidth", 0) == 20 && Section(0)->GetSidePanelWidth() == 20,
          "dragging the side sash to 10 stores 20");
    wxSashEvent outOfRange(sash->GetId(), wxSASH_RIGHT);
    outOfRange.SetEventObject(sash);
    // A width of 400 differs clearly from the stored 20, so a handler that overlooked the status
    // would be noticed.
    outOfRange.SetDragRect(wxRect(0, 0, 400, 300));
    outOfRange.SetDragStatus(wxSASH_STATUS_OUT_OF_RANGE);
    sash->GetEventHandler()->ProcessEvent(outOfRange);
    Check(options->GetInt(path, L"SidePanelWidth", 0) == 20, "a drag out of range changes nothing");

    // Puts back the 140 that CheckLayout started from, and a preview fraction of 0.55, so that the
    // last layout check runs with ordinary proportions.
    options->SetString(path, L"SidePanelWidth", L"140");
    options->SetDouble(path, L"PreviewWidth", 0.55);
    Settle();
    CheckLayoutRules(Section(0), "after the options are back");
}

void CheckController(CFrameWindow* frame)
{
    Check(frame->HasTabs(), "the controller check runs tabbed");
    // Goes to the last window first, so that the following step to the first one has a real change
    // to make.
    CSectionWindowController::SectionWindowLast();
    Settle();
    Check(zZedraApp()->nSelectedSection == 1 && Section(1)->IsShown() && !Section(0)->IsShown() &&
              frame->GetTabs()->GetSelection() == 1,
          "last: the second window is the only one shown and its tab is selected");
    CSectionWindowController::SectionWindowFirst();
    Settle();
    Check(zZedraApp()->nSelectedSection == 0 && Section(0)->IsShown() && !Section(1)->IsShown() &&
              frame->GetTabs()->GetSelection() == 0,
          "first: back to the first");
    // Window > Next goes through the controller: from the focused window, or to the first
    // window when none holds the focus.
    for (int round = 0; round < 2; ++round) {
        // Worked out before the event is sent, because the command may move the focus. No focused
        // window (-1) gives 0, window 0 gives 1, and window 1 wraps round to 0.
        const int focused = zFindWindowIndex(frame->GetFocusedWindow());
        const int expected = focused < 0 ? 0 : (focused + 1) % 2;
        wxCommandEvent next(wxEVT_MENU, ID_WINDOW_NEXT);
        frame->ProcessWindowEvent(next);
        Settle();
        Check(zZedraApp()->nSelectedSection == expected && Section(static_cast<unsigned>(expected))->IsShown(),
              "Window > Next from window " + std::to_string(focused) + " goes to " + std::to_string(expected));
    }
    const int focused = zFindWindowIndex(frame->GetFocusedWindow());
    // The formula for Next serves here too: with two windows, one step back and one step forward
    // both end at the other window.
    const int expected = focused < 0 ? 0 : (focused + 1) % 2;
    wxCommandEvent previous(wxEVT_MENU, ID_WINDOW_PREVIOUS);
    frame->ProcessWindowEvent(previous);
    Settle();
    Check(zZedraApp()->nSelectedSection == expected, "Window > Previous goes through the controller too");
    CSectionWindowController::SectionWindowFirst();
    Settle();
}

class CSectionScenarioApp : public CScenarioApp
{
    void RunSteps(CFrameWindow* frame) override
    {
        // Set ahead of the first Settle, so that the waits in each scenario run under the same
        // setting.
        SetSettleRunsQueuedCalls(true);
        // The scenarios use the frame and both section windows without further null tests, so
        // nothing runs unless they exist.
        if (!Check(frame && g_pDoc && zGetNumWindows() == 2, "the sample is open in two section windows"))
            return;
        Settle();
        const std::string scenario = Env("ZD_SECTION_SCENARIO");
        if (scenario == "check") {
            // The order matters: the construction check wants windows without a selection, the
            // layout check the default side panel width, and the controller check the tabbed view
            // that the layout check restores.
            CheckConstruction(frame);
            CheckSectionCounts(frame);
            CheckIdleBurst();
            CheckControllerWalks();
            CheckLayout(frame);
            CheckOptionReactions();
            CheckController(frame);
        } else if (scenario == "select" || scenario == "restored") {
            auto* language = static_cast<zcLanguage*>(Section(1)->GetSectionNode());
            // strtoul yields 0 for text that does not start with a number, and 0 is then taken as
            // "no entry named".
            uint32_t id = static_cast<uint32_t>(std::strtoul(Env("ZD_SECTION_ENTRY").c_str(), nullptr, 10));
            // Index 3 is the fourth entry, so at least four have to exist before it is read.
            if (id == 0 && language->GetNumEntries() > 3)
                id = static_cast<uint32_t>(language->GetEntry(3)->GetID());
            std::fprintf(stderr, "ENTRY %u\n", id);
            // Also names the fifth entry, when there is one, so that whoever started the program
            // has a second valid ID at hand.
            if (language->GetNumEntries() > 4)
                std::fprintf(stderr, "OTHER %u\n", static_cast<uint32_t>(language->GetEntry(4)->GetID()));
            zcEntry* entry = language->FindEntryByID(id);
            Check(entry != nullptr, "the second section holds entry " + std::to_string(id));
            if (scenario == "select") {
                Section(1)->SetSelectedEntry(entry, true);
                Check(Section(1)->GetSelectedEntry() == entry, "the entry is selected");
            } else {
                // The entry is tested first: if it was not found and nothing is selected, two null
                // pointers would be equal and the check would wrongly hold.
                Check(entry && Section(1)->GetSelectedEntry() == entry,
                      "after the start the second section has entry " + std::to_string(id) + " selected again");
                Check(!Section(0)->GetSelectedEntry(), "the first section has no selection of its own");
                // The recent entries stored for the section, each once and only those that exist.
                std::string rows;
                wxListCtrl* recent = Section(1)->GetRecentList();
                for (long row = 0; recent && row < recent->GetItemCount(); ++row) {
                    // The data of each row is used as a pointer to its entry. A row without one is
                    // written as 0, so it shows up in the comparison instead of being passed over.
                    auto* e = reinterpret_cast<zcEntry*>(recent->GetItemData(row));
                    rows += (rows.empty() ? "" : ",") + std::to_string(e ? e->GetID() : 0);
                }
                // Compared as text, so the order counts as well: rows with the IDs 12 and 7 give
                // "12,7", which does not match "7,12".
                Check(rows == Env("ZD_SECTION_RECENT"), "the recent entries are " + rows);
            }
        } else {
            // A misspelt or missing scenario name is a failure; otherwise the program would end
            // successfully without having tested anything.
            Check(false, "a known scenario was named");
        }
    }
};
} // namespace

ZD_SCENARIO_PROGRAM(CSectionScenarioApp)
