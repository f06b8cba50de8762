// The texts list's context menu: building it over the grid and running its commands.
#include <wx/menu.h>
#include <wx/utils.h>

#include "Shared/controls/gridselection_ui.h"
#include "Shared/corpus/checkboxgrid_ui.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/corpusmanager.h"
#include "Shared/dialogs/textinput_ui.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/messages/messagebox.h"
#include "Shared/text/clipboard.h"
#include "corpus/base/corpushost.h"
#include "corpus/base/corpussignals.h"
#include "corpus/views/configuremenu.h"
#include "corpus/views/corpusconfigure_ui.h"
#include "platform/shellopen.h"
#include "quendle/base/log.h"
#include "quendle/loc/locengine.h"
#include "quendle/runtime/appcontext.h"

namespace {

// ID_OPEN_TXT and ID_RESET_CACHE must remain the lowest and highest ids: the panel's binding and
// the popup's handler both use them as range ends. A new id outside them would be sent out as a
// tool command instead. Controller ids are turned back by subtraction: 9111 minus 9109 is command
// 2, kCopyURL.
enum {
    ID_OPEN_TXT = 9099,
    ID_SEL_FOLDER = 9100,
    ID_SEL_TREE = 9101,
    ID_SEL_WILDCARD = 9102,
    ID_INVERT = 9103,
    ID_OPEN = 9104,
    ID_OPEN_LOC = 9105,
    ID_OPEN_URL = 9106,
    ID_COPY_PATH = 9107,
    ID_COPY_LOC = 9108,
    ID_CONTROLLER_FIRST = 9109,  // 9109 to 9112: the controller's commands 0 to 3
    ID_CONTROLLER_LAST = 9112,
    ID_WORDLIST = 9113,
    ID_CHAR = 9114,
    ID_RESET_CACHE = 9115,
};
// Files beyond this number are left out without a message.
constexpr size_t kMaxOpenFiles = 12;
constexpr size_t kMaxOpenFolders = 10;
// A threshold for a question, not a cap: 20 addresses open at once, 21 ask first, and after a yes
// all of them open.
constexpr size_t kAskAboveURLs = 20;

wxString Tr(const char* key)
{
    return wxString(g_LocEngine.FindTranslation(key));
}

// Without an application object this is false, so the questions are asked.
bool NoUserInteraction()
{
    return zApp() && zApp()->GetNoUserInteraction();
}

// Every item, the first included, starts with a line break, so the list can follow directly after
// a message's sentence.
wxString Lines(const std::vector<std::wstring>& items)
{
    wxString out;
    for (const auto& item : items)
        out += "\n" + wxString(item);
    return out;
}

} // namespace

// Needs the grid to exist, as m_pGrid is used without a test. The hooks capture this, so they must
// not be called once the panel is gone.
void CCorpusConfigure::BindContextMenu()
{
    m_pGrid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &CCorpusConfigure::OnRightClick, this);
    m_pGrid->Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, &CCorpusConfigure::OnRightClick, this);
    m_pGrid->GetGridWindow()->Bind(wxEVT_CONTEXT_MENU, &CCorpusConfigure::OnContextMenu, this);
    // The popup handles its own choices; this binding takes the same ids when they reach the panel
    // another way.
    Bind(wxEVT_MENU, &CCorpusConfigure::OnMenuCommand, this, ID_OPEN_TXT, ID_RESET_CACHE);

    auto& hooks = m_Controller.GetHooks();
    hooks.tell = [this](const std::wstring& message) { zMessageBox(message, wxString(), wxOK | wxICON_INFORMATION, this); };
    hooks.askPassword = [this] {
        std::vector<zsTextInputField> fields{zsTextInputField(Tr("CORPUS_ENCRYPT_PASSWORD").ToStdWstring(), L"", true)};
        // Cancelling gives an empty password, which the controller takes as leaving the encrypted
        // files out.
        if (!zGetTextInputValuesFromUser(this, fields, nullptr, L"Password"))
            return std::wstring();
        return fields[0].m_strResult;
    };
}

