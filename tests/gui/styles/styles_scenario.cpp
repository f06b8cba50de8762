// The style tabs of the structure dialog in the real editor (or, built with ZD_READER, the reader)
// under the virtual display, opened through Format > Styles and driven by real clicks, keys and
// answers to the real dialogs. ZD_STYLES_SCENARIO names the run (the document comes from the
// command line):
// - "edit": the headword (Lemma::LemmaSign) made bold in the real choice and red in the real colour
//   dialog (answered by keys); the preview follows; "#FF0000" typed into the background field is
//   not stored; borders dotted on all sides; "Default" cloned as "Print", the section switched to
//   it, "Print" deleted answering the question; an output-order item hidden; then Save and the
//   preview page written to ZD_STYLES_PAGE;
// - "saved": the reopened document keeps the styles;
// - "tester": the tester on the styles mode with rand seeded by ZD_STYLES_SEED;
// - "reader": the reader has no Format > Styles; the posted command opens the dialog, whose style
//   controls are disabled, and a forced change is refused.
// Screenshots go to ZD_STYLES_SHOTS. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/process.h>
#include <wx/txtstrm.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Shared/controls/textctrl_ui.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/structure/dtddialog_ui.h"
#include "editor/structure/numberingstyle_ui.h"
#include "editor/structure/outputorder_ui.h"
#include "editor/structure/styles_ui.h"
#include "editor/structure/stylesborders_ui.h"
#include "editor/structure/stylesets_ui.h"
#ifndef ZD_READER
#include "editor/structure/dtdtester_ui.h"
#endif
#include "Shared/htmlview/htmlprovider_ui.h"
#include "quendle/base/log.h"
#include "quendle/io/ioregistry.h"
#include "quendle/text/guid.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/numbering.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/screenshot_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/webpage_ui.h"
#include "tests/gui/common/windows_ui.h"
#include "tests/gui/messages/dialogdriver.h"

