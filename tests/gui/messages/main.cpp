// Window checks of the message box, the popup and command menus, run on a (virtual) display:
// questions are answered through the real dialogs with simulated clicks and keys, a message box
// raised on a worker thread reaches the GUI thread and the log, the popup shows, is refilled,
// closes and opens its download link with the desktop's opener, and a menu built from command
// nodes dispatches to the named method.
#include "Shared/menus/menus_ui.h"
#include "Shared/messages/dontshowagain.h"
#include "Shared/messages/dontshowagain_ui.h"
#include "Shared/messages/messagebox.h"
#include "Shared/messages/messagebox_ui.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/text/windowtext_ui.h"
#include "dialogdriver.h"
#include "Shared/updatecheck/updatecheck.h"

#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/checkprogram_ui.h"
#include "tests/gui/common/pump_ui.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace zdgui;

// Searches only the last 50 log lines for a plain substring, so a check has to ask soon after the
// action it tests. A matching line left by an earlier check would count as well.
bool Logged(const std::string& text)
{
    return zcLog::GetRecentLines(50).find(text) != std::string::npos;
}


// Real questions through the real dialog: each button gives its own answer, the default button
// answers Enter, Escape and the close box refuse.
void CheckQuestionsAreAnswered()
{
    // Boxes must really appear here. With interaction switched off, zMessageBox can answer by
    // default without showing anything, as CheckMessageBoxFromWorker relies on.
    zApp()->SetNoUserInteraction(false);
    const long yesNoCancel = wxYES_NO | wxCANCEL | wxICON_QUESTION;
    const struct
    {
        long style;
        std::function<void(wxDialog*)> act;
        int answer;
        // Written the way DialogDriver::Notify records a showing: each button label in brackets,
        // in child order, with "*" after the default one. "[Yes][No*]" means two buttons with No
        // as the default.
        const char* buttons;
        const char* what;
    } cases[] = {
        {yesNoCancel, [](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_YES)); }, wxYES, "[Yes*][No][Cancel]",
         "Yes/No/Cancel: clicking Yes answers Yes"},
        {yesNoCancel, [](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_NO)); }, wxNO, "[Yes*][No][Cancel]",
         "clicking No answers No"},
        {yesNoCancel, [](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_CANCEL)); }, wxCANCEL, "[Yes*][No][Cancel]",
         "clicking Cancel answers Cancel"},
        {yesNoCancel, [](wxDialog* d) { PressKey(d, WXK_ESCAPE); }, wxCANCEL, "[Yes*][No][Cancel]",
         "Escape answers Cancel"},
        {wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, [](wxDialog* d) { PressKey(d, WXK_RETURN); }, wxNO,
         "[Yes][No*]", "Yes/No with No the default: Enter answers No"},
        {wxYES_NO | wxICON_WARNING, [](wxDialog* d) { PressKey(d, WXK_ESCAPE); }, wxNO, "[Yes*][No]",
         "Escape on a Yes/No question answers No"},
        {wxYES_NO | wxICON_WARNING, [](wxDialog* d) { d->Close(); }, wxNO, "[Yes*][No]",
         "the close box on a Yes/No question answers No"},
        {wxOK | wxCANCEL | wxCANCEL_DEFAULT, [](wxDialog* d) { PressKey(d, WXK_RETURN); }, wxCANCEL, "[OK][Cancel*]",
         "OK/Cancel with Cancel the default: Enter answers Cancel"},
        {wxOK | wxCANCEL, [](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_OK)); }, wxOK, "[OK*][Cancel]",
         "clicking OK answers OK"},
        {wxOK | wxICON_INFORMATION, [](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_OK)); }, wxOK, "[OK*]",
         "a notice has one OK button"},
    };
    for (const auto& c : cases)
    {
        // The driver has to exist before the question is asked, because zMessageBox does not
        // return until the box is answered and only the driver's timer can act meanwhile. A new
        // driver for each case starts with empty records, and its destructor stops the timer
        // before the next case.
        DialogDriver driver(c.act);
        const int answer = zMessageBox("Save the changes to the dictionary?", "Question", c.style);
        Check(answer == c.answer, c.what);
        // Exactly one showing is expected, so a box that came up twice fails even if its answer
        // was right. The size test also guards the index when no box was seen.
        Check(driver.m_aSeen.size() == 1 && driver.m_aSeen[0] == c.buttons,
              (std::string("  with the buttons ") + c.buttons + ", seen: " +
               (driver.m_aSeen.empty() ? std::string("none") : driver.m_aSeen[0].ToStdString()))
                  .c_str());
    }
}

