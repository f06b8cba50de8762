/*
 * Decides whether a node or attribute shows under a style set, finds siblings by that answer, and
 * stores and loads the masks of a document's style sets as one binary block. zIsMasked looks at a
 * single node, and zIsVisible repeats it up the parent chain, so a masked ancestor hides
 * everything below it. The overloads taking a document pick its current style set when none is
 * given. Reading parses and checks the block into temporary masks before the document is changed.
 */
#include <algorithm>
#include <memory>
#include <string>

#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/mask.h"
#include "quendle/model/node.h"
#include "quendle/model/styles.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"

bool zIsMasked(zcNode* node, const zcStyles* styles)
{
    if (!node || !styles || !styles->GetMasks() || styles->GetMasks()->GetNumMasks() == 0)
        return false;
    if (!node->GetElement())
        return false;
    const zcMasks* masks = styles->GetMasks();
    for (unsigned i = 0; i < node->GetNumAttributes(); ++i) {
        const zcAttribute* attr = node->GetAttributeDescriptor(int(i));
        if (!attr || !attr->IsListType() || !attr->GetList())
            continue;
        // Skips reading the node's value when no mask names this list.
        if (!masks->FindMask(attr->GetList()))
            continue;
        if (attr->IsMultiList()) {
            for (int id : node->GetAttributeListN(attr))
                if (masks->IsMasked(attr->GetList(), id))
                    return true;
        } else if (masks->IsMasked(attr->GetList(), int(node->GetAttributeListID(attr)))) {
            return true;
        }
    }
    return false;
}

bool zIsVisible(zcNode* node, const zcStyles* styles)
{
    // Starts at the node itself and climbs to the root; one masked node or hidden element style on
    // the way is enough to answer false.
    for (zcNode* n = node; n; n = n->GetParent()) {
        if (zIsMasked(n, styles))
            return false;
        if (styles && n->GetElement()) {
            const zcStyleElement* s = styles->FindElementStyle(n->GetElement());
            if (s && s->IsHidden())
                return false;
        }
    }
    // Null here means that null was passed in, as the loop then does not run.
    return node != nullptr;
}

bool zIsAttributeVisible(zcNode* node, const zcAttribute* attr, const zcStyles* styles)
{
    if (!node || !attr)
        return false;
    if (!styles)
        return true;
    zcElement* elem = node->GetElement();
    if (const zcStyleAttribute* s = styles->FindAttributeStyle(elem, attr); s && s->IsHidden())
        return false;
    if (const zcOrder* order = styles->GetOrder())
        if (const zcElementOrderItems* items = order->GetOrderElement(elem)) {
            int i = items->FindIndexAttributePtr(attr);
            // An attribute the order does not list (negative index) stays visible.
            if (i >= 0 && !items->GetOrderItem(unsigned(i))->IsVisible())
                return false;
        }
    return true;
}

bool zIsVisible(zcNode* node, const zcStyles* styles, bool showHidden)
{
    if (!showHidden)
        return zIsVisible(node, styles);
    for (zcNode* n = node; n; n = n->GetParent())
        if (zIsMasked(n, styles))
            return false;
    return node != nullptr;
}

bool zIsAttributeVisible(zcNode* node, const zcAttribute* attr, const zcStyles* styles, bool showHidden)
{
    if (!showHidden)
        return zIsAttributeVisible(node, attr, styles);
    return node && attr;
}

bool zIsVisible(zcNode* node, zcDocument* doc, const zcStyles* styles, bool showHidden)
{
    return zIsVisible(node, styles ? styles : (doc ? doc->GetCurrentStyles() : nullptr), showHidden);
}

bool zIsAttributeVisible(zcNode* node, zcDocument* doc, const zcAttribute* attr, const zcStyles* styles,
                         bool showHidden)
{
    return zIsAttributeVisible(node, attr, styles ? styles : (doc ? doc->GetCurrentStyles() : nullptr), showHidden);
}

bool zHasVisibleAttributes(zcNode* node, const zcStyles* styles)
{
    if (!node)
        return false;
    for (unsigned i = 0; i < node->GetNumAttributes(); ++i)
        if (zIsAttributeVisible(node, node->GetAttributeDescriptor(int(i)), styles))
            return true;
    return false;
}

namespace {

template <typename Pred>
zcNode* Sibling(zcNode* node, bool forward, Pred pred)
{
    if (!node)
        return nullptr;
    // GetNext and GetPrevious look the node up in its parent at each step, and the walk stays
    // among the children of that one parent.
    for (zcNode* n = forward ? node->GetNext() : node->GetPrevious(); n; n = forward ? n->GetNext() : n->GetPrevious())
        if (pred(n))
            return n;
    return nullptr;
}

}  // namespace

