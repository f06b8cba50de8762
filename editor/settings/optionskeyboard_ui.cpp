/*
 * Edits the shortcuts held in g_OptionsCopy through a two-column list and a pair of editors for
 * the selected entry. Row i of the list stands for element i of m_aKeyboardShortcuts, and
 * m_nSelected is the index both share, so a change in the number or order of entries must be
 * followed by RefreshList. RefreshList drops the selection, which is why adding and removing call
 * SelectRow afterwards. UpdateControls carries data from the copy to the editors, and OnKeyChanged
 * and OnTextChanged carry it back; m_bUpdating keeps the first direction from setting off the
 * second.
 */
#include "editor/settings/optionskeyboard_ui.h"

#include "Shared/controls/textctrl_ui.h"
#include "Shared/keys/shortcutchooser_ui.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "editor/settings/optionsedit.h"
#include "editor/settings/shortcutlist.h"
#include "platform/filedialogs_ui.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/text/path.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
const wchar_t* const kShortcutsNote =
    L"Note that in addition to these shortcut keys, other similar, related functionality that may be useful to you "
    L"is 'Replace-as-you-type' (see 'Tools' menu, and User Guide for further info).\r\n"
    L"On Mac, Ctrl maps to the Command key.\r\n"
    L"Note that these shortcuts are saved locally to the current computer, not in your document. To set up these "
    L"shortcuts on another computer, use the Load and Save buttons in this dialog.\r\n"
    L"The special shortcut text syntax '$TAG$:ElementName' allows you to create a 'smart-inline-tagging' shortcut "
    L"that when invoked, generates either an open tag, close tag, or both, for the specified element (when using "
    L"PCDATA), e.g. '$TAG$:date' will generate <date>...</date> tags.\r\n"
    L"Another 'special' shortcut text syntax is '$LUA$:Script' that allows a script to be invoked when a shortcut "
    L"is pressed (gCurrentEntry and gCurrentNode will be set to the current entry). This could be used, a.o., to "
    L"easily create complex structures in the Tree View with a single keypress, or to do any other custom "
    L"functionality. (Press F12 in the text box above to edit the script.)";

// Builds the wildcard string that wxWidgets dialogs take: description and pattern pairs separated
// by "|". The descriptions are translated on every call, so they follow the interface language in
// use at that moment.
std::wstring ShortcutFileFilter()
{
    return zTranslate("FILETYPE_KEYBOARD_SHORTCUT") + L" (*.zdkeys)|*.zdkeys|" + zTranslate("FILETYPE_ALL") +
           L" (*.*)|*.*";
}

// Holds the flag true for the length of a scope, so that an early return clears it too. The
// destructor sets false and does not restore an earlier value, so two guards on the same flag must
// not be nested: the inner one would end the protection of the outer.
struct CUpdating
{
    explicit CUpdating(bool& flag) : m_bFlag(flag) { m_bFlag = true; }
    ~CUpdating() { m_bFlag = false; }
    bool& m_bFlag;
};
} // namespace

