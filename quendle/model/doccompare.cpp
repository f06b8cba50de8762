/*
 * Walks two documents in parallel and records where they differ, as paths with both sides' values
 * in text form. The public function builds a Comparer for one pass: document type, then structure,
 * then the dictionary tree by recursion, then the special fields of the sections. Each check ends
 * in one method that compares two strings and stores a difference while the limit allows. Joined
 * texts and the parent/child pairs of the left tree are cached during the pass, so neither
 * document may change meanwhile. A second function turns the result into lines of text.
 */
#include "quendle/model/doccompare.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"

namespace {

// Stands without quotes, while Shown quotes its values, so a real value with the text (none) never
// compares equal to a missing part.
const char* const kNone = "(none)";

// A value as the report shows it: quoted, with control characters made visible.
std::string Shown(const std::wstring& value) {
  std::string out = "\"";
  for (char c : zToUTF8(value)) {
    // The backslash is escaped too, so a backslash followed by the letter n (shown as \\n) stays
    // distinct from a real line break (shown as \n). The cast to unsigned char in the last test
    // matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and be taken
    // for control characters.
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else if (static_cast<unsigned char>(c) < 0x20) {
      // Only values below 0x20 get here, so two hex digits are enough: 0x07 becomes \x07, four
      // characters and the terminator.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
      out += buf;
    } else out += c;
  }
  const size_t kMax = 300;
  if (out.size() > kMax) out = out.substr(0, kMax) + "...";
  return out + "\"";
}

std::string Number(long long n) { return std::to_string(n); }

// Good for one comparison: the result list is moved out at the end and the caches belong to this
// pair of documents. The documents are borrowed, not owned.
class Comparer {
public:
  Comparer(zcDocument* l, zcDocument* r, const zsDocumentCompareOptions& o) : m_L(l), m_R(r), m_O(o) {}

  std::vector<zsDocumentDifference> Run() {
    if (m_O.bDocumentType) Same("document type", Shown(m_L->GetDocumentType()), Shown(m_R->GetDocumentType()));
    // Structure is compared only when both documents have a DTD; if one lacks it, this step is
    // passed over without a difference.
    if (m_O.bStructure && m_L->GetDTD() && m_R->GetDTD()) Structure(m_L->GetDTD(), m_R->GetDTD());
    zcDictionary* a = m_L->GetDictionary();
    zcDictionary* b = m_R->GetDictionary();
    if (!a || !b) {
      Same("dictionary", a ? "present" : kNone, b ? "present" : kNone);
    } else {
      // Index -1 leaves the "[n]" off the root's name, as the dictionary has no place among
      // siblings.
      Tree(a, b, Name(a, -1));
      Sections(a, b);
    }
    // A member is not moved implicitly on return, so without std::move the whole list would be
    // copied.
    return std::move(m_Out);
  }

private:
  // Loops and the tree recursion ask this to stop early. With a limit of 0 it is true from the
  // start and Same stores nothing.
  bool Full() const { return m_Out.size() >= m_O.nMaxDifferences; }

  // The result tells whether the sides are equal, even when the list is full and nothing is
  // stored. Callers use a false result to skip the details of a part that has no counterpart.
  bool Same(const std::string& path, const std::string& l, const std::string& r) {
    if (l == r) return true;
    if (!Full()) m_Out.push_back({path, l, r});
    return false;
  }

  // ---- structure

  // The element's permitted children as "name:constraint" pairs. With `left` (the element's
  // partner on the left side), a child type the left element lacks is left out when the left
  // document's tree already holds such a child there: a reader that grows the structure from
  // the nodes it reads permits what the tree holds, which loses nothing.
  std::wstring Children(zcElement* e, zcElement* left) {
    std::wstring out;
    for (unsigned c = 0; c < e->GetNumChildren(); ++c) {
      const std::wstring name = e->GetChild(c).pElement->GetName();
      // If the left Sense does not permit Note but the left tree has a Note under a Sense, Note is
      // dropped from the right side's list and the two lists can still match. Without such a node
      // in the tree it stays and shows as a difference.
      if (left && left->GetChildIndexByName(name.c_str()) < 0 && UsedOnTheLeft(left->GetName(), name)) continue;
      out += (out.empty() ? L"" : L",") + name + L":" + std::to_wstring(e->GetChild(c).eConstraint);
    }
    return out;
  }

