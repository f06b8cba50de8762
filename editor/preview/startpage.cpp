/*
 * Builds the start page's HTML and turns a clicked link back into an action. zBuildStartPage
 * clears the link set, writes the tabs, then hands the output string and that set to the code of
 * the selected page; Link and WebLink record each address as they return it for an href.
 * zParseStartPageLink looks a clicked link up in the same set before reading it, so the page has
 * to be built first. Both sides use zDecodeStartPageLink, which lets differently encoded forms of
 * one link match. The reader numbers its pages differently, and builder and parser must agree on
 * that.
 */
#include "editor/preview/startpage.h"

#include <algorithm>

#include "Shared/htmlview/pagehead.h"
#include "Shared/htmlview/pagehelpers.h"
#include "Shared/localisation/translate.h"
#include "editor/preview/backupmanager.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

namespace {

const char* const kOpenRecent = "zedra://OPEN_RECENT/";
const int kMaxRecentRows = 12;

// Escapes while the text is still wide, then converts, because zEscapeHTMLChars works on wide
// strings. The result is used both as element text and inside double-quoted attributes.
std::string Esc(const std::wstring& s)
{
    return zToUTF8(zEscapeHTMLChars(s));
}

/// A link with a percent-encoded payload, recorded in `links`; returned HTML-escaped for an href.
std::string Link(zcStartPageLinks& links, const std::string& prefix, const std::wstring& payload = {})
{
    // Only the payload is percent-encoded. The prefix goes out as it stands, so its "://" and
    // slashes survive, and a caller must not put text there that needs encoding.
    const std::string href = prefix + zURLEscape(payload);
    // Recorded before the HTML escaping: a view undoes entities when it reads the href, so a
    // clicked link comes back with "&" and not "&amp;".
    links.Add(href);
    return zToUTF8(zEscapeHTMLChars(zFromUTF8(href)));
}

/// A web address as written; recorded as it is.
std::string WebLink(zcStartPageLinks& links, const std::wstring& url)
{
    links.Add(zToUTF8(url));
    return Esc(url);
}

// Returns a file URL already escaped for an attribute; callers paste it into src="..." as it is
// and must not escape it again.
std::string ImageURL(const std::wstring& folder, const wchar_t* relative)
{
    return Esc(zPathToFileURL(zPathCombine(folder, relative)));
}

/// "Menu text" without its mnemonic "&" and accelerator ("\t...").
std::wstring StripMenuCodes(std::wstring text)
{
    // The accelerator goes first, so that an "&" behind the tab never reaches the loop:
    // "&Open\tCtrl+O" is cut to "&Open" and ends as "Open".
    if (size_t tab = text.find(L'\t'); tab != std::wstring::npos)
        text.erase(tab);
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&') {
            // A doubled "&&" stands for one literal "&", and the extra ++i steps over its second
            // half: "A && B" gives "A & B". A single "&" is dropped, also at the very end of the
            // text, where the length test keeps the look-ahead inside the string.
            if (i + 1 < text.size() && text[i + 1] == L'&')
                out += L'&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// The result is plain text, not HTML; it still has to pass through Esc, directly or in a helper
// that escapes.
std::wstring Tr(const char* key)
{
    return StripMenuCodes(zTranslate(key));
}

// Escapes `title` itself but inserts `href` and `iconURL` untouched, so these two must arrive
// escaped, as Link and ImageURL return them. An empty `iconURL` leaves the image out.
void AppendSectionHeader(std::string& out, int index, int selected, const std::wstring& title,
                         const std::string& href, const std::string& iconURL)
{
    out += "<a class=\"tasksectionheader ";
    // The index serves only to pick the CSS class. Two headers given the same index are therefore
    // highlighted together, which the help tab and the 32/64-bit tab rely on.
    out += index == selected ? "title_selected" : "title";
    out += "\" href=\"" + href + "\">";
    if (!iconURL.empty())
        out += "<img border=\"0\" width=\"16\" height=\"16\" src=\"" + iconURL + "\"> ";
    out += Esc(title) + "</a>";
}

// Unlike AppendSectionHeader, this escapes nothing: all four strings are inserted as finished
// HTML. That lets `label` carry markup such as a font tag, but plain text has to be escaped by the
// caller. An empty `title` writes no title attribute.
void AppendTaskItem(std::string& out, const std::string& href, const std::string& iconURL, const std::string& label,
                    const std::string& title = {})
{
    out += "<div class=\"taskitem\"><a href=\"" + href + "\" class=\"task\"";
    if (!title.empty())
        out += " title=\"" + title + "\"";
    out += "><img align=\"center\" src=\"" + iconURL + "\" alt=\"-\" width=32 height=32 border=0>" + label +
           "</a></div>";
}

// Matches the complete display name, so a source whose name differs by one character gets null and
// no tooltip. The texts are string literals, hence the pointer stays valid; they are unescaped,
// and the caller runs them through Esc.
const wchar_t* TooltipFor(const std::wstring& name)
{
    if (name == L"ODBC database (with local cache)")
        return L"Open a project that is in a multi-user relational database server, such as PostgreSQL (using the "
               L"Object Database Connectivity standard); you'll need a datasource name and tablename prefix provided "
               L"to you by your administrator, or if you are an administrator, use 'Tools/ODBC Configuration Dialog' "
               L"to set up a datasource. See the User Guide for further details. The 'local cache' option helps "
               L"speed up your editing work by storing a local copy of entries on your computer, and only "
               L"re-fetching them from the server when they are changed by other users, so it is generally faster "
               L"and recommended compared to the ODBC option without local cache. You may need to occasionally "
               L"reset your local cache and fetch everything again from the server; if so, use 'Tools/Reset Cache' "
               L"to do that.";
    if (name == L"TBX (TermBase eXchange)")
        return L"Open and import terminology data that is in the open standard .tbx XML-based format (note this "
               L"applies some one-way conversions to make the data structure a bit more zdTerm-like; watch this "
               L"space as we'll soon add 'native TBX' support if you prefer not to do that). This supports extremely "
               L"large files, such as the IATE terminology.";
    if (name == L"TMX (Translation Memory eXchange) in TMX mode [beta]")
        return L"Open and browse Translation Memory data for viewing in the open standard .tmx XML-based format";
    return nullptr;
}

const wchar_t* const kMultiDocTooltip =
    L"This allows you to load many documents at once into the background, in many different formats (e.g. TMX, "
    L"TBX, XLIFF, zdTerm, Zedra), and perform searches on them as you work. If you use this together with the "
    L"Microsoft Word or Microsoft Excel popup tool, this can also automatically run searches in these documents on "
    L"the word you're standing on and show you the results, or select options to auto-insert text, such as "
    L"translations from Translation Memories or terminology files, in Word or Excel. This tool can also be used to "
    L"automatically do basic batch-conversions of e.g. translation memory or XLIFF data into zdTerm format.";

// Rows come in a fixed order: new project, the sources that can be opened, the multi-document and
// corpus tools, then the recent documents. The reader gets just the sources and the recent list.
void TasksPage(std::string& out, const zsStartPageContext& c, zcStartPageLinks& links)
{
    moLog("<StartPage:TASKS>");
    // Escapes the text before wrapping it, so only the font tag acts as markup. The leading space
    // separates the label from the icon, since AppendTaskItem puts nothing between them.
    const auto blue = [](const std::wstring& text) { return " <font color=\"#0000FF\">" + Esc(text) + "</font>"; };
    if (!c.bReader)
        AppendTaskItem(out, Link(links, "zedra://NEW/"),
                       ImageURL(c.sDataFolder, L"Images/CrystalProject/32x32/actions/new window.png"),
                       blue(Tr("STARTPAGE_NEW")));
    for (size_t i = 0; i < c.aSources.size(); ++i) {
        const zsStartPageSource& s = c.aSources[i];
        // Sources without the open flag get no row. The index logged below is thus the position in
        // aSources and can run ahead of the row number on the page.
        if (!(s.nFlags & IOFLAG_OPEN))
            continue;
        moLog("<StartPage:TASKS:Open:%d>", (int)i);
        const wchar_t* tip = TooltipFor(s.sName);
        // The GUID text is part of the prefix and so is not percent-encoded. On a click
        // zStartPageGUIDFromText reads it back and takes nothing but 32 upper-case hexadecimal
        // digits, so the two text forms have to stay in step.
        AppendTaskItem(out, Link(links, "zedra://OPEN/" + zToUTF8(zGUIDToString(s.guid))),
                       ImageURL(c.sDataFolder, L"Images/CrystalProject/32x32/actions/project_open.png"),
                       blue(Tr("STARTPAGE_OPEN") + L": " + s.sName), tip ? Esc(tip) : std::string());
    }
    if (!c.bReader) {
        AppendTaskItem(out, Link(links, "zedra://UI_CMD:26012/"),
                       ImageURL(c.sAppDataFolder, L"Images/Toolbar/32/MultiDocument.png"),
                       blue(L"Open for Multi-Document Smart-Search"), Esc(kMultiDocTooltip));
        // Written out by hand because this row holds two links and AppendTaskItem makes one. In
        // each address the part up to the next slash, "Launch", comes back as the interface and
        // the rest, "zdCorpus" or "zdCorpusLinked", as the method.
        out += "<div class=\"taskitem\"><a href=\"" + Link(links, "zedra://CALLMETHOD_NAMED_INTERFACE/Launch/zdCorpus") +
               "\" class=\"task\"><img align=\"center\" src=\"" +
               ImageURL(c.sAppDataFolder, L"Images/Toolbar/32/zdCorpus.png") +
               "\" alt=\"-\" width=32 height=32 border=0>" + blue(L"Launch zdCorpus") + "</a> | (<a href=\"" +
               Link(links, "zedra://CALLMETHOD_NAMED_INTERFACE/Launch/zdCorpusLinked") +
               "\" class=\"task\"><font color=\"#0000FF\">Launch Linked</font></a>)</div>";
    }
    moLog("<StartPage:TASKS:Recent(%d)>", (int)c.aRecent.size());
    out += "<div class=\"taskitem\"><img align=\"center\" src=\"" +
           ImageURL(c.sDataFolder, L"Images/CrystalProject/32x32/actions/project_open.png") +
           "\" alt=\"-\" width=32 height=32 border=0>" + Esc(Tr("STARTPAGE_OPENRECENT")) + ":</div><div>";
    if (c.aRecent.empty()) {
        out += "<font color=\"#0000FF\">" + Esc(Tr("STARTPAGE_NO_RECENT")) + "</font>";
    } else {
        out += "<table border=0 cellpadding=1 cellspacing=0>";
        // Longer lists are cut to the first kMaxRecentRows entries, which are the newest ones
        // given the order of aRecent. The cast gives std::min two arguments of the same type.
        const int rows = std::min((int)c.aRecent.size(), kMaxRecentRows);
        for (int k = 0; k < rows; ++k) {
            const std::wstring& entry = c.aRecent[k];
            const size_t bar = entry.find(L'|');
            // Shows what follows the first "|", so "zddict|C:\a.zddict" appears as "C:\a.zddict";
            // an entry without a bar is shown whole. The link below carries the complete entry,
            // because the tag is needed again when it is opened.
            const std::wstring shown = bar == std::wstring::npos ? entry : entry.substr(bar + 1);
            out += "<tr><td valign=\"top\">" + std::to_string(k + 1) + ".</td><td><a href=\"" +
                   Link(links, kOpenRecent, entry) + "\" class=\"mru\"><font color=\"#0000FF\">" + Esc(shown) +
                   "</font></a></td></tr>";
        }
        out += "</table>";
    }
    out += "</div>";
}

void SamplesPage(std::string& out, const zsStartPageContext& c, zcStartPageLinks& links)
{
    moLog("<StartPage:SAMPLES>");
    out += "<div>";
    // Computed once, as each row uses the same image.
    const std::string bullet = ImageURL(c.sDataFolder, L"bullet.gif");
    for (const std::wstring& path : c.aSamples) {
        out += "<img src=\"" + bullet + "\" alt=\"-\" width=\"12\" height=\"9\">";
        // aSamples holds bare paths, so the "zddict|" tag is put in front, whatever the extension,
        // to give the payload the "TAG|path" shape of a recent entry. With the shared prefix, a
        // click on a sample arrives as SPA_OPEN_RECENT.
        out += " <a href=\"" + Link(links, kOpenRecent, L"zddict|" + path) + "\" class=\"mru\"><font color=\"#0000FF\">" +
               Esc(zFilenameGetNameWithoutExt(path)) + "</font></a><br />";
    }
    out += "</div>";
}

// Mixes program links, which the window carries out, with web addresses from the context, which
// the parser hands back as SPA_WEB. Under the items comes a box of fixed, untranslated notes.
void HelpPage(std::string& out, const zsStartPageContext& c, zcStartPageLinks& links)
{
    moLog("<StartPage:HELP>");
    const auto label = [](const std::wstring& text) { return " " + Esc(text); };
    const std::string help32 = ImageURL(c.sDataFolder, L"Images/MustHave/Help_32x32.png");
    const std::string whatsNew = ImageURL(c.sDataFolder, L"Images/WhatsNew.png");
    AppendTaskItem(out, Link(links, "zedra://SP_HELP_VIDEOS/"),
                   ImageURL(c.sDataFolder, L"Images/CrystalProject/32x32/mimetypes/video.png"),
                   label(Tr("MENU_HELP_VIDEOS")));
    AppendTaskItem(out, Link(links, "zedra://SP_HELP_USERGUIDE/"), help32, label(Tr("MENU_HELP_USERGUIDE")));
    AppendTaskItem(out, Link(links, "zedra://SP_HELP_FAQ/"), help32, label(Tr("MENU_HELP_FAQ")));
    AppendTaskItem(out, Link(links, "zedra://SP_HELP_SUPPORT/"),
                   ImageURL(c.sDataFolder, L"Images/CrystalProject/32x32/mimetypes/agt_support.png"),
                   label(Tr("MENU_HELP_SUPPORT")));
    AppendTaskItem(out, Link(links, "zedra://UI_CMD:26349/"), ImageURL(c.sDataFolder, L"Images/CheckForUpdates.png"),
                   label(Tr("MENU_HELP_UPDATES")));
    // From here on most items use WebLink instead of Link: a web address must not be
    // percent-encoded a second time, so it is recorded and written as it was given.
    AppendTaskItem(out, WebLink(links, c.web.sChangeLog), whatsNew,
                   label(L"ChangeLog (\"What's New\"): List of new features in each release"));
    AppendTaskItem(out, WebLink(links, c.web.sStore), whatsNew, "Online Store");
    AppendTaskItem(out, WebLink(links, c.web.sWebSite), whatsNew, label(Tr("MENU_HELP_WEBSITE")));
    AppendTaskItem(out, WebLink(links, c.web.sAIArticle), help32,
                   label(L"Getting Started with AI Integration and Entry Creation How-To"));
    AppendTaskItem(out, WebLink(links, c.web.sLuaDocs), help32, label(L"[Advanced] Lua scripting"));
    AppendTaskItem(out, WebLink(links, c.web.sLuaSamples), help32, label(L"[Advanced] Lua scripting samples (GitHub)"));
    out += "<div style=\"font-size:0.9em;border:1px dotted grey;margin:2em 1em 1em 1em;padding:1em\">";
    const char* bits = c.b64Bit ? "64" : "32";
    // Each pair is a piece of ready HTML and whether an extra line break follows it. The texts are
    // appended without escaping, so a new note has to spell a literal "<" or "&" as an entity.
    const std::pair<std::string, bool> notes[] = {
        {std::string("This is the ") + bits + "-bit version of this application.<br/>", true},
        {"Please use 'Help / Check for updates' to check if a newer version is available - new updates are released "
         "regularly with improvements.<br/>",
         false},
        {"Always be sure to have complete, working backups of your data (on-site and off-site), especially before "
         "upgrading.<br/>",
         true},
        {"To check if you're running the 32-bit version or the 64-bit version at any time, you can use the "
         "'Help/About' menu.<br/>",
         true},
        {"<b>To work with very large TBX files (e.g. 2GB or larger), the 64-bit version should be used.</b><br/>", true},
        {"<b>Q: What is the difference between 64-bit and 32-bit?</b><br/>", true},
        {"A: Due to technical limitations, a 32-bit application is limited in the amount of system memory it can use "
         "to a maximum of typically between 2GB and 4GB of RAM (system memory). This is not a problem if you work "
         "with datasets that are smaller than this, but it becomes a problem if you need to work with datasets larger "
         "than this (e.g. IATE TBX terminology files). 64-bit applications do not have this memory limitation, and "
         "can use effectively as much system memory as you have on your system. This is the only major practical "
         "difference between the 32-bit and 64-bit versions, i.e. the ability to use much more system memory.<br/>",
         true},
        {"<b>Q: Should I use the 64-bit version or the 32-bit version?</b><br/>", true},
        {"A: If you need to load very large datasets that require more than approximately ~2GB of system memory to "
         "load (e.g. IATE TBX terminology data), then you should use the 64-bit version.<br/>",
         true},
        {"If your data is smaller than that, then it doesn't matter whether you use the 64-bit version or the 32-bit "
         "version.<br/>",
         true},
        {"Recent versions of macOS only support 64-bit.<br/>", true},
        {"If you have a 32-bit version of Windows, then you can only use the 32-bit version. You can tell if your "
         "Windows is 32-bit or 64-bit by holding in the 'Windows Key' and pressing the 'Break' key.<br/>",
         true},
        {"<b>Q: Are my project files compatible between the 64-bit and 32-bit versions?</b><br/>", true},
        {"A: Yes, they use exactly the same file format (and the same ODBC relational database schema). So you can "
         "work in a mixed 32-bit/64-bit environment (i.e. where some users use 32-bit, and others use 64-bit) and "
         "safely exchange data files and collaborate. If you save changes in the 32-bit version, you should be able "
         "to load that file in the 64-bit version, and vice versa (the only exception is if you try load a very "
         "large file, e.g. greater than around 2GB, into the 32-bit version, then it will hit the 32-bit memory "
         "limit while loading.)<br/>",
         true},
        {"<b>Q: How can I tell how much memory my project requires?</b><br/>", true},
        {"A: On Windows, you can see approximately how much system memory your project uses by pressing "
         "Ctrl+Shift+Esc to open the Task Manager, selecting to view the 'Details' tab, and looking at the memory "
         "usage column of this application's process.<br/>",
         true},
        {"<b>Tips for working with large datasets:</b><br/>", true},
        {"* Keep an eye on your local auto 'Backups' folder, as it may use up hard disk quickly.<br/>", true},
    };
    // Each text already ends in one break; the extra one makes a blank line. Only the note on
    // checking for updates goes without it and so sits directly above the next one.
    for (const auto& [text, extraBreak] : notes)
        out += text + (extraBreak ? "<br/>" : "");
    out += "</div>";
}

// All three items are UI_CMD links, so a click yields SPA_UI_COMMAND with the number after the
// last colon. The labels are literals passed as HTML, with their own leading space.
void ExtensionsPage(std::string& out, const zsStartPageContext& c, zcStartPageLinks& links)
{
    moLog("CStartPage::GeneratePage_Extensions");
    AppendTaskItem(out, Link(links, "zedra://UI_CMD:26207/"), ImageURL(c.sDataFolder, L"Images/Info32.png"),
                   " Show installed extensions/plug-ins");
    AppendTaskItem(out, Link(links, "zedra://UI_CMD:26206/"), ImageURL(c.sDataFolder, L"Images/CheckForUpdates.png"),
                   " Get extensions online");
    AppendTaskItem(out, Link(links, "zedra://UI_CMD:26205/"),
                   ImageURL(c.sAppDataFolder, L"Images/Toolbar/32/NewEntry.png"), " Install an extension/plug-in (.zip)");
}

}  // namespace

void zcStartPageLinks::Add(const std::string& href)
{
    // Stores the decoded form, so `href` has to be the raw address from before HTML escaping.
    // Adding the same link twice leaves one entry, as happens with the two tabs that lead to help.
    m_setLinks.insert(zDecodeStartPageLink(zFromUTF8(href)));
}

bool zcStartPageLinks::Accepts(const std::wstring& link) const
{
    // Compares the whole link after the same decoding as in Add; a known prefix with another
    // payload does not match. Changing the decoding on one side only would make the page's own
    // links fail.
    return m_setLinks.count(zDecodeStartPageLink(link)) > 0;
}

std::wstring zDecodeStartPageLink(const std::wstring& text)
{
    // Goes through UTF-8 because a non-ASCII character is encoded as several percent sequences,
    // one per byte, which form a character only when put together: "%C3%A9" is one "é".
    std::wstring out = zURLUnescape(zToUTF8(text));
    // Must run after the unescaping, since the colon and slashes of a payload can arrive
    // percent-encoded and would not be found before it.
    for (const wchar_t* from : {L"smb://", L"smb:\\\\"}) {
        const std::wstring f = from;
        for (size_t p = out.find(f); p != std::wstring::npos; p = out.find(f, p + 2))
            out.replace(p, f.size(), L"\\\\");
    }
    return out;
}

std::string zBuildStartPage(const zsStartPageContext& c, zcStartPageLinks& links)
{
    moLog("CStartPage::UpdateHTML");
    // Drops the links of the previous page, so a click on an address that the new page does not
    // contain is refused.
    links.Clear();
    std::string out;
    std::vector<std::string> head;
    // The style sheet has to be in `head` before the header is generated, because the header call
    // takes the finished list.
    zAddStyleSheetToHead(c.sStyleSheet, head);
    zGenerateHTMLHeader(out, "", false, "style=\"font-family:Arial,Verdana;margin:0;padding:0;font-size:1em\"",
                        nullptr, nullptr, nullptr, &head);
    out += "<div class=\"main\"><div class=\"navbar\">";
    moLog("<StartPage:TabTitles>");
    const int page = c.nSelectedPage;
    // The reader has no backups page; its extensions page takes index 2 and help index 3.
    const int help = c.bReader ? 3 : STARTPAGE_HELP;
    AppendSectionHeader(out, STARTPAGE_TASKS, page, Tr("STARTPAGE_TASKS"), Link(links, "zedra://SP_TASKS/"),
                        ImageURL(c.sDataFolder, L"Images/F1.png"));
    AppendSectionHeader(out, STARTPAGE_SAMPLES, page, Tr("STARTPAGE_SAMPLES"), Link(links, "zedra://SP_SAMPLES/"),
                        ImageURL(c.sDataFolder, L"Images/Samples.png"));
    if (!c.bReader) {
        AppendSectionHeader(out, STARTPAGE_BACKUPS, page, L"Backups", Link(links, "zedra://SP_BACKUPS/"),
                            ImageURL(c.sDataFolder, L"Images/Menu/OpenDocument.png"));
        // The 3 in the address comes back through SPA_SELECT_PAGE as the page number, so it must
        // stay equal to STARTPAGE_EXTENSIONS.
        AppendSectionHeader(out, STARTPAGE_EXTENSIONS, page, L"Extensions", Link(links, "zedra://SP_SELECT_PAGE/3"),
                            ImageURL(c.sDataFolder, L"Images/Info.png"));
    } else {
        // Called for its side effect alone: the returned href is dropped, but the address is now
        // recorded and zParseStartPageLink will accept it.
        Link(links, "zedra://SP_SELECT_PAGE/2");  // the reader's extensions page, reachable by link only
    }
    AppendSectionHeader(out, help, page, Tr("MENU_HELP"), Link(links, "zedra://SP_HELP/"),
                        ImageURL(c.sDataFolder, L"Images/Menu/Help.png"));
    // Shares index and address with the help tab, so both are highlighted on the help page and
    // both lead there. It has no icon.
    AppendSectionHeader(out, help, page, c.b64Bit ? L"64-bit" : L"32-bit", Link(links, "zedra://SP_HELP/"), {});
    out += "</div><div class=\"mainpage\">";
    const int extensions = c.bReader ? 2 : STARTPAGE_EXTENSIONS;
    // The reader test is needed because index 2 has two meanings: STARTPAGE_BACKUPS in the full
    // program, the extensions page in the reader. Without it the reader would show backups for its
    // extensions page.
    if (!c.bReader && page == STARTPAGE_BACKUPS) {
        moLog("<StartPage:BACKUPS>");
        // Receives `links` too, since a link on the backups page works only if it has been
        // recorded there.
        CBackupManager().GeneratePage(out, c.sBackupsFolder, links);
    } else if (page == extensions) {
        moLog("<StartPage:EXTENSIONS>");
        ExtensionsPage(out, c, links);
    } else if (page == help) {
        HelpPage(out, c, links);
    } else if (page == STARTPAGE_SAMPLES) {
        SamplesPage(out, c, links);
    } else {
        // Also the fallback for an index that fits no page, such as 4 in the reader, where help is
        // 3. A page number read from a link thus needs no range check before it gets here.
        TasksPage(out, c, links);
    }
    out += "</div></div></body></html>";
    return out;
}

std::vector<std::wstring> zFindSampleDocuments(const std::wstring& programFolder)
{
    std::vector<std::wstring> out;
    const std::wstring folder = zPathCombine(zPathCombine(programFolder, L"Projects"), L"Samples");
    // The order of this list decides the order of the samples on the page. Each extension is
    // collected in a vector of its own and appended as a block, so the groups do not mix.
    for (const wchar_t* ext : {L"zddict", L"zterm", L"zddatabase"}) {
        std::vector<std::wstring> found;
        zFindAllFilesW(folder, std::wstring(L"*.") + ext, found, false);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

bool zStartPageGUIDFromText(const std::wstring& text, zGUID& guid)
{
    // Two digits for each of the 16 bytes. Dashes, braces or a trailing slash change the length
    // and make the text fail here.
    if (text.size() != 32)
        return false;
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i) {
        int value = 0;
        // The first digit is the high half: "4F" gives 4, then 4 * 16 + 15 = 79. Lower-case
        // letters are refused like any other character.
        for (int k = 0; k < 2; ++k) {
            const wchar_t ch = text[i * 2 + k];
            int digit;
            if (ch >= L'0' && ch <= L'9')
                digit = ch - L'0';
            else if (ch >= L'A' && ch <= L'F')
                digit = ch - L'A' + 10;
            else
                return false;
            value = value * 16 + digit;
        }
        // Bytes are gathered in a local buffer, so `guid` keeps its old value when a later digit
        // turns out to be bad.
        bytes[i] = (unsigned char)value;
    }
    static_assert(sizeof(zGUID) == 16);
    // Copies in memory order: the first two digits become the first byte of the structure, with no
    // swapping within its fields. The assertion above keeps the copy from running past or falling
    // short of the type.
    std::memcpy(&guid, bytes, 16);
    return true;
}

zsStartPageAction zParseStartPageLink(const std::wstring& link, const zcStartPageLinks& links, bool reader)
{
    zsStartPageAction a;
    // rfind with position 0 is a "starts with" test. It is case-sensitive and looks at the link as
    // reported, before any decoding.
    const bool program = link.rfind(L"zedra:", 0) == 0;
    const bool web = link.rfind(L"http://", 0) == 0 || link.rfind(L"https://", 0) == 0;
    if (!program && !web)
        return a;  // SPA_NONE
    // Comes before any reading of the link, so nothing below acts on an address that is absent
    // from the set. Web links are held to this as well as program links.
    if (!links.Accepts(link)) {
        moLog(L"StartPage: link refused (not written by the page): %ls", link.c_str());
        a.eKind = SPA_REFUSED;
        return a;
    }
    if (web) {
        a.eKind = SPA_WEB;
        // Passes the address on as reported, not decoded: decoding would turn a sequence such as
        // "%26" into "&" and so change what the address means.
        a.sText = link;
        return a;
    }
    const std::wstring decoded = zDecodeStartPageLink(link);
    // Gives the text behind `prefix`, or null when `decoded` does not start with it. If nothing
    // follows, the result points to an empty string and still counts as a match. The pointer leads
    // into `decoded`, so whatever outlives this call must be copied, as the assignments to sText
    // do.
    auto rest = [&](const wchar_t* prefix) -> const wchar_t* {
        const size_t n = std::wcslen(prefix);
        return decoded.compare(0, n, prefix) == 0 ? decoded.c_str() + n : nullptr;
    };
    if (rest(L"zedra://NEW/")) {
        a.eKind = SPA_NEW;
    } else if (const wchar_t* r = rest(L"zedra://CALLMETHOD_NAMED_INTERFACE/")) {
        const std::wstring call = r;
        const size_t slash = call.find(L'/');
        a.eKind = SPA_CALL_INTERFACE;
        // "Launch/zdCorpus" is split at the first slash into "Launch" and "zdCorpus". Without a
        // slash, substr takes the whole text as the interface and the method stays empty.
        a.sText = call.substr(0, slash);
        a.sText2 = slash == std::wstring::npos ? std::wstring() : call.substr(slash + 1);
    } else if (rest(L"zedra://UI_CMD")) {
        const size_t colon = decoded.rfind(L':');
        a.eKind = SPA_UI_COMMAND;
        a.nValue = (int)std::wcstol(decoded.c_str() + colon + 1, nullptr, 10);
    } else if (const wchar_t* r = rest(L"zedra://OPEN/")) {
        // A recorded link can still carry a malformed identifier; it is then refused, and a.guid
        // is not written.
        if (!zStartPageGUIDFromText(r, a.guid)) {
            moLog("StartPage: bad data-source identifier (sGUID.length() == nSize*2)");
            a.eKind = SPA_REFUSED;
            return a;
        }
        a.eKind = SPA_OPEN_SOURCE;
    } else if (const wchar_t* r = rest(L"zedra://OPEN_RECENT/")) {
        a.eKind = SPA_OPEN_RECENT;
        a.sText = r;
    } else if (const wchar_t* r = rest(L"zedra://OPEN_NO_MRU/")) {
        // The reader refuses backups even if the link was recorded, in keeping with its lack of a
        // backups page. sText is filled in either way, so a caller has to go by eKind.
        a.eKind = reader ? SPA_REFUSED : SPA_OPEN_BACKUP;
        a.sText = r;
    } else if (decoded == L"zedra://SP_BACKUPS_FOLDER_OPEN/") {
        a.eKind = SPA_BACKUPS_FOLDER_OPEN;
    } else if (decoded == L"zedra://SP_BACKUPS_FOLDER_CONFIGURE/") {
        a.eKind = SPA_BACKUPS_FOLDER_CONFIGURE;
    } else if (decoded == L"zedra://SP_BACKUPS/") {
        a.eKind = SPA_SELECT_PAGE;
        a.nValue = STARTPAGE_BACKUPS;
    } else if (rest(L"zedra://SP_SELECT_PAGE/")) {
        a.eKind = SPA_SELECT_PAGE;
        a.nValue = (int)std::wcstol(decoded.c_str() + decoded.rfind(L'/') + 1, nullptr, 10);
    } else if (decoded == L"zedra://SP_TASKS/") {
        a.eKind = SPA_SELECT_PAGE;
        a.nValue = STARTPAGE_TASKS;
    } else if (decoded == L"zedra://SP_SAMPLES/") {
        a.eKind = SPA_SELECT_PAGE;
        a.nValue = STARTPAGE_SAMPLES;
    } else if (decoded == L"zedra://SP_HELP/") {
        a.eKind = SPA_SELECT_PAGE;
        // Must equal the `help` index in zBuildStartPage, otherwise the help link would select a
        // different page.
        a.nValue = reader ? 3 : STARTPAGE_HELP;
    } else if (decoded == L"zedra://SP_HELP_USERGUIDE/") {
        a.eKind = SPA_HELP_USERGUIDE;
    } else if (decoded == L"zedra://SP_HELP_FAQ/") {
        a.eKind = SPA_HELP_FAQ;
    } else if (decoded == L"zedra://SP_HELP_VIDEOS/") {
        a.eKind = SPA_HELP_VIDEOS;
    } else if (decoded == L"zedra://SP_HELP_SUPPORT/") {
        a.eKind = SPA_HELP_SUPPORT;
    } else {
        // Reached by a link that the page did record but that matches none of the forms above;
        // unlike the refusal at the top, it leaves no log entry.
        a.eKind = SPA_REFUSED;
    }
    return a;
}
