// The shared waits of the window checks, in a small window of their own: a wait whose condition
// never comes true fails naming the condition and what the display showed and leaves a
// screenshot; a row click returns only once the row is selected, also when the list selects it
// late or took the first click only to focus; the modal dialogs (the desktop's file chooser,
// which is not among the toolkit's windows, too) and menus are known while they are open.
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

#include "quendle/base/log.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/checkprogram_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"

namespace
{
using namespace zdgui;

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

/// Runs `act` once after `ms`, from the event loop.
void Later(int ms, std::function<void()> act)
{
    auto* timer = new wxTimer;
    timer->Bind(wxEVT_TIMER, [timer, act](wxTimerEvent&) {
        act();
        // Deleting the timer here would destroy the handler that is still running along with it;
        // the queued call deletes it after the event has been handled.
        wxTheApp->CallAfter([timer] { delete timer; });
    });
    timer->StartOnce(ms);
}

void CheckFailingWait(wxFrame* frame)
{
    // Written first so that the report has a known log line to quote, which is looked for below.
    moLog("waits: the line before the wait");
    std::vector<std::string> failed;
    bool held = true;
    {
        // The failure is expected, so it is collected instead; the block ends the catching before
        // the checks below, whose own failures must count.
        CCatchFailures caught;
        held = WaitUntil([] { return false; }, "the flag that is never set", 20);
        failed = caught.m_aFailed;
    }
    Check(!held && failed.size() == 1, "a wait that never comes true fails once");
    const std::string report = failed.empty() ? "" : failed[0];
    std::fprintf(stderr, "INFO: the report: %s\n", report.c_str());
    Check(Has(report, "waited for the flag that is never set"), "the failure names what it waited for");
    Check(Has(report, "top window wxFrame \"Waits\""), "the failure names the top window and its title");
    Check(Has(report, "focus on "), "the failure names the focused control");
    Check(Has(report, "waits: the line before the wait"), "the failure quotes the last log lines");
    const std::string folder = Env("ZD_GUI_FAILURE_SHOTS");
    // The screenshot is checked only when the environment names a folder for it.
    if (!folder.empty()) {
        const size_t at = report.find("; screenshot ");
        // The marker "; screenshot " is 13 characters long, so the path is everything after it to
        // the end of the report. Without the marker the path stays empty and the check fails.
        const std::string shot = at == std::string::npos ? "" : report.substr(at + 13);
        Check(!shot.empty() && wxFileName::FileExists(wxString::FromUTF8(shot)) && wxFileName::GetSize(wxString::FromUTF8(shot)) > 0,
              "the failure saves a screenshot of the display beside the check's output");
    }
    bool flag = false;
    Later(150, [&] { flag = true; });
    // The count is compared as well, so a wait that returns true but reported a failure on the way
    // is noticed.
    const int before = Failures();
    Check(WaitUntil([&] { return flag; }, "the flag set by a timer") && flag && Failures() == before,
          "a wait that comes true returns true without a failure");
    (void)frame;
}

// A wait for work that shows its progress: work that goes on for far more rounds than the bound
// is waited for to its end; work whose progress stops fails as a plain wait does.
void CheckProgressingWait()
{
    // Only `progress` advances `looks`. Dividing by 3 lets the value stand still for up to three
    // looks (3, 4 and 5 all give 1), far below the bound of 20, while the 1000 looks needed to
    // finish are far above it.
    int looks = 0;
    const auto progress = [&]() -> uint64_t { return uint64_t(++looks / 3); };
    bool held = false;
    std::vector<std::string> failed;
    {
        CCatchFailures caught;
        held = WaitUntilProgressing([&] { return looks >= 1000; }, progress, "the long work", 20);
        failed = caught.m_aFailed;
    }
    Check(held && failed.empty() && looks >= 1000,
          "work that goes on past the bound is waited for to its end (" + std::to_string(looks) + " looks)");

    // Here the progress climbs from 1 to 30 and then stays there while the condition is never
    // true, hence the "stayed at 30" expected in the report.
    looks = 0;
    {
        CCatchFailures caught;
        held = WaitUntilProgressing([] { return false; }, [&]() -> uint64_t { return looks < 30 ? uint64_t(++looks) : 30; },
                                    "the stalled work", 20);
        failed = caught.m_aFailed;
    }
    const std::string report = failed.empty() ? "" : failed[0];
    Check(!held && failed.size() == 1 && Has(report, "waited for the stalled work (its progress stayed at 30)"),
          "work whose progress stops fails once, naming it and where it stopped: " + report);
}

void CheckRowClicks(wxFrame* frame)
{
    auto* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 200), wxLC_REPORT | wxLC_SINGLE_SEL);
    list->InsertColumn(0, "Row");
    for (int i = 0; i < 6; ++i)
        list->InsertItem(i, wxString::Format("row %d", i));
    frame->GetSizer()->Add(list, 1, wxEXPAND);
    frame->Layout();
    Settle(20);

    // The list as a busy program's: the first click only focuses it, the next is answered a while
    // later (the selection is made from a timer).
    int clicks = 0;
    // The mouse events go to the list's inner windows, so the handlers are bound to those. They
    // don't call Skip(), which keeps the list's own handling from selecting the row at once.
    for (wxWindow* part : list->GetChildren()) {
        part->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent&) {
            ++clicks;
            if (clicks == 1)
                return;
            // The first click does nothing and the second selects row 4 after 300 ms. Exactly two
            // clicks are expected, so ClickRow must click again after the first but not while the
            // late selection is still on its way.
            Later(300, [list] { list->SetItemState(4, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED); });
        });
        part->Bind(wxEVT_LEFT_UP, [](wxMouseEvent&) {});
    }
    const bool clicked = ClickRow(list, 4);
    Check(clicked && list->GetItemState(4, wxLIST_STATE_SELECTED), "a row click returns once the row is selected, when the list selects it late");
    Check(clicks == 2, "a click the list took only for the focus is given again (" + std::to_string(clicks) + " clicks)");

    // A disabled list takes no click: the row never gets selected.
    list->Disable();
    std::vector<std::string> failed;
    bool clickedAnyway = true;
    {
        CCatchFailures caught;
        // Row 4 is still selected from the part above, and the failure has to name it.
        clickedAnyway = ClickRow(list, 2, 40);
        failed = caught.m_aFailed;
    }
    Check(!clickedAnyway && !list->GetItemState(2, wxLIST_STATE_SELECTED), "a row that never gets selected makes the click fail");
    const std::string report = failed.empty() ? "" : failed[0];
    Check(failed.size() == 1 && Has(report, "waited for row 2 of wxListCtrl") && Has(report, "the selected row is 4"),
          "the failure names the row and the row that is selected instead: " + report);
    // The bound handlers refer to the local `clicks`, so the list must be gone before this
    // function returns.
    list->Destroy();
}

