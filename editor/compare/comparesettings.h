#pragma once
// The compare dialog's settings: which classes of rows are listed, the automatic jump to the
// current entry, the difference marks of the labels and the same-ID merge ("/Compare" in the
// configuration store), and the options of the tree comparison and of the merge, kept in the
// options store. Each operation of a settings box stores what it changed and says what the
// dialog does next. GUI thread only.
#include "editor/compare/compareengine.h"

class wxConfigBase;
class zcProperties;

/// What the dialog does after a setting changed.
enum class zeCompareFollowUp {
    Nothing,      ///< the setting takes effect at its next use (labels: at the next list rebuild)
    UpdateList,   ///< the list shows a different set of rows
    CompareAgain, ///< the result is emptied and built again
};

/// A row's class as far as the row itself tells it: a differing pair is newer or not by the
/// changed times of its entries, which are not part of the row.
enum class zeCompareRowKind : unsigned char { OnlyInCurrent, OnlyInOther, Same, Different };

inline zeCompareRowKind zGetCompareRowKind(const zsCompareItem& item)
{
    if (item.pNode && !item.pNodeOther)
        return zeCompareRowKind::OnlyInCurrent;
    if (!item.pNode && item.pNodeOther)
        return zeCompareRowKind::OnlyInOther;
    if (!item.pNode || item.nResult == 0)
        return zeCompareRowKind::Same;
    return zeCompareRowKind::Different;
}

/// Whether the rows of a kind are listed.
enum class zeCompareListed : unsigned char {
    No,
    Yes,
    ByChangedTimes, ///< a differing pair, its two classes not both listed or both hidden
};

class zcCompareSettings
{
public:
    bool m_bShowOnlyInCurrent = true;
    bool m_bShowOnlyInOther = true;
    bool m_bShowDifferent = true;
    bool m_bShowDifferentNewer = true;
    bool m_bShowSame = true;
    bool m_bAutoSelect = true;
    bool m_bDiffCounts = true;
    bool m_bSameID = false;
    zsCompareTreeOptions m_Tree;
    bool m_bSkipDuplicateSubtreesDuringMerge = true;

    /// The eight "/Compare" keys from `config` (each missing key, or a null store, gives its
    /// default), then the options from `options` and the engine's pairing options (LoadOptions).
    void Load(const wxConfigBase* config, const zcProperties* options, zcCompareMerge& merge);
    /// Writes the eight "/Compare" keys and flushes the store; a null store writes nothing.
    void Save(wxConfigBase* config) const;

    /// The settings boxes. The show boxes and the three others save the eight keys at once.
    zeCompareFollowUp SetShow(zeCompareClass cls, bool show, wxConfigBase* config);
    zeCompareFollowUp SetSameID(bool on, wxConfigBase* config);
    zeCompareFollowUp SetAutoSelect(bool on, wxConfigBase* config);
    zeCompareFollowUp SetDiffCounts(bool on, wxConfigBase* config);
    /// The strict attribute type box and the preference "/Compare" "AttrTypesStrict" are one
    /// setting: it is written to `options` at once.
    zeCompareFollowUp SetAttrTypesStrict(bool on, zcProperties* options);
    /// After any edit in the dialog's properties page: the options are read again.
    zeCompareFollowUp OnPropertyEdited(const zcProperties* options, zcCompareMerge& merge);

    /// Whether rows of the row's class are listed (and written to the report of shown rows).
    /// Asked of every row at each list rebuild: the changed times of a differing pair are read
    /// only when one of its two classes is listed and the other not.
    bool IsItemVisible(const zsCompareItem& item) const
    {
        switch (IsKindListed(zGetCompareRowKind(item))) {
        case zeCompareListed::Yes:
            return true;
        case zeCompareListed::No:
            return false;
        case zeCompareListed::ByChangedTimes:
            break;
        }
        return zGetCompareClass(item) == COMPARE_DIFFERENTNEWER ? m_bShowDifferentNewer : m_bShowDifferent;
    }

    /// Whether the rows of a kind are listed, or whether their changed times decide.
    zeCompareListed IsKindListed(zeCompareRowKind kind) const
    {
        const auto listed = [](bool on) { return on ? zeCompareListed::Yes : zeCompareListed::No; };
        switch (kind) {
        case zeCompareRowKind::OnlyInCurrent:
            return listed(m_bShowOnlyInCurrent);
        case zeCompareRowKind::OnlyInOther:
            return listed(m_bShowOnlyInOther);
        case zeCompareRowKind::Same:
            return listed(m_bShowSame);
        case zeCompareRowKind::Different:
            break;
        }
        return m_bShowDifferent == m_bShowDifferentNewer ? listed(m_bShowDifferent) : zeCompareListed::ByChangedTimes;
    }

private:
    void ReadOptions(const zcProperties* options);
};
