// The native XML import driver: load into an empty document, merge into an open one, errors.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "Shared/options/options.h"
#include "editor/formats/xmlimporter.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/properties.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/clone.h"
#include "quendle/model/references.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/guid.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

// A written file of a two-entry dictionary with a cross-reference.
std::wstring WriteSample(const std::string& name) {
  // The sample is built through the model and written by zWriteNativeXML, so the import test reads
  // what the native writer really produces, not hand-typed XML.
  zcDocument doc;
  doc.CreateDoc(L"Zedra");
  doc.CreateDefaultZedraDTD();
  doc.CreateDefaultRefLabels();
  auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
  doc.SetDictionary(dict);
  dict->CreateMonolingual(L"Sample", L"English", 0, L"", L"");
  zcLanguage* en = dict->GetLanguage(0);
  // Alphabetical order keeps cat at index 0 and dog at index 1 whether InsertEntry appends or
  // sorts; the lines below and the load test rely on those positions.
  for (const wchar_t* w : {L"cat", L"dog"}) {
    auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign(w);
    e->AddChildLast(doc.AllocateElementByID(ELEMID_SENSE));
    en->InsertEntry(e);
  }
  // The reference sits under cat and names dog by ID. On load that ID has to be turned back into
  // an entry, which the load test checks with GetRefEntry.
  auto* r = static_cast<zcReferences*>(doc.AllocateElementByID(ELEMID_REFERENCES));
  en->GetEntry(0)->AddChildLast(r);
  r->AddRefEntry(en->GetEntry(1)->GetID(), 1);
  std::string text;
  // EXPECT rather than ASSERT, because the fatal gtest macros return without a value and so do not
  // compile in a function that returns a string.
  EXPECT_TRUE(zWriteNativeXML(&doc, text));
  std::string path = testing::TempDir() + name;
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the file
  // is complete before a caller opens it.
  std::ofstream(path, std::ios::binary) << text;
  return std::wstring(path.begin(), path.end());
}

TEST(XMLImporter, LoadsIntoAnEmptyDocumentAndMergesIntoAnOpenOne) {
  std::wstring path = WriteSample("importer_sample.xml");
  // No CreateDoc here, unlike in the generic importer tests: the native load starts from a
  // document that holds nothing yet.
  zcDocument doc;
  CXMLImporter io;
  io.SetDoc(&doc);
  // The return conventions differ: OpenDatasource reports success with a value above 0, while
  // LoadDictionary and LoadMerge return 0 on success and -1 on refusal or failure.
  ASSERT_GT(io.OpenDatasource(path), 0);
  EXPECT_EQ(io.GetDatasource(), path);
  int progress = 0;
  std::wstring status;
  // The first load error is printed if the call fails; the count is asked first so that index 0 is
  // not read from an empty list.
  ASSERT_EQ(io.LoadDictionary(progress, status), 0) << (io.GetNumLoadErrors() ? io.GetLoadError(0) : L"");
  ASSERT_TRUE(doc.GetDictionary());
  zcLanguage* en = doc.GetDictionary()->GetLanguage(0);
  ASSERT_EQ(en->GetNumEntries(), 2);
  auto* refs = static_cast<zcReferences*>(en->GetEntry(0)->GetNthChildOfClassType(NODE_REFERENCES, 0));
  ASSERT_TRUE(refs);
  // Compares pointers, so the reference has to lead to the entry object of this very document, not
  // just to one with the same lemma.
  EXPECT_EQ(refs->GetRefEntry(0), en->GetEntry(1));

  // A second load into the same document is refused; a merge adds the entries again.
  CXMLImporter again;
  again.SetDoc(&doc);
  again.OpenDatasource(path);
  EXPECT_EQ(again.LoadDictionary(progress, status), -1);
  EXPECT_GT(again.GetNumLoadErrors(), 0);
  CXMLImporter merge;
  merge.SetDoc(&doc);
  merge.OpenDatasource(path);
  ASSERT_EQ(merge.LoadMerge(progress, status), 0);
  // Two entries from the first load plus two from the merge make 4; the refused load in between
  // added none. The en pointer from before the merge is still used, so the merge has to fill the
  // existing language and not replace it.
  EXPECT_EQ(en->GetNumEntries(), 4);
  std::vector<zcNode*> dups;
  // The same file has now come in twice. A merge that gave the new nodes IDs already in use would
  // show up in this list.
  doc.FindDuplicateIDs(dups);
  EXPECT_TRUE(dups.empty());
}

