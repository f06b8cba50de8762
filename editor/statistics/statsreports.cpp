/*
 * Builds the HTML reports on entities, Lua scripts, fonts, characters, attribute values and memory
 * use. The page functions append a header to a local string, let the append functions or their own
 * loops add the body, and write the closing tags themselves. Helpers count into maps or lists
 * first, and these are then turned into rows. The characters and values pages can come back as an
 * empty string, which means no page: nothing to list, IDs that name no field, or a count that did
 * not finish.
 */
#include "editor/statistics/statsreports.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "editor/statistics/statsneighbours.h"
#include "editor/statistics/statsvalues.h"
#include "quendle/base/assert.h"
#include "quendle/base/log.h"
#include "quendle/intl/unicodedb.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/memstats.h"
#include "quendle/model/node.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/escape.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{

const char* const kPlainTable = "<table border=1 cellspacing=0 cellpadding=2>";
// The attribute strings from here to kScriptFont go straight behind a tag name in Row, so each
// begins with a space.
const char* const kEntityCell = " style=\"font-size:1.1em;\"";
const char* const kKnownEntityFont = " color=\"#00B000\" style=\"font-size:1.1em;color:green\"";
const char* const kUndefinedEntityFont = " color=\"#B00000\"  style=\"font-size:1.1em;color:red;\"";
const char* const kLuaCell = " style=\"font-size:1em;\"";
const char* const kLuaFont = " size=\"-1\" style=\"font-size:1em;\"";
const char* const kScriptFont = " size=\"-1\" style=\"font-size:1em;font-family:Courier New\"";
const char* const kFontTable = "<table border=1 cellspacing=0 cellpadding=1 style=\"border:1px solid #808080\">\r\n";
const wchar_t* const kLuaGroup = L"Lua";
const wchar_t* const kLuaKeys[] = {L"OnDocumentOpen", L"OnDocumentClose", L"OnMergeImport", L"OnReverse", L"ExpandTilde"};

std::string Esc(const std::wstring& text) { return zToUTF8(zEscapeHTMLChars(text)); }
std::string Esc(const wchar_t* text) { return text ? Esc(std::wstring(text)) : std::string(); }
std::string Layout(const std::wstring& text) { return zToUTF8(zTextToHTMLKeepLayout(text)); }

// A table row whose cells share the cell attributes; each cell comes with its font attributes.
void Row(std::string& page, const char* cell, std::initializer_list<std::pair<const char*, std::string>> cells)
{
    // The first cell opens the row, each later one closes the cell before it, and the last is
    // closed after the loop. The list therefore needs at least one cell, and its texts must arrive
    // escaped, as they go in unchanged.
    bool first = true;
    for (const auto& [font, text] : cells) {
        page += first ? "<tr><td" : "</font></td><td";
        page += cell;
        page += "><font";
        page += font;
        page += ">" + text;
        first = false;
    }
    page += "</font></td></tr>";
}

// What a style applies to: the element, element::attribute, or empty for another kind.
std::string StyleTarget(const zcStyle* style)
{
    if (style->GetType() == STYLE_ELEMENT) {
        const zcElement* e = static_cast<const zcStyleElement*>(style)->pElement;
        return e ? Esc(e->GetName()) : std::string();
    }
    if (style->GetType() == STYLE_ATTRIBUTE) {
        const auto* s = static_cast<const zcStyleAttribute*>(style);
        if (!s->pAttribute)
            return {};
        return Esc(s->pElement ? s->pElement->GetName() : L"") + "::" + Esc(s->pAttribute->GetName());
    }
    return {};
}

std::wstring LineBreaks(std::wstring text)
{
    // The two characters %n become a real line break before Layout turns the text into HTML, so
    // a%nb shows on two lines.
    zStrReplaceW(text, L"%n", L"\n");
    return text;
}

}  // namespace

