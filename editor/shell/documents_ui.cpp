// The main frame's current document and driver, the open road and the recent-documents submenu.
#include "editor/shell/framewindow_ui.h"

#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <memory>
#include <vector>

#include "Shared/editing/editgate.h"
#include "Shared/editing/scriptruns.h"
#include "Shared/fonts/fontcheck.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/dontshowagain.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "Shared/recent/recent.h"
#include "Shared/stresstest/stresstests.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/control/controller.h"
#include "editor/control/documentmanager.h"
#include "editor/shell/commandids.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/datasourcetext.h"
#include "editor/shell/docreports.h"
#include "editor/shell/docstorage.h"
#include "editor/shell/doctrust.h"
#include "editor/shell/frameevents.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/programinfo.h"
#include "Shared/controls/markupkeys.h"
#include "quendle/filter/autosort.h"
#include "Shared/dialogs/logon_ui.h"
#include "editor/shell/recentlist.h"
#include "editor/shell/registration.h"
#include "platform/configstore.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/stopwatch.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/checkout.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/progress.h"
#include "platform/progressdialog_ui.h"
#include "quendle/runtime/properties.h"
#include "platform/filedialogs_ui.h"

namespace {

/// The log-on dialog for a protected document.
bool AskLogon(std::wstring& name, std::wstring& password)
{
    return GetUserNameAndPassword(nullptr, name, password, zTranslate("LOGON_TITLE"));
}

// Log lines take the datasource in this form, so that a password inside it does not end up in the
// log.
std::wstring SafeName(const std::wstring& datasource)
{
    return zStripDatasourcePassword(datasource);
}

}  // namespace

// Finds out who is logging on and passes the decision to zAuthenticateDocument. The name used last
// time is kept per datasource under the settings path; it is offered as a suggestion and rewritten
// after a successful log-on.
bool zDoDocumentAuthentication(zcDocument* doc, const wxString& user, const wxString& password)
{
    zcDebugInfo scope("zDoDocumentAuthentication");
    if (!doc)
        return false;
    std::wstring settings;
    wxString remembered;
    if (zGetPerDatasourceSettingsPath(settings) && g_pConfig)
        g_pConfig->Read(wxString(settings + L"/User/Username"), &remembered);
    std::wstring loggedOn;
    // A stress run logs on as the account its configuration names, else as its own test account.
    if (user.empty() && zStressTestsRunning()) {
        const zsMonkeyConfig& config = zStressTests().Config;
        // The second attempt runs only when the first one fails. Both pass `unattended` as true
        // and no ask function, so a stress run does not wait for a person.
        return zAuthenticateDocument(doc, config.sUsername, config.sPassword, L"", true, nullptr, loggedOn) ||
               zAuthenticateDocument(doc, L"Bob", L"", L"", true, nullptr, loggedOn);
    }
    const bool ok = zAuthenticateDocument(doc, user.ToStdWstring(), password.ToStdWstring(),
                                          remembered.ToStdWstring(), zNoUserInteraction(), AskLogon, loggedOn);
    // An empty name with a true result means the document let the user in without a log-on; the
    // remembered name is then left as it was. Only the name is stored, not the password.
    if (ok && !loggedOn.empty() && !settings.empty() && g_pConfig) {
        g_pConfig->Write(wxString(settings + L"/User/Username"), wxString(loggedOn));
        g_pConfig->Flush();
    }
    return ok;
}

// ---- the current document and driver -------------------------------------------------------

zcDocument* CFrameWindow::Create_Doc(const std::wstring& type)
{
    zcDebugInfo scope("Create_Doc");
    m_bDocumentBeingCreated = true;
    HideStartPage();
    CController* controller = zGetController();
    zcDocument* doc = nullptr;
    if (controller && controller->GetDocumentManager()) {
        doc = controller->GetDocumentManager()->CreateEmptyDocument(type);
    } else {
        // Only programs that run the frame without the controller (none of the shipped ones).
        moLogError("Create_Doc: no document manager; the document has no controllers");
        doc = new zcDocument();
        doc->CreateDoc(type);
        Evt_CreateDoc.Trigger(this, doc);
    }
    // The application context and g_pDoc must name the same document: Create_IO and Delete_Doc
    // work from g_pDoc, while other code asks the context.
    zApp()->AppSetDoc(doc);
    g_pDoc = doc;
    return doc;
}

