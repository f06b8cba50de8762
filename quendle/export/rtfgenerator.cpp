/*
 * Turns the callbacks of a formatted walk into RTF control words and escaped text. SetStyles
 * numbers the fonts, colours and paragraph styles, WriteHeader declares those numbers, and
 * CharFormat and ParaFormat refer to them, so the style set has to be given before the header is
 * written. Character styles, inline formats and links are nested brace groups, and each begin call
 * needs its matching end call. A stack of open paragraph styles and a flag for text written since
 * the last break decide where a paragraph mark is due and which layout returns afterwards.
 */
#include "quendle/export/rtfgenerator.h"

#include <algorithm>

#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/utf.h"

namespace {

const int kHeadwordStyle = 10;  // \cs index of the running header's character style
// Keeps generated style numbers clear of 0 (Normal) and 10 (Headword): the style at position 3 of
// the set becomes \s103.
const int kFirstParaStyle = 100;

// Converts points to twentieths of a point, rounding halves away from zero. The cast cuts towards
// zero, so the half must carry the sign: -0.53 gives -10.6, then -11.1, then -11.
int Twips(float points)
{
    return (int)(points * 20.0f + (points >= 0 ? 0.5f : -0.5f));
}

const char* BorderKind(int style)
{
    switch (style) {
    case BORDER_DOTTED: return "\\brdrdot";
    case BORDER_DASHED: return "\\brdrdash";
    case BORDER_DOUBLE: return "\\brdrdb";
    case BORDER_GROOVE: return "\\brdrengrave";
    case BORDER_RIDGE: return "\\brdremboss";
    case BORDER_INSET: return "\\brdrinset";
    case BORDER_OUTSET: return "\\brdroutset";
    case BORDER_HIDDEN: return "\\brdrnone";
    // Solid borders and unlisted styles become a single line. BORDER_NONE does not get here from
    // ParaFormat, which skips such sides first.
    default: return "\\brdrs";
    }
}

// Only a to f need changing for RRGGBB keys, so "ff00aa" and "FF00AA" share one colour number.
std::wstring Upper(std::wstring s)
{
    for (wchar_t& c : s)
        if (c >= L'a' && c <= L'f')
            c = wchar_t(c - L'a' + L'A');
    return s;
}

bool IsHeadwordStyle(const zcStyle& style, const zsRTFOptions& options)
{
    // The type is checked before the cast below, which is valid only for attribute styles.
    if (style.GetType() != STYLE_ATTRIBUTE)
        return false;
    const auto& a = static_cast<const zcStyleAttribute&>(style);
    return a.pElement && a.pAttribute && (int)a.pElement->GetID() == options.nElementID &&
           (int)a.pAttribute->GetID() == options.nAttributeID;
}

}  // namespace

zcRTFGenerator::zcRTFGenerator(const zsRTFOptions& options) : m_Options(options) {}

std::string zcRTFGenerator::EscapeText(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char16_t u : moWStringToUTF16(text)) {
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += (char)u;
        } else if (u == u'\t') {
            // The blank ends the control word and is swallowed by the reader, so it does not show
            // as text. Tab and line feed must be tested before the control character range below,
            // which would drop them.
            out += "\\tab ";
        } else if (u == u'\n') {
            out += "\\line ";
        } else if (u < 0x20 || u == 0x7F) {
            continue;
        } else if (u < 0x80) {
            out += (char)u;
        } else {
            out += zStrFormat8("\\u%d?", (int)(int16_t)u);
        }
    }
    return out;
}

void zcRTFGenerator::InitGenerator(zcOutStream* out)
{
    // Clears what belongs to one output only. The style tables are kept, so SetStyles may be
    // called before this.
    zcOutputGenerator::InitGenerator(out);
    m_apParagraphs.clear();
    m_abLinkOpen.clear();
    m_bParaHasContent = false;
}