  // Answers from a set of name pairs collected in one walk over the left tree on first need, so
  // later questions cost a lookup instead of another walk. Nodes without an element, or whose
  // parent has none, add no pair.
  bool UsedOnTheLeft(const std::wstring& parent, const std::wstring& child) {
    if (m_LeftPairs.empty() && m_L->GetDictionary()) {
      std::vector<zcNode*> all;
      m_L->GetDictionary()->GetAllDescendants(all);
      for (zcNode* n : all)
        if (n->GetParent() && n->GetElement() && n->GetParent()->GetElement())
          m_LeftPairs.insert({n->GetParent()->GetElement()->GetName(), n->GetElement()->GetName()});
    }
    return m_LeftPairs.count({parent, child}) > 0;
  }

  // Finds the counterpart on the other side, by ID or by name as the options say. The result can
  // be null, so callers test it before use.
  zcElement* Partner(zcDTD* dtd, zcElement* e) {
    return m_O.bTypeIDs ? dtd->GetElementByID(e->GetID()) : dtd->FindElementByName(e->GetName());
  }
  zcAttribute* Partner(zcElement* e, zcAttribute* a) {
    return m_O.bTypeIDs ? e->FindAttributeByID(a->GetID()) : e->FindAttributeByName(a->GetName());
  }

