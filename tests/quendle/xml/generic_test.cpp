// Files outside the native vocabulary: the generic mode, where every element becomes a node and
// the structure grows from the file, and the declarations of such files in both modes.
#include <gtest/gtest.h>

#include <functional>

#include "quendle/model/clone.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/progress.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

// Reads XML of foreign vocabularies with zReadNativeXMLText and checks the element types, child
// relations, attributes and nodes that come out. Read runs one request on a new document and
// gathers the messages; the root element is then found as the document's dictionary node, and
// small helpers look up types, children and text by name. The table cases pair a text with a
// lambda that runs only after a successful read. Later tests read a second file into the same
// document to check refusals and merges, or write the document out and compare it with what is
// read back.
struct Result {
  int rc = 0;
  std::vector<std::wstring> errors;
  std::unique_ptr<zcDocument> doc{new zcDocument};
  std::string all;

  zcDTD* DTD() const { return doc->GetDTD(); }
  zcElement* Elem(const wchar_t* name) const { return DTD()->FindElementByName(name); }
  zcNode* Root() const { return doc->GetDictionary(); }
  // The element types of the child relations of `parent`, in order, as "a* b c?".
  std::string Children(const wchar_t* parent) const {
    zcElement* e = Elem(parent);
    // An unknown parent gives a text that no expected relation list equals, so the comparison
    // fails with a readable value instead of a null access.
    if (!e) return "(no element)";
    std::string out;
    for (unsigned i = 0; i < e->GetNumChildren(); ++i) {
      zcChildRelation c = e->GetChild(i);
      if (!out.empty()) out += ' ';
      out += zToUTF8(c.pElement->GetName());
      // A name without a sign is the remaining constraint, exactly one: the model (a?,b+,c*,d)
      // comes out as "a? b+ c* d".
      out += c.eConstraint == CHILD_ZEROORMORE ? "*" : c.eConstraint == CHILD_ONEORMORE ? "+"
             : c.eConstraint == CHILD_ZEROORONE ? "?" : "";
    }
    return out;
  }
  std::string Attributes(const wchar_t* element) const {
    zcElement* e = Elem(element);
    std::string out;
    // An unknown element gives the same empty string as one without attributes. The order is the
    // stored one, which several cases check.
    for (unsigned i = 0; e && i < e->GetNumAttributes(); ++i) out += (out.empty() ? "" : " ") + zToUTF8(e->GetAttribute(i)->GetName());
    return out;
  }
  bool Mentions(const char* what) const { return all.find(what) != std::string::npos; }
};

// The request points into the Result, so the document and the error list must outlive the read.
// Messages are joined into all once the read has ended, one line each, so all is empty exactly
// when there were none.
Result Read(const std::string& xml, zeNativeXMLMode mode = zeNativeXMLMode::Generic, zsXMLImportSettings settings = {},
            zcProgress* progress = nullptr) {
  Result r;
  r.doc->CreateDoc(L"");
  zsNativeXMLReadRequest req;
  req.pDoc = r.doc.get();
  req.pErrors = &r.errors;
  req.eMode = mode;
  req.settings = settings;
  req.pProgress = progress;
  r.rc = zReadNativeXMLText(req, xml);
  for (auto& e : r.errors) r.all += zToUTF8(e) + "\n";
  return r;
}

// Joins the text nodes directly under n and leaves out text inside child elements: a root holding
// "head", an element and "tail" gives "headtail". Null gives an empty string, so a ChildNamed
// result can be passed in unchecked.
std::wstring TextOf(zcNode* n) {
  std::wstring t;
  for (int i = 0; n && i < n->GetNumChildren(); ++i)
    if (n->GetChild(i)->GetClassType() == NODE_TEXTNODE) t += static_cast<zcText*>(n->GetChild(i))->GetText();
  return t;
}

zcNode* ChildNamed(zcNode* n, const wchar_t* name, int nth = 0) {
  for (int i = 0; n && i < n->GetNumChildren(); ++i) {
    zcNode* c = n->GetChild(i);
    // nth counts from 0 and is lowered only on a child whose name matches, because the conditions
    // run from left to right. With nth 1, the first match compares 1 and leaves 0, and the second
    // match is returned. Children without an element type are passed over.
    if (c->GetElement() && std::wstring(c->GetElement()->GetName()) == name && nth-- == 0) return c;
  }
  return nullptr;
}