// Makes the driver for the current document, which must already exist. It refuses while another
// driver is set, because the application holds one current driver at a time; Delete_IO has to run
// before the next call.
bool CFrameWindow::Create_IO(const zGUID& guid)
{
    zcDebugInfo scope("Create_IO");
    moLog(L"Create_IO(%ls)", g_pIORegistry ? g_pIORegistry->GetIOName(guid).c_str() : L"");
    if (!g_pDoc || zApp()->GetCurrentIO() || !g_pIORegistry) {
        moLogError("Create_IO: refused (document %d, driver %d)", g_pDoc ? 1 : 0, zApp()->GetCurrentIO() ? 1 : 0);
        return false;
    }
    zcIO* io = g_pIORegistry->AllocateIO(guid);
    if (!io) {
        moLogError("Create_IO: the registry could not make the driver");
        return false;
    }
    zApp()->AppSetIO(io);
    io->AttachDoc(g_pDoc);
    // The checkout controller, if the document has one, keeps its own pointer to the driver.
    // Delete_IO takes it back.
    if (zcCheckoutController* controller = g_CheckoutControllers.Find(g_pDoc))
        controller->SetIO(io);
    return true;
}

// Tears the driver down in a fixed order: the event goes out while the driver is still attached
// and alive, then it is detached from its document, and only then deleted. Does nothing when there
// is no driver.
void CFrameWindow::Delete_IO()
{
    zcDebugInfo scope("Delete_IO");
    moLog("Delete_IO");
    zcIO* io = zApp()->GetCurrentIO();
    if (!io)
        return;
    if (io->GetDoc() != g_pDoc)
        moLogError("Delete_IO: the driver's document is not the current document");
    moLog("DeleteIO: Event");
    Evt_DeleteIO.Trigger(this, io);
    moLog("DeleteIO: Detach");
    io->DetachDoc();
    moLog("DeleteIO: Del");
    // The controller would otherwise be left pointing at a deleted driver. The comparison leaves
    // it alone if it has since been given a different one.
    if (zcCheckoutController* controller = g_pDoc ? g_CheckoutControllers.Find(g_pDoc) : nullptr)
        if (controller->GetIO() == io)
            controller->SetIO(nullptr);
    delete io;
    moLog("DeleteIO: AppSetIO");
    zApp()->AppSetIO(nullptr);
}

// Closes a document and everything in the frame that refers to it. The driver has to be gone
// before; if the current document still has one, this is logged and Delete_IO is called here. A
// null `doc` skips the teardown but can still bring up the start page.
void CFrameWindow::Delete_Doc(zcDocument* doc)
{
    zcDebugInfo scope("Delete_Doc");
    m_bDocumentBeingCreated = false;
    moLog("Delete_Doc");
    if (zApp()->GetCurrentIO() && doc == g_pDoc) {
        moLogError("Delete_Doc: the driver must go first");
        Delete_IO();
    }
    if (doc) {
        {
            zcDebugInfo deleting("CFrameWindow::OnDocumentDeleting");
            zRemoveMarkupKeyTable(doc);
            zForgetDocumentAutoSort(doc);
            // These windows belong to the document being closed. Each pointer is nulled along with
            // its window, so that a later close does not destroy the same window twice.
            for (wxWindow** tool :
                 {&m_pCompareWindow, &m_pRulerTool, &m_pFindDialog, &m_pXRefTypesWindow, &m_pAdminDialog}) {
                if (*tool) {
                    (*tool)->Destroy();
                    *tool = nullptr;
                }
            }
            if (doc == g_pDoc) {
                // The frame is told first, while the document object still exists, and g_pDoc is
                // cleared after it. The object itself is deleted further down.
                OnDocumentChanged(nullptr);
                g_pDoc = nullptr;
            }
        }
        CController* controller = zGetController();
        if (controller && controller->GetDocumentManager()) {
            controller->GetDocumentManager()->DeleteDocument(doc);
        } else {
            moLogError("Delete_Doc: no document manager");
            // Without a manager its steps are done by hand: log off, empty the document, drop it
            // from the application, and tell the listeners. The delete comes last because the
            // event still hands out the pointer.
            if (zcUserManager* users = doc->GetUserManager())
                users->Logoff(false);
            doc->DeleteDoc();
            if (zApp()->GetDoc() == doc)
                zApp()->AppDeleteDoc();
            Evt_DeleteDoc.Trigger(this, doc);
            delete doc;
        }
        UpdateDatasourceName();
        if (GetStatusBar() && GetStatusBar()->GetFieldsCount() > 1)
            SetStatusText(wxString(), 1);
        zZedraApp()->SetIndexByAttribute(nullptr);
    }
    // A document that replaces this one is its own page: the start page is made only when the
    // frame is left without a document (LoadDatasource shows it when its open fails).
    if (!m_bClosing && !m_bLoadingDatasource)
        ShowStartPage();
}