COptionsKeyboard::COptionsKeyboard(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    moLog("COptionsKeyboard::Init");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_pList = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxSize(120, 120),
                             wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    m_pList->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, 120);
    m_pList->InsertColumn(1, wxString(), wxLIST_FORMAT_LEFT, 160);
    // The font comes from g_Options, whereas the rows come from g_OptionsCopy. The size is cut to
    // whole points, so 10.5 becomes 10.
    const SUIConfigItem defaultItem = g_Options.GetUIConfig(UI_ID_DEFAULT);
    m_pList->SetFont(wxFont(static_cast<int>(defaultItem.fSize), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                            wxFONTWEIGHT_NORMAL, false, defaultItem.sFont));
    row->Add(m_pList, 1, wxEXPAND | wxALL, 5);

    auto* side = new wxBoxSizer(wxVERTICAL);
    auto* properties = new wxStaticBoxSizer(wxVERTICAL, this, zTranslate("OPTIONS_SHORTCUT_PROPERTIES"));
    properties->Add(new wxStaticText(properties->GetStaticBox(), wxID_ANY, zTranslate("OPTIONS_SHORTCUT_KEY")), 0,
                    wxLEFT | wxRIGHT | wxTOP, 5);
    // A key code of -1 stands for "no key" throughout the page and in the stored shortcuts.
    m_pKey = new CKeyboardShortcutChooser(-1, false, false, false, properties->GetStaticBox(), ID_KEY, wxString());
    properties->Add(m_pKey, 0, wxEXPAND | wxALL, 5);
    properties->Add(new wxStaticText(properties->GetStaticBox(), wxID_ANY, zTranslate("OPTIONS_SHORTCUT_TEXT")), 0,
                    wxLEFT | wxRIGHT, 5);
    m_pText = new CTextCtrl(properties->GetStaticBox(), ID_TEXT, false);
    properties->Add(m_pText, 0, wxEXPAND | wxALL, 5);
    m_pKey->Disable();
    m_pText->Disable();
    side->Add(properties, 0, wxEXPAND | wxALL, 5);

    auto* actions = new wxStaticBoxSizer(wxHORIZONTAL, this, zTranslate("OPTIONS_SHORTCUT_ACTIONS"));
    actions->Add(new wxButton(actions->GetStaticBox(), ID_ADD, zTranslate("OPTIONS_SHORTCUT_ADD")), 0, wxALL, 5);
    m_pRemove = new wxButton(actions->GetStaticBox(), ID_REMOVE, zTranslate("OPTIONS_SHORTCUT_REMOVE"));
    m_pRemove->Disable();
    actions->Add(m_pRemove, 0, wxALL, 5);
    side->Add(actions, 0, wxEXPAND | wxALL, 5);

    auto* file = new wxStaticBoxSizer(wxHORIZONTAL, this, zTranslate("OPTIONS_SHORTCUT_FILE"));
    file->Add(new wxButton(file->GetStaticBox(), ID_LOAD, zTranslate("OPTIONS_SHORTCUT_LOAD")), 0, wxALL, 5);
    file->Add(new wxButton(file->GetStaticBox(), ID_SAVE, zTranslate("OPTIONS_SHORTCUT_SAVE")), 0, wxALL, 5);
    side->Add(file, 0, wxEXPAND | wxALL, 5);

    auto* note = new wxTextCtrl(this, wxID_ANY, kShortcutsNote, wxDefaultPosition, wxSize(-1, 90),
                                wxTE_MULTILINE | wxTE_READONLY | wxBORDER_STATIC);
    note->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
    side->Add(note, 1, wxEXPAND | wxALL, 5);
    row->Add(side, 1, wxEXPAND);
    SetSizer(row);

    // The handlers sit on the panel, although most controls are children of the static boxes:
    // command events travel up through the parents, and the ids tell them apart. Binding after the
    // controls are built also means that no handler runs while a member pointer is still null.
    Bind(wxEVT_LIST_ITEM_SELECTED, &COptionsKeyboard::OnListSelected, this, ID_LIST);
    Bind(wxEVT_BUTTON, &COptionsKeyboard::OnAdd, this, ID_ADD);
    Bind(wxEVT_BUTTON, &COptionsKeyboard::OnRemove, this, ID_REMOVE);
    Bind(wxEVT_BUTTON, &COptionsKeyboard::OnLoad, this, ID_LOAD);
    Bind(wxEVT_BUTTON, &COptionsKeyboard::OnSave, this, ID_SAVE);
    Bind(wxEVT_TEXT, &COptionsKeyboard::OnKeyChanged, this, ID_KEY);
    Bind(wxEVT_TEXT, &COptionsKeyboard::OnTextChanged, this, ID_TEXT);
    // Must stay last, because it ends in UpdateControls, which uses the list, both editors and the
    // Remove button.
    RefreshList();
}

// Rebuilds all rows from the copy and leaves nothing selected, with the editors emptied and
// disabled. A caller that wants a selection must save the index first and pass it to SelectRow
// afterwards.
void COptionsKeyboard::RefreshList()
{
    m_pList->DeleteAllItems();
    const auto& shortcuts = g_OptionsCopy.m_aKeyboardShortcuts;
    for (size_t i = 0; i < shortcuts.size(); ++i) {
        const long row = m_pList->InsertItem(static_cast<long>(i), zShortcutDisplayName(shortcuts[i]));
        m_pList->SetItem(row, 1, shortcuts[i].sText);
    }
    // The old index may now name another shortcut or none, so it is dropped before the editors are
    // filled again.
    m_nSelected = -1;
    UpdateControls();
}