struct GenericCase {
  const char* what;
  std::string xml;
  bool preferPCDATA;
  std::function<void(const Result&)> check;
};

class GenericXML : public testing::TestWithParam<GenericCase> {};

TEST_P(GenericXML, Reads) {
  const GenericCase& c = GetParam();
  zsXMLImportSettings s;
  s.PreferPCDATAToSecondChild = c.preferPCDATA;
  Result r = Read(c.xml, zeNativeXMLMode::Generic, s);
  // These checks are fatal because the case's lambda follows Root() without testing it. A fatal
  // check inside the lambda leaves just that lambda.
  ASSERT_EQ(r.rc, 0) << r.all;
  ASSERT_TRUE(r.Root());
  c.check(r);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GenericXML,
    testing::Values(
        GenericCase{"no DTD: the structure and attributes come from the instance",
                    "<book lang='en'><entry hw='a'><gloss>x</gloss></entry><entry hw='b'/></book>", false,
                    [](const Result& r) {
                      // The root's type gets the dictionary ID and class by its place in the file,
                      // not by its name, which is book here.
                      EXPECT_EQ(r.Root()->GetElement()->GetID(), (moID)ELEMID_DICTIONARY);
                      EXPECT_EQ(r.Root()->GetElement()->GetClass(), NODE_DICTIONARY);
                      EXPECT_EQ(r.doc->GetProperties()->GetString(L"Document", L"Type", L""), L"XML");
                      EXPECT_EQ(r.Children(L"book"), "entry*");
                      EXPECT_EQ(r.Children(L"entry"), "gloss*");
                      zcAttribute* hw = r.Elem(L"entry")->FindAttributeByName(L"hw");
                      ASSERT_TRUE(hw);
                      // With no declaration to go by, an attribute is plain text and may be
                      // absent.
                      EXPECT_EQ(hw->GetType(), ATTR_CDATA);
                      EXPECT_EQ(hw->GetDefaultType(), ATTRDEF_IMPLIED);
                      EXPECT_STREQ(ChildNamed(r.Root(), L"entry", 1)->GetAttributeS(hw), L"b");
                      EXPECT_STREQ(r.Root()->GetAttributeSByName(L"lang"), L"en");
                      EXPECT_EQ(TextOf(ChildNamed(ChildNamed(r.Root(), L"entry"), L"gloss")), L"x");
                    }},
        GenericCase{"attributes are made in name order, whatever their order in the file",
                    "<r><e zeta='1' alpha='2' mid='3'/></r>", false,
                    [](const Result& r) { EXPECT_EQ(r.Attributes(L"e"), "alpha mid zeta"); }},
        GenericCase{"an attribute and its alias on one element: the later in the file gives the value",
                    "<r><e b='1' zedralex__attr__62='2' a='0'/><e zedralex__attr__62='3' b='4'/></r>", false,
                    [](const Result& r) {
                      // 62 is "b" in hex, so both spellings set one attribute. On the first e the
                      // alias comes second and its 2 replaces the 1; on the second e the plain
                      // name comes second and its 4 replaces the 3. The a is listed first because
                      // new attributes are made in name order.
                      EXPECT_EQ(r.Attributes(L"e"), "a b");
                      EXPECT_STREQ(ChildNamed(r.Root(), L"e")->GetAttributeSByName(L"b"), L"2");
                      EXPECT_STREQ(ChildNamed(r.Root(), L"e")->GetAttributeSByName(L"a"), L"0");
                      EXPECT_STREQ(ChildNamed(r.Root(), L"e", 1)->GetAttributeSByName(L"b"), L"4");
                    }},
        GenericCase{"an element with fewer attributes after one with more takes only its own",
                    "<r><e z='1' y='2' x='3'/><e w='4'/><e y='5' w='6'/></r>", false,
                    [](const Result& r) {
                      // Name order holds only among the new attributes of one element: the first e
                      // makes x, y and z, and w, first seen on the second e, goes to the end.
                      EXPECT_EQ(r.Attributes(L"e"), "x y z w");
                      zcNode* second = ChildNamed(r.Root(), L"e", 1);
                      EXPECT_STREQ(second->GetAttributeSByName(L"w"), L"4");
                      // Values left over from the first e, read just before with three attributes,
                      // would show up here.
                      for (const wchar_t* empty : {L"x", L"y", L"z"}) EXPECT_STREQ(second->GetAttributeSByName(empty), L"") << empty;
                      zcNode* third = ChildNamed(r.Root(), L"e", 2);
                      EXPECT_STREQ(third->GetAttributeSByName(L"w"), L"6");
                      EXPECT_STREQ(third->GetAttributeSByName(L"y"), L"5");
                      EXPECT_STREQ(third->GetAttributeSByName(L"z"), L"");
                    }},
        GenericCase{"an attribute named id is an ordinary attribute", "<r id='7'><e id='x1'/></r>", false,
                    [](const Result& r) {
                      EXPECT_STREQ(ChildNamed(r.Root(), L"e")->GetAttributeSByName(L"id"), L"x1");
                      EXPECT_STREQ(r.Root()->GetAttributeSByName(L"id"), L"7");
                    }},
        GenericCase{"text directly inside the root is kept; outside it is dropped",
                    "<!-- c -->\n<r>head<e/>tail</r>\n", false,
                    [](const Result& r) {
                      EXPECT_EQ(TextOf(r.Root()), L"headtail");
                      EXPECT_TRUE(r.Elem(L"r")->AllowsPCDATA());
                    }},
        GenericCase{"indentation with spaces becomes text; line feeds and tabs go",
                    "<r>\n  <e/>\n\t</r>", false,
                    [](const Result& r) {
                      // The stretch before e is a line feed and two spaces, of which the spaces
                      // stay; the one after it, a line feed and a tab, vanishes.
                      EXPECT_EQ(TextOf(r.Root()), L"  ");
                      EXPECT_TRUE(r.Elem(L"r")->AllowsPCDATA());
                    }},
        GenericCase{"xml:space preserve keeps line feeds", "<r><e xml:space='preserve'>a\nb</e></r>", false,
                    [](const Result& r) { EXPECT_EQ(TextOf(ChildNamed(r.Root(), L"e")), L"a\nb"); }},
        GenericCase{"siblings of one type in order give one child relation", "<r><p><a/><a/><b/></p><p><a/><b/><b/></p></r>",
                    false, [](const Result& r) { EXPECT_EQ(r.Children(L"p"), "a* b*"); }},
        GenericCase{"an out-of-order repetition adds a second relation", "<r><p><a/><b/><a/></p></r>", false,
                    [](const Result& r) {
                      // The second a follows a b, and the first a relation already lies behind
                      // that place, so a third relation is added at the end and p stays unmixed.
                      EXPECT_EQ(r.Children(L"p"), "a* b* a*");
                      EXPECT_FALSE(r.Elem(L"p")->AllowsPCDATA());
                    }},
        GenericCase{"with PreferPCDATAToSecondChild it makes the parent mixed", "<r><p><a/><b/><a/></p></r>", true,
                    [](const Result& r) {
                      // The same child order as in the case before, but p becomes mixed instead of
                      // growing: two relations remain, and the third child is still kept as a
                      // node.
                      EXPECT_EQ(r.Children(L"p"), "a* b*");
                      EXPECT_TRUE(r.Elem(L"p")->AllowsPCDATA());
                      EXPECT_EQ(ChildNamed(r.Root(), L"p")->GetNumChildren(), 3);
                    }},
        GenericCase{"text is stored plain: an escaped entity reference stays text",
                    "<r><e a='&amp;lt;'>&amp;lt; &lt;b&gt; &quot;</e></r>", false,
                    [](const Result& r) {
                      zcNode* e = ChildNamed(r.Root(), L"e");
                      // The parser has already turned the escaped ampersand into a plain one.
                      // Decoding once more would make a less-than sign of the first four
                      // characters and change the text.
                      EXPECT_EQ(TextOf(e), L"&lt; <b> \"");
                      EXPECT_STREQ(e->GetAttributeSByName(L"a"), L"&lt;");
                    }},
        GenericCase{"CDATA sections are read as text", "<r><e><![CDATA[<x>&]]></e></r>", false,
                    [](const Result& r) { EXPECT_EQ(TextOf(ChildNamed(r.Root(), L"e")), L"<x>&"); }},
        GenericCase{"a DTD sequence with a choice group", "<!DOCTYPE r [<!ELEMENT r (a,(b|c)*,d)>]><r><a/><d/></r>", false,
                    [](const Result& r) {
                      // The group's star goes to each of its names. Child relations are an ordered
                      // list and cannot say that b and c may alternate, so r also becomes mixed,
                      // which takes children in any order.
                      EXPECT_EQ(r.Children(L"r"), "a b* c* d");
                      EXPECT_TRUE(r.Elem(L"r")->AllowsPCDATA());
                    }},
        GenericCase{"a mixed model", "<!DOCTYPE r [<!ELEMENT r (m)><!ELEMENT m (#PCDATA|x|y)*>]><r><m>t</m></r>", false,
                    [](const Result& r) {
                      EXPECT_EQ(r.Children(L"m"), "x* y*");
                      EXPECT_TRUE(r.Elem(L"m")->AllowsPCDATA());
                    }},
        GenericCase{"a group's own occurrence sign is dropped", "<!DOCTYPE r [<!ELEMENT r (a,b)+>]><r><a/><b/></r>", false,
                    [](const Result& r) { EXPECT_EQ(r.Children(L"r"), "a b"); }},
        GenericCase{"occurrence signs of names", "<!DOCTYPE r [<!ELEMENT r (a?,b+,c*,d)>]><r><b/><d/></r>", false,
                    [](const Result& r) { EXPECT_EQ(r.Children(L"r"), "a? b+ c* d"); }},
        GenericCase{"an enumeration becomes a list attribute; IDREFS stays text",
                    "<!DOCTYPE r [<!ELEMENT r (e*)><!ELEMENT e EMPTY>"
                    "<!ATTLIST e kind (noun|verb) 'verb' refs IDREFS #IMPLIED need CDATA #REQUIRED>]>"
                    "<r><e kind='noun' refs='a b' need='x'/></r>",
                    false,
                    [](const Result& r) {
                      zcElement* e = r.Elem(L"e");
                      zcAttribute* kind = e->FindAttributeByName(L"kind");
                      ASSERT_TRUE(kind);
                      EXPECT_EQ(kind->GetType(), ATTR_LIST);
                      ASSERT_TRUE(kind->GetList());
                      // The list is named after the element and the attribute, joined by an
                      // underscore.
                      EXPECT_STREQ(kind->GetList()->GetName(), L"e_kind");
                      ASSERT_EQ(kind->GetList()->GetNumItems(), 2u);
                      EXPECT_STREQ(kind->GetList()->GetItemText(0), L"noun");
                      EXPECT_STREQ(kind->GetList()->GetItemText(1), L"verb");
                      EXPECT_STREQ(kind->GetDefault(), L"verb");
                      zcAttribute* refs = e->FindAttributeByName(L"refs");
                      ASSERT_TRUE(refs);
                      EXPECT_EQ(refs->GetType(), ATTR_CDATA);
                      EXPECT_EQ(refs->GetDefaultType(), ATTRDEF_IMPLIED);
                      EXPECT_EQ(e->FindAttributeByName(L"need")->GetDefaultType(), ATTRDEF_REQUIRED);
                      zcNode* n = ChildNamed(r.Root(), L"e");
                      // The node gives the ID of the list item, not its text. The file says noun
                      // while the default is verb, so a reader that applied the default over the
                      // written value would fail here.
                      EXPECT_EQ(n->GetAttributeListID(kind), kind->GetList()->FindByText(L"noun"));
                      EXPECT_STREQ(n->GetAttributeS(refs), L"a b");
                    }},
        GenericCase{"an attribute list for an undeclared element is a load error",
                    "<!DOCTYPE r [<!ELEMENT r EMPTY><!ATTLIST ghost a CDATA #IMPLIED>]><r/>", false,
                    [](const Result& r) {
                      // The message does not fail the read, since Reads has already asked for a
                      // code of 0; ghost is not made just to hold the attribute.
                      EXPECT_TRUE(r.Mentions("Could not add attribute [a] as element [ghost] does not exist")) << r.all;
                      EXPECT_FALSE(r.Elem(L"ghost"));
                    }},
        GenericCase{"a root declared after another element becomes the dictionary type",
                    "<!DOCTYPE r [<!ELEMENT a (#PCDATA)><!ELEMENT r (a*)>]><r><a>t</a></r>", false,
                    [](const Result& r) {
                      // The dictionary ID follows the root of the file, not the order of
                      // declarations: a is declared first yet ends as an ordinary node type.
                      EXPECT_EQ(r.Elem(L"r")->GetID(), (moID)ELEMID_DICTIONARY);
                      EXPECT_NE(r.Elem(L"a")->GetID(), (moID)ELEMID_DICTIONARY);
                      EXPECT_EQ(r.Elem(L"a")->GetClass(), NODE_NODE);
                      EXPECT_EQ(TextOf(ChildNamed(r.Root(), L"a")), L"t");
                    }}),
    [](const testing::TestParamInfo<GenericCase>& info) { return "case" + std::to_string(info.index); });