zcNode* zGetNextVisibleSibling(zcNode* node, const zcStyles* styles)
{
    return Sibling(node, true, [styles](zcNode* n) { return zIsVisible(n, styles); });
}
zcNode* zGetPreviousVisibleSibling(zcNode* node, const zcStyles* styles)
{
    return Sibling(node, false, [styles](zcNode* n) { return zIsVisible(n, styles); });
}
zcNode* zGetNextMaskedSibling(zcNode* node, const zcStyles* styles)
{
    return Sibling(node, true, [styles](zcNode* n) { return zIsMasked(n, styles); });
}
zcNode* zGetPreviousMaskedSibling(zcNode* node, const zcStyles* styles)
{
    return Sibling(node, false, [styles](zcNode* n) { return zIsMasked(n, styles); });
}
zcNode* zGetNextUnmaskedSibling(zcNode* node, const zcStyles* styles)
{
    // A node without an element is never masked, so it counts as unmasked here.
    return Sibling(node, true, [styles](zcNode* n) { return !zIsMasked(n, styles); });
}
zcNode* zGetPreviousUnmaskedSibling(zcNode* node, const zcStyles* styles)
{
    return Sibling(node, false, [styles](zcNode* n) { return !zIsMasked(n, styles); });
}

// --- the masks block ---------------------------------------------------------------------

namespace {
constexpr int32_t kMasksVersion = 1;
constexpr int32_t kMaxCount = 1000000;
constexpr unsigned kMaxBlock = 64u * 1024u * 1024u;
}  // namespace

bool SaveBlock_Masks(zcOutStream& out, zcDocument* doc)
{
    if (!doc)
        return false;
    Str_WriteInt32(out, kMasksVersion);
    Str_WriteInt32(out, int32_t(doc->GetNumStyleSets()));
    for (unsigned s = 0; s < doc->GetNumStyleSets(); ++s) {
        const zcStyles* set = doc->GetStyleSet(s);
        const zcMasks* masks = set ? set->GetMasks() : nullptr;
        const unsigned n = masks ? masks->GetNumMasks() : 0;
        // A missing style set or mask list is written as zero masks, so the sets after it keep
        // their positions.
        Str_WriteInt32(out, int32_t(n));
        for (unsigned m = 0; m < n; ++m) {
            const zcMask* mask = masks->GetMask(m);
            Str_WriteBool(out, mask->bIncluded);
            // List ID 0 stands for a mask without a list; the reader skips such a mask, as it
            // looks up only positive IDs.
            Str_WriteInt32(out, mask->pList ? int32_t(mask->pList->GetID()) : 0);
            Str_WriteInt32(out, int32_t(mask->aMasked.size()));
            for (int id : mask->aMasked)
                Str_WriteInt32(out, id);
        }
    }
    return out.IsOk();
}

bool ReadBlock_Masks(zcInStream& in, unsigned size, zcDocument* doc)
{
    // The size is bounded before the buffer is allocated. A negative Remaining skips the
    // comparison with the bytes left.
    if (!doc || size > kMaxBlock || (in.Remaining() >= 0 && int64_t(size) > in.Remaining()))
        return false;
    std::string bytes(size, '\0');
    if (size && in.Read(bytes.data(), size) != size)
        return false;
    // From here the parse runs on the copied block alone, so a wrong count inside it cannot read
    // into the data that follows in the outer stream.
    zcMemoryInStream s(std::move(bytes));

    if (Str_ReadInt32(s) != kMasksVersion || s.Fail())
        return false;
    const int32_t numSets = Str_ReadInt32(s);
    if (s.Fail() || numSets < 0 || numSets > kMaxCount)
        return false;
    zcDTD* dtd = doc->GetDTD();
    // With 5 stored sets and 3 in the document, parsed holds 3; sets 3 and 4 are still read and
    // checked, then dropped.
    std::vector<zcMasks> parsed(size_t(std::min<int32_t>(numSets, int32_t(doc->GetNumStyleSets()))));
    for (int32_t set = 0; set < numSets; ++set) {
        const int32_t numMasks = Str_ReadInt32(s);
        if (s.Fail() || numMasks < 0 || numMasks > kMaxCount)
            return false;
        for (int32_t m = 0; m < numMasks; ++m) {
            auto mask = std::make_unique<zcMask>();
            mask->bIncluded = Str_ReadBool(s);
            const int32_t listID = Str_ReadInt32(s);
            const int32_t count = Str_ReadInt32(s);
            // Each ID takes 4 bytes, so a count of 1000 needs 4000 bytes left. The product is
            // taken in 64 bits and tested before the loop, which keeps a huge count from running.
            if (s.Fail() || count < 0 || count > kMaxCount || int64_t(count) * 4 > s.Remaining())
                return false;
            // AddMasked drops duplicates, so the mask may hold fewer IDs than the count says.
            for (int32_t k = 0; k < count; ++k)
                mask->AddMasked(Str_ReadInt32(s));
            if (s.Fail())
                return false;
            mask->pList = dtd && listID > 0 ? dtd->FindListByID(moID(listID)) : nullptr;
            // A mask not handed over here is freed with its unique_ptr.
            if (mask->pList && size_t(set) < parsed.size())
                parsed[size_t(set)].AddMask(mask.release());
        }
    }
    // First change to the document, after all stored sets have parsed. Style sets beyond the
    // stored number keep the masks they had.
    for (size_t i = 0; i < parsed.size(); ++i)
        if (zcStyles* set = doc->GetStyleSet(unsigned(i)); set && set->GetMasks())
            *set->GetMasks() = parsed[i];
    return true;
}