// Boxes back to back: a box that opens as soon as the one before it closed (same title, same
// buttons, same place) and a box opened on top of one still up are each seen and answered as
// their own box, and the box below is answered once it is back on top, not seen a second time.
void CheckBoxesBackToBack()
{
    zApp()->SetNoUserInteraction(false);
    // Looks at the message rather than the title, since the boxes in this check all share the
    // title "Question". Buttons are skipped so that their labels cannot match.
    auto says = [](wxDialog* d, const char* text) {
        for (wxWindow* child : d->GetChildren())
            if (!wxDynamicCast(child, wxButton) && child->GetLabel().Contains(text))
                return true;
        return false;
    };
    {
        // The answer depends on the text: Yes for the box that says "first", No for any other. If
        // the second box were taken for the first, or answered by a leftover click, the pair of
        // answers would differ from Yes and No.
        DialogDriver driver([&](wxDialog* d) { ClickWindow(ButtonOf(d, says(d, "first") ? wxID_YES : wxID_NO)); });
        const int first = zMessageBox("Keep the first change?", "Question", wxYES_NO | wxICON_QUESTION);
        const int second = zMessageBox("Keep the second change?", "Question", wxYES_NO | wxICON_QUESTION);
        Check(first == wxYES && second == wxNO, "two boxes in a row get their own answers");
        Check(driver.m_aTexts.size() == 2 && driver.m_aTexts[0].Contains("first") &&
                  driver.m_aTexts.back().Contains("second"),
              "  and both are seen, in order (seen " + std::to_string(driver.m_aTexts.size()) + ")");
    }
    {
        int inner = 0;
        bool asked = false;
        // The outer box is acted on at least twice. The first act only queues the inner box. The
        // driver then sees a new showing, restarts its tick count and clicks OK in the inner box.
        // Once the outer box is on top again the count restarts once more, and the act finds inner
        // == wxOK and clicks Yes.
        DialogDriver driver([&](wxDialog* d) {
            if (says(d, "inner"))
                ClickWindow(ButtonOf(d, wxID_OK));
            else if (!asked) {
                asked = true;  // the outer box asks its inner one from its own loop
                // Queued instead of called directly, because a direct call would block inside the
                // driver's act. Its m_bActing flag would stay set while the inner box waited, so
                // no act could run to answer that box. The reference to inner stays valid because
                // the outer box is not answered before inner is set.
                wxTheApp->CallAfter([&inner] { inner = zMessageBox("The inner notice", "Question", wxOK); });
            } else if (inner == wxOK)
                ClickWindow(ButtonOf(d, wxID_YES));
        });
        const int outer = zMessageBox("The outer question?", "Question", wxYES_NO | wxICON_QUESTION);
        Check(inner == wxOK && outer == wxYES, "a box over a box still up is answered, then the one below");
        // The size of 2 is what shows that the outer box was not recorded again when it came back
        // on top. The order is outer first, as it was on screen before the inner one was asked
        // for.
        Check(driver.m_aTexts.size() == 2 && driver.m_aTexts[0].Contains("outer") &&
                  driver.m_aTexts.back().Contains("inner"),
              "  and each is seen once (seen " + std::to_string(driver.m_aTexts.size()) + ")");
    }
}

// The remembered question: the check box with Yes stores the key and the next call shows nothing;
// the check box with No stores nothing.
void CheckDontShowAgain()
{
    zApp()->SetNoUserInteraction(false);
    zcProperties props;
    // The key starts as "0", so the first two questions below are really shown.
    props.AddProperty(zTYPE_BOOL, L"/UserInterface", L"DontShowFullscreenWarning", L"0");
    // Builds an act for DialogDriver that ticks the check box and then clicks the given button.
    // The button is clicked only once the tick has arrived. If the click on the check box is lost,
    // the dialog stays up and the driver's next retry starts over.
    auto tickAnd = [](wxWindowID button) {
        return [button](wxDialog* d) {
            auto* box = wxDynamicCast(d->FindWindow(CMessageBoxDontShowAgain::ID_DONT_SHOW_AGAIN), wxCheckBox);
            // The test for an unticked box matters on a retry, where a second click would clear
            // the mark again. The offset of 8 aims near the left edge of the control instead of
            // the middle of its label.
            if (box && !box->GetValue())
                ClickWindow(box, 8);
            // Lets the simulated click be processed before the value is read. Without it, GetValue
            // could still report the old state.
            wxYield();
            if (box && box->GetValue())
                ClickWindow(d->FindWindow(button));
        };
    };
    // No is the default button in each question asked here. The flag changes what a No returns:
    // with true the caller gets wxCANCEL, as the first block checks.
    auto ask = [&](bool noIsCancel) {
        return zMessageBoxDontShowAgain(&props, L"/UserInterface", L"DontShowFullscreenWarning", "Full screen?",
                                        "Question", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, nullptr, noIsCancel);
    };
    {
        DialogDriver driver(tickAnd(wxID_NO));
        Check(ask(true) == wxCANCEL, "don't show again: No with no-is-cancel answers Cancel");
        Check(driver.m_aSeen.size() == 1 && driver.m_aSeen[0] == "[Yes][No*]",
              "  the box has Yes and No, No the default");
        Check(!props.GetBool(L"/UserInterface", L"DontShowFullscreenWarning", false),
              "  and the ticked check box stored nothing");
    }
    {
        // This block must come after the one with No, which expects the key to be unset, and
        // before the last one, which relies on the key stored here.
        DialogDriver driver(tickAnd(wxID_YES));
        Check(ask(false) == wxYES, "don't show again: Yes with the check box answers Yes");
        Check(props.GetBool(L"/UserInterface", L"DontShowFullscreenWarning", false), "  and stores the key");
    }
    {
        // The driver would click No if a box did appear, so an answer of Yes can only come from
        // the stored key.
        DialogDriver driver([](wxDialog* d) { ClickWindow(d->FindWindow(wxID_NO)); });
        Check(ask(false) == wxYES, "with the key set the question counts as Yes");
        Check(driver.m_aSeen.empty(), "  without showing a box");
    }
}

