// The Word integration window in the real editor under the virtual display (no window manager,
// so the work area is the screen). First run: Tools > Word integration from the menu bar opens a
// 320 by 200 window in the bottom-right corner (read with xwininfo) and checks the item; a close
// request of the window system leaves it open; a drag of its handle with the real pointer
// (xdotool) moves it, writes its place once (read back with Python's configparser) and leaves no
// pointer capture, and so is a resize; a drag while its text-command menu is open does nothing.
// Second run (the preference now on): the window is back where it was left; the toggle closes it and
// stores the preference off; "word/inserttext" then tells the user that inserting needs the
// window. Each check prints one "PASS:" or "FAIL:" line.
#include <wx/app.h>
#include <wx/display.h>
#include <wx/event.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <cstdio>
#include <string>

#include "Shared/messages/messagebox_ui.h"
#include "editor/shell/commandids.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/wordlink/wordwindow_ui.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/interface.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/menuwatch_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/scenarioapp_ui.h"
#include "tests/gui/common/stepdriver_ui.h"
#include "tests/gui/common/waits_ui.h"

namespace {
using namespace zdgui;

CDlgWord* Word()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* word = dynamic_cast<CDlgWord*>(w); word && !word->IsBeingDeleted())
            return word;
    return nullptr;
}

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// "x y width height" of the window titled "Word integration", as the X server has it.
std::string XGeometry()
{
    return Output("w=$(xwininfo -root -tree | awk '/\"Word integration\"/ {print $1; exit}'); [ -n \"$w\" ] && "
                  "xwininfo -id \"$w\" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} "
                  "/Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'");
}

// A key of the configuration store as Python's configparser reads the file.
std::string Stored(const std::string& group, const std::string& keys)
{
    return Output("/usr/bin/python3 -c \"import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
                  "c.read(sys.argv[1]); g=sys.argv[2]; print(' '.join(c[g].get(k, '-') if g in c else '-' "
                  "for k in sys.argv[3:]))\" '" + Env("ZD_WORD_CONF") + "' '" + group + "' " + keys);
}

std::string Geometry(int x, int y, int w, int h)
{
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
}

bool ItemChecked(CFrameWindow* frame)
{
    wxMenuBar* bar = frame->GetMenuBar();
    return bar && bar->FindItem(ID_TOOLS_WORD_INTEGRATION) && bar->IsChecked(ID_TOOLS_WORD_INTEGRATION);
}

void FirstRun(CFrameWindow* frame)
{
    const wxRect screen = wxDisplay(0u).GetClientArea();
    Check(Word() == nullptr && !ItemChecked(frame), "no Word window at the first start");
    Check(MenuBarCommand(frame, ID_TOOLS_WORD_INTEGRATION), "Tools > Word integration is chosen");
    CDlgWord* word = nullptr;
    if (!Check(WaitUntil([&] { return (word = Word()) && word->IsShownOnScreen(); }, "the Word window"),
               "the Word window opens"))
        return;
    Check(ItemChecked(frame), "the menu item is checked");
    const std::string corner = Geometry(screen.GetRight() + 1 - 320, screen.GetBottom() + 1 - 200, 320, 200);
    std::string got;
    const bool inCorner = WaitUntil([&] { return (got = XGeometry()) == corner; }, "the window in the corner");
    Check(inCorner, "the window is 320 by 200 in the bottom-right corner: " + got);
    Check(word->HasFlag(wxSTAY_ON_TOP) && word->HasFlag(wxFRAME_NO_TASKBAR), "it stays on top, without a taskbar button");
    got = Stored("MSWordIntegration", "EnableWordIntegration");
    Check(got == "1" || got == "true", "the preference is stored on: " + got);

    // What the toolkit delivers for the window system's close request (Alt+F4).
    word->Close();
    Settle(20);
    Check(Word() == word && word->IsShownOnScreen() && ItemChecked(frame), "a close request leaves it open");

    wxWindow* handle = word->GetMoveHandle();
    WaitUntil([&] { return handle->IsShownOnScreen(); }, "the move handle");
    const int writes = word->GetGeometryWrites();
    const wxPoint from = handle->GetScreenPosition() + wxPoint(6, 6);
    const wxPoint to = from - wxPoint(400, 300);
    Check(XdoDrag(from, to, 40), "the handle is dragged with the pointer");
    const wxPoint moved(screen.GetRight() + 1 - 320 - 400, screen.GetBottom() + 1 - 200 - 300);
    const bool dragged =
        WaitUntil([&] { return (got = XGeometry()) == Geometry(moved.x, moved.y, 320, 200); }, "the moved window");
    Check(dragged, "the drag moves the window: " + got);
    Check(WaitUntil([&] { return word->GetGeometryWrites() > writes; }, "the place stored"), "the drag stores its place");
    Check(wxWindow::GetCapture() == nullptr, "the drag's end gives the pointer back (no window keeps it captured)");
    Settle(20);
    Check(word->GetGeometryWrites() - writes == 1,
          "one settings write for the whole drag: " + std::to_string(word->GetGeometryWrites() - writes));
    got = Stored("MSWordIntegration/Window", "XPos YPos XSize YSize");
    Check(got == Geometry(moved.x, moved.y, 320, 200), "the stored place is the new one: " + got);

    // A resize at the border, as the window system does it: stored once it has settled.
    const int beforeResize = word->GetGeometryWrites();
    Output("xdotool windowsize $(xwininfo -root -tree | awk '/\"Word integration\"/ {print $1; exit}') 400 260");
    Check(WaitUntil([&] { return word->GetSize() == wxSize(400, 260); }, "the new size"), "the window takes the new size");
    Check(WaitUntil([&] { return word->GetGeometryWrites() > beforeResize; }, "the size stored"), "the resize is stored");
    got = Stored("MSWordIntegration/Window", "XPos YPos XSize YSize");
    Check(got == Geometry(moved.x, moved.y, 400, 260), "the stored size is the new one: " + got);

    // A drag of the handle while the window's text-command menu is open (the pointer really
    // moved, the handle given the press, motion and release): the window stays and stores nothing.
    const wxPoint place = word->GetPosition();
    const int beforeMenu = word->GetGeometryWrites();
    bool dragTried = false;
    word->GetState().m_sWordText = L"house";
    const bool menu = WithMenu([&] { word->OnLinkClicked(L"zedra://DOCOMMAND/WORDVALUE_MENU"); },
                               [&](wxMenu*) {
                                   const wxPoint grip = handle->GetScreenPosition() + wxPoint(6, 6);
                                   XdoMove(grip);
                                   auto send = [&](wxEventType type) {
                                       wxMouseEvent e(type);
                                       e.SetEventObject(handle);
                                       e.m_leftDown = type != wxEVT_LEFT_UP;
                                       handle->GetEventHandler()->ProcessEvent(e);
                                   };
                                   send(wxEVT_LEFT_DOWN);
                                   XdoMove(grip - wxPoint(150, 100));
                                   send(wxEVT_MOTION);
                                   send(wxEVT_LEFT_UP);
                                   dragTried = true;
                               });
    Check(menu && dragTried, "the text-command menu opens over the window and the handle is dragged meanwhile");
    Settle(10);
    Check(word->GetPosition() == place && word->GetGeometryWrites() == beforeMenu && wxWindow::GetCapture() == nullptr,
          "a drag while the menu is open neither moves the window nor stores its place");
}

