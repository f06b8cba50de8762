/*
 * Holds the compare dialog's switches in memory and mirrors them in two stores: eight list and
 * display switches in the wxConfig store, the tree comparison and merge options in the options
 * store. Load fills both groups and lets the merge engine read the same options; after that each
 * setter changes one member, stores it at once and returns the dialog's next step. Either store
 * may be null: the members then take their defaults on reading, and a setter still changes its
 * member but writes nothing.
 */
#include "editor/compare/comparesettings.h"

#include <wx/config.h>

#include "quendle/runtime/properties.h"

namespace {

const wchar_t* const kGroup = L"/Compare";
const wchar_t* const kMergeGroup = L"/CompareMerge";

// The leading slash makes the path absolute, so the store's current path has no influence:
// Key(L"SameID") gives "/Compare/SameID".
std::wstring Key(const wchar_t* name)
{
    return std::wstring(kGroup) + L"/" + name;
}

} // namespace

void zcCompareSettings::Load(const wxConfigBase* config, const zcProperties* options, zcCompareMerge& merge)
{
    const auto read = [config](const wchar_t* name, bool defaultValue) {
        return config ? config->ReadBool(Key(name), defaultValue) : defaultValue;
    };
    m_bShowOnlyInCurrent = read(L"ShowOnlyInCurrent", true);
    m_bShowOnlyInOther = read(L"ShowOnlyInOther", true);
    m_bShowDifferent = read(L"ShowDifferent", true);
    m_bShowDifferentNewer = read(L"ShowDifferentNewer", true);
    m_bAutoSelect = read(L"AutoSelect", true);
    m_bDiffCounts = read(L"DiffCounts", true);
    m_bShowSame = read(L"ShowSame", true);
    m_bSameID = read(L"SameID", false);
    m_Tree.bAttrTypesStrict = options ? options->GetBool(kGroup, L"AttrTypesStrict", true) : true;
    ReadOptions(options);
    merge.LoadOptions(options);
}

// Shared by Load and OnPropertyEdited. All four members are overwritten, so a null store resets
// them to their defaults rather than keeping earlier values.
void zcCompareSettings::ReadOptions(const zcProperties* options)
{
    const auto get = [options](const wchar_t* key, bool defaultValue) {
        return options ? options->GetBool(kMergeGroup, key, defaultValue) : defaultValue;
    };
    m_Tree.bCompareElementTypeIDs = get(L"CompareElementTypeIDs", true);
    m_Tree.bCompareElementTypesByName = get(L"CompareElementTypesByName", false);
    m_bSkipDuplicateSubtreesDuringMerge = get(L"SkipDuplicateSubtreesDuringMerge", true);
    m_Tree.bCompareNodeIDs = get(L"CompareNodeIDs", false);
}

void zcCompareSettings::Save(wxConfigBase* config) const
{
    if (!config)
        return;
    config->Write(Key(L"ShowOnlyInCurrent"), m_bShowOnlyInCurrent);
    config->Write(Key(L"ShowOnlyInOther"), m_bShowOnlyInOther);
    config->Write(Key(L"ShowDifferent"), m_bShowDifferent);
    config->Write(Key(L"ShowDifferentNewer"), m_bShowDifferentNewer);
    config->Write(Key(L"AutoSelect"), m_bAutoSelect);
    config->Write(Key(L"DiffCounts"), m_bDiffCounts);
    config->Write(Key(L"ShowSame"), m_bShowSame);
    config->Write(Key(L"SameID"), m_bSameID);
    // Pushes the values to permanent storage now instead of when the store is destroyed.
    config->Flush();
}

// Only the listing changes, so the stored results stay valid and no new comparison is asked for.
zeCompareFollowUp zcCompareSettings::SetShow(zeCompareClass cls, bool show, wxConfigBase* config)
{
    switch (cls) {
    case COMPARE_ONLYINCURRENT:
        m_bShowOnlyInCurrent = show;
        break;
    case COMPARE_ONLYINOTHER:
        m_bShowOnlyInOther = show;
        break;
    case COMPARE_DIFFERENT:
        m_bShowDifferent = show;
        break;
    case COMPARE_DIFFERENTNEWER:
        m_bShowDifferentNewer = show;
        break;
    case COMPARE_SAME:
        m_bShowSame = show;
        break;
    }
    Save(config);
    return zeCompareFollowUp::UpdateList;
}

zeCompareFollowUp zcCompareSettings::SetSameID(bool on, wxConfigBase* config)
{
    m_bSameID = on;
    Save(config);
    return zeCompareFollowUp::Nothing;
}

zeCompareFollowUp zcCompareSettings::SetAutoSelect(bool on, wxConfigBase* config)
{
    m_bAutoSelect = on;
    Save(config);
    return zeCompareFollowUp::Nothing;
}

zeCompareFollowUp zcCompareSettings::SetDiffCounts(bool on, wxConfigBase* config)
{
    m_bDiffCounts = on;
    Save(config);
    return zeCompareFollowUp::Nothing;
}

// Strictness is an input of the tree comparison itself, so results already worked out may no
// longer hold and filtering the list again would not be enough.
zeCompareFollowUp zcCompareSettings::SetAttrTypesStrict(bool on, zcProperties* options)
{
    m_Tree.bAttrTypesStrict = on;
    if (options)
        options->SetBool(kGroup, L"AttrTypesStrict", on);
    return zeCompareFollowUp::CompareAgain;
}

zeCompareFollowUp zcCompareSettings::OnPropertyEdited(const zcProperties* options, zcCompareMerge& merge)
{
    // This object and the merge engine each read the options, so both are refreshed before the
    // comparison runs again.
    ReadOptions(options);
    merge.LoadOptions(options);
    return zeCompareFollowUp::CompareAgain;
}
