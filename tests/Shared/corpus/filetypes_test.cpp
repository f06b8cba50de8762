// Which files the corpus program takes for binary: the type rule, and the content rule at its edges.
#include "Shared/corpus/filetypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "quendle/text/utf.h"
#include "tests/platform/envguard.h"

namespace {

// Checks the binary rule at two levels: zIsBinaryMimeType judges a bare type string,
// zGetBinaryMimeTypes a path on disk. Types match without regard to case, either as one exact
// application type or by a family prefix whose slash counts, so "imagery/png" is no image. For
// files a known extension settles the matter, and otherwise the bytes are looked at.
TEST(BinaryTypes, TheTypeRule)
{
    struct Case
    {
        const wchar_t* type;
        bool binary;
    };
    const Case cases[] = {
        {L"application/zip", true},
        {L"application/x-gzip", true},
        {L"application/ogg", true},
        {L"application/x-7z-compressed", true},
        {L"application/x-tar", true},
        {L"application/x-rar-compressed", true},
        {L"application/x-shockwave-flash", true},
        {L"application/octet-stream", true},
        {L"application/x-msdownload", true},
        {L"application/zipx", false},       // only begins with one of the exact types
        {L"application/x-tar+gz", false},
        {L"IMAGE/PNG", true},
        {L"Image/Svg+Xml", true},
        {L"video/mp4", true},
        {L"audio/x-anything", true},
        {L"imagery/png", false},
        {L"text/plain", false},
        {L"text/html", false},
        {L"application/pdf", false},
        {L"application/epub+zip", false},
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zIsBinaryMimeType(c.type), c.binary) << c.type;
}

TEST(BinaryTypes, FilesByExtensionThenByContent)
{
    TempFolder tmp;
    // The stream is a temporary, so the file is flushed and closed before the path is returned;
    // binary mode keeps the bytes exactly as given.
    auto write = [&](const std::string& name, const std::string& bytes) {
        const auto p = tmp.Path() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return zFromUTF8(p.string());
    };
    std::string late(9000, 'a');
    late += '\0';  // a NUL after the first 8 KiB is not looked at
    struct Case
    {
        std::wstring path;
        bool binary;
    };
    // Strings with NULs carry an explicit length, because a plain literal would end at the first
    // one. notes.txt stays text despite its NUL, and a byte order mark excuses the NULs of UTF-16;
    // index.dat has neither excuse. A path that cannot be read counts as binary.
    const Case cases[] = {
        {write("picture.PNG", "not even a picture"), true},  // the extension decides
        {write("notes.txt", std::string("a\0b", 3)), false},
        {write("tang300", "Plain fortune text\n%\nmore\n"), false},
        {write("utf16", std::string("\xFF\xFE" "a\0b\0", 6)), false},
        {write("utf16be", std::string("\xFE\xFF\0a\0b", 6)), false},
        {write("index.dat", std::string("\0\0\0\x02\0\0\0\x10", 8)), true},
        {write("late", late), false},
        {write("empty", ""), false},
        {zFromUTF8((tmp.Path() / "missing").string()), true},
        {zFromUTF8(tmp.Path().string()), true},  // a folder cannot be read
    };
    for (const Case& c : cases)
        EXPECT_EQ(zGetBinaryMimeTypes(c.path), c.binary) << zToUTF8(c.path);
}

}  // namespace