void SecondRun(CFrameWindow* frame)
{
    CDlgWord* word = nullptr;
    if (!Check(WaitUntil([&] { return (word = Word()) && word->IsShownOnScreen(); }, "the Word window"),
               "the Word window opens at start-up with the preference on"))
        return;
    const std::string stored = Stored("MSWordIntegration/Window", "XPos YPos XSize YSize");
    std::string got;
    const bool back = WaitUntil([&] { return (got = XGeometry()) == stored; }, "the stored place");
    Check(back, "it is where it was left: " + got + " (stored " + stored + ")");
    Check(ItemChecked(frame), "the menu item is checked");

    Check(MenuBarCommand(frame, ID_TOOLS_WORD_INTEGRATION), "Tools > Word integration is chosen again");
    Check(WaitUntil([&] { return Word() == nullptr; }, "the window to close"), "the toggle closes the window");
    Check(!ItemChecked(frame), "the menu item is unchecked");
    got = Stored("MSWordIntegration", "EnableWordIntegration");
    Check(got == "0" || got == "false", "the preference is stored off: " + got);

    // The text command's call with the window closed: the user is told, nothing is inserted.
    wxString said;
    CStepDriver boxes({[&said] {
        auto* box = dynamic_cast<zcMessageBox*>(TopModal());
        if (!box || !box->IsShownOnScreen())
            return false;
        for (wxWindow* child : box->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                said += text->GetLabel();
        box->EndModal(wxID_OK);
        return true;
    }});
    zcInterface* iface = zcInterfaceRegistry::FindNamedInterface("TmpWasFrm");
    Check(iface && iface->ICallMethod("word/inserttext", {L"maison"}), "word/inserttext is answered");
    SettleUntil([&] { return boxes.Finished(); }, 200);
    Check(boxes.Finished() && said.Contains("Tools > Word integration"),
          "it says that inserting needs the window: " + said.ToStdString());
}

class CWordWindowApp : public CWithMenuWatch<CScenarioApp>
{
protected:
    void RunSteps(CFrameWindow* frame) override
    {
        if (!Check(frame != nullptr, "the editor started"))
            return;
        zApp()->SetNoUserInteraction(false);
        if (Env("ZD_WORD_RUN") == "second")
            SecondRun(frame);
        else
            FirstRun(frame);
        zApp()->SetNoUserInteraction(true);
        Check(true, "the scenario ran to its end");
    }
};

}  // namespace

ZD_SCENARIO_PROGRAM(CWordWindowApp)
