/*
 * Writes the backups page in three steps: it collects the files into the member list, adds up
 * their sizes, then appends the HTML in list order. The sizes need a pass of their own because the
 * total stands in the table's first row, ahead of the files. Every link goes through one helper,
 * which records it for the page before it is written.
 */
#include "editor/preview/backupmanager.h"

#include <map>

#include "Shared/localisation/translate.h"
#include "editor/preview/startpage.h"
#include "quendle/base/log.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

std::string Esc(const std::wstring& s)
{
    return zToUTF8(zEscapeHTMLChars(s));
}

// The link is recorded as it stands before HTML escaping, while the returned text is escaped for
// the attribute. A browser undoes that escaping, so the address it follows equals the recorded
// one. Only the payload is URL-escaped, not the prefix.
std::string Href(zcStartPageLinks& links, const std::string& prefix, const std::wstring& payload = {})
{
    const std::string href = prefix + zURLEscape(payload);
    links.Add(href);
    return Esc(zFromUTF8(href));
}

}  // namespace

std::wstring CBackupManager::DisplayPath(const std::wstring& path, const std::wstring& folder)
{
    // The comparison is exact, including case. With the folder "D:\Bak", the path "D:\Bak\old\a.x"
    // is shown as "old\a.x".
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return path;
    std::wstring shown = path.substr(folder.size());
    if (!shown.empty() && (shown[0] == L'/' || shown[0] == L'\\'))
        shown.erase(0, 1);
    return shown;
}

void CBackupManager::GeneratePage(std::string& out, const std::wstring& folder, zcStartPageLinks& links)
{
    moLog("CBackupManager::GeneratePage");
    // Cleared even for an empty folder, so the list never keeps files of an earlier page.
    m_asFiles.clear();
    if (!folder.empty())
        zFindAllFilesW(folder, L"*.*", m_asFiles, true);
    std::map<std::wstring, uint64_t> sizes;
    uint64_t total = 0;
    for (const std::wstring& path : m_asFiles) {
        if (!zFileExists(path))
            continue;
        const int64_t size = zGetFileSizeW(path);
        // A negative size counts as 0, since the cast would make it enormous. Paths skipped above
        // get no entry here; the lookup in the row loop then creates one with 0.
        sizes[path] = size > 0 ? (uint64_t)size : 0;
        total += sizes[path];
    }
    const std::string pad = "<div style=\"padding:0.5em;margin:0.5em\">";
    out += pad + Esc(zTranslate("OPTIONS_BACKUPS_FOLDER")) + "<br><b>" + Esc(folder) + "</b>";
    out += " (<a class=\"mru\" href=\"" + Href(links, "zedra://SP_BACKUPS_FOLDER_OPEN/") + "\">Open &raquo;</a>";
    out += " | <a class=\"mru\" href=\"" + Href(links, "zedra://SP_BACKUPS_FOLDER_CONFIGURE/") +
           "\">Configure &raquo;</a>)<br>";
    out += "<br><a class=\"mru\" href=\"" + Href(links, "zedra://SP_BACKUPS/") + "\">Refresh</a></div>";
    out += pad + "<table border=0 cellspacing=0 cellpadding=0>";
    out += "<tr><td>&nbsp;</td><td>&nbsp;</td><td><b>" + zToUTF8(zEscapeHTMLChars(zFromUTF8(zCommafyIntC(total)))) +
           "</b></td></tr>";
    const std::string cell = " style=\"border-top:1px dotted #808080;padding:0.1em;\"";
    int n = 0;
    for (const std::wstring& path : m_asFiles) {
        out += "<tr><td" + cell + ">" + std::to_string(++n) + ".&nbsp;</td>";
        out += "<td" + cell + "> <a href=\"" + Href(links, "zedra://OPEN_NO_MRU/", L"zddict|" + path) +
               "\" class=\"mru\"><font color=\"#0000FF\">" + Esc(DisplayPath(path, folder)) + "</font></a></td>";
        out += "<td" + cell + " align=right>" + Esc(zFromUTF8(zCommafyIntC(sizes[path]))) + "</td></tr>";
    }
    out += "</table></div>";
}
