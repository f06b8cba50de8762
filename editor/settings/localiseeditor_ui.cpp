/*
 * Lets the user edit the translations of one language catalogue beside the original texts, then
 * save them to a file or try them in the running program. m_Catalogue holds the entries, while
 * m_aShown holds the indices of those the list displays, so filtering and sorting rebuild or
 * reorder m_aShown and then call Refill. The selection is kept as a catalogue index, and typed
 * text goes straight into that entry. Every path that writes the file ends in SaveToName, which
 * clears m_bDirty; AskToClose uses that flag to decide whether the user must be asked.
 */
#include "editor/settings/localiseeditor_ui.h"

#include "Shared/controls/textctrl_ui.h"
#include "Shared/localisation/catalogs.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/settings/localisemodel.h"
#include "platform/filedialogs_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/text/path.h"

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

/// The editor's virtual list: rows are the editor's shown entries, cells come from the catalogue.
class CLocaliseList : public wxListCtrl
{
public:
    explicit CLocaliseList(CDlgLocalise* owner)
        : wxListCtrl(owner, CDlgLocalise::ID_LIST, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_VIRTUAL),
          m_pOwner(owner)
    {}

    // The list stores no text of its own: wx asks for a cell when it draws it, so a changed entry
    // shows up once its row is refreshed.
    wxString OnGetItemText(long item, long column) const override { return m_pOwner->GetCellText(item, column); }

private:
    CDlgLocalise* m_pOwner;
};