void zcRTFGenerator::SetStyles(const zcStyles* styles)
{
    // The set is kept by pointer, and its styles are keys of m_mapParaStyles, so it must outlive
    // its use here. Null leaves the tables empty, and the text then gets no style formatting.
    m_pStyles = styles;
    m_mapFonts.clear();
    m_mapColours.clear();
    m_mapParaStyles.clear();
    if (!styles)
        return;
    auto colour = [&](const std::wstring& c) {
        if (IsValidColourString(c) && !m_mapColours.count(Upper(c))) {
            // Read before operator[] inserts the key, so numbering starts at 1. Colour 0 is the
            // automatic one and font 0 the default that WriteHeader declares itself.
            int index = (int)m_mapColours.size() + 1;
            m_mapColours[Upper(c)] = index;
        }
    };
    for (unsigned i = 0; i < styles->GetNumStyles(); ++i) {
        const zcStyle* s = styles->GetStyle(i);
        if (!s->sFont.empty() && !m_mapFonts.count(s->sFont)) {
            int index = (int)m_mapFonts.size() + 1;
            m_mapFonts[s->sFont] = index;
        }
        if (m_Options.bColors) {
            colour(s->sColourF);
            colour(s->sColourB);
        }
        // Border colours are collected even with bColors off, because ParaFormat writes them
        // regardless of that option.
        for (const zcBorder* b : {&s->BorderT, &s->BorderB, &s->BorderL, &s->BorderR})
            colour(b->colour);
        if (s->bParagraph)
            m_mapParaStyles[s] = kFirstParaStyle + (int)i;
    }
}

int zcRTFGenerator::ColourIndex(const std::wstring& colour) const
{
    auto it = m_mapColours.find(Upper(colour));
    // 0 stands for an unregistered colour; callers then write no colour word at all.
    return it == m_mapColours.end() ? 0 : it->second;
}

void zcRTFGenerator::WriteHeader(const std::wstring& title)
{
    OutStrA("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil Times New Roman;}");
    // Fonts in index order.
    std::vector<std::pair<int, std::wstring>> fonts;
    for (const auto& [name, index] : m_mapFonts)
        fonts.push_back({index, name});
    std::sort(fonts.begin(), fonts.end());
    for (const auto& [index, name] : fonts) {
        std::wstring clean = name;
        // A semicolon ends a font table entry, so one inside a name would cut the name short.
        clean.erase(std::remove(clean.begin(), clean.end(), L';'), clean.end());
        OutStrA(zStrFormat8("{\\f%d\\fnil ", index) + EscapeText(clean) + ";}");
    }
    // The empty first entry is colour 0, the reader's automatic colour.
    OutStrA("}\n{\\colortbl;");
    std::vector<std::pair<int, std::wstring>> colours;
    for (const auto& [hex, index] : m_mapColours)
        colours.push_back({index, hex});
    // Colour entries carry no number; their position is the index. The map is ordered by hex
    // value, so if FF0000 was registered as 1 and 0000FF as 2, writing in map order would swap
    // them.
    std::sort(colours.begin(), colours.end());
    for (const auto& [index, hex] : colours) {
        zcRGB rgb = HexToColour(zToUTF8(hex));
        OutStrA(zStrFormat8("\\red%d\\green%d\\blue%d;", rgb.r, rgb.g, rgb.b));
    }
    OutStrA("}\n{\\stylesheet{\\s0 Normal;}");
    // STYLEREF in the running header finds headwords by this style name, so the two must stay the
    // same.
    OutStrA(zStrFormat8("{\\*\\cs%d\\additive Headword;}", kHeadwordStyle));
    if (m_Options.bGenerateParagraphStyles && m_pStyles)
        for (const auto& [style, index] : m_mapParaStyles) {
            // Fallback name, used when the style has no element or attribute to take a name from.
            std::wstring name = L"Style " + std::to_wstring(index - kFirstParaStyle);
            if (style->GetType() == STYLE_ELEMENT) {
                if (auto* e = static_cast<const zcStyleElement*>(style)->pElement)
                    name = e->GetName();
            } else if (auto* a = static_cast<const zcStyleAttribute*>(style)->pAttribute) {
                name = a->GetDescriptorName();
            }
            OutStrA(zStrFormat8("{\\s%d", index) + ParaFormat(style) + " " + EscapeText(name) + ";}");
        }
    OutStrA("}\n{\\info{\\title " + EscapeText(title) + "}}\n");
    // The second field's \l switch searches from the bottom of the page and so finds the last
    // headword. Its backslash is doubled in the RTF because it belongs to the field instruction
    // and is not a control word.
    if (m_Options.bRunningHeader)
        OutStrA(zStrFormat8("{\\header\\pard\\plain\\qc\\fs18 "
                            "{\\field{\\*\\fldinst STYLEREF \"Headword\"}{\\fldrslt }}"
                            " \\u8211? "
                            "{\\field{\\*\\fldinst STYLEREF \"Headword\" \\\\l}{\\fldrslt }}\\par}\n"));
    OutStrA("\\pard\\plain\n");
}

