/*
 * Writes the HTML that a formatted walk asks for through paired begin and end calls. Styles,
 * values and links each keep a stack of flags telling whether the begin call wrote a tag, so the
 * matching end call closes just what was opened. Settings come first, then InitGenerator,
 * WriteHeader, the content and WriteFooter; InitGenerator clears the nesting state but leaves the
 * settings alone. Plain text goes through WriteStr, which escapes it, while OutStrA takes finished
 * markup. A style's position in the style set forms its class name, both in the style sheet and in
 * the content.
 */
#include "quendle/export/htmlgenerator.h"

#include <charconv>

#include "quendle/export/entrylinks.h"

#include <algorithm>
#include <charconv>
#include <cwctype>

#include "quendle/model/highlight.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/utf.h"

namespace {

std::string Esc(std::wstring_view text)
{
    return zToUTF8(zEscapeHTMLChars(text));
}

// The format drops trailing zeros: 12 gives "12pt" and 10.5 gives "10.5pt".
std::string Pt(float v)
{
    return zStrFormat8("%gpt", (double)v);
}

// The table is indexed by the border style's value, so its order must follow that enumeration; a
// value outside it, such as -1, is drawn solid.
const char* BorderStyleName(int s)
{
    static const char* names[] = {"none", "hidden", "dotted", "dashed", "solid",
                                  "double", "groove", "ridge", "inset", "outset"};
    return s >= 0 && s <= BORDER_OUTSET ? names[s] : "solid";
}

// A style's own CSS text reduced to plain declarations: no functions (url(), expression()),
// no escapes, no rule or element boundaries.
std::string PlainDeclarations(const std::wstring& css)
{
    std::string out;
    for (wchar_t c : css) {
        // Characters outside this list are dropped one by one and the rest stays, so "color:red;}"
        // becomes "color:red;". Only ASCII passes, which makes the narrowing below lossless.
        bool keep = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                    c == L' ' || c == L'#' || c == L'%' || c == L'.' || c == L',' || c == L':' ||
                    c == L';' || c == L'-' || c == L'_';
        if (keep)
            out.push_back((char)c);
    }
    if (out.find("@") != std::string::npos)
        return std::string();
    // Closes the last declaration so that more text can follow. An empty result stays empty, which
    // lets CharCSS report a style without any character formatting.
    if (!out.empty() && out.back() != ';')
        out += ';';
    return out;
}

// Text that is not a valid colour adds nothing, so the inherited colour stays in force.
void Colour(std::string& css, const char* prop, const std::wstring& colour)
{
    if (IsValidColourString(colour))
        css += std::string(prop) + ":#" + zToUTF8(colour) + ";";
}

// Collects the character formatting of a style. An empty result has a meaning of its own:
// GenerateCSS then writes no character rule and BeginStyle needs no span.
std::string CharCSS(const zcStyle& s)
{
    std::string css;
    if (!s.sFont.empty())
        css += "font-family:\"" + zToUTF8(zEscapeCSSString(s.sFont)) + "\";";
    // Sizes below one point count as not set.
    if (s.fSize >= 1.0f)
        css += "font-size:" + Pt(s.fSize) + ";";
    // Bold and italic have three outcomes: on, explicitly off, or nothing written, in which case
    // the surrounding style shows through.
    if (s.nB == STYLE_ON)
        css += "font-weight:bold;";
    else if (s.nB == STYLE_OFF)
        css += "font-weight:normal;";
    if (s.nI == STYLE_ON)
        css += "font-style:italic;";
    else if (s.nI == STYLE_OFF)
        css += "font-style:normal;";
    if (s.nU == STYLE_ON)
        css += "text-decoration:underline;";
    // Superscript wins when both flags are on. The relative size comes after the point size in the
    // same list, so it takes that size's place.
    if (s.nSup == STYLE_ON)
        css += "vertical-align:super;font-size:smaller;";
    else if (s.nSub == STYLE_ON)
        css += "vertical-align:sub;font-size:smaller;";
    if (s.nSC == STYLE_ON)
        css += "font-variant:small-caps;";
    if (s.nC == STYLE_ON)
        css += "text-transform:uppercase;";
    Colour(css, "color", s.sColourF);
    Colour(css, "background-color", s.sColourB);
    // Last in the list, so the style's own declarations override the ones derived from its fields.
    css += PlainDeclarations(s.sHTMLStyle);
    return css;
}

std::string ParaCSS(const zcStyle& s)
{
    std::string css;
    static const char* align[] = {"left", "center", "right", "justify"};
    // Left is what a browser does by default in left-to-right text, so it is not written; the
    // lower and upper bounds protect the table access.
    if (s.eAlignment >= ALIGN_LEFT && s.eAlignment <= ALIGN_JUSTIFY && s.eAlignment != ALIGN_LEFT)
        css += std::string("text-align:") + align[s.eAlignment] + ";";
    // CSS has a single left margin, so both indents are added: 10 and 5 give "margin-left:15pt;".
    if (s.fIndentL + s.fIndentNested > 0)
        css += "margin-left:" + Pt(s.fIndentL + s.fIndentNested) + ";";
    if (s.fIndentR > 0)
        css += "margin-right:" + Pt(s.fIndentR) + ";";
    // Tested against zero rather than for a positive value, because a hanging first line needs a
    // negative indent.
    if (s.fIndent != 0)
        css += "text-indent:" + Pt(s.fIndent) + ";";
    if (s.fSpaceB > 0)
        css += "margin-top:" + Pt(s.fSpaceB) + ";";
    if (s.fSpaceA > 0)
        css += "margin-bottom:" + Pt(s.fSpaceA) + ";";
    const struct { const char* side; const zcBorder* b; } sides[] = {
        {"top", &s.BorderT}, {"bottom", &s.BorderB}, {"left", &s.BorderL}, {"right", &s.BorderR}};
    for (const auto& side : sides) {
        const zcBorder& b = *side.b;
        // A side without a visible border loses its padding too.
        if (b.style == BORDER_NONE || b.width <= 0)
            continue;
        // A top border of width 1, dashed, with colour 808080 gives "border-top:1pt dashed
        // #808080;". Without a valid colour the browser uses the text colour.
        css += std::string("border-") + side.side + ":" + Pt(b.width) + " " + BorderStyleName(b.style);
        if (IsValidColourString(b.colour))
            css += " #" + zToUTF8(b.colour);
        css += ";";
        if (b.padding > 0)
            css += std::string("padding-") + side.side + ":" + Pt(b.padding) + ";";
    }
    return css;
}

}  // namespace

