// Cross-references inside a references node: by node IDs (reflemma, refsense) or by lemma text,
// homonym number and sense numbers (reftypegroup, reference). They are collected while reading
// and resolved when the whole file is read, when every target exists.
#include "quendle/model/dictionary.h"
#include "quendle/model/references.h"
#include "quendle/text/strings.h"
#include "quendle/xml/nativereader_internal.h"

namespace zdxml {

// Records references without looking up their targets, which may stand later in the file. The
// records go to the last RefList, that of the latest references node; a reftypegroup or reflemma
// opens a RefLemma there, and the reference or refsense elements after it add targets to it.
// endDocument later resolves them by ID or by text.
void zcNativeXMLReader::RefElement(const std::wstring& name, AttrSpan a) {
  auto get = [&](const wchar_t* k, std::wstring& v) { return FindAttr(a, k, v); };
  if (m_aReflist.empty()) return Err(L"Reference element '" + name + L"' outside a references node: skipped");
  RefList& rl = m_aReflist.back();
  std::wstring s1, s2;
  if (name == L"reftypegroup") {
    if (!get(L"reftype", s1)) return Err(L"reftypegroup without a 'reftype' attribute: skipped");
    RefLemma r;
    r.sType = s1;
    rl.lemmalist.push_back(r);
  } else if (name == L"reference") {
    if (!get(L"target", s1)) return Err(L"reference without a 'target' attribute: skipped");
    if (rl.lemmalist.empty()) return Err(L"reference with no reftypegroup before it: skipped");
    RefTarget t;
    t.sTarget = s1;
    // Without a homonym attribute the number stays -1, which ResolveByText takes as any homonym.
    if (get(L"homonym", s2)) t.nHomonym = zStringToLong(s2);
    get(L"senses", t.sSenses);
    // The language is stored with the target because the current one may have changed by the time
    // the reference is resolved.
    t.pLanguage = m_pCurrentlanguage;
    rl.lemmalist.back().aTargets.push_back(t);
  } else if (name == L"reflemma") {
    if (!get(L"lemmaid", s1) || !get(L"type", s2)) return Err(L"reflemma without 'lemmaid' or 'type': skipped");
    RefLemma r;
    r.nLemmaID = zStringToLong(s1);
    r.sType = s2;
    rl.lemmalist.push_back(r);
  } else if (name == L"refsense") {
    if (!get(L"senseid", s1)) return Err(L"refsense without a 'senseid' attribute: skipped");
    if (rl.lemmalist.empty()) return Err(L"refsense with no reflemma before it: skipped");
    RefTarget t;
    t.nSenseID = zStringToLong(s1);
    rl.lemmalist.back().aTargets.push_back(t);
  }
}

void zcNativeXMLReader::ResolveByID(zcReferences* refs, RefLemma& r) {
  moID type = (moID)zStringToLong(r.sType);
  auto map = [&](long id) -> moID {
    return m_IDMap.Get(id);
  };
  // The map turns the file's ID into the document's, which may differ; 0 means the ID was not
  // read.
  moID eid = map(r.nLemmaID);
  zcNode* target = eid ? m_pDoc->FindNodeByID(eid) : nullptr;
  if (!target || !target->IsKindOfClass(NODE_ENTRY)) {
    Err(L"Unable to create cross reference to lemma #" + std::to_wstring(eid) + L" , as no such lemma exists.");
    return;
  }
  // The entry reference is added before its senses are checked, so it stands even when none of
  // them resolves.
  refs->AddRefEntry(eid, type);
  for (RefTarget& t : r.aTargets) {
    moID sid = map(t.nSenseID);
    zcNode* s = sid ? m_pDoc->FindNodeByID(sid) : nullptr;
    // A sense that exists under another entry counts as missing.
    if (s && !s->IsDescendantOf(target)) s = nullptr;
    if (!s) {
      Err(L"Unable to create cross-reference to sense Id #" + std::to_wstring(sid) + L" of entry #" +
          std::to_wstring(eid) + L", as no such sense exists under this entry.");
    } else if (!(s->GetClassType() == NODE_SENSE || s->GetElementTypeID() == ELEMID_SENSE)) {
      Err(L"Unable to create cross-reference to sense #" + std::to_wstring(sid) + L" of entry #" + std::to_wstring(eid) +
          L", The entry has a child of this ID, but it is not of type 'sense'.");
    } else refs->AddRefSense(eid, sid, type);
  }
}

void zcNativeXMLReader::ResolveByText(zcReferences* refs, RefLemma& r) {
  zcDTD* dtd = DTD();
  int type = -1;
  // The type is given as label text, so the label sets are searched in order and the first match
  // supplies the type ID.
  for (int s = 0; s < dtd->GetNumRefLabelSets() && type < 0; ++s) {
    zcRefLabelSet* ls = dtd->GetRefLabelSet(s);
    for (int k = 0; k < ls->GetNumLabels(); ++k)
      if (r.sType == ls->GetLabelByIndexS(k)) {
        type = ls->GetID(k);
        break;
      }
  }
  if (type < 0) {
    Err(L"Unable to create cross reference invalid type provided [" + r.sType + L"]");
    return;
  }
  for (RefTarget& t : r.aTargets) {
    if (!t.pLanguage) continue;
    std::vector<zcEntry*> found;
    t.pLanguage->FindEntries(t.sTarget.c_str(), found);
    zcEntry* target = nullptr;
    // Takes the first entry found that has the wanted homonym number, or simply the first when
    // none was given.
    for (zcEntry* e : found)
      if (t.nHomonym < 0 || e->GetAttributeIByID(ATTRID_ENTRY_HOMNUM) == t.nHomonym) {
        target = e;
        break;
      }
    if (!target) {
      if (t.nHomonym >= 0)
        Err(L"Unable to create cross reference to lemma #" + t.sTarget + L" with homonym number #" +
            std::to_wstring(t.nHomonym) + L" , as no such lemma exists.");
      else Err(L"Unable to create cross reference to lemma #" + t.sTarget + L" , as no such lemma exists.");
      continue;
    }
    refs->AddRefEntry(target->GetID(), (moID)type);
    if (t.sSenses.empty()) continue;
    // Senses are numbers or ranges separated by commas: "1,3-5" gives 1 to 1, then 3 to 5. An item
    // with other characters is reported but still read.
    for (std::wstring item : zcStrTok::StrTokFast(t.sSenses, L",")) {
      if (item.find_first_not_of(L" :0123456789-") != std::wstring::npos)
        Err(L"Possibly unhandled sensereference string (" + item +
            L"). You should ideally try use node IDs to resolve sensereferences more reliably on import.");
      // Only what follows a colon counts, so "2:4" means sense 4. The search starts at the second
      // character, so a leading colon is not taken as the separator.
      size_t colon = item.find(L':', 1);
      if (colon != std::wstring::npos) item = item.substr(colon + 1);
      long a, b;
      size_t dash = item.find(L'-');
      if (dash != std::wstring::npos) {
        a = zStringToLong(item.substr(0, dash));
        b = zStringToLong(item.substr(dash + 1));
      } else a = b = zStringToLong(item);
      // Puts the range in order and bounds it: "0" becomes 1, "5-3" becomes 5 alone, and "1-99999"
      // stops at 10001, which limits the loop and its messages.
      if (a < 1) a = 1;
      if (b < a) b = a;
      if (b - a > 10000) b = a + 10000;
      zcNode* first = target->GetNthDescendantOfElementType(ELEMID_SENSE, 0);
      if (!first) {
        Err(L"Unable to create cross reference to sense range " + std::to_wstring(a) + L"-" + std::to_wstring(b) +
            L" of entry id " + std::to_wstring(target->GetID()) + L". No such sense exists...");
        continue;
      }
      // Senses are counted among the children of the first sense's parent, so senses nested inside
      // another sense have no number here. File numbers start at 1 and the child index at 0, hence
      // k - 1.
      zcNode* sp = first->GetParent();
      for (long k = a; k <= b; ++k) {
        zcNode* s = sp->GetNthChildOfElementType(ELEMID_SENSE, (int)k - 1);
        if (!s) {
          Err(L"Unable to create cross reference to sense number #" + std::to_wstring(k) + L" of entry id " +
              std::to_wstring(target->GetID()) + L". No such sense exists...");
          continue;
        }
        refs->AddRefSense(target->GetID(), s->GetID(), (moID)type);
      }
    }
  }
}

void zcNativeXMLReader::endDocument() {
  // Text still being gathered is put in place before any reference is resolved.
  FlushText();
  for (RefList& rl : m_aReflist)
    for (RefLemma& r : rl.lemmalist) {
      // A lemma ID of -1, the default that reftypegroup leaves, marks a reference by text;
      // reflemma sets the ID.
      if (r.nLemmaID == -1) ResolveByText(rl.pNode, r);
      else ResolveByID(rl.pNode, r);
    }
  m_aReflist.clear();
}

}  // namespace zdxml
