// The main frame's automatic and manual backups of the open document.
#include "editor/shell/framewindow_ui.h"

#include <wx/busyinfo.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <memory>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/shell/backups.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameinterface.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"

namespace {

/// Holds one count of the frame's busy counter (saves and backups) for its lifetime.
class zcDocumentBusy
{
public:
    // The count drops again on every way out of the owner's scope, early returns included. Copying
    // is disabled because each copy would lower the counter once more than it was raised.
    explicit zcDocumentBusy(int& counter) : m_nCounter(counter) { ++m_nCounter; }
    ~zcDocumentBusy() { --m_nCounter; }
    zcDocumentBusy(const zcDocumentBusy&) = delete;
    zcDocumentBusy& operator=(const zcDocumentBusy&) = delete;

private:
    int& m_nCounter;
};

/// The backups folder from the options; an empty option is settled to the program folder's
/// "Backups" and kept.
std::wstring BackupFolder()
{
    if (g_Options.m_sBackupFolder.empty())
        g_Options.m_sBackupFolder = zSettleBackupFolder(L"", g_sAppPath);
    // Settled a second time because a folder that came from the options may still end in a
    // separator.
    return zSettleBackupFolder(g_Options.m_sBackupFolder, g_sAppPath);
}

// Null when there is no document or no dictionary; zBackupTitle turns that into "Unnamed".
const wchar_t* DictionaryTitle()
{
    zcDictionary* dict = g_pDoc ? g_pDoc->GetDictionary() : nullptr;
    return dict ? dict->GetDatabaseName() : nullptr;
}

}  // namespace

// Reports through the log and the status notice rather than message boxes, so it does not wait for
// an answer. The steps run in a fixed order: claim the busy counter, make sure the folder exists,
// rotate the day's earlier backups, write the copy.
void CFrameWindow::AutoBackup()
{
#ifndef ZD_READER
    zcDebugInfo trace("AutoBackup");
    moLog("CreateAutoBackup");
    if (!g_pDoc)
        return;
    // A save or backup already under way holds the counter. This run is given up rather than
    // queued, because the running one may have the document detached from its driver.
    if (m_nDocumentBusy >= 1) {
        moLog("BUSY");
        SetStatusNotice(zTranslate("AUTOBACKUP_FAILED"), 60000);
        return;
    }
    zcDocumentBusy busy(m_nDocumentBusy);
    const std::wstring folder = BackupFolder();
    // 0 leaves the title whole here; zAutoBackupFileName shortens the finished name.
    const std::wstring title = zBackupTitle(DictionaryTitle(), 0);
    if (!zFolderExists(folder) && !zEnsureFolderTreeExists(folder)) {
        moLog(L"AutoBackup: the backups folder %ls cannot be created", folder.c_str());
        SetStatusNotice(zTranslate("BACKUP_FOLDER_CREATE_FAILED"), 60000);
        return;
    }
    const std::wstring path = zPathCombine(folder, zAutoBackupFileName(title, zsBackupTime::Now()));

    // Negative from the start, so a failed rotation ends in the same failure branch as a failed
    // copy.
    int result = -1;
    std::vector<std::wstring> errors;
    // Must come before the copy, which writes to the same path. When it fails nothing is written,
    // and the backup already there is not replaced.
    if (!zRotateAutoBackups(path)) {
        errors.push_back(L"The earlier backups of the day could not be moved aside");
    } else {
        wxBusyCursor cursor;
        std::unique_ptr<wxBusyInfo> info;
        if (!zNoUserInteraction())
            info = std::make_unique<wxBusyInfo>(zTranslate("AUTOBACKUP_SAVING"), this);
        zsDocumentCopyRequest copy;
        // Fields not set here keep their defaults: the target is opened first, the write lock is
        // held and the backup export options apply.
        copy.guidType = zZedraFileGUID();
        copy.pDoc = g_pDoc;
        copy.pCurrentIO = zApp()->GetCurrentIO();
        copy.sPath = path;
        copy.pLogTag = "CreateAutoBackup";
        result = zWriteDocumentCopy(copy, &errors);
    }
    for (const std::wstring& e : errors)
        moLog(L"AutoBackup: %ls", e.c_str());
    if (result < 0) {
        moLog(L"AutoBackup failed: %ls", path.c_str());
        SetStatusNotice(zTranslate("AUTOBACKUP_FAILED"), 60000);
    } else {
        moLog(L"AutoBackup written: %ls", path.c_str());
        SetStatusNotice(zTranslate("BACKUP_CREATED_SUCCESSFULLY") + L" (" + path + L")", 60000);
    }
#endif
}

