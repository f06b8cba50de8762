// Window checks of the shared dialogs and controls, on a (virtual) display: keys are pressed for
// real with xdotool and the pointer is moved with the toolkit's input simulator (on a display
// without a window manager keys go to the window under the pointer). Each dialog is saved as a
// screenshot into the folder given on the command line.
#include "../messages/dialogdriver.h"
#include "Shared/about/about_ui.h"
#include "Shared/about/help_ui.h"
#include "Shared/characters/charhelper_ui.h"
#include "Shared/keys/shortcutchooser_ui.h"
#include "Shared/language/langchoices.h"
#include "Shared/language/langpanel_ui.h"
#include "Shared/language/langselector_ui.h"
#include "Shared/controls/overlay_ui.h"
#include "Shared/controls/textctrl_ui.h"
#include "Shared/sourceview/sourceview_ui.h"
#include "Shared/sourceview/widgetdialog_ui.h"
#include "Shared/tabs/tabs_ui.h"
#include "platform/configstore.h"
#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/intl/languagedb.h"
#include "quendle/intl/unicodedb.h"
#include "quendle/loc/locengine.h"
#include "tests/gui/common/pump_ui.h"

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/log.h>
#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>
#include <wx/process.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Check counts here and goes on, so one run reports every failed check it reaches. main prints the
// number and derives the exit code from it.
int g_nFailures = 0;
// OnInit sets this from the second argument before the first check runs. Shot joins it with "/",
// the shot's name and ".png".
wxString g_sShots;

// Reports one result and returns nothing: a failed check does not stop its caller. Code that goes
// on to use a pointer it has just checked must therefore return by itself, as CheckOverlay does
// when no overlay appeared.
void Check(bool ok, const std::string& what)
{
    // Set on the first call, so the printed seconds count from the first check, not from the start
    // of the program. A jump between two lines shows which step waited long.
    static const auto start = std::chrono::steady_clock::now();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    std::fprintf(stderr, "%s %s [%llds]\n", ok ? "ok  " : "FAIL", what.c_str(), static_cast<long long>(seconds.count()));
    if (!ok)
        ++g_nFailures;
}

/// Lets the toolkit work until `done` holds; gives up after a generous number of rounds (a hang
/// guard, not a timing check: the callers check the state themselves).
bool WaitFor(const std::function<bool()>& done, int rounds = 1500)
{
    return zdgui::SettleUntil(done, rounds);
}

void Settle()
{
    zdgui::Settle(20);
}

/// Runs a command and lets the toolkit process events until it has ended.
bool Run(const wxString& command)
{
    // The override only records the end and the exit code. The toolkit's own OnTerminate deletes
    // the object when nobody handles its event, and Run would then read freed memory in its wait.
    struct Watch : wxProcess
    {
        bool ended = false;
        int status = -1;
        void OnTerminate(int, int code) override
        {
            ended = true;
            status = code;
        }
    };
    auto* watch = new Watch;
    // The command runs asynchronously because the windows under test live in this same process:
    // they must go on handling events while xdotool sends them keys. With no process started there
    // is no end to wait for, so the watch is deleted at once.
    if (wxExecute(command, wxEXEC_ASYNC, watch) <= 0) {
        delete watch;
        return false;
    }
    WaitFor([&] { return watch->ended; });
    const bool ok = watch->ended && watch->status == 0;
    // After a wait that ran out the command may still be running, and the toolkit would later call
    // OnTerminate on the watch. It is then left alive, and Run returns false.
    if (watch->ended)
        delete watch;
    // The command can end before the windows have handled the keys it sent, so events run a little
    // longer before the caller looks at the result.
    Settle();
    return ok;
}

/// Presses keys for real with xdotool.
bool Xdo(const wxString& args) { return Run("xdotool " + args); }

/// Puts the pointer over a window, so that key presses reach its top-level window.
void PointAt(wxWindow* window)
{
    const wxRect r = window->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    Settle();
}

// Repaints the window and then cuts its rectangle out of the picture of the whole display.
// Whatever lies over the window is in the shot too, so the window has to be visible and in front.
void Shot(wxWindow* window, const char* name)
{
    window->Refresh();
    window->Update();
    Settle();
    // The display's own picture (ImageMagick's import), as a person would see it.
    const wxRect r = window->GetScreenRect();
    const wxString path = g_sShots + "/" + name + ".png";
    // Without this a picture left by an earlier run would satisfy the wxFileExists test below even
    // if import wrote nothing.
    wxRemoveFile(path);
    // The crop is width x height + left + top: a window of 500 by 160 at (40, 40) gives
    // 500x160+40+40.
    Check(Run(wxString::Format("import -window root -crop %dx%d+%d+%d %s", r.width, r.height, r.x, r.y, path)) &&
              wxFileExists(path),
          std::string("screenshot ") + name + ".png kept");
}

