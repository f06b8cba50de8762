/*
 * Copies and compares nodes and whole subtrees, also between documents whose element types are
 * defined separately. A tree copy takes over the attribute values of the node, then makes a
 * matching node for each source child, attaches it and descends; with merging on, types and
 * attributes absent from the target are created on the way. A tree comparison pairs children by
 * position and either stops at the first difference or goes on to count them. The context object
 * travels through the recursion and carries both the options and the collected results.
 */
#include "quendle/model/clone.h"

#include <algorithm>

#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/references.h"

namespace {
// A field with a null attribute stands for its whole element type and leaves out all attributes of
// that type.
bool Ignored(const zcCloneContext& ctx, const zcAttribute* a) {
  if (a->TestFlag(ATTRFLAG_NOCLONE)) return true;
  for (const auto& f : ctx.aIgnoreFields)
    if (f.pAttr == a || (f.pAttr == nullptr && f.pElem == a->GetOwnerElement())) return true;
  return false;
}

// Two different type objects can still match, as when the nodes come from two documents. Each
// option adds a condition; with both off, any two types count as the same.
bool SameElement(const zcNode* a, const zcNode* b, const zsCompareContext& ctx) {
  const zcElement* ea = a->GetElement();
  const zcElement* eb = b->GetElement();
  if (!ea || !eb) return ea == eb;
  if (ea == eb) return true;
  if (ctx.bCompareElementIDs && ea->GetID() != eb->GetID()) return false;
  return !ctx.bCompareElementTypesByName || wcscmp(ea->GetName(), eb->GetName()) == 0;
}

// The attribute of `other` that pairs with attribute `index` (`a`) of `mine`, or null.
zcAttribute* Counterpart(const zcElement* mine, const zcElement* other, unsigned index, zcAttribute* a,
                         const zsCompareContext& ctx) {
  // Without matching by name, the attribute at the same index is taken, but only if its name
  // agrees too; a shifted attribute order therefore gives no pair.
  if (other == mine) return a;
  if (ctx.bCompareAttributesByName) return other->FindAttributeByName(a->GetName());
  zcAttribute* b = index < other->GetNumAttributes() ? other->GetAttribute(index) : nullptr;
  return b && wcscmp(b->GetName(), a->GetName()) == 0 ? b : nullptr;
}

// A new node for the target that matches the source's class and element type, or null.
zcNode* MakeCounterpart(zcNode* src, zcDocument* target, bool mergeDTDs) {
  switch (src->GetClassType()) {
    case NODE_TEXTNODE:
    case NODE_CDATA: return zNewTextNodeUTF8(static_cast<zcText*>(src)->GetUTF8(), src->GetClassType() == NODE_CDATA);
    case NODE_ERROR: return new zcErrorNode;
    default: break;
  }
  zcElement* se = src->GetElement();
  if (!se) return new zcNode;
  if (!target) {
    zcNode* n = zNewElementNode(se);
    n->CreateDefaults(true);
    return n;
  }
  // An ID is trusted only together with the name, since the same number may mean another type in
  // the target. If ID 7 is "Sense" in the source and "Note" in the target, the type is looked up
  // by the name "Sense" instead.
  zcElement* te = target->GetDTD()->GetElementByID(se->GetID());
  if (!te || wcscmp(te->GetName(), se->GetName()) != 0) te = target->GetDTD()->FindElementByName(se->GetName());
  if (!te && mergeDTDs) {
    // The new type starts without the source's attributes; Clone adds those as it meets them. Its
    // ID comes from the target's DTD, because the source's number may be in use there.
    te = new zcElement(target->GetDTD());
    te->SetName(se->GetName());
    te->SetClass(se->GetClass());
    te->SetFlags(se->GetFlags());
    te->SetID(target->GetDTD()->AssignTypeID());
    target->GetDTD()->AddElement(te);
  }
  return te ? target->AllocateElement(te, true, false) : nullptr;
}
}  // namespace