// The new-version page's download link, clicked in the popup, goes to the desktop's opener (a
// stand-in on PATH that writes down what it was given).
void CheckPopupLinkOpensTheBrowser()
{
    const wxString folder = wxFileName::CreateTempFileName("zdopener");
    // CreateTempFileName creates a file to reserve the name. It has to go before a directory can
    // take the same name.
    wxRemoveFile(folder);
    wxFileName::Mkdir(folder);
    const std::string record = (folder + "/opened.txt").ToStdString();
    {
        // The inner scope closes the stream, so the script is completely written before it can be
        // run. The script appends its first argument as one line to the record file.
        std::ofstream opener((folder + "/xdg-open").ToStdString());
        opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record << "'\n";
    }
    std::filesystem::permissions((folder + "/xdg-open").ToStdString(), std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder.ToStdString() + ":" + oldPath).c_str(), 1);
    zSetAppLinkHandler({});  // the program's own handler

    const std::string page =
        zBuildNewVersionPage(L"Zedra", L"1.0", L"2.0", L"https://downloads.example.org/zedra-2.0.tar.gz");
    zShowPopupHTML(nullptr, "New version", zFromUTF8(page), 20, 20, 500, 300);
    wxHtmlWindow* html = nullptr;
    for (wxWindow* child : g_pPopup ? g_pPopup->GetChildren() : wxWindowList())
        if (!html)
            html = wxDynamicCast(child, wxHtmlWindow);
    // Walks the cell tree depth first, each cell before its siblings, and returns the first leaf
    // that has a link. A container can also answer GetLink on behalf of a cell inside it, so only
    // a cell without children counts. An empty branch passes a null cell, which skips the loop and
    // gives null.
    std::function<wxHtmlCell*(wxHtmlCell*)> findLink = [&](wxHtmlCell* cell) -> wxHtmlCell* {
        for (; cell; cell = cell->GetNext())
        {
            if (cell->GetLink() && !cell->GetFirstChild())
                return cell;
            if (wxHtmlCell* inner = findLink(cell->GetFirstChild()))
                return inner;
        }
        return nullptr;
    };
    wxHtmlCell* linkCell = html ? findLink(html->GetInternalRepresentation()) : nullptr;
    Check(linkCell != nullptr, "the new-version page shows its download link");
    std::string opened;
    if (linkCell)
    {
        // The screen position worked out next is only useful once the window is on screen, so this
        // has to come before the coordinates are read.
        zdgui::SettleUntil([] { return g_pPopup && g_pPopup->IsShownOnScreen(); }, 200);
        const wxPoint at = linkCell->GetAbsPos();
        // The cell's position is measured from the start of the page, so it is corrected for
        // scrolling first and then turned into screen coordinates. A cell at (10, 40) of 100 x 20
        // has its middle at (60, 50), and with the page scrolled down by 30 pixels that is (60,
        // 20) in the window.
        const wxPoint onScreen = html->ClientToScreen(
            html->CalcScrolledPosition(wxPoint(at.x + linkCell->GetWidth() / 2, at.y + linkCell->GetHeight() / 2)));
        wxUIActionSimulator sim;
        sim.MouseMove(onScreen);
        wxYield();
        sim.MouseClick();
        // The opener runs detached: wait for its record (bounded).
        zdgui::SettleUntil(
            [&] {
                // The file is opened anew on each attempt, since it does not exist until the
                // script has run. A failed open leaves the string empty and the wait goes on.
                std::ifstream in(record);
                std::getline(in, opened);
                return !opened.empty();
            },
            500);
    }
    // Without a link cell nothing is clicked and the string stays empty, so this check fails too
    // instead of being skipped.
    Check(opened == "https://downloads.example.org/zedra-2.0.tar.gz",
          ("clicking it opens the address with the desktop's opener, got: " + opened).c_str());
    zClosePopup();
    setenv("PATH", oldPath.c_str(), 1);
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