  // The loop goes through the left side's element types. One that only the right side has
  // therefore shows in the count compared first, not under its own name.
  void Structure(zcDTD* a, zcDTD* b) {
    const std::string base = "structure/";
    Same(base + "element types", Number(a->GetNumElements()), Number(b->GetNumElements()));
    for (unsigned i = 0; i < a->GetNumElements() && !Full(); ++i) {
      zcElement* x = a->GetElement(i);
      const std::string at = base + zToUTF8(x->GetName());
      zcElement* y = Partner(b, x);
      if (!Same(at, "present", y ? "present" : kNone)) continue;
      // Finds the index of the partner in the right DTD. It is reported only when pairing by ID;
      // when pairing by name the order of types does not count.
      unsigned place = 0;
      while (place < b->GetNumElements() && b->GetElement(place) != y) ++place;
      if (m_O.bTypeIDs) {
        Same(at + "/position", Number(i), Number(place));
        Same(at + "/ID", Number(x->GetID()), Number(y->GetID()));
      }
      Same(at + "/name", Shown(x->GetName()), Shown(y->GetName()));
      Same(at + "/class", Number(x->GetClass()), Number(y->GetClass()));
      Same(at + "/flags", Number(x->GetFlags()), Number(y->GetFlags()));
      // The left list is built in full (null), while the right one is filtered against the left
      // element, so only children added on the right can be forgiven.
      Same(at + "/children", Shown(Children(x, nullptr)), Shown(Children(y, x)));
      Same(at + "/attribute types", Number(x->GetNumAttributes()), Number(y->GetNumAttributes()));
      for (unsigned k = 0; k < x->GetNumAttributes(); ++k) {
        zcAttribute* p = x->GetAttribute(k);
        const std::string aat = at + "/@" + zToUTF8(p->GetName());
        zcAttribute* q = Partner(y, p);
        if (!Same(aat, "present", q ? "present" : kNone)) continue;
        if (m_O.bTypeIDs) {
          Same(aat + "/position", Number(k), Number(q->GetAttributeIndex()));
          Same(aat + "/ID", Number(p->GetID()), Number(q->GetID()));
        }
        Same(aat + "/name", Shown(p->GetName()), Shown(q->GetName()));
        Same(aat + "/data type", Number(p->GetType()), Number(q->GetType()));
        Same(aat + "/default kind", Number(p->GetDefaultType()), Number(q->GetDefaultType()));
        Same(aat + "/default", Shown(p->GetDefault()), Shown(q->GetDefault()));
        Same(aat + "/flags", Number(p->GetFlags()), Number(q->GetFlags()));
        Same(aat + "/list", p->GetList() ? Shown(p->GetList()->GetName()) : kNone,
             q->GetList() ? Shown(q->GetList()->GetName()) : kNone);
      }
    }
    Same(base + "lists", Number(a->GetNumLists()), Number(b->GetNumLists()));
    for (unsigned i = 0; i < a->GetNumLists() && !Full(); ++i) {
      zcAttrList* x = a->GetAttrList(i);
      const std::string at = base + "list " + Shown(x->GetName());
      // Lists are paired by name even with bTypeIDs; that option only adds the comparison of list
      // and item IDs.
      zcAttrList* y = b->FindListByName(x->GetName());
      if (!Same(at, "present", y ? "present" : kNone)) continue;
      if (m_O.bTypeIDs) Same(at + "/ID", Number(x->GetID()), Number(y->GetID()));
      Same(at + "/items", Number(x->GetNumItems()), Number(y->GetNumItems()));
      // Items are compared by position up to the shorter list; a surplus shows in the item count
      // above.
      for (unsigned k = 0; k < x->GetNumItems() && k < y->GetNumItems(); ++k) {
        Same(at + "/item " + Number(k), Shown(x->GetItemText(k)), Shown(y->GetItemText(k)));
        if (m_O.bTypeIDs) Same(at + "/item " + Number(k) + "/ID", Number(x->GetItemID(k)), Number(y->GetItemID(k)));
      }
    }
    // The five entities every XML reader knows count as present on both sides.
    auto predefined = [](const zcEntity* e) {
      const std::wstring n = e->GetEntity();
      return n == L"lt" || n == L"gt" || n == L"amp" || n == L"quot" || n == L"apos";
    };
    // Entities are matched by name in two passes: this one covers those on the left, with or
    // without a counterpart, and the next adds those found only on the right. Their order does not
    // matter.
    for (unsigned i = 0; i < a->GetNumEntities(); ++i) {
      const zcEntity* x = a->GetEntity(i);
      const zcEntity* y = b->GetEntityByName(x->GetEntity());
      if (!predefined(x))
        Same(base + "entity " + zToUTF8(x->GetEntity()), Shown(x->GetValue()), y ? Shown(y->GetValue()) : kNone);
    }
    for (unsigned i = 0; i < b->GetNumEntities(); ++i)
      if (!predefined(b->GetEntity(i)) && !a->GetEntityByName(b->GetEntity(i)->GetEntity()))
        Same(base + "entity " + zToUTF8(b->GetEntity(i)->GetEntity()), kNone, Shown(b->GetEntity(i)->GetValue()));
    Same(base + "cross-reference types", Number(a->GetNumCrossRefTypes()), Number(b->GetNumCrossRefTypes()));
    // Matched by position, not by ID or name, so two types that swapped places give two
    // differences.
    for (int i = 0; i < a->GetNumCrossRefTypes() && i < b->GetNumCrossRefTypes(); ++i) {
      zcRefType* x = a->GetCrossRefTypeByIndex(i);
      zcRefType* y = b->GetCrossRefTypeByIndex(i);
      Same(base + "cross-reference type " + Number(i), Number(x->GetID()) + " " + Shown(x->GetName()),
           Number(y->GetID()) + " " + Shown(y->GetName()));
    }
    Same(base + "reference label sets", Number(a->GetNumRefLabelSets()), Number(b->GetNumRefLabelSets()));
    for (int i = 0; i < a->GetNumRefLabelSets() && i < b->GetNumRefLabelSets(); ++i) {
      zcRefLabelSet* x = a->GetRefLabelSet(i);
      zcRefLabelSet* y = b->GetRefLabelSet(i);
      // Flattens a label set into one string so a single comparison covers it. A set named X with
      // one label of ID 3 and texts a and b becomes X|3:a/b.
      auto text = [](zcRefLabelSet* s) {
        std::wstring t = s->GetName();
        for (int k = 0; k < s->GetNumLabels(); ++k)
          t += L"|" + std::to_wstring(s->GetID(k)) + L":" + s->GetLabelByIndexS(k) + L"/" + s->GetLabelByIndexP(k);
        return t;
      };
      Same(base + "reference label set " + Number(i), Shown(text(x)), Shown(text(y)));
    }
  }

  // ---- the tree

