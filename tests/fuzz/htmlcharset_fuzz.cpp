// Page lines of arbitrary bytes: the charset declaration finder never crashes, and what it finds is
// a lower-case name of letters, digits and "-" that the line holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Shared/corpus/converters.h"
#include "quendle/text/encoding.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::wstring line = zFromUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::wstring found = zFindHTMLCharsetDeclaration(line);
    if (found.empty())
        return 0;
    for (wchar_t c : found)
        if (!((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-'))
            std::abort();
    std::wstring lower = line;
    zMakeLower(lower);
    if (lower.find(L"charset=" + found) == std::wstring::npos)
        std::abort();
    zGetEncodingByNameW(found, zENCODING_UTF8);
    return 0;
}
