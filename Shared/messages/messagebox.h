#pragma once
// The application's message box. Every message is logged; the box itself is drawn by the window
// layer (messagebox_ui.h), always on the GUI thread, and skipped in no-user-interaction mode.
#include <functional>

#include <wx/defs.h>
#include <wx/string.h>

class wxWindow;

/// Shows `message` in the application's modal message box and returns the answer: the toolkit's
/// flag of the button chosen (wxOK, wxYES, wxNO or wxCANCEL). An empty caption means the
/// application's name.
///
/// The style's button bits name the buttons (see zMessageBoxButtons) and wxNO_DEFAULT or
/// wxCANCEL_DEFAULT the default one (see zMessageBoxDefaultButton); its icon bits (wxICON_WARNING,
/// wxICON_ERROR, wxICON_QUESTION, wxICON_INFORMATION) the icon. Other style bits are ignored.
///
/// The message is always logged as "MSG:" + kind ("WARNING:", "ERROR:", "QUESTION:", "INFO:" by
/// the icon bits) + message. Whenever nobody can answer, the result is the safe answer of the
/// style (zMessageBoxSafeAnswer: Cancel or No for a question, never Yes or OK; OK for a notice):
/// - in no-user-interaction mode no box is shown: the line goes out as a visible warning (logged
///   only while visible warnings are quiet); a caller that must go on unattended decides so itself;
/// - a question asked on another thread than the GUI thread is not shown: it is logged as a
///   programming error;
/// - without an installed window layer the message is only logged.
/// A notice (OK only) sent from another thread is handed to the GUI thread (without the parent,
/// which may be gone by then) and wxOK is returned at once; without a GUI thread to take it, the
/// message is logged on the calling thread.
int zMessageBox(const wxString& message, const wxString& caption = wxString(),
                long style = wxOK | wxCENTRE, wxWindow* parent = nullptr);

/// The title of a box asked without a caption: the program's name.
wxString zMessageBoxDefaultCaption();

/// The log line of a message: "MSG:" + kind + message.
wxString zMessageBoxLogLine(const wxString& message, long style);

/// The buttons the style asks for, as answer flags: wxOK, wxYES | wxNO, wxYES | wxNO | wxCANCEL or
/// wxOK | wxCANCEL. Yes or No alone stands for both; Cancel alone is OK and Cancel; no button bits
/// at all is OK. When Yes and No are asked for, an OK bit is dropped.
long zMessageBoxButtons(long style);

/// True when the box asks something: it has more than the OK button.
bool zMessageBoxIsQuestion(long style);

/// The answer given when nobody answered: Cancel when the box has a Cancel button, else No when
/// it has a No button, else OK.
int zMessageBoxSafeAnswer(long style);

/// The button that is the default and has the focus: with wxNO_DEFAULT the No button, or Cancel
/// when there is no No; with wxCANCEL_DEFAULT the Cancel button, or No when there is no Cancel;
/// otherwise Yes, or OK.
int zMessageBoxDefaultButton(long style);

/// The answer for the identifier the dialog ended with (wxID_OK, wxID_YES, wxID_NO, wxID_CANCEL
/// and the answer flags themselves): the button's answer when the box has that button, else
/// (Escape, the close box, anything unexpected) the safe answer.
int zMessageBoxAnswerFor(int endedWith, long style);

/// What the window layer gives zMessageBox: drawing the boxes on the GUI thread, and queueing a
/// call to the GUI thread from any thread.
class zcMessageBoxPresenter
{
public:
    virtual ~zcMessageBoxPresenter() = default;
    /// Shows the box modally (GUI thread) and returns the answer (an answer flag or the
    /// identifier of the button chosen).
    virtual int Show(const wxString& message, const wxString& caption, long style,
                     wxWindow* parent) = 0;
    /// Shows the box with the "Don't show this again" check box when `withCheckBox` (GUI thread)
    /// and returns the answer as Show does; `checked` receives the check box's state. The base
    /// shows the plain box (Show) and reports the check box unchecked.
    virtual int ShowDontShowAgain(const wxString& message, const wxString& caption, long style,
                                  wxWindow* parent, bool withCheckBox, bool& checked);
    /// Queues `call` to run later on the GUI thread; false when no GUI thread can take it.
    virtual bool PostToGUIThread(std::function<void()> call) = 0;
};

/// True while one of the application's message boxes is up (GUI thread).
bool zMessageBoxIsUp();

/// Runs `call` on the GUI thread after the current event, at a moment no message box is up: a
/// call due while a box is up (inside that box's own loop) waits until the last box up has closed,
/// then runs, in the order the calls were made. For reports that come on their own (a background
/// job's end, queued warnings): a box they open never stacks on another, where a click meant for
/// the box in front would close the new one unread. Any thread; false (and `call` dropped) without
/// a presenter or a GUI thread to take it.
bool zAfterMessageBoxes(std::function<void()> call);

/// Marks a message box as up for its lifetime (GUI thread; zMessageBox and the boxes with "Don't
/// show this again" hold one while the presenter shows them). When the last one ends, the calls
/// waiting in zAfterMessageBoxes are queued to run.
class zcMessageBoxUp
{
public:
    zcMessageBoxUp();
    ~zcMessageBoxUp();
    zcMessageBoxUp(const zcMessageBoxUp&) = delete;
    zcMessageBoxUp& operator=(const zcMessageBoxUp&) = delete;
};

/// Installs the presenter (not owned); null removes it. Without one, messages are only logged.
void zSetMessageBoxPresenter(zcMessageBoxPresenter* presenter);
/// The installed presenter, or null.
zcMessageBoxPresenter* zGetMessageBoxPresenter();