TEST(GenericXMLStyles, NewElementStylesCarryStyleBetween) {
  zsXMLImportSettings s;
  s.StyleBetween = L" ~ ";
  Result r = Read("<r><e/></r>", zeNativeXMLMode::Generic, s);
  ASSERT_EQ(r.rc, 0) << r.all;
  ASSERT_GE(r.doc->GetNumStyleSets(), 1u);
  // The read created the type e, and its style took the separator from the import settings.
  zcStyleElement* style = r.doc->GetStyleSet(0)->FindElementStyle(r.Elem(L"e"));
  ASSERT_TRUE(style);
  EXPECT_EQ(style->GetBetween(), L" ~ ");
}

TEST(GenericXMLFaults, ADocumentWithADictionaryIsLeftAlone) {
  Result first = Read("<r><e/></r>");
  ASSERT_EQ(first.rc, 0);
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest req;
  req.pDoc = first.doc.get();
  req.pErrors = &errors;
  req.eMode = zeNativeXMLMode::Generic;
  zcNode* root = first.Root();
  // Counted before the second read, to show that the refused file leaves none of its own types
  // behind.
  const unsigned types = first.DTD()->GetNumElements();
  EXPECT_EQ(zReadNativeXMLText(req, "<other><x/></other>"), -1);
  EXPECT_EQ(first.Root(), root);
  EXPECT_EQ(first.DTD()->GetNumElements(), types);
  ASSERT_FALSE(errors.empty());
}

