/*
 * Assembles the About page as one UTF-8 HTML string, top to bottom, from the texts in
 * zsAboutPageInfo. Wide texts go through E and narrow ones through E8, so characters special to
 * HTML show as text. The finished string passes once through zRewriteAboutLinks, which finds
 * anchors by their exact opening text, so anchors have to be written the way Link writes them.
 */
#include "Shared/about/aboutpage.h"

#include <cstdio>

#include "Shared/htmlview/pagehead.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace {

std::string E(const std::wstring& text) { return zToUTF8(zEscapeHTMLChars(text)); }
std::string E8(const std::string& text) { return zEscapeHTMLChars8(text); }

// Escapes only the address: text goes in as HTML, so a caller with plain text must escape it
// first, as the site link does with E8(site).
std::string Link(const std::string& url, const std::string& text)
{
    return "<a href=\"" + E8(url) + "\">" + text + "</a>";
}

constexpr const char* kCopyrightYears = "2004-2026";

}  // namespace

std::string zRewriteAboutLinks(const std::string& page)
{
    std::string out = zStrReplace8(page, "<a href=\"http://", "<a href=\"zedra://openlink:");
    return zStrReplace8(out, "<a href=\"https://", "<a href=\"zedra://openlink:https://");
}

std::string zBuildAboutPage(const zsAboutPageInfo& info)
{
    const std::string app = E(info.sAppName);
    std::string page;
    zGenerateHTMLHeader(page, "-", false,
                        "leftmargin=0 topmargin=0 marginwidth=0 marginheight=0 style=\"margin: 0; padding: 0; "
                        "font-family: Arial\"",
                        "000000", "FFFFFF", nullptr, nullptr);
    page += "<table border=\"0\" cellpadding=\"1\" cellspacing=\"0\" bgcolor=\"#FFFFFF\" width=\"512\"><tbody><tr><td>";
    page += "<p style=\"font-family: arial; font-size: 1em;\" align=\"left\">";
    if (!info.sHeaderImageURL.empty())
        page += "<img src=\"" + E(info.sHeaderImageURL) + "\" alt=\"[" + app + "]\" width=\"512\" height=\"60\"><br><br>";
    else
        // No header image: a drawn banner of the same size, never a broken image.
        page += "<div style=\"width:512px;height:60px;box-sizing:border-box;padding:12px 16px;background:#2F4F6F;"
                "color:#FFFFFF;font-size:28px;font-weight:bold;letter-spacing:1px\">" + app + "</div><br>";
    page += "&nbsp;&nbsp;<b>" + app + "</b> " + E8(info.sVersion);
    page += info.b64Bit ? " (64-bit) [x86_64]" : " (32-bit) [x86]";
    page += "<br>";
    // A copy, because info is const and the replacement works in place: "(c) %s Name" comes out as
    // "(c) 2004-2026 Name".
    std::wstring copyright = info.sCopyright;
    zStrReplaceW(copyright, L"%s", zFromUTF8(kCopyrightYears), false);
    page += "&nbsp;&nbsp;" + E(copyright) + "<br>";
    // Kept unescaped because paths are appended to it below; Link and E8 escape it at each use. It
    // should come without a trailing slash, since "/team/" and "/advisors/" bring their own.
    const std::string site = zToUTF8(info.sMakerSiteURL);
    page += "&nbsp;&nbsp;" + Link(site, E8(site)) + "&nbsp;&nbsp;&nbsp;(" +
            Link(zToUTF8(info.sMakerNewsURL), "news") + ")<br>";
    page += "<br><br>";
    if (info.bEditor)
        page += "<p>Zedra is specialized lexicography software. It handles any language, is highly customizable, "
                "scalable, and supports either single-user or multi-user projects. zdTerm is specialized terminology "
                "editing software, similar to Zedra but tailored for editing terminology.</p>";
    page += "&nbsp;&nbsp;<b>" + E(info.sDevelopmentLabel) + "</b>: " + Link(site + "/team/", "The Brenlow team") +
            ", with contributors<br>";
    page += "<br>&nbsp;&nbsp;<b>" + E(info.sAdvisorLabel) + "</b>: " + Link(site + "/advisors/", "The Brenlow editorial board") +
            "<br><br>";
    page += "<br>&nbsp;&nbsp;<font size=\"-1\" style=\"font-size:1em\"><i>" + app + " was first created in " +
            Link("https://en.wikipedia.org/wiki/Leiden", "Leiden") + ".</i></font>";
    char build[256];
    // snprintf writes at most 255 characters and the terminator, so a long toolchain text is cut
    // short rather than overrunning the buffer. The line is escaped afterwards, as a whole.
    snprintf(build, sizeof build, "[Build date/time: %s %s] [App Core: v%d] [DOM: %s] [wx:%d.%d.%d] Lua 5.4 [] [%s]",
             info.sBuildDate.c_str(), info.sBuildTime.c_str(), 15, "v2", info.nToolkitVersion[0],
             info.nToolkitVersion[1], info.nToolkitVersion[2], info.sToolchain.c_str());
    page += "<br>&nbsp;&nbsp;<font size=\"-1\" style=\"font-size:0.9em\"><i>" + E8(build) + "</i></font><br>";
    page += "<p><div style=\"background-color: #F5F5F5;border:1px solid #E0E0E0;padding:4px;font-size:0.8em;margin:6px;"
            "color:#03030\"><b>" + E(info.sAcknowledgementsLabel) + "</b><br>";
    page += "<br>&bull; Thanks to the wxWidgets team for their cross-platform toolkit (" +
            Link("https://www.wxwidgets.org/", "wxwidgets.org") + ").";
    page += "<br>&bull; The user guide was written with LibreOffice (" +
            Link("https://www.libreoffice.org/", "libreoffice.org") + ").";
    page += "<br>&bull; Menu and toolbar icons from the Tango Desktop Project (" +
            Link("http://tango.freedesktop.org/", "tango.freedesktop.org") +
            "), public domain; see the licence file in Data/Images/Icons. The remaining icons are Brenlow's own.";
    page += "</div>";
    page += "</body></html>";
    return zRewriteAboutLinks(page);
}
