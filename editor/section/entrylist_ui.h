#pragma once
// The entry list of a section window (id 7000): a virtual report list that stores no rows. The
// toolkit asks it for the text and look of the rows on screen only, and it answers from the
// section's rows (zcSectionEntries) without a round trip to the data source beyond the
// not-loaded test. A termbase list shows its column headers and a second column with the
// entry's terms; a dictionary list shows neither. GUI thread only.
#include <wx/listctrl.h>

#include "editor/section/entrylabel.h"

class CSection;
class zcSectionEntries;

class CZDListCtrl : public wxListCtrl
{
public:
    CZDListCtrl(CSection* section, wxWindow* parent, wxWindowID id, bool termDocument);
    ~CZDListCtrl() override;

    /// The rows to show (null: none, every row shows "(?)").
    void SetEntries(zcSectionEntries* entries) { m_pEntries = entries; }
    const zsEntryListMarkers& GetMarkers() const { return m_Markers; }

    wxString OnGetItemText(long item, long column) const override;
    wxListItemAttr* OnGetItemAttr(long item) const override;

private:
    void OnEraseBackground(wxEraseEvent& event);
    zsEntryListContext Context() const;

    CSection* m_pSection;
    zcSectionEntries* m_pEntries = nullptr;
    bool m_bTermDocument;
    zsEntryListMarkers m_Markers;
    wxListItemAttr* m_pChangedAttr;

    wxDECLARE_EVENT_TABLE();
};
