#pragma once
// The start-up of a window check that runs without the editor: its own application runs the
// checks in OnInit and returns false (no main loop); the exit status is the checks' report.
#include <wx/app.h>

#include "tests/gui/common/check.h"

/// Makes `AppClass` the program's application and gives the program its main function, which
/// returns 0 when no check failed (see zdgui::ReportFailures). Used once, at file scope.
#define ZD_CHECK_PROGRAM(AppClass)                                                                 \
    wxIMPLEMENT_APP_NO_MAIN(AppClass);                                                             \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        wxEntry(argc, argv);                                                                       \
        return zdgui::ReportFailures();                                                            \
    }