TEST(GenericXMLFaults, HostileFilesGiveErrorsNotCrashes) {
  struct Case {
    const char* what;
    std::string xml;
    const char* mention;
  };
  // Each level names the previous one ten times.
  std::string laughs = "<!DOCTYPE r [<!ENTITY a 'xxxxxxxxxx'>";
  // The entity a is ten characters and each next letter is ten times as long: b gives 100, and l,
  // the twelfth, a 1 with twelve zeros. The loop ends at l, the entity the root refers to.
  for (int i = 1; i < 12; ++i) {
    std::string prev(1, char('a' + i - 1)), ref = "&" + prev + ";";
    std::string val;
    for (int k = 0; k < 10; ++k) val += ref;
    laughs += "<!ENTITY " + std::string(1, char('a' + i)) + " '" + val + "'>";
  }
  laughs += "]><r>&l;</r>";
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += "<d>";
  for (int i = 0; i < 2000; ++i) deep += "</d>";
  const Case cases[] = {
      {"entity expansion", laughs, "entity expansion"},
      {"an external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><r>&x;</r>", "refused"},
      {"an external DTD", "<!DOCTYPE r SYSTEM 'file:///etc/passwd'><r/>", "refused"},
      {"nesting too deep", deep, "nested deeper"},
      {"broken XML", "<r><e></r>", "Fatal error"},
      {"no root at all", "", "Fatal error"},
  };
  for (const Case& c : cases) {
    Result r = Read(c.xml);
    EXPECT_TRUE(r.Mentions(c.mention)) << c.what << ": " << r.all;
    // The usual start of a Unix passwd file; it would turn up in a message that quoted the file.
    EXPECT_EQ(r.all.find("root:x:0:0"), std::string::npos) << c.what;
  }
}

