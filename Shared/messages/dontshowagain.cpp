/*
 * Asks a question unless a stored Yes or unattended mode already answers it. The setting is tested
 * first, then the mode, then the thread, and neither early return logs anything. The answer starts
 * as the style's fallback and is replaced by the user's choice when a presenter shows the box.
 */
#include "Shared/messages/dontshowagain.h"

#include "Shared/messages/messagebox.h"

#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"

int zMessageBoxDontShowAgain(zcProperties* props, const std::wstring& path, const std::wstring& key,
                             const wxString& message, const wxString& caption, long style,
                             wxWindow* parent, bool noIsCancel)
{
    const bool bound = props && !key.empty();
    if (bound && props->GetBool(path, key, false))
        return wxYES;
    if (zApp()->GetNoUserInteraction())
        return wxYES;

    const wxString line = zMessageBoxLogLine(message, style);
    int answer = zMessageBoxSafeAnswer(style);
    bool checked = false;
    zcMessageBoxPresenter* presenter = zGetMessageBoxPresenter();
    if (!zcThreads::IsMainThread())
    {
        moLogError("Programming error: a question was asked off the GUI thread and refused without "
                   "asking: %s",
                   line.utf8_str().data());
    }
    else
    {
        moLog("%s", line.utf8_str().data());
        if (presenter)
        {
            const wxString title = caption.empty() ? zMessageBoxDefaultCaption() : caption;
            int shown;
            {
                // The inner block ends the mark as soon as the box closes, so waiting calls are
                // queued before the answer is handled.
                zcMessageBoxUp up;
                shown = presenter->ShowDontShowAgain(message, title, style, parent, bound, checked);
            }
            answer = zMessageBoxAnswerFor(shown, style);
        }
    }
    // Stored before the No mapping below. With noIsCancel, a No with the box checked stores
    // nothing and returns wxCANCEL.
    if (checked && bound && (answer == wxYES || answer == wxOK))
        props->SetBool(path, key, true);
    if (noIsCancel && answer == wxNO)
        answer = wxCANCEL;
    return answer;
}