namespace {
const wchar_t* const kTitle = L"Localisation Editor";
const wchar_t* const kRefusedDefault = L"Cannot save over the default language file";

// Holds a flag true for the length of a scope, so that handlers can tell the dialog's own changes
// from the user's. The destructor sets false rather than the earlier value, so two of these on one
// flag must not be nested.
struct CUpdating
{
    explicit CUpdating(bool& flag) : m_bFlag(flag) { m_bFlag = true; }
    ~CUpdating() { m_bFlag = false; }
    bool& m_bFlag;
};

void SayError(wxWindow* parent, const wxString& text)
{
    zMessageBox(text, zTranslate("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, parent);
}
}  // namespace

CDlgLocalise::CDlgLocalise(wxWindow* parent, bool newCatalogue, int x, int y, int width, int height)
    : wxDialog(parent, wxID_ANY, kTitle, wxDefaultPosition, wxSize(width, height),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    zcDebugInfo scope("DlgLocalise");
    // For a new catalogue the name is not set here; while it is empty, Save asks for a file.
    if (!newCatalogue)
        m_sCatalogue = g_sCatalogFile;
    // English goes in first and the edited catalogue is then loaded into the same object. A failed
    // load is only logged, and the dialog still opens.
    if (!m_Catalogue.LoadLocStrings(g_sCatalogFolder + L"English.lang", true, true))
        moLogError(L"The localisation editor could not load %lsEnglish.lang", g_sCatalogFolder.c_str());
    if (!m_sCatalogue.empty()) {
        // The name may be a path or a bare language name: an existing file is taken as it is,
        // otherwise "Deutsch" becomes "Deutsch.lang" in the catalogue folder.
        const std::wstring path = zFileExists(m_sCatalogue) ? m_sCatalogue : g_sCatalogFolder + m_sCatalogue + L".lang";
        if (!m_Catalogue.LoadLocStrings(path, false, false))
            moLogError(L"The localisation editor could not load %ls", path.c_str());
    }

    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(this, ID_SAVE, "&Save"), 0, wxALL, 1);
    row->Add(new wxButton(this, ID_SAVEAS, "Save &as"), 0, wxALL, 1);
    row->Add(new wxStaticText(this, wxID_ANY, "Search filter:"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 1);
    m_pFilter = new CTextCtrl(this, ID_FILTER, false);
    row->Add(m_pFilter, 1, wxALL, 1);
    row->Add(new wxButton(this, ID_APPLY, "Apply [Partial]"), 0, wxALL, 1);
    outer->Add(row, 0, wxEXPAND | wxALL, 1);
    m_pList = new CLocaliseList(this);
    m_pList->InsertColumn(LOCCOL_KEY, "Key", wxLIST_FORMAT_LEFT, 250);
    m_pList->InsertColumn(LOCCOL_ORIGINAL, "Original string", wxLIST_FORMAT_LEFT, 300);
    m_pList->InsertColumn(LOCCOL_TRANSLATION, "Translation", wxLIST_FORMAT_LEFT, 300);
    outer->Add(m_pList, 1, wxEXPAND | wxALL, 1);
    outer->Add(new wxStaticText(this, wxID_ANY, "Translated text (use Ctrl+Tab to enter Tab):"), 0, wxEXPAND | wxALL,
               1);
    m_pTranslation = new CTextCtrl(this, ID_TRANSLATION, false, wxString(), nullptr, wxDefaultPosition, wxSize(-1, 100),
                                   false, true);
    outer->Add(m_pTranslation, 0, wxEXPAND | wxALL, 1);
    outer->Add(new wxStaticText(this, wxID_ANY, "Original:"), 0, wxEXPAND | wxALL, 1);
    m_pOriginal =
        new CTextCtrl(this, ID_ORIGINAL, false, wxString(), nullptr, wxDefaultPosition, wxSize(-1, 100), true, true);
    outer->Add(m_pOriginal, 0, wxEXPAND | wxALL, 1);
    outer->Add(new wxButton(this, wxID_CANCEL, zTranslate("DIALOG_CLOSE")), 0, wxALIGN_CENTER | wxALL, 2);
    SetSizer(outer);
    SetSize(wxSize(width, height));
    // One negative coordinate is enough to centre the dialog: x = -1 with y = 200 ignores the 200.
    if (x < 0 || y < 0)
        Centre();
    else
        Move(x, y);

    m_aShown = zFilterLocEntries(m_Catalogue, std::wstring());
    Refill();
    UpdateTitle();

    // Bound only after the first fill, so nothing done while building the dialog reaches these
    // handlers.
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgLocalise::OnListItemSelected, this);
    m_pList->Bind(wxEVT_LIST_COL_CLICK, &CDlgLocalise::OnColumnClick, this);
    m_pTranslation->Bind(wxEVT_TEXT, &CDlgLocalise::OnTranslationText, this);
    m_pFilter->Bind(wxEVT_TEXT, &CDlgLocalise::OnFilterText, this);
    Bind(wxEVT_BUTTON, &CDlgLocalise::OnSave, this, ID_SAVE);
    Bind(wxEVT_BUTTON, &CDlgLocalise::OnSaveAs, this, ID_SAVEAS);
    Bind(wxEVT_BUTTON, &CDlgLocalise::OnApply, this, ID_APPLY);
    Bind(wxEVT_BUTTON, &CDlgLocalise::OnClose, this, wxID_CANCEL);
    Bind(wxEVT_CHAR_HOOK, &CDlgLocalise::OnCharHook, this);
}

void CDlgLocalise::OnCharHook(wxKeyEvent& event)
{
    // Tab moves the focus; Ctrl+Tab types a tab into the translation.
    if (event.GetKeyCode() == WXK_TAB && event.GetModifiers() == wxMOD_CONTROL && FindFocus() == m_pTranslation &&
        m_pTranslation->IsEditable()) {
        // Returning without Skip consumes the key, so it does not also move the focus.
        m_pTranslation->WriteText("\t");
        return;
    }
    // Every other key must be passed on, or the dialog's controls would never receive it.
    event.Skip();
}

// Goes from row to catalogue entry through m_aShown: with m_aShown = {4, 9}, row 1 shows entry 9
// and row 2 is blank. The range check matters because m_aShown is replaced before Refill tells the
// list its new length.
wxString CDlgLocalise::GetCellText(long row, long column) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_aShown.size())
        return wxString();
    const zsLocString& e = m_Catalogue.GetLocString(m_aShown[row]);
    switch (column) {
    case LOCCOL_KEY:
        return e.sKeyW;
    case LOCCOL_ORIGINAL:
        return zMakeLocListText(e.sOriginal);
    default:
        return zMakeLocListText(e.sTranslation);
    }
}

