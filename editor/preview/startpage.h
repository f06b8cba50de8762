#pragma once
// The start page: the page the main frame shows while no document is open. A navigation bar of
// tabs (tasks, sample documents, backups, extensions, help) over the selected page, built whole as
// one UTF-8 page each time anything changes. Every action is a link; the page accepts only the
// links it wrote itself (zcStartPageLinks), fully URL-decoded, and says what a link asks for
// (zsStartPageAction); the window acts on it.
//
// Payloads of links (paths, data-source texts) are written percent-encoded, so any path (spaces,
// "%", "#", non-ASCII) comes back unchanged; every text is HTML-escaped.
#include <set>
#include <string>
#include <vector>

#include "quendle/text/guid.h"

/// The links one generation of the page wrote, in decoded form.
class zcStartPageLinks
{
public:
    void Clear() { m_setLinks.clear(); }
    /// Records a link as written into the page.
    void Add(const std::string& href);
    /// True when `link` (as the view reports it, encoded or not) is one the page wrote.
    bool Accepts(const std::wstring& link) const;
    size_t GetCount() const { return m_setLinks.size(); }

private:
    std::set<std::wstring> m_setLinks;
};

/// A link's text fully URL-decoded (UTF-8 percent sequences), then network paths restored:
/// "smb://" and "smb:\\" become "\\".
std::wstring zDecodeStartPageLink(const std::wstring& text);

/// A data source the page offers to open.
struct zsStartPageSource
{
    zGUID guid;
    std::wstring sName;
    int nFlags = 0;
};

/// The addresses of the help page's web links.
struct zsStartPageWebLinks
{
    std::wstring sChangeLog, sStore, sWebSite, sAIArticle, sLuaDocs, sLuaSamples;
};

/// Everything one generation of the page reads.
struct zsStartPageContext
{
    int nSelectedPage = 0;
    bool bReader = false;
    bool b64Bit = true;
    std::wstring sDataFolder;     ///< icons, "StartPage.css", "bullet.gif"
    std::wstring sAppDataFolder;  ///< the toolbar icons of the multi-document and corpus items
    std::wstring sStyleSheet;     ///< path of "StartPage.css"
    std::vector<zsStartPageSource> aSources;
    std::vector<std::wstring> aRecent;   ///< recent documents, "TAG|path", newest first
    std::vector<std::wstring> aSamples;  ///< sample documents, full paths
    std::wstring sBackupsFolder;
    zsStartPageWebLinks web;
};

/// Page indices.
enum
{
    STARTPAGE_TASKS = 0,
    STARTPAGE_SAMPLES = 1,
    STARTPAGE_BACKUPS = 2,
    STARTPAGE_EXTENSIONS = 3,
    STARTPAGE_HELP = 4,
};

/// Builds the page; `links` is cleared and receives every link written.
std::string zBuildStartPage(const zsStartPageContext& context, zcStartPageLinks& links);

/// The sample documents of a program folder: "Projects/Samples/*.zddict", "*.zterm",
/// "*.zddatabase", in that order of extensions, each sorted.
std::vector<std::wstring> zFindSampleDocuments(const std::wstring& programFolder);

/// What a clicked link asks for.
enum zeStartPageAction
{
    SPA_NONE,          ///< not a start-page link: the view's own rules apply
    SPA_REFUSED,       ///< a program link the page did not write: dropped (logged)
    SPA_NEW,
    SPA_CALL_INTERFACE,  ///< sText interface, sText2 method
    SPA_UI_COMMAND,      ///< nValue command id
    SPA_OPEN_SOURCE,     ///< guid
    SPA_OPEN_RECENT,     ///< sText "TAG|path"; a failed open drops it from the recent list
    SPA_OPEN_BACKUP,     ///< sText "zddict|path"; the recent list is left alone
    SPA_BACKUPS_FOLDER_OPEN,
    SPA_BACKUPS_FOLDER_CONFIGURE,
    SPA_SELECT_PAGE,     ///< nValue page
    SPA_HELP_USERGUIDE,
    SPA_HELP_FAQ,
    SPA_HELP_VIDEOS,
    SPA_HELP_SUPPORT,
    SPA_WEB,             ///< sText the http or https address
};

struct zsStartPageAction
{
    zeStartPageAction eKind = SPA_NONE;
    int nValue = 0;
    std::wstring sText, sText2;
    zGUID guid;
};

/// Reads a clicked link: refused unless `links` holds it; then what it asks for.
zsStartPageAction zParseStartPageLink(const std::wstring& link, const zcStartPageLinks& links, bool reader);

/// The 16 bytes of a GUID text of 32 upper-case hexadecimal digits (memory order); false for any
/// other length or digit.
bool zStartPageGUIDFromText(const std::wstring& text, zGUID& guid);