// Undoes an open that got only part of the way. The driver goes before the document, as Delete_Doc
// requires; `deleteIO` is false when the driver was never made.
void CFrameWindow::ClosePartialDoc(bool deleteIO, zcDocument* doc)
{
    zcDebugInfo scope("ClosePartialDoc");
    if (deleteIO)
        Delete_IO();
    if (doc)
        Delete_Doc(doc);
}

// ---- opening -------------------------------------------------------------------------------

void CFrameWindow::OnFileIO_Open(wxCommandEvent& event)
{
    zLogUsage("ui,CFrameWindow::OnFileIO_Open");
    if (!g_pIORegistry)
        return;
    // The menu commands have consecutive ids, so the distance from the first one is the driver's
    // index in the registry: ID_IO_OPEN_FIRST + 2 means index 2.
    const zGUID guid = g_pIORegistry->GetIOType(event.GetId() - ID_IO_OPEN_FIRST);
    moLog(L"Frm: OnFileIO_Open: %ls", g_pIORegistry->GetIOName(guid).c_str());
    DoFileOpen(guid);
}

// Lets the user pick a datasource for one driver type and loads it. The changed document is dealt
// with before any chooser appears, so a cancel at that point ends the command with nothing closed.
void CFrameWindow::DoFileOpen(const zGUID& guid)
{
    zcDebugInfo scope("DoFileOpen");
    zcBackgroundProcessingLocker locker;
    if (g_bInRequestLoad) {
        moLog("Abandoning DoFileOpen as we are in the middle of a LoadAll and can't abandon it safely");
        return;
    }
    if (!TakeCareOfDirtyDocument())
        return;
    std::wstring source;
    // The native type uses the ordinary file dialog. Other drivers choose the datasource in their
    // own way, and that is skipped when no user is there to answer.
    if (guid == zStringToGUID(ZEDRAFILE_GUID_TEXT)) {
        const wxString filter = zTranslate("FILETYPE_ZEDRA") +
                                " (*.zddict;*.zterm;*.zddatabase)|*.zddict;*.zterm;*.zddatabase|" +
                                zTranslate("FILETYPE_ALL") + " (*.*)|*";
        moLog("zDlgFileOpen");
        source = zDlgFileOpen(wxString(filter).ToStdWstring(), g_Options.m_sProjectFolder, {}, {}, true, this);
        if (source.empty()) {
            moLog("zDlgFileOpen:Cancelled");
            return;
        }
    } else if (zNoUserInteraction() || !g_pIORegistry || !g_pIORegistry->SelectDatasource(guid, source)) {
        return;
    }
    moLog(L"LoadDatasource: %ls", SafeName(source).c_str());
    LoadDatasource(source, guid, wxString(), wxString(), true);
    // A datasource string can carry a password, so its memory is overwritten once the load is
    // over.
    zWipeString(source);
}

