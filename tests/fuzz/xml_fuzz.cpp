// libFuzzer target: arbitrary bytes as an XML file, read in generic mode (any vocabulary, its DTD
// read too) into a new document, loaded as native XML into an empty document and merged
// into an open dictionary that has the shipped sample's structure (its element types, lists,
// reference types and style sets) and a few entries of each kind of node the sample holds.
// After the merge every node of the document is visited through its type and the document is
// written back, so a type freed under the document's nodes shows up at once. The same bytes are
// then read as a TMX and as an XLIFF file and written back by their writers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/scratchfile.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/text/utf.h"
#include "quendle/export/xmlexportoptions.h"
#include "quendle/io/exportoptions.h"
#include "quendle/xml/nativexml.h"
#include "quendle/xml/translationxml.h"

#include <unistd.h>

namespace {

// The sample's structure with two entries per section, a sense with a translation and an
// example, a subentry and cross-references within and across sections, as native XML.
std::string BuildTarget() {
  zcDocument sample;
  sample.CreateDoc(L"Zedra");
  std::vector<std::wstring> errors;
  zsNativeXMLReadRequest r;
  r.pDoc = &sample;
  r.eMode = zeNativeXMLMode::StructureOnly;
  r.pErrors = &errors;
  zReadNativeXMLFile(r, zFromUTF8(ZD_SOURCE_DIR "/data/samples/sample.xml"));
  const std::string structure = zWriteStructureXML(&sample);

  zcDocument doc;
  doc.CreateDoc(L"Zedra");
  if (!zReadStructureXML(&doc, structure, &errors) || !doc.GetDTD()->GetElementByID(ELEMID_SENSE)) {
    fprintf(stderr, "xml_fuzz: the sample's structure could not be read\n");
    abort();
  }
  doc.SetupDefaultSorting();
  auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
  doc.SetDictionary(dict);
  dict->Create(L"Fuzz target", L"English", 0, L"Lorvan", 0, L"", L"");
  zcDTD* dtd = doc.GetDTD();
  std::vector<zcEntry*> entries;
  for (int s = 0; s < 2; ++s)
    for (const wchar_t* w : {L"bank", L"river"}) {
      auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
      e->SetLemmaSign(w);
      zcNode* sense = doc.AllocateElementByID(ELEMID_SENSE);
      zcNode* te = doc.AllocateElementByID(ELEMID_TE);
      te->AddChildLast(doc.AllocateTextNodeWithValue(L"translation"));
      sense->AddChildLast(te);
      if (zcNode* ex = doc.AllocateElementByID(ELEMID_EXAMPLE)) {
        ex->SetAttributeSByID(1, L"An example.");
        sense->AddChildLast(ex);
      }
      e->AddChildLast(sense);
      if (zcNode* sub = doc.AllocateElementByID(ELEMID_SUBENTRY)) e->AddChildLast(sub);
      dict->GetLanguage(s)->InsertEntry(e);
      entries.push_back(e);
    }
  const zcRefType* see = dtd->GetCrossRefTypeByName(L"see");
  const moID type = see ? see->GetID() : 1;
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    auto* refs = static_cast<zcReferences*>(doc.AllocateElementByID(ELEMID_REFERENCES));
    entries[i]->AddChildLast(refs);
    refs->AddRefSense(entries[i + 1]->GetID(), entries[i + 1]->GetChild(0)->GetID(), type);
  }
  std::string xml;
  if (!zWriteNativeXML(&doc, xml)) abort();
  return xml;
}

void VisitEveryNode(zcDocument* doc) {
  if (!doc->GetDictionary()) return;
  size_t named = 0;
  std::function<void(zcNode*)> walk = [&](zcNode* n) {
    if (zcElement* e = n->GetElement()) named += e->GetName() ? 1 : 0;
    for (zcNode* c : n->GetChildren()) walk(c);
  };
  walk(doc->GetDictionary());
  if (named == 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  {
    zcDocument doc;
    doc.CreateDoc(L"XML");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.pErrors = &errors;
    r.eMode = zeNativeXMLMode::Generic;
    zReadNativeXMLText(r, input);
    VisitEveryNode(&doc);
    std::string back;
    zWriteNativeXML(&doc, back);
  }
  {
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.pErrors = &errors;
    zReadNativeXMLText(r, input);
    std::string back;
    zWriteNativeXML(&doc, back);
  }
  {
    static const std::string target = BuildTarget();
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.pErrors = &errors;
    if (zReadNativeXMLText(r, target) != 0) abort();
    r.eMode = zeNativeXMLMode::Merge;
    zReadNativeXMLText(r, input);
    VisitEveryNode(&doc);
    std::string back;
    zWriteNativeXML(&doc, back);
  }
  static const zcFuzzScratchFile scratch("zd_fuzz_xml_", ".out");
  static const std::wstring out = zFromUTF8(scratch.Path());
  for (zeXMLRootKind root : {zeXMLRootKind::TMX, zeXMLRootKind::XLIFF}) {
    zcDocument doc;
    doc.CreateDoc(root == zeXMLRootKind::TMX ? L"TMX" : L"XLIFF");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.eRoot = root;
    r.pErrors = &errors;
    if (zReadNativeXMLText(r, input) != 0) continue;
    VisitEveryNode(&doc);
    if (root == zeXMLRootKind::TMX) OutputTMX(&doc, doc.GetDictionary(), out, SExportOptions{}, zsXMLExportOptions{});
    else OutputXLIFF(&doc, doc.GetDictionary(), out, SExportOptions{}, zsXMLExportOptions{});
  }
  return 0;
}
