/*
 * Formats GUIDs for source code and finds, names and writes screenshot files, without any window.
 * The GUID text is built from the registry notation, which is checked character by character
 * before it is cut at fixed positions. A screenshot name has a resolution of one second, so saving
 * first looks for a free path and then writes there.
 */
#include "editor/tools/devaids.h"

#include <cwctype>
#include <filesystem>

#include "quendle/text/guid.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace
{
// The 38 characters are two braces, 32 hexadecimal digits and four dashes.
bool IsRegistryForm(const std::wstring& s)
{
    if (s.size() != 38 || s.front() != L'{' || s.back() != L'}')
        return false;
    for (size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? s[i] != L'-' : !std::iswxdigit(s[i]))
            return false;
    }
    return true;
}
} // namespace

std::wstring zGUIDInitializerForm(const std::wstring& r)
{
    if (!IsRegistryForm(r))
        return {};
    std::wstring out = L"{ 0x" + r.substr(1, 8) + L", 0x" + r.substr(10, 4) + L", 0x" + r.substr(15, 4) + L", { ";
    // Start of each byte's two digits; the jump from 22 to 25 steps over the dash at 24.
    const int bytes[] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i)
        out += (i ? L", 0x" : L"0x") + r.substr(bytes[i], 2);
    return out + L" } }";
}

std::wstring zGUIDClipboardText(const zGUID& guid)
{
    const std::wstring registry = zGUIDToString2(guid);
    return zGUIDInitializerForm(registry) + L" | " + registry;
}

std::wstring zScreenshotFileName(const std::wstring& appName, const std::tm& t)
{
    // tm_year counts from 1900 and tm_mon from 0, hence the additions below.
    wchar_t buf[64];
    swprintf(buf, sizeof buf / sizeof buf[0], L"_screenshot_%04d-%02d-%02d %02dh%02d-%02d.png", t.tm_year + 1900,
             t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return appName + buf;
}

std::wstring zFreeScreenshotPath(const std::wstring& folder, const std::wstring& name)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::path(zToUTF8(folder)) / zToUTF8(name);
    std::error_code ec;
    // With an error code exists does not throw, and an error counts as "not there", which also
    // ends the loop below.
    if (!fs::exists(base, ec))
        return zFromUTF8(base.string());
    const std::string stem = base.stem().string(), ext = base.extension().string();
    for (int n = 2;; ++n) {
        const fs::path p = base.parent_path() / (stem + " (" + std::to_string(n) + ")" + ext);
        if (!fs::exists(p, ec))
            return zFromUTF8(p.string());
    }
}

std::wstring zSaveScreenshot(const std::wstring& folder, const std::wstring& name, std::string_view png)
{
    if (png.empty())
        return L"";
    const std::wstring path = zFreeScreenshotPath(folder, name);
    return zWriteFileAtomic(path, png) ? path : L"";
}
