/*
 * Decides whether a message becomes a modal box, a call queued to the GUI thread or just a log
 * line, and reduces the outcome to a button the style offers. The style helpers all rest on
 * zMessageBoxButtons, so the button rules live in one place. Deferred calls travel through the
 * presenter's queue, are parked if a box is up when they come due, and are queued again when the
 * last box closes. The presenter pointer is atomic because any thread may read it; the box count
 * and the parked calls belong to the GUI thread.
 */
#include "Shared/messages/messagebox.h"

#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"

#include <atomic>
#include <memory>
#include <vector>

namespace
{
std::atomic<zcMessageBoxPresenter*> g_pPresenter{nullptr};
int g_nBoxesUp = 0;  // GUI thread

// Calls of zAfterMessageBoxes that came due while a box was up (GUI thread).
std::vector<std::shared_ptr<std::function<void()>>>& Waiting()
{
    static std::vector<std::shared_ptr<std::function<void()>>> waiting;
    return waiting;
}

bool PostAfterBoxes(zcMessageBoxPresenter* presenter, std::shared_ptr<std::function<void()>> call)
{
    // The count is read when the queued call runs, not when it is posted, since a box may open or
    // close in between. The result tells whether the call was queued, not whether it has run.
    return presenter && presenter->PostToGUIThread([call] {
        if (g_nBoxesUp > 0)
            Waiting().push_back(call);
        else
            (*call)();
    });
}

const char* KindOf(long style)
{
    // A style with two icon bits matches no case and gets the empty kind, as does one with none.
    switch (style & (wxICON_WARNING | wxICON_ERROR | wxICON_QUESTION | wxICON_INFORMATION))
    {
    case wxICON_WARNING:
        return "WARNING:";
    case wxICON_ERROR:
        return "ERROR:";
    case wxICON_QUESTION:
        return "QUESTION:";
    case wxICON_INFORMATION:
        return "INFO:";
    default:
        return "";
    }
}

const char* AnswerName(int answer)
{
    switch (answer)
    {
    case wxYES:
        return "Yes";
    case wxNO:
        return "No";
    case wxCANCEL:
        return "Cancel";
    default:
        return "OK";
    }
}
} // namespace

void zSetMessageBoxPresenter(zcMessageBoxPresenter* presenter)
{
    g_pPresenter = presenter;
}

int zcMessageBoxPresenter::ShowDontShowAgain(const wxString& message, const wxString& caption, long style,
                                             wxWindow* parent, bool, bool& checked)
{
    // Set here so that a presenter without a check box never leaves the caller's variable unset.
    checked = false;
    return Show(message, caption, style, parent);
}

bool zMessageBoxIsUp()
{
    return g_nBoxesUp > 0;
}

bool zAfterMessageBoxes(std::function<void()> call)
{
    return PostAfterBoxes(g_pPresenter, std::make_shared<std::function<void()>>(std::move(call)));
}

zcMessageBoxUp::zcMessageBoxUp()
{
    ++g_nBoxesUp;
}

zcMessageBoxUp::~zcMessageBoxUp()
{
    // Boxes can nest: with two up, closing the inner one brings the count to 1 and the parked
    // calls keep waiting.
    if (--g_nBoxesUp > 0)
        return;
    // Queued rather than run here: the caller of the box that closed goes on first.
    std::vector<std::shared_ptr<std::function<void()>>> waiting;
    // The shared list is emptied before anything is posted. A call that finds a new box up when it
    // runs parks itself there again.
    waiting.swap(Waiting());
    for (auto& call : waiting)
        PostAfterBoxes(g_pPresenter, std::move(call));
}

zcMessageBoxPresenter* zGetMessageBoxPresenter()
{
    return g_pPresenter;
}

long zMessageBoxButtons(long style)
{
    const long yes = style & wxYES, no = style & wxNO, cancel = style & wxCANCEL;
    // Yes alone becomes Yes and No, so a question always offers a way to decline. Cancel is added
    // if its bit was set.
    if (yes || no)
        return wxYES | wxNO | cancel;
    if (cancel)
        return wxOK | wxCANCEL;
    return wxOK;
}

bool zMessageBoxIsQuestion(long style)
{
    return zMessageBoxButtons(style) != wxOK;
}