zcHTMLGenerator::zcHTMLGenerator() = default;

// Drops nesting left over from an earlier page, so that an end call on the new page cannot close a
// tag opened on the old one.
void zcHTMLGenerator::InitGenerator(zcOutStream* out)
{
    zcOutputGenerator::InitGenerator(out);
    m_pArticle = nullptr;
    m_abLinkOpen.clear();
    m_abSpanOpen.clear();
    m_abValueOpen.clear();
}

// Keeps the pointer, so the set must live as long as the generator uses it. Styles are indexed by
// address: a copy of a style is not found and gets inline CSS instead. After a change to the set
// this has to be called again, or class numbers and style sheet drift apart.
void zcHTMLGenerator::SetStyles(const zcStyles* styles)
{
    m_pStyles = styles;
    m_mapIndex.clear();
    if (styles)
        for (unsigned i = 0; i < styles->GetNumStyles(); ++i)
            m_mapIndex[styles->GetStyle(i)] = i;
}

void zcHTMLGenerator::SetTemplate(const std::string& before, const std::string& after)
{
    m_sTemplateBefore = before;
    m_sTemplateAfter = after;
    m_bHasTemplate = true;
}

void zcHTMLGenerator::SetNewAudioTags(bool on, bool controls, bool noDownload)
{
    m_bAudioTag = on;
    m_bAudioControls = controls;
    m_bAudioNoDownload = noDownload;
}

