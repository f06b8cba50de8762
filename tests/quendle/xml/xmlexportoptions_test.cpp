// The native XML exporter's five option flags: each one against the file written, and every
// file read back by the native reader into the same entries, lists and cross-references.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/clone.h"
#include "quendle/model/numbering.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "xml_fixture.h"

namespace fs = std::filesystem;

namespace {

// Two entries: "alpha" with a note (a list value, two multi-list values, its text attribute
// unset, a text) and a reference to the second sense of "beta".
struct zsFlagDoc : zsXMLDoc {
  // Both entries belong to the document that the base class owns, so these pointers are good only
  // as long as this object lives.
  zcEntry* alpha = nullptr;
  zcEntry* beta = nullptr;
  // The item texts are read from the lists, so the marks the test looks for follow the wording of
  // the default lists.
  std::wstring posText, usage1, usage2;

  zsFlagDoc() {
    alpha = Entry(en, L"alpha", L"first");
    beta = Entry(en, L"beta", L"second");
    // Entry() makes one sense only. The second is added by hand so that the reference can point at
    // a sense other than the first, which shows in the file as senses="2".
    zcNode* sense2 = New(ELEMID_SENSE);
    zcNode* te = New(ELEMID_TE);
    te->AddChildLast(doc->AllocateTextNodeWithValue(L"third"));
    sense2->AddChildLast(te);
    beta->AddChildLast(sense2);

    zcNode* n = NewNote();
    zcAttribute* kind = note->FindAttributeByName(L"Kind");
    zcAttribute* labels = note->FindAttributeByName(L"Labels");
    n->SetAttributeListID(kind, (unsigned)kind->GetList()->GetItemID(1));
    posText = kind->GetList()->GetItemText(1);
    // Two values are needed for the separator between them to appear in the text form.
    n->AddAttributeListID(labels, (unsigned)labels->GetList()->GetItemID(0));
    n->AddAttributeListID(labels, (unsigned)labels->GetList()->GetItemID(2));
    usage1 = labels->GetList()->GetItemText(0);
    usage2 = labels->GetList()->GetItemText(2);
    n->AddChildLast(doc->AllocateTextNodeWithValue(L"noted"));
    alpha->GetChild(0)->AddChildLast(n);

    auto* refs = static_cast<zcReferences*>(New(ELEMID_REFERENCES));
    alpha->AddChildLast(refs);
    // The link is made of the entry's ID, the sense's ID and a reference type, here the first one
    // the document has.
    refs->AddRefSense(beta->GetID(), sense2->GetID(), (moID)doc->GetDTD()->GetCrossRefTypeByIndex(0)->GetID());
    // Called once the tree is complete, so that the note's auto-numbered attribute is settled
    // before the first export and the later comparison.
    zFixAutoNumbering(dict);
  }
};

// Binary mode keeps line endings as they were written. A file that cannot be opened reads as "",
// which the return code check in Export tells apart from real output.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The pointer to member lets a single test body switch whichever flag a case is about, while the
// name selects the marks.
struct FlagCase {
  const char* name;
  bool zsXMLExportOptions::*flag;
};

class XMLExportFlags : public ::testing::TestWithParam<FlagCase> {
protected:
  // The process ID keeps test processes that run at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("zd_xmlflags_" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // A null record stands for an export without options. The file name stays the same for every
  // call, so two exports can be compared byte for byte, and the stylesheet mark "out.xsl" relies
  // on it. The const_cast only fits the record to the request's field.
  std::string Export(zsFlagDoc& d, const zsXMLExportOptions* record) {
    zsExportRequest request{(dir / "out.xml").wstring(), const_cast<zsXMLExportOptions*>(record)};
    SExportOptions options;
    EXPECT_EQ(Export_XML(d.doc.get(), options, &request), 0);
    return ReadFile(dir / "out.xml");
  }
};

// Texts the file holds with the flag, and lacks without it (UTF-8).
std::vector<std::string> Marks(const char* name, const zsFlagDoc& d) {
  const std::string n(name);
  // The target is given by its lemma and the sense by its position counted from 1, so beta's
  // second sense reads "2".
  if (n == "CrossReferencesAsText")
    return {"<reftypegroup reftype=\"", "<reference target=\"beta\"", "senses=\"2\""};
  // The item texts are converted to UTF-8 but not escaped, so the items picked in zsFlagDoc must
  // be free of characters that XML escapes.
  if (n == "ListAttributesAsText")
    return {"<!-- ExportListValuesByText: ON -->", "Kind=\"" + zToUTF8(d.posText) + "\"",
            "Labels=\"" + zToUTF8(d.usage1) + "&amp;zedralex__list__seperator;" + zToUTF8(d.usage2) + "\""};
  if (n == "XSLStylesheet") return {"<?xml-stylesheet type=\"text/xsl\" href=\"out.xsl\"?>"};
  // The note's text "noted" is expected between two zero-width spaces, U+200B.
  if (n == "UseHiddenCharactersForPCDATA")
    return {"<!-- UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON -->", "\u200Bnoted\u200B"};
  // Every name without a branch above ends here, so a new flag needs its own branch or it is
  // checked against the mark for empty attributes. The mark works because zsFlagDoc leaves the
  // note's Text unset.
  return {" Text=\"\""};
}

TEST_P(XMLExportFlags, FlagWritesItsFormAndTheFileReadsBack) {
  zsFlagDoc d;
  const std::vector<std::string> marks = Marks(GetParam().name, d);
  // The export without a record is the baseline: it has to lack every mark, or finding the mark
  // later would prove nothing.
  const std::string off = Export(d, nullptr);
  zsXMLExportOptions record;
  EXPECT_EQ(Export(d, &record), off) << "a record with every flag off writes what no record writes";
  for (const std::string& m : marks) EXPECT_EQ(off.find(m), std::string::npos) << "without the flag: " << m;

  // The record is otherwise untouched, so a mark that now appears comes from this flag alone.
  record.*GetParam().flag = true;
  const std::string on = Export(d, &record);
  for (const std::string& m : marks) EXPECT_NE(on.find(m), std::string::npos) << "with the flag: " << m;

  // The native reader takes the file back: the same entries, values and references.
  auto back = std::make_unique<zcDocument>();
  back->CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest r;
  r.pDoc = back.get();
  r.pErrors = &errors;
  ASSERT_EQ(zReadNativeXMLText(r, on), 0);
  // The messages are joined only to be shown when the check below fails.
  std::wstring joined;
  for (auto& e : errors) joined += e + L"\n";
  EXPECT_TRUE(errors.empty()) << zToUTF8(joined);
  zcLanguage* en = back->GetDictionary()->GetLanguage(0);
  // Must stop the test on a mismatch, because the loop below fetches entries 0 and 1.
  ASSERT_EQ(en->GetNumEntries(), 2);
  for (int i = 0; i < 2; ++i) {
    zsCompareContext ctx;
    // IDs are compared too, since the reference checks at the end expect the IDs of the original
    // document.
    ctx.bCompareNodeIDs = true;
    zcEntry* x = d.en->GetEntry(i);
    zcEntry* y = en->GetEntry(i);
    EXPECT_TRUE(x->CompareTree(y, ctx)) << zToUTF8(x->GenerateXML()) << "\n" << zToUTF8(y->GenerateXML());
  }
  std::vector<zcNode*> refs;
  en->FindDescendantsOfClassType(NODE_REFERENCES, refs);
  ASSERT_EQ(refs.size(), 1u);
  auto* ref = static_cast<zcReferences*>(refs[0]);
  ASSERT_EQ(ref->GetNumRefEntries(), 1);
  EXPECT_EQ(ref->GetRefEntryID(0), d.beta->GetID());
  ASSERT_EQ(ref->GetNumRefSenses(d.beta->GetID()), 1);
  // GetChild counts from 0, so child 1 is the second sense, the one the file may call "2".
  EXPECT_EQ(ref->GetRefSenseID(d.beta->GetID(), 0), d.beta->GetChild(1)->GetID());
}

// Each name must match a branch in Marks and also serves as the test's suffix, so it may hold
// letters, digits and underscores only.
const FlagCase kFlags[] = {
    {"CrossReferencesAsText", &zsXMLExportOptions::bCrossReferencesAsText},
    {"ListAttributesAsText", &zsXMLExportOptions::bListAttributesAsText},
    {"XSLStylesheet", &zsXMLExportOptions::bXSLStylesheet},
    {"UseHiddenCharactersForPCDATA", &zsXMLExportOptions::bUseHiddenCharactersForPCDATA},
    {"ExportEmptyAttributes", &zsXMLExportOptions::bExportEmptyAttributes},
};

INSTANTIATE_TEST_SUITE_P(Flags, XMLExportFlags, ::testing::ValuesIn(kFlags),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XMLExportRequest, NoPathNoExport) {
  zsFlagDoc d;
  zsExportRequest empty;
  // A request without a path and a missing request are both refused with -1, the same code a
  // failed write gives.
  EXPECT_EQ(Export_XML(d.doc.get(), SExportOptions{}, &empty), -1);
  EXPECT_EQ(Export_XML(d.doc.get(), SExportOptions{}, nullptr), -1);
}

}  // namespace
