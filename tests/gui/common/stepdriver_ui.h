#pragma once
// Driving a command's modal dialogs step by step, as a person answers them: a timer of the GUI
// thread runs one step per tick while the command waits in its dialogs, and typing helpers give
// fields their text through real clicks and keys.
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/waits_ui.h"
#include "tests/gui/common/windows_ui.h"

namespace zdgui
{
/// Runs its steps one after the other from a timer while a command's modal dialogs are up: a
/// step returns true when done, false to be called again on the next tick (bounded: `waits` ticks
/// of 50 ms per step, more for a step that waits for a slow background job).
class CStepDriver : public wxTimer
{
public:
    using Step = std::function<bool()>;
    explicit CStepDriver(std::vector<Step> steps, int waits = 400) : m_aSteps(std::move(steps)), m_nMaxWaits(waits)
    {
        Start(50);
    }
    bool Finished() const { return m_nNext >= m_aSteps.size(); }
    /// For steps that wait for long work the command does meanwhile (a batch over many files):
    /// a tick on which `moved` says the work went on starts the step's bound afresh, so the bound
    /// counts the ticks without progress, not the length of the work.
    void SetProgress(std::function<bool()> moved) { m_fnMoved = std::move(moved); }
    void Notify() override
    {
        if (Finished()) {
            Stop();
            return;
        }
        if (m_nWaits == 0)
            std::fprintf(stderr, "INFO: step %zu\n", m_nNext + 1);
        if (m_aSteps[m_nNext]()) {
            ++m_nNext;
            m_nWaits = 0;
        } else if (m_fnMoved && m_fnMoved()) {
            m_nWaits = 1;
        } else if (++m_nWaits > m_nMaxWaits) {
            FailWaiting("step " + std::to_string(m_nNext + 1) + " of a dialog to finish");
            Stop();
            // Close whatever is modal so that the scenario goes on.
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal())
                    d->EndModal(wxID_CANCEL);
        }
    }

private:
    std::vector<Step> m_aSteps;
    size_t m_nNext = 0;
    int m_nWaits = 0;
    int m_nMaxWaits;
    std::function<bool()> m_fnMoved;
};

/// Runs `command` on the frame (it returns when its dialogs have closed) with `steps` driving them.
inline void Drive(wxWindow* frame, int command, std::vector<CStepDriver::Step> steps)
{
    CStepDriver driver(std::move(steps));
    MenuCommand(frame, command);
    SettleUntil([&] { return driver.Finished(); }, 200);
    Check(driver.Finished(), "the dialogs of command " + std::to_string(command) + " ran all their steps");
}

/// Types into a field as a user would: a click into it, then the keys.
inline bool TypeInto(wxWindow* field, const std::string& text)
{
    FocusByClick(field, wxPoint(5, field->GetSize().y / 2));
    Settle(3);
    return XdoType(text, 20, 10);
}

/// Replaces a field's text as a user would: a click into it, Ctrl+A, then the keys.
inline bool TypeOver(wxWindow* field, const std::string& text)
{
    FocusByClick(field, wxPoint(5, field->GetSize().y / 2));
    Key('A', wxMOD_CONTROL);
    return XdoType(text, 20, 10);
}

/// The modal dialog shown last (the one a user sees on top, a desktop's chooser included); null
/// when none is open.
inline wxDialog* TopModal()
{
    return TopModalDialog();
}

/// A step that waits until the dialog on top is of type T and runs `act` on it once.
template <typename T>
CStepDriver::Step On(std::function<bool(T*)> act)
{
    return [act] {
        T* d = dynamic_cast<T*>(TopModal());
        return d && d->IsShownOnScreen() && act(d);
    };
}
/// Runs `steps` once, from inside the modal loop of a dialog of type T, when one is on screen:
/// the dialog is raised (unless `raise` is false) and given `settle` rounds of events first.
/// m_bDone says whether the steps ran.
template <class T>
class CInsideModal : public wxTimer
{
public:
    explicit CInsideModal(std::function<void(T*)> steps, int settle = 20, bool raise = true)
        : m_fnSteps(std::move(steps)), m_nSettle(settle), m_bRaise(raise)
    {
        Start(100);
    }
    void Notify() override
    {
        auto* dlg = ModalOfType<T>();
        if (!dlg || !dlg->IsShownOnScreen() || m_bDone)
            return;
        Stop();
        m_bDone = true;
        if (m_bRaise)
            dlg->Raise();
        Settle(m_nSettle);
        m_fnSteps(dlg);
    }
    bool m_bDone = false;

private:
    std::function<void(T*)> m_fnSteps;
    int m_nSettle;
    bool m_bRaise;
};

} // namespace zdgui