// Style 3 gives the rule ".zs3" for its characters and, if it is a paragraph style, ".zs3-p" for
// the block. BeginStyle and ParagraphBegin build the same names, so a change here must be made
// there as well. Without a set only the base rules are returned.
std::string zcHTMLGenerator::GenerateCSS(const zcStyles* styles)
{
    std::string css = "body{color:#" + zGetColourF(styles) + ";background-color:#" + zGetColourB(styles) +
                      ";}\n.zEntry{margin:0 0 0.6em 0;}\n.zSection{margin-top:1.2em;}\n";
    if (!styles)
        return css;
    for (unsigned i = 0; i < styles->GetNumStyles(); ++i) {
        const zcStyle* s = styles->GetStyle(i);
        std::string chars = CharCSS(*s);
        if (!chars.empty())
            css += zStrFormat8(".zs%u{", i) + chars + "}\n";
        if (s->bParagraph) {
            std::string para = ParaCSS(*s);
            css += zStrFormat8(".zs%u-p{", i) + para + "}\n";
        }
    }
    return css;
}

void zcHTMLGenerator::WriteHeader(const std::wstring& title)
{
    if (!m_bFullPage)
        return;
    // The template's text stands in for the whole head, so title, language, style sheet and extra
    // head text are not written in this case.
    if (m_bHasTemplate) {
        OutStrA(m_sTemplateBefore);
        return;
    }
    OutStrA("<!DOCTYPE html>\n<html");
    // The page language is that of the first section; an empty code leaves the attribute out.
    if (m_pDoc && m_pDoc->GetDictionary())
        if (zcLanguage* first = m_pDoc->GetDictionary()->GetLanguage(0)) {
            std::wstring lang = first->GetLanguageCode();
            if (!lang.empty())
                OutStrA(" lang=\"" + Esc(lang) + "\"");
        }
    OutStrA(">\n<head>\n<meta charset=\"utf-8\">\n<title>");
    WriteStr(title);
    OutStrA("</title>\n");
    if (m_bUseCSS) {
        OutStrA("<style>\n");
        OutStrA(GenerateCSS(m_pStyles));
        OutStrA("</style>\n");
    }
    OutStrA(m_sHeadExtra);
    OutStrA("</head>\n<body>\n");
}

// Tests the same two switches in the same order as WriteHeader, so neither may change in between.
void zcHTMLGenerator::WriteFooter()
{
    if (!m_bFullPage)
        return;
    if (m_bHasTemplate) {
        OutStrA(m_sTemplateAfter);
        return;
    }
    OutStrA("</body>\n</html>\n");
}

// Gives "zs3" for the style at position 3, and empty text for a style outside the set.
std::string zcHTMLGenerator::ClassOf(const zcStyle* style) const
{
    auto it = m_mapIndex.find(style);
    return it == m_mapIndex.end() ? std::string() : zStrFormat8("zs%u", it->second);
}

void zcHTMLGenerator::BeginStyle(const zcStyle* style, bool attribute)
{
    bool open = false;
    if (style) {
        std::string cls = ClassOf(style);
        // A class without a character rule would have no effect, so it is written only if always
        // asked for. Otherwise the style falls through to the inline branch, which also finds no
        // CSS and opens nothing.
        if (m_bUseCSS && !cls.empty() && (m_bAlwaysClassNames || !CharCSS(*style).empty())) {
            OutStrA("<span class=\"" + cls + "\">");
            open = true;
        } else if (std::string css = CharCSS(*style); !css.empty()) {
            // A style outside the set (a smart style's copy) or inline styling asked for.
            OutStrA("<span style=\"" + zToUTF8(zEscapeHTMLChars(zFromUTF8(css))) + "\">");
            open = true;
        }
    }
    // Pushed on every call, with or without a span; EndStyle relies on one flag per BeginStyle.
    m_abSpanOpen.push_back(open);
}

void zcHTMLGenerator::EndStyle(const zcStyle* style, bool attribute)
{
    if (m_abSpanOpen.empty())
        return;
    if (m_abSpanOpen.back())
        OutStrA("</span>");
    m_abSpanOpen.pop_back();
}

