/*
 * Walks a document's node trees, counts by code point the characters that a coverage callback says
 * the font in force cannot draw, and turns the counts into an HTML page.
 * zCheckDocumentForMissingGlyphs starts the recursion below each section and hands one tally by
 * reference through all the calls, so counts add up across the document. The font goes down the
 * tree as a parameter instead. The walk leaves coverage to the callback; the report does ask
 * moFontExists and g_UnicodeDB.
 */
#include "editor/tools/glyphcheck.h"

#include <cstdio>

#include "Shared/fonts/fontcheck.h"
#include "quendle/intl/unicodedb.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/modeldefs.h"
#include "quendle/model/node.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

const wchar_t* const kGlyphCheckStartFont = L"Arial";

namespace
{
// A key enters the map at its first miss, created as 0 and then incremented: for "aéé" in a font
// lacking "é" the tally gains one key with count 2, and "a" is not stored.
void TestText(const std::wstring& font, const std::wstring& text, zGlyphTally& tally, const zGlyphCoverage& covers)
{
    // wchar_t holds a whole code point here: a character beyond the BMP is one character.
    for (wchar_t c : text)
        if (!covers(font, static_cast<char32_t>(c)))
            ++tally[static_cast<char32_t>(c)];
}
} // namespace

void zCheckForMissingGlyphs(zcDocument* doc, const std::wstring& inherited, zcNode* node, zGlyphTally& tally,
                            const zGlyphCoverage& covers)
{
    if (!doc || !node)
        return;
    zcStyles* styles = doc->GetCurrentStyles();
    zcElement* elem = node->GetElement();
    if (node->IsClass(NODE_TEXTNODE)) {
        if (auto* text = dynamic_cast<zcText*>(node))
            TestText(inherited, text->GetText(), tally, covers);
        return;
    }
    // A local copy keeps siblings apart: if the parent has Arial and one child's style names
    // Verdana, that child's subtree gets Verdana while the next sibling starts from Arial again.
    std::wstring font = inherited;
    if (elem && styles)
        if (zcStyleElement* style = styles->FindElementStyle(elem); style && !style->GetFont().empty())
            font = style->GetFont();
    for (int i = 0; i < node->GetNumChildren(); ++i)
        zCheckForMissingGlyphs(doc, font, node->GetChild(i), tally, covers);
    // The subtree has been tested by now, so without an element or styles just the attribute test
    // is skipped, as it needs both.
    if (!elem || !styles)
        return;
    for (unsigned a = 0; a < elem->GetNumAttributes(); ++a) {
        zcAttribute* attr = elem->GetAttribute(a);
        zcStyleAttribute* style = attr ? styles->FindAttributeStyle(elem, attr) : nullptr;
        if (!style)
            continue;
        // The fallback is `font`, not `inherited`: a font named by the element's own style also
        // holds for its attributes.
        const std::wstring attrFont = style->GetFont().empty() ? font : style->GetFont();
        TestText(attrFont, node->GetAttributeDisplayAsString(attr, nullptr), tally, covers);
    }
}

zGlyphTally zCheckDocumentForMissingGlyphs(zcDocument* doc, const zGlyphCoverage& covers)
{
    zGlyphTally tally;
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!dict)
        return tally;
    for (int s = 0; s < dict->GetNumLanguages(); ++s)
        if (zcLanguage* section = dict->GetLanguage(s))
            for (int i = 0; i < section->GetNumChildren(); ++i)
                zCheckForMissingGlyphs(doc, kGlyphCheckStartFont, section->GetChild(i), tally, covers);
    return tally;
}

std::string zMissingGlyphReport(const zGlyphTally& tally)
{
    std::string page =
        "<!DOCTYPE html>\n<html dir=\"ltr\"><head><meta charset=\"utf-8\"><title>Missing glyph report</title></head>\n";
    page += moFontExists(L"Arial Unicode MS")
                ? "<body style=\"color:#000000;background:#FFFFFF;font-family: Arial Unicode MS,Arial,Verdana;font-size:1em\">\n"
                : "<body style=\"color:#000000;background:#FFFFFF;font-family: Arial,Verdana;font-size:1em\">\n";
    page += "<table border=\"1\" cellspacing=\"1\" cellpadding=\"2\" style=\"border: 1px solid black\">\n"
            "<tr><td><b>Character</b></td><td><b>Unicode Hex Value</b></td><td><b>Name</b></td><td><b>Quantity</b></td></tr>\n";
    // The loop below takes names from g_UnicodeDB, so this wait has to stay ahead of it.
    zWaitCharacterData();
    for (const auto& [ch, count] : tally) {
        char code[48];
        // U+00E9 gives "00e9 (233)"; the longest 32-bit value needs 22 bytes with the terminator,
        // well within the buffer.
        std::snprintf(code, sizeof code, "%04x (%u)", static_cast<unsigned>(ch), static_cast<unsigned>(ch));
        page += "<tr><td>" + zToUTF8(zEscapeHTMLChars(std::wstring(1, static_cast<wchar_t>(ch)))) + "</td><td>" + code +
                "</td><td>" + zToUTF8(zEscapeHTMLChars(g_UnicodeDB.GetCharName(ch))) + "</td><td>" +
                std::to_string(count) + "</td></tr>\n";
    }
    page += "</table>\n</body></html>\n";
    return page;
}
