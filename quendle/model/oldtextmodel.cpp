/*
 * Converts a document whose element text is held in an attribute into one that holds it in text
 * nodes. It first collects the text attribute of each element type and refuses the whole
 * conversion if one has an unsuitable type. Then it moves the values in the tree, replaces the
 * attribute in every style set's order and styles, and finally deletes it from the structure. That
 * sequence matters because each step still needs the attribute that the last one removes.
 */
#include "quendle/model/oldtextmodel.h"

#include <map>
#include <vector>

#include "quendle/model/announce.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/coreevents.h"
#include "quendle/runtime/event.h"

namespace {

/// Moves the values of the text attributes (by element type) into text nodes, depth first.
int MoveValuesIntoTextNodes(zcDocument* doc, zcNode* root, const std::map<const zcElement*, zcAttribute*>& text)
{
    int moved = 0;
    // An explicit stack avoids recursion on deep trees. Children are pushed before the new text
    // node is inserted, so the inserted nodes are never visited.
    std::vector<zcNode*> todo{root};
    while (!todo.empty()) {
        zcNode* node = todo.back();
        todo.pop_back();
        for (zcNode* child : node->GetChildren())
            todo.push_back(child);
        auto found = node->GetElement() ? text.find(node->GetElement()) : text.end();
        if (found == text.end())
            continue;
        const zcAttribute* attr = found->second;
        const int index = node->GetAttributeIndexByID(0);
        if (index < 0)
            continue;
        // The value must be read before AttributeDeleted drops its slot below. The text goes in
        // ahead of existing children; an empty value creates no node, but its slot is dropped all
        // the same.
        if (node->AttributeHasValue(attr)) {
            const std::wstring value = node->GetAttributeS(attr);
            if (!value.empty()) {
                node->InsertChild(0, doc->AllocateTextNodeWithValue(value));
                ++moved;
            }
        }
        node->AttributeDeleted(index);
    }
    return moved;
}

/// The element's text shown where the order showed the attribute, or at the end.
void ShowTextInsteadOfAttribute(zcOrder* order, zcElement* elem, const zcAttribute* attr)
{
    zcElementOrderItems* items = order->GetOrderElement(elem);
    const int at = items ? items->FindIndexAttributePtr(attr) : -1;
    // This order does not show the attribute, so there is no position to take over. The text is
    // added only if the order does not have it already.
    if (at < 0) {
        order->RemoveAttributeCompletely(attr);
        if (!items || items->FindIndexPCDATA() < 0)
            order->AddElementOrderPCDATA(elem, true);
        return;
    }
    std::vector<zcOrderItem*> copy = items->GetItemsArrayCopy();
    auto* text = new zcOrderPCDATA;
    // Visibility has to be copied before the old item is deleted. The new item takes the same
    // index, so the items around it keep their places.
    text->bVisible = copy[static_cast<size_t>(at)]->bVisible;
    delete copy[static_cast<size_t>(at)];
    copy[static_cast<size_t>(at)] = text;
    items->SetItemsArray(copy);
    // Comes last because `at` was found while the attribute still had its item.
    order->RemoveAttributeCompletely(attr);
}

}  // namespace

bool zConvertDocumentFromOldAttrPCDATAModel(zcDocument* doc, std::wstring* error, int* converted)
{
    if (converted)
        *converted = 0;
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd) {
        if (error)
            *error = L"The document has no structure.";
        return false;
    }
    // This pass changes nothing, so an unsuitable type found in the last element still leaves the
    // document as it was.
    std::map<const zcElement*, zcAttribute*> text;
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* elem = dtd->GetElement(i);
        zcAttribute* attr = elem ? elem->FindAttributePCData() : nullptr;
        if (!attr)
            continue;
        if (attr->GetType() != ATTR_CDATA) {
            if (error)
                *error = std::wstring(L"The text of the element \"") + elem->GetName() + L"\" is an attribute of data type " +
                         std::to_wstring(static_cast<int>(attr->GetType())) +
                         L", which cannot become text; the document was not changed.";
            return false;
        }
        text[elem] = attr;
    }
    // Having nothing to convert is a success with a count of 0, and no change is announced.
    if (text.empty())
        return true;

    // These objects last until the function returns, so they also cover the structure changes and
    // the two general announcements at the end.
    zcEventSuppressor noInserted(&Evt_NodeInserted), noModified(&Evt_NodeModified),
        noDeleted(&Evt_ElementAttributeDeleted);
    const int moved = doc->GetDocumentRoot() ? MoveValuesIntoTextNodes(doc, doc->GetDocumentRoot(), text) : 0;
    for (const auto& [constElem, attr] : text) {
        // The keys came from non-const pointers in the loop above, so casting const away is valid.
        zcElement* elem = const_cast<zcElement*>(constElem);
        for (unsigned s = 0; s < doc->GetNumStyleSets(); ++s) {
            if (zcOrder* order = doc->GetOrderByIndex(s))
                ShowTextInsteadOfAttribute(order, elem, attr);
            if (zcStyles* styles = doc->GetStyleSet(s))
                styles->RemoveAttributeCompletely(attr);
        }
        elem->SetAllowPCDATA(true);
        // Deleted only after all style sets have dropped it, since they are searched by this
        // pointer.
        elem->DeleteAttribute(attr);
    }
    zDTDStructureHasChanged(doc, false);
    zStyleSetsChanged(doc, false, false);
    if (converted)
        *converted = moved;
    return true;
}