  // A node's step in a path: its element (or node kind), its index among its parent's children
  // and, for entries, headword and homonym number.
  static std::string Name(zcNode* n, int index) {
    // With index 3, an entry of element type Lemma, headword bank and homonym number 2 gives:
    // Lemma[3] "bank" #2. A homonym number of 0 is left out. An error node is named #error even
    // where it is compared as text.
    std::string s;
    switch (n->GetClassType()) {
      case NODE_TEXTNODE: s = "#text"; break;
      case NODE_CDATA: s = "#cdata"; break;
      case NODE_ERROR: s = "#error"; break;
      default: s = n->GetElement() ? zToUTF8(n->GetElement()->GetName()) : "?"; break;
    }
    if (index >= 0) s += "[" + Number(index) + "]";
    if (n->IsKindOfClass(NODE_ENTRY)) {
      auto* e = static_cast<zcEntry*>(n);
      s += " " + Shown(e->GetLemmaSign() ? e->GetLemmaSign() : L"");
      if (e->GetHomNum()) s += " #" + Number(e->GetHomNum());
    }
    return s;
  }

  // Where a node lies in its own document, for reference targets compared without node IDs.
  static std::string Place(zcNode* n) {
    if (!n) return kNone;
    std::string path;
    // Climbs from the node to the dictionary and puts each step in front of the path, so the
    // result reads from the root down.
    for (zcNode* p = n; p; p = p->GetParent()) {
      const std::string step = Name(p, p->GetParent() ? p->FindOurIndex() : -1);
      path = path.empty() ? step : step + "/" + path;
      if (p->IsKindOfClass(NODE_DICTIONARY)) break;
    }
    return path;
  }

  // Without node IDs the target is looked up in its own document and described by its place, so
  // renumbered nodes still match. An ID that finds no node gives "(none)", and two such references
  // compare equal.
  std::string Target(zcDocument* doc, moID id) {
    if (m_O.bNodeIDs) return Number(id);
    return Place(doc->FindNodeByID(id));
  }

  // The class a node compares as: an error node is text when the format writes it as text.
  int Kind(const zcNode* n) const {
    return m_O.bErrorNodesAsText && n->GetClassType() == NODE_ERROR ? NODE_TEXTNODE : n->GetClassType();
  }

  // Valid only for text, CDATA and error nodes, as the casts rely on it. A joined run comes first:
  // once Children has merged neighbours into a node, its own text is only the beginning of what
  // must be compared.
  std::wstring Text(zcNode* n) {
    if (auto run = m_Runs.find(n); run != m_Runs.end()) return run->second;
    if (n->GetClassType() == NODE_ERROR && m_O.bErrorNodesAsText) return static_cast<zcErrorNode*>(n)->GetErrorText();
    if (n->GetClassType() == NODE_ERROR) {
      auto* e = static_cast<zcErrorNode*>(n);
      // An error node of type 2 with text colr and suggestion color compares as 2:colr:color, so a
      // change in any of the three shows.
      return std::to_wstring(e->GetErrorType()) + L":" + e->GetErrorText() + L":" + e->GetErrorSuggestion();
    }
    return static_cast<zcText*>(n)->GetText();
  }

  void References(zcReferences* x, zcReferences* y, const std::string& at) {
    auto text = [this](zcDocument* doc, zcReferences* r) {
      std::vector<std::string> items;
      for (int k = 0; k < r->GetNumRefEntries(); ++k) {
        const moID e = r->GetRefEntryID(k);
        std::string t = "type " + Number(r->GetRefType(k)) + " -> " + Target(doc, e);
        // Senses are asked for by the ID of the entry they belong to, not by the position k.
        for (int s = 0; s < r->GetNumRefSenses(e); ++s) t += " sense " + Target(doc, r->GetRefSenseID(e, s));
        items.push_back(t);
      }
      return items;
    };
    const std::vector<std::string> a = text(m_L, x), b = text(m_R, y);
    // With different counts the positions no longer line up, so the single references are not
    // compared.
    if (!Same(at + "/references", Number(a.size()), Number(b.size()))) return;
    for (size_t k = 0; k < a.size(); ++k) Same(at + "/reference " + Number(k), a[k], b[k]);
  }

  // A value as compared: list items by their texts; a number as a number (an unset one is 0, as
  // every file stores it).
  static std::wstring Value(zcNode* n, zcAttribute* a) {
    if (a->GetType() == ATTR_NDATA) {
      // Zero and unset both become the empty string here, so a file that stores 0 for an unset
      // number brings back an equal value.
      const int v = n->GetAttributeI(a);
      return v ? std::to_wstring(v) : L"";
    }
    return n->GetAttributeDisplayAsString(a);
  }