class CancelAtOnce : public zcProgress {
public:
  void Init(const std::wstring&, const std::wstring&, int, int) override {}
  bool Update(int, const std::wstring&) override { return false; }
  // Answers true so that a reader that asks here first goes on to Update, and the cancel arrives
  // even in a file this small.
  bool ShouldUpdate() override { return true; }
};

TEST(GenericXMLFaults, CancelStopsWithALoadError) {
  CancelAtOnce cancel;
  Result r = Read("<r><e/><e/></r>", zeNativeXMLMode::Generic, {}, &cancel);
  EXPECT_EQ(r.rc, -1);
  EXPECT_TRUE(r.Mentions("cancelled")) << r.all;
}

// A wide root (many records) is read with the order check kept per open element; the result
// is the same relations as for a short file.
TEST(GenericXMLScale, AWideRootKeepsOneRelationPerType) {
  std::string xml = "<r>";
  // A reader that walked the earlier children again for each record would take about 200 million
  // steps here, half of 20000 times 20000.
  for (int i = 0; i < 20000; ++i) xml += "<rec n='" + std::to_string(i) + "'><a>x</a><b/></rec>";
  xml += "</r>";
  Result r = Read(xml);
  ASSERT_EQ(r.rc, 0) << r.all;
  EXPECT_EQ(r.Children(L"r"), "rec*");
  EXPECT_EQ(r.Children(L"rec"), "a* b*");
  EXPECT_EQ(r.Root()->GetNumChildren(), 20000);
}

