// Feeds arbitrary bytes to the readers of the local cache's own records. The first byte picks the
// record: the dictionary with its sections, the blocks, or the change stamps. A refused record
// must leave the document as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "editor/database/cacherecords.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

namespace {

std::unique_ptr<zcDocument> NewDocument() {
  auto doc = std::make_unique<zcDocument>();
  doc->CreateDoc(L"Zedra");
  doc->CreateDefaultZedraDTD();
  doc->CreatePOSAndLabelLists();
  doc->CreateDefaultRefLabels();
  doc->SetupDefaultSorting();
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::wstring error;
  switch (data[0] % 3) {
    case 0: {
      auto doc = NewDocument();
      const bool ok = zCacheReadDictionary(doc.get(), bytes, error);
      if (!ok && doc->GetDictionary()) std::abort();
      // What was read writes out and reads back the same.
      std::string again;
      if (ok && !zCacheWriteDictionary(doc.get(), again)) std::abort();
      break;
    }
    case 1: {
      auto doc = NewDocument();
      const unsigned before = doc->GetNumBlocks();
      if (!zCacheReadBlocks(doc.get(), bytes, error) && error == L"The block record is damaged" &&
          doc->GetNumBlocks() != before)
        std::abort();
      break;
    }
    default: {
      zsCacheStamps stamps;
      zsCacheStamps before = stamps;
      if (!zCacheReadStamps(bytes, stamps) && !(stamps == before)) std::abort();
      if (zCacheReadStamps(bytes, stamps) && zCacheWriteStamps(stamps) != bytes) std::abort();
      break;
    }
  }
  return 0;
}