// Follows one message box call from a worker thread. The worker gets its answer without waiting,
// the call itself is queued, and it runs when the GUI thread handles its pending events. The
// checks before and after ProcessPendingEvents tell these two stages apart.
void CheckMessageBoxFromWorker()
{
    zApp()->SetNoUserInteraction(true);
    // Visible warnings are quiet without user interaction; this probe listens all the same to see
    // on which thread the message box call runs.
    zSetVisibleWarningsQuiet(false);
    std::vector<bool> warningOnGUIThread;
    zSetVisibleWarningHandler([&](const std::wstring& text) {
        if (text.find(L"MSG:WARNING:from the worker") != std::wstring::npos)
            warningOnGUIThread.push_back(zcThreads::IsMainThread());
    });

    int answer = 0;
    std::thread worker([&] { answer = zMessageBox("from the worker", "", wxICON_WARNING); });
    // The GUI thread handles no events while it waits here, so a worker that waited for the GUI
    // thread would hang the program. The join also makes it correct to read answer afterwards
    // without a lock.
    worker.join();
    Check(answer == wxOK, "a worker gets the default answer at once");
    Check(!Logged("MSG:WARNING:from the worker"), "nothing is done on the worker itself");

    // Runs the queued call on this thread. The order matters: the check above needs the log still
    // without the message, the one below needs it there.
    wxTheApp->ProcessPendingEvents();
    Check(Logged("MSG:WARNING:from the worker"), "the message is logged once the GUI thread ran it");
    Check(warningOnGUIThread.size() == 1 && warningOnGUIThread[0],
          "the message box call ran on the GUI thread");
    // The handler refers to a local vector, so it must be removed before this function returns.
    zSetVisibleWarningHandler({});
    zApp()->SetNoUserInteraction(false);
}

// Examines message dialogs that are built but never shown, so no driver is needed: their children,
// size and title are already there after construction.
void CheckMessageDialogLayout()
{
    zcMessageBox shortBox("Short", "Caption", wxICON_INFORMATION | wxOK, nullptr);
    // Has the text of shortBox and the style of longBox. Compared with longBox it differs only in
    // the length of the message, so a greater height there can only come from wrapping.
    zcMessageBox plainBox("Short", "Caption", 0, nullptr);
    wxString longText;
    // Sixty times 15 characters gives a message of 900 characters, far too wide for one line of
    // 600 pixels.
    for (int i = 0; i < 60; ++i)
        longText += "wrapping words ";
    zcMessageBox longBox(longText, "Caption", 0, nullptr);
    int bitmaps = 0;
    for (wxWindow* child : shortBox.GetChildren())
        bitmaps += wxDynamicCast(child, wxStaticBitmap) != nullptr;
    Check(bitmaps == 1, "the information style shows an icon");
    bitmaps = 0;
    for (wxWindow* child : longBox.GetChildren())
        bitmaps += wxDynamicCast(child, wxStaticBitmap) != nullptr;
    Check(bitmaps == 0, "style 0 shows no icon");
    Check(longBox.GetSize().y > plainBox.GetSize().y, "a long message wraps and the dialog grows");
    // The limit is looser than the wrap width, to leave room for the margins and frame around the
    // text.
    Check(longBox.GetSize().x < 800, "the message wraps at 600 pixels");
    Check(shortBox.GetTitle() == "Caption", "the caption is the title");
}

/// The message as the box's label shows it (its wrapped lines joined again).
wxString ShownMessage(wxWindow* box)
{
    for (wxWindow* child : box->GetChildren())
        if (auto* text = wxDynamicCast(child, wxStaticText)) {
            // GetLabelText gives the label without its mnemonic marks, so a label stored as
            // "AT&&T" reads "AT&T". Wrapping puts line breaks where the message had spaces, and
            // they are turned back so that the result can be compared with the original.
            wxString shown = text->GetLabelText();
            shown.Replace("\n", " ");
            return shown;
        }
    return wxString();
}

/// An "&" in a message is a character of it ("AT&T" from an AI reply, a search text), not a
/// mnemonic mark that vanishes.
void CheckMessageTextIsLiteral()
{
    wxString longText;
    for (int i = 0; i < 40; ++i)
        longText += "R&D words ";
    // Drops the space after the last word, leaving 399 of the 400 characters.
    longText.Trim();
    // The three texts cover a single "&" inside a word, a doubled one that must stay doubled next
    // to one between spaces, and a message long enough to wrap.
    for (const wxString& message : {wxString("AT&T"), wxString("\"Q&&A & more\" was not found."), longText}) {
        zcMessageBox box(message, "Caption", wxICON_INFORMATION | wxOK, nullptr);
        CMessageBoxDontShowAgain again(message, "Caption", wxICON_QUESTION | wxYES_NO, nullptr, true);
        Check(ShownMessage(&box) == message, "the message box shows \"" + message.Left(24).ToStdString() + "\" as it is");
        Check(ShownMessage(&again) == message,
              "the don't-show-again box shows \"" + message.Left(24).ToStdString() + "\" as it is");
    }
}

