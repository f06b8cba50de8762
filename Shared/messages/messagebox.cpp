#include "Shared/messages/messagebox.h"

#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"

#include <atomic>

namespace
{
std::atomic<zcMessageBoxPresenter*> g_pPresenter{nullptr};

const char* KindOf(long style)
{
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
} // namespace

void zSetMessageBoxPresenter(zcMessageBoxPresenter* presenter)
{
    g_pPresenter = presenter;
}

wxString zMessageBoxLogLine(const wxString& message, long style)
{
    return wxString("MSG:") + KindOf(style) + message;
}

int zMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent)
{
    zcMessageBoxPresenter* presenter = g_pPresenter;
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
    if (zApp()->GetNoUserInteraction())
    {
        moLogVisibleWarning("%s", line.utf8_str().data());
        return wxOK;
    }
    moLog("%s", line.utf8_str().data());
    if (!presenter)
        return wxOK;
    const wxString title =
        caption.empty() ? wxString(g_LocEngine.FindTranslation("APPLICATION_NAME")) : caption;
    return presenter->Show(message, title, style, parent);
}