// The native importer reading a file of another vocabulary: the first two declarations name the
// dictionary and section elements; a merge keeps the document's names.
TEST(NonNativeDeclarations, FirstTwoNameTheDictionaryAndSection) {
  const std::string xml =
      "<!DOCTYPE lexicon [<!ELEMENT lexicon (part+)><!ELEMENT part (item*)>"
      "<!ELEMENT item (form,(note|gloss)*)><!ELEMENT form (#PCDATA)><!ELEMENT note (#PCDATA)>"
      "<!ELEMENT gloss (#PCDATA)><!ATTLIST item pos (n|v) #IMPLIED>]>"
      "<lexicon><part Name='one'><item LemmaSign='w' pos='v'><form>w</form><gloss>g</gloss></item></part></lexicon>";
  Result r = Read(xml, zeNativeXMLMode::Load);
  ASSERT_EQ(r.rc, 0) << r.all;
  EXPECT_STREQ(r.DTD()->GetElementByID(ELEMID_DICTIONARY)->GetName(), L"lexicon");
  EXPECT_STREQ(r.DTD()->GetElementByID(ELEMID_SECTION)->GetName(), L"part");
  // item, the child of the section type, takes the entry ID, so its nodes count as entries of the
  // section while the type keeps its own name.
  zcElement* entry = r.DTD()->GetElementByID(ELEMID_ENTRY);
  EXPECT_STREQ(entry->GetName(), L"item");
  EXPECT_EQ(r.Children(L"item"), "form note* gloss*");
  zcAttribute* pos = entry->FindAttributeByName(L"pos");
  ASSERT_TRUE(pos);
  EXPECT_EQ(pos->GetType(), ATTR_LIST);
  ASSERT_EQ(r.doc->GetDictionary()->GetNumLanguages(), 1);
  EXPECT_EQ(r.doc->GetDictionary()->GetLanguage(0)->GetNumEntries(), 1);

  // Merged into that document under other names: the document's element names stay.
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest req;
  req.pDoc = r.doc.get();
  req.pErrors = &errors;
  req.eMode = zeNativeXMLMode::Merge;
  // Read alone, these first two declarations would name the dictionary and section book and
  // chapter. In a merge they stand for the types the document already has, so the new entry joins
  // the first one and the section then holds two.
  const std::string other =
      "<!DOCTYPE book [<!ELEMENT book (chapter+)><!ELEMENT chapter (item*)>]>"
      "<book><chapter Name='one'><item LemmaSign='z'/></chapter></book>";
  EXPECT_EQ(zReadNativeXMLText(req, other), 0);
  EXPECT_STREQ(r.DTD()->GetElementByID(ELEMID_DICTIONARY)->GetName(), L"lexicon");
  EXPECT_STREQ(r.DTD()->GetElementByID(ELEMID_SECTION)->GetName(), L"part");
  EXPECT_EQ(r.doc->GetDictionary()->GetLanguage(0)->GetNumEntries(), 2);
}

