/*
 * Turns the faults at and below one node into text records for an error list. GetEntryErrors first
 * lets zGetEntryRefErrors append its warnings, then gathers structure violations into three local
 * vectors, and formats those after the missing-file records have been added. List order therefore
 * follows the appending code, not the order of the tree walks. Both public functions append to the
 * caller's vector and leave earlier records in place.
 */
#include "editor/filtering/entryerrors.h"

#include <set>

#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "quendle/filter/docfilters.h"
#include "quendle/filter/dtdvalidate.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/highlight.h"
#include "quendle/model/node.h"
#include "quendle/model/styles.h"

namespace {

void Add(std::vector<zcError>& errors, const std::wstring& text, zcNode* node = nullptr, zcAttribute* attr = nullptr)
{
    zcError e;
    e.SetError(text);
    e.SetNode(node);
    e.SetAttribute(attr);
    errors.push_back(e);
}

// A null element is named by the translated TEXTNODE label, so the violation loops can pass their
// element pointers on without testing them.
std::wstring Name(const zcElement* elem)
{
    return elem ? std::wstring(elem->GetName()) : zTranslate("TEXTNODE");
}

}  // namespace

void zGetEntryRefErrors(zcDocument* doc, zcNode* node, std::vector<zcError>& errors)
{
    if (!doc || !node)
        return;
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) {
        zcStyles* styles = doc->GetStyleSet(i);
        zcFilterMaskedReferences filter(doc, styles);
        std::vector<zsHighlight> marks;
        if (!filter.Pass(node, &marks))
            continue;
        // Distinct nodes, in the order the filter met them.
        std::set<zcNode*> seen;
        // A null style set and a null name both end as an empty string, because building a
        // std::wstring from a null pointer is undefined.
        const wchar_t* setName = styles ? styles->GetName() : nullptr;
        std::wstring name = setName ? setName : L"";
        // Marks on nodes A, B, A give two warnings, as the second insert of A reports false. The
        // set is new for each style set, so A can be warned about again under another one.
        for (const zsHighlight& h : marks)
            if (h.node && seen.insert(h.node).second)
                Add(errors, L"Warning: Cross-reference to entry that is excluded/hidden by a styleset mask (" + name + L")",
                    h.node);
    }
}

void GetEntryErrors(zcNode* node, std::vector<zcError>& errors)
{
    if (!node)
        return;
    zGetEntryRefErrors(zGetNodeDoc(node), node, errors);
    std::vector<SConstraintViolation> constraints;
    std::vector<SOrderViolation> order;
    std::vector<SRequiredAttribute> required;
    // The context pointer is untyped, so each vector's element type has to match what its callback
    // stores.
    node->ForAllNodes(zDTDValidate_BrokenConstraint, &constraints);
    node->ForAllNodes(zDTDValidate_BrokenOrder, &order);
    node->ForAllNodes(zDTDValidate_MissingRequired, &required);
    {
        zcFilterMissingFile missing;
        std::vector<zsHighlight> marks;
        missing.Pass(node, &marks);
        for (const zsHighlight& h : marks)
            Add(errors, missing.GetFilterString(), h.node, h.attr);
    }
    for (const SConstraintViolation& v : constraints) {
        std::wstring text = L"CHILD RELATION: " + Name(v.pParentElement) + L"->" + Name(v.pChildElement);
        if (v.nRelation != DTD_CHILD_NOTALLOWED)
            text += L" [" + zGetDTDChildRelationName(v.nRelation) + L"]";
        Add(errors, text);
    }
    for (const SOrderViolation& v : order)
        Add(errors, L"ORDER: " + Name(v.pParentElement) + L":" + Name(v.pElement) + L"-" + Name(v.pNextElement));
    for (const SRequiredAttribute& v : required)
        Add(errors, L"Missing 'required' attribute value: " + Name(v.pElement) + L":" +
                        (v.pAttribute ? v.pAttribute->GetName() : L"") + L"?");
    std::vector<zcNode*> parseErrors;
    node->FindDescendantsOfClassType(NODE_ERROR, parseErrors);
    for (zcNode* e : parseErrors)
        Add(errors, L"PARSE: " + static_cast<zcErrorNode*>(e)->GetErrorText());
}