  void Attributes(zcNode* x, zcNode* y, const std::string& at) {
    zcElement* ex = x->GetElement();
    zcElement* ey = y->GetElement();
    // Bounded by both the values the node has and the attributes its type has, so neither is read
    // past its end.
    for (unsigned i = 0; i < x->GetNumAttributes() && i < ex->GetNumAttributes(); ++i) {
      zcAttribute* p = ex->GetAttribute(i);
      zcAttribute* q = Partner(ey, p);
      const std::wstring vx = Value(x, p);
      // An attribute the right type has but the right node holds no value for counts as empty.
      const std::wstring vy = q && y->GetAttributeIndexByID(q->GetID()) >= 0 ? Value(y, q) : L"";
      // When the right type lacks the attribute, an empty left value is given as its own
      // counterpart and passes; a value that is not empty is set against "(none)" and reported as
      // lost.
      Same(at + "/@" + zToUTF8(p->GetName()), Shown(vx), q ? Shown(vy) : (vx.empty() ? Shown(vx) : kNone));
    }
    // Values only the other side's type has.
    for (unsigned i = 0; i < y->GetNumAttributes() && i < ey->GetNumAttributes(); ++i) {
      zcAttribute* q = ey->GetAttribute(i);
      const zcAttribute* p = m_O.bTypeIDs ? ex->FindAttributeByID(q->GetID()) : ex->FindAttributeByName(q->GetName());
      if (!p && !Value(y, q).empty()) Same(at + "/@" + zToUTF8(q->GetName()), kNone, Shown(Value(y, q)));
    }
  }

  void Tree(zcNode* x, zcNode* y, const std::string& at) {
    if (Full()) return;
    // Nodes of different kinds have nothing further to compare, so the whole subtree is left after
    // one difference. Past this point both nodes can be treated alike.
    if (!Same(at + "/node kind", Number(Kind(x)), Number(Kind(y)))) return;
    // When an error node is compared as text, IDs are left out if either side is really an error
    // node.
    if (m_O.bNodeIDs && !(Kind(x) == NODE_TEXTNODE && (x->IsClass(NODE_ERROR) || y->IsClass(NODE_ERROR))))
      Same(at + "/id", Number(x->GetID()), Number(y->GetID()));
    if (Kind(x) == NODE_TEXTNODE || Kind(x) == NODE_CDATA || Kind(x) == NODE_ERROR) {
      // The parent's call to Children has already joined the runs, so Text gives the whole run
      // here.
      Same(at, Shown(Text(x)), Shown(Text(y)));
      return;
    }
    zcElement* ex = x->GetElement();
    zcElement* ey = y->GetElement();
    if (!ex || !ey) {
      Same(at + "/element type", ex ? Shown(ex->GetName()) : kNone, ey ? Shown(ey->GetName()) : kNone);
      return;
    }
    const bool sameType = m_O.bTypeIDs ? ex->GetID() == ey->GetID() : std::wstring(ex->GetName()) == ey->GetName();
    if (!Same(at + "/element type", Number(ex->GetID()) + " " + Shown(ex->GetName()),
              Number(ey->GetID()) + " " + Shown(ey->GetName())) &&
        !sameType)
      return;
    Attributes(x, y, at);
    if (x->IsKindOfClass(NODE_REFERENCES) && y->IsKindOfClass(NODE_REFERENCES))
      References(static_cast<zcReferences*>(x), static_cast<zcReferences*>(y), at);
    // Both lists must be built before the recursion, because building them also fills the joined
    // texts that the calls below read.
    const std::vector<zcNode*> kx = Children(x);
    const std::vector<zcNode*> ky = Children(y);
    const size_t n = std::min(kx.size(), ky.size());
    // Children are paired strictly by position. A node missing in the middle shifts those after
    // it, and each shifted pair can add differences until the limit is reached. The index in the
    // path counts the filtered list.
    for (size_t i = 0; i < n && !Full(); ++i) Tree(kx[i], ky[i], at + "/" + Name(kx[i], static_cast<int>(i)));
    if (kx.size() != ky.size()) {
      // With 3 children on the left and 5 on the right, n is 3 and the extra node is ky[3]. The
      // parent test below then adds its description to the right side's count only.
      zcNode* extra = kx.size() > n ? kx[n] : ky[n];
      const std::string what = Name(extra, static_cast<int>(n)) + " " + Shown(extra->GenerateXML(true, false, true));
      Same(at + "/children", Number(static_cast<long long>(kx.size())) + (x == extra->GetParent() ? ", first extra " + what : ""),
           Number(static_cast<long long>(ky.size())) + (y == extra->GetParent() ? ", first extra " + what : ""));
    }
  }

