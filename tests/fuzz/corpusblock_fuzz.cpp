// Corpus blocks of arbitrary bytes: reading never hangs or crashes, and what was read, written back
// and read again writes back the same bytes (nothing lost, nothing multiplied).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Shared/corpus/corpus.h"
#include "quendle/text/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CCorpus first(nullptr, 0, L"fuzz");
    zcMemoryViewInStream in(data, size);
    first.ReadBlocks(in);
    const std::string written = first.BuildBlocks();
    CCorpus second(nullptr, 0, L"again");
    zcMemoryInStream again(written);
    if (!second.ReadBlocks(again))
        std::abort();
    if (second.BuildBlocks() != written || second.GetNumTexts() != first.GetNumTexts())
        std::abort();
    return 0;
}
