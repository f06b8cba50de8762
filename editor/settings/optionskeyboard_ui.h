#pragma once
// The options dialog's Shortcuts page: the keyboard shortcuts of the working copy, each a key with
// Ctrl, Alt and Shift that types a text; Add, Remove, and Load and Save of ".zdkeys" files.
#include <wx/panel.h>

class CKeyboardShortcutChooser;
class CTextCtrl;
class wxButton;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;

/// The Shortcuts page over g_OptionsCopy's shortcuts.
class COptionsKeyboard : public wxPanel
{
public:
    enum {
        ID_LIST = 6409,
        ID_ADD = 6410,
        ID_REMOVE = 6411,
        ID_LOAD = 6412,
        ID_SAVE = 6413,
        ID_KEY = 6414,
        ID_TEXT = 6415,
    };

    explicit COptionsKeyboard(wxWindow* parent);

    wxListCtrl* GetList() const { return m_pList; }

private:
    void RefreshList();
    void UpdateControls();
    void SelectRow(long row);
    void OnListSelected(wxListEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnKeyChanged(wxCommandEvent& event);
    void OnTextChanged(wxCommandEvent& event);

    wxListCtrl* m_pList = nullptr;
    CKeyboardShortcutChooser* m_pKey = nullptr;
    CTextCtrl* m_pText = nullptr;
    wxButton* m_pRemove = nullptr;
    long m_nSelected = -1;
    /// Set while the page fills the editors, so that their change handlers leave the shortcut.
    bool m_bUpdating = false;
};
