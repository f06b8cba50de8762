/*
 * Compares an entry's snapshot with its current HTML, as a yes or no answer and as a page showing
 * both side by side. Both ways reduce the HTML to plain text with uniform line ends and can strip
 * punctuation, so they judge by the same text and ignore pure markup changes. The page loads its
 * viewer scripts from a local folder and carries the two texts as script strings.
 */
#include "editor/filtering/snapshotdiff.h"

#include "Shared/htmlview/htmltotext.h"
#include "Shared/htmlview/pagehead.h"
#include "quendle/base/globals.h"
#include "quendle/text/path.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

std::wstring zSnapshotPlainText(const std::string& utf8Html)
{
    std::wstring text;
    zHTMLStringToTextString(zFromUTF8(utf8Html), text);
    // The pair must go first: replacing the lone "\r" before it would turn one "\r\n" into two
    // line ends.
    zStrReplaceW(text, L"\r\n", L"\n");
    zStrReplaceW(text, L"\r", L"\n");
    return text;
}

void zStripDiffPunctuation(std::wstring& text)
{
    for (const wchar_t* p : {L".", L",", L":", L";", L"\x2248"})
        zStrReplaceW(text, p, L"");
    // Done after the marks are gone, since removing one can leave two spaces: "a , b" becomes "a
    // b" and then "a b".
    zStrReplaceW(text, L"  ", L" ");
}

bool zSnapshotTextsDiffer(const std::string& snapshotHtml, const std::string& currentHtml, bool stripPunctuation)
{
    // The same page gives the same text: an unchanged entry needs no parse.
    if (snapshotHtml == currentHtml)
        return false;
    std::wstring before = zSnapshotPlainText(snapshotHtml), after = zSnapshotPlainText(currentHtml);
    if (stripPunctuation) {
        zStripDiffPunctuation(before);
        zStripDiffPunctuation(after);
    }
    return before != after;
}

std::wstring zGetDiffViewerFolder()
{
    const std::wstring lib = zPathCombineW(g_sLibDataPath, L"Mergely");
    const std::wstring beside = zPathCombineW(zPathCombineW(g_sAppPath, L"../LibraryData"), L"Mergely");
    // The folder beside the application is used only when the first is missing and it exists
    // itself; with neither present, the first path is returned although there is no such folder.
    if (!zFolderExists(lib) && zFolderExists(beside))
        return beside;
    return lib;
}

std::string zJSONStringForScript(const std::wstring& text)
{
    std::string out = "\"";
    char buf[8];
    for (wchar_t w : text) {
        const char32_t c = static_cast<char32_t>(w);
        switch (c) {
        case U'"': out += "\\\""; break;
        case U'\\': out += "\\\\"; break;
        case U'\n': out += "\\n"; break;
        case U'\r': out += "\\r"; break;
        case U'\t': out += "\\t"; break;
        // Escaping the angle brackets keeps a "</script>" in the entry's text from ending the
        // script block that holds the string.
        case U'<': out += "\\u003c"; break;
        case U'>': out += "\\u003e"; break;
        case U'&': out += "\\u0026"; break;
        // These two separators count as line ends in older JavaScript and would break a string
        // literal there.
        case 0x2028: out += "\\u2028"; break;
        case 0x2029: out += "\\u2029"; break;
        default:
            if (c < 0x20) {
                snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            } else {
                // Converts one wchar_t at a time, which relies on a wchar_t holding a whole code
                // point.
                out += zToUTF8(std::wstring_view(&w, 1));
            }
        }
    }
    return out + "\"";
}

zsDiffPage zBuildDiffPage(const std::string& snapshotHtml, const std::string& currentHtml, bool stripPunctuation,
                          const std::wstring& viewerFolder)
{
    std::wstring left = zSnapshotPlainText(snapshotHtml);
    std::wstring right = zSnapshotPlainText(currentHtml);
    if (stripPunctuation) {
        zStripDiffPunctuation(left);
        zStripDiffPunctuation(right);
    }
    auto url = [&viewerFolder](const wchar_t* name) {
        return zToUTF8(zCreateLocalFileURL2(zPathCombineW(viewerFolder, name), true));
    };
    // The order matters: scripts run as listed, so jQuery and CodeMirror must come before the
    // add-ons that build on them.
    const std::vector<std::string> head = {
        "<script src=\"" + url(L"jquery.min.js") + "\"></script>",
        "<script src=\"" + url(L"codemirror.js") + "\"></script>",
        "<link rel=\"stylesheet\" media=\"all\" href=\"" + url(L"codemirror.css") + "\" />",
        "<script src=\"" + url(L"searchcursor.js") + "\"></script>",
        "<script src=\"" + url(L"mergely.js") + "\" type=\"text/javascript\"></script>",
        "<link href=\"" + url(L"mergely.css") + "\" rel=\"stylesheet\" media=\"all\" >",
    };
    zsDiffPage page;
    zGenerateHTMLHeader(page.sPage, nullptr, false, "style=\"font-family:Arial;margin:0;padding:0;font-size:1em\"",
                        nullptr, nullptr, nullptr, &head);
    page.sPage += "<div class=\"mergely-full-screen-8\"><div class=\"mergely-resizer\"><div id=\"mergely\"></div>"
                  "</div></div>";
    // Waits until the document is ready, then creates the viewer before its two sides are filled.
    page.sPage += "\n<script type=\"text/javascript\" >\n$(document).ready(function () {";
    // The viewer sets each column's line wrapping from its own option: an entry is one long line.
    page.sPage += "\n$('#mergely').mergely({ cmsettings:{readOnly:true}, wrap_lines:true,"
                  "license:\"lgpl-separate-notice\" }   );";
    page.sPage += "\n$('#mergely').mergely('lhs', " + zJSONStringForScript(left) + ");";
    page.sPage += "\n$('#mergely').mergely('rhs', " + zJSONStringForScript(right) + ");";
    page.sPage += "\n});\n</script></body></html>";
    // Compares the texts as shown, after any stripping, so pages with different HTML can count as
    // identical.
    page.bIdentical = left == right;
    return page;
}