// A div is opened whichever branch runs, so ParagraphEnd can close it without a stack.
void zcHTMLGenerator::ParagraphBegin(const zcStyle* style)
{
    std::string cls = style ? ClassOf(style) : std::string();
    if (m_bUseCSS && !cls.empty())
        OutStrA("<div class=\"" + cls + "-p\">");
    else if (std::string css = style ? ParaCSS(*style) : std::string(); !css.empty())
        OutStrA("<div style=\"" + zToUTF8(zEscapeHTMLChars(zFromUTF8(css))) + "\">");
    else
        OutStrA("<div>");
}

void zcHTMLGenerator::ParagraphEnd(const zcStyle* style)
{
    OutStrA("</div>");
}

// Edit mode wraps each element in a span whose id names entry and node: node 34 of entry 12 gives
// "e12-34", or "ref12-34" for a cross-reference. A node without an entry uses 0.
void zcHTMLGenerator::BeginElement(zcNode* node, const zcStyle* style)
{
    if (!m_bEditMode || !node)
        return;
    zcEntry* entry = zGetNodeEntry(node, true);
    // A cross-reference node is activated as such (its editor), not as an element.
    const char* prefix = node->IsKindOfClass(NODE_REFERENCES) ? "ref" : "e";
    OutStrA(zStrFormat8("<span id=\"%s%u-%u\" class=\"editinpreviewelemmarker\">", prefix,
                        entry ? (unsigned)entry->GetID() : 0u, (unsigned)node->GetID()));
}

// Keeps no flag from BeginElement but repeats its test, so edit mode must not change while an
// element is open. Elements other than cross-references also get an empty span marking their end,
// such as "e12-34end".
void zcHTMLGenerator::EndElement(zcNode* node, const zcStyle* style)
{
    if (!m_bEditMode || !node)
        return;
    if (node->IsKindOfClass(NODE_REFERENCES)) {
        OutStrA("</span>");
        return;
    }
    zcEntry* entry = zGetNodeEntry(node, true);
    OutStrA(zStrFormat8("</span><span id=\"e%u-%uend\" class=\"editinpreviewelemmarkerend\"></span>", entry ? (unsigned)entry->GetID() : 0u,
                        (unsigned)node->GetID()));
}

void zcHTMLGenerator::BeginValue(zcNode* node, const zcAttribute* attr, zcNode* text, bool verbatim)
{
    zcEntry* entry = node ? zGetNodeEntry(node, true) : nullptr;
    const bool open = m_bEditMode && entry && (attr || text);
    // Recorded before the early return, so that EndValue finds a flag for values written without a
    // span too.
    m_abValueOpen.push_back(open);
    if (!open)
        return;
    // An attribute takes precedence over a text node. Attribute 5 of node 34 in entry 12 gives
    // "a12-34_5", while a text node uses "t" and its position among its siblings. The test above
    // makes sure that one of the two pointers is set.
    const std::string id = attr ? zStrFormat8("a%u-%u_%u", (unsigned)entry->GetID(), (unsigned)node->GetID(),
                                              (unsigned)attr->GetID())
                                : zStrFormat8("t%u-%u_%d", (unsigned)entry->GetID(), (unsigned)node->GetID(),
                                              text->FindOurIndex());
    // Only a value shown exactly as stored can be edited in place; any other is marked read-only.
    if (verbatim)
        OutStrA("<span id=\"" + id + "\" class=\"zEditValue\" contenteditable=\"true\">");
    else
        OutStrA("<span id=\"" + id + "\" class=\"zReadOnlyValue\">");
}

void zcHTMLGenerator::EndValue()
{
    if (m_abValueOpen.empty())
        return;
    if (m_abValueOpen.back())
        OutStrA("</span>");
    m_abValueOpen.pop_back();
}

