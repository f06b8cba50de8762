#pragma once
// The two merge pages of the compare window's notebook: the batch merge (its options, the batch
// button and the compare-script button) and the merge restrictions (the fields Merge leaves out
// and the list values a merge by same ID requires). Their options start afresh with each window
// and are not stored. GUI thread only.
#include <wx/panel.h>

#include <functional>
#include <map>
#include <vector>

#include "editor/compare/mergeactions.h"

class CFieldList;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxListCtrl;
class wxListEvent;
class zcDocument;

/// The batch-merge page.
class CBatchMerge : public wxPanel
{
public:
    enum
    {
        ID_SELECTION = 6199,
        ID_ADDALL = 6200,
        ID_REPLACEALWAYS = 6201,
        ID_REPLACEIFNEWER = 6202,
        ID_MERGEALL = 6203,
        ID_BATCH = 6204,
        ID_SCRIPT = 6205,
    };
    /// `onBatch` runs the batch with the page's options (after the user confirmed); `onScript`
    /// runs the compare script. The batch button needs the edit and add rights of `current`.
    CBatchMerge(wxWindow* parent, zcDocument* current, std::function<void(const zsBatchOptions&)> onBatch,
                std::function<void()> onScript);
    const zsBatchOptions& GetOptions() const { return m_Options; }
    wxButton* GetBatchButton() const { return m_pBatch; }

private:
    void OnBox(wxCommandEvent& event);
    void OnBatch(wxCommandEvent& event);

    zsBatchOptions m_Options;
    std::map<int, wxCheckBox*> m_mapBoxes;
    wxButton* m_pBatch = nullptr;
    std::function<void(const zsBatchOptions&)> m_fnBatch;
};

/// The merge-restrictions page.
class CRestrict : public wxPanel
{
public:
    enum
    {
        ID_LISTATTR = 6206,
        ID_VALUES = 6207,
        ID_FIELDS = 6208,
    };
    CRestrict(wxWindow* parent, zcDocument* current);
    /// Lists the list attributes of the other document (once it is loaded); the first is selected.
    void SetOther(zcDocument* other);
    /// The unticked element and attribute rows of the field list.
    std::vector<zcCloneContext::zcField> GetIgnoredFields() const;
    const std::vector<zsMergeRestriction>& GetRestrictions() const { return m_aRestrictions; }

private:
    void OnListAttr(wxListEvent& event);
    void OnCheckListValue(wxCommandEvent& event);
    void ShowValues(long index);

    CFieldList* m_pFields = nullptr;
    wxListCtrl* m_pListAttr = nullptr;
    wxCheckListBox* m_pValues = nullptr;
    long m_nSelected = -1;
    std::vector<zcAttribute*> m_apListAttributes;
    std::vector<zsMergeRestriction> m_aRestrictions;
};