namespace {
using namespace zdgui;

// Read once while the program's globals are set up, so the variable must be in the environment
// before the start. An empty value makes RootShot take no picture.
const wxString kShots = wxString(Env("ZD_STYLES_SHOTS"));

// Uses the document and its DTD without testing them. RunSteps checks both before it starts a
// scenario, so call this only from the steps.
zcElement* Elem(const wchar_t* name)
{
    return g_pDoc->GetDTD()->FindElementByName(name);
}

// Gives nullptr when the set is null or the DTD has no Lemma, so a caller may pass a set it has
// not tested, as the check of the clone does. Callers have to test the result before reading the
// style.
zcStyle* HeadwordStyle(zcStyles* set)
{
    zcElement* lemma = Elem(L"Lemma");
    return set && lemma ? set->FindAttributeStyle(lemma, lemma->FindAttributeByName(L"LemmaSign")) : nullptr;
}

/// Presses keys with xdotool ("ctrl+a", "Tab", ...), each its own argument, never through a shell.
void XdoKeys(const std::vector<std::string>& keys)
{
    // The array only borrows the characters of `keys`, which must stay unchanged until wxExecute
    // has returned.
    std::vector<const char*> args{"xdotool", "key", "--delay", "80"};
    for (const std::string& k : keys)
        args.push_back(k.c_str());
    // wxExecute takes no count in this form; the null pointer marks the end of the arguments.
    args.push_back(nullptr);
    // On the heap because the process runs asynchronously: a wxProcess whose termination nobody
    // handles deletes itself when the child ends.
    wxProcess* process = new wxProcess;
    process->Redirect();
    const long pid = wxExecute(const_cast<char**>(args.data()), wxEXEC_ASYNC, process);
    // Waits in small rounds of Settle instead of blocking, because the keys go to windows of this
    // same program, which has to handle events while they arrive. A failed start (pid 0 or below)
    // skips the wait, and 1000 rounds are the limit.
    for (int i = 0; pid > 0 && wxProcess::Exists(static_cast<int>(pid)) && i < 1000; ++i)
        Settle(1);
    Settle(10);
}

/// The whole display as the X server shows it, into `name` in the shot folder (nothing raised).
wxString RootShot(const wxString& name)
{
    // Without a shot folder nothing is run and the caller gets an empty path.
    if (kShots.empty())
        return wxString();
    wxFileName::Mkdir(kShots, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // Kept in a named variable because the argument array below points into it; a temporary would
    // be gone before wxExecute reads it.
    const std::string path = (kShots + "/" + name).utf8_string();
    const char* const args[] = {"import", "-window", "root", path.c_str(), nullptr};
    wxProcess* process = new wxProcess;
    process->Redirect();
    const long pid = wxExecute(const_cast<char**>(args), wxEXEC_ASYNC, process);
    // Waits for the picture to be finished before the caller changes the screen again, for at most
    // 1500 rounds. The path is returned whether or not the file was written.
    for (int i = 0; pid > 0 && wxProcess::Exists(static_cast<int>(pid)) && i < 1500; ++i)
        Settle(1);
    return wxString::FromUTF8(path);
}

/// Answers the modal dialogs other than the structure dialog, as the structure check does.
class CAnswerer : public wxTimer
{
public:
    // The timer runs from construction on, so an answerer has to exist before the click or command
    // that opens the dialog, and live until the dialog has gone.
    explicit CAnswerer(std::function<void(wxDialog*)> act) : m_fnAct(std::move(act)) { Start(50); }
    ~CAnswerer() override { Stop(); }
    void Notify() override
    {
        // Overwritten by each match, so the last one in the list is taken. New top-level windows
        // are appended, so a question opened over the style-sets dialog is answered before that
        // dialog is.
        wxDialog* dialog = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = wxDynamicCast(w, wxDialog); d && d->IsShownOnScreen() && !dynamic_cast<CDlgDTD*>(d) &&
                                                      (d->IsModal() || wxDynamicCast(d, wxColourDialog)))
                dialog = d;
        if (!dialog) {
            // With the debug variable set, the top-level windows are listed every 40th idle tick,
            // about every two seconds at 50 ms a tick, to show why no dialog was found.
            if (!Env("ZD_STYLES_DEBUG").empty() && ++m_nIdle % 40 == 0)
                for (wxWindow* w : wxTopLevelWindows)
                    std::fprintf(stderr, "TOP %s shown=%d modal=%d\n", wxString(w->GetClassInfo()->GetClassName()).utf8_str().data(),
                                 w->IsShownOnScreen(), wxDynamicCast(w, wxDialog) && wxDynamicCast(w, wxDialog)->IsModal());
            // Forgetting the last dialog makes the next one count as new, even if it is created at
            // the same address.
            m_nTicks = 0;
            m_pLast = nullptr;
            return;
        }
        // A change of dialog restarts the tick count and raises m_nSeen. A dialog that comes back
        // to the front after a question over it has closed counts again, so m_nSeen counts
        // appearances, not distinct dialogs.
        if (dialog != m_pLast) {
            m_pLast = dialog;
            m_nTicks = 0;
            ++m_nSeen;
            m_sLastTitle = dialog->GetTitle();
        }
        // The first answer comes when the counter reads 6, about 300 ms after the dialog was first
        // seen, and is repeated at 46, 86 and so on, about every two seconds while the same dialog
        // stays. The answer function must therefore bear being called again; the callers use a
        // phase or a done flag for this.
        if (m_nTicks++ % 40 == 6) {
            Stop();  // no second answer while this one runs its own loops
            m_fnAct(dialog);
            Start(50);
        }
    }
    int m_nSeen = 0;
    // Kept after the dialog has closed; empty until the first one appears.
    wxString m_sLastTitle;

private:
    std::function<void(wxDialog*)> m_fnAct;
    int m_nTicks = 0;
    int m_nIdle = 0;
    // Only compared with the dialog found, not dereferenced, because the dialog it points to may
    // already be destroyed.
    wxDialog* m_pLast = nullptr;
};

// Takes the Yes button where the dialog has one, otherwise OK, so it serves a plain confirmation
// as well as a yes/no question.
void AnswerYes(wxDialog* d)
{
    wxWindow* yes = d->FindWindow(wxID_YES);
    ClickWindow(yes ? yes : d->FindWindow(wxID_OK));
}

// Compares the whole text of the first column, leading spaces included, so an indented attribute
// has to be asked for with its four spaces, as "    LemmaSign". The first match wins; -1 means
// there is none.
long RowOf(wxListCtrl* list, const wxString& text)
{
    for (long i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemText(i) == text)
            return i;
    return -1;
}

// Finds the tab by its type, not by index or label, so neither the order of the tabs nor the
// language matters. Gives nullptr when the dialog has no such tab.
CStyles* StylesPage(CDlgDTD* dlg)
{
    for (size_t i = 0; i < dlg->GetNotebook()->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<CStyles*>(dlg->GetNotebook()->GetPage(i)))
            return page;
    return nullptr;
}

// The same search for the output-order tab. EditSteps runs its output-order steps only when this
// finds one.
COutputOrder* OrderPage(CDlgDTD* dlg)
{
    for (size_t i = 0; i < dlg->GetNotebook()->GetPageCount(); ++i)
        if (auto* page = dynamic_cast<COutputOrder*>(dlg->GetNotebook()->GetPage(i)))
            return page;
    return nullptr;
}

// SetSelection sends the page-change events, unlike ChangeSelection, so the page is shown as it
// would be after a click on its tab. A window that is not a page of the book leaves the selection
// alone.
void ShowPage(wxNotebook* book, wxWindow* page)
{
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (book->GetPage(i) == page)
            book->SetSelection(i);
    Settle(20);
}

/// Chooses item `item` of a choice as a person does: a click opens its list, the arrow keys
/// walk from the item shown to the one wanted, Return takes it.
bool ChooseInChoice(wxChoice* choice, int item)
{
    // Up to three attempts, each starting from the item really shown, so a key that got lost is
    // made up for in the next round. If the item is already selected, nothing is clicked and no
    // change event arises.
    for (int attempt = 0; attempt < 3 && choice->GetSelection() != item; ++attempt) {
        // A choice with nothing selected gives -1; the walk then counts from the first item.
        const int from = choice->GetSelection() < 0 ? 0 : choice->GetSelection();
        ClickCentre(choice);
        Settle(30);
        std::vector<std::string> keys;
        // At most one of the two loops adds keys. From item 0 to item 2 gives Down, Down, Return;
        // from 3 to 1 gives Up, Up, Return.
        for (int i = from; i < item; ++i)
            keys.push_back("Down");
        for (int i = item; i < from; ++i)
            keys.push_back("Up");
        keys.push_back("Return");
        XdoKeys(keys);
        Settle(20);
    }
    // Reports what the control shows in the end, not whether the keys were sent.
    return choice->GetSelection() == item;
}

/// Counts the pixels near pure red in a PNG screenshot.
size_t RedPixels(const wxString& file)
{
    wxImage image;
    // A missing or unreadable file counts as no red pixels, so the check that uses the count fails
    // in the normal way.
    if (!image.LoadFile(file, wxBITMAP_TYPE_PNG))
        return 0;
    size_t count = 0;
    // All three limits are strict: (231, 29, 29) counts, (230, 0, 0) does not. The blended edge
    // pixels of drawn letters mostly fall outside, leaving the solid strokes.
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) > 230 && image.GetGreen(x, y) < 30 && image.GetBlue(x, y) < 30)
                ++count;
    return count;
}

/// The colour and weight of the first element of the preview page drawn in pure red; "none".
wxString HeadwordComputedStyle(CHtmlProvider* view)
{
    // Walks the spans in document order and stops at the first whose computed colour is exactly
    // this red. Computed values have a fixed form, with bold given as 700, so a red bold headword
    // yields "rgb(255, 0, 0)|700", the text EditSteps waits for.
    return Script(view,
                  "(function(){var e=document.querySelectorAll('span');for(var i=0;i<e.length;i++){"
                  "var c=getComputedStyle(e[i]);if(c.color==='rgb(255, 0, 0)')return c.color+'|'+c.fontWeight;}"
                  "return 'none';})()");
}