// Copies attribute values only; children are left to CloneTree. The source's attributes are walked
// by index, bounded by both the values the node stores and the attributes its type defines.
void zcNode::Clone(zcNode* src, zcCloneContext& ctx) {
  if (!src || src == this || !GetElement() || !src->GetElement()) return;
  zcElement* se = src->GetElement();
  for (unsigned i = 0; i < src->m_nNumValues && i < se->GetNumAttributes(); ++i) {
    zcAttribute* sa = se->GetAttribute(i);
    if (Ignored(ctx, sa)) continue;
    zcAttribute* ta = nullptr;
    if (se == GetElement()) ta = sa;
    else {
      ta = GetElement()->FindAttributeByName(sa->GetName());
      if (!ta && ctx.bMergeDTDs) {
        ta = new zcAttribute(GetElement());
        ta->SetName(sa->GetName());
        ta->SetType(sa->GetType());
        ta->SetDefaultType(sa->GetDefaultType());
        ta->SetDefault(sa->GetDefault());
        ta->SetFlags(sa->GetFlags());
        zcDTD* dtd = GetElement()->GetDTD();
        // The source's ID is kept while it is free in this element type; otherwise the DTD assigns
        // a new one.
        bool taken = GetElement()->FindAttributeByID(sa->GetID()) != nullptr;
        ta->SetID(taken && dtd ? dtd->AssignTypeID() : sa->GetID());
        if (sa->GetList() && dtd) {
          zcAttrList* l = dtd->FindListByName(sa->GetList()->GetName());
          if (!l) {
            l = new zcAttrList(sa->GetList()->GetName());
            l->SetID(dtd->AssignListID());
            dtd->AddAttrList(l);
          }
          ta->SetList(l);
        }
        GetElement()->AddAttribute(ta);
        AttributeAdded(ta);
      }
    }
    // Asked again for the target's attribute, which may be a different object with its own flags
    // or its own place in the ignore list.
    if (!ta || Ignored(ctx, ta)) continue;
    zcAttrValue* tv = WritableSlotFor(ta);
    if (!tv) continue;
    // Without overwriting, only empty values are filled. With it, an empty source value is carried
    // over as well.
    if (!ctx.bOverwriteAttributes && !tv->IsEmpty()) continue;
    if (ta == sa) tv->CopyFrom(src->Values()[i]);
    else {
      // Between different attributes the value travels as text. The items of a list are joined by
      // a control character, as a comma may be part of an item's own text.
      std::wstring text = src->GetAttributeDeprecatedAsString(sa, L"\x1F");
      SetAttributeDeprecatedByString(ta, text.c_str(), ctx.bMergeDTDs, L"\x1F");
    }
  }
}

void zcNode::CloneTree(zcNode* src, zcCloneContext& ctx) {
  if (!src || src == this) return;
  if (IsDescendantOf(src)) {
    moLog("CloneTree refused to copy a subtree into itself");
    return;
  }
  Clone(src, ctx);
  zcDocument* target = ctx.pTargetDoc ? ctx.pTargetDoc : FindDocument();
  std::vector<zcNode*> children(src->m_apChildren.begin(), src->m_apChildren.end());
  for (zcNode* sc : children) {
    if (ctx.bSkipDuplicates) {
      // The comparison runs against the children present now, including those this loop has
      // already added, so a repeated source child can be skipped too.
      bool dup = false;
      for (zcNode* tc : m_apChildren) {
        zsCompareContext cc;
        if (ctx.pDuplicateCompare) {
          cc = *ctx.pDuplicateCompare;
          // With counting off the comparison ends at the first difference, and working on a local
          // copy keeps its results out of the caller's context.
          cc.bCountDifferences = cc.bCollectHighlights = false;
          cc.aHighlightsL.clear();
          cc.aHighlightsR.clear();
        }
        if (tc->CompareTree(sc, cc)) {
          dup = true;
          break;
        }
      }
      if (dup) continue;
    }
    zcNode* nc = MakeCounterpart(sc, target, ctx.bMergeDTDs);
    if (!nc) continue;  // no such element type in the target
    // Attached before it is filled: when the context names no target document, the recursive call
    // looks it up from this node.
    AddChildLast(nc);
    if (ctx.bRefsAtEnd && sc->IsKindOfClass(NODE_REFERENCES)) {
      // The two lists grow together, so the same index gives a target node and its source.
      ctx.apRefL.push_back(nc);
      ctx.apRefR.push_back(sc);
      zcCloneContext own = ctx;
      own.bRefsAtEnd = false;
      // The qualified call runs the base version even where the class overrides Clone.
      nc->zcNode::Clone(sc, own);  // attributes only; the caller copies the references
      continue;
    }
    nc->CloneTree(sc, ctx);
  }
}

