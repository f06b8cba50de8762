/*
 * Lists the side documents, searches them and copies their entries into the current document.
 * Buttons go through DoCommand, while the context menu calls the named "multidoc" interface, and
 * hooks set at start-up let the shell create the window and run DoCommand on it. Loading does not
 * touch the list directly: the manager's DocumentAdded signal brings each new path to
 * OnDocumentAdded, which appends the row. Rows hold nothing but the path, and that text is what
 * AutoAdd uses to find the document again.
 */
#include "editor/search/dlgmultidocmanager_ui.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "Shared/messages/messagebox.h"
#include "editor/search/multidocentries.h"
#include "editor/search/multidocmanager.h"
#include "editor/search/panelmultidocsearch_ui.h"
#include "editor/shell/currentdoc.h"
#include "editor/shell/frameinterface.h"
#include "editor/shell/hookedwindow_ui.h"
#include "editor/shell/multidochook_ui.h"
#include "platform/filedialogs_ui.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/interface.h"
#include "quendle/model/dictionary.h"
#include "quendle/text/path.h"

namespace
{
// Descriptions and patterns alternate, separated by bars. A new format needs its pattern in the
// first pair, both in the description and in the pattern list, besides a pair of its own.
const char* const kFileFilter =
    "zdTerm, Zedra, TBX, TMX, XLIFF files (*.zterm;*.zddict;*.tbx;*.tmx;*.xliff;*.xlf)|"
    "*.zterm;*.zddict;*.tbx;*.tmx;*.xliff;*.xlf|"
    "zdTerm files (*.zterm)|*.zterm|Zedra files (*.zddict)|*.zddict|TBX files (*.tbx)|*.tbx|TMX files "
    "(*.tmx)|*.tmx|XLIFF files (*.xliff;*.xlf)|*.xliff;*.xlf|All files (*.*)|*.*";

const char* const kInformation =
    "This tool allows you to automatically search multiple files at once, in various formats, including TBX, TMX, "
    "XLIFF, zdTerm and Zedra. You can also batch convert from TMX, XLIFF to zdTerm by right-clicking in the "
    "document list. Note that your currently open document is also included in searches by default, so the "
    "document count shown in the results may be one more than in the document list. Please note that this tool is "
    "slightly experimental; it is recommended that you save unsaved work before trying it out.";

// No branch tests for this id: choosing Cancel fails both comparisons in OnListRightClick, just as
// dismissing the menu does.
const int kCancelItem = 5101;

// The progress dialog lives on the stack, so it closes when LoadDocuments returns. Nothing is
// handed back to the caller, since the new rows arrive through the DocumentAdded signal.
void LoadWithProgress(wxWindow* parent, const std::vector<std::wstring>& paths)
{
    zcProgressDialog progress(parent, L"Please wait", L"-", 239);
    CMultiDocumentController::LoadDocuments(paths, &progress);
}
} // namespace

CDlgMultiDocumentManager::CDlgMultiDocumentManager(wxWindow* parent)
    : wxMiniFrame(parent, wxID_ANY, "Multi-Document Smart-Search", wxDefaultPosition, wxSize(800, 600),
                  wxCAPTION | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX)
{
    moLog("CDlgMultiDocumentManager::CDlgMultiDocumentManager");
    zDebugContextEnter(L"CDlgMultiDocumentManager");
    Init();
}

CDlgMultiDocumentManager::~CDlgMultiDocumentManager()
{
    moLog("CDlgMultiDocumentManager::~CDlgMultiDocumentManager");
    zDebugContextLeave(L"CDlgMultiDocumentManager");
    // The connected lambda holds `this`, and the manager with its documents outlasts the window. A
    // signal sent after this point would otherwise reach a destroyed object.
    zGetMultiDocumentManager().DocumentAdded.Disconnect(m_hDocumentAdded);
}

