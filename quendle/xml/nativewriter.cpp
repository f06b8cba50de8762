// Writer of the native XML vocabulary: declarations with ATTDATA comments, the dtd block, style
// sets, optional accounts and sort methods, then the dictionary with its entries.
#include <cstdio>

#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/guid.h"
#include "quendle/text/hex.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "quendle/xml/xmlshared.h"

namespace {

using zdxml::Esc;

const wchar_t* DataTypeWord(zeType t) {
  switch (t) {
    case ATTR_NDATA: return L"NDATA";
    case ATTR_LIST: return L"LDATA";
    case ATTR_LISTN: return L"LNDATA";
    case ATTR_LISTNS: return L"LNSDATA";
    case ATTR_LUASCRIPT: return L"LUASCRIPTDATA";
    default: return L"CDATA";
  }
}

class Writer {
public:
  Writer(zcDocument* doc, const zsNativeXMLWriteOptions& o) : doc(doc), dtd(doc->GetDTD()), opt(o) {}

  void Run() {
    out.reserve(1 << 16);
    out += L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (opt.xml.bXSLStylesheet)
      out += L"<?xml-stylesheet type=\"text/xsl\" href=\"" + Esc(opt.sStyleSheet, true) + L"\"?>\n";
    if (GenericStructure()) out += std::wstring(L"<!-- ") + zdxml::kGenericStructureMark + L" -->\n";
    Declarations();
    // Tabs and line breaks in texts are content; the reader drops them unless told so.
    out += L"<zedralexicon xml:space=\"preserve\">\n";
    DTDBlock();
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) StyleSet(doc->GetStyleSet(i));
    if (opt.bUsersAndSorting) Blocks();
    if (opt.bEntries && doc->GetDictionary()) Dictionary(doc->GetDictionary());
    out += L"</zedralexicon>\n";
  }

  std::wstring out;

private:
  zcDocument* doc;
  zcDTD* dtd;
  zsNativeXMLWriteOptions opt;
  std::vector<zcReferences*> referrers;

  // A dictionary type and no section type: the structure of a document read from any XML file.
  bool GenericStructure() const {
    return dtd->GetElementByID(ELEMID_DICTIONARY) && !dtd->GetElementByID(ELEMID_SECTION);
  }

  // The dictionary is written and holds nodes other than sections (text, or the elements of a
  // document read from any XML file).
  bool DictionaryHoldsNodes() const {
    zcDictionary* d = doc->GetDictionary();
    return opt.bEntries && d && d->GetNumSections() != d->GetNumChildren();
  }

  std::wstring ElemName(moID id) {
    zcElement* e = dtd->GetElementByID(id);
    return e ? e->GetName() : L"";
  }

