// Element and attribute types: types made from declarations, from the order of a style set or on
// first use by an instance, and the dtd block's element-types and special-types elements, which
// give the types their identities (IDs, classes, flags) once the block is read.
#include "quendle/model/dictionary.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/styles.h"
#include "quendle/text/strings.h"
#include "quendle/xml/nativereader_internal.h"

namespace zdxml {

namespace {

moID FixedElementID(const std::wstring& n) {
  if (n == L"Sense" || n == L"Acepción") return ELEMID_SENSE;
  if (n == L"Subentry" || n == L"Combination" || n == L"Sublema") return ELEMID_SUBENTRY;
  if (n == L"TE") return ELEMID_TE;
  if (n == L"Example" || n == L"Ejemplo") return ELEMID_EXAMPLE;
  if (n == L"Definition" || n == L"Definición") return ELEMID_DEFINITION;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- structure helpers

zcElement* zcNativeXMLReader::AddElementFromInstance(const std::wstring& child, zcElement* parent, zcNode* instance,
                                          zeChildRelationConstraint c, unsigned* orderPos, zcElement* known) {
  if (child.empty()) return nullptr;
  zcDTD* dtd = DTD();
  zcElement* e = known ? known : dtd->FindElementByName(child.c_str());
  if (!e) {
    moID id = FixedElementID(child);
    bool created = false;
    e = zFindOrAddElement(m_pDoc, child, m_Settings.StyleBetween, id,
                          id == ELEMID_SUBENTRY ? NODE_SUBENTRY : NODE_NODE, &created);
    if (!e) return nullptr;
    if (created && m_Settings.VisibleLogging)
      Err((instance ? L"Adding new element to the DTD (from encountering an instance): " : L"Adding new element to the DTD: ") +
          child);
  }
  if (!parent) return e;
  if (!instance) {
    if (parent->FindChildByID(e->GetID())) return e;
    parent->AddChildElement(e, c, 0);
    if (m_Settings.VisibleLogging) Err(std::wstring(L"Adding a child relation: ") + parent->GetName() + L"->" + child + L" [-]");
    AppendToOrders(parent, e);
    return e;
  }
  // The instance's element children must follow the parent's child relations in order; the new
  // child must come at or after the relation the last of them matched. With a known orderPos the
  // caller keeps that relation's index from child to child instead of walking the children again;
  // whenever the walk could give another answer than the kept index, the index becomes unknown.
  bool accepted = false, ok = true;
  unsigned pos = 0, n = parent->GetNumChildren();
  if (parent->AllowsPCDATA()) {
    accepted = parent->FindChildByID(e->GetID()) != nullptr;
  } else {
    if (orderPos && *orderPos != kOrderPosUnknown) {
      pos = *orderPos;
    } else {
      for (zcNode* ch : instance->GetChildren()) {
        if (!ch->GetElement()) continue;
        while (pos < n && parent->GetChild(pos).pElement != ch->GetElement()) ++pos;
        if (pos >= n) {
          ok = false;
          break;
        }
      }
    }
    if (ok) {
      while (pos < n && parent->GetChild(pos).pElement != e) ++pos;
      accepted = pos < n;
    }
  }
  if (!accepted && m_Settings.PreferPCDATAToSecondChild && parent->FindChildByID(e->GetID()) && !parent->AllowsPCDATA()) {
    zEnsureElementAllowsPCDATA(m_pDoc, parent);
    accepted = true;
  }
  if (accepted) {
    if (orderPos) *orderPos = parent->AllowsPCDATA() ? kOrderPosUnknown : pos;
    return e;
  }
  parent->AddChildElement(e, c, 0);
  if (m_Settings.VisibleLogging) Err(std::wstring(L"Adding a child relation: ") + parent->GetName() + L"->" + child + L" [-]");
  AppendToOrders(parent, e);
  // After a walk that failed, a later walk may still fail or match a relation appended since.
  if (orderPos) *orderPos = ok && !parent->AllowsPCDATA() ? parent->GetNumChildren() - 1 : kOrderPosUnknown;
  return e;
}


void zcNativeXMLReader::AppendToOrders(zcElement* parent, zcElement* child) {
  for (unsigned i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
    if (zcOrder* o = m_pDoc->GetStyleSet(i)->GetOrder()) o->AddElementOrderChild(parent, child, true);
}

zcAttribute* zcNativeXMLReader::CreateAttribute(zcElement* e, const std::wstring& name, zeDefaultType def, zeType type,
                                                const std::wstring& defaultValue) {
  if (!e || name.empty()) return nullptr;
  zcAttribute* a = zCreateAttribute(m_pDoc, e, name, def, type, defaultValue);
  // Names are not limited to XML names (those travel under an alias), but control characters
  // never belong in one.
  if (!a)
    Err(L"An attribute name with control characters cannot be used; the attribute of element (" +
        std::wstring(e->GetName()) + L") was not added");
  return a;
}

bool zcNativeXMLReader::TypeElement(const std::wstring& name, AttrSpan a) {
  auto get = [&](const wchar_t* k, std::wstring& v) { return FindAttr(a, k, v); };
  if (name == L"elementtypes") {
    m_bInElementTypes = true;
  } else if (name == L"elementtype") {
    TypeInfo t;
    std::wstring s;
    if (!get(L"name", t.name)) return true;
    if (get(L"id", s)) t.id = zStringToLong(s);
    if (get(L"class", s)) t.cls = zStringToLong(s);
    if (get(L"flags", s)) t.flags = zStringToLong(s);
    m_aTypeInfos.push_back(t);
  } else if (name == L"attributetype" || name == L"childtype") {
    if (m_aTypeInfos.empty()) return true;
    std::wstring n, s;
    if (!get(L"name", n)) return true;
    long flags = get(L"flags", s) ? zStringToLong(s) : 0;
    if (name == L"attributetype") m_aTypeInfos.back().attrs.push_back({n, get(L"id", s) ? zStringToLong(s) : 0, flags});
    else m_aTypeInfos.back().children.push_back({n, get(L"occurrence", s) ? zStringToLong(s) : 1, flags});
  } else if (name == L"specialtypes") {
    m_bInSpecialTypes = true;
  } else if (name == L"special" && m_bInSpecialTypes) {
    SpecialDef d;
    for (auto& [k, v] : a) {
      if (k == L"type") d.nType = zStringToLong(v);
      else if (k == L"section") d.nSection = zStringToLong(v);
      else if (k == L"attr") d.sAttribute = v;
      else if (k == L"elem") d.sElement = v;
      else {
        Err(L"Invalid attribute type \"" + k + L"\" on special type element.");
        return true;
      }
    }
    if (d.nType == -1 || d.nSection == -1 || d.sElement.empty() || (d.sAttribute.empty() && d.nType != SPECIAL_SENSE)) {
      Err(L"Warning: Special type element with missing attributes");
      return true;
    }
    m_aSpecialTypes.push_back(d);
  } else if (name == L"docspecial" && m_bInSpecialTypes) {
    // Resolved later: the element-types block may still change the IDs of the types it names.
    DocSpecialDef d;
    std::wstring t;
    get(L"type", t);
    get(L"elem", d.sElement);
    get(L"attr", d.sAttribute);
    d.nType = zStringToLong(t);
    m_aDocSpecials.push_back(std::move(d));
  } else {
    return false;
  }
  return true;
}

void zcNativeXMLReader::ApplyTypeInfos() {
  zcDTD* dtd = DTD();
  struct Plan {
    zcElement* e;
    TypeInfo* t;
  };
  std::vector<Plan> plans;
  for (TypeInfo& t : m_aTypeInfos)
    if (zcElement* e = dtd->FindElementByName(t.name.c_str())) plans.push_back({e, &t});
  // Two passes so that IDs can change places without colliding.
  moID temp = 0x7F000000;
  for (Plan& p : plans)
    if (p.t->id > 0 && p.e->GetID() != (moID)p.t->id) p.e->SetID(temp++);
  for (Plan& p : plans) {
    if (p.t->id > 0 && p.e->GetID() >= 0x7F000000) {
      moID want = (moID)p.t->id;
      if (dtd->GetElementByID(want)) want = dtd->AssignTypeID();
      while (dtd->GetElementByID(want)) want = dtd->AssignTypeID();
      p.e->SetID(want);
    }
    p.e->SetClass((int)p.t->cls);
    p.e->SetFlags((unsigned)p.t->flags);
    ApplyAttributeTypes(p.e, *p.t);
    if (m_bFullLoad && !p.t->children.empty()) {
      // A load takes the block's child types as the element's permitted children, in order: also
      // a child type named twice (a structure grown from a file whose children alternate) and
      // what the declarations cannot carry (the section element's children besides the entry).
      std::vector<zcChildRelation> relations;
      for (TypeInfo::C& ci : p.t->children)
        if (zcElement* ce = dtd->FindElementByName(ci.name.c_str())) {
          zcChildRelation r;
          r.pElement = ce;
          r.eConstraint = ci.occ >= 0 && ci.occ < CHILD_MAXIMUM ? (zeChildRelationConstraint)ci.occ : CHILD_ZEROORMORE;
          r.nFlags = (int)ci.flags;
          relations.push_back(r);
        }
      while (p.e->GetNumChildren()) p.e->RemoveChildElement(p.e->GetNumChildren() - 1);
      for (const zcChildRelation& r : relations) p.e->AddChildElementAt((int)p.e->GetNumChildren(), r);
    } else {
      for (TypeInfo::C& ci : p.t->children) {
        int idx = p.e->GetChildIndexByName(ci.name.c_str());
        if (idx < 0) continue;
        if (ci.occ >= 0 && ci.occ < CHILD_MAXIMUM) p.e->SetChildRelationship((unsigned)idx, (zeChildRelationConstraint)ci.occ);
        p.e->SetChildFlags((unsigned)idx, (int)ci.flags);
      }
    }
  }
  // Element types in the order the file lists them.
  for (size_t i = 0; i < plans.size() && i < dtd->GetNumElements(); ++i) {
    for (unsigned k = (unsigned)i; k < dtd->GetNumElements(); ++k)
      if (dtd->GetElement(k) == plans[i].e) {
        if (k != i) dtd->SwopElements((int)i, (int)k);
        break;
      }
  }
  dtd->CalculateNextTypeID();
  m_aTypeInfos.clear();
}

void zcNativeXMLReader::ApplyAttributeTypes(zcElement* e, const TypeInfo& t) {
  zcDTD* dtd = DTD();
  // A list with IDs is the element's whole list, as the writer gives it: the attributes are
  // those it names, with its IDs, in its order. Before any node exists, an attribute that only
  // the empty structure brought (the file's document renamed or deleted it) takes the name the
  // list gives its ID, or goes.
  const bool identities = !m_pDoc->GetDictionary() &&
                          std::any_of(t.attrs.begin(), t.attrs.end(), [](const TypeInfo::A& a) { return a.id > 0; });
  auto listed = [&](const wchar_t* name) {
    return std::any_of(t.attrs.begin(), t.attrs.end(), [&](const TypeInfo::A& a) { return a.name == name; });
  };
  if (identities) {
    for (unsigned i = e->GetNumAttributes(); i-- > 0;) {
      zcAttribute* at = e->GetAttribute(i);
      if (!m_setStartAttributes.count(at) || listed(at->GetName())) continue;
      auto renamed = std::find_if(t.attrs.begin(), t.attrs.end(), [&](const TypeInfo::A& a) {
        return a.id > 0 && (moID)a.id == at->GetID() && !e->FindAttributeByName(a.name.c_str());
      });
      if (renamed != t.attrs.end()) {
        at->SetName(renamed->name.c_str());
        continue;
      }
      m_setStartAttributes.erase(at);
      std::erase_if(m_aPendingListRefs, [&](const auto& r) { return r.first == at; });
      if (m_pCurrentAttrStyle && m_pCurrentAttrStyle->pAttribute == at) m_pCurrentAttrStyle = nullptr;
      for (unsigned s = 0; s < m_pDoc->GetNumStyleSets(); ++s) {
        if (zcOrder* o = m_pDoc->GetOrderByIndex(s)) o->RemoveAttributeCompletely(at);
        m_pDoc->GetStyleSet(s)->RemoveAttributeCompletely(at);
      }
      e->DeleteAttribute(at);
    }
  }
  // Two passes so that IDs can change places without colliding.
  moID temp = 0x7F000000;
  std::vector<std::pair<zcAttribute*, const TypeInfo::A*>> attrs;
  for (const TypeInfo::A& ai : t.attrs)
    if (zcAttribute* at = e->FindAttributeByName(ai.name.c_str())) attrs.push_back({at, &ai});
  for (auto& [at, ai] : attrs)
    if (ai->id > 0 && at->GetID() != (moID)ai->id) at->SetID(temp++);
  for (auto& [at, ai] : attrs) {
    if (ai->id > 0 && at->GetID() >= 0x7F000000) {
      moID want = (moID)ai->id;
      while (e->FindAttributeByID(want)) want = dtd->AssignTypeID();
      at->SetID(want);
    }
    at->SetFlags((unsigned)ai->flags);
  }
  if (!identities) return;
  // Node records of the native file follow the element's attribute order.
  int pos = 0;
  for (auto& [at, ai] : attrs) {
    int k = at->GetAttributeIndex();
    if (k < pos) continue;  // named twice
    for (; k > pos; --k) e->SwopAttributes(k - 1, k);
    ++pos;
  }
}

void zcNativeXMLReader::ResolveDocSpecials() {
  if (!m_aTypeInfos.empty()) return;
  zcDTD* dtd = DTD();
  for (const DocSpecialDef& d : m_aDocSpecials) {
    zcElement* e = dtd->FindElementByName(d.sElement.c_str());
    zcAttribute* at = e && !d.sAttribute.empty() ? e->FindAttributeByName(d.sAttribute.c_str()) : nullptr;
    if (!e || (!d.sAttribute.empty() && !at)) {
      Err(L"Warning: Special type element with missing attributes");
      continue;
    }
    if (zcSpecialType* st = m_pDoc->FindSpecial((zeSpecialType)d.nType, true)) {
      zcAttributeDesc desc(e->GetID(), at ? at->GetID() : 0);
      if (!zHasDesc(st->aDesc, desc.elemID, desc.attrID)) st->aDesc.push_back(desc);
    }
  }
  m_aDocSpecials.clear();
}

}  // namespace zdxml
