// Feeds arbitrary bytes to the CSV record reader as a file, in column mode with "," and a
// two-character separator, and in word-list mode; then the record splitter on the same text. A
// read ends with the end of the file or an error with a line; it never crashes or holds more than
// a record's worth of text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/fuzz/scratchfile.h"
#include "editor/formats/csvreader.h"
#include "quendle/text/encoding.h"
#include "quendle/text/utf.h"

namespace {

const std::string& Path()
{
    static const zcFuzzScratchFile file("fuzz_csvrecords_", ".csv");
    return file.Path();
}

void ReadAll(const std::wstring& sep, bool columnMode)
{
    int bom = 0;
    zTEXT_HANDLE f = zOpenTextFile(zFromUTF8(Path()), bom, zENCODING_UTF8);
    if (!f)
        return;
    CSVRecordReader reader(f, bom, zENCODING_UTF8, sep, L'"', columnMode);
    size_t records = 0;
    for (CSVRecordReader::zeRead r; (r = reader.Next()) == CSVRecordReader::zeRead::Record;) {
        ++records;
        if (reader.IsEmpty() && !reader.Values().empty())
            __builtin_trap();
    }
    zResetTextFilePointer(f, bom);
    const CSVFileCount count = CSVCountRecords(f, bom, zENCODING_UTF8, sep, L'"', columnMode);
    if (count.bOK && count.nRecords > records)
        __builtin_trap();
    zCloseTextFile(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* out = std::fopen(Path().c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    ReadAll(L",", true);
    ReadAll(L"||", true);
    ReadAll(L",", false);
    std::vector<std::wstring> values;
    CSVSplitRecord(zFromUTF8(std::string(reinterpret_cast<const char*>(data), size)), L";", L'\'', values);
    return 0;
}
