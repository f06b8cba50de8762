#pragma once
// The list panel (F2): one column per multiple-choice list attribute of the nodes the attribute
// panel shows, each a caption above a check list of the list's items. Checking or unchecking an
// item writes the node's value at once through the guarded write; a refused write puts the item
// back. An attribute without a value shows an empty list. Scrolls horizontally. GUI thread.
#include <wx/scrolwin.h>

#include <functional>
#include <vector>

#include "editor/entry/attributerows.h"

class wxCheckListBox;
class wxCommandEvent;
class wxScrollWinEvent;
class wxStaticText;
class zcDocument;
class zcEntry;

class CAttributes2 : public wxScrolledWindow
{
public:
    CAttributes2(wxWindow* parent, wxWindowID id);
    ~CAttributes2() override;

    /// Called after every edit the panel made, with the edited node and attribute.
    void SetEditedCallback(std::function<void(zcNode*, moID)> callback) { m_fnEdited = std::move(callback); }
    /// The window the panel's edits are announced from (zcEditSenderScope): that window keeps
    /// the panel's rows after them.
    void SetEditSender(void* sender) { m_pEditSender = sender; }

    /// Shows the planned columns (at most 1200): the columns there are show the first plans (their
    /// items set again only where the list differs), windows are made or destroyed only for the
    /// difference in number.
    void SetColumns(zcDocument* doc, const std::vector<zsF2ColumnPlan>& columns);
    void DestroyColumns();
    /// Columns whose node left `entry` (every one when null) lose their node and are disabled.
    void CheckForRemovedNodeControls(zcEntry* entry);

    size_t GetNumColumns() const { return m_aColumns.size(); }
    wxCheckListBox* GetCheckList(size_t i) const;
    wxStaticText* GetCaption(size_t i) const;
    const zsF2ColumnPlan& GetColumnPlan(size_t i) const;
    int GetColumnWidth() const { return m_nColumnWidth; }
    /// The column width for a panel width: a third of it (a seventh in the wide tools
    /// arrangement), at most 160 and at least 80.
    static int ColumnWidthFor(int panelWidth, bool wideTools);
    /// Whether the section window has its tools in the wide arrangement (the columns then take
    /// a seventh of the width); the columns are laid out again when it changes.
    void SetWideToolsLayout(bool wide);

private:
    struct Column
    {
        zsF2ColumnPlan m_Plan;
        wxStaticText* m_pCaption = nullptr;
        wxCheckListBox* m_pList = nullptr;
    };
    void LayoutColumns();
    void OnSize(wxSizeEvent& event);
    /// Every scroll-window event of the panel.
    void OnScroll(wxScrollWinEvent& event);
    void OnCheckLists(wxCommandEvent& event);
    void Fill(Column& column);

    zcDocument* m_pDoc = nullptr;
    std::vector<Column> m_aColumns;
    int m_nColumnWidth = 120;
    bool m_bWideTools = false;
    std::function<void(zcNode*, moID)> m_fnEdited;
    void* m_pEditSender = nullptr;
};