void zcRTFGenerator::WriteFooter()
{
    OutStrA("}\n");
}

void zcRTFGenerator::WriteHeading(const std::wstring& text)
{
    // A group of its own, so that bold and centring end with the heading. \fs counts half points
    // and \sb and \sa twips, which makes 16 point type with 12 points above and below.
    OutStrA("{\\pard\\plain\\qc\\sb240\\sa240\\b\\fs32 " + EscapeText(text) + "\\par}\n");
}

std::string zcRTFGenerator::CharFormat(const zcStyle& s) const
{
    // Only properties the style sets are written; the rest carry over from the enclosing group. No
    // closing blank is added, so BeginStyle has to supply it.
    std::string f;
    if (IsHeadwordStyle(s, m_Options))
        f += zStrFormat8("\\cs%d", kHeadwordStyle);
    if (auto it = m_mapFonts.find(s.sFont); !s.sFont.empty() && it != m_mapFonts.end())
        f += zStrFormat8("\\f%d", it->second);
    // \fs takes half points: 10.5 becomes 21. A size below 1 counts as not set.
    if (s.fSize >= 1.0f)
        f += zStrFormat8("\\fs%d", (int)(s.fSize * 2.0f + 0.5f));
    // Three states: on, off, and anything else, which writes nothing and so inherits.
    auto onOff = [&](int v, const char* on, const char* off) {
        if (v == STYLE_ON)
            f += on;
        else if (v == STYLE_OFF)
            f += off;
    };
    onOff(s.nB, "\\b", "\\b0");
    onOff(s.nI, "\\i", "\\i0");
    onOff(s.nU, "\\ul", "\\ul0");
    // Superscript wins when both are on.
    if (s.nSup == STYLE_ON)
        f += "\\super";
    else if (s.nSub == STYLE_ON)
        f += "\\sub";
    onOff(s.nSC, "\\scaps", "\\scaps0");
    onOff(s.nC, "\\caps", "\\caps0");
    if (m_Options.bColors) {
        if (int c = ColourIndex(s.sColourF))
            f += zStrFormat8("\\cf%d", c);
        if (int c = ColourIndex(s.sColourB))
            f += zStrFormat8("\\chcbpat%d", c);
    }
    if (m_Options.bBothDirectionMarkers)
        f += "\\rtlch\\ltrch";
    return f;
}

