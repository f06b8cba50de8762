// Writer of the native XML vocabulary: declarations with ATTDATA comments, the dtd block, style
// sets, optional accounts and sort methods, then the dictionary with its entries. The text is
// written as UTF-8 straight into its target (a string, or a block that goes to a stream whenever
// it fills), escaped as it goes.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/escape.h"
#include "quendle/text/guid.h"
#include "quendle/text/hex.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "quendle/xml/xmlshared.h"

namespace {

// Serialises a document as XML in one pass: Writer walks the structure, then the node tree, and
// its W calls append UTF-8 to an Out, which keeps the text in a string or hands it to a stream
// block by block. The parts follow the order declared for the root element, with the structure
// ahead of the entries that depend on it. A failed stream ends the walk by throwing WriteFailed,
// which the zWriteNativeXML functions turn into false. Type names are cached for one run, so the
// structure must not change meanwhile; Export_XML holds a read lock for that time.
const char* DataTypeWord(zeType t) {
  switch (t) {
    case ATTR_NDATA: return "NDATA";
    case ATTR_LIST: return "LDATA";
    case ATTR_LISTN: return "LNDATA";
    case ATTR_LISTNS: return "LNSDATA";
    case ATTR_LUASCRIPT: return "LUASCRIPTDATA";
    default: return "CDATA";
  }
}

// Text escaped for an attribute value (attr) or element content, wide or UTF-8.
struct Escaped {
  // A view, not a copy: the text must live until Put has run. A temporary string passed to Esc
  // inside a W call is fine, since it lasts to the end of that full expression.
  std::wstring_view text;
  bool attr;
};
struct Escaped8 {
  std::string_view text;
  bool attr;
};
Escaped Esc(std::wstring_view text, bool attr) { return {text, attr}; }
// A null pointer counts as empty text, so callers can pass optional names straight through.
Escaped Esc(const wchar_t* text, bool attr) { return {text ? std::wstring_view(text) : std::wstring_view(), attr}; }
Escaped8 Esc8(std::string_view text, bool attr) { return {text, attr}; }

// Thrown inside the writer when its stream failed; the entry points catch it.
struct WriteFailed {};

// The UTF-8 output: a string that takes everything, or a block that goes to a stream whenever it
// holds kBlock bytes.
class Out {
public:
  static constexpr size_t kBlock = 256 * 1024;
  explicit Out(std::string& target) : buf(target) {}
  // The block is checked only between pieces of output and may overshoot kBlock. The reserve of
  // 262144 + 65536 = 327680 bytes lets it do so by 64 KiB before it has to grow.
  Out(std::string& block, zcOutStream& stream) : buf(block), m_pStream(&stream) { buf.reserve(kBlock + kBlock / 4); }

  void Put(const char* ascii) { buf.append(ascii); }
  void Put(std::string_view utf8) { buf.append(utf8); }
  void Put(const std::string& utf8) { buf.append(utf8); }
  void Put(const wchar_t* text) {
    if (text) zAppendUTF8(buf, text);
  }
  void Put(std::wstring_view text) { zAppendUTF8(buf, text); }
  void Put(const std::wstring& text) { zAppendUTF8(buf, text); }
  void Put(const Escaped& e) { zAppendEscapedXML8(buf, e.text, e.attr ? zXML_ATTRIBUTE : zXML_CONTENT, zXML_CONTROLS_DROP); }
  void Put(const Escaped8& e) { zAppendEscapedXML8(buf, e.text, e.attr ? zXML_ATTRIBUTE : zXML_CONTENT, zXML_CONTROLS_DROP); }
  // Takes real integer types only. A bool, char or wchar_t finds no overload and fails to compile
  // instead of being printed as a number, and an enum is not integral, which is why callers cast
  // enums to int.
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                                          !std::is_same_v<T, wchar_t>, int> = 0>
  void Put(T n) {
    // Large enough for any 64-bit value, which needs at most 20 characters with its sign. to_chars
    // writes no terminating null, so the length comes from r.ptr.
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, n);
    buf.append(digits, r.ptr);
  }

  // Sends a full block on.
  void Block() {
    if (m_pStream && buf.size() >= kBlock) Drain();
  }
  // Sends what the block holds on.
  void Drain() {
    // With a string target there is nowhere to send the text, so it simply keeps growing in buf.
    if (!m_pStream) return;
    if (!buf.empty()) m_pStream->Write(buf);
    buf.clear();
    // Checked after each block, so a full disk stops the walk early instead of after the whole
    // document has been formatted.
    if (m_pStream->Fail()) throw WriteFailed();
  }

  std::string& buf;

private:
  zcOutStream* m_pStream = nullptr;
};

class Writer {
public:
  // The document and its DTD must not be null; the entry points check both. The options are
  // copied, while out is held by reference and must outlive the writer.
  Writer(zcDocument* doc, const zsNativeXMLWriteOptions& o, Out& out) : doc(doc), dtd(doc->GetDTD()), opt(o), out(out) {}

