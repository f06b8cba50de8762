#include "editor/settings/optionskeyboard_ui.h"

#include "Shared/keys/shortcutrecorder.h"
#include "Shared/localisation/translate.h"
#include "editor/settings/optionsedit.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace
{
/// "Ctrl+Alt+Shift+" and the key's name; "-" for no key.
std::wstring ShortcutKeyText(const SKeyboardShortcut& shortcut)
{
    if (shortcut.nKeyCode < 0)
        return L"-";
    std::wstring text;
    if (shortcut.bCtrl)
        text += L"Ctrl+";
    if (shortcut.bAlt)
        text += L"Alt+";
    if (shortcut.bShift)
        text += L"Shift+";
    return text + zShortcutKeyName(shortcut.nKeyCode);
}
} // namespace

COptionsKeyboard::COptionsKeyboard(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* note = new wxStaticText(this, wxID_ANY, zTranslate("OPTIONS_SHORTCUTS_NOTE"));
    column->Add(note, 0, wxEXPAND | wxALL, 5);
    m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->InsertColumn(0, zTranslate("OPTIONS_SHORTCUTS_KEY"), wxLIST_FORMAT_LEFT, 160);
    m_pList->InsertColumn(1, zTranslate("OPTIONS_SHORTCUTS_TEXT"), wxLIST_FORMAT_LEFT, 300);
    long row = 0;
    for (const SKeyboardShortcut& shortcut : g_OptionsCopy.m_aKeyboardShortcuts) {
        m_pList->InsertItem(row, ShortcutKeyText(shortcut));
        m_pList->SetItem(row, 1, shortcut.sText);
        ++row;
    }
    column->Add(m_pList, 1, wxEXPAND | wxALL, 5);
    SetSizer(column);
    note->Wrap(600);
}