// Lists the entities found in the document with their counts, then those the DTD defines but the
// census lacks, with count 0. Without a document root the census stays empty and the DTD's
// entities all fall into the second group.
void zStatsAppendEntities(std::string& page, zcDocument* doc)
{
    zsEntityCensus census;
    if (doc && doc->GetDocumentRoot())
        zFindEntities(doc->GetDocumentRoot(), census);
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    page += kPlainTable;
    for (const auto& [name, count] : census) {
        const zcEntity* entity = dtd ? dtd->GetEntityByName(name.c_str()) : nullptr;
        const char* font = entity ? kKnownEntityFont : kUndefinedEntityFont;
        const std::string value = entity ? Esc(entity->GetValue()) : std::string();
        // The escaped ampersand makes the browser print the reference itself instead of resolving
        // it. An empty value is replaced by a non-breaking space so that the cell has content.
        Row(page, kEntityCell, {{font, "&amp;" + Esc(name) + ";"}, {font, std::to_string(count)},
                                {font, value.empty() ? "&nbsp;" : value}});
    }
    for (unsigned i = 0; dtd && i < dtd->GetNumEntities(); ++i) {
        const zcEntity* entity = dtd->GetEntity(i);
        if (!entity || census.count(entity->GetEntity()))
            continue;
        const std::string value = Esc(entity->GetValue());
        Row(page, kEntityCell, {{kEntityCell, "&amp;" + Esc(entity->GetEntity()) + ";"}, {kEntityCell, "0"},
                                {kEntityCell, value.empty() ? "&nbsp;" : value}});
    }
    page += "</table>";
}

// Writes three tables: scripts in styles, attributes of the Lua script type, and the document
// properties in kLuaKeys. A missing document, DTD or property set leaves a table without rows, but
// its heading and frame are still written.
void zStatsAppendLua(std::string& page, zcDocument* doc)
{
    zcLog::LogStr("STATS_LUA:Styles");
    page += "<b>Lua Script Smart-Styles:</b><br>";
    page += kPlainTable;
    for (unsigned i = 0; doc && i < doc->GetNumStyleSets(); ++i) {
        const zcStyles* set = doc->GetStyleSet(i);
        for (unsigned k = 0; set && k < set->GetNumStyles(); ++k) {
            const zcStyle* style = set->GetStyle(k);
            // A null style yields an empty script and is skipped like a style that has none, so
            // the row below can use style without a test.
            const std::wstring script = style ? style->GetLuaModifier() : std::wstring();
            if (script.empty())
                continue;
            Row(page, kLuaCell, {{kLuaFont, Esc(set->GetName())}, {kLuaFont, StyleTarget(style)},
                                 {kScriptFont, Layout(script)}});
        }
    }
    page += "</table>";
    zcLog::LogStr("STATS_LUA:Attributes");
    page += "<br><b>Lua Script Attributes:</b><br>";
    page += kPlainTable;
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    for (unsigned i = 0; dtd && i < dtd->GetNumElements(); ++i) {
        const zcElement* e = dtd->GetElement(i);
        for (unsigned a = 0; e && a < e->GetNumAttributes(); ++a) {
            const zcAttribute* attr = e->GetAttribute(a);
            if (!attr || attr->GetType() != ATTR_LUASCRIPT)
                continue;
            // Only a fixed default is shown as the script. With another default type the attribute
            // is still listed, and its script cell holds a non-breaking space.
            const std::wstring script =
                attr->GetDefaultType() == ATTRDEF_FIXED && attr->GetDefault() ? LineBreaks(attr->GetDefault()) : L"";
            Row(page, kLuaCell, {{kLuaFont, Esc(std::wstring(e->GetName()) + L"::" + attr->GetName())},
                                 {kLuaFont, Esc(zGetAttrDefaultTypeString(attr->GetDefaultType()))},
                                 {kScriptFont, script.empty() ? std::string("&nbsp;") : Layout(script)}});
        }
    }
    page += "</table>";
    zcLog::LogStr("STATS_LUA:DocProperties");
    page += "<br><b>Lua Scripts in Document Properties:</b><br>";
    page += kPlainTable;
    const zcProperties* properties = doc ? doc->GetProperties() : nullptr;
    for (const wchar_t* key : kLuaKeys) {
        // An absent key gets no row, whereas a key that exists with an empty value gets one with a
        // blank script cell.
        if (!properties || !properties->PropertyExists(kLuaGroup, key))
            continue;
        const std::wstring value = LineBreaks(properties->GetStringS(kLuaGroup, key, L""));
        Row(page, kLuaCell, {{kLuaFont, Esc(kLuaGroup)}, {kLuaFont, Esc(key)},
                             {kScriptFont, value.empty() ? std::string("&nbsp;") : Layout(value)}});
    }
    page += "</table>";
    zcLog::LogStr("STATS_LUA:Done");
}

