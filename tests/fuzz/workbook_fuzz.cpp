// Feeds arbitrary bytes to the workbook reader: as an .xlsx container in memory, and as a file
// (which also reaches the .xls reader when the bytes start like one). A conversion gives CSV text
// or a reason, and nothing on failure; it never crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/fuzz/scratchfile.h"
#include "platform/spreadsheet.h"
#include "quendle/text/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string csv;
    std::wstring error;
    if (!zcControlExcel::ConvertXLSXBytesToCSV(bytes, csv, error) && !csv.empty())
        __builtin_trap();
    static const zcFuzzScratchFile scratch("fuzz_workbook_", ".bin");
    const std::string& path = scratch.Path();
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
        if (!zcControlExcel::ConvertToCSV(zFromUTF8(path), csv, error) && !csv.empty())
            __builtin_trap();
    }
    return 0;
}
