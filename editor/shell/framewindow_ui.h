#pragma once
// The editor's main window: holds the open document's section windows, menus and toolbars.
//
// The frame's members are implemented in several files of this folder, one per concern; each
// block below names the concern it belongs to.
#include <wx/frame.h>

#include <string>

#include "Shared/recent/recent.h"
#include "quendle/text/guid.h"

class zcDocument;
class zcIO;

class CFrameWindow : public wxFrame
{
public:
    CFrameWindow(const wxString& title, const wxPoint& position, const wxSize& size);

    // ---- construction, child windows, section layout, status bar and title, timers, interface

    // ---- menus, toolbars and the command table

    // ---- current document, opening, new documents, recent list, saving, closing
    // The current document (g_pDoc, editor/shell/currentdoc.h) and its driver (zApp()'s current
    // IO) are created and destroyed only through these five, document first, driver second.
    /// Makes an empty document of `type` current; returns it.
    zcDocument* Create_Doc(const std::wstring& type);
    /// Makes a driver of `guid` current and attaches g_pDoc; false (nothing changed) when there
    /// is no document, a driver already exists or the registry cannot make one.
    bool Create_IO(const zGUID& guid);
    /// Destroys the current driver (after Evt_DeleteIO); nothing without one.
    void Delete_IO();
    /// Destroys `doc` (the driver must be gone); null only shows the start page.
    void Delete_Doc(zcDocument* doc);
    void ClosePartialDoc(bool deleteIO, zcDocument* doc);

    /// File > Open through the source `guid`: the file dialog or the driver's selector.
    void DoFileOpen(const zGUID& guid);
    /// Opens a data-source string ([user[:password]?](path | TAG|datasource)); true when a
    /// document was opened (or merged) from it.
    bool OpenDocument(std::wstring datasource, bool quiet, bool updateRecent);
    /// Closes the current document and loads `datasource` with the driver `guid`; true when the
    /// new document is open.
    bool LoadDatasource(const std::wstring& datasource, const zGUID& guid, const wxString& user,
                        const wxString& password, bool updateRecent);

    void MRUAdd(const zGUID& guid, const wchar_t* datasource);
    void MRURemove(const zGUID& guid, const wchar_t* datasource);
    void UpdateMRUMenu();
    bool LoadMRUItem(const std::wstring& entry);

    /// File > New: closes the current document (unless refused), then NewDocument.
    void DoFileNew();
    /// Asks for the new document's properties and builds it; true when one was made.
    bool NewDocument();

    /// Writes the document back to its source (or asks for a native file); true when saved
    /// without errors. A save that fails or reports errors leaves the document dirty.
    bool Save();
    /// Writes the document to a new source of type `guid` (a dialog when `path` is empty) and
    /// makes that source current; false when nothing was saved.
    bool SaveAs(const zGUID& guid, const std::wstring& path);
    /// SaveAs with the native file driver.
    bool DoSaveAs(const std::wstring& path);
    void ReportSaveErrors(int result, zcIO* io);
    void SaveLoadErrorReport(const wchar_t* name, zcIO* io);
    void UpdateDatasourceName();
    /// The current data source's text (never carries a password); empty when none or unsaved.
    const std::wstring& GetDatasourceName() const { return m_sDatasourceName; }

    /// True when the current document may be dropped: clean, saved, or (unattended) a recovery
    /// copy of it was written first.
    bool TakeCareOfDirtyDocument();
    /// True when no document is open any more.
    bool TryCloseCurrentDocument();
    /// Asks the frame to close; false while a full load runs.
    bool CloseApplication();
    void UpdateRestoreMenuState(bool enable);
    /// Registers the Lua names of this block and loads the recent list; the constructor calls it
    /// after the menus exist.
    void InitDocumentCommands();

    /// Save, Save As, backups: how many are under way (each refuses to start while it is >= 1).
    int m_nDocumentBusy = 0;
    /// From Create_Doc until the loaded-document reaction or Delete_Doc.
    bool m_bDocumentBeingCreated = false;
    /// Set once the window starts closing.
    bool m_bClosing = false;
    /// True while LoadDatasource runs.
    bool m_bLoadingDatasource = false;

    // ---- merge, import and dropped files, document reactions, Dictionary menu, backups, export

    // ---- word counts, Tools and Help menus, interface language, watch folders

private:
    // ---- construction, child windows, section layout, status bar and title, timers, interface

    // ---- menus, toolbars and the command table

    // ---- current document, opening, new documents, recent list, saving, closing
    void OnFileIO_Open(wxCommandEvent& event);
    void OnFileMRU(wxCommandEvent& event);
    void OnFileNew(wxCommandEvent& event);
    void OnFileSave(wxCommandEvent& event);
    void OnFileIO_SaveAs(wxCommandEvent& event);
    void OnFileClose(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    /// Writes the dirty current document into the backups folder before it is dropped
    /// unattended; false when that failed (the document is then kept).
    bool WriteRecoveryCopy();
    std::wstring m_sDatasourceName;
    CMRU m_MRU;
    int m_nMRUMenuItems = 12;

    // ---- merge, import and dropped files, document reactions, Dictionary menu, backups, export

    // ---- word counts, Tools and Help menus, interface language, watch folders
};
