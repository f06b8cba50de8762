#pragma once
// The record of options every exporter receives.
#include <map>
#include <string>
#include <vector>

class zcAttribute;
class zcElement;
class zcNodeCondition;
class zcProgress;

/// Per-section choices of an export, taken from the section's window when it has one.
struct zsSectionExportOptions
{
    int nRefLabelSet = -1;              ///< -1 = the section's current one
    /// The window's list label sets (list id to label set index); empty = the current ones.
    std::map<unsigned, int> mapListLabelSets;
    /// Notes written for this section: -1 as the record's bNotes says, 0 no, 1 yes.
    int nNotes = -1;
};

struct SExportOptions
{
    bool bNoIdExport = false;
    bool bUseFilter = false;           ///< only entries passing the section's current filter
    bool bIncludeIncomplete = false;   ///< also entries flagged incomplete
    bool bNotes = false;
    bool bTimestamps = false;
    bool bUsernames = false;
    bool bHyperlink = false;
    bool bIncompleteMarker = false;
    bool bFrequency = false;
    bool bExpandTildes = false;
    bool bEntities = false;
    bool bNoTransforms = false;
    bool bNoLuaTransforms = false;
    bool bShowAll = false;
    bool bUnderlineLinks = false;
    bool bClickToSelect = false;
    bool bPerAttributeClickToSelect = false;
    bool bShowFileNameForSounds = false;
    std::wstring sSoundIcon;
    std::wstring sSoundMouseoverIcon;
    zcAttribute* pAttrSortBy = nullptr;
    zcAttribute* pAttrSortOverride = nullptr;
    std::vector<zcAttribute*> apExclude;
    std::vector<zcElement*> apExcludeElem;
    bool bIncludeTextNodes = false;
    /// 0 toolkit HTML view, 2 web view (1, a former kind, is treated as 2).
    int nHTMLProvider = 2;

    // Not seen by scripts.
    bool bOutputEntryID = false;
    std::map<int, zsSectionExportOptions> mapSections;  ///< by section index
    zcNodeCondition* pMaskConditions = nullptr;          ///< not owned
    zcProgress* pProgress = nullptr;  ///< progress display of this run (not owned), or null
    static bool bShowMaskedEntries;
};
