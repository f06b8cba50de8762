// The native XML writer's output, byte for byte: the files in expected/ hold what the writer gave
// on the shipped sample, on small fixtures of both generated shapes and on a document with every
// kind of node under every write option. A change of output shows here as the first differing
// line. To write the files anew after a deliberate change of the format, run the test with
// ZD_WRITE_EXPECTED set; the test then writes them and fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "Shared/testdata/fixture.h"
#include "quendle/model/numbering.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/quendle/text/temp_dir.h"
#include "xml_fixture.h"

namespace {

namespace fs = std::filesystem;

// The folder comes from the source-tree macro, so the test reads, and under ZD_WRITE_EXPECTED
// replaces, the files of the source tree itself. The case name goes into the path unchanged:
// "sample" gives expected/sample.xml.
std::string ExpectedPath(const std::string& name) {
  return std::string(ZD_SOURCE_DIR) + "/tests/quendle/xml/expected/" + name + ".xml";
}

// The line where two texts first differ, with its number, or "" when they are equal.
std::string FirstDifferentLine(const std::string& want, const std::string& got) {
  // Equal texts leave here, so the code below can count on a difference.
  if (want == got) return "";
  size_t at = 0, line = 1;
  while (at < want.size() && at < got.size() && want[at] == got[at]) {
    if (want[at] == '\n') ++line;
    ++at;
  }
  auto lineAround = [&](const std::string& s) {
    // The search backwards starts one byte before the difference, so a line break that is itself
    // the differing byte does not count as the start of its line. For "ab\ncd" against "ab\ncx",
    // at is 4, the break is found at 2 and the line starts at 3, which gives "cd". With at 0 there
    // is nothing before, and the line starts at 0.
    size_t b = s.rfind('\n', at ? at - 1 : 0);
    b = (b == std::string::npos || at == 0) ? 0 : b + 1;
    size_t e = s.find('\n', at);
    // The cap of 400 bytes keeps a very long line from flooding the failure message.
    return s.substr(b, std::min<size_t>(e == std::string::npos ? s.size() - b : e - b, 400));
  };
  return "line " + std::to_string(line) + " (sizes " + std::to_string(want.size()) + " and " +
         std::to_string(got.size()) + ")\nexpected: " + lineAround(want) + "\nwritten:  " + lineAround(got);
}

// Gives null when the reader returns anything but 0, and the test's ASSERT_TRUE then ends the case
// before the writer is called.
std::unique_ptr<zcDocument> ReadSample() {
  auto doc = std::make_unique<zcDocument>();
  doc->CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest r;
  r.pDoc = doc.get();
  r.pErrors = &errors;
  if (zReadNativeXMLFile(r, zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml")) != 0) return nullptr;
  return doc;
}

// The fixed 7 and the entry count are part of what the expected files record, so a change to
// either calls for new files.
std::unique_ptr<zcDocument> Fixture(int entries, zeFixtureShape shape) {
  auto doc = std::make_unique<zcDocument>();
  zBuildFixtureDictionary(*doc, entries, 7, shape);
  return doc;
}

// Homonyms (one incomplete), references to entries and senses across sections, CDATA beside
// text, text that did not parse, every attribute data type, hidden characters' worth of spaced
// text, nodes beside the sections and names XML cannot carry.
std::unique_ptr<zcDocument> EveryKindOfNode() {
  // The zsXMLDoc constructor has already set up the types, lists, style sets and both sections.
  // Each Entry call below adds an entry whose child 0 is a sense holding one TE, which is why
  // GetChild(0) serves as "the sense" from here on.
  zsXMLDoc d;
  zcEntry* a = d.Entry(d.en, L"bank", L"rive & <bord>");
  zcEntry* b = d.Entry(d.en, L"bank", L"banque \"x\" 'y'\ttab\r\nline");
  a->SetHomNum(1);
  b->SetHomNum(2);
  // This is the entry that bIncludeIncomplete = false in EveryOption acts on, while the references
  // below still point at it.
  b->SetIncomplete(true);
  zcEntry* f = d.Entry(d.fr, L"\u00E9t\u00E9 \U0001F600", L"summer  with  spaces ");
  zcDTD* dtd = d.doc->GetDTD();
  auto* r = static_cast<zcReferences*>(d.New(ELEMID_REFERENCES));
  a->AddChildLast(r);
  // References are stored by ID, so their targets have to exist before this point.
  r->AddRefEntry(b->GetID(), dtd->GetCrossRefTypeByName(L"see")->GetID());
  r->AddRefSense(b->GetID(), b->GetChild(0)->GetID(), dtd->GetCrossRefTypeByName(L"see")->GetID());
  r->AddRefEntry(f->GetID(), dtd->GetCrossRefTypeByName(L"compare")->GetID());
  auto* back = static_cast<zcReferences*>(d.New(ELEMID_REFERENCES));
  f->GetChild(0)->AddChildLast(back);
  back->AddRefEntry(a->GetID(), dtd->GetCrossRefTypeByName(L"see")->GetID());

  zcElement* el = d.note;
  // Labels and Sorted share this one list in the fixture, so its item IDs are valid for both
  // attributes.
  zcAttrList* usage = el->FindAttributeByName(L"Labels")->GetList();
  zcNode* n = d.NewNote();
  // The value joins characters that need escaping in an attribute with \x01, which XML 1.0 does
  // not allow even as a character reference.
  n->SetAttributeS(el->FindAttributeByName(L"Text"), L"a \"quoted\" <text> & more\nnext\x01");
  n->SetAttributeI(el->FindAttributeByName(L"Count"), -42);
  n->SetAttributeListID(el->FindAttributeByName(L"Kind"), (unsigned)el->FindAttributeByName(L"Kind")->GetList()->GetItemID(2));
  // Item 3 is added before item 0, so the expected file also records the order in which the writer
  // puts several values.
  n->AddAttributeListID(el->FindAttributeByName(L"Labels"), (unsigned)usage->GetItemID(3));
  n->AddAttributeListID(el->FindAttributeByName(L"Labels"), (unsigned)usage->GetItemID(0));
  n->AddAttributeListID(el->FindAttributeByName(L"Sorted"), (unsigned)usage->GetItemID(1));
  n->SetAttributeS(el->FindAttributeByName(L"Script"), L"return a < b and c > d");
  // Long enough to be held as UTF-8.
  n->SetAttributeS(el->FindAttributeByName(L"Arabic"),
                   L"\u0643\u062A\u0627\u0628 \u0643\u062A\u0627\u0628 \u0643\u062A\u0627\u0628 & <\u0643\u062A\u0627\u0628> "
                   L"\u0643\u062A\u0627\u0628 \u0643\u062A\u0627\u0628 \"\u0643\u062A\u0627\u0628\"\t\u0643\u062A\u0627\u0628");
  // An explicit empty value on a required attribute whose default is "yes", which is a different
  // case from a value that was never set.
  n->SetAttributeS(el->FindAttributeByName(L"Fixed"), L"");
  // U+FFFE may not occur in XML, while U+10348 may and takes four bytes in UTF-8.
  n->AddChildLast(d.doc->AllocateTextNodeWithValue(L"before <b> & \uFFFE\U00010348 "));
  zcCDATA* c = d.doc->AllocateCDataNode();
  // Written as it stands, the "]]>" in the text would end the CDATA section early.
  c->SetText(std::wstring(L"<raw> ]]> & stuff"));
  n->AddChildLast(c);
  zcErrorNode* broken = d.doc->AllocateErrorNode();
  broken->SetErrorType(PARSEERROR_UNESCAPEDLT);
  broken->SetErrorText(L"money <b>box & co");
  broken->SetErrorSuggestion(L"line 1, column 14: end tag missing");
  n->AddChildLast(broken);
  a->GetChild(0)->AddChildLast(n);

  zcNode* sub = d.New(ELEMID_SUBENTRY);
  sub->SetAttributeSByID(ATTRID_ENTRY_LEMMASIGN, L"bank up");
  zcNode* s2 = d.New(ELEMID_SENSE);
  zcNode* ex = d.New(ELEMID_EXAMPLE);
  ex->SetAttributeSByID(1, L"They banked it up.");
  ex->SetAttributeSByID(2, L"Ils l'ont \u00E9lev\u00E9.");
  s2->AddChildLast(ex);
  sub->AddChildLast(s2);
  a->AddChildLast(sub);

  // This attribute joins the Note type after n was filled, so only n2 carries a value for it. The
  // spaces in its name are what XML does not allow in a name.
  zcAttribute* odd = zsXMLDoc::Attr(el, L"part of speech", ATTR_CDATA, ATTRDEF_IMPLIED, L"", 0);
  zcNode* n2 = d.NewNote();
  n2->SetAttributeS(odd, L"noun");
  b->GetChild(0)->AddChildLast(n2);

  // The dictionary's own type is widened to take notes and text, and the order of each style set
  // gets the matching items, before the text node goes in among the sections.
  zcElement* de = d.dict->GetElement();
  de->AddChildElement(d.note, CHILD_ZEROORMORE, 0);
  de->SetAllowPCDATA(true);
  for (unsigned i = 0; i < d.doc->GetNumStyleSets(); ++i) {
    d.doc->GetStyleSet(i)->GetOrder()->AddElementOrderChild(de, d.note, true);
    d.doc->GetStyleSet(i)->GetOrder()->AddElementOrderPCDATA(de, true);
  }
  d.dict->InsertChild(2, d.doc->AllocateTextNodeWithValue(L" between\n"));
  // Runs last because it numbers what is in the tree at the time, and the Note type has an
  // auto-numbered attribute.
  zFixAutoNumbering(d.dict);
  // A member of a local is not moved implicitly and a unique_ptr cannot be copied, so the move has
  // to be spelled out. The raw pointers in d are not used after it.
  return std::move(d.doc);
}

// IDs and incomplete entries are switched off here, the other flags on.
zsNativeXMLWriteOptions EveryOption() {
  zsNativeXMLWriteOptions o;
  o.bIDs = false;
  o.bUsersAndSorting = true;
  o.bIncludeIncomplete = false;
  o.xml.bListAttributesAsText = true;
  o.xml.bCrossReferencesAsText = true;
  o.xml.bUseHiddenCharactersForPCDATA = true;
  o.xml.bExportEmptyAttributes = true;
  o.xml.bXSLStylesheet = true;
  // The ampersand and the quotes make the escaping of the name show in the output.
  o.sStyleSheet = L"style & \"sheet\".xsl";
  return o;
}

// Holds functions rather than finished documents, so nothing is built while the table is
// initialised before main, and each test gets a document of its own.
struct Case {
  const char* name;
  std::function<std::unique_ptr<zcDocument>()> make;
  std::function<zsNativeXMLWriteOptions()> options;
};

// A new row needs its expected file first, which a run with ZD_WRITE_EXPECTED creates.
const Case kCases[] = {
    {"sample", ReadSample, [] { return zsNativeXMLWriteOptions(); }},
    {"sample-every-option", ReadSample, EveryOption},
    {"rich-fixture", [] { return Fixture(40, zeFixtureShape::Rich); }, [] { return zsNativeXMLWriteOptions(); }},
    {"short-fixture", [] { return Fixture(120, zeFixtureShape::Short); }, [] { return zsNativeXMLWriteOptions(); }},
    {"every-kind-of-node", EveryKindOfNode, [] { return zsNativeXMLWriteOptions(); }},
    {"every-kind-of-node-every-option", EveryKindOfNode, EveryOption},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WriterOutput : public ::testing::TestWithParam<Case> {};

TEST_P(WriterOutput, IsTheExpectedFileByteForByte) {
  auto doc = GetParam().make();
  ASSERT_TRUE(doc);
  const zsNativeXMLWriteOptions options = GetParam().options();
  std::string written;
  ASSERT_TRUE(zWriteNativeXML(doc.get(), written, options));
  const std::string path = ExpectedPath(GetParam().name);
  // The run ends in FAIL after writing, so a run that compared nothing cannot count as a pass.
  if (std::getenv("ZD_WRITE_EXPECTED")) {
    ASSERT_TRUE(zWriteFileAtomic(zFromUTF8(path), written));
    FAIL() << "wrote " << path;
  }
  std::string expected;
  ASSERT_TRUE(zReadFileBytes(zFromUTF8(path), expected)) << path;
  // Comparing the description with "" makes a failure print one line of each text instead of both
  // whole files.
  EXPECT_EQ(FirstDifferentLine(expected, written), "") << path;
}

// GoogleTest allows only letters, digits and underscores here, so "sample-every-option" becomes
// "sample_every_option". The cast is needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Documents, WriterOutput, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  for (const char* p = info.param.name; *p; ++p) n += isalnum((unsigned char)*p) ? *p : '_';
  return n;
});

}  // namespace
