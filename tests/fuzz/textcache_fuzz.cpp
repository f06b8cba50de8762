// "Cache.dat" contents of arbitrary bytes: reading never crashes, and what was read, written and
// read again gives the same entries and the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Shared/corpus/textcache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto all = [](const std::wstring&) { return true; };
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto first = zcTextCache::Parse(bytes, all);
    for (const auto& [source, copy] : first)
        if (!zcTextCache::CanStore(source) || !zcTextCache::CanStore(copy))
            std::abort();
    const std::string written = zcTextCache::Serialize(first);
    const auto second = zcTextCache::Parse(written, all);
    if (second != first || zcTextCache::Serialize(second) != written)
        std::abort();
    return 0;
}