void zStatsAppendFonts(std::string& page, zcDocument* doc, bool (*fontExists)(const std::wstring& font))
{
    zcLog::Log(L"CStatisticsView::AppendFontStatistics");
    if (!doc)
        return;
    zcLog::LogStr("GetFontInfo");
    std::map<std::wstring, int> counts;
    std::vector<std::pair<zcStyles*, zcStyle*>> missingStyles, fontStyles;
    std::set<std::wstring> missing;
    // This one call fills all that is shown below. It must come before the style lines are
    // written, because each line is coloured by looking up its font in the missing set.
    zGetFontInfo(doc, counts, missingStyles, missing, fontExists, &fontStyles);
    zcLog::LogStr("DisplayFontInfo");
    page += "<h2>" + Esc(zTranslate("GENERIC_FONTS")) + "</h2>";
    page += kFontTable;
    for (const auto& [font, n] : counts)
        page += "<tr><td>" + Esc(font) + "</td><td>" + std::to_string(n) + "</td></tr>";
    page += "</table><div>&nbsp;</div>";
    for (const auto& [set, style] : fontStyles) {
        page += missing.count(style->sFont) ? "<div style=\"color:red\">" : "<div>";
        page += Esc(set->GetName()) + "," + Esc(style->sFont) + "," + StyleTarget(style) + "</div>";
    }
    page += "<h2>Missing Fonts:</h2>";
    for (const std::wstring& font : missing)
        page += "<div>" + Esc(font) + "</div>";
}

// Counts the characters of one field, or of the text when elem and attr are null, then appends a
// heading row and a row per character. The group numbers place this call within a longer run and
// go to statsGAC along with the progress object. Rows are appended even when the count did not
// finish, so a caller that gets false must discard the page.
bool zStatsAppendCharacterRows(std::string& page, zcDocument* doc, int group, int groups, int total,
                               zcElement* elem, zcAttribute* attr, const std::wstring& label,
                               zcProgress* progress)
{
    std::vector<zsStatsValue> list;
    const bool done = statsGAC(doc, group, groups, total, elem, attr, list, progress);
    std::sort(list.begin(), list.end(), zStatsValueBefore);
    // Has to stay ahead of the loop, whose rows take character names from g_UnicodeDB.
    zWaitCharacterData();
    page += "<tr><td>&nbsp;</td><td><b>" + Esc(label) + "</b></td><td>Unicode U+</td></tr>";
    char hex[16];
    for (const zsStatsValue& v : list) {
        // The code point is read from position 0, so the value A prints as x41 and a surrogate
        // pair D83D DE00 as x1F600. An empty value is treated as code point 0 and prints as x0.
        const char32_t cp = v.m_strValue.empty() ? 0 : zUTF16StringCharToUTF32(v.m_strValue, 0);
        std::snprintf(hex, sizeof hex, "x%X", (unsigned)cp);
        page += "<tr><td>" + std::to_string(v.m_nCount) + "</td><td>" + Esc(v.m_strValue) +
                "</td><td align=\"right\">" + hex + "</td><td>" + Esc(g_UnicodeDB.GetCharName(cp)) + "</td></tr>";
    }
    return done;
}

std::string zStatsLuaPage(zcDocument* doc)
{
    std::string page;
    zStatsAppendPlainHeader(page);
    zStatsAppendLua(page, doc);
    return page + "</body></html>";
}

