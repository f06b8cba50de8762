/*
 * Runs the update check at start-up and, when it yields a version text, builds a page from it and
 * shows that in the popup.
 */
#include "Shared/updatecheck/updatecheck_ui.h"

#include "Shared/folders/appfolders.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/updatecheck/updatecheck.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

bool zCheckIfNewVersionHelper(const std::wstring& app, const std::wstring& version, const std::wstring& endpoint)
{
    moLog("zCheckIfNewVersionHelper");
    if (zIsRunningFromSourceTree())
        return false;
    std::wstring latest, url;
    const bool result = zCheckIfNewVersionStart(app, version, endpoint, latest, url);
    // The popup depends on the version text alone, not on the result, so a false result can still
    // come with a page.
    if (!zApp()->GetNoUserInteraction() && !latest.empty()) {
        const std::string page = zBuildNewVersionPage(app, version, latest, url);
        zShowPopupHTML(nullptr, wxString(g_LocEngine.FindTranslation("UPDATECHECK_TITLE")), zFromUTF8(page));
    }
    return result;
}
