// The templates and the sample dictionary shipped in data/ read back without a single message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/quendle/text/temp_dir.h"

namespace {

// Builds on ZD_SOURCE_DIR rather than on the working directory, so rel is a path from the source
// root, such as "data/samples/sample.xml".
std::wstring Src(const char* rel) { return zFromUTF8(std::string(ZD_SOURCE_DIR) + "/" + rel); }

TEST(ShippedData, TemplatesReadCleanly) {
  for (const char* t : {"data/Templates/Monolingual.zddtd", "data/Templates/Bilingual.zddtd"}) {
    // Each template gets a fresh document, so the style set count of 1 below can't include one
    // left by the template before.
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    ASSERT_TRUE(zReadStructureFile(&doc, Src(t), &errors)) << t;
    EXPECT_TRUE(errors.empty()) << t << ": " << zToUTF8(errors.empty() ? L"" : errors[0]);
    EXPECT_TRUE(doc.GetDTD()->GetElementByID(ELEMID_SENSE)) << t;
    EXPECT_EQ(doc.GetNumStyleSets(), 1u) << t;
  }
}

TEST(ShippedData, SampleDictionaryReadsWithResolvedReferences) {
  zcDocument doc;
  doc.CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest r;
  r.pDoc = &doc;
  r.pErrors = &errors;
  ASSERT_EQ(zReadNativeXMLFile(r, Src("data/samples/sample.xml")), 0);
  EXPECT_TRUE(errors.empty()) << zToUTF8(errors.empty() ? L"" : errors[0]);
  zcDictionary* d = doc.GetDictionary();
  ASSERT_EQ(d->GetNumLanguages(), 2);
  // The sum over both languages is checked against a floor, so entries may be added or moved
  // between languages without touching the test.
  EXPECT_GE(d->GetLanguage(0)->GetNumEntries() + d->GetLanguage(1)->GetNumEntries(), 300);
  EXPECT_EQ(doc.GetNumStyleSets(), 2u);
  std::vector<zcNode*> refs;
  d->FindDescendantsOfClassType(NODE_REFERENCES, refs);
  // This keeps the loop below from passing on an empty or nearly empty list.
  ASSERT_GT(refs.size(), 20u);
  for (zcNode* n : refs) {
    // The cast holds because the search above asked for NODE_REFERENCES only.
    auto* r2 = static_cast<zcReferences*>(n);
    ASSERT_GT(r2->GetNumRefEntries(), 0);
    EXPECT_TRUE(r2->GetRefEntry(0));
  }
}

}  // namespace

#include "quendle/model/clone.h"
#include "quendle/storage/zedrafile.h"

namespace {

TEST(ShippedData, NativeSampleOpensLikeTheXMLSample) {
  zcDocument fromXML, fromFile;
  fromXML.CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest r;
  r.pDoc = &fromXML;
  r.pErrors = &errors;
  ASSERT_EQ(zReadNativeXMLFile(r, Src("data/samples/sample.xml")), 0);
  fromFile.CreateDoc(L"Zedra");
  zcZedraFile file;
  file.SetDoc(&fromFile);
  // A private copy: the native file is opened for writing, and tests run side by side.
  namespace fs = std::filesystem;
  TempDir tmp;
  // With an empty path, dir / "sample.zddict" would name a file in the working directory, so the
  // test stops here.
  ASSERT_FALSE(tmp.Path().empty());
  const fs::path dir(tmp.Path());
  fs::copy_file(fs::path(ZD_SOURCE_DIR) / "data/samples/sample.zddict", dir / "sample.zddict");
  // The two calls signal success differently: OpenDatasource by a positive result, LoadDictionary
  // by 0.
  ASSERT_GT(file.OpenDatasource((dir / "sample.zddict").wstring()), 0);
  int progress = 0;
  std::wstring status;
  ASSERT_EQ(file.LoadDictionary(progress, status), 0) << (file.GetNumLoadErrors() ? zToUTF8(file.GetLoadError(0)) : "");
  zsCompareContext ctx;
  // Node IDs count as well, so both samples must carry the same IDs, not just the same content.
  ctx.bCompareNodeIDs = true;
  EXPECT_TRUE(fromXML.GetDictionary()->CompareTree(fromFile.GetDictionary(), ctx));
}

}  // namespace