  // A node's children as a file holds them: without empty text nodes (a field whose text was
  // cleared keeps one, and no file format has a place for it), and each run of adjacent texts as
  // its first text node, compared with the run's texts joined (no file keeps two texts apart);
  // with bErrorNodesAsText an error node is one of these texts.
  std::vector<zcNode*> Children(zcNode* x) {
    std::vector<zcNode*> v;
    v.reserve(x->GetNumChildren());
    for (int i = 0; i < x->GetNumChildren(); ++i) {
      zcNode* c = x->GetChild(i);
      const bool text = Kind(c) == NODE_TEXTNODE;
      if (text && Text(c).empty()) continue;
      if (text && !v.empty() && Kind(v.back()) == NODE_TEXTNODE) {
        const std::wstring more = Text(c);
        // The first merge seeds the entry with the node's own text; later ones find it and append.
        // Texts "ab", "", "c", "d" leave one node with the run "abcd". Call Children once per node
        // and comparison, since a second pass would append the same texts again.
        auto run = m_Runs.try_emplace(v.back(), Text(v.back())).first;
        run->second += more;
        continue;
      }
      v.push_back(c);
    }
    return v;
  }

  void Sections(zcDictionary* a, zcDictionary* b) {
    // Writes each descriptor as element ID, dot, attribute ID and a space, so two fields give
    // "12.3 12.7 ". The order of the fields counts.
    auto descs = [](const std::vector<zcAttributeDesc>& v) {
      std::string s;
      for (const zcAttributeDesc& d : v) s += Number(d.elemID) + "." + Number(d.attrID) + " ";
      return s;
    };
    for (int i = 0; i < a->GetNumLanguages() && i < b->GetNumLanguages() && !Full(); ++i) {
      zcLanguage* x = a->GetLanguage(i);
      zcLanguage* y = b->GetLanguage(i);
      const std::string at = Place(x) + "/special fields/";
      Same(at + "translation equivalents", descs(x->m_aTEDesc), descs(y->m_aTEDesc));
      Same(at + "senses", descs(x->m_aSenseDesc), descs(y->m_aSenseDesc));
      // The single frequency descriptor is wrapped in a list of one to share the same formatting.
      Same(at + "frequency", descs({x->m_FreqDesc}), descs({y->m_FreqDesc}));
      Same(at + "output headwords", descs(x->m_aOutputLemmaSignDesc), descs(y->m_aOutputLemmaSignDesc));
      Same(at + "notes", descs(x->m_aNotesDesc), descs(y->m_aNotesDesc));
    }
  }

  zcDocument* m_L;
  zcDocument* m_R;
  zsDocumentCompareOptions m_O;
  std::vector<zsDocumentDifference> m_Out;
  // Filled by UsedOnTheLeft on first use; the parent's name comes first in each pair.
  std::set<std::pair<std::wstring, std::wstring>> m_LeftPairs;
  // Written by Children and read by Text, for nodes of both documents. Only runs of two or more
  // texts have an entry. The keys are node addresses, so the nodes must outlive the comparison.
  std::map<const zcNode*, std::wstring> m_Runs;  // joined texts of runs of adjacent texts, by first node  // (parent, child) element names in the left tree
};

}  // namespace

std::vector<zsDocumentDifference> zCompareDocuments(zcDocument* left, zcDocument* right,
                                                    const zsDocumentCompareOptions& options) {
  // A missing document is reported whatever the options say, even when both are null; the comparer
  // can then rely on two valid pointers.
  if (!left || !right) return {{"document", left ? "present" : kNone, right ? "present" : kNone}};
  return Comparer(left, right, options).Run();
}

std::string zFormatDocumentDifferences(const std::vector<zsDocumentDifference>& differences,
                                       const std::string& leftName, const std::string& rightName) {
  std::string out;
  // Values are already escaped, so a line break inside one does not split the line. A difference
  // in the list count reads: structure/lists: before 2 / after 3.
  for (const zsDocumentDifference& d : differences)
    out += d.sPath + ": " + leftName + " " + d.sLeft + " / " + rightName + " " + d.sRight + "\n";
  return out;
}
