/*
 * Declares the comparison and merge options in the options store, each with a type, a group and
 * key, a default written as text and a help text. Nothing is read back or compared here. Code that
 * reads an option must use the same group and key.
 */
#include "editor/control/comparemergeprefs.h"

#include "quendle/runtime/properties.h"

void zInitCompareMergeProperties(zcProperties* props)
{
    if (!props)
        return;
    // The only option in "/Compare"; the other six share the group below.
    props->AddProperty(zTYPE_BOOL, L"/Compare", L"AttrTypesStrict", L"true",
                       L"Strict attribute data type comparison (if attribute data types differ, regard as different)");
    const wchar_t* const g = L"/CompareMerge";
    // Boolean defaults are given as text, and this function uses several spellings: "true",
    // "false", "OFF" and "0".
    props->AddProperty(zTYPE_BOOL, g, L"CompareAttributesByName", L"OFF",
                       L"[beta] Ignore attribute order; compare attributes by name instead of the stricter default that "
                       L"uses attribute order. This can be useful if compared elements don't have the same number of "
                       L"attributes, or if they're in a different order.");
    // Read this together with the next option. With the defaults, two elements with the same
    // descriptor ID but different names pass both checks; with both options off, neither ID nor
    // name tells elements apart.
    props->AddProperty(zTYPE_BOOL, g, L"CompareElementTypeIDs", L"true",
                       L"If element descriptor IDs are different, regard as different. By default, usually the element "
                       L"IDs are compared instead of the name - it is a good idea to have at least one of "
                       L"CompareElementTypeIDs or CompareElementTypesByName set to true. (default: true)");
    props->AddProperty(zTYPE_BOOL, g, L"CompareElementTypesByName", L"false",
                       L"If element names are different, regard as different. By default, usually the element IDs are "
                       L"compared instead of the name - it is a good idea to have at least one of "
                       L"CompareElementTypeIDs or CompareElementTypesByName set to true. (default: false)");
    // While this is off, two nodes that differ only in their instance IDs are not regarded as
    // different.
    props->AddProperty(zTYPE_BOOL, g, L"CompareNodeIDs", L"false",
                       L"If element node instance IDs are different, regard as different (default: false)");
    props->AddProperty(zTYPE_BOOL, g, L"EntryListCompareEntriesByNodeID", L"0",
                       L"[Advanced] Compare entries in the entry list by the unique node ID of each entry instead of by "
                       L"headword; this can help to create a 'stable' compare/merge entry list if doing data remodelling "
                       L"work that affects the entry headword. For zdTerm documents this is effectively always ON. Note "
                       L"this doesn't actually sort the list by entry node ID - it embarks from the original order, and "
                       L"merely compares by node ID. (default: OFF)");
    // The help text repeats the default by hand, here and above, so change both together.
    props->AddProperty(zTYPE_BOOL, g, L"SkipDuplicateSubtreesDuringMerge", L"true",
                       L"Attempt to smartly skip duplicate sub-trees during merge. If this is true you may occasionally "
                       L"lose 'legitimate' subtree duplicates; if false, you may end up with extra duplicate subtrees "
                       L"during merge (in which case you won't lose data, but it may be an extra inconvenience to remove "
                       L"these) (default: true)");
}
