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
};
