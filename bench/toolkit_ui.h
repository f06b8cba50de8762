#pragma once
// The toolkit started inside a benchmark that builds windows or menus: a wxApp, the GUI thread
// marked as the main one, and the program's default options in a store that lives in memory
// only. Needs a display (run under xvfb-run).
#include <wx/app.h>
#include <wx/fileconf.h>

#include <cstdlib>

#include "Shared/options/appoptions.h"
#include "platform/configstore.h"
#include "quendle/base/thread.h"

/// Starts the toolkit once per process; false without a display or when it cannot start.
inline bool zBenchStartToolkit(const char* program)
{
    static bool started = [program] {
        if (!std::getenv("DISPLAY"))
            return false;
        zcThreads::SetMainThread();
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(program), nullptr};
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
            return false;
        g_pConfig = new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0);
        LoadOptions();
        return true;
    }();
    return started;
}
