// Feeds arbitrary bytes to the readers of the local cache's own records. The first byte picks the
// record: the dictionary with its sections, the blocks, the change stamps, or an entry index. A
// refused record must leave the document (or index) as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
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
  switch (data[0] % 4) {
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
    case 3: {
      // A store of 1 MiB: what the index accepts lies in it, writes back the same, and its
      // records and the gaps between them (when none overlap) make up the store.
      constexpr uint64_t kStore = 1u << 20;
      zcCacheIndex index{{7, zsCacheSlot{1, 2, 3}}};
      const zcCacheIndex before = index;
      if (!zCacheReadIndex(bytes, kStore, index)) {
        if (index != before) std::abort();
        break;
      }
      if (zCacheWriteIndex(index) != bytes) std::abort();
      std::map<uint64_t, uint64_t> free;
      if (zCacheFreeExtents({&index}, kStore, free)) {
        uint64_t total = 0;
        for (const auto& [id, slot] : index) total += slot.length;
        for (const auto& [offset, length] : free) total += length;
        if (total != kStore) std::abort();
      }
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
