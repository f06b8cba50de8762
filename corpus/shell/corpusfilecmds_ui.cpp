// The main window's corpus file commands and its recent-files list.
#include <wx/app.h>
#include <wx/config.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/utils.h>

#include <chrono>
#include <filesystem>

#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/corpus/corpus.h"
#include "corpus/base/corpusdocument.h"
#include "corpus/base/tool_ui.h"
#include "corpus/shell/corpusframe_ui.h"
#include "corpus/shell/corpusfile.h"
#include "corpus/shell/recentitems.h"
#include "corpus/views/corpusconfigure_ui.h"
#include "platform/configstore.h"
#include "platform/filedialogs_ui.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"

namespace {

wxString Tr(const char* key)
{
    return wxString(g_LocEngine.FindTranslation(key));
}

// Joins a translated description and a pattern with "|", the wildcard form that wxWidgets file
// dialogs take. The pattern is the same ending that OnDropFiles tests dropped files for, so the
// two have to change together.
std::wstring CorpusFilter()
{
    return g_LocEngine.FindTranslation("FILETYPE_ZDCORPUS") + L" (*.zdcorpus)|*.zdcorpus";
}

} // namespace

// The reason goes to the log as well as to the user. WriteAutosave only logs its failures instead
// of coming here, so an unattended run is not held up by a message box.
void CCorpusFrame::ShowFileError(const std::wstring& path, const std::wstring& reason)
{
    moLogError(L"%ls: %ls", path.c_str(), reason.c_str());
    zMessageBox(wxString(path) + "\n\n" + wxString(reason), Tr("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
}

// Puts a configuration panel for the corpus into the notebook, which must exist by now. DoClose
// removes this panel with the others, so a path that keeps the window in use after DoClose has to
// call DoNew again.
void CCorpusFrame::DoNew()
{
    AddToolPanel(new CCorpusConfigure(m_pNotebook, m_pCorpus), true, 0);
}

// Adds to whatever the corpus already holds, so callers that may have a corpus open run
// CloseAndRenew first. The whole file is read into `texts` before the corpus is touched: a failed
// read changes only the recent list. False means the file could not be read; a cancelled load
// still returns true.
bool CCorpusFrame::DoOpen(const std::wstring& path)
{
    moLog(L"DoOpen: %ls", path.c_str());
    CCorpusDocument* doc = zGetCorpusDocument();
    std::vector<zsCorpusFileText> texts;
    std::wstring error;
    const auto start = std::chrono::steady_clock::now();
    const zeCorpusRead result = zReadCorpusFile(path, texts, error);
    if (result == zeCorpusRead::Failed) {
        ShowFileError(path, error);
        MRURemove(path);
        return false;
    }
    // The texts are added under a progress dialog (none for a corpus without texts).
    zcProgressDialog progress(this, Tr("GENERIC_PLEASEWAIT").ToStdWstring(), std::wstring(104, L' '), 109);
    if (!texts.empty())
        progress.Init(L"", L"", int(texts.size()), 109);
    bool cancelled = false;
    // The document's loading state and the notebook's freeze span the whole addition and must each
    // be ended again, also after a cancel, or the notebook would stay without repainting.
    doc->BeginLoading();
    m_pNotebook->Freeze();
    zAddCorpusFileTexts(
        *m_pCorpus, *doc, texts,
        [&](size_t n, size_t count, const std::wstring& name) {
            // True means "go on", so texts that fall between two dialog updates are added without
            // redrawing it. A cancel is therefore noticed at the next text for which an update is
            // due.
            if (!progress.ShouldUpdate())
                return true;
            return progress.Update(int(n), wxString::Format("[%d / %d] %s", int(n), int(count), wxString(name))
                                               .ToStdWstring());
        },
        &cancelled);
    m_pNotebook->Thaw();
    doc->EndLoading();
    progress.Done();
    moLog("TotalLoadTime: %d ms",
          int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
    // Done for a cancelled load too: the DoClose(true) below then sets the name back to empty,
    // while the path stays in the recent list.
    SetDocumentFilename(path);
    MRUAdd(path);
    if (cancelled) {
        // A cancelled load keeps nothing of it: an empty untitled corpus, with nothing to save
        // (the figures the texts asked for on the way marked it changed).
        DoClose(true);
        DoNew();
        SendSizeEvent();
    }
    return true;
}

// An empty path means an untitled corpus and goes to DoSaveAs, which calls back only with a path
// that is not empty, so the two cannot keep calling each other. The dirty mark, the file name and
// the recent list change only after the write succeeded; after a failure the corpus still counts
// as unsaved.
bool CCorpusFrame::DoSave(const std::wstring& path)
{
    moLog(L"DoSave: %ls", path.c_str());
    if (path.empty())
        return DoSaveAs();
    std::wstring error;
    CCorpusDocument* doc = zGetCorpusDocument();
    if (!zWriteCorpusFile(path, zCorpusTemplatePath(), zCorpusFileTexts(*m_pCorpus, *doc), error)) {
        ShowFileError(path, error);
        return false;
    }
    MRUAdd(path);
    doc->SetDirty(false);
    SetDocumentFilename(path);
    return true;
}

// False also when the user leaves the dialog without choosing a file, which
// TakeCareOfDirtyDocument takes as a reason not to go on.
bool CCorpusFrame::DoSaveAs()
{
    const std::wstring path = zDlgFileSave(CorpusFilter(), GetDefaultAppDocumentsFolder(), L"",
                                           Tr("DLG_FILE_SELECTOUTPUTFILE").ToStdWstring(), this);
    return !path.empty() && DoSave(path);
}

// Empties the window and the corpus without asking anything, so unsaved changes must be settled
// before the call. With `currentDocumentChange` the document also becomes untitled and unchanged;
// without it, as on program exit, name and dirty mark stay. The notebook is left with no pages.
bool CCorpusFrame::DoClose(bool currentDocumentChange)
{
    moLog(currentDocumentChange ? "bCurrentDocumentChange" : "");
    wxBusyCursor busy;
    CCorpusDocument* doc = zGetCorpusDocument();
    moLog("FrmClose: StartClosing");
    doc->BeginClosing();
    m_pCorpus->ClearSearches();
    // Page 0 is taken each time because the remaining pages move down: three pages are removed by
    // three deletions at index 0. A tool gets its Done call while its window still exists;
    // DeletePage then destroys it.
    while (m_pNotebook->GetPageCount() > 0) {
        moLog("FrmClose: ClosePanel");
        if (auto* tool = dynamic_cast<CTool*>(m_pNotebook->GetPage(0)))
            tool->Done();
        m_pNotebook->DeletePage(0);
        moLog("FrmClose: ClosePanel:done");
    }
    wxSafeYield();
    moLog("FrmClose: Destroying corpus");
    // The corpus object itself stays in use: DoNew hands the same pointer to the next panel. The
    // pages go first because panels were given that pointer and may still refer to the corpus's
    // contents.
    m_pCorpus->Destroy();
    moLog("FrmClose: Destroying corpus: Done");
    wxSafeYield();
    doc->EndClosing();
    moLog("FrmClose: Doneclosing done");
    // Skipped on exit so that "/Recent/LastFilename" keeps its value and OpenInitialDocument can
    // reopen the corpus at the next start.
    if (currentDocumentChange) {
        SetDocumentFilename(L"");
        doc->SetDirty(false);
    }
    return true;
}

void CCorpusFrame::CloseAndRenew()
{
    DoClose(true);
    DoNew();
    SendSizeEvent();
}

// Leaves the dirty mark, the file name and the recent list alone: the corpus still counts as
// unsaved under its own name. It must run before DoClose, which empties the corpus it writes.
bool CCorpusFrame::WriteAutosave()
{
    const std::wstring path = zCorpusAutosavePath(m_sFilename, GetDefaultAppDocumentsFolder());
    std::wstring error;
    if (!zWriteCorpusFile(path, zCorpusTemplatePath(), zCorpusFileTexts(*m_pCorpus, *zGetCorpusDocument()), error)) {
        moLogError(L"Autosave %ls: %ls", path.c_str(), error.c_str());
        return false;
    }
    moLog(L"The unsaved corpus was kept in %ls", path.c_str());
    return true;
}

// True means the caller may discard the open corpus: it was unchanged, was saved or autosaved, or
// the user answered No. Cancel, a failed save and a Save As dialog left without a choice all give
// false, and the caller must then leave the corpus as it is.
bool CCorpusFrame::TakeCareOfDirtyDocument()
{
    if (!zGetCorpusDocument()->IsDirty())
        return true;
    if (zApp()->GetNoUserInteraction()) {
        // Nobody to ask: the corpus is kept in its autosave file, and stays when that fails.
        moLog("TakeCareOfDirtyDocument: Dirty (unattended)");
        return WriteAutosave();
    }
    moLog("TakeCareOfDirtyDocument: Dirty");
    const int answer =
        zMessageBox(Tr("DOC_UNSAVED_CHANGES"), Tr("MESSAGETITLE_CONFIRM"), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxCANCEL) {
        moLog("TakeCareOfDirtyDocument: Cancelled by user");
        return false;
    }
    if (answer == wxYES && !DoSave(m_sFilename))
        return false;
    moLog("TakeCareOfDirtyDocument: No problem, proceed");
    return true;
}

// An unchanged name returns early and spares the title update and the configuration write. An
// empty path is stored as well, so a corpus closed by the user is not reopened at the next start.
void CCorpusFrame::SetDocumentFilename(const std::wstring& path)
{
    if (path == m_sFilename)
        return;
    m_sFilename = path;
    UpdateTitle();
    m_sLastFilename = path;
    if (g_pConfig) {
        g_pConfig->Write("/Recent/LastFilename", wxString(path));
        g_pConfig->Flush();
    }
}

// Only the remembered path is checked for existence and dropped quietly. A path passed in goes
// straight to DoOpen, which reports a missing file to the user. The `ec` overload does not throw;
// a path that cannot be examined counts as gone.
void CCorpusFrame::OpenInitialDocument(const std::wstring& path)
{
    std::wstring file = path;
    if (file.empty() && g_pConfig) {
        // The corpus open when the program last ended, unless it has gone since.
        file = g_pConfig->Read("/Recent/LastFilename", "").ToStdWstring();
        std::error_code ec;
        if (!file.empty() && !std::filesystem::exists(file, ec)) {
            moLog(L"OpenInitialDocument: %ls is gone", file.c_str());
            return;
        }
    }
    if (!file.empty())
        DoOpen(file);
}

void CCorpusFrame::OnOpen(wxCommandEvent&)
{
    moLog("OnOpen");
    if (!TakeCareOfDirtyDocument())
        return;
    const std::wstring path = zDlgFileOpen(CorpusFilter(), GetDefaultAppDocumentsFolder(), L"", L"", true, this);
    if (path.empty())
        return;
    // Comes after the file dialog, so leaving the dialog keeps the open corpus. From here on the
    // old corpus is gone, even if the chosen file then turns out to be unreadable.
    CloseAndRenew();
    moLog(L"OnOpen: %ls", path.c_str());
    DoOpen(path);
}

void CCorpusFrame::OnClose(wxCommandEvent&)
{
    moLog("OnClose");
    if (TakeCareOfDirtyDocument())
        CloseAndRenew();
}

void CCorpusFrame::OnSave(wxCommandEvent&)
{
    DoSave(m_sFilename);
}

void CCorpusFrame::OnSaveAs(wxCommandEvent&)
{
    DoSaveAs();
}

void CCorpusFrame::OnDropFiles(wxDropFilesEvent& event)
{
    // A dropped corpus file is opened as File > Open opens one: it replaces the open corpus,
    // after the unsaved-changes question (merging it in would save the union over that file).
    if (event.GetNumberOfFiles() < 1)
        return;
    const std::wstring path = event.GetFiles()[0].ToStdWstring();
    const std::wstring ending = L".zdcorpus";
    // The length test keeps the subtraction from wrapping below zero. For "a.zdcorpus", 10
    // characters against an ending of 9, the comparison starts at position 1. Upper and lower case
    // count as different, and only the first of several dropped files is looked at.
    if (path.size() < ending.size() || path.compare(path.size() - ending.size(), ending.size(), ending) != 0) {
        // Texts dropped to be added belong to the configuration panel; the open corpus stays.
        zMessageBox(wxString(path) + "\n\nOnly corpus files (*.zdcorpus) open when dropped on the window; adding "
                                     "dropped texts is not available in this version.",
                    Tr("MESSAGETITLE_WARNING"), wxOK | wxICON_WARNING, this);
        return;
    }
    if (!TakeCareOfDirtyDocument())
        return;
    CloseAndRenew();
    DoOpen(path);
}

void CCorpusFrame::MRUAdd(const std::wstring& path)
{
    if (path.empty())
        return;
    m_MRU.AddFile(path.c_str());
    UpdateMenuFromMRU();
    m_MRU.Save(g_pConfig);
}

void CCorpusFrame::MRURemove(const std::wstring& path)
{
    if (path.empty())
        return;
    m_MRU.RemoveFile(path.c_str());
    UpdateMenuFromMRU();
    m_MRU.Save(g_pConfig);
}

// Rebuilds the recent submenu from m_MRU. The inner loop repeats the search for an id until
// nothing is found, so several items sharing one id all go. New items are inserted at their index
// in the list, which puts them ahead of anything left in the menu.
void CCorpusFrame::UpdateMenuFromMRU()
{
    if (!m_pRecentMenu)
        return;
    for (int id = kCorpusRecentFirstId; id < kCorpusRecentFirstId + kCorpusRecentItems; ++id)
        while (wxMenuItem* item = m_pRecentMenu->FindChildItem(id))
            m_pRecentMenu->Destroy(item);
    const auto items = zCorpusRecentItems(m_MRU.m_aFiles, Tr("MENU_RECENT_OPEN").ToStdWstring(),
                                          Tr("MENU_RECENT_NO_ITEMS").ToStdWstring(), Tr("MENU_RECENT_LIST").ToStdWstring());
    for (size_t i = 0; i < items.size(); ++i) {
        wxMenuItem* item = m_pRecentMenu->Insert(i, items[i].nId, items[i].sLabel, items[i].sHelp);
        item->Enable(items[i].bEnabled);
    }
}

// An index past the end of the list becomes an empty path, which LoadMRUItem ignores before it
// asks about unsaved changes.
void CCorpusFrame::OnFileMRU(wxCommandEvent& event)
{
    const int index = event.GetId() - kCorpusRecentFirstId;
    moLog("Frm: OnFileMRU: %d", index);
    LoadMRUItem(index < m_MRU.GetCount() ? m_MRU.GetFile(index) : std::wstring());
}

void CCorpusFrame::LoadMRUItem(const std::wstring& path)
{
    if (path.empty() || !TakeCareOfDirtyDocument())
        return;
    CloseAndRenew();
    moLog(L"Frm: LoadMRUItem: %ls", path.c_str());
    // DoOpen says why a file cannot be opened and takes it off the list.
    DoOpen(path);
}
