/*
 * Decides whether an entry or a single node meets a filter condition, and holds one action that
 * edits the tree. The entry test runs through Pass, the node filters through NodeMatch, and the
 * conditions meant for zcFilterNodeGeneric through match. The tests defined here answer false for
 * a null node and keep nothing between calls. The broken-reference filter also reads its two
 * public flags, so these must be set before it runs. The pull rug action works in two steps:
 * CanApply judges the node, then DoApply unwraps it and frees what was taken out.
 */
#include "editor/filtering/filterconditions.h"

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/nodechecks.h"
#include "quendle/model/references.h"

namespace
{
// The class check has to come before the static_cast, which verifies nothing itself. A null node
// and a node of another class both give nullptr, so callers need one test.
zcReferences* AsReferences(zcNode* node)
{
    return node && node->IsKindOfClass(NODE_REFERENCES) ? static_cast<zcReferences*>(node) : nullptr;
}
} // namespace

// The text is parsed on the first call and kept in a function-local static, so the returned
// reference stays valid after the call.
#define ZD_FILTER_GUID(cls, text)                                   \
    const zGUID& cls::GetGUID() const                               \
    {                                                               \
        static const zGUID g = zStringToGUID(text);                 \
        return g;                                                   \
    }

ZD_FILTER_GUID(zcFilterAlwaysMatch, L"{6B0E51D0-9F3A-4C52-A1E4-3D7A0F2B1C01}")
ZD_FILTER_GUID(zcFilterNeverMatch, L"{6B0E51D0-9F3A-4C52-A1E4-3D7A0F2B1C02}")
ZD_FILTER_GUID(zcFilterReferenced, L"{6B0E51D0-9F3A-4C52-A1E4-3D7A0F2B1C03}")
ZD_FILTER_GUID(zcFilterTrue, L"{6B0E51D0-9F3A-4C52-A1E4-3D7A0F2B1C04}")
ZD_FILTER_GUID(zcFilterElementTypeNodes, L"{6B0E51D0-9F3A-4C52-A1E4-3D7A0F2B1C05}")
ZD_FILTER_GUID(zcFilterHasNoChildren, L"{6B0E51D0-9F3A-4C52-A1E4-3D7A0F2B1C06}")
ZD_FILTER_GUID(zcFilterHasOneChild, L"{6B0E51D0-9F3A-4C52-A1E4-3D7A0F2B1C07}")
ZD_FILTER_GUID(zcFilterHasOneTextChild, L"{6B0E51D0-9F3A-4C52-A1E4-3D7A0F2B1C08}")
ZD_FILTER_GUID(zcFilterIsEmpty, L"{6B0E51D0-9F3A-4C52-A1E4-3D7A0F2B1C09}")
ZD_FILTER_GUID(zcFilterEmptyRef, L"{6B0E51D0-9F3A-4C52-A1E4-3D7A0F2B1C0A}")
ZD_FILTER_GUID(zcFilterSenseRef, L"{6B0E51D0-9F3A-4C52-A1E4-3D7A0F2B1C0B}")
ZD_FILTER_GUID(zcFilterRefError, L"{6B0E51D0-9F3A-4C52-A1E4-3D7A0F2B1C0C}")

bool zcFilterReferenced::Pass(zcNode* node, std::vector<zsHighlight>*)
{
    if (!node || !node->IsKindOfClass(NODE_ENTRY))
        return false;
    auto* entry = static_cast<zcEntry*>(node);
    std::vector<zcReferences*> referrers;
    LemmaFindReferrers(entry, referrers);
    // A reference held inside the entry itself is passed over. For entry A with referrers in A, A
    // and B, the third one decides and the answer is true.
    for (zcReferences* refs : referrers)
        if (zGetNodeEntry(refs) != entry)
            return true;
    return false;
}

bool zcFilterElementTypeNodes::NodeMatch(zcNode* node)
{
    return node && node->GetElement();
}

bool zcFilterHasNoChildren::NodeMatch(zcNode* node)
{
    return node && node->GetNumChildren() == 0;
}

bool zcFilterHasOneChild::NodeMatch(zcNode* node)
{
    return node && node->GetNumChildren() == 1;
}

bool zcFilterHasOneTextChild::NodeMatch(zcNode* node)
{
    // The count is tested first, so child 0 is asked for only when it exists.
    return node && node->GetNumChildren() == 1 && node->GetChild(0)->IsKindOfClass(NODE_TEXTNODE);
}

bool zcFilterIsEmpty::NodeMatch(zcNode* node)
{
    return node && NodeIsEmpty(node);
}

bool zcFilterEmptyRef::NodeMatch(zcNode* node)
{
    zcReferences* refs = AsReferences(node);
    return refs && refs->GetNumRefEntries() == 0;
}

bool zcFilterSenseRef::NodeMatch(zcNode* node)
{
    zcReferences* refs = AsReferences(node);
    if (!refs)
        return false;
    // Senses are looked up by entry ID, not by position, hence the step from i to the ID.
    for (int i = 0; i < refs->GetNumRefEntries(); ++i)
        if (refs->GetNumRefSenses(refs->GetRefEntryID(i)) > 0)
            return true;
    return false;
}

bool zcFilterRefError::NodeMatch(zcNode* node)
{
    zcReferences* refs = AsReferences(node);
    if (!refs)
        return false;
    // With both flags off the loop finds nothing and the node does not match.
    for (int i = 0; i < refs->GetNumRefEntries(); ++i) {
        if (m_bCheckEntries && !refs->GetRefEntry(i))
            return true;
        if (m_bCheckSenses) {
            // The ID comes from the references node: a missing target entry still has one.
            const moID id = refs->GetRefEntryID(i);
            // A target without sense references runs this loop zero times and so raises no sense
            // error.
            for (int j = 0; j < refs->GetNumRefSenses(id); ++j)
                if (!refs->GetRefSense(id, j))
                    return true;
        }
    }
    return false;
}

std::wstring zcFilterRefError::GetFilterString()
{
    // With both flags set, the sense text is the one shown.
    return m_bCheckSenses ? L"[Ref-to-sense] Unknown cross-reference target sense (\"UNKNOWN\")"
                          : L"[Ref-to-entry] Unknown cross-reference target entry";
}

bool zcConditionEmptyTextNode::match(zcNode* node)
{
    return node && node->IsKindOfClass(NODE_TEXTNODE) && static_cast<zcText*>(node)->GetText().empty();
}

bool zcConditionIsFirstChild::match(zcNode* node)
{
    return node && !node->GetPrevious();
}

bool zcConditionIsLastChild::match(zcNode* node)
{
    return node && !node->GetNext();
}

bool zcConditionNoSiblings::match(zcNode* node)
{
    return node && !node->GetPrevious() && !node->GetNext();
}

bool zcNodeActionPullRug::CanApply(zcDocument*, zcNode* entry, zcNode* node)
{
    // The children move up into the parent, so a node without one cannot be unwrapped.
    return node && node != entry && node->GetParent();
}

bool zcNodeActionPullRug::DoApply(zcDocument* doc, zcNode* node)
{
    zcNode* detached = zPullRug(doc, node);
    if (!detached)
        return false;
    // The detached tree is freed here, so pointers into it are dead once this returns true.
    doc->DeleteTreeFromMem(detached);
    return true;
}

zcFilter* zNewFilterAdjacentTextNodes()
{
    return new zcFilterNodeGeneric(new zcConditionAdjacentTextNodes);
}