  void Run() {
    W("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    if (opt.xml.bXSLStylesheet) W("<?xml-stylesheet type=\"text/xsl\" href=\"", Esc(opt.sStyleSheet, true), "\"?>\n");
    if (GenericStructure()) W("<!-- ", zdxml::kGenericStructureMark, " -->\n");
    Declarations();
    // Tabs and line breaks in texts are content; the reader drops them unless told so.
    W("<zedralexicon xml:space=\"preserve\">\n");
    DTDBlock();
    for (unsigned i = 0; i < doc->GetNumStyleSets(); ++i) StyleSet(doc->GetStyleSet(i));
    if (opt.bUsersAndSorting) Blocks();
    out.Block();
    if (opt.bEntries && doc->GetDictionary()) Dictionary(doc->GetDictionary());
    W("</zedralexicon>\n");
    // Sends the last, partly filled block. Without this the end of the document would never reach
    // the stream.
    out.Drain();
  }

private:
  zcDocument* doc;
  zcDTD* dtd;
  zsNativeXMLWriteOptions opt;
  Out& out;
  std::vector<zcReferences*> referrers;
  // UTF-8 names of element types, and ` name="` of attribute types, made once per type.
  std::unordered_map<const zcElement*, std::string> elementNames;
  std::unordered_map<const zcAttribute*, std::string> attributeStarts;

  template <class... A>
  void W(const A&... a) {
    (out.Put(a), ...);
  }

  // The returned reference stays valid while more names are added, because an unordered_map does
  // not move its elements when it rehashes. The cache is keyed by pointer and never refreshed.
  const std::string& Name(const zcElement* e) {
    auto it = elementNames.find(e);
    if (it == elementNames.end()) it = elementNames.emplace(e, zToUTF8(e->GetName())).first;
    return it->second;
  }

  // The text ends just after the opening quote, so each caller must write the value and then the
  // closing quote. The name passes through AttrXMLName because attribute names need not be XML
  // names.
  const std::string& AttributeStart(const zcAttribute* a) {
    auto it = attributeStarts.find(a);
    if (it == attributeStarts.end())
      it = attributeStarts.emplace(a, " " + zToUTF8(zdxml::AttrXMLName(a->GetName())) + "=\"").first;
    return it->second;
  }

  // A dictionary type and no section type: the structure of a document read from any XML file.
  bool GenericStructure() const {
    return dtd->GetElementByID(ELEMID_DICTIONARY) && !dtd->GetElementByID(ELEMID_SECTION);
  }

  // The dictionary is written and holds nodes other than sections (text, or the elements of a
  // document read from any XML file).
  bool DictionaryHoldsNodes() const {
    zcDictionary* d = doc->GetDictionary();
    // Compares counts: a dictionary with 3 children of which 2 are sections gives true, one with 2
    // of 2 gives false.
    return opt.bEntries && d && d->GetNumSections() != d->GetNumChildren();
  }

  // Gives an empty string, not null, for a type the structure lacks, so the result can go straight
  // into the output.
  const wchar_t* ElemName(moID id) {
    zcElement* e = dtd->GetElementByID(id);
    return e ? e->GetName() : L"";
  }

