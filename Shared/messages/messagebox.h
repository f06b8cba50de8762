#pragma once
// The application's message box. Every message is logged; the box itself is drawn by the window
// layer (messagebox_ui.h), always on the GUI thread, and skipped in no-user-interaction mode.
#include <functional>

#include <wx/defs.h>
#include <wx/string.h>

class wxWindow;

/// Shows `message` in the application's modal message box and returns the button chosen (wxOK:
/// the box has only an OK button). An empty caption means the application's name. The icon comes
/// from the style's icon bits (wxICON_WARNING, wxICON_ERROR, wxICON_QUESTION, wxICON_INFORMATION);
/// other style bits are ignored.
///
/// The message is always logged as "MSG:" + kind ("WARNING:", "ERROR:", "QUESTION:", "INFO:" by
/// the icon bits) + message. In no-user-interaction mode no box is shown: the line goes out as a
/// visible warning (logged only while visible warnings are quiet) and wxOK is returned.
/// Called on another thread, the call is handed to the GUI thread (without the parent, which may
/// be gone by then) and wxOK is returned at once; without a GUI thread to take it, the message is
/// logged on the calling thread.
int zMessageBox(const wxString& message, const wxString& caption = wxString(),
                long style = wxOK | wxCENTRE, wxWindow* parent = nullptr);

/// The log line of a message: "MSG:" + kind + message.
wxString zMessageBoxLogLine(const wxString& message, long style);

/// What the window layer gives zMessageBox: drawing the box on the GUI thread, and queueing a call
/// to the GUI thread from any thread.
class zcMessageBoxPresenter
{
public:
    virtual ~zcMessageBoxPresenter() = default;
    /// Shows the box modally (GUI thread) and returns the button chosen.
    virtual int Show(const wxString& message, const wxString& caption, long style,
                     wxWindow* parent) = 0;
    /// Queues `call` to run later on the GUI thread; false when no GUI thread can take it.
    virtual bool PostToGUIThread(std::function<void()> call) = 0;
};

/// Installs the presenter (not owned); null removes it. Without one, messages are only logged.
void zSetMessageBoxPresenter(zcMessageBoxPresenter* presenter);