// A merge maps the file's declarations onto the document's types: an attribute the document
// already has keeps its data type, even when the file enumerates its values.
TEST(NonNativeDeclarations, AMergeKeepsTheDataTypeOfAnExistingAttribute) {
  const std::string first =
      "<!DOCTYPE lexicon [<!ELEMENT lexicon (part+)><!ELEMENT part (item*)><!ELEMENT item EMPTY>"
      "<!ATTLIST item note CDATA #IMPLIED>]>"
      "<lexicon><part><item LemmaSign='a' note='free text'/></part></lexicon>";
  Result r = Read(first, zeNativeXMLMode::Load);
  ASSERT_EQ(r.rc, 0) << r.all;
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest req;
  req.pDoc = r.doc.get();
  req.pErrors = &errors;
  req.eMode = zeNativeXMLMode::Merge;
  const std::string second =
      "<!DOCTYPE lexicon [<!ELEMENT lexicon (part+)><!ELEMENT part (item*)><!ELEMENT item EMPTY>"
      "<!ATTLIST item note (x|y) #IMPLIED>]>"
      "<lexicon><part><item LemmaSign='b' note='x'/></part></lexicon>";
  EXPECT_EQ(zReadNativeXMLText(req, second), 0);
  zcAttribute* note = r.DTD()->GetElementByID(ELEMID_ENTRY)->FindAttributeByName(L"note");
  ASSERT_TRUE(note);
  // The document's plain text type wins over the file's enumeration. A list of x and y would have
  // no item for the "free text" already stored.
  EXPECT_EQ(note->GetType(), ATTR_CDATA);
  zcLanguage* section = r.doc->GetDictionary()->GetLanguage(0);
  ASSERT_EQ(section->GetNumEntries(), 2);
  EXPECT_STREQ(section->GetEntry(0)->GetAttributeS(note), L"free text");
  EXPECT_STREQ(section->GetEntry(1)->GetAttributeS(note), L"x");
}

// The structure such a document grows is written as native XML (the structure part of its native
// file) and read back alone as the same structure: the element types the file declared and no
// others, with their IDs, classes, attributes (an enumeration as a list, "id" as an attribute)
// and child relations, even where a type is named like a type of the native vocabulary. Merged
// into a dictionary, the whole text is refused with a message and changes nothing: its nodes are
// not entries of sections.
TEST(GenericXMLStructure, IsWrittenAndReadBackAloneButNeverMergedIntoADictionary) {
  // term has no element declaration of its own, but the content model of glossary names it, so the
  // type exists when its attribute list comes. Lemma and Sense are known only from their use in
  // the file and are plain types here despite their native names.
  Result r = Read(
      "<!DOCTYPE glossary [<!ELEMENT glossary (term|reference)*><!ATTLIST term kind (noun|verb) #IMPLIED>]>"
      "<glossary><term id='t1' kind='verb'>a</term><reference to='t1'/><Lemma pronunciation='x'><Sense/></Lemma>"
      "</glossary>");
  ASSERT_EQ(r.rc, 0) << r.all;
  const std::string structure = zWriteStructureXML(r.doc.get());
  // A separate empty document, so that what is compared at the end can only come from the
  // structure text.
  zcDocument back;
  back.CreateDoc(L"XML");
  std::vector<std::wstring> errors;
  ASSERT_TRUE(zReadStructureXML(&back, structure, &errors)) << (errors.empty() ? "" : zToUTF8(errors[0]));
  // The streamed message is evaluated only when the check fails, so errors[0] is not touched for
  // an empty list.
  EXPECT_TRUE(errors.empty()) << zToUTF8(errors[0]);
  EXPECT_EQ(back.GetDTD()->GetNumElements(), r.DTD()->GetNumElements());
  // The generic document has a dictionary type but no section type, and reading its structure back
  // must not bring one in.
  EXPECT_FALSE(back.GetDTD()->GetElementByID(ELEMID_SECTION));
  EXPECT_EQ(zWriteStructureXML(&back), structure);

  std::string whole;
  ASSERT_TRUE(zWriteNativeXML(r.doc.get(), whole));
  Result open = Read("<!DOCTYPE lexicon [<!ELEMENT lexicon (part+)><!ELEMENT part (item*)>]><lexicon><part><item "
                     "LemmaSign='a'/></part></lexicon>",
                     zeNativeXMLMode::Load);
  ASSERT_EQ(open.rc, 0) << open.all;
  // The structure text is the measure for an unchanged document: a refused merge that had already
  // added types would alter it.
  const std::string before = zWriteStructureXML(open.doc.get());
  std::vector<std::wstring> mergeErrors;
  zsNativeXMLReadRequest merge;
  merge.pDoc = open.doc.get();
  merge.pErrors = &mergeErrors;
  merge.eMode = zeNativeXMLMode::Merge;
  EXPECT_EQ(zReadNativeXMLText(merge, whole), -1);
  // Stops here on an empty list, because the next line reads its first message.
  ASSERT_FALSE(mergeErrors.empty());
  EXPECT_NE(zToUTF8(mergeErrors[0]).find("another vocabulary"), std::string::npos) << zToUTF8(mergeErrors[0]);
  EXPECT_EQ(zWriteStructureXML(open.doc.get()), before);
}