TEST(XMLImporter, UnreadableFilesBecomeLoadErrors) {
  struct Row {
    const char* what;
    std::string content;
    // False means no file is written for the row, so its content is ignored and the importer is
    // given a path that does not exist.
    bool create;
  } rows[] = {
      {"missing file", "", false},
      {"truncated", "<?xml version=\"1.0\"?><zedralexicon><Database><Sect", true},
      {"no dictionary", "<?xml version=\"1.0\"?><zedralexicon/>", true},
  };
  for (auto& row : rows) {
    std::string p = testing::TempDir() + "importer_bad.xml";
    // The rows share one file name and the test leaves the last file behind, so without this the
    // missing-file row could find the file of an earlier run.
    std::remove(p.c_str());
    if (row.create) std::ofstream(p, std::ios::binary) << row.content;
    zcDocument doc;
    CXMLImporter io;
    io.SetDoc(&doc);
    // The result is not checked on purpose of scope: what the test fixes is that LoadDictionary
    // fails with -1 and leaves at least one message, whatever opening the file returned.
    io.OpenDatasource(std::wstring(p.begin(), p.end()));
    int progress = 0;
    std::wstring status;
    EXPECT_EQ(io.LoadDictionary(progress, status), -1) << row.what;
    EXPECT_GT(io.GetNumLoadErrors(), 0) << row.what;
  }
}

TEST(XMLImporter, RegistersUnderItsGUID) {
  zcIORegistry reg;
  ASSERT_TRUE(zRegisterXMLImporter(&reg));
  zGUID g = zStringToGUID(XMLIMPORTER_GUID);
  EXPECT_EQ(reg.GetIOFlags(g), 0x60);
  // AllocateIO hands over a raw pointer that the caller has to delete. The cast check below is an
  // EXPECT, so a failure there still reaches the delete.
  zcIO* io = reg.AllocateIO(g);
  ASSERT_TRUE(io);
  EXPECT_TRUE(dynamic_cast<CXMLImporter*>(io));
  delete io;
}

// Both factories show the options dialog before each import, unless nobody is there to answer
// it; the settings are read from the options store after the dialog.
int g_nOptionsShown = 0;
// Argument of the latest CountingOptions call; it says something about an import only if
// g_nOptionsShown rose during it.
bool g_bLastGeneric = false;
// Takes the place of the dialog in the factories. Besides counting, it stores a new StyleBetween,
// so a factory that read its settings before the callback would be caught holding the old value.
void CountingOptions(bool generic) {
  ++g_nOptionsShown;
  g_bLastGeneric = generic;
  // The user changes a setting in the dialog; the import that opened it uses it.
  zGetOptions()->SetString(L"/Importers/XML", L"StyleBetween", L" | ");
}