// Takes the popup through its life: created, reused for a second page, closed by its button, made
// again beside a parent, closed by zClosePopup and finally destroyed directly. After each ending
// both global pointers must be null, because the next page decides by them whether to reuse a
// window.
void CheckPopup()
{
    std::vector<std::wstring> links;
    zSetAppLinkHandler([&](const std::wstring& link) {
        links.push_back(link);
        return true;
    });

    zShowPopupHTML(nullptr, "First", L"<p>one</p>", -1, -1, -1, -1);
    zcPopup* first = g_pPopup;
    Check(first && first->IsShown(), "the popup shows");
    Check(first && first->GetTitle() == "First", "with its title");
    Check(first && first->GetSize() == wxSize(400, 300), "400 x 300 without a parent");
    const wxPoint place = first ? first->GetPosition() : wxPoint();

    // Asks for another place and size on purpose. An open popup takes only the new title and page,
    // so the requested values must have no effect.
    zShowPopupHTML(nullptr, "Second", L"<p>two</p>", 50, 60, 100, 100);
    Check(g_pPopup == first, "a second page reuses the popup");
    Check(first && first->GetTitle() == "Second", "and replaces the title");
    Check(first && first->GetPosition() == place && first->GetSize() == wxSize(400, 300),
          "the popup keeps its place and size");

    Check(zHandleInternalLink(nullptr, "zedra://openlink:https://example.org/"),
          "links go to the application's link handler");
    Check(!zHandleInternalLink(nullptr, ""), "an empty link is not handled");
    // Still one entry, so the empty link was turned down before it reached the handler.
    Check(links.size() == 1, "the handler saw one link");

    // The close button closes the frame and forgets it.
    wxCommandEvent click(wxEVT_BUTTON, zcPopup::ID_CLOSE_BUTTON);
    if (wxWindow* button = first ? first->FindWindow(zcPopup::ID_CLOSE_BUTTON) : nullptr)
    {
        click.SetEventObject(button);
        // The click is delivered to the button without the pointer. Button events are command
        // events, which travel up from the button to its parent windows, so the popup can handle
        // it.
        button->ProcessWindowEvent(click);
    }
    Check(g_pPopup == nullptr && g_pPopupHtml == nullptr, "the close button closes the popup");
    Check(Logged("zcPopup::OnButtonClose"), "the close button is logged");

    wxFrame parent(nullptr, wxID_ANY, "Parent", wxPoint(100, 80), wxSize(600, 500));
    parent.Show();
    zShowPopupHTML(&parent, "Third", L"<p>three</p>");
    Check(g_pPopup != nullptr && g_pPopupHtml != nullptr, "a new page after closing makes a new popup");
    // Compared with the size the parent really has, since the display may not grant the requested
    // one. For 600 x 500 the popup is 300 x 250.
    Check(g_pPopup && g_pPopup->GetSize() == wxSize(parent.GetSize().x / 2, parent.GetSize().y / 2),
          "half the parent's size beside a parent");
    zClosePopup();
    Check(g_pPopup == nullptr && g_pPopupHtml == nullptr, "zClosePopup forgets the popup");
    zClosePopup();  // nothing left to close

    // A popup that goes with its parent leaves no stale pointers behind.
    zShowPopupHTML(&parent, "Fourth", L"<p>four</p>");
    // Goes through neither the close button nor zClosePopup, so the pointers can only be cleared
    // by the destruction itself.
    delete g_pPopup;
    Check(g_pPopup == nullptr && g_pPopupHtml == nullptr, "a destroyed popup clears both pointers");
    // The handler writes to the local list of links and must not outlive it.
    zSetAppLinkHandler({});
}

// An interface that notes each call made to it, so that menu checks can compare what was
// dispatched. The two lists grow together: the same index in both means the same call. The
// registered functions hold a pointer to this object, so it has to stay in place and must not be
// copied.
struct Recorder : zcInterfaceLambda
{
    std::vector<std::string> calls;
    std::vector<std::wstring> firstArgs;
    Recorder()
    {
        for (const char* m : {"Sort", "Wrap", "Deep"})
            AddFunction(m, [this, m](const std::vector<zcVariant>& args) {
                calls.push_back(m);
                // A call without arguments is noted as an empty string, which keeps the two lists
                // the same length.
                firstArgs.push_back(args.empty() ? L"" : args[0].GetString());
            });
    }
};

// Searches the menu and its submenus depth first and returns the first item whose label matches
// exactly, or null. An item's own label is tested before its submenu is entered, so "Deep" is
// found inside "More ..." without naming the path.
wxMenuItem* FindByLabel(wxMenu* menu, const wxString& label)
{
    for (wxMenuItem* item : menu->GetMenuItems())
    {
        if (item->GetItemLabel() == label)
            return item;
        if (item->GetSubMenu())
            if (wxMenuItem* found = FindByLabel(item->GetSubMenu(), label))
                return found;
    }
    return nullptr;
}