// Brings the editors and the Remove button in line with m_nSelected. It only reads the copy, so
// calling it twice for one selection does no harm.
void COptionsKeyboard::UpdateControls()
{
    const bool selected =
        m_nSelected >= 0 && static_cast<size_t>(m_nSelected) < g_OptionsCopy.m_aKeyboardShortcuts.size();
    m_pKey->Enable(selected);
    m_pText->Enable(selected);
    m_pRemove->Enable(selected);
    // Without the guard, a change event sent while the editors are being filled would be taken for
    // typing and written back into the selected shortcut.
    CUpdating updating(m_bUpdating);
    if (!selected) {
        m_pKey->SetShortcut(-1, false, false, false);
        m_pText->ChangeValue(wxString());
        return;
    }
    const SKeyboardShortcut& s = g_OptionsCopy.m_aKeyboardShortcuts[static_cast<size_t>(m_nSelected)];
    m_pKey->SetShortcut(s.nKeyCode, s.bCtrl, s.bAlt, s.bShift);
    m_pText->ChangeValue(s.sText);
}

// Highlights a row, scrolls to it and loads it into the editors. A row outside the list is
// ignored, which covers the -1 that zRowAfterRemoval gives for an emptied list; the state left by
// RefreshList then stands.
void COptionsKeyboard::SelectRow(long row)
{
    if (row < 0 || row >= m_pList->GetItemCount())
        return;
    m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->EnsureVisible(row);
    // GTK reports a selection made by the program too; the editors follow it either way.
    m_nSelected = row;
    UpdateControls();
}

void COptionsKeyboard::OnListSelected(wxListEvent& event)
{
    m_nSelected = event.GetIndex();
    UpdateControls();
}

void COptionsKeyboard::OnAdd(wxCommandEvent&)
{
    // The index is looked up rather than taken as the last one, since the blank entry found may
    // stand elsewhere. The list must be rebuilt before SelectRow, which checks the index against
    // the rows present.
    const size_t index = zAddBlankShortcut(g_OptionsCopy);
    RefreshList();
    SelectRow(static_cast<long>(index));
    m_pKey->SetFocus();
}