bool zcNode::CompareNode(zcNode* other, zsCompareContext& ctx) {
  if (!other || other->GetClassType() != GetClassType() || !SameElement(this, other, ctx)) return false;
  if (ctx.bCompareNodeIDs && other->m_nID != m_nID) return false;
  if (!GetElement()) return true;
  bool equal = true;
  for (unsigned i = 0; i < m_nNumValues && i < GetElement()->GetNumAttributes(); ++i) {
    zcAttribute* a = GetElement()->GetAttribute(i);
    if (a->TestFlag(ATTRFLAG_NOCOMPARE)) continue;
    zcAttribute* b = Counterpart(GetElement(), other->GetElement(), i, a, ctx);
    // A pair of different types is treated as a missing counterpart, which still equals an empty
    // value but differs from a filled one.
    if (ctx.bStrictAttributeTypes && b && b->GetType() != a->GetType()) b = nullptr;
    std::wstring va = GetAttributeDeprecatedAsString(a, L",");
    std::wstring vb = b ? other->GetAttributeDeprecatedAsString(b, L",") : L"";
    if (va != vb || (!b && !va.empty())) {
      equal = false;
      if (ctx.bCollectHighlights) {
        ctx.aHighlightsL.push_back({this, a, other, b});
        ctx.aHighlightsR.push_back({other, b, this, a});
      }
      if (!ctx.bCountDifferences) return false;
    }
  }
  // Values the other side has and this side lacks.
  for (unsigned i = 0; other->GetElement() != GetElement() && i < other->m_nNumValues; ++i) {
    // This pass runs only when the element types are different objects, and it skips attributes
    // that have a counterpart on this side.
    zcAttribute* b = other->GetElement()->GetAttribute(i);
    if (!b || b->TestFlag(ATTRFLAG_NOCOMPARE) || Counterpart(other->GetElement(), GetElement(), i, b, ctx)) continue;
    if (!other->GetAttributeDeprecatedAsString(b, L",").empty()) {
      equal = false;
      if (!ctx.bCountDifferences) return false;
    }
  }
  return equal;
}

// Children are paired by position, without looking for moved ones. With counting on, text children
// a, b, c against b, c give two changed pairs and one child only here: nChanged grows by 2 and
// nOnlyHere by 1. A parent that differs only in its children is not counted in nChanged itself.
bool zcNode::CompareTree(zcNode* other, zsCompareContext& ctx) {
  if (!other) return false;
  bool equal = CompareNode(other, ctx);
  if (!equal) {
    ++ctx.nChanged;
    if (!ctx.bCountDifferences) return false;
  }
  size_t n = std::min(m_apChildren.size(), other->m_apChildren.size());
  for (size_t i = 0; i < n; ++i) {
    if (!m_apChildren[i]->CompareTree(other->m_apChildren[i], ctx)) {
      equal = false;
      if (!ctx.bCountDifferences) return false;
    }
  }
  if (m_apChildren.size() != other->m_apChildren.size()) {
    equal = false;
    if (m_apChildren.size() > n) ctx.nOnlyHere += (int)(m_apChildren.size() - n);
    else ctx.nOnlyThere += (int)(other->m_apChildren.size() - n);
  }
  return equal;
}

// The text is replaced whatever the overwrite option says; a source of another class changes
// nothing.
void zcText::Clone(zcNode* src, zcCloneContext& ctx) {
  if (zcText* t = dynamic_cast<zcText*>(src))
    if (t != this) SetText(t->GetText());
}

bool zcText::CompareNode(zcNode* other, zsCompareContext& ctx) {
  if (!other || other->GetClassType() != GetClassType()) return false;
  const zcText* t = static_cast<const zcText*>(other);
  if (GetUTF8() == t->GetUTF8()) return true;
  if (ctx.bCollectHighlights) {
    // Null attributes mark a difference in the node's text rather than in an attribute value.
    ctx.aHighlightsL.push_back({this, nullptr, other, nullptr});
    ctx.aHighlightsR.push_back({other, nullptr, this, nullptr});
  }
  return false;
}

void zcErrorNode::Clone(zcNode* src, zcCloneContext& ctx) {
  if (zcErrorNode* e = dynamic_cast<zcErrorNode*>(src)) {
    m_nType = e->m_nType;
    m_sText = e->m_sText;
    m_sSuggestion = e->m_sSuggestion;
  }
}

// The cast gives null for a null or differently classed node, which then counts as unequal.
bool zcErrorNode::CompareNode(zcNode* other, zsCompareContext& ctx) {
  zcErrorNode* e = dynamic_cast<zcErrorNode*>(other);
  return e && e->m_nType == m_nType && e->m_sText == m_sText && e->m_sSuggestion == m_sSuggestion;
}
