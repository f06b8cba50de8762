// The child relations the reader makes from instances on its element path (native files without
// declarations, TMX, XLIFF): an element's children in file order must follow its relations in
// order, and a child that cannot gets a relation of its own at the end. The reader keeps, per open
// element, the relation its last child matched instead of walking the children again; these cases
// are the ones where that kept position could go stale (a references block joining without a
// match, a parent made mixed by text or by PreferPCDATAToSecondChild, relations grown by an earlier sibling, many
// children).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

struct Loaded {
  zcDocument doc;
  std::vector<std::wstring> errors;
  int rc = -1;
  std::string all;

  // The relations of `parent`, in order, as "a* b c?".
  std::string Children(const wchar_t* parent) {
    zcElement* e = doc.GetDTD()->FindElementByName(parent);
    if (!e) return "(no element)";
    std::string out;
    for (unsigned i = 0; i < e->GetNumChildren(); ++i) {
      zcChildRelation c = e->GetChild(i);
      out += (out.empty() ? "" : " ") + zToUTF8(c.pElement->GetName());
      out += c.eConstraint == CHILD_ZEROORMORE ? "*" : c.eConstraint == CHILD_ZEROORONE ? "?" : "";
    }
    return out;
  }
  bool Mixed(const wchar_t* element) {
    zcElement* e = doc.GetDTD()->FindElementByName(element);
    return e && e->AllowsPCDATA();
  }
};

void Read(Loaded& l, zeXMLRootKind root, const std::string& xml, bool preferPCDATA = false) {
  l.doc.CreateDoc(L"");
  zsNativeXMLReadRequest r;
  r.pDoc = &l.doc;
  r.eRoot = root;
  r.pErrors = &l.errors;
  r.settings.PreferPCDATAToSecondChild = preferPCDATA;
  l.rc = zReadNativeXMLText(r, xml);
  for (auto& e : l.errors) l.all += zToUTF8(e) + "\n";
}

std::string Native(const std::string& lemmas) {
  return "<zedralexicon><Database><Section Name=\"en\">" + lemmas + "</Section></Database></zedralexicon>";
}

std::string TMX(const std::string& units) {
  return "<tmx version=\"1.4\"><header srclang=\"en\"/><body>" + units + "</body></tmx>";
}

struct OrderCase {
  const char* what;
  zeXMLRootKind root;
  std::string xml;
  bool preferPCDATA;
  const wchar_t* parent;
  const char* relations;
  bool mixed;
};

class ChildOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(ChildOrder, RelationsFollowTheInstances) {
  const OrderCase& c = GetParam();
  Loaded l;
  Read(l, c.root, c.xml, c.preferPCDATA);
  ASSERT_EQ(l.rc, 0) << l.all;
  EXPECT_EQ(l.Children(c.parent), c.relations) << c.what;
  EXPECT_EQ(l.Mixed(c.parent), c.mixed) << c.what;
}

std::string ManyUnits(int n, const std::string& tail) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<tu tuid=\"" + std::to_string(i) + "\"><tuv><seg>a</seg></tuv><tuv><seg>b</seg></tuv></tu>";
  return s + tail;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChildOrder,
    testing::Values(
        OrderCase{"entry level: an out-of-order repetition adds a relation", zeXMLRootKind::Native,
                  Native("<Lemma LemmaSign=\"a\"><X/><Y/><X/><Y/></Lemma>"), false, L"Lemma", "X* Y* X* Y*", false},
        OrderCase{"a later entry in another order extends the relations an earlier one made", zeXMLRootKind::Native,
                  Native("<Lemma LemmaSign=\"a\"><X/><Y/></Lemma><Lemma LemmaSign=\"b\"><Y/><X/></Lemma>"
                         "<Lemma LemmaSign=\"c\"><X/><Y/><X/></Lemma>"),
                  false, L"Lemma", "X* Y* X*", false},
        OrderCase{"a references block whose relation exists still counts as the children's place",
                  zeXMLRootKind::Native,
                  Native("<Lemma LemmaSign=\"a\"><X/><References/></Lemma>"
                         "<Lemma LemmaSign=\"b\"><X/><References/><X/></Lemma>"),
                  false, L"Lemma", "X* References? X*", false},
        OrderCase{"text after the children makes the parent mixed, which then takes children in any order",
                  zeXMLRootKind::Native,
                  Native("<Lemma LemmaSign=\"a\"><X><P/><Q/><P/>tail</X><X><Q/>w<P/><Q/></X></Lemma>"), false, L"X",
                  "P* Q* P*", true},
        OrderCase{"with PreferPCDATAToSecondChild the parent becomes mixed and takes the rest as they come",
                  zeXMLRootKind::Native, Native("<Lemma LemmaSign=\"a\"><X/><Y/><X/><Y/><Z/></Lemma>"), true, L"Lemma",
                  "X* Y* Z*", true},
        OrderCase{"deep level of a translation file", zeXMLRootKind::TMX,
                  TMX("<tu><tuv/><tuv/></tu><tu><note/><tuv/></tu><tu><tuv/><note/><tuv/><note/></tu>"), false, L"tu",
                  "tuv* note* tuv* note*", false},
        OrderCase{"thousands of units: one relation for the units, their order kept to the last", zeXMLRootKind::TMX,
                  TMX(ManyUnits(5000, "<tu><prop/><tuv/><prop/></tu>")), false, L"tu", "tuv* prop* tuv* prop*", false},
        OrderCase{"thousands of units under one parent", zeXMLRootKind::TMX, TMX(ManyUnits(5000, "")), false, L"body",
                  "tu*", false},
        OrderCase{"the entry of a translation file", zeXMLRootKind::TMX, TMX("") + "", false, L"tmx", "header* body*",
                  false}));

}  // namespace