TEST(XMLImporter, FactoriesShowTheOptionsThenReadTheSettings) {
  zcIORegistry reg;
  ASSERT_TRUE(zRegisterXMLImporter(&reg, L"XML", nullptr, &CountingOptions));
  ASSERT_TRUE(zRegisterGenericXMLImporter(&reg, nullptr, &CountingOptions));
  zGUID native = zStringToGUID(XMLIMPORTER_GUID), generic = zStringToGUID(XMLIMPORTER_GENERIC_GUID);
  EXPECT_EQ(reg.GetIOFlags(generic), 0x60);
  // The registry can also be searched by tag; the tag has to lead to the same GUID under which the
  // generic importer was registered.
  zGUID byTag;
  ASSERT_TRUE(reg.GetIOTypeFromTag(L"xmlgeneric", byTag));
  EXPECT_EQ(byTag, generic);
  EXPECT_EQ(reg.GetIOName(generic), L"Generic XML-mode XML importer [beta]");
  // The flag belongs to the application object and outlives this test, so its value is kept here
  // and put back at the end.
  const bool wasQuiet = zApp()->GetNoUserInteraction();
  // Starts from a comma, so the " | " expected further down can come from the callback alone.
  zGetOptions()->SetString(L"/Importers/XML", L"StyleBetween", L",");

  zApp()->SetNoUserInteraction(false);
  g_nOptionsShown = 0;
  std::unique_ptr<zcIO> a(reg.AllocateIO(generic));
  ASSERT_TRUE(dynamic_cast<CGenericXMLImporterTest*>(a.get()));
  EXPECT_EQ(g_nOptionsShown, 1);
  EXPECT_TRUE(g_bLastGeneric);
  EXPECT_EQ(static_cast<CXMLImporter*>(a.get())->m_Settings.StyleBetween, L" | ");
  // Allocating through the other factory raises the count from 1 to 2 and turns g_bLastGeneric
  // back to false, which shows that each factory passes its own mode to the callback.
  std::unique_ptr<zcIO> b(reg.AllocateIO(native));
  EXPECT_EQ(g_nOptionsShown, 2);
  EXPECT_FALSE(g_bLastGeneric);

  // Unattended imports (watched folders) and the no-user-interaction mode show nothing and use
  // the stored settings.
  zGetOptions()->SetString(L"/Importers/XML", L"StyleBetween", L";");
  {
    // Lives until the closing brace, so it is gone before the no-user-interaction case below and
    // each of the two conditions is tested by itself.
    zcUnattendedXMLImport unattended;
    std::unique_ptr<zcIO> c(reg.AllocateIO(native));
    EXPECT_EQ(g_nOptionsShown, 2);
    // The semicolon was stored after the last callback. Had the callback run again, the setting
    // would read " | " here.
    EXPECT_EQ(static_cast<CXMLImporter*>(c.get())->m_Settings.StyleBetween, L";");
  }
  zApp()->SetNoUserInteraction(true);
  std::unique_ptr<zcIO> d(reg.AllocateIO(generic));
  EXPECT_EQ(g_nOptionsShown, 2);
  zApp()->SetNoUserInteraction(wasQuiet);
  // Leaves a comma in the shared store, the same value ReadSettings gives when the key is missing.
  zGetOptions()->SetString(L"/Importers/XML", L"StyleBetween", L",");
}

TEST(XMLImporter, ReadSettingsFillsAllSevenKeys) {
  // A property set of its own, separate from the shared options store, so settings left by other
  // tests cannot change the defaults checked here.
  zcProperties props;
  CXMLImporter io;
  // With no keys stored, this call has to supply the defaults itself: sorting on and a comma
  // between styles.
  io.ReadSettings(&props);
  EXPECT_TRUE(io.m_Settings.AutoSort);
  EXPECT_EQ(io.m_Settings.StyleBetween, L",");
  const wchar_t* g = L"/Importers/XML";
  // AutoSort is stored as the opposite of its default, so a read that ignored the key would still
  // give true and fail. Booleans are stored as the texts "true" and "false".
  props.SetString(g, L"AutoSort", L"false");
  props.SetString(g, L"StyleBetween", L" / ");
  for (const wchar_t* k : {L"PreferPCDATAToSecondChild", L"VisibleLogging", L"RemoveLeadingWhitespace",
                           L"CombineEntryLines", L"StripEntryTags"})
    props.SetString(g, k, L"true");
  // The same importer reads a second time, so stored values must replace those left by the first
  // call.
  io.ReadSettings(&props);
  EXPECT_FALSE(io.m_Settings.AutoSort);
  EXPECT_EQ(io.m_Settings.StyleBetween, L" / ");
  EXPECT_TRUE(io.m_Settings.PreferPCDATAToSecondChild && io.m_Settings.VisibleLogging &&
              io.m_Settings.RemoveLeadingWhitespace && io.m_Settings.CombineEntryLines && io.m_Settings.StripEntryTags);
}