// Opens a datasource given as text, with or without a driver tag and credentials in it. The string
// is taken by value so that this copy can be wiped without touching the caller's; each way out
// wipes it, and a new early return must do so too.
bool CFrameWindow::OpenDocument(std::wstring datasource, bool quiet, bool updateRecent)
{
    zcDebugInfo scope("OpenDoc");
    zcBackgroundProcessingLocker locker;
    if (g_bInRequestLoad) {
        zWipeString(datasource);
        moLog("Abandoning OpenDocument as we are in the middle of a LoadAll and can't abandon it safely");
        return false;
    }
    // With several documents allowed, LoadDatasource does not close the current one, so there is
    // no need to settle its changes here.
    if (!g_bMDI && !TakeCareOfDirtyDocument()) {
        zWipeString(datasource);
        return false;
    }
    // The decision is kept in a variable so that the depth goes down exactly when it went up, even
    // if the interaction mode changes during the load. Nothing between the two places may return
    // early.
    const bool raised = quiet || zApp()->GetNoUserInteraction();
    if (raised)
        ++g_nQuietOpenDepth;
    zsDatasourceString parts = zParseDatasourceString(datasource);
    wxString user(parts.sUser);
    wxString password(parts.sPassword);
    bool opened = false;
    if (!parts.bTagged) {
        // Without a tag the path decides the driver. A path that suggests none keeps the native
        // file type set below as the default; a tag that the registry does not know is an error.
        const std::wstring tag = zDriverTagForPath(parts.sDatasource);
        zGUID guid = zStringToGUID(ZEDRAFILE_GUID_TEXT);
        if (!tag.empty() && (!g_pIORegistry || !g_pIORegistry->GetIOTypeFromTag(tag.c_str(), guid))) {
            zMessageBox(wxString::Format("Unknown datasource type (%s)", wxString(tag)),
                        zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
        } else {
            opened = LoadDatasource(parts.sDatasource, guid, user, password, true);
        }
    } else {
        moLog(L"OpenDocument: Name contains IOTag syntax: %ls", SafeName(datasource).c_str());
        zGUID guid;
        if (g_pIORegistry && g_pIORegistry->GetIOTypeFromTag(parts.sTag.c_str(), guid)) {
            moLog(L"OpenDocument: LoadDatasource(%ls, %ls)", g_pIORegistry->GetIOName(guid).c_str(),
                  SafeName(parts.sDatasource).c_str());
            // A merge-only driver needs a document to add its content to, so with none open a new
            // one is made first. The user can cancel that, which leaves g_pDoc null and the result
            // false. A merge result above 0 counts as opened.
            const bool mergeOnly = (g_pIORegistry->GetIOFlags(guid) & IOFLAG_MERGEONLY) != 0;
            if (mergeOnly && !g_pDoc) {
                DoFileNew();
                if (!g_pDoc)
                    moLog("GetDoc() NULL after DoFileNew on a mergonly IO import, probably means the user cancelled?");
                else
                    opened = MergeDatasource(parts.sDatasource, guid, false) > 0;
            } else {
                opened = LoadDatasource(parts.sDatasource, guid, user, password, updateRecent);
            }
        } else {
            zMessageBox(wxString::Format("Unknown datasource type (%s)", wxString(parts.sTag)),
                        zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
            // An entry whose driver is unknown cannot be opened from the menu, so it is taken off
            // the list.
            if (updateRecent) {
                m_MRU.RemoveFile(zStripDatasourcePassword(datasource).c_str());
                UpdateMRUMenu();
            }
        }
    }
    if (raised)
        --g_nQuietOpenDepth;
    zWipeString(datasource);
    zWipeString(parts.sPassword);
    zWipeString(user);
    zWipeString(password);
    return opened;
}

// Replaces the current document with the one in `datasource`. It closes the old document, makes an
// empty one with its driver, loads under the document's write lock, and asks for the log-on; then
// follow the fixed additions, the open script, the font check and the repairs. Returns true only
// when the document stays open. Failures after Create_Doc go through ClosePartialDoc.
bool CFrameWindow::LoadDatasource(const std::wstring& datasource, const zGUID& guid, const wxString& user,
                                  const wxString& password, bool updateRecent)
{
    zcBackgroundProcessingLocker locker;
    zcDebugInfo scope("LoadDatasource");
    wxBusyCursor busy;
    // The destructor runs at every return, so a failed open ends on the start page without each
    // branch having to see to it. It is declared before the progress dialog and therefore runs
    // after that dialog has been destroyed.
    struct zsStartPageWhenEmpty
    {
        CFrameWindow* frame;
        ~zsStartPageWhenEmpty()
        {
            if (!frame->m_bClosing && !g_pDoc)
                frame->ShowStartPage();
        }
    } startPageWhenEmpty{this};
    const std::wstring ioName = g_pIORegistry ? g_pIORegistry->GetIOName(guid) : std::wstring();
    moLog("%s", std::string(59, '=').c_str());
    moLog(L"Frm: LoadDatasource: %ls,%ls", ioName.c_str(), SafeName(datasource).c_str());

    // Every caller has let TakeCareOfDirtyDocument deal with a changed document before this point
    // (an unattended run got its recovery copy there): the document here goes as it is.
    if (g_pDoc)
        OnDocumentChanged(nullptr);
    // While this is set, Delete_Doc does not bring up the start page between the old document and
    // the new one. Every return below has to clear it.
    m_bLoadingDatasource = true;
    zcProgressDialog progress(wxGetActiveWindow(), std::wstring(), std::wstring(), 0);
    progress.Init(zTranslate("DOC_LOADPROGRESS_TITLE") + (ioName.empty() ? std::wstring() : L" - " + ioName),
                  zTranslate("DOC_LOADPROGRESS_LOADING") + std::wstring(42, L' '), 100, 7);
    if (!g_bMDI && g_pDoc) {
        progress.Update(2, zTranslate("DOC_LOADPROGRESS_CLOSING_CURRENT"));
        zcDebugInfo closing("CloseDoc");
        zcDocument* old = g_pDoc;
        OnDocumentClosing(old);
        Delete_IO();
        Delete_Doc(old);
    }
    UpdateDatasourceName();
    progress.Update(20, zTranslate("DOC_LOADPROGRESS_OPENING_DATASOURCE"));
    // Create_IO refuses to work beside an existing driver, so the open stops here, before a second
    // document is made.
    if (zApp()->GetCurrentIO() || g_pDoc) {
        moLogError("LoadDatasource: a document is still open");
        m_bLoadingDatasource = false;
        return false;
    }

    moLog("Create_Doc");
    zcDocument* doc = Create_Doc(L"");
    moLog("Create_IO");
    if (!Create_IO(guid)) {
        // No driver was made, so only the new document has to be removed.
        ClosePartialDoc(false, doc);
        zMessageBox(wxString::Format("Unknown datasource type (%s)", wxString(ioName)),
                    zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
        UpdateDatasourceName();
        m_bLoadingDatasource = false;
        return false;
    }
    zcIO* io = zApp()->GetCurrentIO();
    zcInterfaceFrameProgressTest progressInterface(&progress);
    io->SetInterfaceProgress(&progressInterface);
    if (!user.empty())
        io->SetAuthCredentials(user.ToStdWstring(), password.ToStdWstring());

    moLog("OpenDatasource:TryLock");
    // Held through a pointer so that it can be released before the function ends. The lock belongs
    // to the document: each branch that closes the document must call reset first, or the release
    // would touch a deleted object.
    auto lock = std::make_unique<zcReadersWriterWriteLock>(doc->GetLock());
    moLog("OpenDatasource:Locked");
    zcStopWatch watch;
    progress.Update(40, zTranslate("DOC_LOADPROGRESS_LOADING"));
    moLog("<%s>", "LoadDatasource");
    moLog("CFrameWindow::LoadDictionary");
    int result = 0;
    {
        zcLogIndentHelper indent;
        // A native file that is not there would open as an empty new file: that is no document.
        const bool missing = (g_pIORegistry->GetIOFlags(guid) & IOFLAG_RECENT) && guid == zStringToGUID(ZEDRAFILE_GUID_TEXT) &&
                             !wxFileExists(datasource);
        if (missing) {
            // Recorded on the driver's own error list with a negative result, so a missing file
            // takes the same path as a failed load: report, removal from the recent list, and
            // close.
            io->AddLoadErrorW((L"The file does not exist: " + datasource).c_str());
            result = -1;
        } else {
            result = zOpenAndLoad(io, datasource, [&](int counter, const std::wstring& status) {
                // Loading fills the bar from 40 to 90: a step progress of 50 shows as 65, and 100
                // shows as 90, where the section windows take over.
                progress.Update(40 + counter / 2, status);
            });
        }
    }
    moLog("OpenDatasource:Ret=%d", result);
    // The progress object is local to this function while the driver lives on with the document,
    // so it is detached whatever the result was.
    io->SetInterfaceProgress(nullptr);
    // A cancel is not a failure: no error report is shown and the recent list keeps its entry.
    if (result == 0) {
        moLog(L"LoadDatasource(%ls): Cancelled", SafeName(datasource).c_str());
        progress.Done();
        lock.reset();
        io->ClearAuthCredentials();
        ClosePartialDoc(true, doc);
        UpdateDatasourceName();
        m_bLoadingDatasource = false;
        return false;
    }
    const long long us = watch.GetTimeMicro();
    moLog("TotalLoadTime: %lld ms", us / 1000);
    moLog("<~%s:%lld,%lld>", "LoadDatasource", us / 1000, us);

    const int errorCount = io->GetNumLoadErrors();
    // Errors do not have to stop the open. With a positive result they are reported and loading
    // goes on; only a negative result closes the document, further down. The texts are copied out
    // before ClearLoadErrors empties the list.
    if (errorCount > 0 || result < 0) {
        moLog("HaveLoadErrors:");
        moLog("%d", errorCount);
        std::vector<std::wstring> errors;
        for (int i = 0; i < errorCount; ++i)
            errors.emplace_back(io->GetLoadError(i) ? io->GetLoadError(i) : L"");
        const std::wstring text = zFormatLoadErrorReport(result, errors);
        if (zNoUserInteraction())
            moLogVisibleWarning(L"[%ls]", text.c_str());
        else
            zMessageBox(text, zTranslate("MESSAGETITLE_ERROR"), wxOK | wxCENTRE | wxICON_ERROR, this);
        SaveLoadErrorReport(datasource.c_str(), io);
        io->ClearLoadErrors();
    }
    // The credentials were needed only for opening the datasource. The cancel branch above clears
    // them itself because it returns earlier.
    io->ClearAuthCredentials();

    if (result < 0) {
        moLog(L"Removing from MRU: %ls", SafeName(datasource).c_str());
        progress.Done();
        if (updateRecent)
            MRURemove(guid, datasource.c_str());
        lock.reset();
        ClosePartialDoc(true, doc);
        UpdateDatasourceName();
        m_bLoadingDatasource = false;
        return false;
    }

    progress.Update(90, zTranslate("DOC_LOADPROGRESS_CREATING_SECTION_WINDOWS"));
    OnDocumentLoaded();
    UpdateDatasourceName();
    // This comes before the log-on, so a document whose log-on is refused stays on the recent
    // list.
    if (updateRecent)
        MRUAdd(guid, io->GetDatasource().c_str());
    progress.Update(100, std::wstring());
    progress.Done();
    // The log-on takes place while the write lock is still held and before OnDocumentChanged hands
    // the document to the frame. A refusal removes the loaded document again.
    if (!zDoDocumentAuthentication(doc, user, password)) {
        moLog("LoadDatasource: log-on refused");
        lock.reset();
        ClosePartialDoc(true, doc);
        UpdateDatasourceName();
        m_bLoadingDatasource = false;
        return false;
    }
    // The lock is given back before the frame switches to the document and before its script runs.
    lock.reset();
    m_bLoadingDatasource = false;
    OnDocumentChanged(doc);

    zAddFixedDocumentAdditions(doc);
    // The script is stored in the document itself, under the property path "Lua". It runs after
    // the log-on and after the fixed additions, so it can count on both.
    const std::wstring openScript = doc->GetProperties() ? doc->GetProperties()->GetString(L"Lua", L"OnDocumentOpen", L"")
                                                         : std::wstring();
    if (!openScript.empty()) {
        zcDebugInfo lua("LuaOnDocumentOpen");
        zsScriptRun run;
        run.eKind = zeScriptRunKind::DocumentHook;
        run.sName = L"OnDocumentOpen";
        run.bInteractive = !zNoUserInteraction();
        std::wstring output;
        const int rc = zRunScript(run, [&](std::wstring& e) {
            return zLuaRunDocumentScriptFromString(doc, openScript, e, "main", 0);
        }, output);
        // Output is shown only after a successful run.
        if (rc == zLUA_OK && !output.empty())
            zMessageBox(output, zTranslate("MESSAGETITLE_INFO"), wxOK | wxCENTRE);
    }
    // The missing-font message is for a person, so unattended runs skip the whole check. The
    // option has to be registered before the message box uses it to remember the user's choice.
    if (!zNoUserInteraction()) {
        zcDebugInfo fonts("CheckFonts");
        moLog("CheckFonts");
        zGetOptions()->AddProperty(zTYPE_BOOL, L"/UserInterface", L"DontShowMissingFontsWarning", L"0",
                                   L"Don't show warning every time");
        const std::wstring missing = zMissingFontsReport(doc, moFontExists);
        if (!missing.empty()) {
            moLog("Have missing fonts");
            moLog("Show missing fonts message");
            zMessageBoxDontShowAgain(zGetOptions(), L"/UserInterface", L"DontShowMissingFontsWarning", missing,
                                     zTranslate("MESSAGETITLE_WARNING"), wxOK | wxICON_INFORMATION);
        }
    }
    // The repairs come after the open script, so they also see what the script changed. The reader
    // leaves the label sets alone.
    for (const std::wstring& line : zRepairAfterOpen(doc, !zIsReader()))
        moLogVisibleWarning(L"%ls", line.c_str());
    moLog(L"Opened: %ls", SafeName(io->GetDatasource()).c_str());
    return true;
}

// ---- recent documents ----------------------------------------------------------------------

void CFrameWindow::MRUAdd(const zGUID& guid, const wchar_t* datasource)
{
    if (!datasource || !*datasource || !g_pIORegistry)
        return;
    zcDebugInfo scope("CFrameWindow::MRUAdd");
    const bool fileBased = (g_pIORegistry->GetIOFlags(guid) & IOFLAG_RECENT) != 0;
    const std::wstring entry = zRecentEntryText(g_pIORegistry->GetIOTag(guid), datasource, fileBased);
    // An empty text means there is nothing to list for this datasource, so the list, the menu and
    // the configuration stay as they are.
    if (entry.empty())
        return;
    m_MRU.AddFile(entry.c_str());
    UpdateMRUMenu();
    m_MRU.Save(g_pConfig);
}

// Takes an entry off the list by its text: driver tag, a bar, and the datasource without its
// password. The menu and the stored list are brought up to date at once.
void CFrameWindow::MRURemove(const zGUID& guid, const wchar_t* datasource)
{
    if (!datasource || !g_pIORegistry)
        return;
    const std::wstring entry = g_pIORegistry->GetIOTag(guid) + L"|" + zStripDatasourcePassword(datasource);
    m_MRU.RemoveFile(entry.c_str());
    UpdateMRUMenu();
    m_MRU.Save(g_pConfig);
}

void CFrameWindow::UpdateMRUMenu()
{
    wxMenu* menu = m_pRecentMenu;
    if (!menu)
        return;
    // Old entries are found by id, not by position, so other items in the same menu are left
    // alone. The inner loop goes on until no item with that id remains.
    for (int id = kRecentFirstId; id < kRecentFirstId + m_nMRUMenuItems; ++id)
        while (wxMenuItem* item = menu->FindChildItem(id))
            menu->Destroy(item);
    // The placeholder uses the id of the first entry, so the next update removes it like any other
    // entry. It is disabled because it has nothing to open.
    if (m_MRU.GetCount() == 0) {
        wxMenuItem* item =
            menu->Insert(0, kRecentFirstId, zTranslate("MENU_RECENT_NO_ITEMS"), zTranslate("MENU_RECENT_LIST"));
        item->Enable(false);
        return;
    }
    // Entries go in from position 0, above whatever else the menu holds. With three documents they
    // take positions 0 to 2 and the ids kRecentFirstId to kRecentFirstId + 2.
    for (int i = 0; i < m_nMRUMenuItems && i < m_MRU.GetCount(); ++i) {
        const std::wstring entry = m_MRU.GetFile(i);
        menu->Insert(i, kRecentFirstId + i, zRecentMenuLabel(i, entry), zTranslate("MENU_RECENT_OPEN") + L": " + entry);
    }
}

void CFrameWindow::OnFileMRU(wxCommandEvent& event)
{
    zLogUsage("ui,CFrameWindow::OnFileMRU");
    // Reverses the numbering of UpdateMRUMenu: id kRecentFirstId + 2 is list entry 2. The full
    // entry is taken from the list, since the menu shows a shortened or numbered label.
    const int index = event.GetId() - kRecentFirstId;
    moLog("Frm: OnFileMRU: %d", index);
    LoadMRUItem(m_MRU.GetFile(index));
}

bool CFrameWindow::LoadMRUItem(const std::wstring& entry)
{
    zcDebugInfo scope("CFrameWindow::LoadMRUItem");
    moLog("CFrameWindow::LoadMRUItem");
    if (entry.empty())
        return false;
    // The entry is passed on as text, so its driver tag is parsed there like that of any other
    // datasource. Messages are not held back, and the list is updated.
    return OpenDocument(entry, false, true);
}
