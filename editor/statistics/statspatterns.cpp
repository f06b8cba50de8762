/*
 * Writes two HTML tables about one element type, with one row per counted pattern holding its
 * names, its count and a filter link. Both writers walk the counts in map order and build two
 * strings side by side from the same member IDs: coloured names to read and a comma list for the
 * link. Names are looked up again from the element or the DTD, so an ID that resolves to nothing
 * loses its name but keeps its place in the link. The caller gathers the counts first and owns the
 * page string.
 */
#include "editor/statistics/statspatterns.h"

#include "Shared/editing/stylelookup.h"
#include "Shared/localisation/translate.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace
{
// Both style strings are pasted straight after a tag name, so the leading space has to stay.
const char* const kRowStyle = " style=\"font-size:1em\"";
const char* const kHeadingStyle = " style=\"font-size:1em;border-bottom:1px dotted grey\"";

// A null name gives an empty string, which lets callers pass on the name of an ID that was not
// found.
std::string Esc(const wchar_t* text) { return text ? zToUTF8(zEscapeHTMLChars(text)) : std::string(); }

// The name in the colour the style set gives the element (attribute -1) or attribute; plain
// without a current style set.
std::string Coloured(zcDocument* doc, int elemID, int attrID, const wchar_t* name)
{
    const std::string colour = GetStyleColour(doc ? doc->GetCurrentStyles() : nullptr, elemID, attrID, "909090", true);
    return colour.empty() ? Esc(name) : "<span style=\"color:#" + colour + "\">" + Esc(name) + "</span>";
}

std::string Cell(const std::string& content) { return std::string("<td") + kRowStyle + ">" + content + "</td>"; }
}  // namespace

void statsOAPC(std::string& page, zcDocument* doc, zcElement* elem, const zPatternCounts& counts)
{
    if (!elem)
        return;
    const std::string filter = zToUTF8(zEscapeHTMLChars(zTranslate("STATISTICS_FILTER")));
    const std::string eid = std::to_string(elem->GetID());
    page += "<table style=\"border:1px solid grey\">";
    page += std::string("<tr><td") + kHeadingStyle + "><b>" + Esc(elem->GetName()) +
            "::*</b> (Occurring Attribute Patterns)</td><td" + kHeadingStyle + ">&nbsp;</td><td" + kHeadingStyle +
            ">&nbsp;</td></tr>";
    for (const auto& [pattern, count] : counts) {
        std::string names, ids;
        for (moID id : pattern) {
            const zcAttribute* attr = elem->FindAttributeByID(id);
            names += (names.empty() ? "" : ",") +
                     Coloured(doc, (int)elem->GetID(), (int)id, attr ? attr->GetName() : nullptr);
            // Each ID brings its own comma because the element ID stands first in the link:
            // element 12 with attributes 3 and 5 gives 12,3,5/ and an empty pattern gives 12/.
            ids += "," + std::to_string(id);
        }
        page += std::string("<tr>") + Cell(names) + Cell(std::to_string(count)) +
                Cell("<a href=\"zedra://FILTER_ATTRIBUTE_PATTERN:" + eid + ids + "/\">" + filter + "</a>") + "</tr>";
    }
    page += "</table>";
}

void statsOCPC(std::string& page, zcDocument* doc, zcElement* elem, const zPatternCounts& counts, bool withText)
{
    if (!elem)
        return;
    const std::string filter = zToUTF8(zEscapeHTMLChars(zTranslate("STATISTICS_FILTER")));
    const std::string text = zToUTF8(zEscapeHTMLChars(zTranslate("TEXTNODE")));
    const std::string eid = std::to_string(elem->GetID());
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    page += "<table style=\"border:1px solid blue\">";
    page += std::string("<tr><td") + kHeadingStyle + " colspan=3><b>" + Esc(elem->GetName()) +
            "-&gt;*</b> (Attribute and Element Child Patterns [order important])" +
            (withText ? " (Including [" + text + "])" : "") + "</td></tr>";
    for (const auto& [pattern, count] : counts) {
        std::string names, ids;
        for (moID id : pattern) {
            // ID 0 is a text child and is not looked up in the DTD. It gets the translated label
            // without a colour but still goes into the link, so the pattern 4, 0, 4 under element
            // 7 gives 7,4,0,4/.
            const zcElement* child = id && dtd ? dtd->GetElementByID(id) : nullptr;
            names += (names.empty() ? "" : ",") +
                     (id == 0 ? text : Coloured(doc, (int)id, -1, child ? child->GetName() : nullptr));
            ids += "," + std::to_string(id);
        }
        page += std::string("<tr><td") + kRowStyle + " align=right>" + std::to_string(count) + "</td>" +
                Cell("<a href=\"zedra://FILTER_CHILD_PATTERN_MULTI:" + eid + ids + "/\">" + filter + "</a>") +
                Cell(names) + "</tr>";
    }
    page += "</table>";
}