// A type of its own for each dialog lets the steps in CheckModals tell the two apart.
class COuter : public wxDialog
{
public:
    COuter() : wxDialog(nullptr, wxID_ANY, "Outer") {}
};
class CInner : public wxDialog
{
public:
    CInner() : wxDialog(nullptr, wxID_ANY, "Inner") {}
};

void CheckModals()
{
    Check(TopModalDialog() == nullptr, "no modal dialog is known before one opens");
    const size_t shownBefore = ModalDialogsShown();
    COuter outer;
    CInner inner;
    wxFileDialog chooser(nullptr, "Pick a file", wxGetHomeDir(), "", "*", wxFD_OPEN);
    bool chooserListed = true;
    // The driver has to exist before outer.ShowModal(), which blocks until the last step ends it.
    // The dialogs open as outer, inner, chooser and close in reverse, so each type but the
    // chooser's has two steps: one to open the next dialog, one to end its own.
    CStepDriver steps({
        On<COuter>([&](COuter* d) {
            // Queued because ShowModal returns only when the inner dialog closes; called directly,
            // it would keep this step from finishing and the later ones from their turn.
            d->CallAfter([&] { inner.ShowModal(); });
            return true;
        }),
        On<CInner>([&](CInner* d) {
            Check(TopModalDialog() == d, "the dialog opened over another is the top one");
            d->CallAfter([&] { chooser.ShowModal(); });
            return true;
        }),
        [&] {
            wxDialog* shown = ShownFileChooser();
            if (!shown)
                return false;
            // Only printed further down, not checked: either answer is accepted.
            chooserListed = wxTopLevelWindows.Find(shown) != nullptr;
            Check(shown == &chooser && TopModalDialog() == &chooser, "the desktop's file chooser is the top dialog while it is open");
            chooser.EndModal(wxID_CANCEL);
            return true;
        },
        On<CInner>([&](CInner* d) {
            d->EndModal(wxID_OK);
            return true;
        }),
        On<COuter>([&](COuter* d) {
            d->EndModal(wxID_OK);
            return true;
        }),
    });
    outer.ShowModal();
    // The last step ends the outer dialog before it returns true, so the driver may need a few
    // more rounds to count as finished.
    SettleUntil([&] { return steps.Finished(); }, 200);
    Check(steps.Finished(), "the dialogs were answered in the order they came on top");
    std::fprintf(stderr, "INFO: the chooser is %samong the toolkit's top-level windows\n", chooserListed ? "" : "not ");
    // The three are the outer dialog, the inner one and the chooser.
    Check(TopModalDialog() == nullptr && ModalDialogsShown() == shownBefore + 3,
          "every modal dialog was counted (" + std::to_string(ModalDialogsShown() - shownBefore) + ") and none is open after they closed");

    std::vector<std::string> failed;
    wxDialog* none = nullptr;
    {
        CCatchFailures caught;
        none = WaitFileChooser("Nothing to open", 20);
        failed = caught.m_aFailed;
    }
    Check(none == nullptr && failed.size() == 1 && Has(failed[0], "waited for the file chooser \"Nothing to open\" on top and shown"),
          "a chooser that does not come fails naming its title");
}

