/*
 * Puts dialogs, checks and messages around saving and loading style files for the current
 * document. The two save commands differ only in the sets they pass to Save, which asks for a
 * path, writes the file and shows a message only on failure. Loading checks the privilege and the
 * edit gate before it asks for a file, applies the file, logs the report and then announces the
 * changed style sets.
 */
#include "editor/tools/stylefiles_ui.h"

#include <wx/filefn.h>
#include <wx/utils.h>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/shell/currentdoc.h"
#include "editor/tools/stylefiles.h"
#include "platform/filedialogs_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace
{

std::wstring StyleFileFilter()
{
    return zTranslate("FILETYPE_TEXT") + L" (*.txt)|*.txt";
}

// The save dialog; the working folder is kept whatever the answer. "" when cancelled.
std::wstring AskSavePath()
{
    const wxString workingFolder = wxGetCwd();
    const std::wstring path = zDlgFileSave(StyleFileFilter(), {}, L"Styles.txt", zTranslate("DLG_FILE_SELECTOUTPUTFILE"));
    wxSetWorkingDirectory(workingFolder);
    return path;
}

void Save(const std::vector<const zcStyles*>& sets)
{
    const std::wstring path = AskSavePath();
    if (path.empty())
        return;
    std::wstring error;
    bool saved;
    {
        // The block ends the busy cursor before an error box can appear.
        wxBusyCursor busy;
        saved = zWriteStyleFile(path, zStyleFileText(sets), error);
    }
    if (!saved)
        zMessageBox(error, zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
}

}  // namespace

void Tool_SaveStyleSet()
{
    moLog("Tool_SaveStyleSet");
    if (g_pDoc && g_pDoc->GetCurrentStyles())
        Save({g_pDoc->GetCurrentStyles()});
}

void Tool_SaveStyles()
{
    moLog("Tool_SaveStyles");
    if (g_pDoc)
        Save(zAllStyleSets(*g_pDoc));
}

void Tool_LoadStyles()
{
    moLog("Tool_LoadStyles");
    zcDocument* doc = g_pDoc;
    if (!doc)
        return;
    const wxString title = "Load styles";
    // Both refusals come before the file dialog, so the user does not pick a file that could not
    // be loaded anyway.
    if (!zUserHasPrivilege(100, doc))
    {
        zMessageBox("Insufficient privileges: loading styles requires DTD edit privileges.", title,
                    wxOK | wxICON_WARNING);
        return;
    }
    if (zIsEditGateClosed())
    {
        zMessageBox("The document cannot be changed now, so no styles were loaded.", title, wxOK | wxICON_WARNING);
        return;
    }
    const std::wstring path = zDlgFileOpen(StyleFileFilter(), {}, L"Styles.txt");
    if (path.empty())
        return;
    zsStyleLoadResult result;
    {
        wxBusyCursor busy;
        result = zLoadStyleFile(doc, path);
    }
    moLog(L"zLoadStyles: %ls", zStyleLoadReport(result).c_str());
    // A refused file has changed nothing, so the command ends here without announcing a change.
    if (!result.bLoaded)
    {
        zMessageBox(result.sError, title, wxOK | wxICON_ERROR);
        return;
    }
    // Saved with the document; the previews and the style-set lists follow.
    zStyleSetsChanged(doc, true, true);
    // A load without skipped lines shows no box; its counts are in the log line above.
    if (result.nSkipped)
        zMessageBox(zStyleLoadReport(result), title, wxOK | wxICON_INFORMATION);
}