// An XML file of no known vocabulary: declared and undeclared elements, an enumerated attribute,
// attributes out of name order, "id", text directly in the root and between its children,
// indentation, an entity, CDATA, characters outside the Basic Multilingual Plane, preserved line
// breaks and element names the native vocabulary reads in its own way (Sense, Subentry,
// References, dtd, zedralexicon).
const char kGenericXML[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE glossary [\n"
    "  <!ELEMENT glossary (#PCDATA|term|Sense|note|References)*>\n"
    "  <!ATTLIST term kind (noun|verb) #IMPLIED>\n"
    "  <!ENTITY co \"company\">\n"
    "]>\n"
    "<glossary lang=\"en\" id=\"g1\">Intro &amp; &co;\n"
    "  <term zeta=\"z\" id=\"t1\" kind=\"verb\" alpha=\"a &lt; b\">caf\xC3\xA9 <b>bold</b><![CDATA[<raw> & ]]></term>\n"
    "  <Sense n=\"1\"><Subentry>sub</Subentry><b/></Sense>\n"
    "  <term kind=\"noun\">\xF0\x9F\x98\x80 face</term> between \n"
    "  <References><dtd>not a block</dtd><zedralexicon/></References>\n"
    "  <note xml:space=\"preserve\">line one\n\ttabbed</note>\n"
    "</glossary>\n";

// The document such a file becomes, exported as native XML, reads back as the same document:
// every node with its element type, ID, attributes, text and place, the same structure and
// entities, and the document's type. Exported without node IDs, the nodes come back the same in
// their places. The export writes the whole document or nothing.
TEST(GenericXMLStructure, ADocumentExportedAsNativeXMLReadsBackEqual) {
  Result r = Read(kGenericXML);
  ASSERT_EQ(r.rc, 0) << r.all;
  // The root has five child elements, so eight children mean that at least three stretches of text
  // between them were kept as nodes.
  ASSERT_GE(r.Root()->GetNumChildren(), 8);
  for (bool ids : {true, false}) {
    SCOPED_TRACE(ids ? "with node IDs" : "without node IDs");
    zsNativeXMLWriteOptions o;
    o.bIDs = ids;
    o.bUsersAndSorting = true;
    std::string text;
    ASSERT_TRUE(zWriteNativeXML(r.doc.get(), text, o));
    // The export is native XML whatever vocabulary the document came from, so it is read in Load
    // mode, not Generic.
    Result back = Read(text, zeNativeXMLMode::Load);
    ASSERT_EQ(back.rc, 0) << back.all;
    // Not one message may appear, warnings included, which a code of 0 alone would not show.
    EXPECT_EQ(back.all, "");
    ASSERT_TRUE(back.Root());
    zsCompareContext ctx;
    ctx.bStrictAttributeTypes = true;
    ctx.bCompareElementIDs = true;
    // Without IDs in the text the nodes get new ones on reading, which need not match, so IDs are
    // compared only in the pass that wrote them.
    ctx.bCompareNodeIDs = ids;
    EXPECT_TRUE(r.Root()->CompareTree(back.Root(), ctx)) << text;
    EXPECT_EQ(zToUTF8(back.Root()->GenerateXML()), zToUTF8(r.Root()->GenerateXML()));
    EXPECT_EQ(zWriteStructureXML(back.doc.get()), zWriteStructureXML(r.doc.get()));
    EXPECT_EQ(back.doc->GetProperties()->GetString(L"Document", L"Type", L""), L"XML");
    std::string again;
    ASSERT_TRUE(zWriteNativeXML(back.doc.get(), again, o));
    // With IDs kept, writing the document that was read back gives the same text byte for byte, so
    // repeated exports do not drift.
    if (ids) EXPECT_EQ(again, text);
  }
}
}  // namespace
