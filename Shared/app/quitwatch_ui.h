#pragma once
// Closes the program's top window from the GUI thread when a termination signal has arrived, so
// a program stopped from outside shuts down through its normal close path.
#include <wx/timer.h>

class CQuitWatch : public wxTimer
{
public:
    /// Installs the signal handlers and starts polling.
    CQuitWatch();
    void Notify() override;

private:
    /// Closes the top window once the events that were pending at the signal have been handled;
    /// polls again when that moment falls inside a yield.
    void CloseTopWindow();
};
