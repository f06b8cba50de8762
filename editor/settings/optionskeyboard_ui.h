#pragma once
// The options dialog's Shortcuts page: the keyboard shortcuts of the working copy, with their keys
// and texts. Editing them here is not available in this version; the page says so.
#include <wx/panel.h>

class wxListCtrl;

/// The Shortcuts page, read-only.
class COptionsKeyboard : public wxPanel
{
public:
    explicit COptionsKeyboard(wxWindow* parent);

    wxListCtrl* GetList() const { return m_pList; }

private:
    wxListCtrl* m_pList = nullptr;
};