void CCorpusConfigure::OnRightClick(wxGridEvent& event)
{
    moLog("CCorpusConfigure::OnRightClick");
    // A click on a column label carries row -1, which ShowContextMenu does not select.
    ShowContextMenu(event.GetRow());
}

void CCorpusConfigure::OnContextMenu(wxContextMenuEvent&)
{
    moLog("CCorpusConfigure::OnContextMenu");
    // No row is known here, so -1 keeps the menu to whatever is already selected.
    ShowContextMenu(-1);
}

void CCorpusConfigure::ShowContextMenu(int row)
{
    if (!m_pGrid)
        return;
    auto gridRows = [this] {
        std::set<int> rows;
        for (size_t r : zGetSelectedGridRows(m_pGrid))
            rows.insert(int(r));
        return rows;
    };
    // The commands work on this copy of the selection, so it must be taken before the menu opens.
    m_SelectedRows = gridRows();
    // The clicked row is selected only when nothing else is. With a selection in place the
    // commands act on that, even if the click fell outside it.
    if (m_SelectedRows.empty() && row >= 0 && row < m_pGrid->GetNumberRows()) {
        m_pGrid->SelectRow(row, false);
        m_SelectedRows = gridRows();
    }

    wxMenu menu;
    struct Item
    {
        int id;  // 0: a separator
        wxString label, help, image;
    };
    // Controller entries add their command number to ID_CONTROLLER_FIRST: kAddFromClipboard gives
    // 9110, which RunMenuCommand turns back into 1.
    const Item items[] = {
        {26011, Tr("GENERIC_SELECTALL"), "", ""},
        {ID_SEL_FOLDER, "Select all in same folder", "", ""},
        {ID_SEL_TREE, "Select all in same folder tree", "", ""},
        {ID_SEL_WILDCARD, "Select by wildcard", "", ""},
        {ID_INVERT, "Invert selection", "", ""},
        {0, "", "", ""},
        {ID_OPEN_TXT, "Open (text file)", "", ""},
        {ID_OPEN, "Open (original file)", "", ""},
        {ID_OPEN_LOC, "Open location", "", "Folder.png"},
        {ID_OPEN_URL, "Open URL", "", "WebCrawler.png"},
        {0, "", "", ""},
        {ID_CONTROLLER_FIRST + CCorpusConfigureController::kCommandPrompt, "Command prompt here", "", ""},
        {0, "", "", ""},
        {ID_COPY_PATH, "Copy path", "", ""},
        {ID_COPY_LOC, "Copy location path", "", ""},
        {ID_CONTROLLER_FIRST + CCorpusConfigureController::kCopyURL, "Copy URL", "", ""},
        {0, "", "", ""},
        {26006, Tr("MENU_FILE_ADD"), Tr("MENU_FILE_ADD2"), "Add.png"},
        {26007, Tr("MENU_FILE_ADD_MULTI"), Tr("MENU_FILE_ADD_MULTI2"), "AddMulti.png"},
        {26008, Tr("CORPUS_ADD_TEXT_FROM_CLIPBOARD"), Tr("CORPUS_ADD_TEXT_FROM_CLIPBOARD2"), "Clipboard.png"},
        {ID_CONTROLLER_FIRST + CCorpusConfigureController::kAddFromClipboard, "Add texts from filename(s) on clipboard",
         "", "Clipboard.png"},
        {0, "", "", ""},
        {26009, Tr("MENU_FILE_REMOVE"), Tr("MENU_FILE_REMOVE2"), ""},
        {0, "", "", ""},
        {26012, "Auto-detect Language/Encoding", "", ""},
        {26013, "Select Language/Encoding", "", ""},
        {26014, "Select Language", "", ""},
        {ID_RESET_CACHE, "Reset text cache [advanced]", "", ""},
        {0, "", "", ""},
        {ID_WORDLIST, Tr("Wordlist"), Tr("Wordlist"), ""},
        {ID_CHAR, Tr("MENU_TOOLS_CHARACTER"), Tr("MENU_TOOLS_CHARACTER2"), "Character.png"},
    };
    for (const Item& item : items) {
        if (item.id == 0)
            menu.AppendSeparator();
        else
            zAppendMenuItemWithBitmap(&menu, item.id, item.label, item.help, item.image);
    }
    // The list's own commands (select all, add, remove, languages) go to every tool, as from the
    // frame's menus.
    menu.Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        // Both ends are included, so 9099 to 9115 stay with the panel, while 26011, for example,
        // is emitted. The event is not skipped, so it does not travel on to the panel's own
        // binding and run twice.
        if (e.GetId() >= ID_OPEN_TXT && e.GetId() <= ID_RESET_CACHE)
            RunMenuCommand(e.GetId());
        else
            g_sigToolCommand.Emit(e.GetId());
    });
    // PopupMenu returns only after the menu has closed, so the menu and its handler can live in
    // this function.
    m_pGrid->PopupMenu(&menu);
}

