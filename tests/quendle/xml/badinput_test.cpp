// Hostile and broken native XML gives clear load errors, reads no local files and never crashes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "xml_fixture.h"

namespace {

// Feeds broken, hostile and unusual native XML to zReadNativeXMLText and checks the return code,
// the messages and what the document kept. Load runs one read into a fresh document, joins the
// messages into one UTF-8 string and writes the document back as text, so a test can look for a
// string in the errors and in the stored content alike. Minimal supplies a small file with one
// place for extra declarations and one for text; other tests build their file by hand. A return
// code of 0 can still come with messages.
struct Result {
  int rc = 0;
  std::vector<std::wstring> errors;
  std::unique_ptr<zcDocument> doc{new zcDocument};
  std::string all;  // every message, UTF-8
  std::string text;  // the document read, as native XML
};

// The request holds plain pointers into the Result, so the document and the error list must
// outlive the read. The write at the end runs after a failed read too: text then shows what a
// stopped read left behind, and the writer has to cope with a half-filled document.
Result Load(const std::string& xml, zcProgress* progress = nullptr) {
  Result r;
  r.doc->CreateDoc(L"Zedra");
  zsNativeXMLReadRequest req;
  req.pDoc = r.doc.get();
  req.pErrors = &r.errors;
  req.pProgress = progress;
  r.rc = zReadNativeXMLText(req, xml);
  for (auto& e : r.errors) r.all += zToUTF8(e) + "\n";
  zWriteNativeXML(r.doc.get(), r.text);
  return r;
}

bool Mentions(const Result& r, const char* what) { return r.all.find(what) != std::string::npos; }

const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Both arguments go in as they are, without escaping, so a teText of "&x;" reaches the parser as
// an entity reference. doctypeExtra lands inside the internal subset, after the one declared
// element, and brings its own line breaks.
std::string Minimal(const std::string& doctypeExtra, const std::string& teText) {
  return std::string(kHead) + "<!DOCTYPE zedralexicon [\n<!ELEMENT zedralexicon (Database)>\n" + doctypeExtra +
         "]>\n<zedralexicon><Database><Section Name=\"en\"><Lemma LemmaSign=\"a\"><Sense><TE>" + teText +
         "</TE></Sense></Lemma></Section></Database></zedralexicon>\n";
}

class TempFile {
public:
  TempFile(const std::string& name, const std::string& content) {
    path = testing::TempDir() + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test reads it.
    std::ofstream(path) << content;
  }
  ~TempFile() { std::remove(path.c_str()); }
  std::string path;
};

// The untouched template must load, or a failure in the tests below would say nothing about the
// part they add to it.
TEST(NativeXMLBadInput, MinimalFileLoads) {
  Result r = Load(Minimal("", "hello"));
  ASSERT_EQ(r.rc, 0) << r.all;
  ASSERT_TRUE(r.doc->GetDictionary());
  zcLanguage* en = r.doc->GetDictionary()->GetLanguage(0);
  ASSERT_EQ(en->GetNumEntries(), 1);
  EXPECT_STREQ(en->GetEntry(0)->GetLemmaSign(), L"a");
  EXPECT_NE(r.text.find("<TE id=\""), std::string::npos);
}

TEST(NativeXMLBadInput, BrokenFilesFailWithAClearError) {
  zsXMLDoc d;
  d.Entry(d.en, L"word", L"mot");
  std::string good;
  ASSERT_TRUE(zWriteNativeXML(d.doc.get(), good));
  // The cut at two thirds loses the closing root tag. The byte E9 announces a three-byte UTF-8
  // sequence, but a space follows. The garbage row gives its length, 12, because its first byte is
  // zero and a string built from the bare literal would end there, empty like the last row.
  struct Row {
    const char* what;
    std::string xml;
    const char* message;
  } rows[] = {
      {"truncated", good.substr(0, good.size() * 2 / 3), "Fatal error"},
      {"invalid UTF-8", Minimal("", "caf\xE9 au lait"), "Fatal error"},
      {"declared encoding unknown", std::string("<?xml version=\"1.0\" encoding=\"X-NOSUCH\"?><zedralexicon/>"), "rror"},
      {"undefined entity", Minimal("", "&nosuch;"), "nosuch"},
      {"not XML at all", std::string("\x00\x01\x02garbage\xff\xfe", 12), "rror"},
      {"empty", std::string(), "rror"},
  };
  for (auto& row : rows) {
    Result r = Load(row.xml);
    EXPECT_EQ(r.rc, -1) << row.what;
    EXPECT_TRUE(Mentions(r, row.message)) << row.what << ": " << r.all;
  }
}

TEST(NativeXMLBadInput, ExternalEntitiesAndDTDsAreNeverRead) {
  const std::string secret = "TOP-SECRET-7f3a9c";
  // Both files exist while the rows run, so a reader that followed the reference would find its
  // target. One holds the marker as plain text, the other declares an entity whose value is the
  // marker, which &leak; would bring into the document.
  TempFile data("xml_secret.txt", secret);
  TempFile dtd("xml_secret.dtd", "<!ENTITY leak \"" + secret + "\">");
  struct Row {
    const char* what;
    std::string xml;
  } rows[] = {
      {"general entity", Minimal("<!ENTITY x SYSTEM \"file://" + data.path + "\">\n", "&x;")},
      {"relative path", Minimal("<!ENTITY x SYSTEM \"" + data.path + "\">\n", "&x;")},
      {"parameter entity", Minimal("<!ENTITY % p SYSTEM \"file://" + dtd.path + "\">\n%p;\n", "&leak;")},
      {"external DTD", std::string(kHead) + "<!DOCTYPE zedralexicon SYSTEM \"file://" + dtd.path +
                           "\"><zedralexicon><Database><Section><Lemma LemmaSign=\"&leak;\"/></Section></Database>"
                           "</zedralexicon>"},
      {"URL", Minimal("<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">\n", "&x;")},
  };
  for (auto& row : rows) {
    Result r = Load(row.xml);
    EXPECT_EQ(r.text.find(secret), std::string::npos) << row.what;
    EXPECT_EQ(r.all.find(secret), std::string::npos) << row.what;
    EXPECT_TRUE(Mentions(r, "refused") || Mentions(r, "leak") || r.rc == -1) << row.what << ": " << r.all;
  }
}

TEST(NativeXMLBadInput, EntityExpansionBombIsRefused) {
  std::string decl = "<!ENTITY a0 \"lol\">\n";
  // Each level names the one below ten times: a1 stands for ten times "lol", 30 characters, a2 for
  // 300, and a12 for a 3 with twelve zeros, from declarations that take less than a kilobyte.
  for (int i = 1; i <= 12; ++i) {
    decl += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) decl += "&a" + std::to_string(i - 1) + ";";
    decl += "\">\n";
  }
  Result r = Load(Minimal(decl, "&a12;"));
  EXPECT_EQ(r.rc, -1);
  EXPECT_LT(r.text.size(), 2000000u);  // what was kept is bounded by the file size, not the expansion
  EXPECT_TRUE(Mentions(r, "Fatal error")) << r.all;
}

TEST(NativeXMLBadInput, DeepNestingIsCutOffWithoutCrashing) {
  std::string inner;
  for (int i = 0; i < 5000; ++i) inner += "<Note>";
  for (int i = 0; i < 5000; ++i) inner += "</Note>";
  std::string xml = std::string(kHead) +
                    "<zedralexicon><Database><Section><Lemma LemmaSign=\"deep\"><Sense>" + inner +
                    "</Sense></Lemma></Section></Database></zedralexicon>";
  Result r = Load(xml);
  EXPECT_TRUE(Mentions(r, "nested deeper")) << r.all.substr(0, 500);
}

TEST(NativeXMLBadInput, BadElementsAreSkippedWithTheirMessage) {
  std::string xml = std::string(kHead) +
                    "<zedralexicon><dtd>"
                    "<dtdlist name=\"nameless id\"/>"
                    "<dtdlistitem id=\"3\" name=\"orphan\"/>"
                    "<dtdlist id=\"x\" name=\"bad id\"/>"
                    "<special type=\"0\" section=\"2\" elem=\"TE\" attr=\"Text\"/>"
                    "<specialtypes><special type=\"0\" section=\"2\" elem=\"TE\"/>"
                    "<special type=\"0\" section=\"2\" elem=\"TE\" attr=\"x\" bogus=\"1\"/></specialtypes>"
                    "<xreflabel xreftypeid=\"1\" labels=\"s\" labelp=\"p\"/>"
                    "</dtd><styleset name=\"S\"><style elementname=\"Database\" type=\"element\" attributename=\"\"/>"
                    "<style_autonumber type=\"1\" always=\"1\" breadth=\"0\" depth=\"0\"/>"
                    "<order_item type=\"element\" name=\"x\" visible=\"1\"/></styleset>"
                    "<Database><Section Name=\"en\"><Lemma LemmaSign=\"a\" id=\"7x\"><References>"
                    "<reflemma lemmaid=\"999\" type=\"1\"/><refsense senseid=\"3\"/></References>"
                    "<Sense><TE>ok</TE></Sense></Lemma></Section></Database></zedralexicon>";
  Result r = Load(xml);
  // A bad element does not fail the load: the code stays 0 and the reader goes on. Some messages
  // depend on the element before: the dtdlistitem has no list because the dtdlist ahead of it was
  // refused for its missing id, and style_autonumber finds no style because the one before it
  // starts with elementname instead of type.
  EXPECT_EQ(r.rc, 0) << r.all;
  for (const char* m : {"dtdlist with no id, not added.", "dtdlistitem with no dtdlist specified, not added.",
                        "dtdlist with invalid id #, not added.", "Warning: Special type element with missing attributes",
                        "Invalid attribute type \"bogus\" on special type element.",
                        "cross reference label with no label set specified, not added.",
                        "the 'type' attribute must appear first: not added",
                        "style_autonumber with no attribute style before it: not added",
                        "order_item with no valid order element: ignored", "Invalid entry ID (7x)",
                        "Unable to create cross reference to lemma #0 , as no such lemma exists."})
    EXPECT_TRUE(Mentions(r, m)) << m << "\n" << r.all;
  ASSERT_TRUE(r.doc->GetDictionary());
  EXPECT_EQ(r.doc->GetDictionary()->GetLanguage(0)->GetNumEntries(), 1);
}

// Attribute aliases in a file written elsewhere: a well-formed alias gives its name back, one
// that is not hex stays a name as written, and one naming control characters is refused with a
// message instead of vanishing.
TEST(NativeXMLBadInput, AttributeAliasesAreDecodedOrRefusedWithAMessage) {
  std::string xml = Minimal("", "t");
  const std::string lemma = "<Lemma LemmaSign=\"a\"";
  xml.replace(xml.find(lemma), lemma.size(),
              lemma + " zedralex__attr__6120622E=\"spaced\" zedralex__attr__XYZ=\"raw\" zedralex__attr__610162=\"ctl\"");
  Result r = Load(xml);
  ASSERT_EQ(r.rc, 0) << r.all;
  zcEntry* e = r.doc->GetDictionary()->GetLanguage(0)->GetEntry(0);
  zcElement* el = e->GetElement();
  // 61, 20, 62 and 2E are the hex codes of "a", space, "b" and full stop, so the alias gives the
  // name "a b.", which XML would not allow as written because of the space.
  zcAttribute* spaced = el->FindAttributeByName(L"a b.");
  ASSERT_TRUE(spaced) << r.all;
  EXPECT_STREQ(e->GetAttributeS(spaced), L"spaced");
  zcAttribute* raw = el->FindAttributeByName(L"zedralex__attr__XYZ");
  ASSERT_TRUE(raw);
  EXPECT_STREQ(e->GetAttributeS(raw), L"raw");
  EXPECT_FALSE(el->FindAttributeByName(L"a\x01b"));
  EXPECT_TRUE(Mentions(r, "An attribute name with control characters cannot be used")) << r.all;
  // Written again, the names that need it travel under their alias once more.
  EXPECT_NE(r.text.find("zedralex__attr__6120622E=\"spaced\""), std::string::npos) << r.text;
  // This name begins with the alias prefix itself, so it is written as the hex of the whole name,
  // ending in 58595A for XYZ; left bare, it would look like an alias in the file.
  EXPECT_NE(r.text.find("zedralex__attr__7A656472616C65785F5F617474725F5F58595A=\"raw\""), std::string::npos)
      << r.text;
}

// "xml:lang" written as an alias by earlier versions reads as "xml:lang", and is written back
// under its own name, which XML tools and style sheets understand.
TEST(NativeXMLBadInput, XmlPrefixedNamesAreWrittenAsTheyAre) {
  for (const char* form : {"zedralex__attr__786D6C3A6C616E67", "xml:lang"}) {
    std::string xml = Minimal("", "t");
    const std::string lemma = "<Lemma LemmaSign=\"a\"";
    xml.replace(xml.find(lemma), lemma.size(), lemma + " " + form + "=\"en\" zedralex__attr__786D6C3A7370616365=\"preserve\"");
    Result r = Load(xml);
    ASSERT_EQ(r.rc, 0) << r.all;
    zcEntry* e = r.doc->GetDictionary()->GetLanguage(0)->GetEntry(0);
    zcAttribute* lang = e->GetElement()->FindAttributeByName(L"xml:lang");
    ASSERT_TRUE(lang) << form << "\n" << r.all;
    EXPECT_STREQ(e->GetAttributeS(lang), L"en");
    EXPECT_NE(r.text.find(" xml:lang=\"en\""), std::string::npos) << r.text;
    EXPECT_NE(r.text.find(" xml:space=\"preserve\""), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("<!ATTLIST Lemma xml:lang "), std::string::npos) << r.text;
    // 786D6C3A is "xml:" in hex, so this finds either attribute if it was still written under an
    // alias.
    EXPECT_EQ(r.text.find("786D6C3A"), std::string::npos) << r.text;
  }
}

TEST(NativeXMLBadInput, RandomBytesNeverCrash) {
  // A fixed seed repeats the same damage from run to run, so a failing round can be found again.
  std::mt19937 rng(12345);
  zsXMLDoc d;
  d.Entry(d.en, L"word", L"mot");
  std::string good;
  ASSERT_TRUE(zWriteNativeXML(d.doc.get(), good));
  for (int round = 0; round < 200; ++round) {
    std::string x = good;
    // One to eight bytes are overwritten; a new byte can equal the old one or land where it does
    // not matter, so a round may still load. What is not accepted is a failure without a message.
    int flips = 1 + (int)(rng() % 8);
    for (int k = 0; k < flips; ++k) x[rng() % x.size()] = (char)(rng() % 256);
    Result r = Load(x);
    EXPECT_TRUE(r.rc == 0 || !r.errors.empty());
  }
}

// An entry element named like the dictionary or section element must not take away the type
// those nodes still use; the read stops with a message and the document can still be written.
TEST(NativeXMLBadInput, EntryNamedLikeTheDictionaryStopsTheRead) {
  // The three nested levels are read as dictionary, section and entry, so the third mW claims a
  // name already in use. Load then writes the document, which covers the second half of the claim
  // above.
  Result r = Load("<mW><mW><mW>1");
  EXPECT_TRUE(Mentions(r, "has the name of the dictionary or a section element"));
}

class CancellingProgress : public zcProgress {
public:
  void Init(const std::wstring&, const std::wstring&, int, int) override {}
  bool Update(int, const std::wstring&) override {
    ++calls;
    return false;
  }
  int calls = 0;
};

TEST(NativeXMLBadInput, CancelledProgressStopsTheRead) {
  CancellingProgress p;
  Result r = Load(Minimal("", "x"), &p);
  EXPECT_EQ(r.rc, -1);
  // Exactly one call: the first answer of false must end the read, with no further question.
  EXPECT_EQ(p.calls, 1);
  EXPECT_TRUE(Mentions(r, "cancelled")) << r.all;
}

}  // namespace
