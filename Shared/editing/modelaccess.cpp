/*
 * Answers questions about nodes and makes small changes to a document's structure, directly on the
 * model classes. The node queries build on one another: emptiness is decided from text, children
 * and edAttributeHasValue. The two add functions change the DTD without calling
 * edDTDStructureHasChanged, so flagging and announcing the change is a separate step. The change
 * functions set their flags and the dirty state before they trigger an event, so handlers see the
 * document already marked.
 */
#include "Shared/editing/modelaccess_internal.h"

#include <cwctype>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/coreevents.h"

zcDocument* edCurrentDoc() { return zApp()->GetCurrentDoc(); }

zcDocument* edDocOf(zcNode* node)
{
    zcDocument* doc = node ? zGetNodeDoc(node) : nullptr;
    return doc ? doc : edCurrentDoc();
}

bool edAttributeHasValue(const zcNode* node, const zcAttribute* attr, bool ignoreDefault)
{
    if (!node || !attr) return false;
    int index = node->GetAttributeIndexByID(attr->GetID());
    // Attributes of different elements can share an ID, so the descriptor found must be this very
    // attribute; one belonging to another element counts as having no value.
    if (index < 0 || node->GetAttributeDescriptor(index) != attr) return false;
    const zcAttrValue* v = node->GetValueSlot((unsigned)index);
    if (!v || v->IsEmpty()) return false;
    if (v->eKind == zcAttrValue::INT && v->nInt == 0) return false;
    if (v->eKind == zcAttrValue::TEXT && (!v->pText || !*v->pText)) return false;
    // An empty default is not compared. With the default "noun", a stored "noun" counts as unset
    // when ignoreDefault is on.
    if (ignoreDefault && *attr->GetDefault() &&
        node->GetAttributeDeprecatedAsString(attr) == attr->GetDefault())
        return false;
    return true;
}

std::wstring edNodeText(const zcNode* node)
{
    std::wstring text;
    if (!node) return text;
    if (node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA))
        return static_cast<const zcText*>(node)->GetText();
    // Direct children alone are joined; text inside nested elements is not included.
    for (zcNode* c : node->GetChildren())
        if (c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA)) text += static_cast<zcText*>(c)->GetText();
    return text;
}

bool edNodeIsEmpty(zcNode* node)
{
    // Null gives false, so a caller that removes empty nodes does not act on a missing one.
    if (!node) return false;
    if (node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA)) {
        for (wchar_t ch : static_cast<zcText*>(node)->GetText())
            if (!std::iswspace(ch)) return false;
        return true;
    }
    for (zcNode* c : node->GetChildren()) {
        // One element child is enough to make the node non-empty, even if that child is itself
        // empty; pruning therefore has to work from the bottom up.
        if (c->IsElementNode()) return false;
        if (!edNodeIsEmpty(c)) return false;
    }
    for (unsigned i = 0; i < node->GetNumAttributes(); ++i)
        if (edAttributeHasValue(node, node->GetAttributeDescriptor((int)i), true)) return false;
    return true;
}

void edNodeModified(zcDocument* doc, zcNode* node)
{
    if (doc) doc->SetDirty();
    if (node) Evt_NodeModified.Trigger(node, node);
}

void edDTDStructureHasChanged(zcDocument* doc, bool notify)
{
    if (!doc) return;
    doc->m_bDTDChanged = true;
    doc->SetDirty();
    if (notify) Evt_DTDStructureHasChanged.Trigger(nullptr, doc->GetDTD());
}

void edStyleSetsChanged(zcDocument* doc, bool notify)
{
    if (!doc) return;
    doc->m_bStylesChanged = true;
    doc->SetDirty();
    if (notify) Evt_StylesChanged.Trigger(nullptr, doc->GetCurrentStyles());
}

bool edMayAddMoreChildren(zcNode* node, moID childElemID)
{
    if (!node || !node->GetElement()) return false;
    zcChildRelation rel;
    if (!node->GetElement()->GetChildByID(childElemID, rel)) return false;
    // These two constraints allow one child at most, so a further one fits just when the count is
    // 0. Other constraints set no upper limit here.
    if (rel.eConstraint == CHILD_ONE || rel.eConstraint == CHILD_ZEROORONE)
        return node->GetNumChildrenOfElementType(childElemID) == 0;
    return true;
}

zcElement* edAddElement(zcDocument* doc, const wchar_t* name, int nodeClass, moID id, unsigned flags)
{
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd || !name || dtd->FindElementByName(name) || dtd->GetElementByID(id)) return nullptr;
    auto* elem = new zcElement(dtd);
    elem->SetName(name);
    elem->SetClass(nodeClass);
    elem->SetID(id);
    elem->SetFlags(flags);
    // The element is still owned here when the DTD refuses it, so it is deleted; once accepted it
    // belongs to the DTD.
    if (!dtd->AddElement(elem)) {
        delete elem;
        return nullptr;
    }
    // Keeps the counter beyond an explicitly chosen user ID: with the next ID at 2005, adding 2010
    // moves it to 2011. IDs below FIRST_USER_TYPE_ID leave it alone.
    if (id >= dtd->GetNextTypeID() && id >= FIRST_USER_TYPE_ID) dtd->SetNextTypeID(id + 1);
    return elem;
}

zcAttribute* edAddElementAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, zeType type,
                                   zeDefaultType defType, const wchar_t* defValue, moID id,
                                   unsigned flags)
{
    if (!doc || !elem || !name || elem->FindAttributeByName(name)) return nullptr;
    auto* attr = new zcAttribute(elem);
    attr->SetName(name);
    attr->SetType(type);
    attr->SetDefaultType(defType);
    attr->SetDefault(defValue ? defValue : L"");
    attr->SetID(id);
    attr->SetFlags(flags);
    elem->AddAttribute(attr);
    zcDTD* dtd = doc->GetDTD();
    if (dtd && id >= dtd->GetNextTypeID() && id >= FIRST_USER_TYPE_ID) dtd->SetNextTypeID(id + 1);
    return attr;
}

bool edIsTermDocument(const zcDocument* doc) { return doc && doc->DocumentTypeIs(L"zdTerm"); }