void CCorpusConfigure::OnMenuCommand(wxCommandEvent& event)
{
    RunMenuCommand(event.GetId());
}

// Uses the remembered rows, not the grid's present selection, and needs a corpus, which it
// dereferences untested.
std::vector<CText*> CCorpusConfigure::GetSelectedTexts() const
{
    return zGetSelectedTexts(*m_pCorpus, m_SelectedRows);
}

// With clear the rows replace the selection, otherwise they extend it. Rows past the end of the
// grid are skipped, as the row numbers come from the corpus and the grid may show fewer. Only the
// upper end is tested, so rows must not be negative.
void CCorpusConfigure::SelectRows(const std::set<int>& rows, bool clear)
{
    if (clear)
        m_pGrid->ClearSelection();
    for (int row : rows)
        if (row < m_pGrid->GetNumberRows())
            m_pGrid->SelectRow(row, true);
}

void CCorpusConfigure::RunMenuCommand(int id)
{
    if (!m_pGrid)
        return;
    zcLogIndentHelper indent;
    switch (id) {
    case ID_OPEN_TXT:
        moLog("ccOpenTXT");
        OpenFiles(true);
        break;
    case ID_OPEN:
        moLog("ccOpen");
        OpenFiles(false);
        break;
    case ID_SEL_FOLDER:
    case ID_SEL_TREE: {
        moLog(id == ID_SEL_FOLDER ? "ccSelFolder" : "ccSelTree");
        wxBusyCursor busy;
        // The selection is extended, not replaced.
        SelectRows(zRowsInSameFolder(*m_pCorpus, m_SelectedRows, id == ID_SEL_TREE), false);
        break;
    }
    case ID_SEL_WILDCARD: {
        moLog("ccSelByWildcard");
        std::vector<zsTextInputField> fields{zsTextInputField(L"Enter filename pattern (e.g. *.html)", L"*.*")};
        // Cancelling leaves the selection as it was.
        if (!zGetTextInputValuesFromUser(this, fields, nullptr, L"Enter filename pattern"))
            break;
        // The old selection is cleared even when the pattern matches no row, which leaves nothing
        // selected.
        SelectRows(zRowsMatchingPattern(*m_pCorpus, fields[0].m_strResult), true);
        break;
    }
    case ID_INVERT: {
        moLog("ccInvertSelection");
        std::set<int> selected;
        // Read from the grid itself rather than from m_SelectedRows. The complement is complete
        // before SelectRows clears anything: with row 1 of four selected, it holds 0, 2 and 3.
        for (size_t r : zGetSelectedGridRows(m_pGrid))
            selected.insert(int(r));
        std::set<int> others;
        for (int r = 0; r < m_pGrid->GetNumberRows(); ++r)
            if (!selected.count(r))
                others.insert(r);
        SelectRows(others, true);
        break;
    }
    case ID_OPEN_LOC: {
        moLog("ccOpenLoc");
        wxBusyCursor busy;
        const std::vector<std::wstring> folders = zSelectedFolders(*m_pCorpus, m_SelectedRows);
        // The folders come distinct and in ordinal order, so the first ten by name are opened and
        // the rest dropped.
        for (size_t i = 0; i < folders.size() && i < kMaxOpenFolders; ++i)
            zShellExecuteW(folders[i]);
        break;
    }
    case ID_OPEN_URL:
        moLog("ccOpenURL");
        OpenURLs();
        break;
    case ID_COPY_PATH:
        moLog("ccCopyPath");
        zCopyTextToClipboard(zSelectedPathsText(*m_pCorpus, m_SelectedRows));
        break;
    case ID_COPY_LOC:
        moLog("ccCopyLocPath");
        zCopyTextToClipboard(zSelectedFoldersText(*m_pCorpus, m_SelectedRows));
        break;
    case ID_WORDLIST: {
        moLog("ccWordlist");
        // The host receives a pointer to this local vector, so it may use it only during the call.
        const std::vector<CText*> texts = GetSelectedTexts();
        if (zcCorpusHost* host = zGetCorpusHost())
            host->OpenWordlistTool(&texts);
        break;
    }
    case ID_CHAR:
        moLog("ccChar");
        if (zcCorpusHost* host = zGetCorpusHost())
            host->DoTextsCommand(20, GetSelectedTexts());
        break;
    case ID_RESET_CACHE:
        moLog("ccResetTextCache");
        ResetTextCache();
        break;
    default:
        // 9112 becomes command 3, which the controller does not know and ignores. The controller
        // copies the rows, so handing over the member's address is enough.
        if (id >= ID_CONTROLLER_FIRST && id <= ID_CONTROLLER_LAST)
            m_Controller.DoContextMenuCommand(id - ID_CONTROLLER_FIRST, &m_SelectedRows);
        break;
    }
}