void CDlgLocalise::UpdateTitle()
{
    SetTitle(wxString(kTitle) + " - " + m_sCatalogue + (m_bDirty ? " *" : ""));
}

// Must follow each change of m_aShown. If the selected entry moves from row 5 to row 2, row 5 is
// deselected and row 2 selected. If the filter hides the entry, no row is selected, but
// m_nSelectedEntry stays and the text fields go on editing it.
void CDlgLocalise::Refill()
{
    m_pList->SetItemCount(static_cast<long>(m_aShown.size()));
    m_pList->Refresh();
    // The selection follows the entry, not the row that held it.
    const long row = m_nSelectedEntry < 0 ? -1 : zRowOfLocEntry(m_aShown, static_cast<size_t>(m_nSelectedEntry));
    for (long r = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); r != -1;
         r = m_pList->GetNextItem(r, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        if (r != row)
            m_pList->SetItemState(r, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (row >= 0) {
        // Selecting a row raises the same event as a click; the flag keeps OnListItemSelected from
        // reloading the text fields.
        CUpdating updating(m_bUpdating);
        m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
}

void CDlgLocalise::ShowSelected()
{
    // Keeps OnTranslationText from taking loaded text for typing, which would mark the catalogue
    // as changed.
    CUpdating updating(m_bUpdating);
    if (m_nSelectedEntry < 0) {
        m_pOriginal->ChangeValue(wxString());
        m_pTranslation->ChangeValue(wxString());
        return;
    }
    const zsLocString& e = m_Catalogue.GetLocString(static_cast<size_t>(m_nSelectedEntry));
    m_pOriginal->ChangeValue(e.sOriginal);
    m_pTranslation->ChangeValue(e.sTranslation);
}

void CDlgLocalise::OnListItemSelected(wxListEvent& event)
{
    if (m_bUpdating)
        return;
    const long row = event.GetIndex();
    m_nSelectedEntry = row < 0 || static_cast<size_t>(row) >= m_aShown.size() ? -1 : static_cast<long>(m_aShown[row]);
    ShowSelected();
}

void CDlgLocalise::OnColumnClick(wxListEvent& event)
{
    const int column = event.GetColumn();
    moLog("[Sort: %d]", column);
    // wx reports -1 for a click on the header beyond the last column.
    if (column < 0)
        return;
    zSortLocEntries(m_Catalogue, m_aShown, column);
    Refill();
}

void CDlgLocalise::OnTranslationText(wxCommandEvent&)
{
    if (m_bUpdating || m_nSelectedEntry < 0)
        return;
    // Stored on each change of the text, so selecting another entry needs no separate commit.
    m_Catalogue.GetLocString(static_cast<size_t>(m_nSelectedEntry)).sTranslation =
        m_pTranslation->GetValue().ToStdWstring();
    const long row = zRowOfLocEntry(m_aShown, static_cast<size_t>(m_nSelectedEntry));
    // The row is negative when the filter hides the entry being edited; the text is stored all the
    // same.
    if (row >= 0)
        m_pList->RefreshItem(row);
    if (!m_bDirty) {
        m_bDirty = true;
        UpdateTitle();
    }
}

void CDlgLocalise::OnFilterText(wxCommandEvent&)
{
    // Filters the whole catalogue again, not the rows now shown, so shortening the filter brings
    // entries back.
    m_aShown = zFilterLocEntries(m_Catalogue, m_pFilter->GetValue().ToStdWstring());
    Refill();
}

bool CDlgLocalise::SaveToName()
{
    // On failure m_bDirty stays set, so closing will still ask.
    if (!m_Catalogue.SaveLocStrings(m_sCatalogue, false)) {
        moLogError(L"The localisation catalogue could not be saved to %ls", m_sCatalogue.c_str());
        SayError(this, zTranslate("FILE_COULD_NOT_SAVE"));
        return false;
    }
    m_bDirty = false;
    // The new file is offered by the options dialog's language choice from now on.
    zLocalisationRefreshCatalogsList();
    return true;
}

// Works in turn with SaveAs, which sets a new name and calls back here. A default catalogue name
// or a failed write leads to another file choice, until a write succeeds or the user cancels,
// which returns false.
bool CDlgLocalise::Save()
{
    bool saved;
    if (zIsDefaultCatalogueName(m_sCatalogue)) {
        SayError(this, kRefusedDefault);
        saved = SaveAs();
    } else if (m_sCatalogue.empty()) {
        saved = SaveAs();
    } else {
        saved = SaveToName() || SaveAs();
    }
    UpdateTitle();
    return saved;
}

bool CDlgLocalise::SaveAs()
{
    // The user's catalogue folder is made when the first catalogue goes there.
    if (!g_sCatalogFolderUser.empty() && !wxDirExists(g_sCatalogFolderUser))
        wxFileName::Mkdir(g_sCatalogFolderUser, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // A file dialog may change the process's working directory, so it is put back, after a cancel
    // too.
    const wxString cwd = wxGetCwd();
    const std::wstring path = zDlgFileSave(L"Localisation catalog files (*.lang)|*.lang", g_sCatalogFolderUser,
                                           L"Untitled.lang", zTranslate("DLG_FILE_SELECTOUTPUTFILE"), nullptr);
    wxSetWorkingDirectory(cwd);
    if (path.empty())
        return false;
    m_sCatalogue = path;
    return Save();
}

// Returns true once nothing is left to ask about. Yes saves, and the loop ends because SaveToName
// cleared the flag; a save that was given up counts as a refusal to close. No clears the flag
// only, and the edited texts stay in m_Catalogue.
bool CDlgLocalise::AskToClose()
{
    while (m_bDirty) {
        const int answer = zMessageBox(zTranslate("DOC_UNSAVED_CHANGES"), zTranslate("MESSAGETITLE_CONFIRM"),
                                       wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
        if (answer == wxCANCEL)
            return false;
        if (answer == wxNO) {
            m_bDirty = false;
            UpdateTitle();
            break;
        }
        if (!Save())
            return false;
    }
    return true;
}

void CDlgLocalise::OnSave(wxCommandEvent&)
{
    Save();
}

void CDlgLocalise::OnSaveAs(wxCommandEvent&)
{
    SaveAs();
    UpdateTitle();
}

// Changes the running program's texts only: no file is written and m_bDirty stays as it is. The
// language event is frozen during the reset and refill and triggered once at the end, when the new
// texts are in place for its listeners.
void CDlgLocalise::OnApply(wxCommandEvent&)
{
    wxBusyCursor busy;
    Evt_InterfaceLanguageChanged.Freeze();
    g_LocEngine.ResetLocStrings();
    const size_t set = zApplyLocTranslations(m_Catalogue, g_LocEngine);
    Evt_InterfaceLanguageChanged.Discard();
    moLog("Localisation editor: %zu translations applied", set);
    Evt_InterfaceLanguageChanged.Trigger(this, nullptr);
}

void CDlgLocalise::OnClose(wxCommandEvent&)
{
    if (AskToClose())
        Hide();
}

// True also for null or a window of another type, since the cast then gives null and there is
// nothing to ask.
bool zLocaliseEditorMayClose(wxWindow* editor)
{
    auto* dialog = dynamic_cast<CDlgLocalise*>(editor);
    return !dialog || dialog->AskToClose();
}
