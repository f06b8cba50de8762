// Native XML as a validating parser sees it: the dictionary of a written document checked by
// xmllint --valid against the document type declaration the writer puts in the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "xml_fixture.h"

namespace {

// xmllint's complaints about the text (empty when it is valid).
std::string Xmllint(const std::string& xml) {
  const std::filesystem::path file =
      std::filesystem::path(testing::TempDir()) / ("zdvalid-" + std::to_string(getpid()) + ".xml");
  std::ofstream(file, std::ios::binary) << xml;
  const std::string cmd = "xmllint --valid --noout '" + file.string() + "' 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (pipe && fgets(buf, sizeof buf, pipe)) out += buf;
  const int rc = pipe ? pclose(pipe) : -1;
  std::filesystem::remove(file);
  if (rc != 0 && out.empty()) out = "xmllint failed (" + std::to_string(rc) + ")";
  return out;
}

// The file without the blocks that describe the structure and styles (the root's model lets
// them out): what is left is the dictionary under the declaration.
std::string DictionaryPart(const std::string& xml) {
  const std::string root = "<zedralexicon xml:space=\"preserve\">\n";
  const size_t start = xml.find(root);
  size_t end = xml.rfind("</styleset>\n");
  if (end == std::string::npos) end = xml.find("</dtd>\n");
  if (start == std::string::npos || end == std::string::npos || end < start) return xml;
  end = xml.find('\n', end) + 1;
  return xml.substr(0, start + root.size()) + xml.substr(end);
}

// An entry "aardvark" whose references name "zebra" and its sense; with `ownReference`, the
// structure has an element of its own called "reference" (under the sense), used once.
void BuildReferences(zsXMLDoc& d, bool ownReference) {
  zcEntry* a = d.Entry(d.en, L"aardvark", L"oryctérope");
  zcEntry* z = d.Entry(d.en, L"zebra", L"zèbre");
  zcDTD* dtd = d.doc->GetDTD();
  const moID see = dtd->GetCrossRefTypeByName(L"see")->GetID();
  auto* r = static_cast<zcReferences*>(d.New(ELEMID_REFERENCES));
  a->AddChildLast(r);
  r->AddRefEntry(z->GetID(), see);
  r->AddRefSense(z->GetID(), z->GetChild(0)->GetID(), see);
  if (ownReference) {
    auto* own = new zcElement(dtd);
    own->SetID(dtd->AssignTypeID());
    own->SetName(L"reference");
    own->SetFlags(ELEMENTFLAG_PCDATA);
    dtd->AddElementLoad(own);
    dtd->GetElementByID(ELEMID_SENSE)->AddChildElement(own, CHILD_ZEROORMORE, 0);
    zcNode* n = d.doc->AllocateElement(own);
    n->AddChildLast(d.doc->AllocateTextNodeWithValue(L"see also"));
    z->GetChild(0)->AddChildLast(n);
  }
}

struct SValidityCase {
  const char* name;
  bool ids;
  bool ownReference;
};

class NativeXMLValidity : public ::testing::TestWithParam<SValidityCase> {};

TEST_P(NativeXMLValidity, DictionaryWithReferencesIsValidAndReadsBackAsBefore) {
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  zsXMLDoc d;
  // The file's IDs lie above those a fresh document hands out, so that a reference can only
  // reach its target through an ID the file carries.
  d.doc->GetIDAssigner()->EnsureAbove(5000);
  BuildReferences(d, GetParam().ownReference);
  zsNativeXMLWriteOptions options;
  options.bIDs = GetParam().ids;
  std::string xml;
  ASSERT_TRUE(zWriteNativeXML(d.doc.get(), xml, options));
  const std::string part = DictionaryPart(xml);
  ASSERT_NE(part, xml) << "the structure blocks were found";
  EXPECT_EQ(Xmllint(part), "") << part.substr(0, 4000);
  // Without IDs only the targets carry theirs ("zebra" and its sense), not "aardvark".
  const zcEntry* aardvark = d.en->GetEntry(0);
  EXPECT_EQ(xml.find(" id=\"" + std::to_string(aardvark->GetID()) + "\"") != std::string::npos, GetParam().ids);

  // Read back: the declarations add no element type, and the references reach their targets,
  // also from a file written without node IDs (it keeps the IDs that references name).
  zcDocument back;
  back.CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest r;
  r.pDoc = &back;
  r.pErrors = &errors;
  ASSERT_EQ(zReadNativeXMLText(r, xml), 0);
  std::wstring joined;
  for (const std::wstring& e : errors) joined += e + L"\n";
  EXPECT_TRUE(errors.empty()) << zToUTF8(joined);
  EXPECT_EQ(back.GetDTD()->GetNumElements(), d.doc->GetDTD()->GetNumElements());
  zcLanguage* en = back.GetDictionary()->GetLanguage(0);
  ASSERT_EQ(en->GetNumEntries(), 2);
  auto* refs = static_cast<zcReferences*>(en->GetEntry(0)->GetNthChildOfClassType(NODE_REFERENCES, 0));
  ASSERT_TRUE(refs);
  ASSERT_EQ(refs->GetNumRefEntries(), 1);
  EXPECT_EQ(refs->GetRefEntry(0), en->GetEntry(1));
  EXPECT_EQ(refs->GetNumRefSenses(refs->GetRefEntryID(0)), 1);
}

const SValidityCase kValidityCases[] = {
    {"WithNodeIDs", true, false},
    {"WithoutNodeIDs", false, false},
    {"StructureHasItsOwnReferenceElement", true, true},
};

INSTANTIATE_TEST_SUITE_P(Files, NativeXMLValidity, ::testing::ValuesIn(kValidityCases),
                         [](const auto& info) { return std::string(info.param.name); });


// The output of a shell command (stderr included) and whether it succeeded.
bool RunShell(const std::string& cmd, std::string& out) {
  FILE* pipe = popen((cmd + " 2>&1").c_str(), "r");
  char buf[512];
  while (pipe && fgets(buf, sizeof buf, pipe)) out += buf;
  return pipe && pclose(pipe) == 0;
}

// The entities a user typed expand, wherever a parser meets them, to the very text typed: markup
// characters included. The declarations are the export's own, used by a document that refers to
// each entity once; the export itself parses with its entities expanded and reads back the same.
TEST(NativeXMLEntities, EveryEntityExpandsToTheTypedValue) {
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  zsXMLDoc d;
  d.Entry(d.en, L"salt", L"sel");
  const std::vector<std::pair<std::wstring, std::wstring>> typed = {
      {L"cmp", L"a < b"}, {L"both", L"salt & pepper"}, {L"tag", L"<b>bold</b>"}, {L"ref", L"&amp; stays"},
      {L"mixed", L"\"50%\" ]]> 'q'"}, {L"intl", L"ñandú 日本"},
  };
  for (const auto& [name, value] : typed) ASSERT_TRUE(d.doc->GetDTD()->AddEntity(name.c_str(), value.c_str()));
  std::string xml;
  ASSERT_TRUE(zWriteNativeXML(d.doc.get(), xml, zsNativeXMLWriteOptions()));

  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("zdent-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "export.xml", std::ios::binary) << xml;
  std::string out;
  EXPECT_TRUE(RunShell("xmllint --noent --noout '" + (dir / "export.xml").string() + "'", out)) << out;

  const size_t subsetEnd = xml.find("]>\n");
  ASSERT_NE(subsetEnd, std::string::npos);
  std::string user = xml.substr(0, subsetEnd + 3) + "<zedralexicon>";
  for (const auto& entity : typed) user += "<v>&" + zToUTF8(entity.first) + ";</v>";
  user += "</zedralexicon>\n";
  std::ofstream(dir / "uses.xml", std::ios::binary) << user;
  for (size_t i = 0; i < typed.size(); ++i) {
    std::string text;
    const bool ok = RunShell("xmllint --noent --xpath 'string(//v[" + std::to_string(i + 1) + "])' '" +
                            (dir / "uses.xml").string() + "'",
                        text);
    if (!text.empty() && text.back() == '\n') text.pop_back();  // xmllint ends its output with a line break
    EXPECT_TRUE(ok && text == zToUTF8(typed[i].second)) << zToUTF8(typed[i].first) << ": " << text;
  }
  std::filesystem::remove_all(dir);

  zcDocument back;
  back.CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest r;
  r.pDoc = &back;
  r.pErrors = &errors;
  ASSERT_EQ(zReadNativeXMLText(r, xml), 0);
  EXPECT_TRUE(errors.empty());
  for (const auto& [name, value] : typed) {
    const zcEntity* entity = back.GetDTD()->GetEntityByName(name.c_str());
    ASSERT_TRUE(entity) << zToUTF8(name);
    EXPECT_EQ(std::wstring(entity->GetValue()), value) << zToUTF8(name);
  }
}

}  // namespace