TEST(GenericXMLImporter, AnyFileBecomesADocumentOfTypeXML) {
  std::string path = testing::TempDir() + "generic.xml";
  std::ofstream(path, std::ios::binary) << "<?xml version='1.0'?><glossary><term id='t1'>cat</term></glossary>";
  zcDocument doc;
  doc.CreateDoc(L"");
  CGenericXMLImporterTest io;
  io.SetDoc(&doc);
  io.OpenDatasource(std::wstring(path.begin(), path.end()));
  int progress = 0;
  std::wstring status;
  ASSERT_EQ(io.LoadDictionary(progress, status), 0) << (io.GetNumLoadErrors() ? io.GetLoadError(0) : L"");
  EXPECT_TRUE(doc.DocumentTypeIs(L"XML"));
  ASSERT_TRUE(doc.GetDictionary());
  EXPECT_STREQ(doc.GetDictionary()->GetElement()->GetName(), L"glossary");
  // The file has no DOCTYPE, so the declarations of term and its id attribute must have been made
  // from the content during the import.
  EXPECT_TRUE(doc.GetDTD()->FindElementByName(L"term")->FindAttributeByName(L"id"));

  // Importing again with the document open is refused; nothing changes.
  CGenericXMLImporterTest again;
  again.SetDoc(&doc);
  again.OpenDatasource(std::wstring(path.begin(), path.end()));
  // The root is remembered by address. After the refused import it must be the same object and
  // still have its single term child, so nothing was replaced or appended.
  zcNode* root = doc.GetDictionary();
  EXPECT_EQ(again.LoadMerge(progress, status), -1);
  EXPECT_EQ(doc.GetDictionary(), root);
  EXPECT_EQ(root->GetNumChildren(), 1);
  ASSERT_GT(again.GetNumLoadErrors(), 0);
}

// What an imported XML file becomes is saved as a native file (the Save of the editor offers that
// file for every imported document) and opens again as the same document: every node with its
// element type, attributes, text, place and ID, and the document's type.
TEST(GenericXMLImporter, TheImportedDocumentIsSavedAsANativeFileAndReopensEqual) {
  // The sample mixes what a round trip can easily lose: attributes and elements the DOCTYPE does
  // not declare (xml:lang, id, em), text on both sides of a child element, and CDATA whose "<" has
  // to be escaped when written as ordinary text.
  std::string xml = testing::TempDir() + "generic_save.xml";
  std::ofstream(xml, std::ios::binary)
      << "<?xml version='1.0'?>\n<!DOCTYPE book [<!ELEMENT book (chapter+)><!ATTLIST chapter n CDATA #REQUIRED>]>\n"
         "<book xml:lang='fr'>\n  <chapter n='1' id='c1'>Un <em>deux</em> trois</chapter>\n"
         "  <chapter n='2'><![CDATA[a < b]]></chapter>\n</book>\n";
  zcDocument doc;
  doc.CreateDoc(L"");
  CGenericXMLImporterTest import;
  import.SetDoc(&doc);
  ASSERT_GT(import.OpenDatasource(zFromUTF8(xml)), 0);
  int progress = 0;
  std::wstring status;
  ASSERT_EQ(import.LoadDictionary(progress, status), 0) << (import.GetNumLoadErrors() ? import.GetLoadError(0) : L"");

  std::string native = testing::TempDir() + "generic_save.zddict";
  std::remove(native.c_str());
  zcZedraFile save;
  save.SetDoc(&doc);
  ASSERT_EQ(save.SaveAs(zFromUTF8(native)), 0) << (save.GetNumSaveErrors() ? save.GetSaveError(0).first : L"");
  // The saving object lets go of the file before a second zcZedraFile opens the same path.
  save.Close();

  zcDocument back;
  zcZedraFile open;
  open.AttachDoc(&back);
  ASSERT_GT(open.OpenDatasource(zFromUTF8(native)), 0);
  ASSERT_EQ(open.LoadDictionary(progress, status), 0) << (open.GetNumLoadErrors() ? open.GetLoadError(0) : L"");
  EXPECT_TRUE(back.DocumentTypeIs(L"XML"));
  ASSERT_TRUE(back.GetDictionary());
  EXPECT_STREQ(back.GetDictionary()->GetElement()->GetName(), L"book");
  zsCompareContext ctx;
  // With the ID comparisons on, a reopened tree that looks the same but was renumbered counts as
  // different.
  ctx.bStrictAttributeTypes = ctx.bCompareNodeIDs = ctx.bCompareElementIDs = true;
  EXPECT_TRUE(doc.GetDictionary()->CompareTree(back.GetDictionary(), ctx));
  EXPECT_EQ(zToUTF8(back.GetDictionary()->GenerateXML()), zToUTF8(doc.GetDictionary()->GenerateXML()));
  // Closed before the removal, since some platforms refuse to delete a file that is still open.
  open.Close();
  std::remove(native.c_str());
}

}  // namespace

