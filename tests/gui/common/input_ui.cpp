/*
 * Drives the program by three routes: the toolkit's simulator for clicks and single keys, xdotool
 * child processes for text and drags, and command events sent straight to a window's handlers.
 * Input of the first two comes back through the display and is seen once the event loop turns, so
 * the helpers settle after sending it; ClickCentreNoWait is the exception. The command functions
 * run the handlers before they return and need no settling.
 */
#include "tests/gui/common/input_ui.h"

#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/process.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "tests/gui/common/pump_ui.h"

namespace zdgui
{
void ClickAt(const wxPoint& where)
{
    wxUIActionSimulator sim;
    sim.MouseMove(where);
    Settle(3);
    sim.MouseClick();
    Settle();
}

void ClickCentre(wxWindow* window)
{
    const wxRect r = window->GetScreenRect();
    ClickAt(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
}

void ClickCentreNoWait(wxWindow* window)
{
    const wxRect r = window->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    sim.MouseClick();
}

void FocusByClick(wxWindow* window, const wxPoint& inside)
{
    ClickAt(window->GetScreenPosition() + inside);
    window->SetFocus();
    Settle(3);
}

bool ClickNotebookTab(wxNotebook* book, int page)
{
    if (!book)
        return false;
    const wxSize size = book->GetClientSize();
    // Probes points 6 pixels apart across and 4 down within the top 60 pixels: in a book of 300 by
    // 200, x runs 4, 10 ... 298 and y runs 4, 8 ... 56.
    for (int y = 4; y < 60 && y < size.y; y += 4)
        for (int x = 4; x < size.x; x += 6) {
            long flags = 0;
            if (book->HitTest(wxPoint(x, y), &flags) == page) {
                // No click is sent when the page is already selected, and the result is then true.
                for (int attempt = 0; attempt < 3 && book->GetSelection() != page; ++attempt) {
                    ClickAt(book->ClientToScreen(wxPoint(x, y)));
                    SettleUntil([&] { return book->GetSelection() == page; }, 100);
                }
                return book->GetSelection() == page;
            }
        }
    return false;
}

void Key(int key, int modifiers)
{
    wxUIActionSimulator().Char(key, modifiers);
    Settle();
}

bool XdoType(const std::string& text, int delayMs, int settleRounds)
{
    const std::string delay = std::to_string(delayMs);
    // The "--" ends xdotool's options, so a text that starts with a dash is typed and not parsed.
    const char* const args[] = {"xdotool", "type", "--delay", delay.c_str(), "--", text.c_str(), nullptr};
    // xdotool reads its text through the locale: without a UTF-8 one it types nothing beyond ASCII.
    wxExecuteEnv env;
    // The map given to wxExecute becomes the child's whole environment, so it starts as a copy of
    // this program's; xdotool needs DISPLAY from it.
    wxGetEnvMap(&env.env);
    env.env["LC_ALL"] = "C.UTF-8";
    wxProcess* typist = new wxProcess;  // deletes itself when xdotool ends
    typist->Redirect();
    const long pid = wxExecute(const_cast<char**>(args), wxEXEC_ASYNC, typist, &env);
    // The process object deletes itself at the end, so the wait goes by the process id and does
    // not touch the object.
    if (pid > 0)
        SettleUntil([pid] { return !wxProcess::Exists(static_cast<int>(pid)); }, 1000);
    Settle(settleRounds);
    return pid > 0;
}

namespace
{
// Runs one xdotool command with its arguments (never through a shell) and lets the events it
// caused be handled.
bool Xdo(std::vector<std::string> words)
{
    std::vector<char*> args;
    args.push_back(const_cast<char*>("xdotool"));
    for (std::string& w : words)
        args.push_back(w.data());
    // The pointers lead into the strings of words, which outlive the wxExecute call; the null ends
    // the argument list.
    args.push_back(nullptr);
    wxProcess* runner = new wxProcess;  // deletes itself when xdotool ends
    runner->Redirect();
    const long pid = wxExecute(args.data(), wxEXEC_ASYNC, runner);
    if (pid > 0)
        SettleUntil([pid] { return !wxProcess::Exists(static_cast<int>(pid)); }, 1000);
    Settle(2);
    return pid > 0;
}
} // namespace

bool XdoDrag(const wxPoint& from, const wxPoint& to, int steps)
{
    auto at = [](const wxPoint& p) {
        return std::vector<std::string>{"mousemove", "--sync", std::to_string(p.x), std::to_string(p.y)};
    };
    if (!Xdo(at(from)) || !Xdo({"mousedown", "1"}))
        return false;
    // Counting from 1 makes the last move land exactly on the target: from x 10 to 110 in 12 steps
    // gives 18, 26, 35 ... 110.
    for (int i = 1; i <= steps; ++i)
        Xdo(at(wxPoint(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps)));
    // Sent even when a move on the way failed, so that the button is not left pressed.
    const bool up = Xdo({"mouseup", "1"});
    Settle(6);
    return up;
}

bool XdoMove(const wxPoint& to)
{
    return Xdo({"mousemove", "--sync", std::to_string(to.x), std::to_string(to.y)});
}

void MenuCommand(wxWindow* window, int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    window->ProcessWindowEvent(command);
}

bool CommandFrom(wxWindow* window, int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(window);
    return window->ProcessWindowEvent(command);
}
bool MenuBarCommand(wxFrame* frame, int id)
{
    if (id < 0 || !frame->GetMenuBar() || !frame->GetMenuBar()->FindItem(id))
        return false;
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    return frame->ProcessWindowEvent(event);
}
} // namespace zdgui
