/*
 * Shows a corpus's texts and sort keys on two notebook pages and applies each button's action to
 * the corpus at once through the functions of configure.h. Grid rows and list items carry no
 * identity of their own: their index is the index in the corpus, so the lists are filled again
 * after texts are added, removed or encrypted, or a key is moved. Moved keys reach the cached
 * searches only when the dialog is destroyed, with m_bSortChanged remembering that there is
 * something to do.
 */
#include "Shared/corpus/configuredialog_ui.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <numeric>

#include "Shared/controls/gridselection_ui.h"
#include "Shared/corpus/checkboxgrid_ui.h"
#include "Shared/corpus/configure.h"
#include "Shared/corpus/corpus.h"
#include "Shared/corpus/resultcells.h"
#include "Shared/dialogs/selectdir_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/options/appoptions.h"
#include "Shared/options/options.h"
#include "platform/filedialogs_ui.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"

namespace {

wxButton* AddButton(wxWindow* page, wxSizer* row, int id, const char* key)
{
    auto* button = new wxButton(page, id, zTranslate(key));
    // Proportion 1 for each button shares the width of the row equally among them.
    row->Add(button, 1, wxALL, 1);
    return button;
}

} // namespace

// Builds both pages before filling them, since the two Init methods write into the grid and the
// list made here. They also read the corpus, so it must not be null.
CDlgCorpConfigure::CDlgCorpConfigure(wxWindow* parent, CCorpus* corpus)
    : wxDialog(parent, wxID_ANY, zTranslate("CORPUS_CONFIGURE"), wxDefaultPosition, wxSize(700, 500),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxCLIP_CHILDREN),
      m_pCorpus(corpus)
{
    m_pNotebook = new wxNotebook(this, wxID_ANY);

    auto* texts = new wxPanel(m_pNotebook);
    auto* textsSizer = new wxBoxSizer(wxVERTICAL);
    auto* textButtons = new wxBoxSizer(wxHORIZONTAL);
    AddButton(texts, textButtons, ID_ADD_SINGLE, "CORPUS_TEXTS_ADD_SINGLE");
    AddButton(texts, textButtons, ID_ADD_MULTI, "CORPUS_TEXTS_ADD_MULTIPLE");
    AddButton(texts, textButtons, ID_SELECT_ALL, "GENERIC_SELECTALL");
    AddButton(texts, textButtons, ID_REMOVE, "CORPUS_TEXTS_REMOVE");
    AddButton(texts, textButtons, ID_ENCRYPT, "CORPUS_ENCRYPT");
    AddButton(texts, textButtons, ID_ENCRYPT_ALL, "CORPUS_ENCRYPT_ALL");
    textsSizer->Add(textButtons, 0, wxEXPAND);
    // No callback is needed: the grid writes the new flag into its own cell and nothing else in
    // the dialog shows it.
    m_pTextsGrid = new CCheckBoxGrid(texts, wxID_ANY, corpus, nullptr);
    m_pTextsGrid->CreateGrid(0, 3, wxGrid::wxGridSelectRows);
    // With editing off, the right-to-left cells change only through the grid's click handler,
    // which changes the corpus too.
    m_pTextsGrid->EnableEditing(false);
    m_pTextsGrid->EnableDragRowSize(false);
    textsSizer->Add(m_pTextsGrid, 1, wxEXPAND);
    texts->SetSizer(textsSizer);

    auto* sort = new wxPanel(m_pNotebook);
    auto* sortSizer = new wxBoxSizer(wxVERTICAL);
    auto* sortButtons = new wxBoxSizer(wxHORIZONTAL);
    AddButton(sort, sortButtons, ID_MOVE_UP, "CORPUS_SORT_MOVE_UP");
    AddButton(sort, sortButtons, ID_MOVE_DOWN, "CORPUS_SORT_MOVE_DOWN");
    sortSizer->Add(sortButtons, 0, wxEXPAND);
    m_pSortList = new wxListCtrl(sort, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    sortSizer->Add(m_pSortList, 1, wxEXPAND);
    sort->SetSizer(sortSizer);

    m_pNotebook->AddPage(texts, zTranslate("CORPUS_TEXTS"), true);
    m_pNotebook->AddPage(sort, zTranslate("CORPUS_SORT"), true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pNotebook, 1, wxEXPAND);
    SetSizer(sizer);

    // The buttons sit on the notebook's pages, but command events travel up through the parent
    // windows, so binding on the dialog by id catches them.
    Bind(wxEVT_BUTTON, &CDlgCorpConfigure::OnAddSingle, this, ID_ADD_SINGLE);
    Bind(wxEVT_BUTTON, &CDlgCorpConfigure::OnAddMulti, this, ID_ADD_MULTI);
    Bind(wxEVT_BUTTON, &CDlgCorpConfigure::OnSelectAll, this, ID_SELECT_ALL);
    Bind(wxEVT_BUTTON, &CDlgCorpConfigure::OnRemove, this, ID_REMOVE);
    Bind(wxEVT_BUTTON, &CDlgCorpConfigure::OnEncrypt, this, ID_ENCRYPT);
    Bind(wxEVT_BUTTON, &CDlgCorpConfigure::OnEncryptAll, this, ID_ENCRYPT_ALL);
    Bind(wxEVT_BUTTON, &CDlgCorpConfigure::OnButtonUp, this, ID_MOVE_UP);
    Bind(wxEVT_BUTTON, &CDlgCorpConfigure::OnButtonDown, this, ID_MOVE_DOWN);

    InitTextsListCtrl();
    InitSortListCtrl();
}

// Re-sorting waits until here so that any number of moves costs one pass over the cached searches.
// No corpus lock is held at this point, as zResortCorpusSearches requires.
CDlgCorpConfigure::~CDlgCorpConfigure()
{
    if (m_bSortChanged && m_pCorpus) {
        // The notice stays up as long as this object lives, that is, until the re-sort below is
        // done.
        wxBusyInfo busy(L"Applying sort order changes to corpus results...");
        zResortCorpusSearches(*m_pCorpus);
    }
}

// Fills the grid anew so that row i is text i, which removing, encrypting and the right-to-left
// click all rely on.
void CDlgCorpConfigure::InitTextsListCtrl()
{
    if (m_pTextsGrid->GetNumberRows() > 0)
        m_pTextsGrid->DeleteRows(0, m_pTextsGrid->GetNumberRows());
    m_pTextsGrid->SetColLabelValue(0, L"Name");
    m_pTextsGrid->SetColLabelValue(1, L"File name");
    m_pTextsGrid->SetColLabelValue(2, zTranslate("PROPERTIES_RTL"));
    // SetColAttr takes over this attribute, and the attribute its renderer, so neither is deleted
    // here; every refill hands over a new one.
    auto* attr = new wxGridCellAttr;
    attr->SetRenderer(new wxGridCellBoolRenderer);
    attr->SetReadOnly(true);
    m_pTextsGrid->SetColAttr(CCheckBoxGrid::zRTL_COLUMN, attr);
    // Held to the end of the method, so that the count and the text pointers stay valid while the
    // rows are filled.
    zcCorpusLocker lock(*m_pCorpus);
    const size_t count = m_pCorpus->GetNumTexts();
    m_pTextsGrid->AppendRows(static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
        const CText* text = m_pCorpus->GetText(i);
        const int row = static_cast<int>(i);
        m_pTextsGrid->SetCellValue(row, 0, text->GetName());
        m_pTextsGrid->SetCellValue(row, 1, text->GetFilename());
        // The bool renderer draws "1" as a ticked box and "0" as an empty one.
        m_pTextsGrid->SetCellValue(row, 2, text->IsRTL() ? "1" : "0");
        // The name of a file that cannot be found is shown in red. The stored name is resolved to
        // a full path first, since it need not be one.
        if (!zFileExists(zGetFullPathFromAppPath(text->GetFilename())))
            m_pTextsGrid->SetCellTextColour(row, 1, *wxRED);
    }
    // Done last, because the widths are taken from the cells' contents.
    for (int c = 0; c < 3; ++c)
        m_pTextsGrid->AutoSizeColumn(c);
}

void CDlgCorpConfigure::InitSortListCtrl()
{
    // ClearAll removes the columns along with the items, so the column is inserted again on each
    // refill.
    m_pSortList->ClearAll();
    m_pSortList->InsertColumn(0, zTranslate("GENERIC_SORTBY"));
    zcCorpusLocker lock(*m_pCorpus);
    const std::vector<int32_t>& order = m_pCorpus->GetSortOrder();
    for (size_t i = 0; i < order.size(); ++i)
        m_pSortList->InsertItem(static_cast<long>(i), zGetCorpusSortKeyName(static_cast<unsigned>(order[i])));
    m_pSortList->SetColumnWidth(0, wxLIST_AUTOSIZE);
}

std::vector<int> CDlgCorpConfigure::GetSelectedRows() const
{
    std::vector<int> rows;
    for (size_t r : zGetSelectedGridRows(m_pTextsGrid))
        rows.push_back(static_cast<int>(r));
    return rows;
}

// Cancelling and confirming an empty field both give an empty string; the button handlers here
// treat either as giving up.
std::wstring CDlgCorpConfigure::AskPassword()
{
    return wxGetPasswordFromUser(zTranslate("CORPUS_ENCRYPT_PASSWORD"), zTranslate("CORPUS_ENCRYPT_PASSWORD_CAPTION"),
                                 wxEmptyString, this, wxDefaultCoord, wxDefaultCoord, true)
        .ToStdWstring();
}

void CDlgCorpConfigure::OnAddSingle(wxCommandEvent&)
{
    const std::wstring path = zDlgFileOpen(zCorpusAddSingleWildcard(), L"", L"", L"", true, this);
    if (path.empty())
        return;
    std::wstring password;
    // This must stay the same test as in zAddCorpusSingleText: a path that counts as encrypted
    // only there would be refused for lack of a password, and nothing is shown for that result.
    if (path.find(L".zecrypt") != std::wstring::npos) {
        password = AskPassword();
        if (password.empty())
            return;
    }
    if (zAddCorpusSingleText(*m_pCorpus, path, password) == zeCorpusAddResult::WrongPassword)
        zMessageBox(L"Invalid Password", zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, this);
    InitTextsListCtrl();
}

void CDlgCorpConfigure::OnAddMulti(wxCommandEvent&)
{
    moLog("CDlgCorpConfigure::OnAddMulti");
    std::wstring start = zGetOptions()->GetString(L"/CorpusConfigure", L"LastFolderAddMulti", L"");
    // A remembered folder that has since gone is replaced by the default one, as on the first use.
    if (start.empty() || !wxDirExists(start))
        start = GetDefaultAppDocumentsFolder();
    CDlgSelectDirectory chooser(this, zCorpusAddFolderTypes(), start);
    if (chooser.ShowModal() != wxID_OK)
        return;
    wxBusyCursor busy;
    const std::wstring folder = chooser.GetPath().ToStdWstring();
    zGetOptions()->SetString(L"/CorpusConfigure", L"LastFolderAddMulti", folder);
    // zAddCorpusFolder has no password to pass on, so the corpus is given one callback that asks
    // for it and one that reports a wrong one.
    m_pCorpus->SetAddTextsCallbacks([this] { return AskPassword(); },
                                    [this] {
                                        zMessageBox(L"Invalid Password", zTranslate("MESSAGETITLE_ERROR"),
                                                    wxOK | wxICON_ERROR, this);
                                    });
    zAddCorpusFolder(*m_pCorpus, folder, chooser.GetFileTypeString().ToStdWstring(), chooser.IsRecursive());
    // The callbacks hold this dialog's pointer, so they must be taken back before it can be
    // destroyed.
    m_pCorpus->SetAddTextsCallbacks(nullptr, nullptr);
    InitTextsListCtrl();
}

void CDlgCorpConfigure::OnSelectAll(wxCommandEvent&)
{
    m_pTextsGrid->SelectAll();
}

void CDlgCorpConfigure::OnRemove(wxCommandEvent&)
{
    // When nothing was removed, the grid is still right and is not refilled.
    if (zRemoveCorpusTexts(*m_pCorpus, GetSelectedRows()) > 0)
        InitTextsListCtrl();
}

void CDlgCorpConfigure::OnEncrypt(wxCommandEvent&)
{
    EncryptTexts(GetSelectedRows());
}

void CDlgCorpConfigure::OnEncryptAll(wxCommandEvent&)
{
    std::vector<int> rows(static_cast<size_t>(m_pTextsGrid->GetNumberRows()));
    // Three rows give 0, 1, 2. Texts already encrypted need no filtering here, since
    // zEncryptCorpusTexts skips them.
    std::iota(rows.begin(), rows.end(), 0);
    EncryptTexts(rows);
}

void CDlgCorpConfigure::EncryptTexts(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    // Asked once; the same password serves all the rows.
    const std::wstring password = AskPassword();
    if (password.empty())
        return;
    zsCorpusEncryptResult result;
    {
        // The inner block ends the busy cursor before the message box appears.
        wxBusyCursor busy;
        result = zEncryptCorpusTexts(*m_pCorpus, rows, password);
    }
    // Encrypted texts leave their rows and their copies come in as new texts, so the old row
    // numbers no longer hold.
    InitTextsListCtrl();
    // Skipped texts are not mentioned: of five selected with one already encrypted and one
    // failing, the message counts 3, lists the failed one and shows the warning icon.
    std::wstring message = std::to_wstring(result.nEncrypted) +
                           L" text(s) are now read from their encrypted copies; the plain files stay where they are.";
    if (!result.asErrors.empty()) {
        message += L"\n\nThese texts stay as they were:";
        for (const std::wstring& e : result.asErrors)
            message += L"\n" + e;
    }
    zMessageBox(message, zTranslate("CORPUS_ENCRYPT"),
                wxOK | (result.asErrors.empty() ? wxICON_INFORMATION : wxICON_WARNING), this);
}

void CDlgCorpConfigure::OnButtonUp(wxCommandEvent&)
{
    MoveSelectedKey(true);
}

void CDlgCorpConfigure::OnButtonDown(wxCommandEvent&)
{
    MoveSelectedKey(false);
}

void CDlgCorpConfigure::MoveSelectedKey(bool up)
{
    const long selected = m_pSortList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (selected < 0)
        return;
    int moved = -1;
    {
        zcCorpusLocker lock(*m_pCorpus);
        // A reference, so that the swap below changes the corpus's own order and not a copy.
        std::vector<int32_t>& order = m_pCorpus->GetSortOrder();
        const int other = up ? int(selected) - 1 : int(selected) + 1;
        // Tested before the search is stopped, so that pressing Up on the first key or Down on the
        // last does not interrupt it. It also means that the move below finds its neighbour.
        if (other < 0 || static_cast<size_t>(other) >= order.size())
            return;
        // The search workers read the order without the lock, so holding it is not enough: the
        // search must stop before the keys are swapped.
        m_pCorpus->StopCurrentSearch();
        moved = zMoveCorpusSortKey(order, static_cast<int>(selected), up);
    }
    m_bSortChanged = true;
    // The inner block has released the lock by now; InitSortListCtrl takes it itself.
    InitSortListCtrl();
    // The refill dropped the selection. Selecting the key at its new place lets repeated presses
    // carry it on: from 3 up to 2, then to 1.
    m_pSortList->SetItemState(moved, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}
