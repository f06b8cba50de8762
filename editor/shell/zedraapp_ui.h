#pragma once
// The editor's application object: brings every process-wide service up in a fixed order, acts
// on the command line, sees every event first (last user activity, Lua keyboard shortcuts) and
// takes the services down again in reverse order. The reader build uses the same class.
#include <wx/app.h>

#include <memory>
#include <string>

class CController;
class CFrameWindow;
class CQuitWatch;
class wxSingleInstanceChecker;
class zcAssertHandlerApp;

class ZedraApp : public wxApp
{
public:
    ZedraApp();
    ~ZedraApp() override;

    bool OnInit() override;
    int OnExit() override;
    /// The event loop; an unattended run (--autoexit) returns its own status instead.
    int OnRun() override;
    /// Records user activity and runs Lua keyboard shortcuts (consuming the key press).
    int FilterEvent(wxEvent& event) override;
    /// The idle pass of every window, then, when none asked for more, the stress tester's idle
    /// tick: a run at the idle pace takes its next action once the program is idle.
    bool ProcessIdle() override;

    /// The main frame, or null before it exists and after it is gone.
    CFrameWindow* GetFrame() const { return m_pFrame; }
    /// Exit status of an unattended run (--autoexit): 0 when everything named on the command
    /// line succeeded, 1 when something named there failed, kAutoExitCloseRefused when the main
    /// window refused to close.
    int GetAutoExitStatus() const { return m_nAutoExitStatus; }
    static constexpr int kAutoExitCloseRefused = 2;

private:
    void OnIdle(wxIdleEvent& event);
    void OnFrameDestroyed(wxWindowDestroyEvent& event);
    /// Runs the document, scripts and tools of the command line; false when one failed.
    bool RunCommandLineRequests();
    /// Installs the ".zdplugin" file named on the command line after the user agreed; refused in
    /// the reader and without user interaction.
    bool InstallPluginArgument(const std::wstring& path);
    /// The unattended run's wait for the frame's queued work before start-up returns.
    void AutoExit();
    /// The end of an unattended run: closes the main window and leaves the event loop, also
    /// when the window refuses to close (the status then says so).
    void CloseForAutoExit();

    CFrameWindow* m_pFrame = nullptr;
    /// The command controller, from its start-up phase until shutdown.
    std::unique_ptr<CController> m_pController;
    std::unique_ptr<CQuitWatch> m_pQuitWatch;
    std::unique_ptr<wxSingleInstanceChecker> m_pInstallerBlock;
    std::unique_ptr<zcAssertHandlerApp> m_pAssertHandler;
    struct Requests;
    /// The window-bound start-up phases and the values they hand on to each other.
    class Startup;
    std::unique_ptr<Requests> m_pRequests;
    int m_nAutoExitStatus = 0;
    bool m_bUsageLogStarted = false;
    /// Start-up has returned and "<App:Ready>" is still to be logged: at the first idle pass
    /// with the frame shown and every HTML view's page loaded.
    bool m_bReadyToMark = false;

    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(ZedraApp);
