/*
 * Turns the child/parent census into one HTML table and wraps it in a page. zStatsChildParentPage
 * writes the header and command bar, has zDoStatsCountChildParent fill the counts, and passes them
 * on with the document's section count. The table code walks the nested map by child type, parent
 * type and column, with one heading row per child and one row per parent below it. Cells are
 * written half open, so each is closed by the next one or by the end of its row.
 */
#include "editor/statistics/statschildparent.h"

#include "Shared/localisation/translate.h"
#include "editor/statistics/statspages.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace
{

// Each of these starts with a space because Cell pastes it directly behind the tag name.
const char* const kCell = " style=\"font-size:1.1em;\"";
const char* const kRightCell = " style=\"font-size:1.1em;\" align=\"right\"";
const char* const kHeadingFont = " style=\"font-size:1.2em;\"";
const char* const kPlainFont = " style=\"font-size:1.1em;\"";
const char* const kGreenFont = " color=\"#00B000\" style=\"font-size:1.1em;color:green\"";

std::string Esc(const std::wstring& text) { return zToUTF8(zEscapeHTMLChars(text)); }
std::string Name(const zcNodeTypeDescriptor& d) { return Esc(zNodeTypeDescriptorAsString(d.GetClass(), d.GetElement())); }

// Leaves its font and td open: a following call with first false closes them, and the caller
// closes the last cell of a row. The text goes in as it is, so it has to be finished HTML.
std::string Cell(bool first, const char* cell, const char* font, const std::string& text)
{
    return std::string(first ? "<tr><td" : "</font></td><td") + cell + "><font" + font + ">" + text;
}

// The structure's verdict on the relation: "#" for a parent that holds text, then the child's
// relation symbol or the red error mark.
std::string DTDMark(const zcNodeTypeDescriptor& parent, const zcNodeTypeDescriptor& child)
{
    std::string mark = "&nbsp;";
    zcElement* p = parent.GetElement();
    // Without an element for the parent there is no structure to ask, so the mark stays blank.
    if (!p)
        return mark;
    if (p->AllowsPCDATA())
        mark += "#";
    mark += "&nbsp;";
    if (zcElement* c = child.GetElement()) {
        zcChildRelation relation;
        // The lookup fills relation, so it is read just in the branch where the lookup succeeded.
        mark += p->GetChildByID(c->GetID(), relation) ? zToUTF8(zChildRelationSymbol(relation.eConstraint))
                                                      : "<span style=\"color:red\">(err_dtd)</span>";
    } else if (child.GetClass() == NODE_TEXTNODE && !p->AllowsPCDATA()) {
        mark += "<span style=\"color:red\">(err_text#)</span>";
    }
    return mark;
}

}  // namespace

void zStatsAppendChildParentTable(std::string& page, const zsChildParentCounts& counts, int sections)
{
    const std::string filter = Esc(zTranslate("STATISTICS_FILTER"));
    const bool perSection = sections >= 2;
    // The column key of the dictionary total: with 3 sections, keys 0 to 2 are the sections and 3
    // is the total; with one section or none it is key 1.
    const int total = sections >= 2 ? sections : 1;
    page += "<table border=1 cellspacing=0 cellpadding=2>";
    for (const auto& childEntry : counts) {
        // Named references, not structured bindings: lambdas below capture them.
        const auto& child = childEntry.first;
        const auto& parents = childEntry.second;
        page += Cell(true, kCell, kHeadingFont, "<b>" + Name(child) + "</b>");
        // Pads the heading to the width of the data rows: the mark, a count and a link per
        // section, then the total and its link. 3 sections give 1 + 6 + 2 = 9 blanks, so 10 cells
        // with the name.
        const int blanks = 1 + (perSection ? 2 * sections : 0) + 2;
        for (int i = 0; i < blanks; ++i)
            page += Cell(false, kCell, kHeadingFont, "&nbsp;");
        page += "</font></td></tr>";
        for (const auto& parentEntry : parents) {
            const auto& parent = parentEntry.first;
            const auto& columns = parentEntry.second;
            // A column the census has no entry for reads 0.
            auto count = [&](int column) {
                auto it = columns.find(column);
                return it == columns.end() ? 0 : it->second;
            };
            // Returns an empty string when there is nothing to link to; the code below then writes
            // a non-breaking space in its place.
            auto link = [&](int column, int n) -> std::string {
                zcElement* p = parent.GetElement();
                zcElement* c = child.GetElement();
                if (n <= 0 || !p || !c || zIsSpecialElement(p->GetID()) || zIsSpecialElement(c->GetID()))
                    return {};
                return "<a href=\"zedra://FILTER_CHILD_SECTION:" + std::to_string(column) + "," +
                       std::to_string(p->GetID()) + "," + std::to_string(c->GetID()) + "/\">" + filter + "</a>";
            };
            const int all = count(total);
            const char* rowFont = all > 0 ? kGreenFont : kPlainFont;
            page += Cell(true, kCell, rowFont, "&nbsp;&nbsp;&nbsp;&nbsp;" + Name(parent) + "&nbsp;-&gt;&nbsp;" + Name(child));
            page += Cell(false, kCell, rowFont, DTDMark(parent, child));
            for (int s = 0; perSection && s < sections; ++s) {
                const int n = count(s);
                // A section's cells are coloured by that section's count, whereas name, mark and
                // total follow the total.
                const char* font = n > 0 ? kGreenFont : kPlainFont;
                const std::string a = link(s, n);
                page += Cell(false, kRightCell, font, std::to_string(n));
                page += Cell(false, kCell, font, (a.empty() ? "&nbsp;" : a) + "&nbsp;&nbsp;&nbsp;&nbsp;");
            }
            const std::string a = link(sections, all);
            page += Cell(false, kCell, rowFont, std::to_string(all));
            page += Cell(false, kCell, rowFont, a.empty() ? std::string("&nbsp;") : a + "&nbsp;&nbsp;&nbsp;");
            page += "</font></td></tr>";
        }
    }
    page += "</table>";
}

std::string zStatsChildParentPage(zcDocument* doc, const zsStatsBarLook& look)
{
    zcLog::Log(L"CStatisticsView::DoStatsChildParent");
    std::string page;
    zStatsAppendHeader(page, doc);
    zStatsAppendCommandBar(page, look);
    // Without a document the page still gets its header, bar and closing tags.
    if (doc) {
        zsChildParentCounts counts;
        zDoStatsCountChildParent(doc, counts);
        zcDebugInfo scope("DoStatsChildParent_Display");
        zStatsAppendChildParentTable(page, counts, doc->GetNumSections());
    }
    return page + "</body></html>";
}