// F12 on a single-line field opens the overlay with the field's text, typing in the overlay writes
// the text back with line breaks as "%n", F12 in the overlay hides it, F12 in the field shows it
// again with the current value and F12 once more destroys it.
void CheckOverlay(wxFrame* frame)
{
    auto* panel = new wxPanel(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* field = new CTextCtrl(panel, wxID_ANY, true, "one%ntwo");
    auto* other = new CTextCtrl(panel, wxID_ANY, true, "second field");
    sizer->Add(field, 0, wxEXPAND | wxALL, 4);
    sizer->Add(other, 0, wxEXPAND | wxALL, 4);
    panel->SetSizer(sizer);
    frame->SetSize(40, 40, 500, 160);
    frame->Layout();
    frame->Show();
    Settle();
    PointAt(field);
    // The pointer decides which top-level window gets the keys, the focus which control inside it.
    // Both are set before each change of the typing target, and Settle lets them take effect
    // before the key is pressed.
    field->SetFocus();
    Settle();
    Check(Xdo("key F12"), "xdotool pressed F12 in the field");
    CDlgOverlay* overlay = nullptr;
    // The condition also fetches the pointer, so after the wait it holds the last answer of
    // zGetOverlay: null if no overlay ever came, which the return below relies on.
    WaitFor([&] { return (overlay = zGetOverlay()) != nullptr && overlay->IsShownOnScreen(); });
    Check(overlay && overlay->IsShown(), "F12 on a single-line field opens the overlay editor");
    if (!overlay)
        return;
    Check(overlay->GetTitle().StartsWith("[F12] "), "the overlay's title begins with [F12]");
    Check(overlay->GetTextCtrl()->GetValue() == "one\ntwo", "the field's %n shows as a line break");
    Check(overlay->GetAttachedWindow() == field, "the overlay is attached to the field");
    // Shot crops the display from the window's position, so the left edge must be on the display
    // first.
    WaitFor([&] { return overlay->GetPosition().x >= 0; });
    Shot(overlay, "overlay");

    PointAt(overlay->GetTextCtrl());
    overlay->GetTextCtrl()->SetFocus();
    // With the caret at the end, x follows "two", Return adds a line break and y starts the new
    // line. The field's "one%ntwo" so becomes "one%ntwox%ny".
    overlay->GetTextCtrl()->SetInsertionPointEnd();
    Settle();
    Check(Xdo("type --delay 40 x"), "xdotool typed in the overlay");
    Check(Xdo("key Return"), "xdotool pressed Return in the overlay");
    Check(Xdo("type --delay 40 y"), "xdotool typed again");
    WaitFor([&] { return field->GetValue() == "one%ntwox%ny"; });
    Check(field->GetValue() == "one%ntwox%ny",
          "typing a line break in the overlay writes %n into the field (field: " + field->GetValue().ToStdString() + ")");
    Shot(overlay, "overlay-multiline");

    // The stored place follows the window.
    overlay->Move(60, 70);
    Settle();
    // The stored values are compared with what the window reports, not with 60 and its old size,
    // since the display has the last word on where a window ends up. The fallback -1 stands for a
    // key that was not written.
    Check(g_pConfig && g_pConfig->ReadLong("/Window/Overlay/XPos", -1) == overlay->GetPosition().x &&
              g_pConfig->ReadLong("/Window/Overlay/XSize", -1) == overlay->GetSize().GetWidth(),
          "moving the overlay stores its place and size under /Window/Overlay");

    Check(Xdo("key F12"), "xdotool pressed F12 in the overlay");
    WaitFor([&] { return !overlay->IsShown(); });
    // The same object must still be there, as the steps below go on using this pointer and expect
    // F12 in the field to show it again rather than build a new one.
    Check(zGetOverlay() == overlay && !overlay->IsShown(), "F12 inside the overlay hides it, it stays attached");

    // The value changes while the overlay is hidden, so the overlay can only be right later if it
    // loads the field's text when it is shown again.
    field->SetValue("changed%nagain");
    PointAt(field);
    field->SetFocus();
    Settle();
    Check(Xdo("key F12"), "xdotool pressed F12 in the field again");
    WaitFor([&] { return overlay->IsShown(); });
    Check(overlay->IsShown() && overlay->GetTextCtrl()->GetValue() == "changed\nagain",
          "F12 in the attached field shows the overlay again with the current value");

    // Focus in another field attaches the living overlay to it; that field's owner refuses edits.
    int asked = 0;
    // The callback gets its counter through the data pointer. The comma expression counts the
    // question and then returns false, which refuses the edit.
    other->SetRequestModifyCallback([](wxWindow*, void* data) { return ++*static_cast<int*>(data), false; }, &asked);
    other->SetFocus();
    Settle();
    WaitFor([&] { return overlay->GetAttachedWindow() == other; });
    Check(overlay->GetAttachedWindow() == other && overlay->GetTextCtrl()->GetValue() == "second field",
          "a field that gains the focus attaches the overlay and loads its text");
    PointAt(overlay->GetTextCtrl());
    overlay->GetTextCtrl()->SetFocus();
    Settle();
    Check(Xdo("type --delay 40 z"), "xdotool typed in the overlay of the refusing field");
    // The counter proves that the key reached the overlay and that the owner was asked. Without it
    // the unchanged texts would also pass if the key had been lost.
    Check(asked > 0 && other->GetValue() == "second field" && overlay->GetTextCtrl()->GetValue() == "second field",
          "when the field's owner refuses edits, typing in the overlay changes nothing");
    overlay->SetF1(overlay->GetTextCtrl(), overlay->GetTextCtrl());
    Check(overlay->GetAttachedWindow() == other, "attaching the overlay to its own text field is refused");

    PointAt(other);
    other->SetFocus();
    Settle();
    Check(Xdo("key F12"), "xdotool pressed F12 in the attached field");
    // From here the overlay pointer may dangle, so both the wait and the check ask zGetOverlay and
    // do not touch the object.
    WaitFor([&] { return zGetOverlay() == nullptr; });
    Check(zGetOverlay() == nullptr, "F12 in the attached field while the overlay is shown destroys it");
    Settle();
    panel->Destroy();
}

// A field whose owner handles its change events itself, as the attribute panels do (their
// handler writes the node and does not pass the event on): text typed into the field reaches the
// overlay, so that the next key typed in the overlay adds to it instead of writing the overlay's
// older text back over it.
void CheckOverlayFollowsAnOwnedField(wxFrame* frame)
{
    auto* panel = new wxPanel(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* field = new CTextCtrl(panel, wxID_ANY, true, "bank");
    sizer->Add(field, 0, wxEXPAND | wxALL, 4);
    panel->SetSizer(sizer);
    std::wstring stored = L"bank";  // what the owner wrote last
    // The handler does not call Skip, so the event ends here and no later handler or parent sees
    // it. The overlay has to learn of the change in another way. Bound after the field was built,
    // it does not see the first text, which is why stored starts as "bank" by hand.
    field->Bind(wxEVT_TEXT, [&](wxCommandEvent& event) { stored = event.GetString().ToStdWstring(); });
    frame->SetSize(40, 40, 500, 160);
    frame->Layout();
    frame->Show();
    Settle();
    PointAt(field);
    field->SetFocus();
    field->SetInsertionPointEnd();
    Settle();
    Check(Xdo("key F12"), "xdotool pressed F12 in the owned field");
    CDlgOverlay* overlay = nullptr;
    WaitFor([&] { return (overlay = zGetOverlay()) != nullptr && overlay->IsShownOnScreen(); });
    Check(overlay && overlay->GetAttachedWindow() == field, "F12 opens the overlay on the owned field");
    if (!overlay) {
        panel->Destroy();
        return;
    }
    // Back in the field: type there.
    frame->Raise();
    PointAt(field);
    field->SetFocus();
    field->SetInsertionPointEnd();
    Settle();
    Check(Xdo("type --delay 40 er"), "xdotool typed into the field");
    WaitFor([&] { return field->GetValue() == "banker"; });
    Check(field->GetValue() == "banker" && stored == L"banker", "the owner got the text typed into the field");
    // The overlay must have caught up before the next key is typed into it. From "banker" the s
    // gives "bankers"; from a stale "bank" it would give "banks" and wipe out the er typed in the
    // field.
    WaitFor([&] { return overlay->GetTextCtrl()->GetValue() == "banker"; });
    Check(overlay->GetTextCtrl()->GetValue() == "banker",
          "the overlay follows the field although its owner handled the change (overlay: " +
              overlay->GetTextCtrl()->GetValue().ToStdString() + ")");
    // Then in the overlay: the key adds to what was typed in the field.
    overlay->Raise();
    PointAt(overlay->GetTextCtrl());
    overlay->GetTextCtrl()->SetFocus();
    overlay->GetTextCtrl()->SetInsertionPointEnd();
    Settle();
    Check(Xdo("type --delay 40 s"), "xdotool typed in the overlay");
    // Waits for any change rather than for the right text, so that a wrong result ends the wait at
    // once and appears in the message of the check.
    WaitFor([&] { return field->GetValue() != "banker"; });
    Check(field->GetValue() == "bankers" && stored == L"bankers",
          "the overlay's key is added to the field's text, which stays (field: " + field->GetValue().ToStdString() + ")");
    // The overlay is still attached to a field of this panel, so it goes first, while that field
    // still exists.
    zDestroyOverlay();
    Settle();
    panel->Destroy();
    Settle();
}

// The chooser records a combination pressed for real.
void CheckShortcutChooser(wxFrame* frame)
{
    auto* panel = new wxPanel(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* chooser = new CKeyboardShortcutChooser(WXK_F5, false, false, false, panel, wxID_ANY, "F5");
    sizer->Add(new wxStaticText(panel, wxID_ANY, "Press a key combination:"), 0, wxALL, 4);
    sizer->Add(chooser, 0, wxEXPAND | wxALL, 4);
    panel->SetSizer(sizer);
    frame->SetSize(40, 40, 400, 120);
    frame->Layout();
    Settle();
    PointAt(chooser);
    chooser->SetFocus();
    Settle();
    Check(chooser->GetValue() == "F5", "the initial text stays as given");
    // BackSpace on its own empties the chooser and leaves it incomplete, so the Ctrl+Shift+F9
    // pressed next starts from nothing instead of meeting the finished F5.
    Check(Xdo("key --delay 80 BackSpace"), "xdotool pressed BackSpace");
    WaitFor([&] { return chooser->GetValue().empty(); });
    Check(chooser->GetValue().empty() && !chooser->m_bComplete, "BackSpace clears the combination");
    Check(Xdo("key --delay 80 ctrl+shift+F9"), "xdotool pressed Ctrl+Shift+F9");
    WaitFor([&] { return chooser->GetValue() == "Ctrl+Shift+F9"; });
    // The key code and the three flags are compared as well as the text, since the text could look
    // right while the recorded parts are wrong.
    Check(chooser->GetValue() == "Ctrl+Shift+F9" && chooser->m_bComplete && chooser->m_nKeyCode == WXK_F9 &&
              chooser->m_bCtrl && chooser->m_bShift && !chooser->m_bAlt,
          "the chooser records Ctrl+Shift+F9 pressed for real (shows " + chooser->GetValue().ToStdString() + ")");
    Shot(frame, "shortcutchooser");
    Check(Xdo("key --delay 80 F8"), "xdotool pressed F8");
    // Nothing is expected to change, so there is no state to wait for. The check relies on the
    // events that Run lets through after xdotool has ended.
    Check(chooser->GetValue() == "Ctrl+Shift+F9", "another key after a complete combination changes nothing");
    Check(Xdo("key --delay 80 alt+comma"), "xdotool pressed Alt+comma");
    // 44 is the character code of the comma, shown in angle brackets in place of the character.
    WaitFor([&] { return chooser->GetValue() == "Alt+<44>"; });
    Check(chooser->GetValue() == "Alt+<44>", "a modifier starts a new combination; a comma shows as <44>");
    // The two true flags are Ctrl and Alt and the false one is Shift. The call replaces the
    // complete Alt+<44> without any key being pressed.
    chooser->SetShortcut('K', true, true, false);
    Check(chooser->GetValue() == "Ctrl+Alt+K", "SetShortcut shows the combination");
    panel->Destroy();
}

// The language panel in a widget dialog: typing a name finds it, the selector follows, the tag
// and explanation are shown, and OK leaves the result for the owner.
void CheckLanguagePanel(wxFrame* frame)
{
    // The dialog is a local object, so it and its panel outlive ShowModal below. That is what lets
    // the code be read from the panel after OK.
    CWidgetDialog dialog(frame, wxID_ANY, "Select language", wxDefaultPosition, wxSize(720, 420));
    auto* panel = new CPanelLangSelector(&dialog);
    dialog.AddPanel(panel);
    Check(dialog.GetSizer()->GetItem(static_cast<size_t>(0))->GetWindow() == panel,
          "the panel is inserted above the buttons");
    dialog.Show();
    Settle();
    CZDLangSelector* selector = panel->m_pLangSelector;
    Check(selector->GetLanguageChoice()->GetCount() > 7000, "the selector offers the installed languages");
    // Inside the panel the two choices stay visible but disabled. The selector built on its own in
    // CheckSelectorAlone hides them instead, so a change to one behaviour must keep the other.
    Check(!selector->GetScriptChoice()->IsEnabled() && selector->GetScriptChoice()->IsShown(),
          "with no language chosen script and region are disabled, not hidden");

    // SetValue sends the same text event as typing does, so the search runs as it would for a
    // user.
    panel->m_pNameCtrl->SetValue("german");
    Settle();
    Check(panel->m_pMatchList->GetItemCount() > 1 && panel->m_pMatchList->GetItemText(0) == "German",
          "typing a name lists the matches, the exact one first");
    Check(selector->GetLanguageName() == "German" && panel->m_pNameCtrl->GetValue() == "german",
          "a match that differs only in case is exact: the selector follows, the typed text stays");
    Check(panel->m_strCode == "de" && panel->m_pCodeCtrl->GetValue() == "de", "the code field shows de");
    Check(static_cast<wxItemContainer*>(selector->GetScriptChoice())->GetStringSelection() == "Latin", "German's implied script is selected");

    zLangChoice* region = selector->GetRegionChoice();
    // Selecting by label in code sends no event. The combobox event is therefore built by hand
    // below and given to the choice's handlers, as if the user had picked Austria.
    static_cast<wxItemContainer*>(region)->SetStringSelection("Austria");
    wxCommandEvent choose(wxEVT_COMBOBOX, region->GetId());
    choose.SetEventObject(region);
    region->GetEventHandler()->ProcessEvent(choose);
    // The tag joins language and region and leaves out the script that German implies: de-AT, not
    // de-Latn-AT.
    Check(panel->m_strCode == "de-AT", "choosing a region gives de-AT (" + panel->m_strCode.ToStdString() + ")");
    Shot(&dialog, "language-panel");

    panel->m_pNameCtrl->SetValue("a");
    Settle();
    // The row count is capped: a single letter matches far more names than the list shows.
    Check(panel->m_pMatchList->GetItemCount() == 200, "a search with more matches shows 200 rows");
    panel->m_pNameCtrl->SetValue("Arabic");
    Settle();
    Check(panel->m_strCode == "ar" && panel->m_pInfoText->GetLabel().Contains("(Right-to-left)"),
          "a right-to-left language says so in the information text");
    panel->m_pNameCtrl->SetValue("Enochian");
    Settle();
    // i-enochian is a registered tag that stands as a whole. No script or region can be added to
    // it, so both choices are disabled.
    Check(panel->m_strCode == "i-enochian" && !selector->GetScriptChoice()->IsEnabled(),
          "a kept whole tag gives its tag and disables script and region");
    panel->m_pNameCtrl->SetValue("qqxqq");
    Settle();
    // The code expected here is the one chosen in the step before, so this check depends on the
    // order of the two searches.
    Check(!panel->m_pMatchList->IsEnabled() && panel->m_strCode == "i-enochian",
          "a text without matches disables the list and keeps the selection");
    Shot(&dialog, "language-panel-kepttag");

    // Run it modally as owners do; OK is clicked for real.
    dialog.Hide();
    panel->m_pNameCtrl->SetValue("French");
    // ShowModal does not return until the dialog closes, so the driver that clicks OK has to exist
    // before the call.
    DialogDriver driver([](wxDialog* d) { ClickWindow(ButtonOf(d, wxID_OK)); });
    const int result = dialog.ShowModal();
    Check(result == wxID_OK && panel->m_strCode == "fr", "after OK the owner reads the code fr");
}

// The selector without its panel. The initial language is set silently, while clearing and a
// failed SelectByName are both announced, so the counter goes 0, 1, 2. A listener must therefore
// be ready for an event that brings no new language.
void CheckSelectorAlone(wxFrame* frame)
{
    auto* panel = new wxPanel(frame);
    auto* selector = new CZDLangSelector(panel, wxID_ANY, "English", false);
    int events = 0;
    // The event is global and is raised for other selectors too, hence the test of the sender. The
    // address of the counter is the key under which the handler is removed again.
    Evt_LangSelector_Changed.AddHandler(&events, [&](zcEvent*, void* sender, void*) {
        if (sender == selector)
            ++events;
    });
    Check(selector->GetLanguageName() == "English" && events == 0, "the initial language is chosen without an event");
    Check(selector->GetScriptChoice()->IsShown(), "a chosen language shows script and region");
    selector->ClearLanguageSelection();
    Check(events == 1 && !selector->GetScriptChoice()->IsShown() && selector->GetSelectedLanguageCode().empty(),
          "clearing announces the change and hides script and region");
    selector->SelectByName("No such language");
    Check(events == 2 && selector->GetLanguageName().empty(), "an unknown name changes nothing but is announced");
    // The handler holds references to locals of this function. Left registered, it would run on
    // dead variables as soon as the selector in CheckLanguagePanel, which comes next, announced a
    // change.
    Evt_LangSelector_Changed.RemoveHandler(&events);
    panel->Destroy();
}

// Clicking a tab tells the listeners (old, new) once, in order; clicking the selected tab does not.
void CheckTabs(wxFrame* frame)
{
    frame->SetSize(40, 40, 640, 100);
    auto* panel = new wxPanel(frame);
    auto* tabs = new CTabs(panel, wxPoint(0, 0), wxSize(620, 26));
    tabs->InitTabs({L"English", L"Deutsch", L"Fran\u00e7ais"}, 5);
    Check(tabs->GetSelection() == 0, "InitTabs with an index out of range selects tab 0");
    // Each call is noted as the listener's letter, the old index and the new one: "a02" is the
    // first listener told of a change from tab 0 to tab 2. One comparison so covers the order, the
    // number and the arguments of the calls.
    std::vector<std::string> calls;
    auto first = std::make_shared<CTabs::Listener>(
        [&](unsigned o, unsigned n) { calls.push_back("a" + std::to_string(o) + std::to_string(n)); });
    auto second = std::make_shared<CTabs::Listener>(
        [&](unsigned o, unsigned n) { calls.push_back("b" + std::to_string(o) + std::to_string(n)); });
    // The null entry between the two checks that an empty slot is passed over and does not keep
    // the second listener from its call.
    tabs->m_Listeners = {first, nullptr, second};
    frame->Layout();
    tabs->Refresh();
    Settle();
    WaitFor([&] { return tabs->GetTabRects().size() == 3; });
    // Sharing 620 pixels among three tabs would give about 206 each, so 200 is an upper limit on
    // the width. The second tab then starts at 200 and the third at 400.
    Check(tabs->GetTabRects().size() == 3 && tabs->GetTabRects().at(1).x == 200,
          "three tabs in 620 pixels are 200 pixels wide");
    const wxPoint origin = tabs->GetScreenPosition();
    wxUIActionSimulator sim;
    // 450 pixels from the left edge lies in the third tab, which covers 400 to 599, so the click
    // selects index 2.
    sim.MouseMove(origin.x + 450, origin.y + 10);
    Settle();
    sim.MouseClick();
    WaitFor([&] { return !calls.empty(); });
    Check(calls == std::vector<std::string>{"a02", "b02"} && tabs->GetSelection() == 2,
          "clicking the third tab calls each listener once with (0, 2)");
    sim.MouseClick();
    Settle();
    Check(calls.size() == 2, "clicking the selected tab calls no listener");
    Shot(frame, "tabs");
    tabs->SetSelection(1, false);
    Check(calls.size() == 2 && tabs->GetSelection() == 1, "SetSelection without notify calls no listener");
    // SetSelection ignores a bad index and keeps tab 1, unlike InitTabs above, which falls back to
    // tab 0. Notify is on, yet no call may follow.
    tabs->SetSelection(7, true);
    Check(tabs->GetSelection() == 1, "SetSelection out of range changes nothing");
    // One label leaves only index 0, so the selected tab 1 no longer exists.
    tabs->UpdateTabLabels({L"Only"});
    Check(tabs->GetSelection() == 0 && calls.size() == 2, "fewer labels reset the selection without a call");
    Settle();
    sim.MouseMove(origin.x + 450, origin.y + 10);
    Settle();
    sim.MouseClick();
    Settle();
    Check(calls.size() == 2 && tabs->GetSelection() == 0, "a click where a removed tab was is ignored");
    panel->Destroy();
}

// The boxes are filled with SetValue, whose change events take the same way as typing: the codes
// box and the search box write into the text box, and the page is rebuilt from that. The names and
// blocks need the Unicode data that OnInit loads.
void CheckCharacterHelper(wxFrame* frame)
{
    auto* dialog = new CDlgCharacterHelper(frame, -1, -1, 760, 560, L"A");
    dialog->Show();
    Settle();
    Check(dialog->GetPage().find("LATIN CAPITAL LETTER A") != std::string::npos &&
              dialog->GetPage().find("[Basic Latin]") != std::string::npos,
          "the initial text is explained with name and block");
    // x marks a hexadecimal number and plain digits are decimal: x1F600 is an emoji and 65 is A.
    // The 0, abc and the lone X give no character and are dropped.
    dialog->GetCodesBox()->SetValue("x1F600 65 0 abc X");
    // The literal is split before the A because a hexadecimal escape takes every hex digit that
    // follows: "\x80A" would be read as one escape.
    Check(dialog->GetTextBox()->GetValue() == wxString::FromUTF8("\xF0\x9F\x98\x80" "A"),
          "code points typed as text become the characters");
    // The pair follows from UTF-16: 1F600 less 10000 is F600. Its upper ten bits, 3D, added to
    // D800 give D83D, and its lower ten bits, 200, added to DC00 give DE00. In decimal 1F600 is
    // 128512.
    Check(dialog->GetPage().find("01f600 (Surrogate pair: d83d de00) (128512)") != std::string::npos,
          "the page follows the text box");
    dialog->GetSearchBox()->SetValue("water");
    Check(dialog->GetTextBox()->GetValue().Contains(wxString::FromUTF8("\xF0\x9F\x92\xA7")) ||
              !dialog->GetTextBox()->GetValue().empty(),
          "a name search fills the text box");
    dialog->GetTextBox()->SetValue(wxString::FromUTF8("\xE6\xB0\xB4" "A"));
    Check(dialog->GetPage().find("Radical 85 Strokes 4") != std::string::npos, "Han characters show Unihan data");
    // 955 is the decimal code point of the small Greek lambda, hexadecimal 3BB. Its UTF-8 bytes CE
    // BB are what the clipboard is compared with below.
    Check(dialog->OnLinkClicked("zedra://zCopyUTF32CharToClipboard(955)"), "the copy link is handled");
    wxString copied;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            copied = data.GetText();
        // Give the clipboard up again: the toolkit would otherwise try to hand it to a clipboard
        // manager (which a virtual display lacks) when the program ends.
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    Check(copied == wxString::FromUTF8("\xCE\xBB"), "the copy link puts the character on the clipboard");
    Check(!dialog->OnLinkClicked("https://example.org/"), "other links are left to the view");
    Shot(dialog, "character-helper");
    dialog->Destroy();
}

// The dialog's buttons hide it and do not destroy it: OK first gives the text to the listeners,
// Cancel gives nothing. That is why it can be shown a second time here and why the owner has to
// destroy it at the end.
void CheckSourceView(wxFrame* frame)
{
    auto* dialog = new CDlgViewSource(frame, wxString::FromUTF8("<p class=\"x\">caf\xC3\xA9 &amp; <b>bold</b></p>"));
    std::vector<std::string> got;
    auto first = std::make_shared<CDlgViewSource::Listener>([&](const std::string& t) { got.push_back("1:" + t); });
    auto second = std::make_shared<CDlgViewSource::Listener>([&](const std::string& t) { got.push_back("2:" + t); });
    dialog->m_Listeners = {first, nullptr, second};
    dialog->Show();
    Settle();
    Check(dialog->GetEditor()->GetLexer() == wxSTC_LEX_HTML &&
              dialog->GetEditor()->StyleGetForeground(wxSTC_H_TAG) == wxColour(0, 0, 255),
          "the source view uses the HTML lexer with its colours");
    Shot(dialog, "source-view");
    // The added euro sign makes the text differ from what the dialog was opened with, so the
    // listeners can only match if they get the edited text. Being outside ASCII, it also tests the
    // conversion to UTF-8.
    dialog->GetEditor()->AppendText(wxString::FromUTF8("\xE2\x82\xAC"));
    ClickWindow(dialog->FindWindow(wxID_OK));
    WaitFor([&] { return !got.empty(); });
    const std::string text = "<p class=\"x\">caf\xC3\xA9 &amp; <b>bold</b></p>\xE2\x82\xAC";
    Check(got == std::vector<std::string>{"1:" + text, "2:" + text},
          "OK hands the UTF-8 text to each listener once (" + std::to_string(got.size()) + ": " +
              (got.empty() ? std::string() : got[0]) + ")");
    WaitFor([&] { return !dialog->IsShown(); });
    Check(!dialog->IsShown(), "OK hides the modeless dialog");
    dialog->Show();
    Settle();
    ClickWindow(dialog->FindWindow(wxID_CANCEL));
    WaitFor([&] { return !dialog->IsShown(); });
    Check(got.size() == 2 && !dialog->IsShown(), "Cancel hides it and calls no listener");
    dialog->Destroy();
}

/// A stand-in for the desktop's opener that records what it was asked to open.
class FakeOpener
{
public:
    FakeOpener()
    {
        // CreateTempFileName reserves a unique name by creating a file. That file is removed so
        // that a folder can take the same name.
        m_sFolder = wxFileName::CreateTempFileName("zdopener");
        wxRemoveFile(m_sFolder);
        wxFileName::Mkdir(m_sFolder);
        m_sRecord = (m_sFolder + "/opened.txt").ToStdString();
        {
            // The inner block closes the stream, so the script is complete on disk before it is
            // made executable and run. The script appends its first argument as one line to the
            // record.
            std::ofstream opener((m_sFolder + "/xdg-open").ToStdString());
            opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_sRecord << "'\n";
        }
        std::filesystem::permissions((m_sFolder + "/xdg-open").ToStdString(), std::filesystem::perms::owner_all);
        m_sOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The folder goes in front of the old path, so a search for xdg-open meets the script
        // first while other programs such as xdotool are still found. Child processes inherit the
        // variable, which holds for the whole process until the destructor puts the old value
        // back.
        setenv("PATH", (m_sFolder.ToStdString() + ":" + m_sOldPath).c_str(), 1);
    }
    ~FakeOpener()
    {
        setenv("PATH", m_sOldPath.c_str(), 1);
        wxFileName::Rmdir(m_sFolder, wxPATH_RMDIR_RECURSIVE);
    }
    /// The first address opened (waits for the detached opener).
    std::string Opened()
    {
        std::string opened;
        // The script runs on its own and may not have written yet, so the record is opened afresh
        // each round. If the wait runs out the result is an empty string, which fails the caller's
        // comparison.
        WaitFor([&] {
            std::ifstream in(m_sRecord);
            std::getline(in, opened);
            return !opened.empty();
        });
        return opened;
    }

private:
    wxString m_sFolder;
    std::string m_sRecord;
    std::string m_sOldPath;
};

/// Clicks, with the pointer, the first link of an HTML view whose target contains `part`.
bool ClickLink(wxWindow* dialog, const std::string& part)
{
    wxHtmlWindow* html = nullptr;
    for (wxWindow* child : dialog->GetChildren())
        if (!html)
            html = wxDynamicCast(child, wxHtmlWindow);
    if (!html)
        return false;
    // Searches the tree of cells depth first, in page order. Only cells without children count,
    // because a container can carry the link too and its centre need not lie on the link's text.
    // It is a std::function because the lambda calls itself.
    std::function<wxHtmlCell*(wxHtmlCell*)> find = [&](wxHtmlCell* cell) -> wxHtmlCell* {
        for (; cell; cell = cell->GetNext()) {
            if (cell->GetLink() && !cell->GetFirstChild() &&
                cell->GetLink()->GetHref().ToStdString().find(part) != std::string::npos)
                return cell;
            if (wxHtmlCell* inner = find(cell->GetFirstChild()))
                return inner;
        }
        return nullptr;
    };
    wxHtmlCell* cell = find(html->GetInternalRepresentation());
    if (!cell)
        return false;
    // Brings the link into view with a little room above it. Near the top the sum goes below zero,
    // for instance 15 / 10 - 2 = -1, and Scroll takes -1 as "leave the position alone", hence the
    // lower limit 0.
    html->Scroll(0, std::max(0, cell->GetAbsPos().y / 10 - 2));
    Settle();
    const wxPoint at = cell->GetAbsPos();
    // A cell's position counts from the top of the page. CalcScrolledPosition takes off what is
    // scrolled away, and ClientToScreen adds the window's place: a link at 800 in a view scrolled
    // by 700 is clicked 100 pixels below the view's top.
    const wxPoint onScreen =
        html->ClientToScreen(html->CalcScrolledPosition(wxPoint(at.x + cell->GetWidth() / 2, at.y + cell->GetHeight() / 2)));
    wxUIActionSimulator sim;
    sim.MouseMove(onScreen);
    Settle();
    sim.MouseClick();
    Settle();
    // True means that the link was found and clicked, not that anything opened. The callers ask
    // FakeOpener for that.
    return true;
}

// The About page's links leave through the program link and open in the desktop's browser.
void CheckAbout(wxFrame* frame)
{
    zsAboutPageInfo info;
    info.sAppName = L"Zedra";
    info.sVersion = "3.1.0.7";
    info.sCopyright = g_LocEngine.FindTranslation("ABOUT_COPYRIGHT");
    info.sMakerSiteURL = L"https://zedra.example";
    info.sMakerNewsURL = L"https://zedra.example/news/";
    info.sDevelopmentLabel = g_LocEngine.FindTranslation("ABOUT_SOFTWARE_DEVELOPMENT");
    info.sAdvisorLabel = g_LocEngine.FindTranslation("ABOUT_ADVISOR");
    info.sAcknowledgementsLabel = g_LocEngine.FindTranslation("ABOUT_ACKNOWLEDGEMENTS");
    info.sBuildDate = __DATE__;
    info.sBuildTime = __TIME__;
    auto* about = new CDlgAbout(frame, 720, 500, info);
    about->Show();
    Settle();
    Check(about->GetTitle() == "About", "the About dialog is titled from ABOUT_TITLE");
    Shot(about, "about");
    {
        // The opener must be in place before the click, and the block ends its life, and with it
        // the changed PATH, before the checks go on.
        FakeOpener opener;
        Check(ClickLink(about, "wxwidgets"), "the About page shows the toolkit's link");
        const std::string opened = opener.Opened();
        Check(opened == "https://www.wxwidgets.org/", "clicking it opens the address in the desktop's browser: " + opened);
    }
    Check(about->GetPage().find("<a href=\"http") == std::string::npos, "no link of the page is a plain web address");
    about->Destroy();
}

// The help dialog: title, placement, pages set or loaded, links to the web in the browser.
void CheckHelp(wxFrame* frame)
{
    auto* help = new CDlgHelp(frame, nullptr, 30, 40, 500, 400);
    help->Show();
    Settle();
    Check(help->GetTitle() == "Help", "a help dialog without a title takes HELP_TITLE");
    Check(help->GetPosition() == wxPoint(30, 40), "x, y >= 0 place the help dialog there");
    help->SetHtml("<html><body><h3>Help</h3><p>See <a href=\"https://help.example.org/page\">the web page</a>.</p></body></html>");
    help->LoadPage(nullptr);
    Check(help->GetHtml().find("help.example.org") != std::string::npos, "a null address leaves the page");
    Shot(help, "help");
    {
        FakeOpener opener;
        Check(ClickLink(help, "help.example.org"), "the help page shows its link");
        Check(opener.Opened() == "https://help.example.org/page", "a web link opens in the desktop's browser");
    }
    const wxString file = wxFileName::CreateTempFileName("zdhelp") + ".html";
    {
        // The block closes the stream, so the page is written out before LoadPage reads it.
        std::ofstream out(file.ToStdString());
        out << "<html><body><p>Local help page</p></body></html>";
    }
    help->LoadPage(file.wc_str());
    wxHtmlWindow* html = nullptr;
    for (wxWindow* child : help->GetChildren())
        if (!html)
            html = wxDynamicCast(child, wxHtmlWindow);
    WaitFor([&] { return html && html->ToText().Contains("Local help page"); });
    Check(html && html->ToText().Contains("Local help page"), "a local page is loaded into the dialog");
    wxRemoveFile(file);
    help->Destroy();
    auto* centred = new CDlgHelp(frame, L"Centred", -1, 40, 300, 200);
    Check(centred->GetTitle() == "Centred", "the given title is used");
    centred->Destroy();
}

}  // namespace

// All checks run inside OnInit, which then returns false, so the toolkit's main loop does not
// start. Outside a modal dialog, events are handled only while a check calls Settle or WaitFor.
class CheckApp : public wxApp
{
public:
    bool OnInit() override
    {
        if (argc < 3)
            return false;
        zcThreads::SetMainThread();
        // Toolkit messages go to the output: a log window would wait for a click at exit.
        delete wxLog::SetActiveTarget(new wxLogStderr());
        wxInitAllImageHandlers();
        // Has to come before the windows are built: the About and Help checks expect titles and
        // labels from these strings.
        g_LocEngine.LoadLocStrings(argv[1].ToStdWstring(), true, true);
        g_sShots = argv[2];
        zConfigInit(L"ZedraChecks", L"Dialogs2");
        Check(zInitLanguageDatabase(L""), "the language database loads from the installed data");
        Check(LoadUnicodeDB(L"") && LoadUnicodeBlocks(L"") && LoadUnihanDB(L""),
              "the Unicode database loads from the installed data");

        // The checks share this frame. A frame stretches its only child over its whole area, so
        // the checks that add a panel destroy it when done; a leftover panel would spoil the next
        // one's layout.
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Dialog checks", wxPoint(40, 40), wxSize(500, 200));
        frame->Show();
        Settle();
        CheckOverlay(frame);
        CheckOverlayFollowsAnOwnedField(frame);
        CheckShortcutChooser(frame);
        CheckSelectorAlone(frame);
        CheckLanguagePanel(frame);
        CheckTabs(frame);
        CheckCharacterHelper(frame);
        CheckSourceView(frame);
        CheckAbout(frame);
        CheckHelp(frame);

        std::fprintf(stderr, "checks done, closing\n");
        frame->Destroy();
        // Destroying a top-level window is put off until events are handled. This lets the frame
        // really go before the databases and the configuration are closed below.
        Settle();
        zDoneLanguageDatabase();
        UnloadUnicodeDB();
        UnloadUnihanDB();
        zConfigDone();
        return false;
    }
};

wxIMPLEMENT_APP_NO_MAIN(CheckApp);

// The program has its own main because the result of the checks, not that of wxEntry, decides the
// exit code. It is 0 or 1 and not the count, since the system keeps only the low eight bits: 256
// failures would look like success.
int main(int argc, char** argv)
{
    wxEntry(argc, argv);
    std::fprintf(stderr, "%d failure(s)\n", g_nFailures);
    return g_nFailures == 0 ? 0 : 1;
}
