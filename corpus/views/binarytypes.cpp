/*
 * Sorts files into binary and text by MIME type, reading up to 8 KiB of content only when the type
 * comes back as the unknown one.
 */
#include "corpus/views/binarytypes.h"

#include <cstdio>
#include <cstring>

#include "quendle/text/mime.h"
#include "quendle/text/strings.h"
#include "quendle/text/textfile.h"

namespace {

constexpr const wchar_t* kUnknownType = L"application/octet-stream";

// The type table knows nothing of the name: look at the first bytes.
bool ContentIsBinary(const std::wstring& filename)
{
    FILE* f = zOpenFile(filename, "rb");
    if (!f)
        return true;
    unsigned char head[8192];
    const size_t n = fread(head, 1, sizeof head, f);
    // Taken before fclose, after which the stream may no longer be queried.
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (failed)
        return true;
    // Must precede the NUL search: UTF-16 text is full of zero bytes, "A" being 41 00 after an FF
    // FE mark.
    if ((n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) ||
        (n >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))))
        return false;
    // An empty file gives n = 0, so nothing is found and it counts as text.
    return std::memchr(head, 0, n) != nullptr;
}

}  // namespace

bool zIsBinaryMimeType(std::wstring_view given)
{
    const std::wstring type = zStrToLower(given);
    for (const wchar_t* prefix : {L"image/", L"video/", L"audio/"})
        if (type.rfind(prefix, 0) == 0)
            return true;
    for (const wchar_t* exact : {kUnknownType, L"application/zip", L"application/x-gzip", L"application/ogg",
                                 L"application/x-7z-compressed", L"application/x-tar",
                                 L"application/x-rar-compressed", L"application/x-shockwave-flash",
                                 L"application/x-msdownload"})
        if (type == exact)
            return true;
    return false;
}

bool zGetBinaryMimeTypes(const std::wstring& filename)
{
    const std::wstring type = zStrToLower(zGetMIMEType(filename));
    // Tested first because zIsBinaryMimeType would call this type binary without a look at the
    // content.
    if (type == kUnknownType)
        return ContentIsBinary(filename);
    return zIsBinaryMimeType(type);
}
