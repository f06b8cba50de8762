// The views and tools the frame opens for its commands, the controller and scripts: the guards
// and the tool windows closed before each opens. The ruler tool, the error check and the
// localisation editor belong to parts this version does not have: after the guards the user is
// told so. The compare window, the find dialog and the multi-document search window are reached
// through the hooks their area registers.
#include <wx/menuitem.h>
#include <wx/stopwatch.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/textcommands/textcommands_ui.h"
#include "Shared/usagelog/usagelog.h"
#include "editor/control/settingsdialogs_ui.h"
#include "editor/settings/localiseeditor_ui.h"
#include "editor/shell/comparehook_ui.h"
#include "editor/shell/currentdoc.h"
#include <algorithm>

#include "editor/shell/finddialoghook_ui.h"
#include "editor/shell/rulertoolhook_ui.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/multidochook_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "platform/filedialogs_ui.h"
#include "quendle/runtime/appcontext.h"

namespace
{
/// Deletes the listed tool windows of the frame and forgets them.
void CloseTools(std::initializer_list<wxWindow**> windows)
{
    // The list holds the addresses of the frame's own pointers, so each slot can be set to null
    // here. Callers rely on that: after this call a null slot means that no such tool is open, and
    // a slot that is already null is skipped.
    for (wxWindow** window : windows)
        if (*window)
        {
            (*window)->Destroy();
            *window = nullptr;
        }
}

/// Every entry of the document loaded; false when the load failed, was refused or abandoned.
bool LoadAll()
{
    // Only a positive result counts as loaded, so 0 and negative values both stop the caller. The
    // callers in this file then return without a message of their own.
    return zRequestLoadAll(nullptr, true, nullptr, nullptr) > 0;
}
}  // namespace

void CFrameWindow::ShowTextCommandsMenu(const std::wstring& term)
{
    DoGeneralTextCommandMenuHelper(this, term, std::wstring());
}