std::string zcRTFGenerator::ParaFormat(const zcStyle* s) const
{
    if (!s)
        return std::string();
    std::string f;
    static const char* align[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    // The range check guards the table lookup; its entries must follow the order of the alignment
    // values from left to justify.
    if (s->eAlignment >= ALIGN_LEFT && s->eAlignment <= ALIGN_JUSTIFY)
        f += align[s->eAlignment];
    // Zero values can be left out here and below because callers write \pard or start a new style
    // entry first, which already means zero.
    if (s->fIndentL + s->fIndentNested != 0)
        f += zStrFormat8("\\li%d", Twips(s->fIndentL + s->fIndentNested));
    if (s->fIndentR != 0)
        f += zStrFormat8("\\ri%d", Twips(s->fIndentR));
    if (s->fIndent != 0)
        f += zStrFormat8("\\fi%d", Twips(s->fIndent));
    if (s->fSpaceB > 0)
        f += zStrFormat8("\\sb%d", Twips(s->fSpaceB));
    if (s->fSpaceA > 0)
        f += zStrFormat8("\\sa%d", Twips(s->fSpaceA));
    const struct { const char* side; const zcBorder* b; } sides[] = {
        {"\\brdrt", &s->BorderT}, {"\\brdrb", &s->BorderB}, {"\\brdrl", &s->BorderL}, {"\\brdrr", &s->BorderR}};
    const zcBorder* any = nullptr;
    for (const auto& side : sides) {
        const zcBorder& b = *side.b;
        if (b.style == BORDER_NONE || b.width <= 0)
            continue;
        // Ends up as the last visible side in the order top, bottom, left, right; that side lends
        // its kind and width to the border between paragraphs.
        any = &b;
        // Width is held between 1 and 75 twips: 5 points would be 100 and becomes 75, while a
        // hairline of 0.01 points rounds to 0 and becomes 1, so it stays visible.
        f += std::string(side.side) + BorderKind(b.style) +
             zStrFormat8("\\brdrw%d", std::min(75, std::max(1, Twips(b.width))));
        if (int c = ColourIndex(b.colour))
            f += zStrFormat8("\\brdrcf%d", c);
        if (b.padding > 0)
            f += zStrFormat8("\\brsp%d", Twips(b.padding));
    }
    // Without grouping, equal consecutive paragraphs each keep their own box: a border
    // between them separates them.
    if (any && !m_Options.bGroupConsecutiveParagraphBorders)
        f += std::string("\\brdrbtw") + BorderKind(any->style) +
             zStrFormat8("\\brdrw%d", std::min(75, std::max(1, Twips(any->width))));
    return f;
}

void zcRTFGenerator::Content()
{
    // Called from WriteStr alone, so bookmarks, line breaks and link openings do not count as
    // content by themselves.
    m_bParaHasContent = true;
}

void zcRTFGenerator::ArticleBegin(zcEntry* entry)
{
    // The whole entry is one group with 6 points of space after it; ParagraphEnd returns to the
    // same spacing when no styled paragraph is open.
    OutStrA("{\\pard\\plain\\sa120 ");
    m_bParaHasContent = false;
    m_apParagraphs.clear();
}

void zcRTFGenerator::ArticleEnd(zcEntry* entry)
{
    OutStrA("\\par}\n");
    m_bParaHasContent = false;
}

void zcRTFGenerator::ParagraphBegin(const zcStyle* style)
{
    // Ends the running paragraph only if it holds text. Two nested paragraphs that open before any
    // text thus give one line in the inner layout, not an empty line and then the text.
    if (m_bParaHasContent)
        OutStrA("\\par");
    OutStrA("\\pard");
    if (m_Options.bGenerateParagraphStyles)
        if (auto it = m_mapParaStyles.find(style); it != m_mapParaStyles.end())
            OutStrA(zStrFormat8("\\s%d", it->second));
    OutStrA(ParaFormat(style) + " ");
    m_apParagraphs.push_back(style);
    m_bParaHasContent = false;
}

void zcRTFGenerator::ParagraphEnd(const zcStyle* style)
{
    // Popped before the layout is restored, so that back() is the enclosing paragraph.
    if (!m_apParagraphs.empty())
        m_apParagraphs.pop_back();
    // When nested paragraphs close together, the inner one writes the mark and clears the flag, so
    // the outer one adds no empty paragraph.
    if (m_bParaHasContent)
        OutStrA("\\par");
    // Back to the enclosing paragraph's layout (the entry's plain one when none).
    OutStrA("\\pard" + (m_apParagraphs.empty() ? std::string("\\sa120") : ParaFormat(m_apParagraphs.back())) + " ");
    m_bParaHasContent = false;
}

void zcRTFGenerator::BeginStyle(const zcStyle* style, bool attribute)
{
    // Opened even without a style, because EndStyle closes the group unconditionally.
    OutStrA("{");
    // The blank ends the last control word. With no format it is left out, since it would then
    // print as a space.
    if (std::string format = style ? CharFormat(*style) : std::string(); !format.empty())
        OutStrA(format + " ");
    // 8207 is the right-to-left mark and 8206, below, the left-to-right mark. Both are left out
    // when CharFormat already writes the direction words.
    if (m_Options.bRTLMarkersAtCharStyles && !m_Options.bBothDirectionMarkers)
        OutStrA("\\u8207?");
    if (m_Options.bLTRMarkersAtCharStyles && !m_Options.bBothDirectionMarkers)
        OutStrA("\\u8206?");
}

void zcRTFGenerator::EndStyle(const zcStyle* style, bool attribute)
{
    OutStrA("}");
}

void zcRTFGenerator::BeginRTL()
{
    // Either the embedding character 8235 or a group. EndRTL tests the same option, so that 8236,
    // which ends an embedding, or the brace matches the opening; the LTR pair works alike with
    // 8234.
    OutStrA(m_Options.bOutputPlainWithDirectionTag ? "\\u8235?" : "{\\rtlch ");
}

void zcRTFGenerator::EndRTL()
{
    OutStrA(m_Options.bOutputPlainWithDirectionTag ? "\\u8236?" : "}");
    if (m_Options.bZeroWidthNonJoiner)
        OutStrA("\\u8204?");
}

void zcRTFGenerator::BeginLTR()
{
    OutStrA(m_Options.bOutputPlainWithDirectionTag ? "\\u8234?" : "{\\ltrch ");
}

void zcRTFGenerator::EndLTR()
{
    OutStrA(m_Options.bOutputPlainWithDirectionTag ? "\\u8236?" : "}");
    if (m_Options.bZeroWidthNonJoiner)
        OutStrA("\\u8204?");
}

namespace {

// A link target inside a field instruction: quotes and backslashes %-escaped, the rest as text.
std::string FieldTarget(const std::wstring& url)
{
    std::wstring clean;
    for (wchar_t c : url) {
        // A quote would end the quoted address inside the field instruction, and a backslash has a
        // meaning of its own there: a"b becomes a%22b.
        if (c == L'"')
            clean += L"%22";
        else if (c == L'\\')
            clean += L"%5C";
        else
            clean += c;
    }
    return zcRTFGenerator::EscapeText(clean);
}

}  // namespace

void zcRTFGenerator::BeginHyperlinkAttr(zcNode* node, const zcAttribute* attr, bool clickable,
                                       const std::wstring& url)
{
    bool open = clickable && zIsSafeLinkURL(url);
    if (open)
        OutStrA("{\\field{\\*\\fldinst HYPERLINK \"" + FieldTarget(url) + "\"}{\\fldrslt ");
    // Pushed even when no field was opened, so that the matching end call pops its own entry and
    // closes nothing.
    m_abLinkOpen.push_back(open);
}

void zcRTFGenerator::EndHyperlinkAttr(zcNode* node, const zcAttribute* attr)
{
    EndHyperlink();
}

void zcRTFGenerator::BeginHyperlink(zcEntry* target, bool clickable, zcReferences* refs)
{
    bool open = target && clickable;
    std::string file;
    // The linker can refuse a target that is not exported, and the text then stays plain. Without
    // a linker `file` stays empty and the link goes to a bookmark in this file.
    if (open && m_fnLinker)
        open = m_fnLinker(target, file);
    // The bookmark name must match the one WriteAnchorPoint writes: entry 42 is "e42", reached by
    // \l alone in this file or after the file name in another.
    if (open && file.empty())
        OutStrA(zStrFormat8("{\\field{\\*\\fldinst HYPERLINK \\\\l \"e%u\"}{\\fldrslt ", (unsigned)target->GetID()));
    else if (open)
        OutStrA("{\\field{\\*\\fldinst HYPERLINK \"" + FieldTarget(zFromUTF8(file)) +
                zStrFormat8("\" \\\\l \"e%u\"}{\\fldrslt ", (unsigned)target->GetID()));
    m_abLinkOpen.push_back(open);
}

void zcRTFGenerator::EndHyperlink()
{
    if (m_abLinkOpen.empty())
        return;
    // Two braces: one for the \fldrslt group holding the visible text, one for the field itself.
    if (m_abLinkOpen.back())
        OutStrA("}}");
    m_abLinkOpen.pop_back();
}

void zcRTFGenerator::WriteSoundFile(const std::wstring& name, const std::wstring& label)
{
    // The sound itself is not put into the RTF; just its label appears, as ordinary text.
    if (!label.empty())
        WriteStr(label);
}

void zcRTFGenerator::WriteAnchorPoint(zcNode* node)
{
    // An empty bookmark, start and end together, that marks the place links jump to.
    if (node)
        OutStrA(zStrFormat8("{\\*\\bkmkstart e%u}{\\*\\bkmkend e%u}", (unsigned)node->GetID(),
                            (unsigned)node->GetID()));
}

void zcRTFGenerator::WriteStr(std::wstring_view text)
{
    // Returning early keeps an empty string from marking the paragraph as filled, which would
    // cause an extra paragraph mark.
    if (text.empty())
        return;
    OutStrA(EscapeText(text));
    Content();
}

void zcRTFGenerator::BeginInline(zeInlineFormat format)
{
    // Indexed by the enum value, so the order must follow zeInlineFormat and a new format needs an
    // entry. Each code opens one group, which is why EndInline can close any format with one
    // brace.
    static const char* codes[] = {"{\\b ", "{\\i ", "{\\ul ", "{\\strike ", "{\\super ", "{\\sub ", "{\\i ", "{\\b "};
    OutStrA(codes[format]);
}

void zcRTFGenerator::EndInline(zeInlineFormat format)
{
    OutStrA("}");
}