// Builds a menu from command nodes and then sends the menu events its items would send. An event
// goes to the frame, passes the helper pushed in front of it, and ends in the Recorder or in the
// callback, where the result is counted.
void CheckCommandMenus(const wxString& pngPath)
{
    Recorder target;
    int callbackRuns = 0;

    zsCommandNode sort(L"Sort", &target, "Sort", {L"ascending"});
    sort.SetIcon(pngPath.ToStdWstring());
    zsCommandNode wrap(L"Wrap", &target, "Wrap");
    wrap.SetChecked(true);
    wrap.SetIcon(pngPath.ToStdWstring());
    // Uses the same method as the first node with another argument, so the two can be told apart
    // only by what is linked to each item's identifier.
    zsCommandNode missingIcon(L"Sort again", &target, "Sort", {L"descending"});
    missingIcon.SetIcon(L"/nonexistent/none.png");
    zsCommandNode deep(L"Deep", &target, "Deep");
    deep.m_aVariantArgs = {zcVariant(3)};
    zsCommandNode callback;
    callback.m_sLabel = L"Callback";
    callback.m_pfnCallback = [&] { ++callbackRuns; };
    zsCommandNode more;
    more.m_sLabel = L"More";
    more.m_aChildren = {deep, callback};

    wxFrame frame(nullptr, wxID_ANY, "Menus");
    zcMenuHelper helper;
    // Puts the helper in front of the frame's own event handling. The helper is declared after the
    // frame and is destroyed before it, so it has to be taken out again at the end of this
    // function.
    frame.PushEventHandler(&helper);
    wxMenu menu;
    zCreateCommandMenuItems2(&menu, {sort, zsCommandNode(), wrap, missingIcon, more}, &helper);
    // An empty list must add nothing, which the count of 5 below includes. The two children of
    // "More" are not counted either, as they belong to the submenu.
    zCreateCommandMenuItems2(&menu, {}, &helper);

    Check(menu.GetMenuItemCount() == 5, "one entry per node, none for an empty list");
    Check(menu.FindItemByPosition(1)->IsSeparator(), "an empty node is a separator");
    wxMenuItem* sortItem = FindByLabel(&menu, "Sort");
    wxMenuItem* againItem = FindByLabel(&menu, "Sort again");
    // A checked node shows its state in the label as well as in the check mark, so the plain label
    // "Wrap" would not be found.
    wxMenuItem* wrapItem = FindByLabel(&menu, wxString(L"[\u2714 ON] Wrap"));
    wxMenuItem* moreItem = FindByLabel(&menu, "More ...");
    Check(sortItem && sortItem->GetBitmap().IsOk(), "the icon file becomes the item's image");
    Check(againItem && !againItem->GetBitmap().IsOk(), "a missing icon leaves the item without one");
    Check(Logged("WARNING: Image file not found: /nonexistent/none.png"), "and is logged");
    Check(wrapItem && wrapItem->IsCheckable() && wrapItem->IsChecked(), "a checked node is a checked item");
    wxMenu* moreMenu = moreItem ? moreItem->GetSubMenu() : nullptr;
    Check(moreMenu && moreMenu->GetTitle() == "More" && FindByLabel(moreMenu, "Deep") &&
              FindByLabel(moreMenu, "Callback"),
          "a node with children is a submenu titled with its label");
    // With a shared identifier the later link would replace the earlier one, as
    // CheckDispatcherEvents shows, and both items would run with "descending".
    Check(sortItem && againItem && sortItem->GetId() != againItem->GetId(),
          "items with the same method get their own identifiers");

    for (wxMenuItem* item : {sortItem, againItem, FindByLabel(&menu, "Deep"), FindByLabel(&menu, "Callback")})
    {
        // A missing item is passed over here and shows up below, as a missing call or callback
        // run.
        if (!item)
            continue;
        wxCommandEvent event(wxEVT_MENU, item->GetId());
        // ProcessWindowEvent starts at the top of the handlers pushed onto the window. Calling
        // ProcessEvent on the frame itself would go past the helper.
        frame.ProcessWindowEvent(event);
    }
    // Four items are chosen but three calls are expected, since the callback node names no
    // interface.
    Check(target.calls == std::vector<std::string>({"Sort", "Sort", "Deep"}),
          "chosen items call the named method of the named interface");
    Check(target.firstArgs == std::vector<std::wstring>({L"ascending", L"descending", L"3"}),
          "with the node's arguments");
    Check(callbackRuns == 1, "a callback node runs its callback");

    wxMenu* sub = zCreateCommandSubmenu(&menu, "Titled", {sort}, &helper);
    Check(sub && sub->GetTitle() == "Titled" && FindByLabel(&menu, "Titled"),
          "a command submenu is appended under its title");
    // Unlinks the helper without deleting it, which is right for an object on the stack.
    frame.RemoveEventHandler(&helper);
}

