#pragma once
// The section tools of the Tools menu and the section editor: adding, renaming, deleting and
// reordering the language sections of the document that the frame's selected section window
// shows. Each asks before what cannot be undone and rebuilds the frame's windows after a change.
// GUI thread.
#include <wx/panel.h>

class wxListCtrl;
class wxListEvent;
class zcDocument;

void zAddSection();
void zEditSection();
void zDeleteSelectedSection();
/// "Section Editor [Advanced]": the list of sections with Rename/Edit, Move up, Move down, Delete
/// and Add. Nothing without a current document.
void zSectionEditor();

/// The editor's panel: one row per section (number, name, xml:lang, ID); selecting a row selects
/// that section's tab in the frame, on which the buttons then act.
class CEditSections : public wxPanel
{
public:
    CEditSections(wxWindow* parent, zcDocument* doc);
    ~CEditSections() override;
    void RefreshSectionList();
    wxListCtrl* GetList() const { return m_pList; }

private:
    void OnCommand(const char* name);
    void OnListItemActivated(wxListEvent& event);
    void Swap(int s, int t);
    void BackToFront();
    int SelectedRow() const;

    zcDocument* m_pDoc;
    wxListCtrl* m_pList = nullptr;
};
