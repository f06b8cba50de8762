#pragma once
// Answers modal dialogs of a window check the way a person does: a timer of the GUI thread finds
// the dialog once it is on screen and clicks its buttons or presses keys through the toolkit's
// input simulator (real pointer and key events of the display).
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "tests/gui/common/waits_ui.h"

// Drives the modal dialogs of a window check from the GUI thread's timer while the code under test
// waits in ShowModal: once the dialog on top is on screen, `act` runs against it (again now and
// then while it stays up, in case an event was lost before the window took it).
//
// Each showing of a dialog is its own step, told apart by the number the modal-dialog hook gives
// every ShowModal (zdgui::OpenModalDialogs): a box that opens right after another closed (often at
// the same address, in the same place, with the same title) or on top of one still up is recorded
// and answered as a new box; while a new box is not yet on screen the one below it is left alone,
// and the box below is not recorded again when it is back on top. Dialogs for which `skip`
// answers true, any beyond the first `limit` showings and the desktop's own choosers (file,
// folder, font: not among the toolkit's top-level windows, answered from outside) are left to
// someone else.
class DialogDriver : public wxTimer
{
public:
    explicit DialogDriver(std::function<void(wxDialog*)> act, std::function<bool(wxDialog*)> skip = {},
                          size_t limit = SIZE_MAX)
        : m_fnAct(std::move(act)), m_fnSkip(std::move(skip)), m_nLimit(limit)
    {
        Start(50);
    }
    ~DialogDriver() override { Stop(); }
    /// The dialogs the driver saw, one per showing: the labels of their buttons, "*" marking the
    /// default.
    std::vector<wxString> m_aSeen;
    /// Their titles and the texts of their other children (static labels), one per line.
    std::vector<wxString> m_aTexts;
    /// Their titles.
    std::vector<wxString> m_aTitles;
    /// The number of dialogs seen.
    int Seen() const { return static_cast<int>(m_aSeen.size()); }
    /// The title of the last dialog seen, and its texts (as m_aTexts); empty before the first.
    wxString LastTitle() const { return m_aTitles.empty() ? wxString() : m_aTitles.back(); }
    wxString LastText() const { return m_aTexts.empty() ? wxString() : m_aTexts.back(); }

    void Notify() override
    {
        const zdgui::ModalShowing* top = nullptr;
        for (const zdgui::ModalShowing& open : zdgui::OpenModalDialogs())
            if (wxTopLevelWindows.Find(open.pDialog) && !(m_fnSkip && m_fnSkip(open.pDialog)))
                top = &open;
        if (!top || !top->pDialog->IsModal() || !top->pDialog->IsShownOnScreen())
        {
            m_nCurrent = 0;
            return;
        }
        wxDialog* dialog = top->pDialog;
        const size_t showing = top->nShowing;
        if (showing != m_nCurrent)
        {
            if (!m_sRecorded.count(showing) && m_aSeen.size() >= m_nLimit)
                return;
            m_nCurrent = showing;
            m_nTicks = 0;
        }
        if (m_nTicks++ == 0 && m_sRecorded.insert(showing).second)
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
            m_aTitles.push_back(dialog->GetTitle());
        }
        if (m_nTicks % 20 == 3 && !m_bActing)  // settled on screen, and a retry every second after that
        {
            m_bActing = true;  // an act that waits in loops of its own is not started again inside them
            m_fnAct(dialog);
            m_bActing = false;
        }
    }

private:
    std::function<void(wxDialog*)> m_fnAct;
    std::function<bool(wxDialog*)> m_fnSkip;
    size_t m_nLimit;
    std::set<size_t> m_sRecorded;  // the showings recorded
    size_t m_nCurrent = 0;         // the showing on top at the last tick, 0 for none
    int m_nTicks = 0;
    bool m_bActing = false;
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