  // ---- declarations
  void Declarations() {
    std::wstring dict = ElemName(ELEMID_DICTIONARY);
    out += L"<!DOCTYPE zedralexicon [\n";
    out += L"<!ELEMENT zedralexicon (dtd?,styleset*,users?,sortmethods?," + dict + L")>\n";
    out += L"<!ATTLIST zedralexicon xml:space (default|preserve) #IMPLIED>\n";
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) ElementDecl(dtd->GetElement(i));
    if (!GenericStructure()) ReferenceDecls();
    for (unsigned i = 0; i < dtd->GetNumEntities(); ++i) {
      zcEntity* en = dtd->GetEntity(i);
      std::wstring name = en->GetEntity();
      if (zdxml::IsPredefinedEntityName(name)) {
        const std::string value = zToUTF8(en->GetValue());
        out += std::wstring(L"<!-- ") + zdxml::kPredefinedEntityMark + L" " + name + L" " +
               zBinToHexUW(value.data(), value.size()) + L" -->\n";
        continue;
      }
      if (!zIsXMLName(name)) continue;
      out += L"<!ENTITY " + name + L" \"" + zdxml::EscEntityValue(en->GetValue()) + L"\">\n";
    }
    out += L"]>\n";
    out += opt.xml.bListAttributesAsText ? L"<!-- ExportListValuesByText: ON -->\n"
                                         : L"<!-- ExportListValuesByText: OFF -->\n";
    if (DictionaryHoldsNodes()) out += std::wstring(L"<!-- ") + zdxml::kDictionaryNodesMark + L" -->\n";
    if (opt.xml.bUseHiddenCharactersForPCDATA)
      out += L"<!-- UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON -->\n";
  }

  void ElementDecl(zcElement* e) {
    std::wstring name = e->GetName();
    if (!zIsXMLName(name)) return;
    std::wstring model;
    // Without a section or entry type, the dictionary and section types take the models of their
    // child relations.
    if (e->GetID() == ELEMID_DICTIONARY && dtd->GetElementByID(ELEMID_SECTION)) {
      model = L"(" + ElemName(ELEMID_SECTION) + L")+";
    } else if (e->GetID() == ELEMID_SECTION && dtd->GetElementByID(ELEMID_ENTRY)) {
      model = L"(" + ElemName(ELEMID_ENTRY) + L")*";
    } else if (e->GetClass() == NODE_REFERENCES || e->GetID() == ELEMID_REFERENCES) {
      model = L"(reftypegroup*,reflemma*)";
    } else if (e->AllowsPCDATA()) {
      model = L"(#PCDATA";
      for (unsigned c = 0; c < e->GetNumChildren(); ++c)
        if (zcElement* ch = e->GetChildElement(c)) model += std::wstring(L"|") + ch->GetName();
      model += e->GetNumChildren() ? L")*" : L")";
    } else if (e->GetNumChildren()) {
      model = L"(";
      for (unsigned c = 0; c < e->GetNumChildren(); ++c) {
        zcChildRelation rel = e->GetChild(c);
        if (!rel.pElement) continue;
        if (model.size() > 1) model += L",";
        model += rel.pElement->GetName();
        static const wchar_t* const suffix[] = {L"", L"*", L"+", L"?"};
        if (rel.eConstraint >= 0 && rel.eConstraint < 4) model += suffix[rel.eConstraint];
      }
      model += L")";
      if (model == L"()") model = L"EMPTY";
    } else {
      model = L"EMPTY";
    }
    out += L"<!ELEMENT " + name + L" " + model + L">\n";
    for (unsigned a = 0; a < e->GetNumAttributes(); ++a) {
      zcAttribute* at = e->GetAttribute(a);
      std::wstring an = zdxml::AttrXMLName(at->GetName());
      std::wstring list = at->GetList() ? at->GetList()->GetName() : L"NONE";
      if (list.empty()) list = L"NONE";
      if (list.find(L',') != std::wstring::npos) list = L"&quot;" + list + L"&quot;";
      zdxml::MakeCommentSafe(list);
      int def = at->GetDefaultType();
      if (def < 0 || def >= ATTRDEF_MAX) def = ATTRDEF_IMPLIED;
      out += L"<!-- ATTDATA " + std::wstring(DataTypeWord(at->GetType())) + L"," + list + L"," +
             zdxml::kDefaultTypeWords[def] + L"," + (at->TestFlag(ATTRFLAG_RTL) ? L"rtl" : L"ltr") + L" -->\n";
      out += L"<!ATTLIST " + name + L" " + an + L" CDATA ";
      if (*at->GetDefault()) out += L"\"" + Esc(at->GetDefault(), true) + L"\">\n";
      else out += L"#IMPLIED>\n";
    }
    // The node IDs (no attribute of the structure is written as "id"; readers skip this one).
    // Declared also without IDs: the targets of references keep theirs.
    out += L"<!ATTLIST " + name + L" id CDATA #IMPLIED>\n";
  }

  // The vocabulary inside references nodes: reflemma and refsense as written here, reftypegroup
  // and reference as imported files carry them. Readers skip these declarations; a name that an
  // element of the structure has is declared by that element alone.
  void ReferenceDecls() {
    static const wchar_t* const kDecls[][2] = {
        {L"reftypegroup", L"<!ELEMENT reftypegroup (reference*)>\n<!ATTLIST reftypegroup reftype CDATA #REQUIRED>\n"},
        {L"reference", L"<!ELEMENT reference EMPTY>\n<!ATTLIST reference target CDATA #REQUIRED homonym CDATA #IMPLIED "
                       L"senses CDATA #IMPLIED>\n"},
        {L"reflemma", L"<!ELEMENT reflemma (refsense*)>\n<!ATTLIST reflemma lemmaid CDATA #REQUIRED type CDATA #REQUIRED>\n"},
        {L"refsense", L"<!ELEMENT refsense EMPTY>\n<!ATTLIST refsense senseid CDATA #REQUIRED>\n"},
    };
    for (const auto& [name, decl] : kDecls)
      if (!dtd->FindElementByName(name)) out += decl;
  }

  // ---- dtd block
  void DTDBlock() {
    out += L"<dtd>\n";
    // Identity of every element and attribute type, so that IDs, classes and flags survive.
    out += L"<elementtypes>\n";
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
      zcElement* e = dtd->GetElement(i);
      if (!zIsXMLName(e->GetName())) continue;
      out += L"<elementtype name=\"" + Esc(e->GetName(), true) + L"\" id=\"" + std::to_wstring(e->GetID()) +
             L"\" class=\"" + std::to_wstring(e->GetClass()) + L"\" flags=\"" + std::to_wstring(e->GetFlags()) + L"\"";
      if (!e->GetNumAttributes() && !e->GetNumChildren()) {
        out += L"/>\n";
        continue;
      }
      out += L">";
      for (unsigned a = 0; a < e->GetNumAttributes(); ++a) {
        zcAttribute* at = e->GetAttribute(a);
        out += L"<attributetype name=\"" + Esc(at->GetName(), true) + L"\" id=\"" + std::to_wstring(at->GetID()) +
               L"\" flags=\"" + std::to_wstring(at->GetFlags()) + L"\"/>";
      }
      for (unsigned c = 0; c < e->GetNumChildren(); ++c) {
        zcChildRelation rel = e->GetChild(c);
        if (!rel.pElement) continue;
        out += L"<childtype name=\"" + Esc(rel.pElement->GetName(), true) + L"\" occurrence=\"" +
               std::to_wstring((int)rel.eConstraint) + L"\" flags=\"" + std::to_wstring(rel.nFlags) + L"\"/>";
      }
      out += L"</elementtype>\n";
    }
    out += L"</elementtypes>\n";

    out += L"<specialtypes>\n";
    if (zcDictionary* dict = doc->GetDictionary()) {
      for (int s = 0; s < dict->GetNumLanguages(); ++s) {
        zcLanguage* l = dict->GetLanguage(s);
        if (!l) continue;
        std::wstring sec = std::to_wstring(l->GetID());
        auto put = [&](int kind, const zcAttributeDesc& d) {
          zcElement* e = dtd->GetElementByID(d.elemID);
          if (!e) return;
          std::wstring an;
          if (kind != SPECIAL_SENSE && d.attrID == 0) {
            an = L"#PCDATA";  // the element's own text
          } else if (kind != SPECIAL_SENSE) {
            zcAttribute* a = e->FindAttributeByID(d.attrID);
            if (!a) return;
            an = a->GetName();
          }
          out += L"<special type=\"" + std::to_wstring(kind) + L"\" section=\"" + sec + L"\" attr=\"" +
                 Esc(an, true) + L"\" elem=\"" + Esc(e->GetName(), true) + L"\"/>\n";
        };
        for (auto& d : l->m_aTEDesc) put(SPECIAL_TE, d);
        if (l->m_FreqDesc.elemID) put(SPECIAL_FREQ, l->m_FreqDesc);
        for (auto& d : l->m_aSenseDesc) put(SPECIAL_SENSE, d);
        for (auto& d : l->m_aOutputLemmaSignDesc) put(SPECIAL_OUTPUTLEMMASIGN, d);
        for (auto& d : l->m_aNotesDesc) put(SPECIAL_NOTES, d);
      }
    }
    // Special types of the document itself (not tied to a section).
    for (const zcSpecialType& st : doc->m_aSpecial) {
      if (st.bInMemoryOnly) continue;
      for (const zcAttributeDesc& d : st.aDesc) {
        zcElement* e = dtd->GetElementByID(d.elemID);
        if (!e) continue;
        zcAttribute* a = d.attrID ? e->FindAttributeByID(d.attrID) : nullptr;
        out += L"<docspecial type=\"" + std::to_wstring((int)st.eID) + L"\" elem=\"" + Esc(e->GetName(), true) +
               L"\" attr=\"" + Esc(a ? a->GetName() : L"", true) + L"\"/>\n";
      }
    }
    out += L"</specialtypes>\n";

    for (unsigned i = 0; i < dtd->GetNumLists(); ++i) {
      zcAttrList* l = dtd->GetAttrList(i);
      out += L"<dtdlist id=\"" + std::to_wstring(l->GetID()) + L"\" name=\"" + Esc(l->GetName(), true) + L"\">";
      for (unsigned k = 0; k < l->GetNumItems(); ++k)
        out += L"<dtdlistitem id=\"" + std::to_wstring(l->GetItemID(k)) + L"\" name=\"" + Esc(l->GetItemText(k), true) +
               L"\"/>";
      for (unsigned s = 0; s < l->GetNumLabelSets(); ++s) {
        zcLabelSet* ls = l->GetLabelSet(s);
        out += L"<listlabelset name=\"" + Esc(ls->GetName(), true) + L"\">";
        for (unsigned k = 0; k < ls->GetNumLabels(); ++k)
          out += L"<listlabel listitemid=\"" + std::to_wstring(ls->GetLabelIDFromIndex((int)k)) + L"\" name=\"" +
                 Esc(ls->GetLabelByIndex((int)k), true) + L"\"/>";
        out += L"</listlabelset>";
      }
      out += L"</dtdlist>\n";
    }
    out += L"<xreftypes>";
    for (int i = 0; i < dtd->GetNumCrossRefTypes(); ++i) {
      zcRefType* t = dtd->GetCrossRefTypeByIndex((unsigned)i);
      out += L"<xreftype id=\"" + std::to_wstring(t->GetID()) + L"\" name=\"" + Esc(t->GetName(), true) + L"\"/>";
    }
    out += L"</xreftypes>\n";
    for (int i = 0; i < dtd->GetNumRefLabelSets(); ++i) {
      zcRefLabelSet* s = dtd->GetRefLabelSet(i);
      out += L"<xreflabelset name=\"" + Esc(s->GetName(), true) + L"\">";
      for (int k = 0; k < s->GetNumLabels(); ++k)
        out += L"<xreflabel xreftypeid=\"" + std::to_wstring(s->GetID(k)) + L"\" labels=\"" +
               Esc(s->GetLabelByIndexS(k), true) + L"\" labelp=\"" + Esc(s->GetLabelByIndexP(k), true) + L"\"/>";
      out += L"</xreflabelset>\n";
    }
    out += L"</dtd>\n";
  }

  // ---- style sets
  void StyleSet(zcStyles* set) {
    if (!set) return;
    out += L"<styleset name=\"" + Esc(set->GetName() ? set->GetName() : L"", true) + L"\">\n<order>";
    zcOrder* order = set->GetOrder();
    for (unsigned i = 0; order && i < order->GetNumElements(); ++i) {
      zcElementOrderItems* items = order->GetOrderElementByIndex(i);
      if (!items || !items->GetElement()) continue;
      out += L"<order_element elementname=\"" + Esc(items->GetElement()->GetName(), true) + L"\">";
      for (unsigned k = 0; k < items->GetNumOrderItems(); ++k) {
        zcOrderItem* it = items->GetOrderItem(k);
        std::wstring type, name;
        if (it->GetType() == ORDER_ELEMENT) {
          zcElement* c = static_cast<zcOrderElement*>(it)->GetElement();
          if (!c) continue;
          type = L"element";
          name = c->GetName();
        } else if (it->GetType() == ORDER_ATTRIBUTE) {
          zcAttribute* a = static_cast<zcOrderAttribute*>(it)->GetAttribute();
          if (!a) continue;
          type = L"attribute";
          name = a->GetName();
        } else {
          type = L"pcdata";
          name = L"#PCDATA";
        }
        out += L"<order_item type=\"" + type + L"\" name=\"" + Esc(name, true) + L"\" visible=\"" +
               (it->IsVisible() ? L"1" : L"0") + L"\"/>";
      }
      out += L"</order_element>";
    }
    out += L"</order>\n";
    for (unsigned i = 0; i < set->GetNumStyles(); ++i) {
      zcStyle* st = set->GetStyle(i);
      std::wstring csv = zdxml::EscapeStyleText(st->GetStyleAsCSVString());
      if (st->GetType() == STYLE_ELEMENT) {
        zcElement* e = static_cast<zcStyleElement*>(st)->pElement;
        if (!e) continue;
        out += L"<style type=\"element\" elementname=\"" + Esc(e->GetName(), true) +
               L"\" attributename=\"\" style=\"" + Esc(csv, true) + L"\"/>\n";
      } else {
        auto* sa = static_cast<zcStyleAttribute*>(st);
        if (!sa->pElement || !sa->pAttribute) continue;
        out += L"<style type=\"attribute\" elementname=\"" + Esc(sa->pElement->GetName(), true) +
               L"\" attributename=\"" + Esc(sa->pAttribute->GetName(), true) + L"\" style=\"" + Esc(csv, true) + L"\"";
        if (sa->aAutoNumber.empty()) {
          out += L"/>\n";
          continue;
        }
        out += L">";
        for (const zcAutoNumber& n : sa->aAutoNumber)
          out += L"<style_autonumber type=\"" + std::to_wstring(n.eStyle) + L"\" always=\"" + (n.bAlways ? L"1" : L"0") +
                 L"\" breadth=\"" + (n.bBreadth ? L"1" : L"0") + L"\" depth=\"" + (n.bDepth ? L"1" : L"0") + L"\"/>";
        out += L"</style>\n";
      }
    }
    out += L"</styleset>\n";
  }

  // ---- accounts and sort methods
  void Blocks() {
    if (zcUserManager* um = doc->GetUserManager()) {
      zcMemoryOutStream mem;
      if (um->SaveBlock_Users(mem)) {
        out += L"<users data=\"" + zBinToHexUW(mem.GetData(), mem.GetSize()) + L"\"/>\n";
      }
    }
    out += L"<sortmethods>";
    for (unsigned i = 0; i < doc->GetNumSortMethods(); ++i) {
      zcSortMethod* m = doc->GetSortMethod(i);
      out += L"<sortmethod guid=\"" + zGUIDToString2(m->GetID()) + L"\" name=\"" + Esc(m->GetName(), true) +
             L"\" cfg=\"" + zBinToHexUW(m->GetCfgData(), m->GetCfgSize()) + L"\"/>";
    }
    out += L"</sortmethods>\n";
  }

  // ---- dictionary and entries
  void Attributes(zcNode* n, bool skipLemmaSign = false) {
    zcElement* e = n->GetElement();
    if (!e) return;
    for (unsigned i = 0; i < n->GetNumAttributes(); ++i) {
      zcAttribute* a = e->GetAttribute(i);
      if (!a || a->GetDefaultType() == ATTRDEF_FIXED) continue;
      (void)skipLemmaSign;
      const std::wstring an = zdxml::AttrXMLName(a->GetName());
      const zcAttrValue* slot = n->GetValueSlot(i);
      if (slot && slot->Kind() == zcAttrValue::EMPTY) {
        // An unset value is written only where reading would otherwise give the default, or
        // when empty attributes are asked for (a number has no empty form: it stays out).
        if (*a->GetDefault() || (opt.xml.bExportEmptyAttributes && a->GetType() != ATTR_NDATA))
          out += L" " + an + L"=\"\"";
        continue;
      }
      std::wstring v;
      switch (a->GetType()) {
        case ATTR_NDATA: v = std::to_wstring(n->GetAttributeI(a)); break;
        case ATTR_LIST: {
          unsigned id = n->GetAttributeListID(a);
          if (id) v = ListValue(a, (int)id);
          break;
        }
        case ATTR_LISTN:
        case ATTR_LISTNS: {
          const std::vector<int>& ids = n->GetAttributeListN(a);
          for (size_t k = 0; k < ids.size(); ++k) {
            if (k) v += L"&amp;zedralex__list__seperator;";
            v += Esc(ListValue(a, ids[k]), true);
          }
          out += L" " + an + L"=\"" + v + L"\"";
          continue;
        }
        default: v = n->GetAttributeDeprecatedAsString(a); break;
      }
      if (v.empty() && !*a->GetDefault() && !opt.xml.bExportEmptyAttributes) continue;
      out += L" " + an + L"=\"" + Esc(v, true) + L"\"";
    }
  }

  // A list item by its text when list values go by text, else by its ID.
  std::wstring ListValue(const zcAttribute* a, int id) {
    if (opt.xml.bListAttributesAsText && a->GetList())
      if (const wchar_t* text = a->GetList()->GetTextFromID(id)) return text;
    return std::to_wstring(id);
  }

  // A reference as the reader resolves it by text: the type's singular label, the target's
  // headword and homonym number, and the referred senses by their numbers. False (the ID form
  // is written instead) when the type has no label or the target is not an entry.
  bool ReferenceByText(zcReferences* r, int i) {
    moID id = r->GetRefEntryID(i);
    zcNode* node = doc->FindNodeByID(id);
    if (!node || !node->IsKindOfClass(NODE_ENTRY) || dtd->GetNumRefLabelSets() < 1) return false;
    const wchar_t* label = dtd->GetRefLabelSet(0)->GetLabelS(r->GetRefType(i));
    if (!label || !*label) return false;
    auto* target = static_cast<zcEntry*>(node);
    out += L"<reftypegroup reftype=\"" + Esc(label, true) + L"\"><reference target=\"" +
           Esc(target->GetLemmaSignL(), true) + L"\"";
    if (target->HasHomNumAttribute()) out += L" homonym=\"" + std::to_wstring(target->GetHomNum()) + L"\"";
    std::wstring senses;
    zcNode* first = target->GetNthDescendantOfElementType(ELEMID_SENSE, 0);
    zcNode* parent = first ? first->GetParent() : nullptr;
    for (int k = 0; parent && k < r->GetNumRefSenses(id); ++k) {
      moID sid = r->GetRefSenseID(id, k);
      for (int n = 0; zcNode* s = parent->GetNthChildOfElementType(ELEMID_SENSE, n); ++n)
        if (s->GetID() == sid) {
          senses += (senses.empty() ? L"" : L",") + std::to_wstring(n + 1);
          break;
        }
    }
    if (!senses.empty()) out += L" senses=\"" + senses + L"\"";
    out += L"/></reftypegroup>";
    return true;
  }

  // Without IDs, an entry or sense that a reference names keeps its ID: the reference reaches
  // its target through it when the file is read.
  bool WritesID(zcNode* n) {
    if (!n->GetID()) return false;
    if (opt.bIDs) return true;
    if (!n->IsKindOfClass(NODE_ENTRY) && n->GetClassType() != NODE_SENSE && n->GetElementTypeID() != ELEMID_SENSE)
      return false;
    referrers.clear();
    doc->GetReferrers(n->GetID(), referrers);
    return !referrers.empty();
  }

  void Open(zcNode* n) {
    out += L"<" + std::wstring(n->GetElement()->GetName());
    if (WritesID(n)) out += L" id=\"" + std::to_wstring(n->GetID()) + L"\"";
    Attributes(n);
  }

  void Node(zcNode* n) {
    int cls = n->GetClassType();
    if (cls == NODE_CDATA) {
      out += static_cast<zcCDATA*>(n)->GenerateXML();
      return;
    }
    if (cls == NODE_TEXTNODE) {
      if (opt.xml.bUseHiddenCharactersForPCDATA) out += L"\u200B";
      out += Esc(static_cast<zcText*>(n)->GetText(), false);
      if (opt.xml.bUseHiddenCharactersForPCDATA) out += L"\u200B";
      return;
    }
    if (cls == NODE_ERROR) {
      // Text that did not parse is kept as typed, as escaped text.
      out += Esc(static_cast<zcErrorNode*>(n)->GetErrorText(), false);
      return;
    }
    if (!n->GetElement()) return;
    Open(n);
    if (!n->GetNumChildren() && cls != NODE_REFERENCES) {
      out += L"/>";
      return;
    }
    out += L">";
    if (cls == NODE_REFERENCES) {
      auto* r = static_cast<zcReferences*>(n);
      for (int i = 0; i < r->GetNumRefEntries(); ++i) {
        if (opt.xml.bCrossReferencesAsText && ReferenceByText(r, i)) continue;
        moID e = r->GetRefEntryID(i);
        out += L"<reflemma lemmaid=\"" + std::to_wstring(e) + L"\" type=\"" + std::to_wstring(r->GetRefType(i)) + L"\">";
        for (int k = 0; k < r->GetNumRefSenses(e); ++k)
          out += L"<refsense senseid=\"" + std::to_wstring(r->GetRefSenseID(e, k)) + L"\"/>";
        out += L"</reflemma>";
      }
    }
    for (zcNode* c : n->GetChildren()) Node(c);
    out += L"</" + std::wstring(n->GetElement()->GetName()) + L">";
  }

  void Dictionary(zcDictionary* d) {
    if (!d->GetElement()) return;
    // Between the children of a dictionary that holds other nodes, layout would be text.
    const wchar_t* layout = DictionaryHoldsNodes() ? L"" : L"\n";
    Open(d);
    out += L">";
    out += layout;
    for (zcNode* c : d->GetChildren()) {
      if (c->GetClassType() != NODE_SECTION) {
        Node(c);
        continue;
      }
      auto* l = static_cast<zcLanguage*>(c);
      if (!l->GetElement()) continue;
      Open(l);
      out += L">\n";
      for (int i = 0; i < l->GetNumEntries(); ++i) {
        zcEntry* e = l->GetEntry(i);
        if (!e || (!opt.bIncludeIncomplete && e->IsIncomplete())) continue;
        Node(e);
        out += L"\n";
      }
      out += L"</" + std::wstring(l->GetElement()->GetName()) + L">";
      out += layout;
    }
    out += L"</" + std::wstring(d->GetElement()->GetName()) + L">\n";
  }
};

}  // namespace

bool zWriteNativeXML(zcDocument* doc, std::string& out, const zsNativeXMLWriteOptions& options) {
  out.clear();
  if (!doc || !doc->GetDTD()) return false;
  try {
    Writer w(doc, options);
    w.Run();
    zToUTF8(w.out, out);
    return true;
  } catch (...) {
    out.clear();
    return false;
  }
}

int Export_XML(zcDocument* doc, const SExportOptions& options, void* extra) {
  if (!doc || !extra) return -1;
  const std::wstring* target = zExportTargetPath(extra);
  if (!target) return -1;
  const std::wstring& path = *target;
  zsNativeXMLWriteOptions o;
  o.bIDs = !options.bNoIdExport;
  o.bIncludeIncomplete = options.bIncludeIncomplete;
  if (const zsXMLExportOptions* xml = zExportRecord<zsXMLExportOptions>(extra)) o.xml = *xml;
  if (o.xml.bXSLStylesheet) o.sStyleSheet = zFilenameGetNameWithoutExt(path) + L".xsl";
  std::string text;
  zcDocumentReadLock lock(doc);
  if (!zWriteNativeXML(doc, text, o)) return -1;
  return zWriteFileAtomic(path, text) ? 0 : -1;
}