  // ---- declarations
  void Declarations() {
    W("<!DOCTYPE zedralexicon [\n");
    W("<!ELEMENT zedralexicon (dtd?,styleset*,users?,sortmethods?,", ElemName(ELEMID_DICTIONARY), ")>\n");
    W("<!ATTLIST zedralexicon xml:space (default|preserve) #IMPLIED>\n");
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) ElementDecl(dtd->GetElement(i));
    if (!GenericStructure()) ReferenceDecls();
    for (unsigned i = 0; i < dtd->GetNumEntities(); ++i) {
      zcEntity* en = dtd->GetEntity(i);
      std::wstring name = en->GetEntity();
      if (zdxml::IsPredefinedEntityName(name)) {
        const std::string value = zToUTF8(en->GetValue());
        // The predefined names travel in a comment instead of an ENTITY declaration. The value is
        // in hex because a comment must not contain two hyphens in a row, and hex digits cannot
        // form them.
        W("<!-- ", zdxml::kPredefinedEntityMark, " ", name, " ", zBinToHexUW(value.data(), value.size()), " -->\n");
        continue;
      }
      // Such a name would make the DOCTYPE malformed, so the entity is left out.
      if (!zIsXMLName(name)) continue;
      W("<!ENTITY ", name, " \"", zdxml::EscEntityValue(en->GetValue()), "\">\n");
    }
    W("]>\n");
    W(opt.xml.bListAttributesAsText ? "<!-- ExportListValuesByText: ON -->\n" : "<!-- ExportListValuesByText: OFF -->\n");
    if (DictionaryHoldsNodes()) W("<!-- ", zdxml::kDictionaryNodesMark, " -->\n");
    if (opt.xml.bUseHiddenCharactersForPCDATA) W("<!-- UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON -->\n");
  }

  // Writes the content model of one element type and then, for each attribute, an ATTDATA comment
  // followed by its ATTLIST. The comment carries what a CDATA declaration cannot: data type, list,
  // default type and direction. An element whose name is not an XML name is left out entirely.
  void ElementDecl(zcElement* e) {
    const wchar_t* name = e->GetName();
    if (!zIsXMLName(name)) return;
    W("<!ELEMENT ", name, " ");
    // Without a section or entry type, the dictionary and section types take the models of their
    // child relations.
    if (e->GetID() == ELEMID_DICTIONARY && dtd->GetElementByID(ELEMID_SECTION)) {
      W("(", ElemName(ELEMID_SECTION), ")+");
    } else if (e->GetID() == ELEMID_SECTION && dtd->GetElementByID(ELEMID_ENTRY)) {
      W("(", ElemName(ELEMID_ENTRY), ")*");
    } else if (e->GetClass() == NODE_REFERENCES || e->GetID() == ELEMID_REFERENCES) {
      // The children of a references node are written from its reference data, not from child
      // relations, so the model is fixed.
      W("(reftypegroup*,reflemma*)");
    } else if (e->AllowsPCDATA()) {
      W("(#PCDATA");
      for (unsigned c = 0; c < e->GetNumChildren(); ++c)
        if (zcElement* ch = e->GetChildElement(c)) W("|", ch->GetName());
      // XML requires the star once mixed content names elements: children A and B give
      // (#PCDATA|A|B)*, none gives (#PCDATA).
      W(e->GetNumChildren() ? ")*" : ")");
    } else if (e->GetNumChildren()) {
      std::wstring model = L"(";
      for (unsigned c = 0; c < e->GetNumChildren(); ++c) {
        zcChildRelation rel = e->GetChild(c);
        if (!rel.pElement) continue;
        // At size 1 the model holds just the opening bracket. Testing the size instead of the
        // index keeps a stray comma out when the first relations have no element.
        if (model.size() > 1) model += L",";
        model += rel.pElement->GetName();
        // Indexed by the constraint's number: child A with 1 and child B with 3 give (A*,B?). A
        // value outside 0 to 3 adds no suffix.
        static const wchar_t* const suffix[] = {L"", L"*", L"+", L"?"};
        if (rel.eConstraint >= 0 && rel.eConstraint < 4) model += suffix[rel.eConstraint];
      }
      // If none of the relations had an element, the model is still a lone bracket and EMPTY is
      // written instead.
      if (model.size() > 1) W(model, ")");
      else W("EMPTY");
    } else {
      W("EMPTY");
    }
    W(">\n");
    for (unsigned a = 0; a < e->GetNumAttributes(); ++a) {
      zcAttribute* at = e->GetAttribute(a);
      std::wstring list = at->GetList() ? at->GetList()->GetName() : L"NONE";
      if (list.empty()) list = L"NONE";
      // Commas separate the fields of ATTDATA, so a list name that contains one is put between
      // quote entities: a,b becomes &quot;a,b&quot;.
      if (list.find(L',') != std::wstring::npos) list = L"&quot;" + list + L"&quot;";
      zdxml::MakeCommentSafe(list);
      int def = at->GetDefaultType();
      // The value indexes kDefaultTypeWords next, so anything out of range falls back to implied
      // first.
      if (def < 0 || def >= ATTRDEF_MAX) def = ATTRDEF_IMPLIED;
      W("<!-- ATTDATA ", DataTypeWord(at->GetType()), ",", list, ",", zdxml::kDefaultTypeWords[def], ",",
        at->TestFlag(ATTRFLAG_RTL) ? "rtl" : "ltr", " -->\n");
      W("<!ATTLIST ", name, " ", zdxml::AttrXMLName(at->GetName()), " CDATA ");
      if (*at->GetDefault()) W("\"", Esc(at->GetDefault(), true), "\">\n");
      else W("#IMPLIED>\n");
    }
    // The node IDs (no attribute of the structure is written as "id"; readers skip this one).
    // Declared also without IDs: the targets of references keep theirs.
    W("<!ATTLIST ", name, " id CDATA #IMPLIED>\n");
  }

  // The vocabulary inside references nodes: reflemma and refsense as written here, reftypegroup
  // and reference as imported files carry them. Readers skip these declarations; a name that an
  // element of the structure has is declared by that element alone.
  void ReferenceDecls() {
    static const char* const kDecls[][2] = {
        {"reftypegroup", "<!ELEMENT reftypegroup (reference*)>\n<!ATTLIST reftypegroup reftype CDATA #REQUIRED>\n"},
        {"reference", "<!ELEMENT reference EMPTY>\n<!ATTLIST reference target CDATA #REQUIRED homonym CDATA #IMPLIED "
                      "senses CDATA #IMPLIED>\n"},
        {"reflemma", "<!ELEMENT reflemma (refsense*)>\n<!ATTLIST reflemma lemmaid CDATA #REQUIRED type CDATA #REQUIRED>\n"},
        {"refsense", "<!ELEMENT refsense EMPTY>\n<!ATTLIST refsense senseid CDATA #REQUIRED>\n"},
    };
    // XML allows an element type to be declared only once, so a name the structure already uses is
    // passed over.
    for (const auto& [name, decl] : kDecls)
      if (!dtd->FindElementByName(zFromUTF8(name).c_str())) W(decl);
  }

  // ---- dtd block
  void DTDBlock() {
    W("<dtd>\n");
    // Identity of every element and attribute type, so that IDs, classes and flags survive.
    W("<elementtypes>\n");
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
      zcElement* e = dtd->GetElement(i);
      // The same test as in ElementDecl, so the block lists the element types that were declared.
      if (!zIsXMLName(e->GetName())) continue;
      W("<elementtype name=\"", Esc(e->GetName(), true), "\" id=\"", e->GetID(), "\" class=\"", e->GetClass(),
        "\" flags=\"", e->GetFlags(), "\"");
      if (!e->GetNumAttributes() && !e->GetNumChildren()) {
        W("/>\n");
        continue;
      }
      // The reader attaches each attributetype and childtype to the latest elementtype, so these
      // must follow their own element before the next one starts.
      W(">");
      for (unsigned a = 0; a < e->GetNumAttributes(); ++a) {
        zcAttribute* at = e->GetAttribute(a);
        W("<attributetype name=\"", Esc(at->GetName(), true), "\" id=\"", at->GetID(), "\" flags=\"", at->GetFlags(),
          "\"/>");
      }
      // The order and any repeats matter here: on a full load the reader replaces the element's
      // children with this list as it stands.
      for (unsigned c = 0; c < e->GetNumChildren(); ++c) {
        zcChildRelation rel = e->GetChild(c);
        if (!rel.pElement) continue;
        W("<childtype name=\"", Esc(rel.pElement->GetName(), true), "\" occurrence=\"", (int)rel.eConstraint,
          "\" flags=\"", rel.nFlags, "\"/>");
      }
      W("</elementtype>\n");
    }
    W("</elementtypes>\n");

    W("<specialtypes>\n");
    if (zcDictionary* dict = doc->GetDictionary()) {
      for (int s = 0; s < dict->GetNumLanguages(); ++s) {
        zcLanguage* l = dict->GetLanguage(s);
        if (!l) continue;
        // Turns the IDs of a description into names, since the reader looks types up by name. A
        // description whose element or attribute no longer exists is skipped.
        auto put = [&](int kind, const zcAttributeDesc& d) {
          zcElement* e = dtd->GetElementByID(d.elemID);
          if (!e) return;
          const wchar_t* an = L"";
          if (kind != SPECIAL_SENSE && d.attrID == 0) {
            // The reader refuses an empty attr for every kind except SPECIAL_SENSE, so the
            // element's own text needs a name of its own here.
            an = L"#PCDATA";  // the element's own text
          } else if (kind != SPECIAL_SENSE) {
            zcAttribute* a = e->FindAttributeByID(d.attrID);
            if (!a) return;
            an = a->GetName();
          }
          W("<special type=\"", kind, "\" section=\"", l->GetID(), "\" attr=\"", Esc(an, true), "\" elem=\"",
            Esc(e->GetName(), true), "\"/>\n");
        };
        for (auto& d : l->m_aTEDesc) put(SPECIAL_TE, d);
        // A single description rather than a list; an element ID of 0 means that none is set.
        if (l->m_FreqDesc.elemID) put(SPECIAL_FREQ, l->m_FreqDesc);
        for (auto& d : l->m_aSenseDesc) put(SPECIAL_SENSE, d);
        for (auto& d : l->m_aOutputLemmaSignDesc) put(SPECIAL_OUTPUTLEMMASIGN, d);
        for (auto& d : l->m_aNotesDesc) put(SPECIAL_NOTES, d);
      }
    }
    // Special types of the document itself (not tied to a section).
    for (const zcSpecialType& st : doc->m_aSpecial) {
      // Types marked as in memory only do not belong in the file.
      if (st.bInMemoryOnly) continue;
      for (const zcAttributeDesc& d : st.aDesc) {
        zcElement* e = dtd->GetElementByID(d.elemID);
        if (!e) continue;
        // An attribute ID of 0 is written as an empty attr, which the reader turns back into 0.
        zcAttribute* a = d.attrID ? e->FindAttributeByID(d.attrID) : nullptr;
        W("<docspecial type=\"", (int)st.eID, "\" elem=\"", Esc(e->GetName(), true), "\" attr=\"",
          Esc(a ? a->GetName() : L"", true), "\"/>\n");
      }
    }
    W("</specialtypes>\n");

    for (unsigned i = 0; i < dtd->GetNumLists(); ++i) {
      zcAttrList* l = dtd->GetAttrList(i);
      W("<dtdlist id=\"", l->GetID(), "\" name=\"", Esc(l->GetName(), true), "\">");
      for (unsigned k = 0; k < l->GetNumItems(); ++k)
        W("<dtdlistitem id=\"", l->GetItemID(k), "\" name=\"", Esc(l->GetItemText(k), true), "\"/>");
      // Labels refer to list items by ID, so the items above are written first.
      for (unsigned s = 0; s < l->GetNumLabelSets(); ++s) {
        zcLabelSet* ls = l->GetLabelSet(s);
        W("<listlabelset name=\"", Esc(ls->GetName(), true), "\">");
        for (unsigned k = 0; k < ls->GetNumLabels(); ++k)
          W("<listlabel listitemid=\"", ls->GetLabelIDFromIndex((int)k), "\" name=\"", Esc(ls->GetLabelByIndex((int)k), true),
            "\"/>");
        W("</listlabelset>");
      }
      W("</dtdlist>\n");
      out.Block();
    }
    W("<xreftypes>");
    for (int i = 0; i < dtd->GetNumCrossRefTypes(); ++i) {
      zcRefType* t = dtd->GetCrossRefTypeByIndex((unsigned)i);
      W("<xreftype id=\"", t->GetID(), "\" name=\"", Esc(t->GetName(), true), "\"/>");
    }
    W("</xreftypes>\n");
    for (int i = 0; i < dtd->GetNumRefLabelSets(); ++i) {
      zcRefLabelSet* s = dtd->GetRefLabelSet(i);
      W("<xreflabelset name=\"", Esc(s->GetName(), true), "\">");
      for (int k = 0; k < s->GetNumLabels(); ++k)
        W("<xreflabel xreftypeid=\"", s->GetID(k), "\" labels=\"", Esc(s->GetLabelByIndexS(k), true), "\" labelp=\"",
          Esc(s->GetLabelByIndexP(k), true), "\"/>");
      W("</xreflabelset>\n");
    }
    W("</dtd>\n");
    out.Block();
  }

  // ---- style sets
  void StyleSet(zcStyles* set) {
    if (!set) return;
    // The order comes before the styles because reading an order_item can create a missing
    // attribute, while a style that names a missing attribute is refused.
    W("<styleset name=\"", Esc(set->GetName() ? set->GetName() : L"", true), "\">\n<order>");
    zcOrder* order = set->GetOrder();
    // The null test sits in the loop condition, so a set without an order still gets an empty
    // order element.
    for (unsigned i = 0; order && i < order->GetNumElements(); ++i) {
      zcElementOrderItems* items = order->GetOrderElementByIndex(i);
      if (!items || !items->GetElement()) continue;
      W("<order_element elementname=\"", Esc(items->GetElement()->GetName(), true), "\">");
      for (unsigned k = 0; k < items->GetNumOrderItems(); ++k) {
        zcOrderItem* it = items->GetOrderItem(k);
        const char* type;
        const wchar_t* name;
        if (it->GetType() == ORDER_ELEMENT) {
          zcElement* c = static_cast<zcOrderElement*>(it)->GetElement();
          if (!c) continue;
          type = "element";
          name = c->GetName();
        } else if (it->GetType() == ORDER_ATTRIBUTE) {
          zcAttribute* a = static_cast<zcOrderAttribute*>(it)->GetAttribute();
          if (!a) continue;
          type = "attribute";
          name = a->GetName();
        } else {
          type = "pcdata";
          // The reader ignores an order_item without a name, so text items get this fixed one.
          name = L"#PCDATA";
        }
        W("<order_item type=\"", type, "\" name=\"", Esc(name, true), "\" visible=\"", it->IsVisible() ? "1" : "0", "\"/>");
      }
      W("</order_element>");
    }
    W("</order>\n");
    for (unsigned i = 0; i < set->GetNumStyles(); ++i) {
      zcStyle* st = set->GetStyle(i);
      // EscapeStyleText works on the CSV string itself, and Esc below adds the XML escaping on
      // top. The reader undoes them in reverse order.
      std::wstring csv = zdxml::EscapeStyleText(st->GetStyleAsCSVString());
      if (st->GetType() == STYLE_ELEMENT) {
        zcElement* e = static_cast<zcStyleElement*>(st)->pElement;
        if (!e) continue;
        // The order of the attributes is part of the format: StyleElement expects type,
        // elementname and attributename as the first three. That is why an element style still
        // writes an empty attributename.
        W("<style type=\"element\" elementname=\"", Esc(e->GetName(), true), "\" attributename=\"\" style=\"",
          Esc(csv, true), "\"/>\n");
      } else {
        auto* sa = static_cast<zcStyleAttribute*>(st);
        if (!sa->pElement || !sa->pAttribute) continue;
        W("<style type=\"attribute\" elementname=\"", Esc(sa->pElement->GetName(), true), "\" attributename=\"",
          Esc(sa->pAttribute->GetName(), true), "\" style=\"", Esc(csv, true), "\"");
        if (sa->aAutoNumber.empty()) {
          W("/>\n");
          continue;
        }
        W(">");
        for (const zcAutoNumber& n : sa->aAutoNumber)
          W("<style_autonumber type=\"", (int)n.eStyle, "\" always=\"", n.bAlways ? "1" : "0", "\" breadth=\"",
            n.bBreadth ? "1" : "0", "\" depth=\"", n.bDepth ? "1" : "0", "\"/>");
        W("</style>\n");
      }
    }
    W("</styleset>\n");
    out.Block();
  }

  // ---- accounts and sort methods
  void Blocks() {
    if (zcUserManager* um = doc->GetUserManager()) {
      zcMemoryOutStream mem;
      // The block goes to memory first, so if the user manager cannot save it no users element is
      // begun.
      if (um->SaveBlock_Users(mem)) W("<users data=\"", zBinToHexUW(mem.GetData(), mem.GetSize()), "\"/>\n");
    }
    W("<sortmethods>");
    for (unsigned i = 0; i < doc->GetNumSortMethods(); ++i) {
      zcSortMethod* m = doc->GetSortMethod(i);
      W("<sortmethod guid=\"", zGUIDToString2(m->GetID()), "\" name=\"", Esc(m->GetName(), true), "\" cfg=\"",
        zBinToHexUW(m->GetCfgData(), m->GetCfgSize()), "\"/>");
    }
    W("</sortmethods>\n");
  }

  // ---- dictionary and entries

  // The text of a list item when list values go by text (null: the item goes by its ID).
  const wchar_t* ListText(const zcAttribute* a, int id) const {
    if (opt.xml.bListAttributesAsText && a->GetList()) return a->GetList()->GetTextFromID(id);
    return nullptr;
  }

  // Walks the node's values by index, which runs parallel to the attributes of its element type.
  // Each value that is written consists of AttributeStart, the text and a closing quote, and each
  // type of attribute chooses its own text form.
  void Attributes(zcNode* n) {
    zcElement* e = n->GetElement();
    if (!e) return;
    for (unsigned i = 0; i < n->GetNumAttributes(); ++i) {
      zcAttribute* a = e->GetAttribute(i);
      // A fixed attribute has its value from the type, so nodes do not repeat it.
      if (!a || a->GetDefaultType() == ATTRDEF_FIXED) continue;
      const zcAttrValue* slot = n->GetValueSlot(i);
      // An empty value is written only where reading would otherwise give the default, or when
      // empty attributes are asked for.
      const bool writeEmpty = *a->GetDefault() || opt.xml.bExportEmptyAttributes;
      if (slot && slot->Kind() == zcAttrValue::EMPTY) {
        // (A number has no empty form: it stays out unless it has a default.)
        if (*a->GetDefault() || (opt.xml.bExportEmptyAttributes && a->GetType() != ATTR_NDATA))
          W(AttributeStart(a), "\"");
        continue;
      }
      switch (a->GetType()) {
        case ATTR_NDATA: W(AttributeStart(a), n->GetAttributeI(a), "\""); continue;
        case ATTR_LIST: {
          const int id = (int)n->GetAttributeListID(a);
          const wchar_t* text = id ? ListText(a, id) : nullptr;
          // An ID of 0 means that no item is chosen. That case and an item with empty text both
          // count as empty and stay out unless empty values are wanted.
          if ((!id || (text && !*text)) && !writeEmpty) continue;
          W(AttributeStart(a));
          // With list values by text, an item with ID 4 and text noun is written as noun. In ID
          // form, or when no text is found, it is written as 4.
          if (text) W(Esc(text, true));
          else if (id) W(id);
          W("\"");
          continue;
        }
        case ATTR_LISTN:
        case ATTR_LISTNS: {
          const std::vector<int>& ids = n->GetAttributeListN(a);
          W(AttributeStart(a));
          for (size_t k = 0; k < ids.size(); ++k) {
            // The ampersand is escaped, so an XML parser returns the separator as plain text and
            // does not look for an entity of that name. IDs 3 and 7 give
            // 3&amp;zedralex__list__seperator;7.
            if (k) W("&amp;zedralex__list__seperator;");
            if (const wchar_t* text = ListText(a, ids[k])) W(Esc(text, true));
            else W(ids[k]);
          }
          W("\"");
          continue;
        }
        default: break;
      }
      if (slot && slot->Kind() == zcAttrValue::TEXT) {
        const wchar_t* text = slot->WideText();
        if (!*text && !writeEmpty) continue;
        W(AttributeStart(a), Esc(text, true), "\"");
      } else if (slot && slot->Kind() == zcAttrValue::UTF8) {
        // Text stored as UTF-8 is escaped directly, without a detour through a wide string.
        const std::string_view text = slot->UTF8Text();
        if (text.empty() && !writeEmpty) continue;
        W(AttributeStart(a), Esc8(text, true), "\"");
      } else {
        // Other kinds of value, and a node without a slot, go through the general string
        // conversion.
        const std::wstring v = n->GetAttributeDeprecatedAsString(a);
        if (v.empty() && !writeEmpty) continue;
        W(AttributeStart(a), Esc(v, true), "\"");
      }
    }
  }

  // A reference as the reader resolves it by text: the type's singular label, the target's
  // headword and homonym number, and the referred senses by their numbers. False (the ID form
  // is written instead) when the type has no label or the target is not an entry.
  bool ReferenceByText(zcReferences* r, int i) {
    moID id = r->GetRefEntryID(i);
    zcNode* node = doc->FindNodeByID(id);
    // Only the first label set supplies the words for the reference types, so without one there is
    // no text form.
    if (!node || !node->IsKindOfClass(NODE_ENTRY) || dtd->GetNumRefLabelSets() < 1) return false;
    const wchar_t* label = dtd->GetRefLabelSet(0)->GetLabelS(r->GetRefType(i));
    if (!label || !*label) return false;
    auto* target = static_cast<zcEntry*>(node);
    // All the reasons to return false lie above this line. Output cannot be taken back, so once
    // writing starts the reference must be finished in this form.
    W("<reftypegroup reftype=\"", Esc(label, true), "\"><reference target=\"", Esc(target->GetLemmaSignL(), true), "\"");
    if (target->HasHomNumAttribute()) W(" homonym=\"", target->GetHomNum(), "\"");
    bool first = true;
    zcNode* sense = target->GetNthDescendantOfElementType(ELEMID_SENSE, 0);
    // Senses are numbered among the sense children of the first sense's parent, the same set of
    // siblings for each referred sense.
    zcNode* parent = sense ? sense->GetParent() : nullptr;
    for (int k = 0; parent && k < r->GetNumRefSenses(id); ++k) {
      moID sid = r->GetRefSenseID(id, k);
      for (int n = 0; zcNode* s = parent->GetNthChildOfElementType(ELEMID_SENSE, n); ++n)
        if (s->GetID() == sid) {
          // The number is the position counted from 1. Referred senses that are the first and
          // third siblings give senses="1,3", the attribute being opened by the first match.
          W(first ? " senses=\"" : ",", n + 1);
          first = false;
          break;
        }
    }
    // The attribute was opened only if some sense matched, so only then is there a quote to close.
    if (!first) W("\"");
    W("/></reftypegroup>");
    return true;
  }

  // Without IDs, an entry or sense that a reference names keeps its ID: the reference reaches
  // its target through it when the file is read.
  bool WritesID(zcNode* n) {
    // An ID of 0 is never written. The cheap tests come first; the search for referrers runs only
    // for entries and senses when IDs are switched off.
    if (!n->GetID()) return false;
    if (opt.bIDs) return true;
    if (!n->IsKindOfClass(NODE_ENTRY) && n->GetClassType() != NODE_SENSE && n->GetElementTypeID() != ELEMID_SENSE)
      return false;
    // One vector serves all calls to save allocations, so it is emptied before each search.
    referrers.clear();
    doc->GetReferrers(n->GetID(), referrers);
    return !referrers.empty();
  }

  // Leaves the start tag unclosed: the caller adds > or /> once it knows whether content follows.
  // The node must have an element type.
  void Open(zcNode* n) {
    W("<", Name(n->GetElement()));
    if (WritesID(n)) W(" id=\"", n->GetID(), "\"");
    Attributes(n);
  }

  // Writes a node and, by recursion, everything below it. Text-like nodes are handled first
  // because they have no tags of their own; any other node without an element type is left out
  // together with its children.
  void Node(zcNode* n) {
    int cls = n->GetClassType();
    if (cls == NODE_CDATA) {
      // GenerateXML supplies finished markup, so it must not be escaped again.
      W(static_cast<zcCDATA*>(n)->GenerateXML());
      return;
    }
    if (cls == NODE_TEXTNODE) {
      // The zero-width space on either side marks the text as text, so that it is not taken for an
      // element when the file is read back.
      if (opt.xml.bUseHiddenCharactersForPCDATA) W("\u200B");
      W(Esc8(static_cast<zcText*>(n)->GetUTF8(), false));
      if (opt.xml.bUseHiddenCharactersForPCDATA) W("\u200B");
      return;
    }
    if (cls == NODE_ERROR) {
      // Text that did not parse is kept as typed, as escaped text.
      W(Esc(static_cast<zcErrorNode*>(n)->GetErrorText(), false));
      return;
    }
    if (!n->GetElement()) return;
    Open(n);
    // A references node may have no child nodes and still hold references, so it always gets
    // separate start and end tags.
    if (!n->GetNumChildren() && cls != NODE_REFERENCES) {
      W("/>");
      return;
    }
    W(">");
    if (cls == NODE_REFERENCES) {
      auto* r = static_cast<zcReferences*>(n);
      for (int i = 0; i < r->GetNumRefEntries(); ++i) {
        // The text form is tried for each reference separately, so one node can mix both forms
        // when some targets cannot be named.
        if (opt.xml.bCrossReferencesAsText && ReferenceByText(r, i)) continue;
        moID e = r->GetRefEntryID(i);
        W("<reflemma lemmaid=\"", e, "\" type=\"", r->GetRefType(i), "\">");
        for (int k = 0; k < r->GetNumRefSenses(e); ++k) W("<refsense senseid=\"", r->GetRefSenseID(e, k), "\"/>");
        W("</reflemma>");
      }
    }
    // No line breaks go between children, since they would become part of the text in mixed
    // content.
    for (zcNode* c : n->GetChildren()) Node(c);
    W("</", Name(n->GetElement()), ">");
    // Blocks are sent between elements, so a large entry can leave in several pieces.
    out.Block();
  }

  void Dictionary(zcDictionary* d) {
    if (!d->GetElement()) return;
    // Between the children of a dictionary that holds other nodes, layout would be text.
    const char* layout = DictionaryHoldsNodes() ? "" : "\n";
    Open(d);
    W(">", layout);
    for (zcNode* c : d->GetChildren()) {
      // Nodes directly under the dictionary keep their place among the sections, because both are
      // written in child order.
      if (c->GetClassType() != NODE_SECTION) {
        Node(c);
        continue;
      }
      auto* l = static_cast<zcLanguage*>(c);
      if (!l->GetElement()) continue;
      Open(l);
      W(">\n");
      for (int i = 0; i < l->GetNumEntries(); ++i) {
        zcEntry* e = l->GetEntry(i);
        // Incomplete entries are left out unless asked for. A reference to one is written all the
        // same, with its ID or headword.
        if (!e || (!opt.bIncludeIncomplete && e->IsIncomplete())) continue;
        Node(e);
        W("\n");
      }
      W("</", Name(l->GetElement()), ">", layout);
    }
    // Ends with a line break even when layout is empty, because this one falls outside the
    // dictionary element.
    W("</", Name(d->GetElement()), ">\n");
  }
};

}  // namespace