// Returns the path of the written file, or an empty string when no backup was made. A null label
// asks the user for one, unless interaction is switched off; any other label, even an empty one,
// is used without asking.
std::wstring CFrameWindow::MakeManualBackup(const wchar_t* givenLabel)
{
#ifdef ZD_READER
    return std::wstring();
#else
    zcDebugInfo trace("OnFileBackup");
    moLogN("FRM:");
    moLog("OnFileBackup");
    if (!g_pDoc || !g_pDoc->GetDictionary())
        return std::wstring();
    // Leaves only a log line; the caller learns of it from the empty result.
    if (m_nDocumentBusy >= 1) {
        moLog("BUSY");
        return std::wstring();
    }
    zcDocumentBusy busy(m_nDocumentBusy);

    bool partial = false;
    // Any result but 1 means some entries may not be loaded. The backup still goes ahead, and the
    // flag repeats the warning in the final message.
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1) {
        zMessageBox("WARNING: The 'load all entries' process did not complete (it was either cancelled, or there was "
                    "an error), so the backup may be a PARTIAL BACKUP ONLY - to ensure a complete backup, the 'load "
                    "all' must complete successfully. It is recommended you try again.",
                    zTranslate("MESSAGETITLE_WARNING"), wxOK | wxICON_INFORMATION);
        partial = true;
    }
    const std::wstring folder = BackupFolder();
    // At 100 characters the title always fits the file name: "Backup 2024-05-01 " adds 18, and 118
    // is below the limit of 200.
    const std::wstring title = zBackupTitle(DictionaryTitle(), 100);

    std::wstring label = givenLabel ? givenLabel : L"";
    // Cancelling the prompt gives an empty string, just like pressing enter, so the backup then
    // continues without a label.
    if (!givenLabel && !zNoUserInteraction())
        label = wxGetTextFromUser("Enter optional descriptive label to add to output folder name (or press enter to "
                                  "continue)",
                                  "Enter optional descriptive label for output folder name", wxString(), this)
                    .ToStdWstring();
    if (label.size() > 200)
        label.resize(200);

    if (!zFolderExists(folder) && !zEnsureFolderTreeExists(folder))
        ShowDocumentMessage(zTranslate("BACKUP_FOLDER_CREATE_FAILED"), "MESSAGETITLE_ERROR", wxICON_ERROR);
    // Taken once for both the folder and the file name, so the two dates agree even if midnight
    // passes in between.
    const zsBackupTime now = zsBackupTime::Now();
    const std::wstring subName = zFindFreeBackupFolder(folder, zManualBackupFolderName(title, now, label),
                                                       [](const std::wstring& n) { moLog(L"[%ls]", n.c_str()); });
    const std::wstring sub = zPathCombine(folder, subName);
    // An empty name means no free one was found. It is tested first because joining it to the
    // parent would not name a new subfolder.
    if (subName.empty() || !zMkdir(sub)) {
        ShowDocumentMessage(zTranslate("BACKUP_FOLDER_CREATE_FAILED"), "MESSAGETITLE_ERROR", wxICON_ERROR);
        return std::wstring();
    }
    const std::wstring path = zPathCombine(sub, zManualBackupFileName(title, now));

    // Started after the loading and the label prompt, so the time shown to the user covers the
    // writing and not the waiting.
    zcStopWatch watch;
    int result = -1;
    std::vector<std::wstring> errors;
    {
        // Scoped to this block so that the busy window is gone before a result message opens.
        std::unique_ptr<wxBusyInfo> info;
        if (!zNoUserInteraction())
            info = std::make_unique<wxBusyInfo>(zTranslate("DOC_SAVING") + L"\r\n" + path, this);
        zsDocumentCopyRequest copy;
        copy.guidType = zZedraFileGUID();
        copy.pDoc = g_pDoc;
        copy.pCurrentIO = zApp()->GetCurrentIO();
        copy.sPath = path;
        // The manual backup holds the document's write lock like the automatic one, so that
        // nothing changes the document while the copy is written.
        copy.pLogTag = "CreateBackup";
        result = zWriteDocumentCopy(copy, &errors);
    }
    for (const std::wstring& e : errors)
        moLog(L"Backup: %ls", e.c_str());
    moLog(L"Backup %ls: %ls", result < 0 ? L"failed" : L"written", path.c_str());

    // Only the messages depend on interaction; the log lines above and the returned path are the
    // same without it.
    if (!zNoUserInteraction()) {
        if (result < 0) {
            zMessageBox(zTranslate("BACKUP_FAILED"), zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
        } else {
            std::wstring text = zTranslate("BACKUP_CREATED_SUCCESSFULLY") +
                                zStrFormat(L" [Took %dms]", (int)watch.GetTime()) + L"\r\n(" + path + L")";
            if (partial)
                text += L"\r\n\r\n[WARNING] Possible partial backup only - it is recommended you try again, allowing "
                        L"the 'load all' to complete.";
            zMessageBox(text, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
        }
    }
    // A possibly partial backup still counts as written and returns its path.
    return result < 0 ? std::wstring() : path;
#endif
}

void CFrameWindow::OnFileBackup(wxCommandEvent&)
{
    zLogUsage("ui,CFrameWindow::OnFileBackup");
    // Null, not an empty string, so that the user is asked for a label.
    MakeManualBackup(nullptr);
}
