#pragma once
// The search-field list panel.
#include "Shared/fieldlist/fieldlist.h"

#include "quendle/runtime/event.h"

#include <wx/panel.h>

#include <vector>

class wxCheckListBox;
class zcDocument;

/// A check list of the fields of a document's structure definition with "All" and "None"
/// buttons. Owners read m_Items (one per row) and listen to m_EventSelectionChanged, triggered
/// with (the panel, null) whenever the user or UncheckField changes the ticks. Every change of
/// the structure definition rebuilds the list with every row ticked.
class CFieldList : public wxPanel
{
public:
    CFieldList(zcDocument* doc, bool listTextNode, bool listElements, wxWindow* parent, wxWindowID id = wxID_ANY,
               bool listElementText = false, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
    ~CFieldList() override;

    enum { ID_CHECKLIST = 10999, ID_ALL = 11000, ID_NONE = 11001 };

    /// Builds the rows anew from the document's structure definition, all ticked; no event.
    void Rebuild();
    /// Unticks the first row of that element and attribute (null: an element or text row) and
    /// triggers the event; nothing when no row matches.
    void UncheckField(zcElement* element, zcAttribute* attribute);

    std::vector<zsFieldListItem> m_Items;
    zcEvent m_EventSelectionChanged;
    wxCheckListBox* GetCheckList() const { return m_pCheckList; }

private:
    void OnList(wxCommandEvent& event);
    void OnAll(wxCommandEvent& event);
    void OnNone(wxCommandEvent& event);
    void SetAll(bool checked);
    static void OnDTDEvent(zcEvent* evt, void* owner, void* a, void* b);

    zcDocument* m_pDoc;
    wxCheckListBox* m_pCheckList = nullptr;
    zsFieldListOptions m_Options;
};