// Tests the dispatcher without a menu, using bare event handlers. The first part looks at which
// identifiers it handles and which it passes on, the second at what remains of its binding to a
// window once it is gone.
void CheckDispatcherEvents()
{
    Recorder target;
    zcMenuHelper helper;
    helper.LinkIDToInterfaceCall(&target, nullptr, 1, "Sort", {L"a"});
    helper.LinkIDToInterfaceCall(&target, nullptr, 1, "Sort", {L"b"});  // linked again: one call
    helper.LinkIDToInterfaceCall(nullptr, nullptr, 2, "Sort", {});
    helper.LinkIDToCheckBox(&target, nullptr, 3, "Wrap", {zcVariant(L"x")});

    int reachedNext = 0;
    wxEvtHandler next;
    next.Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++reachedNext; });
    helper.SetNextHandler(&next);
    // Identifier 1 has a target and stops at the helper. Identifier 2 is linked without a target
    // and 9 is not linked at all, so both go on to the next handler, which makes reachedNext 2.
    for (int id : {1, 2, 9})
    {
        wxCommandEvent event(wxEVT_MENU, id);
        helper.ProcessEvent(event);
    }
    wxCommandEvent box(wxEVT_CHECKBOX, 3);
    // The event's integer is the state of the check box. It is passed ahead of the node's own
    // argument, so the first argument is "true" and "x" comes after it.
    box.SetInt(1);
    helper.ProcessEvent(box);
    // The next handler is declared later and so destroyed first. Cutting the link keeps the helper
    // from holding a pointer to it.
    helper.SetNextHandler(nullptr);
    Check(target.calls == std::vector<std::string>({"Sort", "Wrap"}), "bound identifiers dispatch once");
    Check(target.firstArgs == std::vector<std::wstring>({L"b", L"true"}),
          "the latest entry runs; a check box passes its state first");
    Check(reachedNext == 2, "identifiers without an entry or target reach the next handler");

    Recorder other;
    wxEvtHandler window;
    {
        // Lives only in this inner scope. One event is dispatched while it exists, and the later
        // one must find neither a handler nor a second call to count.
        zcMenuHelper bound;
        bound.LinkIDToInterfaceCall(&other, &window, 40, "Deep", {});
        wxCommandEvent event(wxEVT_MENU, 40);
        window.ProcessEvent(event);
    }
    wxCommandEvent late(wxEVT_MENU, 40);
    Check(!window.ProcessEvent(late) && other.calls.size() == 1,
          "a window's events stop reaching a destroyed dispatcher");
}

// Checks the store of numbered bitmaps and the functions that add menu items with images. The
// exact numbers hold only if nothing has been stored before this check runs.
void CheckBitmapsAndItems(const wxString& pngPath)
{
    const int first = zAddBitmapFromFile(pngPath);
    const int refused = zAddBitmapFromFile("picture.bmp");
    const int second = zAddBitmapFromPath(pngPath.ToStdWstring());
    // The refused file and the next stored image both give 2, so a refusal returns a number
    // without using it up. Its result alone does not tell that nothing was stored.
    Check(first == 1 && refused == 2 && second == 2, "numbers count only stored PNG images");
    Check(!zGetBitmapByIndex(0).IsOk(), "number 0 is the null bitmap");
    Check(zGetBitmapByIndex(1).IsOk() && zGetBitmapByIndex(2).IsOk(), "stored images come back");

    wxMenu menu;
    // The part before "/mac/" is expected as the label here. The bitmap-object form further down
    // leaves such a text whole.
    wxMenuItem* item = zAppendMenuItem(&menu, 900, L"Options/mac/Preferences", L"help", pngPath.ToStdWstring());
    Check(item && item->GetItemLabel() == "Options" && item->GetBitmap().IsOk(),
          "zAppendMenuItem keeps this platform's label and loads the image");
    wxMenuItem* noImage = zAppendMenuItem(&menu, 901, L"Plain", L"", L"/nonexistent.png");
    Check(noImage && !noImage->GetBitmap().IsOk(), "a missing image is left out");
    wxMenuItem* byPath = zAppendMenuItemWithBitmap(&menu, 902, "Check", "", pngPath, wxITEM_CHECK, "");
    Check(byPath && byPath->IsCheckable(), "an item of the given kind");
    wxMenuItem* object = zAppendMenuItemWithBitmapObject(&menu, 903, "A/mac/B", zGetBitmapByIndex(1));
    Check(object && object->GetItemLabel() == "A/mac/B", "the bitmap-object form uses the label as given");
}