namespace {

// The document the generic import makes of a small file with nested elements, attributes, text
// in the root and CDATA.
void ImportGeneric(zcDocument& doc, const std::string& name) {
  std::string xml = testing::TempDir() + name;
  std::ofstream(xml, std::ios::binary)
      << "<?xml version='1.0'?>\n<!DOCTYPE book [<!ELEMENT book (#PCDATA|chapter)*><!ATTLIST chapter n CDATA #REQUIRED>]>\n"
         "<book xml:lang='fr'>Titre\n  <chapter n='1' id='c1'>Un <em>deux</em> trois</chapter>\n"
         "  <chapter n='2'><![CDATA[a < b]]></chapter>\n</book>\n";
  // A failed ASSERT in this function returns to the caller without ending the test, so callers
  // have to check that the document has a dictionary before they go on.
  doc.CreateDoc(L"");
  CGenericXMLImporterTest import;
  import.SetDoc(&doc);
  ASSERT_GT(import.OpenDatasource(zFromUTF8(xml)), 0);
  int progress = 0;
  std::wstring status;
  ASSERT_EQ(import.LoadDictionary(progress, status), 0) << (import.GetNumLoadErrors() ? import.GetLoadError(0) : L"");
  std::remove(xml.c_str());
}

}  // namespace

// File > Export to native XML writes the whole of an imported XML document, and importing that
// file gives the same document again, of type XML, with the same nodes, IDs and entities.
TEST(GenericXMLImporter, TheImportedDocumentIsExportedAsNativeXMLAndImportedAgainEqual) {
  zcDocument doc;
  ImportGeneric(doc, "generic_export.xml");
  ASSERT_TRUE(doc.GetDictionary());
  const std::string exported = testing::TempDir() + "generic_export_native.xml";
  zsExportRequest request;
  request.sPath = zFromUTF8(exported);
  SExportOptions options;
  options.bIncludeIncomplete = true;
  ASSERT_EQ(Export_XML(&doc, options, &request), 0);

  zcDocument back;
  CXMLImporter import;
  import.AttachDoc(&back);
  ASSERT_GT(import.OpenDatasource(zFromUTF8(exported)), 0);
  int progress = 0;
  std::wstring status;
  ASSERT_EQ(import.LoadDictionary(progress, status), 0) << (import.GetNumLoadErrors() ? import.GetLoadError(0) : L"");
  // Asked separately from the return value: errors may be recorded in a load that still returns 0,
  // and here the list has to be empty.
  EXPECT_EQ(import.GetNumLoadErrors(), 0);
  EXPECT_TRUE(back.DocumentTypeIs(L"XML"));
  EXPECT_EQ(back.GetProperties()->GetString(L"Document", L"Type", L""), L"XML");
  ASSERT_TRUE(back.GetDictionary());
  zsCompareContext ctx;
  ctx.bStrictAttributeTypes = ctx.bCompareNodeIDs = ctx.bCompareElementIDs = true;
  EXPECT_TRUE(doc.GetDictionary()->CompareTree(back.GetDictionary(), ctx));
  EXPECT_EQ(zToUTF8(back.GetDictionary()->GenerateXML()), zToUTF8(doc.GetDictionary()->GenerateXML()));
  // Entities belong to the DTD and not to the node tree compared above. The counts must match
  // before the loop, because it reads both lists with the same index.
  ASSERT_EQ(back.GetDTD()->GetNumEntities(), doc.GetDTD()->GetNumEntities());
  for (unsigned i = 0; i < doc.GetDTD()->GetNumEntities(); ++i)
    EXPECT_STREQ(back.GetDTD()->GetEntity(i)->GetEntity(), doc.GetDTD()->GetEntity(i)->GetEntity());
  import.DetachDoc();
  std::remove(exported.c_str());
}
