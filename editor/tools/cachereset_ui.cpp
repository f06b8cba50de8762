/*
 * Runs the cache reset from the user's side: it refuses while a document is open, asks for
 * confirmation, reads the configured cache path from the options and hands the folder list to the
 * removal. Folders that could not be removed are reported one by one afterwards.
 */
#include "editor/tools/cachereset_ui.h"

#include <wx/app.h>
#include <wx/stdpaths.h>

#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/options.h"
#include "editor/tools/cachereset.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"

namespace
{
// May be null, without an application object or a top window; the message boxes then get no
// parent.
wxWindow* Parent() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }
} // namespace

void Tools_ResetCaches()
{
    moLog("Tools_ResetCaches");
    // Suppresses the messages and the question, not the rules: an open document still ends the
    // command, and without one the removal goes ahead unasked.
    const bool quiet = zApp()->GetNoUserInteraction();
    if (zApp()->GetCurrentDoc())
    {
        if (!quiet)
            zMessageBox(L"Please save your changes and close the document before proceeding.",
                        zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, Parent());
        return;
    }
    // Any answer but Yes ends the command, and No is the default button.
    if (!quiet &&
        zMessageBox(L"Are you sure you want to reset your local ODBC cache?\r\n\r\nThis clears local cached copies of "
                    L"entries, so the first time you open the database again may be slower as entries must re-load "
                    L"into local cache. This may sometimes help resolve problems opening the database, especially "
                    L"if there was an unclean application exit while you were working, which could cause the cache "
                    L"to be in an inconsistent state - that would be a typical situation you might need to reset "
                    L"your cache. This does not affect the server or other computers.",
                    zTranslate("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, Parent()) != wxYES)
        return;
    // Stays empty when there are no options, which zCacheResetFolders treats like an unset path.
    std::wstring configured;
    if (zcOptions* options = zGetOptions())
    {
        options->AddProperty(zTYPE_STRING, L"/ODBC", L"CachePath", L"");
        configured = options->GetString(L"/ODBC", L"CachePath", L"");
    }
    const std::filesystem::path userData(wxStandardPaths::Get().GetUserDataDir().utf8_string());
    const zsCacheResetResult result = zRemoveCacheFolders(zCacheResetFolders(configured, userData));
    for (const std::filesystem::path& failed : result.failed)
        moLogVisibleWarning("Error removing cache folder (%s)", failed.string().c_str());
}