// Returns the whole document in out. On failure out is empty, so a caller never sees half a
// document; exceptions, including lack of memory, end here as false.
bool zWriteNativeXML(zcDocument* doc, std::string& out, const zsNativeXMLWriteOptions& options) {
  out.clear();
  if (!doc || !doc->GetDTD()) return false;
  try {
    Out target(out);
    Writer(doc, options, target).Run();
    return true;
  } catch (...) {
    out.clear();
    return false;
  }
}

// The stream may already have received blocks when something fails, and they cannot be recalled.
// The stream is therefore marked as failed as well as false returned.
bool zWriteNativeXML(zcDocument* doc, zcOutStream& out, const zsNativeXMLWriteOptions& options) {
  if (!doc || !doc->GetDTD()) return false;
  try {
    std::string block;
    Out target(block, out);
    Writer(doc, options, target).Run();
    return out.IsOk();
  } catch (...) {
    out.SetFail();
    return false;
  }
}

// Writes through a file stream that replaces the target only at Commit, so a failure on the way
// leaves an existing file as it was. The error text, if wanted, names the path and adds the
// system's reason when there is one.
bool zWriteNativeXMLFile(zcDocument* doc, const std::wstring& path, const zsNativeXMLWriteOptions& options,
                         std::wstring* error) {
  auto fail = [&](int err) {
    if (error) {
      *error = L"Cannot write " + path;
      if (err) *error += L": " + zFromUTF8(std::strerror(err));
    }
    return false;
  };
  if (!doc || !doc->GetDTD()) return fail(0);
  zcFileOutStream file(path, true);  // aside; Commit renames it into place
  if (!file.IsOpened()) return fail(errno);
  // Cleared before each step so that the message cannot show an error left over from an earlier
  // call. If it is still 0 afterwards, only the path is reported.
  errno = 0;
  if (!zWriteNativeXML(doc, file, options)) return fail(errno);
  errno = 0;
  if (!file.Commit()) return fail(errno);
  return true;
}