void CDlgMultiDocumentManager::Init()
{
    // Connected before the list control exists, which is why OnDocumentAdded tests m_pList.
    // Documents already loaded send no signal and are added by the loop at the end of Init.
    m_hDocumentAdded = zGetMultiDocumentManager().DocumentAdded.Connect(
        [this](int index, std::wstring path) { OnDocumentAdded(index, path); });

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* listBox =
        new wxStaticBoxSizer(wxVERTICAL, this, "Configure list of documents here (right-click in list for options):");
    auto* searchBox = new wxStaticBoxSizer(wxVERTICAL, this, "Search");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* load = new wxButton(listBox->GetStaticBox(), wxID_ANY, "Select file(s) ...");
    auto* folder = new wxButton(listBox->GetStaticBox(), wxID_ANY, "Add folder (recursive) ...");
    load->SetName("load");
    folder->SetName("add_folder_recursive");
    m_Controls.Add(L"load", load);
    m_Controls.Add(L"add_folder_recursive", folder);
    m_HelpTexts[L"load"] = L"Load document into the Multi-Document Manager (TMX, XLIFF, zdTerm, Zedra etc.)";
    m_HelpTexts[L"add_folder_recursive"] = L"Add documents recursively in selected folder (TMX, TBX, XLIFF, zdTerm)";
    // The same two names key the controls and their help texts, so a renamed button has to be
    // changed in both maps.
    zApplyControlTooltipsByName(m_Controls, m_HelpTexts);
    // Both maps are keyed by window id. wxID_ANY gives each button an id of its own, so the ids
    // can be read only after the buttons are made.
    zApplyButtonImages({{load->GetId(), L"AddMulti.png"}, {folder->GetId(), L"folder.png"}},
                       {{load->GetId(), load}, {folder->GetId(), folder}});
    load->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        moLog("CDlgMultiDocumentManager::OnCommand");
        DoCommand(L"load");
    });
    folder->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        moLog("CDlgMultiDocumentManager::OnCommand");
        DoCommand(L"add_folder_recursive");
    });
    buttons->Add(load, 0, wxALL, 0);
    buttons->Add(folder, 0, wxALL, 0);
    listBox->Add(buttons, 0, wxEXPAND);
    m_pList = new wxListCtrl(listBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    m_pList->SetName("documents");
    m_pList->InsertColumn(0, "Filename/path", wxLIST_FORMAT_LEFT, 350);
    m_pList->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CDlgMultiDocumentManager::OnListRightClick, this);
    // A context menu can also be asked for from the keyboard, without a row being clicked.
    // OnListRightClick does not read its event, so an empty one will do.
    m_pList->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
        wxListEvent e;
        OnListRightClick(e);
    });
    listBox->Add(m_pList, 1, wxEXPAND);
    m_pSearchPanel = new CPanelMultiDocumentManagerSearch(searchBox->GetStaticBox());
    searchBox->Add(m_pSearchPanel, 1, wxEXPAND | wxALL, 0);
    // The proportions 1 and 4 share the width: of the initial 800 pixels the list gets about 160
    // and the search panel about 640.
    row->Add(listBox, 1, wxEXPAND);
    row->Add(searchBox, 4, wxEXPAND | wxALL, 0);
    top->Add(row, 1, wxEXPAND | wxALL, 0);
    auto* info = new wxTextCtrl(this, wxID_ANY, kInformation, wxDefaultPosition, wxSize(-1, 90),
                                wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    top->Add(info, 0, wxEXPAND | wxALL, 2);
    SetSizer(top);
    Layout();

    // Documents loaded before the window was made.
    CMultiDocumentManager& manager = zGetMultiDocumentManager();
    // Inserting at the current row count appends, which keeps the manager's order. These rows are
    // not selected, unlike those added later by OnDocumentAdded.
    for (size_t i = 0; i < manager.GetCount(); ++i)
        m_pList->InsertItem(m_pList->GetItemCount(), manager.GetPath(i));
    Bind(wxEVT_CLOSE_WINDOW, &CDlgMultiDocumentManager::OnClose, this);
}

