/*
 * Connects the JSON entry tools to the window: finds the current document and selection, asks for
 * files, calls the import logic under a busy cursor and reports the outcome. The two imports
 * follow the same order: check that the run is possible, open the file dialog, import, refresh the
 * frame, then tell the user. Cancelling a dialog yields an empty result and ends the command
 * without a message. Messages go through Tell, which also serves runs without user interaction.
 */
#include "editor/tools/jsontools_ui.h"

#include <wx/app.h>
#include <wx/utils.h>

#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/text/clipboard.h"
#include "editor/server/entryjson.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/tools/jsontools.h"
#include "platform/filedialogs_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"

namespace
{
const wchar_t* const kNoDocument = L"Please create or open a document first to use this";

// Null before the application object exists.
wxWindow* Parent()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// The text is logged in any case, so a run without user interaction still leaves its outcome in
// the log while the box, which would wait for an answer, is left out.
void Tell(const std::wstring& text, long icon = wxICON_INFORMATION)
{
    moLog(L"%ls", text.c_str());
    if (!zApp()->GetNoUserInteraction())
        zMessageBox(text, zTranslate(icon == wxICON_WARNING ? "MESSAGETITLE_WARNING" : "MESSAGETITLE_INFO"),
                    wxOK | icon, Parent());
}
} // namespace

void Tool_CopyEntryAsJSON()
{
    moLog("func,Tool_CopyEntryAsJSON");
    CFrameWindow* frame = zGetFrame();
    // Each step yields null when the one before is missing, so without a frame, document, section
    // window or selected entry the command ends quietly.
    CSectionWindow* window = frame && zApp()->GetCurrentDoc() ? frame->GetSelectedSectionWindow() : nullptr;
    zcEntry* entry = window ? window->GetSelectedEntry() : nullptr;
    if (!entry)
        return;
    if (!zCopyTextToClipboard(zGenerateEntryJSON(entry)))
        Tell(L"The entry could not be put on the clipboard.", wxICON_WARNING);
}

void zImportJSON()
{
    moLog("zImportJSON");
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc) {
        Tell(kNoDocument, wxICON_WARNING);
        return;
    }
    zcDictionary* dict = doc->GetDictionary();
    zcLanguage* section = dict && dict->GetNumSections() > 0 ? dict->GetLanguage(0) : nullptr;
    if (!section)
        return;
    const std::wstring path =
        zDlgFileOpen(L"JSON files (*.json)|*.json|Text files (*.txt)|*.txt|All files (*.*)|*.*");
    if (path.empty())
        return;
    std::string utf8;
    std::wstring error;
    if (!zReadJSONFile(path, utf8, &error)) {
        Tell(error + L" Nothing was imported.", wxICON_WARNING);
        return;
    }
    zsJSONImport result;
    {
        wxBusyCursor busy;
        result = zImportEntryJSON(doc, section, utf8);
    }
    if (!result.bOK) {
        Tell(zJSONImportError(result), wxICON_WARNING);
        return;
    }
    // Reached after a successful import; a refused text has returned above with the section
    // unchanged, so there is nothing to refresh.
    if (CFrameWindow* frame = zGetFrame())
        frame->OnSectionsChanged();
    Tell(L"Import JSON: " + std::to_wstring(result.nEntries) + L" entries imported into \"" + section->GetNameL() +
         L"\".");
}

void zImportJSON_Batch()
{
    moLog("zImportJSON_Batch");
    zcDocument* doc = zApp()->GetCurrentDoc();
    if (!doc) {
        Tell(kNoDocument, wxICON_WARNING);
        return;
    }
    // Asked before the dialog opens, so nobody picks files for an import that cannot run.
    if (const std::wstring refusal = zJSONBatchRefusal(doc, zApp()->GetCurrentIO()); !refusal.empty()) {
        Tell(refusal, wxICON_WARNING);
        return;
    }
    const std::vector<std::wstring> paths = zDlgFilesOpen(L"*.json", {}, L"Please select one or more files");
    if (paths.empty())
        return;
    // The batch starts at the section of the selected window; without a window or section node, or
    // with a negative index, it starts at the first section.
    int start = 0;
    CFrameWindow* frame = zGetFrame();
    if (CSectionWindow* window = frame ? frame->GetSelectedSectionWindow() : nullptr)
        if (zcNode* node = window->GetSectionNode())
            start = node->FindOurIndex() < 0 ? 0 : node->FindOurIndex();
    std::vector<zsJSONBatchFile> files;
    {
        wxBusyCursor busy;
        files = zImportJSONBatch(doc, start, paths);
    }
    // The new sections and entries get their windows.
    if (frame)
        frame->OnSectionsChanged();
    std::wstring report = L"Import JSON BATCH:";
    bool failed = false;
    for (const zsJSONBatchFile& file : files) {
        report += L"\n" + file.sPath + L": ";
        // nSection counts from 0 and the report from 1, so index 0 reads "section 1". One failed
        // file is enough to make the whole report a warning.
        if (file.result.bOK) {
            report += std::to_wstring(file.result.nEntries) + L" entries into section " +
                      std::to_wstring(file.nSection + 1);
        } else {
            failed = true;
            report += zJSONImportError(file.result);
        }
    }
    Tell(report, failed ? wxICON_WARNING : wxICON_INFORMATION);
}