#ifndef ZD_READER
/// Runs xdotool with `args` (each its own argument, no shell) and gives its output lines.
wxArrayString XdoOutput(const std::vector<std::string>& args)
{
    // Shared between this function and the process object, because the wait below may give up
    // before the child ends. The late OnTerminate then still writes into live memory.
    struct Result
    {
        bool bDone = false;
        wxArrayString aLines;
    };
    class Reader : public wxProcess
    {
    public:
        // The redirection has to be set before wxExecute starts the child; without it
        // GetInputStream would have no stream to give in OnTerminate.
        explicit Reader(std::shared_ptr<Result> result) : m_pResult(std::move(result)) { Redirect(); }
        void OnTerminate(int, int) override
        {
            wxTextInputStream text(*GetInputStream());
            // Reads what is left in the pipe after the child has ended. An empty line at the end
            // of the stream is no line of output and stops the loop; empty lines before that are
            // kept.
            while (GetInputStream()->CanRead() || !GetInputStream()->Eof()) {
                const wxString line = text.ReadLine();
                if (line.empty() && GetInputStream()->Eof())
                    break;
                m_pResult->aLines.push_back(line);
            }
            // Set after the last line is stored, so whoever sees the flag finds the list complete.
            m_pResult->bDone = true;
            // An overridden OnTerminate takes over the deletion that wxProcess otherwise does
            // itself. It must stay the last statement, as no member may be touched afterwards.
            delete this;
        }

    private:
        std::shared_ptr<Result> m_pResult;
    };
    auto result = std::make_shared<Result>();
    std::vector<const char*> argv{"xdotool"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    // If xdotool cannot be started there is nothing to wait for, and the caller gets an empty
    // list, the same result as for a search without a match.
    if (wxExecute(const_cast<char**>(argv.data()), wxEXEC_ASYNC, new Reader(result)) <= 0)
        return {};
    // OnTerminate is called from the event loop, so the wait has to keep events running. After
    // 1000 rounds it returns with whatever has been collected.
    SettleUntil([&] { return result->bDone; }, 1000);
    return result->aLines;
}

/// The screen rectangle of this program's visible window of a dialog's size (wider than 400,
/// lower than 600) that the toolkit does not list: the platform's colour dialog.
bool ColourDialogRect(wxRect& rect)
{
    const wxArrayString windows =
        XdoOutput({"search", "--onlyvisible", "--pid", std::to_string(wxGetProcessId()), "--name", ""});
    // The search prints one window id per line; each is asked for its geometry by a second run of
    // xdotool.
    for (const wxString& id : windows) {
        const wxArrayString geometry = XdoOutput({"getwindowgeometry", "--shell", id.utf8_string()});
        long x = 0, y = 0, w = 0, h = 0;
        for (const wxString& line : geometry) {
            // The geometry comes as KEY=VALUE lines. A number is read only when the prefix fits,
            // so "WIDTH=640" sets w to 640 and leaves the others alone. A value that is not
            // reported stays 0, and a width or height of 0 fails the size test below.
            line.StartsWith("X=") && line.Mid(2).ToLong(&x);
            line.StartsWith("Y=") && line.Mid(2).ToLong(&y);
            line.StartsWith("WIDTH=") && line.Mid(6).ToLong(&w);
            line.StartsWith("HEIGHT=") && line.Mid(7).ToLong(&h);
        }
        // The toolkit's own windows are told apart by their screen rectangle: a window with
        // exactly the position and size of a listed one is passed over.
        bool listed = false;
        for (wxWindow* top : wxTopLevelWindows)
            listed = listed || top->GetScreenRect() == wxRect(static_cast<int>(x), static_cast<int>(y),
                                                              static_cast<int>(w), static_cast<int>(h));
        // Accepts widths from 401 to 999 and heights from 151 to 599. A window of 640x400 passes,
        // while the structure dialog, enlarged to 1270x1010 by EditSteps, is too large even if its
        // rectangle were not recognised. `rect` is written only on success.
        if (!listed && w > 400 && w < 1000 && h > 150 && h < 600) {
            rect = wxRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
            return true;
        }
    }
    return false;
}

/// The toolkit's colour dialog answered once it has come up (it is the platform's own window,
/// not one of the toolkit's top-level windows): a click into its colour-name field, the
/// hexadecimal text typed over what it holds, Return to take it, the Select button's mnemonic.
class CColourKeys : public wxTimer
{
public:
    // Must be created before the swatch is clicked, since the timer has to be running when the
    // colour dialog takes over.
    explicit CColourKeys(const std::string& text) : m_sText(text) { Start(50); }
    ~CColourKeys() override { Stop(); }
    void Notify() override
    {
        // Looks for the dialog on every 20th tick only, once a second at 50 ms a tick, because
        // each look starts several xdotool processes.
        if (++m_nTicks < 20 || m_nTicks % 20 != 0 || m_bDone)
            return;
        wxRect dialog;
        // The dialog is not up yet; the timer goes on and the next look follows a second later.
        if (!ColourDialogRect(dialog))
            return;
        // The steps below run event loops of their own, in which this timer would fire again and
        // type a second time. It is not restarted: one object answers one dialog.
        Stop();
        RootShot("colour-dialog.png");
        // Logs the rectangle from which the click position below is reckoned. For a dialog of
        // 500x300 at 100,100 the click goes to x = 100 + 280 = 380 and y = 100 + 153 = 253.
        std::fprintf(stderr, "COLOUR DIALOG %d,%d %dx%d\n", dialog.x, dialog.y, dialog.width, dialog.height);
        // The colour-name field: in the dialog's right half, below the three spin rows.
        ClickAt(wxPoint(dialog.x + dialog.width * 56 / 100, dialog.y + dialog.height * 51 / 100));
        Settle(20);
        XdoKeys({"ctrl+a"});
        XdoType(m_sText, 30, 10);
        XdoKeys({"Return"});
        Settle(30);
        RootShot("colour-typed.png");
        XdoKeys({"alt+s"});
        Settle(30);
        m_bDone = true;
    }
    // Tells that the keys have been sent, not that the colour has reached the page; EditSteps
    // waits for the text field separately.
    bool m_bDone = false;

private:
    std::string m_sText;
    int m_nTicks = 0;
};

// Runs inside the modal loop of the dialog, and its steps build on one another. The headword is
// made red before Default is cloned, so that the clone can be checked for the colour, and the
// final OK closes the dialog and lets Edit continue.
void EditSteps(CDlgDTD* dlg, CFrameWindow* frame)
{
    CStyles* page = StylesPage(dlg);
    if (!Check(page && !dlg->IsStructureMode() && dlg->MayEdit(), "Format > Styles opens the styles mode, editable"))
        return;
    Check(dlg->GetNotebook()->GetCurrentPage() == page, "the styles tab is shown");
    {
        // As opened, before anyone resizes it, every control of the page has its room.
        const wxSize has = page->GetSize(), need = page->GetBestSize();
        std::fprintf(stderr, "INFO: styles page %dx%d, needs %dx%d; dialog %dx%d\n", has.x, has.y, need.x, need.y,
                     dlg->GetSize().x, dlg->GetSize().y);
        Check(has.x >= need.x && has.y >= need.y, "the styles page opens at least as large as it needs");
        Check(dlg->GetMinSize().x >= dlg->GetBestSize().x && dlg->GetMinSize().y >= dlg->GetBestSize().y,
              "and the dialog cannot be made smaller than that");
    }
    // Made as large as the screen, as a person would for this page.
    dlg->SetSize(0, 0, 1270, 1010);
    dlg->Layout();
    Settle(30);
    wxListCtrl* sets = page->GetStyleSetList();
    // The count before cloning. A clone is expected at the end of the list, so this number is
    // later also its index: with one set at first, Default is 0 and Print is 1.
    const int setCount = static_cast<int>(g_pDoc->GetNumStyleSets());
    Check(setCount >= 1 && sets->GetItemCount() == setCount && sets->GetItemText(0) == "Default",
          "the styles page lists the sample's style sets, Default first");
    wxListCtrl* styles = page->GetStylesList();
    const long row = RowOf(styles, "    LemmaSign");
    // Row 0 is refused too: an indented attribute must have the row of its element above it.
    if (!Check(row > 0, "the styles list has the headword attribute, indented"))
        return;
    ClickRow(styles, row);
    Check(page->GetSelectedRow() == row, "a click selects its row");
    Check(page->GetSignpost()->GetValue() == " Default / Lemma::LemmaSign", "the signpost names set, element, attribute");

    auto* bold = wxDynamicCast(page->FindWindow(CStyles::ID_BOLD), wxChoice);
    // Read again after each control is used, so the checks prove that a change reaches the
    // document's style at once and not only when OK is pressed.
    zcStyle* style = HeadwordStyle(g_pDoc->GetStyleSet(0));
    Check(ChooseInChoice(bold, 2) && bold->GetStringSelection() == "On", "Bold On chosen in the real choice");
    // Item 2 of the choice is stored as 1: the value in the style is not the index of the item.
    Check(style && style->nB == 1, "the style is bold at once");

    auto* colourF = wxDynamicCast(page->FindWindow(CStyles::ID_COLOURF), wxTextCtrl);
    auto* swatchF = wxDynamicCast(page->FindWindow(CStyles::ID_PICK_COLOURF), wxButton);
    {
        // The block ends the life of the key timer as soon as the colour has been dealt with.
        CColourKeys keys("#FF0000");
        ClickCentreNoWait(swatchF);
        // Two waits, because the keys are finished before the dialog has closed and handed over
        // its colour. The first waits for the keys, the second for the text field to be filled.
        SettleUntil([&] { return keys.m_bDone; }, 1500);
        SettleUntil([&] { return colourF->GetValue() == "FF0000"; }, 300);
    }
    Settle(20);
    // The colour is typed with "#" into the platform's dialog, yet the page's field and the style
    // hold the six digits without it.
    Check(colourF->GetValue() == "FF0000", "the colour dialog answered by keys writes FF0000, got " +
                                              colourF->GetValue().utf8_string());
    Check(style && style->sColourF == L"FF0000", "the style's text colour is FF0000");
    Check(swatchF->GetLabel() == "FF0000" && swatchF->GetBackgroundColour() == *wxRED, "the swatch turns red");
    CSection* section = Section(0);
    // Without a section there is no view; the checks then fail on `view &&` and nothing is called
    // on a null pointer.
    CHtmlProvider* view = section ? section->GetPreviewView() : nullptr;
    Check(view && WaitFor([&] { return HeadwordComputedStyle(view) == "rgb(255, 0, 0)|700"; }),
          "the section's preview shows the headword red and bold while the dialog is open");

    // "#FF0000" in the background field: not stored, the swatch shows "...".
    auto* colourB = wxDynamicCast(page->FindWindow(CStyles::ID_COLOURB), wxTextCtrl);
    auto* swatchB = wxDynamicCast(page->FindWindow(CStyles::ID_PICK_COLOURB), wxButton);
    // Nothing is selected or cleared before typing, because the field is expected to be empty; the
    // next check compares its whole text.
    FocusByClick(colourB, wxPoint(8, 8));
    XdoType("#FF0000", 20, 20);
    Check(colourB->GetValue() == "#FF0000", "the field keeps the typed #FF0000");
    Check(swatchB->GetLabel() == "...", "the background swatch shows ...");
    // The Saved run looks at the same colour again after the document has been reopened.
    Check(style && style->sColourB.empty(), "and the style keeps its last (empty) background colour");

    // Borders: all four sides dotted with apply-to-all ticked.
    wxNotebook* book = page->GetNotebook();
    CStylesBorders* borders = nullptr;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (auto* b = dynamic_cast<CStylesBorders*>(book->GetPage(i)))
            borders = b;
    if (Check(borders != nullptr, "the styles page has its border page")) {
        ShowPage(book, borders);
        // Apply to all has to be ticked before a style or width is entered, otherwise only the
        // side being edited would be expected to change.
        ClickWindow(borders->GetApplyToAll(), 8);
        Settle(10);
        Check(borders->GetApplyToAll()->IsChecked(), "a click ticks apply to all");
        auto* left = wxDynamicCast(borders->FindWindow(CStylesBorders::ID_FIRST), wxChoice);
        Check(ChooseInChoice(left, 2), "BORDER_DOTTED chosen on the left");
        Check(style && style->BorderL.style == BORDER_DOTTED && style->BorderR.style == BORDER_DOTTED &&
                  style->BorderT.style == BORDER_DOTTED && style->BorderB.style == BORDER_DOTTED,
              "all four sides are dotted");
        auto* topWidth = wxDynamicCast(borders->FindWindow(CStylesBorders::ID_FIRST + 8 + 1), wxTextCtrl);
        FocusByClick(topWidth, wxPoint(8, 8));
        XdoKeys({"ctrl+a"});
        XdoType("2", 20, 20);
        // The style was chosen on the left and the width is typed at the top, while the checks
        // read other sides as well. This shows that the copying works from whichever side is
        // edited.
        Check(style && style->BorderL.width == 2.0f && style->BorderB.width == 2.0f, "a width of 2 on every side");
        // The page's own HTML text is searched, so this shows what the border test was given to
        // draw, independent of how the browser renders it.
        const std::string& test = borders->GetPreviewPage();
        Check(test.find("border-top:2pt dotted") != std::string::npos &&
                  test.find("border-left:2pt dotted") != std::string::npos &&
                  test.find("border-right:2pt dotted") != std::string::npos &&
                  test.find("border-bottom:2pt dotted") != std::string::npos,
              "the border test shows the four dotted sides");
        Settle(50);
        ShotOfDisplay(dlg, kShots, "styles-borders.png");
        // Leaves the inner notebook on its first page for the steps and the later screenshot of
        // the general settings.
        ShowPage(book, book->GetPage(0));
    }

    // Numbering of the senses: a level added and cancelled changes nothing; then the levels
    // "a,b,c ... z" and "1,2,3 ..." taken with OK number the preview's senses a, b.
    const long numberRow = RowOf(styles, "    Number");
    auto* numberStyle = static_cast<zcStyleAttribute*>(
        g_pDoc->GetStyleSet(0)->FindAttributeStyle(Elem(L"Sense"), Elem(L"Sense")->FindAttributeByName(L"Number")));
    if (Check(numberRow > 0 && numberStyle, "the styles list has Sense::Number")) {
        ClickRow(styles, numberRow);
        // A copy, not a reference: the levels in the style may change, and the Cancel pass is
        // compared with what they were.
        const std::vector<zcAutoNumber> before = numberStyle->aAutoNumber;
        // Cancel has to come first, while the style still holds what `before` recorded. The second
        // pass does the same and takes OK.
        for (const bool ok : {false, true}) {
            bool done = false;
            // The answerer may call again while the dialog is still closing; `done` keeps the
            // levels from being edited twice.
            CAnswerer answerer([ok, &done](wxDialog* d) {
                auto* numbering = dynamic_cast<CDlgNumberingStyle*>(d);
                if (!numbering || done)
                    return;
                wxListCtrl* levels = numbering->GetLevelList();
                // Empties the list first, so the outcome does not depend on the levels the
                // document came with. Row 0 is removed each time because the rows below move up.
                while (levels->GetItemCount() > 0) {
                    ClickRow(levels, 0);
                    ClickWindow(d->FindWindow(CDlgNumberingStyle::ID_REMOVE));
                    Settle(5);
                }
                // The constants serve directly as row numbers, so the list of schemes has to keep
                // the order of these values.
                for (int scheme : {AUTONUMBER_ALPHABETL, AUTONUMBER_NUMBERS}) {
                    ClickRow(numbering->GetSchemeList(), scheme);
                    ClickWindow(d->FindWindow(CDlgNumberingStyle::ID_ADD));
                    Settle(5);
                }
                // Set before the click, because the click ends the dialog and the wait below may
                // look at the flag at once.
                done = true;
                ClickCentreNoWait(d->FindWindow(ok ? wxID_OK : wxID_CANCEL));
            });
            ClickCentreNoWait(page->FindWindow(CStyles::ID_NUMBERING));
            SettleUntil([&] { return done; }, 3000);
            // The dialog must have gone before the style is read and before the answerer is
            // destroyed at the end of this pass.
            SettleUntil([] { return !ModalOfType<CDlgNumberingStyle>(); }, 600);
            Settle(20);
            if (!ok)
                Check(numberStyle->aAutoNumber == before, "Cancel discards the numbering levels");
        }
        // The order counts as well: letters as the first level, digits as the second, as they were
        // added.
        Check(numberStyle->aAutoNumber.size() == 2 && numberStyle->aAutoNumber[0].eStyle == AUTONUMBER_ALPHABETL &&
                  numberStyle->aAutoNumber[1].eStyle == AUTONUMBER_NUMBERS,
              "OK keeps the levels a,b,c ... z and 1,2,3 ...");
        // Cuts 120 characters from the word "always" on, the entry selected in Edit, so that text
        // before it cannot satisfy the test.
        const wxString senses = "(function(){var t=document.body.textContent;var i=t.indexOf('always');"
                                "return i<0?'':t.substr(i,120);})()";
        const bool lettered = view && WaitFor(
                                          [&] {
                                              const wxString t = Script(view, senses);
                                              // Both letters must be there and "1." must not, so
                                              // the senses are seen to use the first of the two
                                              // levels.
                                              return t.Contains("a.") && t.Contains("b.") && !t.Contains("1.");
                                          },
                                          1500);
        if (!lettered && view)
            std::fprintf(stderr, "PREVIEW %s\n", Script(view, senses).utf8_str().data());
        Check(lettered, "the preview numbers the senses a, b");
    }

    // Output order of Sense: TE moved below Example, POS hidden; the preview follows.
    if (COutputOrder* order = OrderPage(dlg)) {
        // The output-order page shows the children of the element selected in the dialog's list,
        // so the page is shown and Sense selected before its rows are read.
        ShowPage(dlg->GetNotebook(), order);
        ClickRow(dlg->GetElementList(), RowOf(dlg->GetElementList(), "Sense"));
        Settle(20);
        wxListCtrl* children = order->GetChildList();
        zcElementOrderItems* items = g_pDoc->GetStyleSet(0)->GetOrder()->GetOrderElement(Elem(L"Sense"));
        Check(items && children->GetItemCount() == static_cast<int>(items->GetNumOrderItems()),
              "the output order lists the Sense's items");
        // Looks both rows up again in each round, because every move changes them. With TE in row
        // 2 and Example in row 4, two clicks bring TE to row 4 and Example to row 3, and the loop
        // ends. Eight clicks are the limit if the button has no effect.
        for (int i = 0; i < 8 && RowOf(children, "TE") >= 0 && RowOf(children, "TE") < RowOf(children, "Example"); ++i) {
            ClickRow(children, RowOf(children, "TE"));
            ClickWindow(order->FindWindow(COutputOrder::ID_MOVEDOWN));
            Settle(10);
        }
        Check(RowOf(children, "TE") > RowOf(children, "Example"), "Move down puts TE after Example");
        ClickRow(children, RowOf(children, "POS"));
        auto* visible = wxDynamicCast(order->FindWindow(COutputOrder::ID_VISIBLE), wxCheckBox);
        ClickWindow(visible, 8);
        Settle(10);
        // The second column is empty for a hidden item, so both the box and the list have to show
        // the change.
        Check(!visible->IsChecked() && children->GetItemText(RowOf(children, "POS"), 1).empty(),
              "a click on Visible hides POS");
        // Where the preview shows every style set, the Default column is read (up to the next).
        const wxString orderScript =
            "(function(){var t=document.body.textContent;var a=t.indexOf('Default:');"
            "if(a>=0){var b=t.indexOf('Screen:',a);t=b>a?t.substring(a,b):t.substring(a);}"
            "var i=t.indexOf('always');if(i>=0)t=t.substring(i);"
            "var e=t.indexOf('We talked about the always');var te=t.indexOf('torqua');"
            "return (t.indexOf('adverb')<0&&e>=0&&te>e)?'yes':t.substr(0,200);})()";
        // The script says "yes" only if "adverb" is gone and "torqua" comes after the example
        // sentence: positions 40 and 90 pass, a missing translation (-1) does not. Otherwise it
        // returns the first 200 characters, which go to the log below.
        const bool followed = view && WaitFor([&] { return Script(view, orderScript) == "yes"; }, 1500);
        if (!followed && view)
            std::fprintf(stderr, "PREVIEW %s\n", Script(view, orderScript).utf8_str().data());
        Check(followed, "the preview follows: no part of speech, the example before the translation");
        ShotOfDisplay(dlg, kShots, "output-order.png");
        // The styles page must be in front again, because the button for the style sets is clicked
        // on it next.
        ShowPage(dlg->GetNotebook(), page);
    }

    // Clone "Default" as "Print", typing the name into the real question.
    {
        // Steps through the two nested dialogs: 0 presses Clone, 1 waits for the name question, 2
        // means the name was accepted and presses OK in the style-sets dialog, 3 ends the wait.
        // Without it the style-sets dialog would get a second Clone when it comes back to the
        // front.
        int phase = 0;
        CAnswerer answerer([&phase](wxDialog* d) {
            if (auto* setsDlg = dynamic_cast<CDlgStyleSets*>(d)) {
                if (phase == 0) {
                    phase = 1;
                    ClickCentreNoWait(setsDlg->FindWindow(CDlgStyleSets::ID_CLONE));
                } else if (phase == 2) {
                    phase = 3;
                    ClickCentreNoWait(setsDlg->FindWindow(wxID_OK));
                }
            } else if (auto* entry = dynamic_cast<moTextEntryDialog*>(d)) {
                wxTextCtrl* text = entry->GetTextCtrl();
                // The name is typed only if it is not there yet, and OK is pressed only when the
                // field really reads "Print". If a key was lost, the answerer's next call tries
                // again.
                if (text->GetValue() != "Print") {
                    FocusByClick(text, wxPoint(10, 10));
                    XdoKeys({"ctrl+a", "BackSpace"});
                    XdoType("Print", 20, 20);
                }
                if (text->GetValue() == "Print") {
                    // The phase moves on before the click, so the style-sets dialog is met in the
                    // right state as soon as the question closes.
                    phase = 2;
                    ClickCentreNoWait(d->FindWindow(wxID_OK));
                }
            }
        });
        ClickCentreNoWait(page->FindWindow(CStyles::ID_EDIT_STYLESETS));
        SettleUntil([&] { return phase == 3; }, 3000);
        SettleUntil([] { return !ModalOfType<CDlgStyleSets>(); }, 600);
    }
    zcStyles* print = g_pDoc->GetStyleSet(static_cast<unsigned>(setCount));
    Check(static_cast<int>(g_pDoc->GetNumStyleSets()) == setCount + 1 && print &&
              print->GetName() == std::wstring(L"Print"),
          "Default was cloned as Print, appended");
    Check(sets->GetItemCount() == setCount + 1 && sets->GetItemText(setCount) == "Print", "the styles page lists Print");
    // The colour was set on Default earlier in these steps, so its presence here shows that
    // cloning copies the styles and not just the list entry.
    Check(HeadwordStyle(print) && HeadwordStyle(print)->sColourF == L"FF0000", "Print has the red headword too");
    ShotOfDisplay(dlg, kShots, "styles-general.png");

    // Closing with OK ends the modal loop, upon which the menu command in Edit returns.
    ClickWindow(dlg->FindWindow(wxID_OK));
    (void)frame;
}

// Selects the entry first, because EditSteps reads the preview behind the open dialog. Then it
// checks the preview's pixels, switches to the cloned set, deletes it and saves; the Saved run
// relies on the document this leaves behind.
void Edit(CFrameWindow* frame)
{
    // The entry "always" shown in the preview: a click on its row of the entry list.
    if (CSection* section = Section(0)) {
        wxListCtrl* entries = section->GetEntryList();
        const long row = RowOf(entries, "always");
        if (row >= 0)
            ClickRow(entries, row);
        WaitFor([&] { return section->GetSelectedEntry() != nullptr; }, 600);
        Settle(50);
    }
    zApp()->SetNoUserInteraction(false);
    {
        // The steps have to be set up before the command, which does not return until the modal
        // dialog has closed. Afterwards m_bDone tells whether they ran at all.
        CInsideModal<CDlgDTD> steps([frame](CDlgDTD* dlg) { EditSteps(dlg, frame); });
        MenuCommand(frame, ID_FORMAT_STYLES);
        Check(steps.m_bDone, "Format > Styles opened the dialog");
    }
    Settle(30);
    // The preview's pixels: the headword drawn in red.
    CSection* section = Section(0);
    if (section && section->GetPreviewView()) {
        wxWindow* preview = section->GetPreviewView()->GetWindow();
        Settle(50);
        ShotOfDisplay(preview, kShots, "preview-red.png");
        // Asking for more than 20 pixels keeps a few stray red dots from passing as a headword.
        Check(RedPixels(kShots + "/preview-red.png") > 20, "the preview's screenshot shows red headword pixels");
    }

    // The section switched to Print, then Print deleted answering the real question.
    const auto isPrint = [] {
        return g_pDoc->GetCurrentStyles() && g_pDoc->GetCurrentStyles()->GetName() == std::wstring(L"Print");
    };
    // Each switch announces the new current style set, as the core's announcements do.
    std::vector<void*> announced;
    // The address of `announced` is only a key under which the handler is removed again. The
    // lambda holds references to local variables, so the removal must happen before this function
    // ends.
    Evt_StylesChanged.AddHandler(&announced, [&](zcEvent*, void*, void* data) { announced.push_back(data); });
    bool announcedCurrent = true;
    // Each command moves on to another set, so as many commands as there are sets must come past
    // Print. The limit ends the loop if Print is not reached.
    for (unsigned i = 0; i < g_pDoc->GetNumStyleSets() && !isPrint(); ++i) {
        const size_t before = announced.size();
        MenuCommand(frame, ID_FORMAT_STYLESET);
        Settle(20);
        // Exactly one announcement per switch is wanted, and its data must be the set that is
        // current now. One failure in any round keeps the flag false.
        announcedCurrent = announcedCurrent && announced.size() == before + 1 &&
                           announced.back() == static_cast<void*>(g_pDoc->GetCurrentStyles());
    }
    Evt_StylesChanged.RemoveHandler(&announced);
    // The test for an empty list matters: if Print had been current already, the loop would not
    // have run and the flag would still be true.
    Check(!announced.empty() && announcedCurrent, "each switch announces the current style set");
    Check(g_pDoc->GetCurrentStyles() && g_pDoc->GetCurrentStyles()->GetName() == std::wstring(L"Print"),
          "Format > style set switches the section to Print");
    {
        CInsideModal<CDlgDTD> steps([](CDlgDTD* dlg) {
            CStyles* page = StylesPage(dlg);
            int phase = 0;
            CAnswerer answerer([&phase](wxDialog* d) {
                if (auto* setsDlg = dynamic_cast<CDlgStyleSets*>(d)) {
                    wxListCtrl* list = setsDlg->GetList();
                    // The same kind of phases as for cloning: 0 selects Print and presses Delete,
                    // 1 waits for the question, 2 means it was answered and presses OK, 3 ends the
                    // wait.
                    if (phase == 0) {
                        ClickRow(list, RowOf(list, "Print"));
                        // Delete is pressed only once the dialog reports Print's row as selected;
                        // otherwise a missed click could delete another set. The next call tries
                        // again.
                        if (setsDlg->GetSelected() == RowOf(list, "Print")) {
                            phase = 1;
                            ClickCentreNoWait(setsDlg->FindWindow(CDlgStyleSets::ID_DELETE));
                        }
                    } else if (phase == 2) {
                        phase = 3;
                        ClickCentreNoWait(setsDlg->FindWindow(wxID_OK));
                    }
                } else if (phase == 1) {
                    phase = 2;
                    AnswerYes(d);
                }
            });
            ClickCentreNoWait(page->FindWindow(CStyles::ID_EDIT_STYLESETS));
            SettleUntil([&] { return phase == 3; }, 3000);
            SettleUntil([] { return !ModalOfType<CDlgStyleSets>(); }, 600);
            Check(answerer.m_sLastTitle.empty() || phase == 3, "the deletion was confirmed");
            Check(page->GetStyleSetList()->GetItemCount() == static_cast<int>(g_pDoc->GetNumStyleSets()),
                  "the styles page lists the remaining sets");
            ClickWindow(dlg->FindWindow(wxID_OK));
        });
        MenuCommand(frame, ID_FORMAT_STYLES);
        Check(steps.m_bDone, "the styles dialog opened again");
    }
    bool printLeft = false;
    // Goes through all the sets, so a Print left at any index is found.
    for (unsigned i = 0; i < g_pDoc->GetNumStyleSets(); ++i)
        printLeft = printLeft || g_pDoc->GetStyleSet(i)->GetName() == std::wstring(L"Print");
    Check(!printLeft && g_pDoc->GetStyleSet(0)->GetName() == std::wstring(L"Default"),
          "Print was deleted, Default stays");
    zApp()->SetNoUserInteraction(true);
    // The command is sent to the frame directly and handled before ProcessWindowEvent returns, so
    // the dirty flag can be checked straight afterwards.
    wxCommandEvent save(wxEVT_MENU, ID_FILE_SAVE);
    frame->ProcessWindowEvent(save);
    Settle();
    Check(!g_pDoc->IsDirty(), "Save wrote the document");
}

// Expects the document saved by the edit run, opened afresh, so that the values seen here come
// from the file and not from memory.
void Saved(CFrameWindow* frame)
{
    zcStyle* style = HeadwordStyle(g_pDoc->GetStyleSet(0));
    bool printLeft = false;
    for (unsigned i = 0; i < g_pDoc->GetNumStyleSets(); ++i)
        printLeft = printLeft || g_pDoc->GetStyleSet(i)->GetName() == std::wstring(L"Print");
    Check(!printLeft && g_pDoc->GetStyleSet(0)->GetName() == std::wstring(L"Default"),
          "the reopened document has Default and no Print");
    Check(style && style->nB == 1 && style->sColourF == L"FF0000", "its headword is bold and red");
    Check(style && style->sColourB.empty(), "the mistyped background colour was not stored");
    // Top and right got their style only through apply to all, since the choice was made on the
    // left. Finding them dotted shows that the copied sides were saved too.
    Check(style && style->BorderT.style == BORDER_DOTTED && style->BorderR.style == BORDER_DOTTED,
          "the dotted borders are kept");
    // The formatted HTML export with the kept styles (Default made current through the Format
    // menu's style-set switch), for the driver's parse.
    for (unsigned i = 0; i < g_pDoc->GetNumStyleSets() && g_pDoc->GetCurrentStyleSet() != 0; ++i) {
        // At most one switch per style set, so the loop ends even if Default is not reached.
        MenuCommand(frame, ID_FORMAT_STYLESET);
        Settle(10);
    }
    Check(g_pDoc->GetCurrentStyleSet() == 0, "Default is the current style set");
    // Stays -1 when there is no registry or no matching format, which the check below turns into a
    // failure.
    int html = -1;
    for (unsigned i = 0; g_pIORegistry && i < g_pIORegistry->GetNumIO(); ++i)
        if (g_pIORegistry->GetIOType(static_cast<int>(i)) == zStringToGUID(L"{F1D658B7-990E-4644-85E8-77FDC3C201CC}"))
            html = static_cast<int>(i);
    const std::string target = Env("ZD_STYLES_EXPORT");
    // The order of the conditions matters: the format is looked up and the export run only with a
    // valid index and a target path.
    Check(html >= 0 && !target.empty() &&
              frame->DoExport(g_pIORegistry->GetIOType(html), wxString::FromUTF8(target).ToStdWstring()),
          "the HTML export is written");
}

void Tester(CFrameWindow* frame)
{
    zApp()->SetNoUserInteraction(false);
    // A variable without a number gives seed 0, so the run can still be repeated.
    const unsigned seed = static_cast<unsigned>(std::atoi(Env("ZD_STYLES_SEED").c_str()));
    CInsideModal<CDlgDTD> steps([seed](CDlgDTD* dlg) {
        // Seeded here, with the dialog already open, so that draws made while opening it do not
        // shift the tester's sequence.
        std::srand(seed);
        zcStressTest_DlgDTD tester(dlg, 1);
        zcActionList& actions = tester.Actions();
        Check(actions.GetNumActions() == 31, "2 general and 29 style actions are registered");
        // The two general actions weigh 5 and 1 and so take draws 0 to 5; the 29 style actions
        // take one each, 35 in all. Action 2 belongs to draw 4 + 2 = 6 and action 30 to draw 34,
        // the last one.
        bool weights = actions.TotalWeight() == 5 + 1 + 29;
        for (unsigned i = 2; i < actions.GetNumActions(); ++i)
            weights = weights && actions.RowForDraw(static_cast<int>(4 + i)) == static_cast<int>(i);
        Check(weights, "each style action has weight 1");
        Check(actions.GetName(2) == L"List_StyleSetsList" && actions.GetName(30) == L"Choice_Bottom_Style",
              "from List_StyleSetsList to Choice_Bottom_Style");
        int ticks = 0;
        for (; ticks < 3000 && tester.GetDialog(); ++ticks) {
            tester.Tick();
            // Asked again after the tick, which may itself have ended the dialog; waiting any
            // longer would serve nothing.
            if (!tester.GetDialog())
                break;
            Settle(1);
        }
        std::printf("TICKS %d\n", ticks);
        // A run stopped by the limit of 3000 ticks still has its dialog and fails here, as does a
        // dialog ended by anything but OK.
        Check(tester.GetDialog() == nullptr && dlg->GetReturnCode() == wxID_OK,
              "the tester ran without fault until it ended the dialog");
    });
    MenuCommand(frame, ID_FORMAT_STYLES);
    Check(steps.m_bDone, "the styles dialog ran under the tester");
    zApp()->SetNoUserInteraction(true);
}
#else
// The menu has no item to click, so the command is sent to the frame itself. This tests that the
// dialog, and the change handler behind its disabled controls, both respect the closed edit gate.
void Reader(CFrameWindow* frame)
{
    Check(zIsEditGateClosed(), "the reader's edit gate is closed");
    Check(!frame->GetMenuBar() || !frame->GetMenuBar()->FindItem(ID_FORMAT_STYLES), "the reader has no Format > Styles");
    zApp()->SetNoUserInteraction(false);
    // Presses OK in any dialog other than the structure dialog, which here means the notice of the
    // refusal. It lives outside the steps so that they can read its count.
    CAnswerer answerer([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_OK)); });
    CInsideModal<CDlgDTD> steps([&answerer](CDlgDTD* dlg) {
        CStyles* page = StylesPage(dlg);
        if (!Check(page && !dlg->MayEdit(), "the posted command opens the styles mode read-only"))
            return;
        dlg->Move(0, 0);
        Settle(20);
        wxListCtrl* styles = page->GetStylesList();
        ClickRow(styles, RowOf(styles, "    LemmaSign"));
        Check(page->GetSelectedRow() >= 0, "a row can be selected");
        auto* bold = wxDynamicCast(page->FindWindow(CStyles::ID_BOLD), wxChoice);
        Check(!bold->IsEnabled() && !page->FindWindow(CStyles::ID_COLOURF)->IsEnabled() &&
                  !page->FindWindow(CStyles::ID_EDIT_STYLESETS)->IsEnabled(),
              "the style controls are disabled");
        zcStyle* style = HeadwordStyle(g_pDoc->GetStyleSet(0));
        // The -5 only stands in when there is no style; the check below tests the pointer as well
        // and fails in that case.
        const int before = style ? style->nB : -5;
        // SetSelection also works on a disabled choice but sends no event, so the event a user's
        // choice would cause is built by hand below.
        bold->SetSelection(3);
        wxCommandEvent forced(wxEVT_CHOICE, CStyles::ID_BOLD);
        forced.SetEventObject(bold);
        forced.SetInt(3);
        forced.SetString("Invert");
        // Handing the event straight to the handler passes by the disabled state of the control.
        // Only the refusal in the code behind it can keep the style unchanged.
        bold->GetEventHandler()->ProcessEvent(forced);
        SettleUntil([&] { return answerer.m_nSeen >= 1; }, 600);
        Settle(20);
        Check(style && style->nB == before, "a forced change is refused");
        Check(answerer.m_nSeen >= 1, "and the refusal is told");
        ClickWindow(dlg->FindWindow(wxID_OK));
    });
    wxCommandEvent stylesCommand(wxEVT_MENU, ID_FORMAT_STYLES);
    // Returns only after the modal dialog has been closed by the steps, so m_bDone is final in the
    // next line.
    frame->ProcessWindowEvent(stylesCommand);
    Check(steps.m_bDone, "the styles dialog was shown");
    zApp()->SetNoUserInteraction(true);
    Check(!g_pDoc->IsDirty(), "the reader's document stays clean");
}
#endif

class CStylesApp : public CScenarioApp
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        const std::string scenario = Env("ZD_STYLES_SCENARIO");
        // The helpers and scenarios use the document and its DTD without testing them, so nothing
        // may run when this check fails.
        if (!Check(frame && g_pDoc && g_pDoc->GetDTD(), "the document is open"))
            return;
#ifdef ZD_READER
        // The reader has a single scenario and runs it whatever name was given. In the editor a
        // name that fits none of the three runs no steps, and only the last line is printed.
        Reader(frame);
#else
        if (scenario == "edit")
            Edit(frame);
        else if (scenario == "saved")
            Saved(frame);
        else if (scenario == "tester")
            Tester(frame);
#endif
        // Printed last, so that a run which broke off can be told from one that finished, even if
        // all its earlier checks passed.
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CStylesApp)
