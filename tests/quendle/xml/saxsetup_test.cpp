// The reader set-up's choice of parser: documents without a document type declaration are only
// checked for being well formed; anything that may carry a DTD keeps the full scan. The sources
// count what they hand the parser.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xercesc/framework/MemBufInputSource.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "quendle/xml/saxsetup.h"

namespace {

TEST(XMLHeadHasDoctype, OnlyARootElementAfterAPlainPrologSkipsTheDTDWork) {
  struct Case {
    const char* head;
    bool doctype;
  } cases[] = {
      {"<tmx/>", false},
      {"<?xml version=\"1.0\"?>\n<martif type=\"TBX\">", false},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- a <!DOCTYPE in a comment -->\t<?pi x?> <_r>", false},
      {"<?xml version=\"1.0\"?><\xCE\xBB/>", false},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE martif SYSTEM \"TBXcoreStructV02.dtd\">\n<martif>", true},
      {"<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", true},
      {"<?xml version=\"1.0\"?><!-- a comment that does not end", true},  // the head ends inside the prolog
      {"<?xml version=\"1.0\"?", true},
      {"", true},
      {"   ", true},
      {"text<r/>", true},
      {"<!-- c --><!ELEMENT r ANY><r/>", true},
      {"\xFF\xFE<\0r\0/\0>\0", true},  // UTF-16: the bytes do not tell
  };
  for (const Case& c : cases) EXPECT_EQ(zXMLHeadHasDoctype(c.head), c.doctype) << c.head;
  EXPECT_TRUE(zXMLHeadHasDoctype(std::string_view("\xFF\xFE<\0r\0/\0>\0", 10)));
}

struct Read {
  int rc = 0;
  std::vector<std::wstring> errors;
  zcDocument doc;
  explicit Read(const std::string& xml) {
    doc.CreateDoc(L"");
    zsNativeXMLReadRequest req;
    req.pDoc = &doc;
    req.pErrors = &errors;
    req.eMode = zeNativeXMLMode::Generic;
    rc = zReadNativeXMLText(req, xml);
  }
  std::string Text() const {
    zcNode* root = doc.GetDictionary();
    zcNode* t = root && root->GetNumChildren() ? root->GetChild(0) : nullptr;
    return t && t->GetClassType() == NODE_TEXTNODE ? zToUTF8(static_cast<zcText*>(t)->GetText()) : std::string();
  }
  std::string Errors() const {
    std::string all;
    for (const std::wstring& e : errors) all += zToUTF8(e) + "\n";
    return all;
  }
};

// The predefined entities and character references are no expansions: a long text of them reads
// whole with or without a DTD, while declared entities still count against the limit.
TEST(XMLReaderSetup, PredefinedEntitiesAreNotCountedAsExpansionsWithOrWithoutADoctype) {
  std::string refs;
  for (int i = 0; i < 20000; ++i) refs += "&amp;&#x3bb;";
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += "&\xCE\xBB";
  for (const char* prolog : {"", "<!DOCTYPE r [<!ELEMENT r (#PCDATA)>]>"}) {
    Read r(std::string(prolog) + "<r>" + refs + "</r>");
    EXPECT_EQ(r.rc, 0) << prolog << "\n" << r.Errors();
    EXPECT_EQ(r.Text(), expected) << prolog;
  }
  std::string bomb = "<!DOCTYPE r [<!ENTITY e \"x\">]><r>";
  for (int i = 0; i < 20000; ++i) bomb += "&e;";
  Read b(bomb + "</r>");
  EXPECT_NE(b.Errors().find("entity expansions"), std::string::npos) << b.Errors();
}

// Without a DTD an entity other than the predefined ones is an error either way, and the text
// around it is not taken for the entity's.
TEST(XMLReaderSetup, AnUndeclaredEntityWithoutADoctypeFailsWithItsName) {
  Read r("<?xml version=\"1.0\"?>\n<r>a &nbsp; b</r>");
  EXPECT_NE(r.rc, 0);
  EXPECT_NE(r.Errors().find("nbsp"), std::string::npos) << r.Errors();
}

// A document with a document type declaration is handed to the parser as standalone: the
// declaration says so (added, or set), everything after it is as it was.
TEST(XMLStandaloneHead, TheDeclarationSaysStandaloneAndNothingElseChanges) {
  const struct {
    std::string head;
    bool changed;
    std::string handedOver;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r SYSTEM \"r.dtd\"><r/>", true,
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!DOCTYPE r SYSTEM \"r.dtd\"><r/>"},
      {"<?xml version='1.0' standalone='no' ?><!DOCTYPE r SYSTEM 'r.dtd'><r/>", true,
       "<?xml version='1.0' standalone='yes' ?><!DOCTYPE r SYSTEM 'r.dtd'><r/>"},
      {"\xEF\xBB\xBF<?xml\tversion=\"1.0\"?><!DOCTYPE r><r/>", true,
       "\xEF\xBB\xBF<?xml\tversion=\"1.0\" standalone=\"yes\"?><!DOCTYPE r><r/>"},
      {"<!DOCTYPE r PUBLIC \"-//x//EN\" \"r.dtd\"><r/>", true,
       "<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE r PUBLIC \"-//x//EN\" \"r.dtd\"><r/>"},
      {"\n<!DOCTYPE r SYSTEM \"r.dtd\"><r/>", true, "<?xml version=\"1.0\" standalone=\"yes\"?>\n<!DOCTYPE r SYSTEM \"r.dtd\"><r/>"},
      {"<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE r><r/>", false, ""},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"", false, ""},  // the declaration does not end in the head
      {std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12), false, ""},   // UTF-16
      {"", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    size_t replaced = 99;
    std::string text;
    ASSERT_EQ(zXMLStandaloneHead(c.head, replaced, text), c.changed);
    if (c.changed) {
      EXPECT_EQ(text + c.head.substr(replaced), c.handedOver);
    }
  }
}

