// Feeds arbitrary bytes to the ".zdsort" reader as a file. A read either gives a method (for the
// registered locale sort or an unknown plug-in) or fails with a reason; it never crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "tests/fuzz/scratchfile.h"
#include "quendle/sort/sortfile.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/sort/sortregistry.h"
#include "quendle/sort/sortwindows.h"

namespace {

zcSortRegistry& Registry()
{
    static zcSortRegistry registry;
    static const bool once = zRegisterLocaleSort(&registry);
    (void)once;
    return registry;
}

const std::string& Path()
{
    static const zcFuzzScratchFile file("fuzz_sortfile_", ".zdsort");
    return file.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (FILE* f = std::fopen(Path().c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    std::wstring error;
    std::unique_ptr<zcSortMethod> method(
        zReadSortMethodFile(std::wstring(Path().begin(), Path().end()), &error, &Registry()));
    if (method) {
        if (zcSort* sort = method->GetSort())
            sort->Cmp(L"ab", L"ba");
    } else if (error.empty()) {
        __builtin_trap();  // a failed read must say why
    }
    return 0;
}
