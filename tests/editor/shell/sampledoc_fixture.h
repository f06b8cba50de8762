// A small bilingual dictionary built in code, temporary folders, and a registry holding the
// native file driver and the XML importer, for the document-command tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "editor/formats/xmlimporter.h"
#include "editor/shell/registration.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

struct zsSampleDoc {
  std::unique_ptr<zcDocument> doc{new zcDocument};
  zcDictionary* dict = nullptr;

  // Entries "a0", "a1", ... in the first section; the second section stays empty.
  // With withSectionScripts false the section element lacks the script attributes, as in
  // structures made before sections carried scripts.
  explicit zsSampleDoc(int entries = 2, const wchar_t* title = L"Sample", bool withSectionScripts = true) {
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    if (!withSectionScripts) {
      zcElement* section = doc->GetDTD()->GetElementByID(ELEMID_SECTION);
      for (const wchar_t* name : {L"SearchScript", L"ClickScript"})
        if (zcAttribute* a = section->FindAttributeByName(name)) section->DeleteAttribute(a);
    }
    doc->SetupDefaultSorting();
    dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(title, L"English", 0, L"French", 0, L"", L"tests");
    for (int i = 0; i < entries; ++i) AddEntry(0, L"a" + std::to_wstring(i));
  }

  zcEntry* AddEntry(int section, const std::wstring& lemma) {
    auto* e = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
    e->SetLemmaSign(lemma.c_str());
    dict->GetLanguage(section)->InsertEntry(e);
    return e;
  }
};

// A fresh folder below the test's temporary folder, removed with its content at the end.
struct zsTempFolder {
  std::wstring path;
  explicit zsTempFolder(const std::string& name) {
    path = zFromUTF8(testing::TempDir() + "zdshell-" + std::to_string(getpid()) + "-" + name);
    zRmDir(path, true);
    zEnsureFolderTreeExists(path);
  }
  ~zsTempFolder() { zRmDir(path, true); }
  std::wstring operator/(const std::wstring& name) const { return zPathCombine(path, name); }
};

// A registry with the native file driver and the native XML importer.
struct zsTestRegistry {
  zcIORegistry reg;
  zsTestRegistry() {
    zRegisterZedraFile(&reg, ZEDRAFILE_FLAGS, ZEDRAFILE_TAG, L"DATASOURCE_ZEDRAFILE");
    zRegisterXMLImporter(&reg);
  }
};

// Loads a native file into a new document; null when it cannot be read.
inline std::unique_ptr<zcDocument> zLoadNativeFile(const std::wstring& path) {
  auto doc = std::make_unique<zcDocument>();
  zcZedraFile io;
  io.AttachDoc(doc.get());
  if (io.OpenDatasource(path) < 1) return nullptr;
  int progress = 0;
  std::wstring status;
  if (io.LoadDictionary(progress, status) < 0) return nullptr;
  io.DetachDoc();
  return doc;
}

// Loads a private copy of the shipped sample: the native driver holds a file's write lock while it
// is open, so test programs running side by side must not open the shipped file itself.
inline std::unique_ptr<zcDocument> zLoadShippedSample() {
  zsTempFolder tmp("shipped-sample");
  const std::wstring copy = tmp / L"sample.zddict";
  if (!zCopyFile(zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict"), copy)) return nullptr;
  return zLoadNativeFile(copy);
}
