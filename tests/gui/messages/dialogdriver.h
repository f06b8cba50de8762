#pragma once
// Answers modal dialogs of a window check the way a person does: a timer of the GUI thread finds
// the dialog once it is on screen and clicks its buttons or presses keys through the toolkit's
// input simulator (real pointer and key events of the display).
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>
#include <vector>

// Drives the next modal dialog from the GUI thread's timer while the code under test waits in
// ShowModal: once the dialog is on screen, `act` runs against it (again now and then while the
// dialog stays up, in case an event was lost before the window took it).
class DialogDriver : public wxTimer
{
public:
    explicit DialogDriver(std::function<void(wxDialog*)> act) : m_fnAct(std::move(act)) { Start(50); }
    ~DialogDriver() override { Stop(); }
    /// The dialogs the driver saw: the labels of their buttons, "*" marking the default.
    std::vector<wxString> m_aSeen;
    /// Their titles and the texts of their static labels.
    std::vector<wxString> m_aTexts;

    void Notify() override
    {
        wxDialog* dialog = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = wxDynamicCast(w, wxDialog); d && d->IsModal() && d->IsShownOnScreen())
                dialog = d;
        if (!dialog)
        {
            m_nTicks = 0;
            return;
        }
        if (m_nTicks++ == 0)
        {
            wxString buttons;
            for (wxWindow* child : dialog->GetChildren())
                if (auto* b = wxDynamicCast(child, wxButton))
                    buttons += "[" + b->GetLabel() + (b == dialog->GetDefaultItem() ? "*" : "") + "]";
            m_aSeen.push_back(buttons);
            wxString texts = dialog->GetTitle();
            for (wxWindow* child : dialog->GetChildren())
                if (!wxDynamicCast(child, wxButton))
                    texts += "\n" + child->GetLabel();
            m_aTexts.push_back(texts);
        }
        if (m_nTicks % 20 == 3)  // settled on screen, and a retry every second after that
            m_fnAct(dialog);
    }

private:
    std::function<void(wxDialog*)> m_fnAct;
    int m_nTicks = 0;
};

inline void ClickWindow(wxWindow* window, int xOffset = -1)
{
    if (!window)
        return;
    const wxRect r = window->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(xOffset < 0 ? r.x + r.width / 2 : r.x + xOffset, r.y + r.height / 2);
    wxYield();
    sim.MouseClick();
}

inline wxWindow* ButtonOf(wxDialog* dialog, wxWindowID id)
{
    return dialog->FindWindow(id);
}

inline void PressKey(wxDialog* dialog, int key)
{
    // Keys go to the window under the pointer on a display without a window manager.
    const wxRect r = dialog->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width / 2, r.y + 10);
    wxYield();
    sim.Char(key);
}

