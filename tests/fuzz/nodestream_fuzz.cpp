// Feeds arbitrary bytes to the node-stream and sort-order readers. The first byte picks the reader:
// a new entry, a record into an existing entry, a reference block, or a sort-order stream. Every
// read must either succeed or leave the document as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/references.h"
#include "quendle/storage/nodestream.h"
#include "quendle/text/stream.h"

namespace {

struct Fixture {
  std::unique_ptr<zcDocument> doc{new zcDocument};
  zcEntry* entry = nullptr;
  zcReferences* refs = nullptr;
  Fixture() {
    doc->CreateDoc(L"Zedra");
    doc->CreateDefaultZedraDTD();
    doc->CreatePOSAndLabelLists();
    doc->CreateDefaultRefLabels();
    auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
    doc->SetDictionary(dict);
    dict->Create(L"Fuzz", L"English", 0, L"French", 0, L"", L"");
    entry = static_cast<zcEntry*>(doc->AllocateElementByID(ELEMID_ENTRY));
    entry->SetLemmaSign(L"a");
    dict->GetLanguage(0)->InsertEntry(entry);
    refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
    entry->AddChildLast(refs);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture f;
  if (size == 0) return 0;
  zcMemoryInStream in(data + 1, size - 1);
  size_t indexed = f.doc->GetNumIndexedNodes();
  zcNodeStreamCodec codec(f.doc.get());
  switch (data[0] % 4) {
    case 0: {
      zcNode* e = codec.ReadNode(in, nullptr);
      if (e) {
        if (e->GetParent()) f.doc->DeleteTreeFromDoc(e);
        else zDeleteTree(e);
        f.doc->ClearDeleted();
      } else if (f.doc->GetNumIndexedNodes() != indexed) {
        abort();  // a refused record changed the document
      }
      break;
    }
    case 1: {
      int before = f.entry->GetNumChildren();
      if (codec.ReadNode(in, f.entry)) {
        while (f.entry->GetNumChildren() > before) {
          zcNode* c = f.entry->GetChild(f.entry->GetNumChildren() - 1);
          f.entry->RemoveChild(c);
          zDeleteTree(c);
        }
      } else if (f.entry->GetNumChildren() != before) {
        abort();
      }
      break;
    }
    case 2:
      codec.ReadReferences(in, f.refs);
      f.refs->RemoveAll();
      break;
    default: {
      zcDocument other;
      ReadSortOrdersFromStream(&other, &in);
      break;
    }
  }
  return 0;
}