void COptionsKeyboard::OnRemove(wxCommandEvent&)
{
    if (m_nSelected < 0)
        return;
    if (zMessageBox(zTranslate("OPTIONS_SHORTCUT_DELETE_ARE_YOU_SURE"), zTranslate("MESSAGETITLE_CONFIRM"),
                    wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return;
    // Saved now because RefreshList resets m_nSelected to -1, while the row to select next is
    // worked out from this index.
    const auto removed = static_cast<size_t>(m_nSelected);
    if (!zRemoveShortcut(g_OptionsCopy, removed))
        return;
    RefreshList();
    // With five rows, removing row 2 leaves four and selects row 2 again, now the next shortcut;
    // removing row 4 selects row 3, the new last one.
    SelectRow(zRowAfterRemoval(removed, g_OptionsCopy.m_aKeyboardShortcuts.size()));
}

void COptionsKeyboard::OnLoad(wxCommandEvent&)
{
    std::wstring folder = g_sDataPath;
    zStrPathAppend(folder, L"Keyboard");
    const std::wstring path = zDlgFileOpen(ShortcutFileFilter(), folder, L"", zTranslate("FILETYPE_KEYBOARD_SHORTCUT"), true,
                                          wxGetTopLevelParent(this));
    if (path.empty())
        return;
    // Handed to LoadKeyboardSettings to put the question about script shortcuts to the user. Only
    // an explicit Yes gives true; No is the default button.
    auto approve = [this](const std::vector<std::wstring>& scripts) {
        return zMessageBox(zScriptShortcutQuestion(scripts), zTranslate("MESSAGETITLE_CONFIRM"),
                           wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) == wxYES;
    };
    std::wstring error;
    if (!g_OptionsCopy.LoadKeyboardSettings(path, false, approve, &error)) {
        zMessageBox(L"The shortcut file \"" + path + L"\" was not loaded: " + error, zTranslate("MESSAGETITLE_ERROR"),
                    wxOK | wxICON_ERROR, this);
        return;
    }
    // The loaded entries need not match the old rows, so the list is rebuilt and no row is
    // selected.
    RefreshList();
}

// Writes the working copy, so edits made on this page are included in the file. An empty path ends
// the action without a message.
void COptionsKeyboard::OnSave(wxCommandEvent&)
{
    const std::wstring path = zDlgFileSave(ShortcutFileFilter(), L"", L"", zTranslate("DLG_FILE_SELECTOUTPUTFILE"),
                                           wxGetTopLevelParent(this));
    if (path.empty())
        return;
    if (!g_OptionsCopy.SaveKeyboardSettings(path))
        zMessageBox(L"The shortcuts could not be saved to \"" + path + L"\".", zTranslate("MESSAGETITLE_ERROR"),
                    wxOK | wxICON_ERROR, this);
}

// Stores the new key in the selected shortcut and settles a clash with another entry. Nothing is
// stored until the chooser reports a complete combination, so half-pressed keys never reach the
// copy.
void COptionsKeyboard::OnKeyChanged(wxCommandEvent&)
{
    if (m_bUpdating || m_nSelected < 0 || !m_pKey->m_bComplete ||
        static_cast<size_t>(m_nSelected) >= g_OptionsCopy.m_aKeyboardShortcuts.size())
        return;
    auto& list = g_OptionsCopy.m_aKeyboardShortcuts;
    // A copy by value, not a reference: the entry is overwritten below and must be put back if the
    // user keeps the other shortcut. Writing first is necessary, because zShortcutHoldingSameKey
    // compares the entry as stored in the list.
    const SKeyboardShortcut before = list[static_cast<size_t>(m_nSelected)];
    SKeyboardShortcut& s = list[static_cast<size_t>(m_nSelected)];
    s.nKeyCode = m_pKey->m_nKeyCode;
    s.bCtrl = m_pKey->m_bCtrl;
    s.bAlt = m_pKey->m_bAlt;
    s.bShift = m_pKey->m_bShift;
    // Only the first shortcut of a combination ever fires: the user decides which one keeps it.
    const long other = zShortcutHoldingSameKey(g_OptionsCopy, static_cast<size_t>(m_nSelected));
    if (other >= 0) {
        // This refers into the vector, as `s` does, so both may be used only until zRemoveShortcut
        // erases an entry.
        const SKeyboardShortcut& held = list[static_cast<size_t>(other)];
        const std::wstring question = zShortcutDisplayName(held) + L" already types \"" + held.sText +
                                      L"\". Give the key to this shortcut and remove the other one?";
        if (zMessageBox(question, zTranslate("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                        this) != wxYES) {
            list[static_cast<size_t>(m_nSelected)] = before;
            // Putting the old key back into the chooser must not count as a new key press, which
            // would run this handler again.
            CUpdating updating(m_bUpdating);
            m_pKey->SetShortcut(before.nKeyCode, before.bCtrl, before.bAlt, before.bShift);
            return;
        }
        // Erasing an entry in front of the selected one moves it up by one. With row 4 selected,
        // removing row 1 makes it row 3, while removing row 6 leaves it at 4. This has to be
        // computed before RefreshList clears m_nSelected.
        const long kept = other < m_nSelected ? m_nSelected - 1 : m_nSelected;
        zRemoveShortcut(g_OptionsCopy, static_cast<size_t>(other));
        RefreshList();
        SelectRow(kept);
        return;
    }
    // Without a clash no entry has moved, so updating the key column of this row is enough and the
    // selection survives.
    m_pList->SetItem(m_nSelected, 0, zShortcutDisplayName(s));
}

// Stores the text at each change and mirrors it in the second column. Texts are not compared with
// one another, so several keys may type the same one.
void COptionsKeyboard::OnTextChanged(wxCommandEvent&)
{
    if (m_bUpdating || m_nSelected < 0 ||
        static_cast<size_t>(m_nSelected) >= g_OptionsCopy.m_aKeyboardShortcuts.size())
        return;
    SKeyboardShortcut& s = g_OptionsCopy.m_aKeyboardShortcuts[static_cast<size_t>(m_nSelected)];
    s.sText = m_pText->GetValue().ToStdWstring();
    m_pList->SetItem(m_nSelected, 1, s.sText);
}