void zcHTMLGenerator::ArticleBegin(zcEntry* entry)
{
    // Remembered so that WriteAnchorPoint can skip the article itself, whose div has the same id
    // already.
    m_pArticle = entry;
    // Anchors serve the "#e<id>" links; pages of the program's own views link by entry links and
    // may show an entry more than once, so they carry none (element ids stay unique there).
    if (entry && !m_bInternalLinks)
        OutStrA("<div class=\"zEntry\" id=\"e" + std::to_string((unsigned)entry->GetID()) + "\">");
    else
        OutStrA("<div class=\"zEntry\">");
}

void zcHTMLGenerator::ArticleEnd(zcEntry* entry)
{
    OutStrA("</div>\n");
    m_pArticle = nullptr;
}

void zcHTMLGenerator::WriteAnchorPoint(zcNode* node)
{
    // The article's own anchor is its div; nested entries get one of their own.
    if (node && node != m_pArticle && !m_bInternalLinks)
        OutStrA("<a id=\"e" + std::to_string((unsigned)node->GetID()) + "\"></a>");
}

void zcHTMLGenerator::BeginHyperlinkAttr(zcNode* node, const zcAttribute* attr, bool clickable,
                                        const std::wstring& url)
{
    // A URL that zIsSafeLinkURL turns down leaves the text without a link. The flag goes on the
    // stack shared with BeginHyperlink, so both kinds of link must be closed in nesting order.
    bool open = clickable && zIsSafeLinkURL(url);
    if (open)
        OutStrA("<a href=\"" + Esc(url) + "\">");
    m_abLinkOpen.push_back(open);
}

void zcHTMLGenerator::EndHyperlinkAttr(zcNode* node, const zcAttribute* attr)
{
    EndHyperlink();
}

void zcHTMLGenerator::BeginHyperlink(zcEntry* target, bool clickable, zcReferences* refs)
{
    std::string href;
    // Internal links come before the linker, and the plain anchor is the last resort. The linker
    // may return empty text for a target that is not exported; then no tag is written and the flag
    // is false.
    if (target && clickable) {
        if (m_bInternalLinks)
            href = zEntryLinkURL(static_cast<unsigned>(target->GetID()));
        else if (m_fnLinker)
            href = m_fnLinker(target);
        else
            href = zStrFormat8("#e%u", (unsigned)target->GetID());
    }
    if (!href.empty())
        OutStrA("<a href=\"" + zToUTF8(zEscapeHTMLChars(zFromUTF8(href))) + "\">");
    m_abLinkOpen.push_back(!href.empty());
}

void zcHTMLGenerator::EndHyperlink()
{
    if (m_abLinkOpen.empty())
        return;
    if (m_abLinkOpen.back())
        OutStrA("</a>");
    m_abLinkOpen.pop_back();
}

// Builds the address of a media file, or returns empty text, on which the callers write the name
// or label as plain text instead.
std::string zcHTMLGenerator::MediaURL(const std::wstring& folder, const std::wstring& name) const
{
    if (!zIsSafeLinkURL(name))
        return std::string();
    std::wstring url = name;
    // A stored name that is an address already stays as it is; others go below the folder.
    bool absolute = name.find(L"://") != std::wstring::npos || (!name.empty() && name[0] == L'/');
    if (!absolute && !folder.empty()) {
        // Exactly one slash joins the two parts: "img" and "img/" with "a b.png" both give "img/a
        // b.png", which the loop below turns into "img/a%20b.png".
        url = folder;
        if (url.back() != L'/')
            url += L'/';
        url += name;
    }
    // Checked again because the folder put in front can change what kind of address this is.
    if (!zIsSafeLinkURL(url))
        return std::string();
    // Spaces and other characters of file names become %-escapes; separators stay.
    std::string out;
    std::string utf8 = zToUTF8(url);
    // Works on UTF-8 bytes, so "é" becomes "%C3%A9". The byte has to be unsigned for the upper
    // comparison to hold and for the escape to have two digits.
    for (unsigned char c : utf8) {
        if (c <= 0x20 || c == '"' || c == '<' || c == '>' || c == '\'' || c == '`' || c >= 0x7F)
            out += zStrFormat8("%%%02X", c);
        else
            out += (char)c;
    }
    return out;
}