std::string zStatsEntitiesPage(zcDocument* doc)
{
    std::string page;
    zStatsAppendPlainHeader(page);
    zStatsAppendEntities(page, doc);
    return page + "</body></html>";
}

// Without a document zStatsAppendFonts adds nothing, which leaves the header and the command bar.
std::string zStatsFontsPage(zcDocument* doc, const zsStatsBarLook& look, bool (*fontExists)(const std::wstring& font))
{
    std::string page;
    zStatsAppendHeader(page, doc);
    zStatsAppendCommandBar(page, look);
    zStatsAppendFonts(page, doc, fontExists);
    return page + "</body></html>";
}

std::string zStatsMemoryPage(zcDocument* doc, const zsStatsBarLook& look)
{
    std::string page;
    zStatsAppendHeader(page, doc);
    zStatsAppendCommandBar(page, look);
    zsMemStats stats;
    if (doc)
        zcMemStats::GenerateDocumentStatistics(stats, doc->GetDocumentRoot());
    page += "<div><div><strong><div>Document Memory Statistics<br></strong></div><div style=\"font-size:0.9em\">";
    for (const auto& [name, bytes] : stats.mapBytes)
        page += "<div>" + Esc(name) + ": " + zCommafyIntC(bytes) + " bytes</div>";
    page += "</div><div><strong>Document Instance Statistics:</strong></div><div style=\"font-size:0.9em\">";
    for (const auto& [name, count] : stats.mapCount)
        page += "<div>" + Esc(name) + ": " + Esc(std::to_wstring(count)) + "</div>";
    return page + "</div></div></body></html>";
}

namespace
{

const char* const kListStart = "<p style=\"font-family: arial;font-size:1em;\"><table border=0>";

// The element type and attribute a link names; null (after a soft assertion) when either is
// missing.
bool FindField(zcDocument* doc, int elemID, int attrID, zcElement*& elem, zcAttribute*& attr)
{
    zcDTD* dtd = doc->GetDTD();
    elem = dtd ? dtd->GetElementByID((moID)elemID) : nullptr;
    // ZSOFTASSERT is true here when its condition fails, which is why the final return negates it.
    // The callers have already checked that doc is not null.
    if (ZSOFTASSERT(elem, "the statistics link names no element type"))
        return false;
    attr = elem->FindAttributeByID((moID)attrID);
    return !ZSOFTASSERT(attr, "the statistics link names no attribute");
}

// Every attribute of the element types that are not special, in structure order.
std::vector<std::pair<zcElement*, zcAttribute*>> AllFields(zcDocument* doc)
{
    // A pair's position in this list also serves as its group number when the pages report
    // progress.
    std::vector<std::pair<zcElement*, zcAttribute*>> fields;
    zcDTD* dtd = doc->GetDTD();
    for (unsigned k = 0; dtd && k < dtd->GetNumElements(); ++k) {
        zcElement* e = dtd->GetElement(k);
        if (zIsSpecialElement(e->GetID()))
            continue;
        for (unsigned a = 0; a < e->GetNumAttributes(); ++a)
            fields.emplace_back(e, e->GetAttribute(a));
    }
    return fields;
}

std::wstring FieldLabel(const zcElement* e, const zcAttribute* a)
{
    // The label is not escaped here; the code that writes the heading rows passes it through Esc.
    return std::wstring(e->GetName() ? e->GetName() : L"") + L"::" + (a->GetName() ? a->GetName() : L"");
}

void AppendValueRows(std::string& page, const zcAttribute* attr, const std::vector<zsStatsValue>& values)
{
    // For a right-to-left attribute the row is mirrored: the value comes first, right-aligned and
    // with its direction forced, and the count follows.
    const bool rtl = attr->GetFlags() & ATTRFLAG_RTL;
    for (const zsStatsValue& v : values) {
        const std::string cell =
            "<span style=\"background-color:#F6F6F6;border-right:1px dotted #A0A0A0\">" + Esc(v.m_strValue) + "</span>";
        if (rtl)
            page += "<tr><td align=\"right\"><bdo dir=\"RTL\">" + cell + "</bdo></td><td>" + std::to_string(v.m_nCount) + "</td></tr>";
        else
            page += "<tr><td>" + std::to_string(v.m_nCount) + "</td><td>" + cell + "</td></tr>";
    }
}

}  // namespace

