#pragma once
// The properties panel and dialog: a property set shown as a list of Category, Property, Value,
// Default, Type and Description, whose rows are edited one at a time by activating them
// (double click or Enter). Check boxes edit booleans, a folder chooser folders, the font chooser
// fonts, a masked single-line field passwords, a text field everything else. Every edit is stored
// in the set at once; owners that must react append listeners.
#include "quendle/runtime/properties.h"

#include <wx/dialog.h>
#include <wx/panel.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class wxListCtrl;
class wxListEvent;
class wxSizeEvent;

/// A listener of edits made in a properties panel; it receives the edited property.
using zPropertyEditedFunction = std::function<void(const zcVar&)>;

/// A property set as an editable list. Rows are built once, at construction: properties added
/// later are not shown and values changed elsewhere are not refreshed.
class CPropertiesPanel : public wxPanel
{
public:
    /// The list control's window id.
    static constexpr int kListId = 19199;

    /// `props` may be null (an empty, inert panel) and is not owned. Only properties whose path
    /// ("/Group/Sub") starts with `prefix` are shown, with the prefix cut from the Category. A
    /// non-empty `heading` is shown above the list.
    CPropertiesPanel(wxWindow* parent, zcProperties* props, const std::wstring& prefix, const wxSize& size,
                     const std::wstring& heading);
    ~CPropertiesPanel() override;

    /// Called in order after each stored edit; entries without a callable are skipped.
    std::vector<std::shared_ptr<zPropertyEditedFunction>> m_Listeners;

    wxListCtrl* GetList() const { return m_pList; }
    /// The property index shown in a list row; -1 for a row that is not there.
    int GetPropertyIndexOfRow(long row) const;
    /// Edits the property of a row as activating it does (opens the editor of its type).
    void EditRow(long row);

private:
    void OnListProperties(wxListEvent& event);
    void OnSize(wxSizeEvent& event);
    /// Stores the edited value, tells the listeners and rewrites the row's Value cell.
    void Apply(long row, unsigned index, const std::wstring& value);

    zcProperties* m_pProperties;
    wxListCtrl* m_pList = nullptr;
    std::wstring m_strPrefix;
    std::map<long, unsigned> m_RowToIndex;

    wxDECLARE_EVENT_TABLE();
};

/// Makes the text-input dialog's property-list rows properties panels (zSetPropertyListRowMaker).
void zInstallPropertyListRows();

/// A dialog around one properties panel with a single OK button. The result carries no meaning:
/// every edit is stored as it is made.
class CDlgProperties : public wxDialog
{
public:
    /// `props` must not be null. `iconPath`, when it names an existing file, becomes the icon.
    CDlgProperties(wxWindow* parent, zcProperties* props, const std::wstring& title, const std::wstring& prefix,
                   const std::wstring& heading, const std::wstring& iconPath);
    ~CDlgProperties() override;

    CPropertiesPanel* GetPanel() const { return m_pPanel; }

private:
    zcProperties* m_pProperties;
    CPropertiesPanel* m_pPanel = nullptr;
};
