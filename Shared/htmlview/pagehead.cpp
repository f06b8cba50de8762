/*
 * Writes the opening part of a generated page into the caller's string and turns style sheet files
 * into lines for its head. The style rules and colours are settled first, because an automatically
 * chosen dark background still adds link rules to the css text; only then is the markup appended
 * in page order. Lines collected with zAddStyleSheetToHead can be passed on as headLines.
 */
#include "Shared/htmlview/pagehead.h"

#include "Shared/htmlview/browserkind.h"
#include "Shared/htmlview/pagehelpers.h"

#include "quendle/base/globals.h"
#include "quendle/model/document.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

#include <filesystem>

namespace
{
bool IsColour(const char* text)
{
    return text && IsValidColourString(std::string(text));
}

const zcStyles* CurrentStyles()
{
    zcDocument* doc = zApp()->GetCurrentDoc();
    return doc ? doc->GetCurrentStyles() : nullptr;
}
} // namespace

void zGenerateHTMLHeader(std::string& out, const char* title, bool rtl, const char* bodyAttributes,
                         const char* textColour, const char* backgroundColour, const char* extraCSS,
                         const std::vector<std::string>* headLines)
{
    std::string css = rtl ? ".Indent{margin-right:5pt;text-indent:-5pt;}\r\n"
                          : ".Indent{margin-left:5pt;text-indent:-5pt;}\r\n";
    if (extraCSS)
        css += extraCSS;

    // The style set is asked for colours only when there is a document, since CurrentStyles()
    // gives null without one.
    const bool haveDocument = zApp()->GetCurrentDoc() != nullptr;
    std::string background;
    if (IsColour(backgroundColour))
        background = backgroundColour;
    else
    {
        background = haveDocument ? zGetColourB(CurrentStyles()) : "FFFFFF";
        // This runs only for a background picked here. A caller that passes its own dark colour
        // brings its own link colours in extraCSS.
        if (background.size() == 6 && zIsColourDarkish(background))
            css += "a{color:#5060FF;text-decoration:none;}\r\na:hover{color:#5060FF;text-decoration:underline}\r\n";
    }
    std::string text;
    if (IsColour(textColour))
        text = textColour;
    else
        text = haveDocument ? zGetColourF(CurrentStyles()) : "000000";

    out += "<!DOCTYPE html>\r\n";
    out += rtl ? "<html DIR=\"RTL\">\r\n" : "<html DIR=\"LTR\">\r\n";
    out += "<head>\r\n";
    out += "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n";
    // These lines stand before the page's own style element, so at equal weight the rules in css,
    // extraCSS among them, win over a sheet added here.
    if (headLines)
        for (const std::string& line : *headLines)
            out += line + "\r\n";
    const std::wstring script = (std::filesystem::path(g_sDataPath) / L"base64.js").wstring();
    // The kind is fixed to the web view, so the address becomes a "file:" URL even when the
    // process has selected the simple window. Escaping comes last, for the attribute.
    out += "<script src=\"" + zEscapeHTMLChars8(zToUTF8(zPathToFileURLForKind(script, zHTMLVIEW_WEBVIEW))) +
           "\"></script>\r\n";
    // The toggle reads the element's inline style only. An element hidden by a class has an empty
    // inline display, so the first call shows it.
    out += "<script>function zToggleVisibleInlineBlock(ID)\r\n"
           "{var x = document.getElementById(ID); if (x == null) return; \r\n"
           "var ob = x.style;ob.display = (ob.display == 'inline-block') ? 'none' : 'inline-block';}\r\n"
           "</script>\r\n"
           "<style>.zClickable{font-weight:bold} .zClickable:hover{text-decoration:underline;cursor:pointer}</style>\r\n";
    std::string pageTitle = title ? std::string(title) : zToUTF8(g_sAppName);
    // Without this, a title such as "a</title>b" would end the element early; it becomes
    // "a_/title_b".
    for (char& c : pageTitle)
        if (c == '<' || c == '>')
            c = '_';
    out += "<title>" + pageTitle + "</title>\r\n";
    out += "<style><!--\r\n" + css + "//-->\r\n</style>\r\n";
    out += "</head>\r\n";
    out += "<body contentEditable=\"false\" scroll=\"auto\" text=\"#" + text + "\" bgcolor=\"#" + background + "\" " +
           (bodyAttributes ? bodyAttributes : "") + ">\r\n";
}

void zAddStyleSheetToHead(const std::wstring& cssPath, std::vector<std::string>& headLines)
{
    std::error_code error;
    // The error_code form reports a missing or unreachable file as false instead of throwing,
    // which leads to the link element below.
    if (std::filesystem::is_regular_file(std::filesystem::path(cssPath), error))
    {
        std::string block = "<style>\n";
        // The loader appends, so the opening tag already in block stays in front. If it fails,
        // block is dropped.
        if (zLoadFileIntoString(cssPath, block))
        {
            headLines.push_back(block + "</style>\n");
            return;
        }
    }
    headLines.push_back("<link href=\"" +
                        zEscapeHTMLChars8(zToUTF8(zPathToFileURLForKind(cssPath, zHTMLVIEW_WEBVIEW))) +
                        "\" rel=\"stylesheet\" type=\"text/css\" >");
}
