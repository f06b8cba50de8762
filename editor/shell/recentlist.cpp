/*
 * Turns a data source into the text stored for the recent list, and a stored entry into its menu
 * label. The password is removed before anything else is done with the source, so it reaches
 * neither text.
 */
#include "editor/shell/recentlist.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "editor/shell/datasourcetext.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

std::wstring ExpandTilde(const std::wstring& path)
{
    // Only "~" alone or "~/..." is expanded; "~name/..." comes back unchanged.
    if (path.empty() || path[0] != L'~' || (path.size() > 1 && path[1] != L'/'))
        return path;
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return path;
    return zFromUTF8(home) + path.substr(1);
}

}  // namespace

std::wstring zRecentEntryText(const std::wstring& tag, const std::wstring& datasource, bool fileBased)
{
    if (datasource.empty())
        return std::wstring();
    std::wstring source = zStripDatasourcePassword(datasource);
    if (fileBased) {
        const std::wstring expanded = ExpandTilde(source);
        // Paths go to the file system as UTF-8 bytes: a wide path with characters outside ASCII
        // cannot be converted under the "C" locale.
        std::error_code ec;
        const fs::path path(zToUTF8(expanded));
        if (fs::is_regular_file(path, ec)) {
            fs::path p = fs::absolute(path, ec);
            // If the absolute path cannot be formed, the entry keeps the source as it was given.
            if (!ec)
                source = zFromUTF8(p.lexically_normal().string());
        }
    }
    return tag + L"|" + source;
}

std::wstring zRecentMenuLabel(int index, const std::wstring& entry)
{
    std::wstring shown = entry;
    if (shown.size() > 68) {
        const size_t bar = shown.find(L'|');
        // With "zddict|" and a total of 100 characters, this gives 6 + 4 + 65 = 75 characters.
        // Without a bar, nothing precedes "|...".
        shown = shown.substr(0, bar == std::wstring::npos ? 0 : bar) + L"|..." + shown.substr(shown.size() - 65);
    }
    std::wstring escaped;
    // Doubling comes after shortening, so the added ampersands do not count towards the 68
    // characters and no pair is cut apart.
    for (wchar_t c : shown) {
        escaped += c;
        if (c == L'&')
            escaped += L'&';
    }
    const int n = index + 1;
    if (n >= 1 && n <= 9)
        return L"&" + std::to_wstring(n) + L". " + escaped;
    return escaped;
}