// With remote media off, a name containing "://" is shown as a framed text so that the page does
// not load it. True tells the caller that the output is done.
bool zcHTMLGenerator::WriteRemoteMediaPlaceholder(const std::wstring& name)
{
    if (m_bRemoteMedia || name.find(L"://") == std::wstring::npos)
        return false;
    OutStrA("<span class=\"zRemoteMedia\" style=\"border:1px dashed #808080;color:#606060;padding:0 2px\">");
    WriteStr(name);
    OutStrA("</span>");
    return true;
}

void zcHTMLGenerator::WriteImageFile(const std::wstring& name)
{
    if (WriteRemoteMediaPlaceholder(name))
        return;
    std::string src = MediaURL(m_sBasePath, name);
    if (src.empty()) {
        WriteStr(name);
        return;
    }
    OutStrA("<img src=\"" + zToUTF8(zEscapeHTMLChars(zFromUTF8(src))) + "\" alt=\"" + Esc(name) + "\">");
}

void zcHTMLGenerator::WriteSoundFile(const std::wstring& name, const std::wstring& label)
{
    if (WriteRemoteMediaPlaceholder(name))
        return;
    // Sounds fall back to the base path when they have no folder of their own.
    std::string src = MediaURL(m_sSoundPath.empty() ? m_sBasePath : m_sSoundPath, name);
    if (src.empty()) {
        WriteStr(label.empty() ? name : label);
        return;
    }
    std::string attr = zToUTF8(zEscapeHTMLChars(zFromUTF8(src)));
    // With preload off the browser is asked not to fetch the sound before it is played. The simple
    // view gets a link even when audio elements are on.
    if (m_bAudioTag && !m_bSimpleView) {
        OutStrA("<audio preload=\"none\" src=\"" + attr + "\"");
        if (m_bAudioControls)
            OutStrA(" controls");
        if (m_bAudioNoDownload)
            OutStrA(" controlsList=\"nodownload\"");
        OutStrA("></audio>");
        if (!label.empty())
            WriteStr(label);
        return;
    }
    OutStrA("<a href=\"" + attr + "\">");
    // Without a label the link would have no text to click, so a note sign is shown.
    WriteStr(label.empty() ? std::wstring(L"\u266A") : label);
    OutStrA("</a>");
}

void zcHTMLGenerator::WriteVideoFile(const std::wstring& name)
{
    if (WriteRemoteMediaPlaceholder(name))
        return;
    std::string src = MediaURL(m_sBasePath, name);
    if (src.empty()) {
        WriteStr(name);
        return;
    }
    OutStrA("<video controls preload=\"none\" src=\"" + zToUTF8(zEscapeHTMLChars(zFromUTF8(src))) +
            "\"></video>");
}

void zcHTMLGenerator::TableHeading(const std::wstring& text)
{
    OutStrA("<th>");
    WriteStr(text);
    OutStrA("</th>");
}

void zcHTMLGenerator::WriteStr(std::wstring_view text)
{
    if (text.empty())
        return;
    if (!m_bShowWhitespace) {
        OutStrA(zToUTF8(zEscapeHTMLChars(text)));
        return;
    }
    // Each blank or tab is replaced by one visible character, so the text keeps its length: "a b"
    // is shown as "a·b".
    std::wstring shown;
    for (wchar_t c : text)
        shown += c == L' ' ? L'\u00B7' : c == L'\t' ? L'\u2192' : c;
    OutStrA(zToUTF8(zEscapeHTMLChars(shown)));
}