void CFrameWindow::SayNotAvailable(const wxString& what)
{
    // Callers may pass a menu label as it stands, since the mnemonic mark and the shortcut are
    // removed first. For example "&Find...\tCtrl+F" is reported as "Find: not available in this
    // version.".
    wxString name = wxStripMenuCodes(what);
    // Trailing blanks have to go before the test below, or a label such as "Find... " would keep
    // its dots.
    name.Trim();
    if (name.EndsWith(wxT("...")))
        name.RemoveLast(3);
    const wxString text = wxString::Format("%s: not available in this version.", name);
    moLog(L"%ls", text.wc_str());
    zMessageBox(text, zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
}

bool CFrameWindow::PreviewViewCommand(const std::string& command)
{
    CSectionWindow* window = GetSelectedSectionWindow();
    return window && window->PreviewViewCommand(command);
}

bool CFrameWindow::SearchInSelectedSection(const std::wstring& text)
{
    CSectionWindow* window = GetSelectedSectionWindow();
    if (!window)
        return false;
    // True tells the caller that a section window took the text, not that anything was found.
    // CorpusSearchInSelectedSection differs: it passes on the window's own answer.
    window->SearchFor(text);
    return true;
}

bool CFrameWindow::CorpusSearchInSelectedSection(const std::wstring& text)
{
    CSectionWindow* window = GetSelectedSectionWindow();
    return window && window->CorpusSearchFor(text);
}

bool CFrameWindow::NewEntryInSelectedSection(const std::wstring& text)
{
    CSectionWindow* window = GetSelectedSectionWindow();
    if (!window)
        return false;
    window->NewEntryFromText(text);
    return true;
}

void CFrameWindow::AddSectionSettingsSubmenus(std::vector<zsCommandNode>& menu)
{
    // Without a selected section window the menu is left as it was passed in.
    if (CSectionWindow* window = GetSelectedSectionWindow())
        window->AddSettingsSubmenus(menu);
}

bool CFrameWindow::OpenSettingsDialog(zeSettingsGroup group)
{
    // The dialog's outcome is not passed on; the result is true however the user leaves it.
    zRunSettingsDialog(group, this);
    return true;
}

void CFrameWindow::DoFileCompare(bool formatted)
{
    zLogUsage("ui,CFrameWindow::DoFileCompare");
    zcDebugInfo scope("OnFileCompare");
    moLog("FRM: DoFileCompare%s", formatted ? " (formatted output)" : "");
#ifdef ZD_READER
    // Comparing and merging changes documents: the reader has none of it (and no menu item).
    SayNotAvailable(zTranslate("MENU_FILE_COMPAREMERGE"));
    return;
#endif
    // The lock is checked before the full load and the file choice, so the user is not taken
    // through both only to be turned away. Without a current driver there is no lock to ask about
    // and the command goes on.
    if (zcIO* io = zApp()->GetCurrentIO(); io && !io->CheckDocLock())
    {
        zMessageBox(wxT("Compare/Merge can result in changes to the DTD structure. You must first lock the database "
                        "before you can do a Compare/Merge."),
                    zTranslate("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    // The order matters: a load is requested only when a document is open.
    if (!g_pDoc || !LoadAll())
        return;
    // The filter is made of pairs, a description and then its patterns, separated by bars. The
    // last pattern is "*" so that names without an extension match too.
    const wxString filter = zTranslate("FILETYPE_ZEDRA") + " (*.zddict;*.zterm)|*.zddict;*.zterm|" +
                            zTranslate("FILETYPE_ALL") + " (*.*)|*";
    const std::wstring path = zDlgFileOpen(filter.ToStdWstring(), g_Options.m_sProjectFolder, {},
                                           zTranslate("MERGE_CHOOSE_FILE"), true, this);
    if (path.empty()) {
        moLog("FRM: DoFileCompare: no file chosen");
        return;
    }
    // The tools are closed only now, so a refused load or a cancelled file choice leaves them
    // open. The compare window is in the list as well, so its slot is empty before a new one is
    // stored in it.
    CloseTools({&m_pCompareWindow, &m_pRulerTool, &m_pFindDialog, &m_pXRefTypesWindow});
    const zsCompareDialogHooks& hooks = zGetCompareDialogHooks();
    if (!hooks.pfnCreate) {
        SayNotAvailable(zTranslate("MENU_FILE_COMPAREMERGE"));
        return;
    }
    // The window is made 25 pixels smaller than the frame each way: a frame of 1200 by 800 gives
    // 1175 by 775.
    const wxSize size = GetSize() - wxSize(25, 25);
    m_pCompareWindow = hooks.pfnCreate(this, g_pDoc, path, size, formatted);
    if (m_pCompareWindow)
        m_pCompareWindow->Show();
}

void CFrameWindow::DoRulerTool()
{
    zLogUsage("cmd,CFrameWindow::DoRulerTool");
    if (!g_pDoc || !LoadAll())
        return;
    CloseTools({&m_pCompareWindow, &m_pRulerTool, &m_pFindDialog, &m_pXRefTypesWindow});
    const zsRulerToolHooks& hooks = zGetRulerToolHooks();
    if (hooks.pfnCreate) {
        const wxSize size = GetClientSize();
        // Two thirds of the client width and three quarters of its height, but at least 640 by
        // 480. A client area of 1200 by 800 gives 800 by 600; one of 900 by 600 would give 600 by
        // 450 and is raised to 640 by 480.
        m_pRulerTool = hooks.pfnCreate(this, g_pDoc, std::max(640, size.x * 2 / 3), std::max(480, size.y * 3 / 4));
    }
    // The slot was emptied by CloseTools, so this one test covers both a missing hook and a hook
    // that returned null.
    if (!m_pRulerTool)
        SayNotAvailable(zTranslate("MENU_DATABASE_RULER"));
}

void CFrameWindow::ErrorCheck()
{
    zLogUsage("cmd,CFrameWindow::ErrorCheck");
    if (!g_pDoc)
        return;
    zcDebugInfo scope("ErrorCheck");
    if (!LoadAll())
        return;
    // The loop ends at the first index that yields no window. The cast passes over windows of the
    // list that are not section windows.
    for (unsigned n = 0; CZDWindow* window = zGetWindowOfKind(n, 0); ++n)
        if (auto* section = dynamic_cast<CSectionWindow*>(window))
            section->DoErrorCheck();
}

void CFrameWindow::ShowStatistics(bool full)
{
    zLogUsage("ui,CFrameWindow::ShowStatistics");
    zcDebugInfo scope("ShowStats");
    if (!g_pDoc)
        return;
    wxBusyCursor busy;
    // The watch runs from its construction, so the logged total covers all the section windows
    // together.
    wxStopWatch watch;
    for (unsigned n = 0; CZDWindow* window = zGetWindowOfKind(n, 0); ++n)
        if (auto* section = dynamic_cast<CSectionWindow*>(window))
            section->ShowStatistics(full);
    moLog("STATS: TOTAL: Took %d ms", static_cast<int>(watch.Time()));
}

void CFrameWindow::OpenFindDialog(bool replace)
{
    zcDebugInfo scope("CFrameWindow::OpenFindDialog");
    moLog("CFrameWindow::OpenFindDialog");
    if (!g_pDoc)
        return;
    // The find dialog is left out of this list on purpose of the next step: an open one is kept
    // and only switched between find and replace.
    CloseTools({&m_pCompareWindow, &m_pRulerTool});
    const zsFindDialogHooks& hooks = zGetFindDialogHooks();
    if (m_pFindDialog && hooks.pfnShowMode) {
        hooks.pfnShowMode(m_pFindDialog, replace);
        return;
    }
    if (hooks.pfnCreate)
        m_pFindDialog = hooks.pfnCreate(this, replace);
    if (!m_pFindDialog)
        SayNotAvailable(zTranslate(replace ? "MENU_EDIT_SEARCHANDREPLACE" : "MENU_EDIT_FIND"));
}

void CFrameWindow::OpenLocalisationEditor(bool newCatalogue)
{
    zLogUsage("ui,CFrameWindow::OpenLocalisationEditor");
    moLog("CFrameWindow::OpenLocalisationEditor(%d)", newCatalogue ? 1 : 0);
    // The editor open before goes only once its unsaved changes are saved or given up.
    if (m_pLocalisationEditor && !zLocaliseEditorMayClose(m_pLocalisationEditor)) {
        m_pLocalisationEditor->Raise();
        return;
    }
    CloseTools({&m_pLocalisationEditor});
    const wxSize size = GetSize();
    // The frame's size is taken as at least 200 before scaling, which keeps the editor usable for
    // a tiny frame. A width of 1200 gives 820; a width of 100 counts as 200 and gives 153.
    const int width = std::max(size.GetWidth(), 200) * 2 / 3 + 20;
    const int height = std::max(size.GetHeight(), 200) * 2 / 3 + 20;
    m_pLocalisationEditor = new CDlgLocalise(this, newCatalogue, -1, -1, width, height);
    m_pLocalisationEditor->Show();
}

void CFrameWindow::OpenMultiDocumentManager(bool focus)
{
    zcDebugInfo scope("CFrameWindow::OpenMultiDocumentManager");
    moLog("CFrameWindow::OpenMultiDocumentManager(%d)", focus ? 1 : 0);
    const zsMultiDocHooks& hooks = zGetMultiDocHooks();
    // The window is created on the first call and used again afterwards.
    if (!m_pMultiDocManager && hooks.pfnCreate)
        m_pMultiDocManager = hooks.pfnCreate(this);
    if (!m_pMultiDocManager) {
        SayNotAvailable(wxT("The multi-document search window"));
        return;
    }
    // Only a top-level window can be minimised, and the hook returns a plain window, hence the
    // cast. A minimised window is restored before it is raised, because raising alone would not
    // bring it back.
    auto* top = dynamic_cast<wxTopLevelWindow*>(m_pMultiDocManager);
    m_pMultiDocManager->Show();
    if (top && top->IsIconized())
        top->Iconize(false);
    m_pMultiDocManager->Raise();
    if (focus)
        m_pMultiDocManager->SetFocus();
}

bool CFrameWindow::MultiDocumentCommand(const std::wstring& command, const std::vector<std::wstring>& args)
{
    moLog(L"CFrameWindow::MultiDocumentCommand(%ls)", command.c_str());
    const zsMultiDocHooks& hooks = zGetMultiDocHooks();
    // A command does not open the window: the result is false until OpenMultiDocumentManager has
    // created it.
    if (!m_pMultiDocManager || !hooks.pfnDoCommand)
        return false;
    return hooks.pfnDoCommand(m_pMultiDocManager, command, args);
}
