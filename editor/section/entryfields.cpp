/*
 * Adds a field to an entry by listing the paths the structure definition offers, scoring each
 * against the nodes already present, and building the best one. Existing elements near the entry
 * weigh most, so a new field tends to join present structure instead of starting a parallel
 * branch. The choices are tried in order, and the first that yields a new node ends the search.
 */
#include "editor/section/entryfields.h"

#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"

namespace
{
/// The depth of a node below its nearest entry (an entry's child is at depth 1); 0 for none.
int DepthBelowEntry(zcNode* node)
{
    // An entry itself also gives 0. The scoring compares only with depths from 1 up, so neither
    // case can match.
    int depth = 0;
    for (zcNode* n = node; n; n = n->GetParent()) {
        if (n->GetElementTypeID() == ELEMID_ENTRY)
            return depth;
        ++depth;
    }
    return 0;
}
} // namespace

double zNewFieldScore(zcNode* scoring, const zcFieldsList& path)
{
    const auto& steps = path.aFields;
    const size_t n = steps.size();
    if (n == 0)
        return 0.0;
    // A closing attribute step is not an element to look for, but it still counts in the divisor
    // n.
    const size_t k = steps.back().pAttribute ? n - 1 : n;
    double sum = 1.0;
    if (k >= 2 && scoring) {
        for (size_t j = 1; j < k; ++j) {
            zcElement* elem = steps[j].pElement;
            if (!elem)
                continue;
            const int m = static_cast<int>(j);
            std::vector<zcNode*> found;
            scoring->FindDescendantsOfElementType(elem->GetID(), found);
            for (zcNode* node : found)
                if (DepthBelowEntry(node) == m) {
                    // For a path of entry, two elements and an attribute (n = 4), having both
                    // elements gives (1 + 100 + 25) / 4 = 31.5, the first alone 25.25, and neither
                    // 0.25. One node at the right depth is enough, so repeats add nothing.
                    sum += 100.0 / static_cast<double>(j) / static_cast<double>(m);
                    break;
                }
        }
    }
    return sum / static_cast<double>(n);
}

zsNewField zAddNewField(zcEntry* entry, const std::vector<zcAttributeDesc>& choices, const std::wstring& text,
                        zcNode* target)
{
    zsNewField made;
    zcLog::LogStr("CSection::LemmaNewField");
    zcDocument* doc = entry ? zGetNodeDoc(entry) : nullptr;
    zcElement* entryElement = doc && doc->GetDTD() ? doc->GetDTD()->GetElementByID(ELEMID_ENTRY) : nullptr;
    if (!entryElement)
        return made;
    std::vector<zcFieldsList> fields;
    zBuildFieldsList(fields, entryElement, true, true);
    zcNode* scoring = target ? target : entry;
    for (const zcAttributeDesc& choice : choices) {
        const std::vector<int> candidates = zFindFields(fields, choice.elemID, choice.attrID);
        int best = -1;
        double bestScore = -1.0;
        for (int index : candidates) {
            const double score = zNewFieldScore(scoring, fields[static_cast<size_t>(index)]);
            // The strict comparison keeps the first of equally scored paths.
            if (score > bestScore) {
                bestScore = score;
                best = index;
            }
        }
        if (best < 0)
            continue;
        moLog("FOUND! %d", best + 1);
        const zcFieldsList& path = fields[static_cast<size_t>(best)];
        const bool namesAttribute = path.aFields.back().pAttribute != nullptr;
        const int elementSteps = static_cast<int>(path.aFields.size()) - (namesAttribute ? 1 : 0);
        zcNode* leaf = zBuildTreeFromFieldList(entry, path.aFields, elementSteps, true, true, false);
        // A result equal to the entry means no new node was made, so the next choice gets its
        // turn.
        if (!leaf || leaf == entry)
            continue;
        made.pNode = leaf;
        made.pAttribute = path.aFields.back().pAttribute;
        if (made.pAttribute && !text.empty())
            made.bTextStored = leaf->SetAttributeDisplayByString(made.pAttribute, text.c_str(), false);
        return made;
    }
    return made;
}
