// The main frame's Save and Save As, their reports, and closing the document and the
// application.
#include "editor/shell/framewindow_ui.h"

#include "editor/settings/localiseeditor_ui.h"

#include <wx/busyinfo.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <ctime>
#include <filesystem>
#include <vector>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/options/appoptions.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/datasourcetext.h"
#include "editor/shell/docreports.h"
#include "editor/shell/docstorage.h"
#include "editor/shell/doctrust.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/placeholders.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/shell/programinfo.h"
#include "editor/shell/recoverycopy.h"
#include "editor/shell/registration.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "platform/configstore.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "platform/filedialogs_ui.h"

namespace fs = std::filesystem;

namespace {

/// How long a save waits for another writer to give the document back.
constexpr int kSaveLockWaitMs = 5000;

// The driver that Save falls back on when the document has no driver, or has one that cannot save.
zGUID NativeGUID()
{
    return zStringToGUID(ZEDRAFILE_GUID_TEXT);
}

// Shown when another save of this frame is still counted in m_nDocumentBusy. The message below is
// for the other case, where the document's lock was not given up within the waiting time.
void BusyMessage()
{
    moLog("Save:BUSY");
    zMessageBox("Sorry, the document is busy (most probably busy performing an auto-backup?); please wait a few "
                "seconds and try again.",
                zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
}

void LockRefusedMessage()
{
    zMessageBox("The document is being changed by another task that did not finish in time; nothing was saved. "
                "Please try again in a moment.",
                zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR);
}

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    // localtime_r fills the caller's own structure instead of the shared one that localtime
    // returns, so another thread's call cannot change it.
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

/// Asks for a native file to save to; empty when cancelled or nobody can be asked.
std::wstring AskNativeFile(wxWindow* parent)
{
    if (zNoUserInteraction())
        return std::wstring();
    std::wstring path = zDlgFileSave(wxString(zTranslate("FILETYPE_ZEDRA") + " (*.zddict)|*.zddict").ToStdWstring(),
                                     g_Options.m_sProjectFolder, {}, {}, parent);
    if (path.empty())
        return std::wstring();
    // Only a missing extension is supplied: "book" becomes "book.zddict", while "book.xml" stays
    // as typed.
    if (fs::path(path).extension().empty())
        path += L".zddict";
    return path;
}

/// Where recovery copies go: the backups folder.
std::wstring RecoveryFolder()
{
    return !g_Options.m_sBackupFolder.empty() ? g_Options.m_sBackupFolder
                                              : (fs::path(GetDefaultAppDocumentsFolder()) / "Backups").wstring();
}

/// Tells every section window that the document's entries are saved.
/// After a save: the entries whose text is not valid markup were written with that text as
/// typed; the user is told which they are (among `lemmas`, those the save wrote).
void ReportUnparsedText(const std::vector<std::wstring>& lemmas, wxWindow* parent)
{
    const std::wstring text = zFormatUnparsedTextReport(lemmas);
    if (!text.empty())
        zMessageBox(text, zTranslate("MESSAGETITLE_WARNING"), wxOK | wxICON_WARNING, parent);
}

void NotifySectionWindowsSaved()
{
    // Walks the windows of kind 0 by number until none is returned; the cast passes over those
    // that are not section windows.
    for (unsigned n = 0; CZDWindow* window = zGetWindowOfKind(n, 0); ++n)
        if (auto* section = dynamic_cast<CSectionWindow*>(window))
            section->OnDocumentSaved();
}

/// Removes what native-file saves killed midway left in `folder` (only `target`'s when given).
void RemoveSaveLeftovers(const std::wstring& folder, const std::wstring& target)
{
    for (const std::wstring& path : zRemoveSaveLeftovers(folder, target))
        moLog(L"Removed the unfinished file of an earlier save: %ls", path.c_str());
}

/// The same for the leftovers of saves to the native file `file`.
void RemoveSaveLeftoversOf(const std::wstring& file)
{
    const fs::path p(file);
    // Without a file name the target would be empty, and an empty target widens the removal to
    // every leftover in the folder.
    if (p.has_filename())
        RemoveSaveLeftovers(p.parent_path().wstring(), p.filename().wstring());
}

}  // namespace

void CFrameWindow::InitDocumentCommands()
{
    m_MRU.Load(g_pConfig);
    UpdateMRUMenu();
    if (!zIsReader()) {
        // Saves killed in an earlier run may have left their unfinished files beside the
        // documents of the recent list and in the backups folder.
        const std::wstring nativeTag = g_pIORegistry ? g_pIORegistry->GetIOTag(NativeGUID()) : std::wstring();
        for (int i = 0; i < m_MRU.GetCount(); ++i) {
            const zsDatasourceString entry = zParseDatasourceString(m_MRU.GetFile(i));
            // Only entries of the native driver are plain files with a folder to look in. An empty
            // tag is excluded, so that without a registry nothing matches.
            if (entry.bTagged && entry.sTag == nativeTag && !nativeTag.empty())
                RemoveSaveLeftoversOf(entry.sDatasource);
        }
        RemoveSaveLeftovers(RecoveryFolder(), std::wstring());
    }
}

// ---- saving --------------------------------------------------------------------------------

void CFrameWindow::OnFileSave(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnFileSave");
    zcDebugInfo scope("FileSave");
    moLog("FRM: OnFileSave");
    if (zIsReader()) {
        SayNotAvailable(wxString("Save"));
        return;
    }
    // Raised for the whole save, including the dialogs it may open, and lowered whatever Save
    // returns.
    ++g_nCommandDepth;
    Save();
    --g_nCommandDepth;
}

// Saves through the document's current driver, or hands over to SaveAs when that driver cannot
// save. Returns true only when zFinishSave counts the save as done, so callers such as
// TakeCareOfDirtyDocument must not discard the document on false. Once m_nDocumentBusy is raised,
// each return below lowers it again.
bool CFrameWindow::Save()
{
    moLog("FRM: Save");
    zcDebugInfo scope("Save");
    // Lives to the end of the method, so it covers the dialogs and reports as well as the writing.
    zcBackgroundProcessingLocker locker;
    if (g_bInRequestLoad) {
        moLog("Abandoning Save as we are in the middle of a LoadAll and can't abandon it safely");
        return false;
    }
    zcDocument* doc = g_pDoc;
    if (!doc) {
        moLogError("Save: GetDoc()!=NULL");
        return false;
    }
    // The reader writes no document back, whatever its source could do.
    if (zIsReader())
        return false;
    zcIO* io = zApp()->GetCurrentIO();
    // The empty path makes SaveAs ask for a file. This comes before the busy check because SaveAs
    // makes its own check and keeps the counter itself.
    if (io && !(g_pIORegistry->GetIOFlags(io) & IOFLAG_SAVE))
        return SaveAs(NativeGUID(), std::wstring());
    if (m_nDocumentBusy >= 1) {
        BusyMessage();
        return false;
    }
    ++m_nDocumentBusy;
    // Remembers that the driver was created for this save. If the user cancels or the save fails,
    // it is deleted again and the document is back to having no driver.
    bool createdDriver = false;
    if (!io) {
        if (!Create_IO(NativeGUID())) {
            --m_nDocumentBusy;
            return false;
        }
        createdDriver = true;
        io = zApp()->GetCurrentIO();
    }
    int result = -1;
    int saveErrors = 0;
    // The entries this save writes, before the save clears their marks: those holding text that
    // is not valid markup are named afterwards (without looking into every entry).
    const std::vector<zcEntry*> written = zEntriesForNextSave(doc);
    // Also the case for the driver just created above, which has no data source yet.
    if (io->GetDatasource().empty()) {
        // An unnamed document: the user picks the native file.
        const std::wstring path = AskNativeFile(this);
        if (path.empty()) {
            moLog("Save: Untitled document: Prompt for filename cancelled");
            if (createdDriver)
                Delete_IO();
            --m_nDocumentBusy;
            return false;
        }
        RemoveSaveLeftoversOf(path);
        wxBusyInfo busy(zTranslate("DOC_SAVING"), this);
        zeSaveLock lock;
        // An unnamed document is written by the driver's save-as operation, since the driver has
        // to be given its file first.
        result = zRunDriverSaveAs(doc, io, path, kSaveLockWaitMs, lock);
        if (lock == zSAVELOCK_REFUSED)
            LockRefusedMessage();
        if (result >= 0)
        {
            UpdateDatasourceName();
            // The document has its file now: the previews show its default page again.
            for (unsigned n = 0; CZDWindow* window = zGetWindowOfKind(n, 0); ++n)
                if (auto* section = dynamic_cast<CSectionWindow*>(window))
                    section->ShowDefaultPreviewPage();
        }
    } else {
        const int flags = g_pIORegistry->GetIOFlags(io);
        // Only the native driver's data source is a file path whose folder can be searched for
        // leftovers.
        if (io->GetDatasourceType() == NativeGUID())
            RemoveSaveLeftoversOf(io->GetDatasource());
        // Held by pointer because the wait notice is wanted only for sources that are not on a
        // network, yet must last beyond the if statement.
        std::unique_ptr<wxBusyInfo> busy;
        if (!(flags & IOFLAG_NETWORK))
            busy = std::make_unique<wxBusyInfo>(zTranslate("DOC_SAVING"), this);
        moLog("Save:LockDoc");
        zeSaveLock lock;
        result = zRunDriverSave(doc, io, flags, kSaveLockWaitMs, lock);
        if (lock == zSAVELOCK_HELD)
            moLogVisibleWarning("WARNING:Save being called but document already locked, so we can't lock for the "
                                "save. (This is unlikely to be harmful, but shouldn't really occur.)");
        if (lock == zSAVELOCK_REFUSED)
            LockRefusedMessage();
        moLog("Save:Saved:Unlock");
    }
    // Taken before ReportSaveErrors, which clears the driver's list; read after it, the count
    // would be 0 and zFinishSave would take a save with errors for a complete one.
    saveErrors = io->GetNumSaveErrors();
    bool saved = false;
    if (result < 0) {
        ReportSaveErrors(result, io);
        // Comes after the report but before the driver may be deleted, and uses the count saved
        // above.
        zFinishSave(doc, result, saveErrors);
        if (createdDriver)
            Delete_IO();
    } else {
        MRUAdd(io->GetDatasourceType(), io->GetDatasource().c_str());
        // A result of 0 or more is not enough for true here: save errors can still leave the
        // document marked as changed.
        saved = zFinishSave(doc, result, saveErrors);
        if (saved)
            NotifySectionWindowsSaved();
        ReportSaveErrors(result, io);
        // Looks only at the entries collected before the save, and only when it did not fail,
        // since the text tells the user that they were saved.
        ReportUnparsedText(zEntriesWithUnparsedText(written), this);
    }
    UpdateDatasourceName();
    --m_nDocumentBusy;
    moLog("Save: %s", saved ? "saved" : "not saved");
    return saved;
}

bool CFrameWindow::DoSaveAs(const std::wstring& path)
{
    return SaveAs(NativeGUID(), path);
}

void CFrameWindow::OnFileIO_SaveAs(wxCommandEvent& event)
{
    zLogUsage("ui,CFrameWindow::OnFileIO_SaveAs");
    if (!g_pIORegistry)
        return;
    // Menu ids run in step with the registry's drivers: ID_IO_SAVEAS_FIRST + 2 picks the driver
    // with index 2.
    SaveAs(g_pIORegistry->GetIOType(event.GetId() - ID_IO_SAVEAS_FIRST), std::wstring());
}

// Writes the document through a newly allocated driver, which replaces the current one only after
// the write has succeeded. Until then a refusal, cancellation or failure leaves the document with
// its old driver and data source. An empty path means that the user is asked.
bool CFrameWindow::SaveAs(const zGUID& guid, const std::wstring& path)
{
    zLogUsage("ui,CFrameWindow::SaveAs");
    if (zIsReader())
        return false;
    zcDebugInfo scope("SaveAs");
    zcBackgroundProcessingLocker locker;
    if (g_bInRequestLoad) {
        moLog("Abandoning SaveAs as we are in the middle of a LoadAll and can't abandon it safely");
        return false;
    }
    if (!g_pIORegistry)
        return false;
    moLog(L"Frm: SaveAs: %ls", g_pIORegistry->GetIOName(guid).c_str());
    zcDocument* doc = g_pDoc;
    if (!doc) {
        moLogError("SaveAs: pDoc!=NULL");
        return false;
    }
    // A copy of a partly loaded document would silently lose the entries that are not in memory.
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1) {
        moLog("SaveAs: not every entry could be loaded; nothing was written");
        return false;
    }
    // The target is settled before the document is marked busy, so cancelling the file dialog has
    // nothing to undo.
    std::wstring target = path;
    if (target.empty()) {
        if (guid == NativeGUID())
            target = AskNativeFile(this);
        else if (!zNoUserInteraction())
            g_pIORegistry->SelectDatasource(guid, target);
        // Also reached when nobody can be asked and no path was given: nothing is written.
        if (target.empty())
            return false;
    }
    if (m_nDocumentBusy >= 1) {
        BusyMessage();
        return false;
    }
    // From here on each way out has to lower the counter again; one left raised would make later
    // saves report a busy document.
    ++m_nDocumentBusy;
    zcIO* io = g_pIORegistry->AllocateIO(guid);
    if (!io) {
        --m_nDocumentBusy;
        return false;
    }
    if (guid == NativeGUID())
        RemoveSaveLeftoversOf(target);
    int result = -1;
    {
        // The braces end the wait notice before the reports below open their own messages.
        wxBusyInfo busy(zTranslate("DOC_SAVING"), this);
        moLog("SaveAs:Lock");
        zeSaveLock lock;
        result = zRunDriverSaveAs(doc, io, target, kSaveLockWaitMs, lock);
        if (lock == zSAVELOCK_REFUSED)
            LockRefusedMessage();
        moLog("SaveAs:Unlocked");
    }
    if (result == zIO_SAVE_CANCELLED) {
        // The user said no to a question of the driver: nothing was written, nothing to say.
        moLog("SaveAs: cancelled");
        io->ClearSaveErrors();
        // The document outlives this driver, so the link between them is cut before the driver is
        // deleted.
        io->SetDoc(nullptr);
        delete io;
        UpdateDatasourceName();
        --m_nDocumentBusy;
        return false;
    }
    // Kept before ReportSaveErrors clears the list, because the decision further down on whether
    // the save is complete needs the true count.
    const int saveErrors = io->GetNumSaveErrors();
    ReportSaveErrors(result, io);
    if (result < 0) {
        if (!zNoUserInteraction())
            zMessageBox(zTranslate("DOC_SAVE_AS_FAILED"), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
        else
            moLog("DOC_SAVE_AS_FAILED");
        io->SetDoc(nullptr);
        delete io;
        UpdateDatasourceName();
        --m_nDocumentBusy;
        return false;
    }
    {
        wxBusyCursor busy;
        // Acts on the application's current driver, so it has to run before AppSetIO makes the new
        // one current.
        Delete_IO();
        io->AttachDoc(doc);
        // A checkout controller of this document is switched to the new driver, since the old one
        // has just been deleted.
        if (zcCheckoutController* controller = g_CheckoutControllers.Find(doc))
            controller->SetIO(io);
        zApp()->AppSetIO(io);
        UpdateDatasourceName();
        MRUAdd(guid, io->GetDatasource().c_str());
    }
    // A result of 0 or more with save errors still means that the driver and data source have
    // changed, though the document may remain marked as changed and false is returned.
    const bool saved = zSaveIsDone(result, saveErrors);
    if (saved) {
        moLog("Let CSection windows know");
        NotifySectionWindowsSaved();
        moLog("ClearDirty");
        doc->ClearDirty();
        moLog("ClearDeleted");
        doc->ClearDeleted();
    } else {
        // Written, but with save errors: the document stays marked changed.
        zFinishSave(doc, result, saveErrors);
    }
    // Save As writes every entry.
    ReportUnparsedText(zEntriesWithUnparsedText(doc), this);
    moLog("SaveAs: Done");
    --m_nDocumentBusy;
    return saved;
}

// Silent only when the save succeeded without errors; a negative result is reported even if the
// driver gave no reason. The driver's error list is emptied on the way, so callers that need the
// count must read it first.
void CFrameWindow::ReportSaveErrors(int result, zcIO* io)
{
    if (!io)
        return;
    const int count = io->GetNumSaveErrors();
    if (result >= 0 && count == 0)
        return;
    // Copied out because the texts are still needed after the driver's list is cleared.
    std::vector<std::wstring> errors;
    for (int i = 0; i < count; ++i)
        errors.push_back(io->GetSaveError(i).first);
    for (int i = 0; i < count && i < kReportedErrors; ++i)
        moLogVisibleWarning(L"%d. %ls\n", i + 1, errors[i].c_str());
    const std::wstring text = zFormatSaveErrorReport(result, errors);
    io->ClearSaveErrors();
    // A running stress test is stopped at the first reported save error, before any message box
    // could hold it up.
    if (zStressTestsRunning()) {
        moLog("MONKEY SAVE ERROR");
        zStressTestsStop();
    }
    if (!zApp()->GetNoUserInteraction())
        zMessageBox(text, zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
    else
        moLog(L"%ls", text.c_str());
}

void CFrameWindow::SaveLoadErrorReport(const wchar_t* name, zcIO* io)
{
    // Cleaned first, so that neither the log line nor the report's file name carries a password.
    const std::wstring safe = zStripDatasourcePassword(name ? name : L"");
    moLog(L"SaveLoadErrorReport(%ls)", safe.c_str());
    zcDebugInfo scope("SaveLoadErrorReport");
    if (!io)
        return;
    std::vector<std::wstring> errors;
    // A null error text becomes an empty line, so the report keeps one line for each error.
    for (int i = 0; i < io->GetNumLoadErrors(); ++i)
        errors.emplace_back(io->GetLoadError(i) ? io->GetLoadError(i) : L"");
    const std::wstring folder = (fs::path(GetDefaultAppDocumentsFolder()) / "ErrorReports").wstring();
    // Only the last part of the path names the report: "/work/book.zddict" gives "book.zddict".
    const std::wstring base = fs::path(zParseDatasourceString(safe).sDatasource).filename().wstring();
    std::wstring written = zWriteLoadErrorReport(folder, base, errors, LocalNow());
    // The second try goes to a folder beside the program, for when the documents folder cannot be
    // written. If that fails as well, the log says so.
    if (written.empty())
        written = zWriteLoadErrorReport((fs::path(g_sAppPath) / "ErrorReports").wstring(), base, errors, LocalNow());
    moLog(L"Load error report: %ls", written.empty() ? L"(not written)" : written.c_str());
}

void CFrameWindow::UpdateDatasourceName()
{
    zcIO* io = zApp()->GetCurrentIO();
    // The name kept for display has its password removed; without a driver it is empty.
    m_sDatasourceName = io ? zStripDatasourcePassword(io->GetDatasource()) : std::wstring();
    UpdateTitle();
}

// ---- closing -------------------------------------------------------------------------------

bool CFrameWindow::WriteRecoveryCopy()
{
    zcDocument* doc = g_pDoc;
    // With no document there is nothing to lose, so the caller may go on.
    if (!doc)
        return true;
    zcIO* io = zApp()->GetCurrentIO();
    const wchar_t* title = doc->GetDictionary() ? doc->GetDictionary()->GetDatabaseName() : nullptr;
    // Both the data source and the dictionary's title are offered for the name, because a document
    // that was never saved has no data source.
    const std::wstring base = zRecoveryBaseName(io ? io->GetDatasource() : std::wstring(), title ? title : L"");
    const std::wstring folder = RecoveryFolder();
    RemoveSaveLeftovers(folder, std::wstring());
    std::wstring path;
    std::wstring error;
    // Held until the method returns, so the document cannot be changed by another thread while the
    // copy is being written.
    zcDocumentReadLock lock(doc);
    if (!zWriteRecoveryCopy(doc, folder, base, LocalNow(), path, error)) {
        moLogError(L"Recovery copy of the unsaved document could not be written: %ls; the document is kept",
                   error.c_str());
        // False makes TakeCareOfDirtyDocument refuse the close, which keeps the unsaved changes in
        // memory.
        return false;
    }
    moLog(L"Unsaved changes written to the recovery copy: %ls", path.c_str());
    return true;
}

// Decides whether the current document may be deleted. True means go ahead: it is unchanged,
// saved, copied for recovery, or the user gave up the changes. False means the caller must leave
// the document open.
bool CFrameWindow::TakeCareOfDirtyDocument()
{
    zcBackgroundProcessingLocker locker;
    if (g_bInRequestLoad) {
        moLog("Abandoning TakeCareOfDirtyDocument as we are in the middle of a LoadAll and can't abandon it safely");
        return false;
    }
    zcIO* io = zApp()->GetCurrentIO();
    // Comes before the test for changes, because a lock left on a shared source matters even when
    // there is nothing to save. Cancel is the default button.
    if (!zNoUserInteraction() && g_pDoc && zIsNetworkIO(io) &&
        io->CheckDocLock()) {
        const wxString text =
            "Warning: You currently have the document 'locked'. If you close the document while it is locked, other "
            "users will not be able to connect.\r\n\r\nIf this is not your intention, please cancel now, and first "
            "unlock the document before closing.\r\n\r\nIf you want to close anyway with the document locked (thereby "
            "locking users out), select 'OK' to proceed.\r\n\r\nLeave document locked?";
        if (zMessageBox(text, zTranslate("MESSAGETITLE_CONFIRM"), wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION,
                        this) != wxOK) {
            moLog("TakeCareOfDirtyDocument: Cancelled due to document lock");
            return false;
        }
    }
    if (!g_pDoc || !g_pDoc->IsDirty()) {
        moLog("TakeCareOfDirtyDocument: No problem, proceed");
        return true;
    }
    if (zNoUserInteraction()) {
        // Nobody can be asked: the changes go into a recovery copy, never into nothing.
        moLog("TakeCareOfDirtyDocument: Dirty (unattended)");
        if (!WriteRecoveryCopy())
            return false;
        moLog("TakeCareOfDirtyDocument: No problem, proceed");
        return true;
    }
    moLog("TakeCareOfDirtyDocument: Dirty");
    const int answer = zMessageBox(zTranslate("DOC_UNSAVED_CHANGES"), zTranslate("MESSAGETITLE_CONFIRM"),
                                   wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxYES) {
        // A save that is cancelled, refused or incomplete returns false, and the document then
        // stays open with its changes.
        if (!Save())
            return false;
        moLog("TakeCareOfDirtyDocument: No problem, proceed");
        return true;
    }
    // The changes are dropped knowingly: the caller deletes the document without writing it.
    if (answer == wxNO) {
        moLog("TakeCareOfDirtyDocument: No problem, proceed");
        return true;
    }
    moLog("TakeCareOfDirtyDocument: Cancelled by user");
    return false;
}

// Returns true when no document is open afterwards, including when there was none to begin with.
bool CFrameWindow::TryCloseCurrentDocument()
{
    zcDebugInfo scope("TryCloseDoc");
    zcBackgroundProcessingLocker locker;
    if (g_bInRequestLoad) {
        moLog("Abandoning TryCloseCurrentDocument() as we are in the middle of a LoadAll and can't abandon it safely");
        return false;
    }
    if (!g_pDoc) {
        // A driver without a document is unexpected, but it is only logged and does not make the
        // call fail.
        if (zApp()->GetCurrentIO())
            moLogError("TryCloseCurrentDocument: zApp()->GetCurrentIO()==NULL");
        return true;
    }
    if (!TakeCareOfDirtyDocument())
        return false;
    zcDebugInfo closing("CloseDoc");
    zcDocument* doc = g_pDoc;
    // The order matters: the closing steps still use the document and its data source, then the
    // driver goes, and the document it worked on goes last.
    OnDocumentClosing(doc);
    Delete_IO();
    Delete_Doc(doc);
    return true;
}

void CFrameWindow::OnFileClose(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnFileClose");
    zcBackgroundProcessingLocker locker;
    if (g_bInRequestLoad) {
        moLog("Abandoning OnFileClose as we are in the middle of a LoadAll and can't abandon it safely");
        return;
    }
    TryCloseCurrentDocument();
}

// True says that closing was asked for, not that the window is gone: OnCloseWindow can still keep
// it open, for instance when the user cancels the question about unsaved changes.
bool CFrameWindow::CloseApplication()
{
    zcDebugInfo scope("CFrameWindow::CloseApplication");
    moLog("CFrameWindow::CloseApplication");
    zcBackgroundProcessingLocker locker;
    if (g_bInRequestLoad) {
        moLog("Abandoning CloseApplication as we are in the middle of a LoadAll and can't abandon it safely");
        return false;
    }
    // Passing true sends an event that cannot be vetoed, which is why OnCloseWindow tests
    // CanVeto() and may queue the close again.
    Close(true);
    return true;
}

void CFrameWindow::OnQuit(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnQuit");
    zcDebugInfo scope("OnQuit");
    if (!CloseApplication())
        moLog("OnQuit: Could not exit the application");
}

// Everything that can stop the close comes first: a running load, a yielding event loop, the
// localisation editor and the unsaved document. Only after these are the document deleted, the
// settings written and the window destroyed. Returning before Destroy() keeps the window open,
// with or without a veto.
void CFrameWindow::OnCloseWindow(wxCloseEvent& event)
{
    zcDebugInfo scope("OnCloseWindow");
    zcBackgroundProcessingLocker locker;
    if (g_bInRequestLoad) {
        moLog("Abandoning OnCloseWindow as we are in the middle of a LoadAll and can't abandon it safely");
        event.Veto();
        return;
    }
    if (const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        !wxTheApp->IsMainLoopRunning() || (loop && loop->IsYielding())) {
        // Inside a yield (a web view being created runs one, also while the program is still
        // starting) windows may be half built: close once the main loop has them.
        moLog("OnCloseWindow: deferred while the event loop yields");
        // A close that can be vetoed is turned down, and the user has to ask again. A forced one
        // is repeated by itself once the pending events are handled.
        if (event.CanVeto())
            event.Veto();
        else
            CallAfter([this] { Close(true); });
        return;
    }
    // The localisation editor's unsaved catalogue is asked about before the document.
    if (!zLocaliseEditorMayClose(m_pLocalisationEditor)) {
        moLog("OnCloseWindow: Cancelled by the localisation editor");
        // wxWidgets permits Veto() only when CanVeto() is true. For a forced close, returning
        // without Destroy() is what keeps the window.
        if (event.CanVeto())
            event.Veto();
        return;
    }
    // A running upload is seen to its end before anything closes.
    zWaitForExistingExportToFinish();
    // The timer is stopped and the closing flag set before the question about unsaved changes, so
    // timer work does not run while that dialog is open. Cancelling has to undo both.
    StopFrameTimer();
    m_bClosing = true;
    zClosePopup();
    if (!TakeCareOfDirtyDocument()) {
        moLog("OnCloseWindow: Cancelled");
        // The window stays open and keeps working: timer on, not closing.
        m_bClosing = false;
        StartFrameTimer();
        if (event.CanVeto())
            event.Veto();
        return;
    }
    if (zStressTestsRunning())
        zStressTestsStop();
    if (g_pDoc) {
        zcDebugInfo closing("CloseDoc");
        zcDocument* doc = g_pDoc;
        // The same order as in TryCloseCurrentDocument; the question about unsaved changes has
        // already been answered above.
        OnDocumentClosing(doc);
        Delete_IO();
        Delete_Doc(doc);
    }
    // Stored only now because a save made while closing can still have added an entry to the list.
    m_MRU.Save(g_pConfig);
    if (g_pConfig) {
        g_pConfig->SetPath("/Window");
        // A maximised window does not write its rectangle, so the normal size and position stored
        // earlier survive for when it is restored.
        if (!IsMaximized()) {
            const wxRect r = GetRect();
            g_pConfig->Write("x", static_cast<long>(r.x));
            g_pConfig->Write("y", static_cast<long>(r.y));
            g_pConfig->Write("width", static_cast<long>(r.width));
            g_pConfig->Write("height", static_cast<long>(r.height));
        }
        g_pConfig->Write("maximized", IsMaximized());
        g_pConfig->Write("StatusBar", IsStatusBarShown());
        // The path stays in effect on the shared configuration object, so it is set back to the
        // root for later users.
        g_pConfig->SetPath("/");
        g_pConfig->Flush();
    }
    Destroy();
}

void CFrameWindow::UpdateRestoreMenuState(bool enable)
{
    wxMenuBar* bar = GetMenuBar();
    if (!bar)
        return;
    zcIO* io = zApp()->GetCurrentIO();
    // The caller's wish is only one condition: there must also be a document whose entries the
    // user may edit, and a driver that can restore.
    const bool on = enable && g_pDoc && zUserCanEditEntries(g_pDoc) && io && io->CanRestore();
    // Looked up first because enabling an id that the menu bar does not hold is an error in
    // wxWidgets.
    if (bar->FindItem(ID_EDIT_RESTORE))
        bar->Enable(ID_EDIT_RESTORE, on);
}