// Selects the new row without clearing earlier selections, so after three files are loaded all
// three rows are selected and ready for the menu's command on selected documents. The index is
// left unused because rows are identified by their path.
void CDlgMultiDocumentManager::OnDocumentAdded(int, const std::wstring& path)
{
    moLog("CDlgMultiDocumentManager::OnDocumentAdded");
    if (!m_pList)
        return;
    const long row = m_pList->InsertItem(m_pList->GetItemCount(), path);
    m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

std::vector<std::wstring> CDlgMultiDocumentManager::GetSelectedPaths() const
{
    std::vector<std::wstring> paths;
    // GetNextItem looks below the row it is given, so -1 starts at the top, and -1 also comes back
    // when no selected row is left. With rows 1 and 4 selected the loop sees 1, then 4, then ends.
    for (long row = -1; (row = m_pList->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) != -1;) {
        const std::wstring text = m_pList->GetItemText(row).ToStdWstring();
        if (!text.empty())
            paths.push_back(text);
    }
    return paths;
}

// True means that the name is known, not that something was done: a cancelled dialog, an empty
// choice and "search" without a text all return true as well.
bool CDlgMultiDocumentManager::DoCommand(const std::wstring& command, const std::vector<std::wstring>& args)
{
    moLog("CDlgMultiDocumentManager::DoCommand");
    if (command == L"load") {
        const std::vector<std::wstring> paths = zDlgFilesOpen(wxString(kFileFilter).ToStdWstring(), {}, L"Open", this);
        if (!paths.empty())
            LoadWithProgress(this, paths);
        return true;
    }
    if (command == L"add_folder_recursive") {
        // A modal dialog would wait for an answer that nobody gives when the program runs without
        // a user.
        if (zNoUserInteraction())
            return true;
        wxDirDialog dialog(this, "Select folder", wxEmptyString, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
            return true;
        std::vector<std::wstring> files;
        {
            // The block ends the busy cursor before the progress dialog of LoadWithProgress comes
            // up.
            wxBusyCursor busy;
            files = CMultiDocumentController::FilesInFolder(dialog.GetPath().ToStdWstring());
        }
        LoadWithProgress(this, files);
        return true;
    }
    if (command == L"remove")
        return true;
    if (command == L"search") {
        moLog("CPanelMultiDocumentManagerSearch::DoGenericCommandTest");
        // front() on an empty vector is undefined, so the argument is tested before it is read.
        if (m_pSearchPanel && !args.empty())
            m_pSearchPanel->DoSearch(args.front());
        return true;
    }
    if (command == L"show_all") {
        ShowAll();
        return true;
    }
    if (command == L"auto_add_all_from_selected_documents" || command == L"auto_add_all_from_all_documents") {
        AutoAdd(args, command == L"auto_add_all_from_all_documents");
        return true;
    }
    return false;
}

void CDlgMultiDocumentManager::ShowAll()
{
    if (m_pSearchPanel)
        m_pSearchPanel->ShowAll();
}

// Adds the entries of the chosen sources to the current document. With `all` set, `paths` is
// ignored and the manager's documents are taken in order. The question is put together first and
// nothing is changed before it is answered; when the program runs without a user, the test on
// zNoUserInteraction comes first, so no box is shown and the work goes ahead.
void CDlgMultiDocumentManager::AutoAdd(const std::vector<std::wstring>& paths, bool all)
{
    if (!g_pDoc) {
        moLogVisibleWarning("No document open; please first open or create a new document to add entries to");
        return;
    }
    CMultiDocumentManager& manager = zGetMultiDocumentManager();
    wxString question;
    if (all) {
        question = wxString::Format("Auto-add all entries from all %d file(s)", static_cast<int>(manager.GetCount()));
    } else {
        question = wxString::Format("Auto-add all entries from the following %d file(s):", static_cast<int>(paths.size()));
        // At most 30 paths are listed to keep the box on the screen: 31 paths give 30 lines and
        // the closing "more not shown" line.
        for (size_t i = 0; i < paths.size() && i < 30; ++i)
            question += "\r\n" + wxString(paths[i]);
        if (paths.size() > 30)
            question += "\r\n... more not shown";
    }
    question += "\r\n\r\nAre you sure?\r\n\r\nWARNING: This will potentially make many changes to your document; make "
                "sure you have a backup first.";
    if (!zNoUserInteraction() && zMessageBox(question, "Confirm", wxYES_NO | wxNO_DEFAULT, this) != wxYES)
        return;
    wxBusyCursor busy;
    std::vector<zcDocument*> sources;
    if (all) {
        for (size_t i = 0; i < manager.GetCount(); ++i)
            sources.push_back(manager.GetDocument(i));
    } else {
        for (const std::wstring& path : paths) {
            zcDocument* doc = manager.FindDocumentByPath(path);
            if (!doc) {
                zMessageBox("Document not found", wxEmptyString, wxOK, this);
                break;
            }
            sources.push_back(doc);
        }
    }
    // Keeps the last entry that came back non-null. Selecting it once after the loop moves the
    // view a single time instead of once for each source, and not at all when nothing was
    // returned.
    zcEntry* last = nullptr;
    for (zcDocument* source : sources)
        if (zcEntry* e = zAutoAddAllEntriesFromDocument(g_pDoc, source, zZedraApp()->nSelectedSection))
            last = e;
    if (last)
        Evt_SelectEntry.Trigger(nullptr, last);
}

void CDlgMultiDocumentManager::OnListRightClick(wxListEvent&)
{
    // Read before the menu opens, so the command works on the rows that were selected when the
    // user asked for the menu.
    const std::vector<std::wstring> paths = GetSelectedPaths();
    wxMenu menu;
    const int selected = wxWindow::NewControlId();
    const int everything = wxWindow::NewControlId();
    menu.Append(selected, "Auto-add all entries from selected document(s)");
    menu.Append(everything, "Auto-add all entries from all documents");
    menu.AppendSeparator();
    menu.Append(kCancelItem, "Cancel");
    // Returns the chosen id instead of sending a menu event, so the menu can live on the stack and
    // needs no bound handlers.
    const int chosen = GetPopupMenuSelectionFromUser(menu);
    // The "multidoc" interface carries them out (and asks first).
    if (chosen == selected)
        zcInterfaceRegistry::ICallMethodInNamedInterface("multidoc", "auto_add_all_from_selected_documents", paths);
    else if (chosen == everything)
        zcInterfaceRegistry::ICallMethodInNamedInterface("multidoc", "auto_add_all_from_all_documents", {});
}

void CDlgMultiDocumentManager::OnClose(wxCloseEvent& event)
{
    // A close that cannot be refused is passed on with Skip, and the default handler then destroys
    // the window. Without Skip this handler would swallow the event and the window would stay.
    if (!event.CanVeto()) {
        event.Skip();
        return;
    }
    event.Veto();
    Iconize(!IsIconized());
}

#ifndef ZD_READER
namespace
{
// The lambda runs while the program's static objects are set up, so the hooks are in place before
// any window asks for them. The bool exists just to give that call a place to run.
const bool s_bMultiDocManagerHooked = [] {
    zSetMultiDocHooks(
        {&zNewHookedWindow<CDlgMultiDocumentManager>, &zRunHookedCommand<&CDlgMultiDocumentManager::DoCommand>});
    return true;
}();
} // namespace
#endif

/// Named by the programs' link so that this file, and with it the registration, is taken in.
extern "C" const bool zd_multidoc_window_registered = true;