// With both IDs 0 the page covers all fields and the text. If either is set, both are looked up as
// a pair, and a pair that names no field gives an empty string. A failed count also drops the rows
// already built.
std::string zStatsCharactersPage(zcDocument* doc, int elemID, int attrID, zcProgress* progress)
{
    if (!doc || !doc->GetDocumentRoot())
        return {};
    std::string page;
    zStatsAppendPlainHeader(page);
    page += kListStart;
    // The descendants do not include the root, so it is added: 99 descendants make a total of 100.
    const int nodes = doc->GetDocumentRoot()->GetNumDescendants() + 1;
    if (elemID != 0 || attrID != 0) {
        zcElement* elem = nullptr;
        zcAttribute* attr = nullptr;
        if (!FindField(doc, elemID, attrID, elem, attr))
            return {};
        if (!zStatsAppendCharacterRows(page, doc, 0, 1, nodes, elem, attr, FieldLabel(elem, attr), progress))
            return {};
    } else {
        const auto fields = AllFields(doc);
        const int texts = doc->GetDocumentRoot()->GetNumDescendantsOfClassType(NODE_TEXTNODE);
        if (fields.empty() && texts == 0)
            return {};
        // The text is one more group after the fields. With 12 fields there are 13 groups, the
        // fields taking 0 to 11 and the text 12; with no fields the text is group 0 of 1.
        const int groups = (int)fields.size() + 1;
        for (size_t i = 0; i < fields.size(); ++i)
            if (!zStatsAppendCharacterRows(page, doc, (int)i, groups, nodes, fields[i].first, fields[i].second,
                                           FieldLabel(fields[i].first, fields[i].second), progress))
                return {};
        if (!zStatsAppendCharacterRows(page, doc, groups - 1, groups, nodes, nullptr, nullptr, L"text", progress))
            return {};
    }
    return page + "</table></body></html>";
}

// Chooses its fields by the IDs as the characters page does, but covers attributes only, so a
// document without fields gives no page even if it has text.
std::string zStatsValuesPage(zcDocument* doc, int elemID, int attrID, zcProgress* progress)
{
    if (!doc || !doc->GetDocumentRoot())
        return {};
    std::string page;
    zStatsAppendPlainHeader(page);
    page += kListStart;
    zcNode* root = doc->GetDocumentRoot();
    std::vector<std::pair<zcElement*, zcAttribute*>> fields;
    const bool one = elemID != 0 || attrID != 0;
    if (one) {
        zcElement* elem = nullptr;
        zcAttribute* attr = nullptr;
        if (!FindField(doc, elemID, attrID, elem, attr))
            return {};
        fields.emplace_back(elem, attr);
    } else {
        fields = AllFields(doc);
        if (fields.empty())
            return {};
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        auto [elem, attr] = fields[i];
        const int instances = root->GetNumDescendantsOfElementType(elem->GetID());
        std::vector<zsStatsValue> values;
        // An element type without instances is not counted, and that is no failure: its value list
        // stays empty and the loop goes on. A false result from statsGAV drops the whole page,
        // including fields already written.
        if (instances > 0 && !statsGAV(doc, (int)i, (int)fields.size(), instances, elem, attr, values, progress))
            return {};
        std::sort(values.begin(), values.end(), zStatsValueBefore);
        // Headings separate the fields on the page for all of them; a page for a single field has
        // just the value rows.
        if (!one)
            page += "<tr><td>&nbsp;</td><td><b>" + Esc(FieldLabel(elem, attr)) + "</b></td></tr>";
        AppendValueRows(page, attr, values);
    }
    return page + "</table></body></html>";
}