int zMessageBoxSafeAnswer(long style)
{
    const long buttons = zMessageBoxButtons(style);
    if (buttons & wxCANCEL)
        return wxCANCEL;
    if (buttons & wxNO)
        return wxNO;
    return wxOK;
}

int zMessageBoxDefaultButton(long style)
{
    const long buttons = zMessageBoxButtons(style);
    // wxNO_DEFAULT is tested first and wins when both default bits are set. For an OK and Cancel
    // box it selects Cancel.
    if (style & wxNO_DEFAULT)
        return (buttons & wxNO) ? wxNO : (buttons & wxCANCEL) ? wxCANCEL : (buttons & wxYES) ? wxYES : wxOK;
    if (style & wxCANCEL_DEFAULT)
        return (buttons & wxCANCEL) ? wxCANCEL : (buttons & wxNO) ? wxNO : wxOK;
    return (buttons & wxYES) ? wxYES : wxOK;
}

int zMessageBoxAnswerFor(int endedWith, long style)
{
    // Zero shares no bit with any button mask, so an unknown identifier falls through to the
    // fallback answer.
    int answer = 0;
    switch (endedWith)
    {
    case wxID_OK:
    case wxOK:
        answer = wxOK;
        break;
    case wxID_YES:
    case wxYES:
        answer = wxYES;
        break;
    case wxID_NO:
    case wxNO:
        answer = wxNO;
        break;
    case wxID_CANCEL:
    case wxCANCEL:
        answer = wxCANCEL;
        break;
    default:
        break;
    }
    // Escape in a Yes/No box may arrive as wxID_CANCEL: the answer becomes wxCANCEL, which is not
    // among that box's buttons, so the result is wxNO.
    return (answer & zMessageBoxButtons(style)) ? answer : zMessageBoxSafeAnswer(style);
}

wxString zMessageBoxDefaultCaption()
{
    // The program's name as start-up settled it (the catalogue's "APPLICATION_NAME" or the
    // program's own name); a box is never titled with a raw catalogue key.
    return g_sAppName.empty() ? wxString("Zedra") : wxString(g_sAppName);
}

wxString zMessageBoxLogLine(const wxString& message, long style)
{
    return wxString("MSG:") + KindOf(style) + message;
}

int zMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent)
{
    // Read once, so that the null test and the later call use the same pointer even if another
    // thread replaces the presenter meanwhile.
    zcMessageBoxPresenter* presenter = g_pPresenter;
    const int safe = zMessageBoxSafeAnswer(style);
    if (!zcThreads::IsMainThread() && zMessageBoxIsQuestion(style))
    {
        // Only the GUI thread may wait for a person; a worker that asks would either block the
        // program or act on an answer nobody gave.
        moLogError("Programming error: a question was asked off the GUI thread and answered %s "
                   "without asking: %s",
                   AnswerName(safe), zMessageBoxLogLine(message, style).utf8_str().data());
        return safe;
    }
    // Just notices get here, as questions from a worker have returned above. The queued call
    // enters this function again on the GUI thread, which does the logging and checks for
    // unattended mode; wxOK here does not mean that anyone has seen the message.
    if (!zcThreads::IsMainThread())
    {
        // The parent window belongs to the GUI thread and may be gone when the call runs there.
        if (presenter && presenter->PostToGUIThread(
                             [message, caption, style] { zMessageBox(message, caption, style, nullptr); }))
            return wxOK;
        moLog("%s", zMessageBoxLogLine(message, style).utf8_str().data());
        return wxOK;
    }

    const wxString line = zMessageBoxLogLine(message, style);
    // Checked after the thread tests, so this branch and the box below run on the GUI thread
    // alone.
    if (zApp()->GetNoUserInteraction())
    {
        moLogVisibleWarning("%s", line.utf8_str().data());
        return safe;
    }
    moLog("%s", line.utf8_str().data());
    if (!presenter)
        return safe;
    const wxString title = caption.empty() ? zMessageBoxDefaultCaption() : caption;
    int shown;
    {
        // The mark lasts just as long as the presenter's modal loop; calls that come due inside
        // that loop see it and wait.
        zcMessageBoxUp up;
        shown = presenter->Show(message, title, style, parent);
    }
    const int answer = zMessageBoxAnswerFor(shown, style);
    if (zMessageBoxIsQuestion(style))
        moLog("MSG answer: %s", AnswerName(answer));
    return answer;
}