// Entry point for the export: 0 means success and -1 failure. The extra record is required because
// it supplies the target path; the XML options in it are optional, and without them the defaults
// of zsNativeXMLWriteOptions apply.
int Export_XML(zcDocument* doc, const SExportOptions& options, void* extra) {
  if (!doc || !extra) return -1;
  const std::wstring* target = zExportTargetPath(extra);
  if (!target) return -1;
  const std::wstring& path = *target;
  zsNativeXMLWriteOptions o;
  o.bIDs = !options.bNoIdExport;
  o.bIncludeIncomplete = options.bIncludeIncomplete;
  if (const zsXMLExportOptions* xml = zExportRecord<zsXMLExportOptions>(extra)) o.xml = *xml;
  // The stylesheet is named after the target: dict.xml refers to dict.xsl.
  if (o.xml.bXSLStylesheet) o.sStyleSheet = zFilenameGetNameWithoutExt(path) + L".xsl";
  // Held until the function returns, so the document stays unchanged for the whole write,
  // including the cached type names.
  zcDocumentReadLock lock(doc);
  std::wstring error;
  if (zWriteNativeXMLFile(doc, path, o, &error)) return 0;
  // The caller may leave pErrors null; then only the return value tells of the failure.
  if (auto* request = static_cast<zsExportRequest*>(extra); request->pErrors) request->pErrors->push_back(error);
  return -1;
}
