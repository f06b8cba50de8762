/*
 * Sorts files into binary and text and finds the encoding that a web page declares. The extension
 * decides first, and the content is read only when the MIME table does not know it. The charset
 * reader works on a file that is already open and moves its read position.
 */
#include "Shared/corpus/filetypes.h"

#include <cstring>

#include "quendle/text/encoding.h"
#include "quendle/text/mime.h"
#include "quendle/text/path.h"
#include "quendle/text/regex.h"
#include "quendle/text/strings.h"

namespace {

// The content rule for a file of an unknown extension.
bool LooksBinary(const std::wstring& path)
{
    FILE* f = zOpenFile(path, "rb");
    if (!f)
        return true;
    unsigned char head[8192];
    const size_t n = std::fread(head, 1, sizeof head, f);
    const bool failed = std::ferror(f) != 0;  // a folder opens but does not read
    std::fclose(f);
    if (failed)
        return true;
    // Tested before the NUL search, because UTF-16 text is full of NUL bytes: "A" is stored as 41
    // 00.
    if (zDetectBOM(head, n) != zBOM_NONE)
        return false;
    // An empty file has n == 0, so nothing is found and it counts as text.
    return std::memchr(head, 0, n) != nullptr;
}

} // namespace

bool zGetBinaryMimeTypes(const std::wstring& path)
{
    if (zGetMIMETypeFromExtension(zFilenameGetExt(path)) == L"application/unknown")
        return LooksBinary(path);
    return zIsBinaryMimeType(zGetMIMEType(path));
}

bool zIsBinaryMimeType(const std::wstring& given)
{
    const std::wstring mime = zStrToLower(given);
    for (const wchar_t* prefix : {L"image/", L"video/", L"audio/"})
        if (mime.rfind(prefix, 0) == 0)
            return true;
    for (const wchar_t* type :
         {L"application/zip", L"application/x-gzip", L"application/ogg", L"application/x-7z-compressed",
          L"application/x-tar", L"application/x-rar-compressed", L"application/x-shockwave-flash",
          L"application/octet-stream", L"application/x-msdownload"})
        if (mime == type)
            return true;
    return false;
}

int zGetHTMLFileCharset(zTEXT_HANDLE file, int bomKind, int encoding, int defaultEncoding)
{
    if (!file)
        return defaultEncoding;
    static const zcRegEx declaration(L"<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9._:-]+)", false);
    static const zcRegEx headEnd(L"</head\\s*>|<body[\\s>]", false);
    zcTextFileLineReader reader(file, bomKind, encoding);
    zcStrBufManager buf;
    while (reader.ReadLineIntoBuf(buf)) {
        const std::wstring line(buf.GetBuf());
        zcMatch m;
        // Tested before the end of the head, so a page written on one line still yields its
        // charset.
        if (declaration.Search(line, m) && !m.GetText(1).empty())
            return zGetEncodingByNameW(m.GetText(1), defaultEncoding);
        if (headEnd.Contains(line))
            break;
    }
    return defaultEncoding;
}