void CCorpusConfigure::OpenFiles(bool plainText)
{
    // The list is complete and the corpus lock released before the first file is handed to the
    // desktop.
    const zsOpenList list = zSelectedFilesToOpen(*m_pCorpus, m_SelectedRows, plainText, kMaxOpenFiles);
    for (const auto& path : list.asOpen)
        zShellExecuteW(path);
    if (!list.asRefused.empty())
        zMessageBox("These files are programs or launchers and were not opened:" + Lines(list.asRefused), wxString(),
                    wxOK | wxICON_WARNING, this);
}

void CCorpusConfigure::OpenURLs()
{
    const zsOpenList list = zSelectedURLsToOpen(*m_pCorpus, m_SelectedRows);
    const size_t count = list.asOpen.size();
    // The order of the tests matters: without user interaction the box is never shown and the
    // addresses open unasked. An answer other than yes returns before the refused addresses are
    // reported too.
    if (count > kAskAboveURLs && !NoUserInteraction() &&
        zMessageBox(wxString::Format("Launching too many websites at once can be slow. Are you sure you want to "
                                     "proceed? URLs: %d",
                                     int(count)),
                    "Confirm", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
        return;
    for (const auto& url : list.asOpen)
        zShellExecuteW(url);
    if (!list.asRefused.empty())
        zMessageBox("Only http and https addresses are opened; these were left out:" + Lines(list.asRefused),
                    wxString(), wxOK | wxICON_INFORMATION, this);
}

void CCorpusConfigure::ResetTextCache()
{
    // Without user interaction the reset goes ahead unasked; otherwise it needs an explicit yes,
    // with No as the preset answer.
    if (!NoUserInteraction() &&
        zMessageBox("[Advanced] Are you sure you want to reset the text file cache and re-convert all relevant files?",
                    "Confirm", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
        return;
    m_pManager->ResetTextCache();
}

// Brings one grid row up to date when a text's converted copy has been made or forgotten.
void CCorpusConfigure::OnCacheFile(CText* text, bool created)
{
    if (!m_pGrid || !text)
        return;
    // Held to the end, so the row number found next still belongs to this text when its cells are
    // updated.
    zcCorpusLocker lock(*m_pCorpus);
    const int row = m_pCorpus->GetTextIndex(text);
    // A text without an index, or one whose row the grid does not have, is ignored before any cell
    // is touched.
    if (row < 0 || row >= m_pGrid->GetNumberRows())
        return;
    ColourFileName(row, created ? zeFileNameState::Ready : zeFileNameState::AwaitsConversion);
    // Recomputed on the new copy; a forgotten copy leaves the cells empty until then.
    RefreshStats(row);
    m_pGrid->ForceRefresh();
}
