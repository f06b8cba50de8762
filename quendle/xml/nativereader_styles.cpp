// Style sets: a styleset element replaces the default set on its first occurrence; inside it the
// order of each element's children and attributes, the element and attribute styles and their
// automatic numbering.
#include <cwchar>

#include "quendle/model/styles.h"
#include "quendle/text/strings.h"
#include "quendle/xml/nativereader_internal.h"
#include "quendle/xml/xmlshared.h"

namespace zdxml {

// Builds the document's style sets from styleset elements and the order and style elements inside
// them. The reader's m_pCurrent pointers carry the context from one element to the next, so a
// parent has to arrive before what it holds, and an element whose context is missing is reported
// and dropped. A named set is created, added to the document and made current, and the pointers
// into the previous set are cleared. The default set goes only when a named one arrives; a
// nameless styleset leaves it alone and clears the current set, so order and style elements are
// refused until a named set comes.
void zcNativeXMLReader::StyleSetElement(AttrSpan a) {
  std::wstring sn;
  bool has = false;
  for (auto& [k, v] : a)
    if (k == L"name") sn = v, has = true;
  if (!has) {
    Err(L"styleset with invalid name attribute : not added");
    m_pCurrentStyles = nullptr;
    return;
  }
  if (!m_bDefaultStyleSetDropped && m_pDoc->GetNumStyleSets() > 0) m_pDoc->DeleteStyleSet(0);
  m_bDefaultStyleSetDropped = true;
  m_pCurrentStyles = new zcStyles(sn.c_str());
  m_pDoc->AddStyleSet(m_pCurrentStyles);
  m_pCurrentOrder = nullptr;
  m_pCurrentOrderElement = nullptr;
  m_pCurrentAttrStyle = nullptr;
}

// Handles one element per call, chosen by name. Each branch checks its context and its required
// attributes before it changes the set, and a failed check logs a message and returns. A name that
// matches no branch is ignored without a message.
void zcNativeXMLReader::StyleElement(const std::wstring& name, AttrSpan a) {
  zcDTD* dtd = DTD();
  auto get = [&](const wchar_t* k, std::wstring& v) { return FindAttr(a, k, v); };
  if (name == L"order") {
    if (!m_pCurrentStyles) return Err(L"order with no valid styleset to be added too: ignored");
    m_pCurrentOrder = m_pCurrentStyles->GetOrder();
  } else if (name == L"order_element") {
    if (!m_pCurrentOrder) return Err(L"order_element with no valid order: ignored");
    std::wstring en;
    if (!get(L"elementname", en)) return Err(L"Order element with no name - ignored");
    m_pCurrentOrderElement = dtd->FindElementByName(en.c_str());
    if (!m_pCurrentOrderElement) {
      // An unknown element type here stops the whole read, not just this item: m_bAbandoned is set
      // as well as the message logged.
      Err(L"could not find order element for :  '" + en + L"' - no further parsing will be done");
      m_bAbandoned = true;
      return;
    }
    m_pCurrentOrder->EnsureOrderElement(m_pCurrentOrderElement);
  } else if (name == L"order_item") {
    if (!m_pCurrentOrderElement || !m_pCurrentStyles) return Err(L"order_item with no valid order element: ignored");
    std::wstring t, n, v;
    if (!get(L"type", t)) return Err(L"order_item with no valid type attribute: not added");
    if (!get(L"name", n)) return Err(L"order_item with no valid name attribute: not added");
    if (!get(L"visible", v)) return Err(L"order_item with no valid visible attribute: not added");
    bool vis = ParseXMLBool(v);
    zcOrder* order = m_pCurrentStyles->GetOrder();
    if (t == L"element") {
      // Called without an instance, this adds the element type and the child relation when they
      // are missing and otherwise returns the existing type. An order may therefore name a child
      // that the declarations lack. An empty name gives null, and nothing is ordered.
      zcElement* c = AddElementFromInstance(n, m_pCurrentOrderElement, nullptr, CHILD_ZEROORMORE);
      if (c) order->AddElementOrderChild(m_pCurrentOrderElement, c, vis);
    } else if (t == L"attribute") {
      zcAttribute* at = CreateAttribute(m_pCurrentOrderElement, n, ATTRDEF_IMPLIED, ATTR_CDATA);
      // CreateAttribute has already logged the refused name.
      if (!at) return;
      // The attribute leaves the order before it is added again, so the place and visibility given
      // here replace any it had.
      order->RemoveAttributeCompletely(at);
      order->AddElementOrderAttribute(m_pCurrentOrderElement, at, vis);
    } else if (t == L"pcdata") {
      // An order that places text implies that the element may hold text, so the type is opened
      // for it first.
      m_pCurrentOrderElement->SetAllowPCDATA(true);
      order->AddElementOrderPCDATA(m_pCurrentOrderElement, vis);
    } else Err(L"orderitem with invalid type '" + t + L"', not added.");
  } else if (name == L"style") {
    if (!m_pCurrentStyles) return Err(L"style with no valid styleset to be added to: not added");
    // The first three attributes are found by position, not by name, because they select the style
    // object that the rest fill in. The writer must keep the order type, elementname,
    // attributename.
    if (a.size() < 1 || a[0].first != L"type") return Err(L"the 'type' attribute must appear first: not added");
    const std::wstring& type = a[0].second;
    if (type != L"element" && type != L"attribute") return Err(L"Style with invalid type '" + type + L"', not added.");
    if (a.size() < 2 || a[1].first != L"elementname") return Err(L"the 'elementname' attribute must appear second: not added");
    // Unlike order_item, a style never creates a type: its element and attribute must exist
    // already.
    zcElement* e = dtd->FindElementByName(a[1].second.c_str());
    if (!e) return Err(L"style with invalid 'elementname': not added");
    // Required for element styles too, where its value is not used; the writer gives it as an
    // empty string.
    if (a.size() < 3 || a[2].first != L"attributename") return Err(L"the 'attributename' attribute must appear third: not added");
    zcStyle* st = nullptr;
    if (type == L"element") {
      st = m_pCurrentStyles->FindElementStyle(e);
      // A second style element for the same target finds the existing style and changes it instead
      // of adding another.
      if (!st) st = m_pCurrentStyles->AddStyle(new zcStyleElement(e));
    } else {
      zcAttribute* at = e->FindAttributeByName(a[2].second.c_str());
      if (!at) return Err(L"style with invalid 'attributename': not added");
      zcStyleAttribute* sa = m_pCurrentStyles->FindAttributeStyle(e, at);
      if (!sa) {
        sa = static_cast<zcStyleAttribute*>(m_pCurrentStyles->AddStyle(new zcStyleAttribute(e, at)));
        m_pCurrentAttrStyle = sa;
      }
      st = sa;
    }
    // The remaining attributes are applied in file order, so where two of them set the same
    // property the later one wins. Unknown names are skipped silently.
    for (size_t i = 3; i < a.size(); ++i) {
      const std::wstring& k = a[i].first;
      const std::wstring& v = a[i].second;
      // Both numeric forms are made for each value and only the branch that needs one uses it.
      // Text such as a font name gives 0 in f, which does no harm because that branch reads v.
      float f = (float)std::wcstod(v.c_str(), nullptr);
      int n = (int)zStringToLong(v);
      if (k == L"style") {
        // Undoes the EscapeStyleText that the writer applies to the CSV string.
        if (!st->SetStyleFromCSVString(zdxml::UnescapeStyleText(v))) Err(L"Style with an unreadable 'style' value: " + v);
      } else if (k == L"luaModifier") st->m_sLuaModifier = zdxml::UnescapeStyleText(v);
      else if (k == L"font") st->sFont = v;
      else if (k == L"fontsize") st->fSize = f;
      else if (k == L"bold") st->nB = n;
      else if (k == L"italic") st->nI = n;
      else if (k == L"underline") st->nU = n;
      else if (k == L"superscript") st->nSup = n;
      else if (k == L"subscript") st->nSub = n;
      else if (k == L"smallcaps") st->nSC = n;
      else if (k == L"caps") st->nC = n;
      else if (k == L"colourf") st->SetColourF(v.c_str());
      else if (k == L"colourb") st->SetColourB(v.c_str());
      else if (k == L"beforei") st->sBeforeI = v;
      else if (k == L"afteri") st->sAfterI = v;
      else if (k == L"beforeo") st->sBeforeO = v;
      else if (k == L"aftero") st->sAfterO = v;
      else if (k == L"beforeg") st->sBeforeG = v;
      else if (k == L"afterg") st->sAfterG = v;
      else if (k == L"between") st->sBetween = v;
      else if (k == L"paragraph") st->bParagraph = n != 0;
      else if (k == L"indent") st->fIndentNested = f;
      else if (k == L"firstline") st->fIndent = f;
      else if (k == L"beforet") st->fIndentL = f;
      else if (k == L"aftert") st->fIndentR = f;
      else if (k == L"abovep") st->fSpaceA = f;
      else if (k == L"belowp") st->fSpaceB = f;
    }
  } else if (name == L"style_autonumber") {
    std::wstring t, al, br, de;
    // All four attributes are required; one missing drops the numbering rule instead of filling in
    // a default.
    if (!get(L"type", t)) return Err(L"style_autonumber with invalid type attribute: not added");
    if (!get(L"always", al)) return Err(L"style_autonumber with invalid always attribute : not added");
    if (!get(L"breadth", br)) return Err(L"style_autonumber with invalid breadth attribute : not added");
    if (!get(L"depth", de)) return Err(L"style_autonumber with invalid depth attribute: not added");
    if (!m_pCurrentAttrStyle) return Err(L"style_autonumber with no attribute style before it: not added");
    zcAutoNumber n;
    n.eStyle = (int)zStringToLong(t);
    n.bAlways = ParseXMLBool(al);
    n.bBreadth = ParseXMLBool(br);
    n.bDepth = ParseXMLBool(de);
    m_pCurrentAttrStyle->aAutoNumber.push_back(n);
  }
}

}  // namespace zdxml