// Covers the scrolling helper, reading direction and default window sizes. The list needs a frame
// that is really shown, because the number of rows on screen is known only after layout.
void CheckWindowTextHelpers()
{
    wxFrame frame(nullptr, wxID_ANY, "List", wxDefaultPosition, wxSize(300, 300));
    // The frame owns the list and deletes it, so there is no delete here.
    auto* list = new wxListCtrl(&frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    list->InsertColumn(0, "Entry");
    for (int i = 0; i < 200; ++i)
        list->InsertItem(i, wxString::Format("entry %d", i));
    frame.Show();
    wxTheApp->Yield();
    const long perPage = list->GetCountPerPage();
    // More than three rows means that item 2 is on screen from the start, which the next check
    // depends on.
    Check(perPage > 3 && perPage < 150, "the list shows part of its items");

    zEnsureListItemVisible(list, 2);
    Check(list->GetTopItem() == 0, "an item already on screen does not scroll the list");
    zEnsureListItemVisible(list, 120);
    wxTheApp->Yield();
    // Item 120 with two items above it puts 120 - 2 = 118 at the top.
    Check(list->GetTopItem() == 118, "a far item ends up near the top with two items above it");
    // Valid indexes run from 0 to 199, so one call goes past the end and the other before the
    // start.
    zEnsureListItemVisible(list, 500);
    zEnsureListItemVisible(list, -1);
    Check(list->GetTopItem() == 118, "an index outside the list changes nothing");

    zSetWindowRTLReading(list, true);
    Check(list->GetLayoutDirection() == wxLayout_RightToLeft, "right-to-left reading is set");
    zSetWindowRTLReading(list, false);
    Check(list->GetLayoutDirection() == wxLayout_LeftToRight, "and cleared");
    zSetLayoutRTL(&frame, true);
    Check(frame.GetLayoutDirection() == wxLayout_RightToLeft, "a window can be laid out right to left");
    // There is no result to compare: a null window only has to be accepted without a crash.
    zSetWindowRTLReading(nullptr, true);

    const int screenY = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
    const int screenX = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    Check(zDefaultWindowHeight(0.5, 10) == static_cast<int>(screenY * 0.5), "a fraction of the screen height");
    Check(zDefaultWindowHeight(0.01, 5000) == 5000, "or the minimum when that is larger");
    // The height is cut to a whole number before the factor is applied, and the expected value has
    // to do the same. On a screen 767 high, half is 383, and 383 * 1.2 gives 459. Without the
    // first cut, 383.5 * 1.2 would give 460.
    Check(zDefaultWindowWidth(0.5, 10, 1.2) == std::min(static_cast<int>(static_cast<int>(screenY * 0.5) * 1.2),
                                                        static_cast<int>(screenX * 0.95)),
          "the width follows the aspect factor");
    // The factor of 10 makes the width exceed the limit. On a 1024 x 768 screen it would be 691 *
    // 10 = 6910, and the result is 972.
    Check(zDefaultWindowWidth(0.9, 10, 10.0) == static_cast<int>(screenX * 0.95),
          "but stays within 95% of the screen width");
}

// Runs the whole set of checks from OnInit, one after the other on the GUI thread. Each modal box
// brings its own event loop, so the checks do not need the application's main loop.
class CheckApp : public wxApp
{
public:
    bool OnInit() override
    {
        // Comes before the checks, because the worker check asks IsMainThread which thread a
        // message box call ran on.
        zcThreads::SetMainThread();
        wxInitAllImageHandlers();
        zInstallMessageBoxWindows();
        // These texts must agree with the button lists expected in CheckQuestionsAreAnswered and
        // CheckDontShowAgain, such as "[Yes*][No][Cancel]".
        for (const auto& [key, text] : {std::pair<const char*, const wchar_t*>{"BUTTON_YES", L"Yes"},
                                        {"BUTTON_NO", L"No"},
                                        {"DIALOG_OK", L"OK"},
                                        {"DIALOG_CANCEL", L"Cancel"}})
            g_LocEngine.SetLocString(key, text);

        const wxString png = wxFileName::CreateTempFileName("zdmenu") + ".png";
        // The image handlers must already be registered for the PNG to be written. What the
        // picture shows does not matter; the menu and bitmap checks only test that it loads.
        wxImage(16, 16).SaveFile(png, wxBITMAP_TYPE_PNG);

        CheckQuestionsAreAnswered();
        CheckBoxesBackToBack();
        CheckDontShowAgain();
        CheckMessageBoxFromWorker();
        CheckMessageDialogLayout();
        CheckMessageTextIsLiteral();
        CheckPopup();
        CheckPopupLinkOpensTheBrowser();
        CheckCommandMenus(png);
        CheckDispatcherEvents();
        CheckWindowTextHelpers();
        CheckBitmapsAndItems(png);

        // The file can go only now, as the last check still loads it.
        wxRemoveFile(png);
        zSetMessageBoxPresenter(nullptr);
        return false;  // done: no main loop
    }
    int OnExit() override { return 0; }
};
} // namespace

ZD_CHECK_PROGRAM(CheckApp)
