#pragma once
// The options dialog's interface-fonts page: the face and size of each interface item (the default
// font, the section windows' tree and entry list, ...), not of document content.
#include "editor/settings/optionsmodel.h"

#include <wx/panel.h>

class wxChoice;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;

/// The fonts page over the items of g_OptionsCopy; a change sets g_bOptionsFontsChanged.
class COptionsFonts : public wxPanel
{
public:
    enum { ID_ITEMS = 6416, ID_FACE = 6417, ID_SIZE = 6418 };

    explicit COptionsFonts(wxWindow* parent);

    wxListCtrl* GetList() const { return m_pList; }
    wxChoice* GetFaceChoice() const { return m_pFace; }
    wxChoice* GetSizeChoice() const { return m_pSize; }

private:
    void FillFontList();
    void ShowSelectedItem();
    void OnListSelected(wxListEvent& event);
    void OnFont(wxCommandEvent& event);
    void OnFontSize(wxCommandEvent& event);

    wxListCtrl* m_pList = nullptr;
    wxChoice* m_pFace = nullptr;
    wxChoice* m_pSize = nullptr;
    std::vector<zsFontListRow> m_aRows;
    long m_nSelectedRow = -1;
    int m_nSelectedItem = -1;
};