namespace {

// Exactly six digits and no leading "#", so "#FF0000" is refused.
bool IsHexColour(const std::wstring& c)
{
    if (c.size() != 6)
        return false;
    for (wchar_t ch : c)
        if (!iswxdigit(ch))
            return false;
    return true;
}

// '#' and the colour's digits.
void AppendHexColour(std::string& css, const std::wstring& colour)
{
    css += '#';
    for (wchar_t ch : colour)
        if (ch < 0x80)
            css += static_cast<char>(ch);
        else
            css += zToUTF8(std::wstring(1, ch));
}

void AppendBorderCSS(std::string& css, const char* side, const zcBorder& b)
{
    static const char* styles[] = {"none", "hidden", "dotted", "dashed", "solid"};
    // Only the styles up to solid are drawn for highlights; the fancier ones are left out, which
    // also bounds the table access below.
    if (b.width <= 0 || b.style <= BORDER_NONE || b.style > BORDER_SOLID)
        return;
    char width[16];
    // Rounded to whole pixels and capped at 20: 1.4 gives 1, 1.5 gives 2 and 30 gives 20. At most
    // two digits result, so the buffer is large enough and the conversion cannot fail.
    const auto written = std::to_chars(width, width + sizeof width, std::min((int)(b.width + 0.5f), 20));
    css += "border-";
    css += side;
    css += ':';
    css.append(width, written.ptr);
    css += "px ";
    css += styles[b.style];
    if (IsHexColour(b.colour)) {
        css += ' ';
        AppendHexColour(css, b.colour);
    }
    css += ';';
}

}  // namespace

void zcHTMLGenerator::BeginHighlight(const zsHighlight& h, bool first)
{
    // A comparison draws many highlights of one look: the opening is put together once for it.
    std::string& open = m_sHighlightOpen;
    zsHighlightLook& look = m_HighlightLook;
    const zcStyleElement& s = h.style;
    // The kept flag matters for the first highlight: one without colours or borders could equal
    // the empty look while no opening text exists yet. Whatever goes into the opening must also be
    // compared here and stored below, or a stale opening would be reused.
    if (!m_bHighlightLookKept || look.sColourF != s.sColourF || look.sColourB != s.sColourB ||
        !(look.top == s.BorderT) || !(look.right == s.BorderR) || !(look.bottom == s.BorderB) ||
        !(look.left == s.BorderL)) {
        open.assign("<span class=\"zdhl\" style=\"");
        if (IsHexColour(s.sColourF)) {
            open += "color:";
            AppendHexColour(open, s.sColourF);
            open += ';';
        }
        if (IsHexColour(s.sColourB)) {
            open += "background-color:";
            AppendHexColour(open, s.sColourB);
            open += ';';
        }
        AppendBorderCSS(open, "top", s.BorderT);
        AppendBorderCSS(open, "right", s.BorderR);
        AppendBorderCSS(open, "bottom", s.BorderB);
        AppendBorderCSS(open, "left", s.BorderL);
        open += "\">";
        look.sColourF = s.sColourF;
        look.sColourB = s.sColourB;
        look.top = s.BorderT;
        look.right = s.BorderR;
        look.bottom = s.BorderB;
        look.left = s.BorderL;
        m_bHighlightLookKept = true;
    }
    OutStrA(std::string_view(open));
    // The text goes inside the span and only when the caller flags the first piece; EndHighlight
    // does the same with the last one. The span itself is written for each piece, even without any
    // style.
    if (first && !h.style.sBeforeI.empty())
        WriteStr(h.style.sBeforeI);
}

void zcHTMLGenerator::EndHighlight(const zsHighlight& h, bool last)
{
    if (last && !h.style.sAfterI.empty())
        WriteStr(h.style.sAfterI);
    OutStrA("</span>");
}

void zcHTMLGenerator::BeginInline(zeInlineFormat format)
{
    // Indexed by the format value, so order and length must match the enumeration and the closing
    // table in EndInline. The last two formats reuse the italic and bold tags.
    static const char* tags[] = {"<b>", "<i>", "<u>", "<s>", "<sup>", "<sub>", "<i>", "<b>"};
    OutStrA(tags[format]);
}

void zcHTMLGenerator::EndInline(zeInlineFormat format)
{
    static const char* tags[] = {"</b>", "</i>", "</u>", "</s>", "</sup>", "</sub>", "</i>", "</b>"};
    OutStrA(tags[format]);
}