// The external DTD is never read: a reference to an entity that only it could declare ends the
// read with the entity's name, from a text as from a file, instead of vanishing from the text.
// Entities the document declares itself read as ever.
TEST(XMLReaderSetup, AnEntityOnlyAnExternalDTDCouldDeclareFailsWithItsName) {
  const struct {
    const char* name;
    std::string xml;
    const char* text;  // what the root holds; null: the read fails, naming &eacute;
  } cases[] = {
      {"declaration, external DTD", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r SYSTEM \"r.dtd\">\n<r>caf&eacute; au lait</r>",
       nullptr},
      {"no declaration, public DTD", "<!DOCTYPE r PUBLIC \"-//x//EN\" \"r.dtd\"><r>caf&eacute; au lait</r>", nullptr},
      {"standalone no", "<?xml version=\"1.0\" standalone=\"no\"?><!DOCTYPE r SYSTEM \"r.dtd\"><r>caf&eacute; au lait</r>",
       nullptr},
      {"in an attribute value", "<!DOCTYPE r SYSTEM \"r.dtd\"><r a=\"&eacute;\">x</r>", nullptr},
      {"declared in the internal subset", "<!DOCTYPE r SYSTEM \"r.dtd\" [<!ENTITY eacute \"\xC3\xA9\">]><r>caf&eacute; au lait</r>",
       "caf\xC3\xA9 au lait"},
      {"predefined and character references", "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"r.dtd\"><r>a&amp;b&#233;</r>",
       "a&b\xC3\xA9"},
  };
  const std::string path = (std::filesystem::temp_directory_path() / ("zd-standalone-" + std::to_string(::getpid()) + ".xml")).string();
  for (const auto& c : cases) {
    for (bool file : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (file ? " (file)" : " (text)"));
      zcDocument doc;
      doc.CreateDoc(L"");
      std::vector<std::wstring> errors;
      zsNativeXMLReadRequest req;
      req.pDoc = &doc;
      req.pErrors = &errors;
      req.eMode = zeNativeXMLMode::Generic;
      std::ofstream(path, std::ios::binary) << c.xml;
      const int rc = file ? zReadNativeXMLFile(req, zFromUTF8(path)) : zReadNativeXMLText(req, c.xml);
      std::string all;
      for (const std::wstring& e : errors) all += zToUTF8(e) + "\n";
      if (!c.text) {
        EXPECT_EQ(rc, -1);
        EXPECT_NE(all.find("The entity &eacute; is declared nowhere in the file"), std::string::npos) << all;
        continue;
      }
      ASSERT_EQ(rc, 0) << all;
      zcNode* root = doc.GetDictionary();
      zcNode* t = root && root->GetNumChildren() ? root->GetChild(0) : nullptr;
      ASSERT_TRUE(t && t->GetClassType() == NODE_TEXTNODE);
      EXPECT_EQ(zToUTF8(static_cast<zcText*>(t)->GetText()), c.text);
    }
  }
  std::remove(path.c_str());
}

// A load's percentage is the share of the text its source has handed the parser: it grows with
// the read, from a text in memory as from a file, and ends at the whole.
class RecordingProgress : public zcProgress {
public:
  void Init(const std::wstring&, const std::wstring&, int, int) override {}
  bool Update(int pos, const std::wstring&) override {
    positions.push_back(pos);
    return true;
  }
  bool ShouldUpdate() override { return true; }
  std::vector<int> positions;
};

TEST(XMLSources, TheProgressOfALoadFollowsTheBytesItsSourceHandedOver) {
  std::string xml = "<r>";
  while (xml.size() < 600000) xml += "<e a=\"value\">text</e>";
  xml += "</r>";
  const std::string path = (std::filesystem::temp_directory_path() / ("zd-xmlsource-" + std::to_string(::getpid()) + ".xml")).string();
  std::ofstream(path, std::ios::binary) << xml;
  for (bool file : {false, true}) {
    SCOPED_TRACE(file ? "file" : "text");
    zcDocument doc;
    doc.CreateDoc(L"");
    std::vector<std::wstring> errors;
    RecordingProgress progress;
    zsNativeXMLReadRequest req;
    req.pDoc = &doc;
    req.pErrors = &errors;
    req.eMode = zeNativeXMLMode::Generic;
    req.pProgress = &progress;
    ASSERT_EQ(file ? zReadNativeXMLFile(req, zFromUTF8(path)) : zReadNativeXMLText(req, xml), 0);
    ASSERT_FALSE(progress.positions.empty());
    EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
    EXPECT_GT(progress.positions.front(), 0);
    EXPECT_LT(progress.positions.front(), 100);
    EXPECT_EQ(progress.positions.back(), 100);
  }
  std::remove(path.c_str());

  // The count itself, and none for a source made elsewhere.
  ASSERT_TRUE(zEnsureXMLLibrary(nullptr));
  std::unique_ptr<xercesc::InputSource> text = zOpenXMLTextSource(xml, L"text");
  EXPECT_EQ(zXMLSourceBytesRead(*text), 0);
  xercesc::DefaultHandler quiet;
  zcGuardedSAXReader reader(&quiet, nullptr, false);
  reader.Get()->parse(*text);
  EXPECT_EQ(zXMLSourceBytesRead(*text), (int64_t)xml.size());
  xercesc::MemBufInputSource other(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "other");
  EXPECT_EQ(zXMLSourceBytesRead(other), -1);
}

}  // namespace