void CheckMenusAndStatus(wxFrame* frame)
{
    Check(!MenuOpen(), "no menu is open at first");
    wxMenu menu;
    menu.Append(wxID_ANY, "First");
    menu.Append(wxID_ANY, "Second");
    bool openWhileActing = false;
    // PopupMenu blocks while the menu is open, so it is queued to let the action return first.
    const bool opened = WithContextMenu([&] { frame->CallAfter([&] { frame->PopupMenu(&menu); }); },
                                        [&](wxMenu* m) { openWhileActing = m == &menu && MenuOpen(); }, "of the test window");
    Check(opened && openWhileActing, "a popup menu is known to be open while it is on screen");
    Check(WaitMenusClosed() && !MenuOpen(), "the menu is known to be closed after it closed");

    frame->CreateStatusBar();
    Later(150, [frame] { frame->SetStatusText("Saved 3 entries"); });
    Check(WaitStatusText(frame, "3 entries"), "a status text set later is waited for");
    std::vector<std::string> failed;
    bool shown = true;
    {
        CCatchFailures caught;
        // The bar still holds the text from the wait before, which the failure must quote.
        shown = WaitStatusText(frame, "Never shown", 0, 20);
        failed = caught.m_aFailed;
    }
    Check(!shown && failed.size() == 1 && Has(failed[0], "(it shows \"Saved 3 entries\")"),
          "a status text that does not come fails saying what the bar shows");
}

class CWaitsApp : public wxApp
{
public:
    bool OnInit() override
    {
        CMenuWatch watch;
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Waits", wxDefaultPosition, wxSize(400, 320));
        // CheckRowClicks adds its list to this sizer.
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame->Show();
        // The checks need the frame on the display: the clicks are aimed at its list and the first
        // report must name it as the top window.
        SettleUntil([frame] { return frame->IsShownOnScreen(); });
        CheckFailingWait(frame);
        CheckProgressingWait();
        CheckRowClicks(frame);
        CheckModals();
        CheckMenusAndStatus(frame);
        frame->Destroy();
        // All checks have run by now, each pumping events itself, so returning false keeps the
        // main loop from starting.
        return false;
    }
};
}  // namespace

ZD_CHECK_PROGRAM(CWaitsApp)
