// The main frame's merge and import commands, and dropped files.
#include "editor/shell/framewindow_ui.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "Shared/editing/editgate.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/formats/xmlimporter.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/datasourcetext.h"
#include "editor/shell/docreports.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/mergeimport.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"

namespace {

}  // namespace

void CFrameWindow::InitImportExportCommands()
{
    // A window takes either files through DragAcceptFiles or a drop target of its own.
    if (!GetDropTarget())
        DragAcceptFiles(true);
    else
        moLog("Dropped files: the frame already has a drop target");
    Bind(wxEVT_DROP_FILES, &CFrameWindow::OnDropFiles, this);
}

// Expects text that is already translated but a title that is still a key. Without user
// interaction it logs a warning instead of opening a box that nobody would answer.
void CFrameWindow::ShowDocumentMessage(const wxString& text, const wxString& titleKey, long icon)
{
    if (zNoUserInteraction()) {
        moLogVisibleWarning(L"%ls", text.ToStdWstring().c_str());
        return;
    }
    zMessageBox(text, zTranslate(titleKey.utf8_str()), wxOK | wxCENTRE | icon, this);
}

// With a document open the chosen source is merged into it; with none it is loaded as a document
// of its own. Merge-only types need a document to merge into, so one is created first when none is
// open.
void CFrameWindow::OnFileIO_Import(wxCommandEvent& event)
{
    zLogUsage("ui,CFrameWindow::OnFileIO_Import");
    zcBackgroundProcessingLocker background;
    if (g_bInRequestLoad) {
        moLog("Abandoning OnFileIO_Import as we are in the middle of a LoadAll and can't abandon it safely");
        return;
    }
    if (!g_pIORegistry)
        return;
    // The reader changes no document: an import into the open one is refused before any question.
    if (g_pDoc && zIsEditGateClosed()) {
        ShowDocumentMessage(zTranslate("DOC_IMPORT_NOT_IN_READER"), "MESSAGETITLE_INFO", wxICON_INFORMATION);
        return;
    }
    // The menu items are numbered consecutively from ID_IO_IMPORT_FIRST, so the offset is the
    // index of the type: the item with ID_IO_IMPORT_FIRST + 2 asks for type 2.
    const zGUID guid = g_pIORegistry->GetIOType(event.GetId() - ID_IO_IMPORT_FIRST);
    // The generic XML importer makes the file's root the dictionary: only a new document.
    if (g_pDoc && guid == zStringToGUID(XMLIMPORTER_GENERIC_GUID)) {
        ShowDocumentMessage(zTranslate("DOC_IMPORT_NEW_DOCUMENT_ONLY"), "MESSAGETITLE_INFO", wxICON_INFORMATION);
        return;
    }
    const bool mergeOnly = IsMergeOnlyImport(g_pIORegistry->GetIOTag(guid));
    bool justCreated = false;
    if (mergeOnly && !g_pDoc) {
        DoFileNew();
        // DoFileNew can return without a document, so the pointer is tested again before anything
        // relies on it.
        if (!g_pDoc) {
            moLog("GetDoc() NULL after DoFileNew on a mergonly IO import, probably means the user cancelled?");
            return;
        }
        justCreated = true;
    }
    moLog(L"Frm: OnFileIO_Import: %ls", g_pIORegistry->GetIOName(guid).c_str());
    std::wstring datasource;
    if (g_pDoc) {
        // A document created just above holds no work to warn about. For one that was already open
        // the user must confirm, and without user interaction the import ends here because nobody
        // can.
        if (!justCreated) {
            if (zNoUserInteraction())
                return;
            if (zMessageBox(zTranslate("DOC_IMPORT_WARNING"), zTranslate("MESSAGETITLE_CONFIRM"),
                            wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
                return;
        }
        if (g_pIORegistry->SelectDatasource(guid, datasource))
            MergeDatasource(datasource, guid, false);
        return;
    }
    // Only reached with no document open, since the branch above always returns.
    if (!TakeCareOfDirtyDocument())
        return;
    if (g_pIORegistry->SelectDatasource(guid, datasource))
        LoadDatasource(datasource, guid, wxString(), wxString(), true);
}

// Returns 1 when merged, 0 when refused or cancelled, and the driver's negative result on failure.
// It repeats the checks for a running load and a closed edit gate, so it does not depend on its
// caller having made them. With leaveRecent the recent list is neither added to nor removed from.
int CFrameWindow::MergeDatasource(const std::wstring& datasource, const zGUID& guid, bool leaveRecent)
{
    zLogUsage("ui,CFrameWindow::MergeDatasource");
    zcDebugInfo trace("MergeDatasource");
    zcBackgroundProcessingLocker background;
    if (g_bInRequestLoad) {
        moLog("Abandoning MergeDatasource as we are in the middle of a LoadAll and can't abandon it safely");
        return 0;
    }
    const std::wstring driverName = g_pIORegistry ? g_pIORegistry->GetIOName(guid) : std::wstring();
    moLogN("FRM:");
    // Only the log gets this stripped name; the driver and the recent list work with the full data
    // source string.
    const std::wstring safeName = zStripDatasourcePassword(datasource);
    moLog(L"MergeDatasource: %ls,%ls", driverName.c_str(), safeName.c_str());
    if (!g_pDoc)
        return 0;
    if (zIsEditGateClosed()) {
        moLog("MergeDatasource: refused, documents are read-only here");
        ShowDocumentMessage(zTranslate("DOC_IMPORT_NOT_IN_READER"), "MESSAGETITLE_INFO", wxICON_INFORMATION);
        return 0;
    }

    zsMergeOutcome out;
    // Existing entries the import would change while other users hold them are named once below.
    zcCheckoutRefusals refusals;
    {
        // The inner block ends the busy cursor before any of the message boxes below opens.
        wxBusyCursor busy;
        out = zMergeIntoDocument({g_pIORegistry, guid, g_pDoc, datasource});
    }
    if (!refusals.Empty())
        ShowDocumentMessage(refusals.Summary(), "MESSAGETITLE_INFO", wxICON_INFORMATION);
    if (out.bCancelled)
        return 0;
    // Comes before the error handling so that a merge which failed after adding sections still
    // updates the frame.
    if (out.bSectionsChanged) {
        moLog("SectionsChanged");
        OnSectionsChanged();
    }
    // Errors with a non-negative result are warnings: they are shown and saved, and the merge then
    // goes on as a success. A negative result is reported even when the driver left no error text.
    if (!out.asErrors.empty() || out.nResult < 0) {
        moLog("Errors on load: %d", (int)out.asErrors.size());
        std::wstring text = zFormatLoadErrorReport(out.nResult, out.asErrors);
        if (out.nResult < 0 && out.bWrote)
            text += L"\n\nAdded to the document before the failure: " + zMergeAddedText(out.before, out.after) +
                    L". The document is marked as changed; close it without saving to drop these changes.";
        // The merge's report is shown whatever the quiet state: an unattended import must not
        // fail unseen (it is logged as well).
        zMessageBox(text, zTranslate("MESSAGETITLE_ERROR"), wxOK | wxCENTRE | wxICON_ERROR, this);
        if (!out.asErrors.empty()) {
            // SaveLoadErrorReport reads its errors from a zcIO, and the driver that raised them
            // was destroyed inside zMergeIntoDocument, so a temporary one carries the collected
            // texts.
            zcIO report;
            for (const std::wstring& e : out.asErrors)
                report.AddLoadErrorW(e.c_str());
            SaveLoadErrorReport(datasource.c_str(), &report);
        }
        moLog("ClearLoadErrors");
        // A failed merge ends here, before the insertion event and the document's script hook,
        // even if it had already written entries.
        if (out.nResult < 0) {
            moLog(L"Removing from MRU: %ls", safeName.c_str());
            if (!leaveRecent)
                MRURemove(guid, datasource.c_str());
            return out.nResult;
        }
    }
    moLog("EvtIns");
    Evt_LemmasInserted.Trigger(this, nullptr);
    moLog("MRU");
    // The recent list gets the name reported by the driver, which may differ from the string
    // passed in.
    if (!leaveRecent)
        MRUAdd(guid, out.sDatasource.c_str());
    moLog("Del IO");

    // The document can carry its own script in the property "OnMergeImport" under "Lua". It runs
    // last, after the event and the recent list, and gets the document as its only argument. The
    // return value stays 1 whatever the script run reports.
    const std::wstring hook = g_pDoc->GetProperties()->GetString(L"Lua", L"OnMergeImport", L"");
    if (!hook.empty()) {
        zcDebugInfo luaTrace("LuaOnMergeImport");
        zsScriptRun run;
        run.eKind = zeScriptRunKind::DocumentHook;
        run.sName = L"OnMergeImport";
        run.bInteractive = false;
        zcDocument* doc = g_pDoc;
        std::wstring output;
        zRunScript(run, [&](std::wstring& e) {
            return zLuaRunDocumentScript(doc, hook, e, "OnMergeImport", {zsLuaArg::Object("zcDocument", doc)});
        }, output);
    }
    return 1;
}

// Collects the dropped paths, leaves the choice to zDecideDroppedFiles and carries it out. An
// empty drop, or one whose first path is empty, does nothing.
void CFrameWindow::OnDropFiles(wxDropFilesEvent& event)
{
    zcDebugInfo trace("CFrameWindow::OnDropFiles");
    moLog("CFrameWindow::OnDropFiles");
    std::vector<std::wstring> files;
    for (int i = 0; i < event.GetNumberOfFiles(); ++i)
        files.push_back(event.GetFiles()[i].ToStdWstring());
    const zsDropDecision drop = zDecideDroppedFiles(files);
    if (drop.eAction == zeDropAction::None)
        return;
#ifndef ZD_READER
    // This branch is compiled out when ZD_READER is defined, and a dropped file then goes to
    // OpenDocument whatever its extension.
    if (drop.eAction == zeDropAction::RunScript) {
        // A dropped script runs only when a person confirmed it; never unattended.
        if (zNoUserInteraction()) {
            moLogVisibleWarning(L"A dropped script is not run without confirmation: %ls", drop.sPath.c_str());
            return;
        }
        // No is the default button, and any answer other than Yes leaves the script unrun.
        if (zMessageBox(zTranslate("GENERIC_CONFIRM_DANGEROUS") + L"\n\n" + drop.sPath,
                        zTranslate("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxYES)
            return;
        moLog(L"[DropFile]LuaExec:%ls{", drop.sPath.c_str());
        zsScriptRun run;
        run.sName = drop.sPath;
        std::wstring output;
        const int rc = zRunScriptFile(run, drop.sPath, output);  // the sequence shows a failure
        moLog("}");
        if (rc == zLUA_OK && !output.empty())
            moLogVisibleWarning(L"Script returned: %ls", output.c_str());
        // Returns so that the script file is not opened as a document as well.
        return;
    }
#endif
    OpenDocument(drop.sPath, false, true);
}
