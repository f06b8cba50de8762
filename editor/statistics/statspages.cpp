#include "editor/statistics/statspages.h"

#include <algorithm>
#include <numeric>

#include "Shared/editing/stylelookup.h"
#include "Shared/localisation/translate.h"
#include "editor/statistics/statscensus.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/docinfo.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

namespace
{

// ---- fixed texts of the main table
const char* const kMainTable =
    "<table border=0 cellspacing=0 cellpadding=1 style=\"padding-right:1px;border:1px solid navy;\">\r\n";
// The cell and font constants hold bare attributes with a leading space, because zcRows pastes
// them directly behind the td and font tag names. Without the space the attribute would run into
// the tag name.
const char* const kHeaderCell =
    " style=\"border-top:1px solid gray; border-bottom:1px solid gray;font-weight:bold;font-size:1.1em\"";
const char* const kDottedCell = " style=\"border-bottom:1px dotted #808080\"";
const char* const kPlainFont = " size=\"-1\" style=\"font-size:1em\"";
const char* const kErrorFont = " size=\"-1\" color=\"#FF0000\" style=\"font-size:1em;color:red\"";
const char* const kErrorTypeFont = " size=\"-1\" style=\"font-size:0.9em;color:red\"";
const char* const kTotalsFont = " style=\"font-size:1.2em;font-weight:bold\"";
// Unlike the attribute constants above, the two indents are finished font elements and go into a
// cell as content.
const char* const kIndent5 = "<font size=\"1\" style=\"font-size:1em\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</font>";
const char* const kIndent10 =
    "<font size=\"1\" style=\"font-size:1em\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</font>";

// ---- fixed texts of the closing sections
const char* const kSectionTable =
    "<table border=0 cellspacing=0 cellpadding=1 style=\"padding-right:1px;border:1px solid #808080\">\r\n";
const char* const kListTitleCell = " style=\"font-size:1em;border-bottom:1px solid #808080;font-weight:bold\"";
const char* const kListTitleFont = " style=\"font-size:1em;\"";
const char* const kListItemCell = " style=\"font-size:0.9em;border-bottom:1px solid #808080;\"";
const char* const kListItemFont = " style=\"font-size:0.9em;\"";
const char* const kCountTitleCell = " style=\"font-size:1.1em;border-bottom:1px solid #808080;font-weight:bold\"";
const char* const kElementHeadCell =
    " style=\"font-size:1.1em;border-top:1px solid #505050;border-bottom:1px dotted #505050;padding-top:10px\"";
const char* const kElementHeadFont = " size=\"-1\" style=\"font-size:1.1em\"";
const char* const kBodyCell = " style=\"font-size:1em;border-bottom:1px dotted #808080\"";
const char* const kBodyFont = " size=\"-1\" style=\"font-size:1em\"";
const char* const kDistributionCell = " style=\"font-size:0.9em;border-bottom:1px dotted #808080\"";
const char* const kDistributionFont = " size=\"-1\" style=\"font-size:0.9em\"";
const char* const kSmallFont = " size=\"-1\"";
// Set before a parent and child pair that the structure does not allow, and before a child count
// outside the bounds of its relation.
const char* const kRedMark = "<span style=\"color:red\">(!)</span>";
const char* const kLessOrEqual = "\xE2\x89\xA4";     // U+2264
const char* const kGreaterOrEqual = "\xE2\x89\xA5";  // U+2265

// Escapes while the text is still wide and converts to UTF-8 afterwards, so the result can be
// pasted into the page as it stands. Passing that result through Esc again would show the entities
// as text.
std::string Esc(const std::wstring& text) { return zToUTF8(zEscapeHTMLChars(text)); }
// Building a std::wstring from a null pointer is undefined, so a missing name becomes an empty
// string here.
std::string Esc(const wchar_t* text) { return text ? Esc(std::wstring(text)) : std::string(); }
std::string Label(const char* key) { return Esc(zTranslate(key)); }
std::string Num(long n) { return std::to_string(n); }
std::string Name(const zcElement* e) { return e ? Esc(e->GetName()) : std::string(); }
// Returns raw wide text for titles and format strings, so the caller still has to escape it,
// whereas Name above is already escaped. A null element and a null name both give an empty string.
std::wstring WName(const zcElement* e) { return e && e->GetName() ? e->GetName() : L""; }

// The style colour of an element (attribute -1) or attribute with inheritance; "909090" when
// the document's style set gives none.
std::string StyleColour(zcDocument* doc, int elemID, int attrID)
{
    std::string colour = GetStyleColour(doc ? doc->GetCurrentStyles() : nullptr, elemID, attrID, "909090", true);
    // The colour is later pasted behind a "#" inside an attribute without escaping, so anything
    // that is not a valid colour string is replaced by the grey default.
    return IsValidColourString(colour) ? colour : "909090";
}

// Expects the bare hex digits, since the "#" is added here.
std::string ColourFont(const std::string& colour) { return " size=\"-1\" color=\"#" + colour + "\""; }

// The value of a histogram key, 0 when absent.
int At(const zcLSMap& map, int key) { return std::max(0, map.Get(key)); }
// For std::map-like counts. It uses find because the map is const and a lookup must not add a key.
// A stored value is returned as it is, while the zcLSMap overload above raises negative results to
// 0.
template <class Map>
int At(const Map& map, int key)
{
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

// Drives both the "#" mark behind an element name and, in the main table, the footnote that
// explains it.
bool HasPCDataMark(zcElement* e) { return e && (e->AllowsPCDATA() || e->FindAttributePCData() != nullptr); }

// Rows written with the current cell and font attributes.
class zcRows
{
public:
    // Keeps a reference, not a copy: callers mix calls on this object with direct appends to the
    // same string, and the markup is right only if both go to one page. The string must outlive
    // this object.
    explicit zcRows(std::string& page) : m_Page(page) {}
    // Takes effect from the next Start or Break. A cell that is already open keeps the attributes
    // it was opened with.
    void Set(const std::string& cell, const std::string& font)
    {
        m_sCell = cell;
        m_sFont = font;
    }
    void SetFont(const std::string& font) { m_sFont = font; }
    // Leaves the first cell and its font element open, so whatever is appended to the page next
    // becomes the content. A row is Start, content, any number of Break and content, then End or
    // Trailing.
    void Start() { m_Page += "<tr><td" + m_sCell + "><font" + m_sFont + ">"; }
    void Break() { m_Page += "</font></td><td" + m_sCell + "><font" + m_sFont + ">"; }
    void End() { m_Page += "</font></td></tr>"; }
    // Closes the row with one more cell holding only a space. It fills the last column, where
    // element and attribute rows carry their detail links, so that the rows keep the same number
    // of cells.
    void Trailing()
    {
        Break();
        m_Page += "&nbsp;";
        End();
    }
    // Gives the page to helpers that receive only the rows object, so that they can write cell
    // content.
    std::string& operator*() { return m_Page; }

private:
    std::string& m_Page;
    std::string m_sCell, m_sFont;
};

// Keeps a cell without a link from being empty.
std::string LinkCell(const std::string& link) { return link.empty() ? "&nbsp;" : link; }

std::string Title(const std::wstring& text) { return " title=\"" + Esc(text) + "\""; }

// The children of a record must run parallel to m_vElements: m_vChildren[k] holds the counts for
// the type at position k. Callers index by position and therefore skip a record for which this
// returns false. The negation shows that ZSOFTASSERT is read as true when its condition fails.
bool ChildInvariant(const CStatisticsView& view, const zsStatsElement& rec)
{
    return !ZSOFTASSERT(rec.m_vChildren.size() == view.m_vElements.size(),
                        "m_aElementStats[i].aChild.size()==m_aElementStats.size()");
}

// The five comparison links of a count: exactly, less, at most, at least, more; the "less"
// links only above 0 and the "more" links only when a larger count follows.
std::string CountLinks(const std::string& target, int n, bool last, const std::string& filter,
                       const std::wstring titles[5])
{
    // The target must end with a comma, because the count and the comparison code follow it
    // directly. With target "12,0,", a count of 3 and code -2 the command is
    // FILTER_CHILD_NUM:12,0,3,-2/. The codes are 0 for exactly, -2 for less, -1 for at most, 1 for
    // at least and 2 for more, while the title index simply runs from 0 to 4.
    auto link = [&](int code, const std::string& text, int title) {
        return "<a href=\"zedra://FILTER_CHILD_NUM:" + target + Num(n) + "," + Num(code) + "/\"" +
               Title(titles[title]) + ">" + text + "</a>";
    };
    std::string out = link(0, filter + "(=)", 0);
    // No count lies below 0, so for 0 "less" would find nothing and "at most" would repeat
    // "exactly".
    if (n > 0)
        out += "&nbsp;" + link(-2, "&lt;", 1) + "&nbsp;" + link(-1, kLessOrEqual, 2);
    // For the last count of the list "more" would find nothing and "at least" would repeat
    // "exactly".
    if (!last)
        out += "&nbsp;" + link(1, kGreaterOrEqual, 3) + "&nbsp;" + link(2, "&gt;", 4);
    return out;
}

// Writes the three census breakdowns for a references element: by reference type, by number of
// references and by number of reference senses. The rows need as many cells as the rest of the
// main table, so with multi set a breakdown without a total still writes a blank cell.
void AppendReferenceRows(zcRows& rows, const CStatisticsView& view, bool multi, const std::string& filter)
{
    const zsStatsCensus& census = view.m_Census;
    zcDTD* dtd = view.m_pDoc ? view.m_pDoc->GetDTD() : nullptr;
    // The rows follow the keys of m_RefTypes, and m_RefTypesAll is only looked up for the total,
    // giving 0 when it lacks the key. Type 0, a type the structure does not know and a missing
    // structure are all shown with the name "-".
    for (const auto& [t, c] : census.m_RefTypes) {
        zcRefType* type = t != 0 && dtd ? dtd->GetCrossRefTypeByID((unsigned)t) : nullptr;
        const std::string name = type ? Esc(type->GetName()) : "-";
        const std::string link = c ? "<a href=\"zedra://FILTER_REFTYPE/" + Num(t) + "\">" + filter + "</a>" : "";
        rows.Start();
        *rows += std::string(kIndent5) + "reftype=" + name + " (id=" + Num(t) + ")";
        rows.Break();
        *rows += LinkCell(link);
        rows.Break();
        *rows += Num(c);
        if (multi) {
            rows.Break();
            *rows += Num(At(census.m_RefTypesAll, t));
        }
        rows.Trailing();
    }
    for (const auto& [n, c] : census.m_NumRefEntries) {
        // A structured binding cannot be captured by its plain name in C++17, hence the init
        // capture that copies n.
        auto link = [n = n](int code, const std::string& text) {
            return "<a href=\"zedra://FILTER_NUMREFSCOUNT/" + Num(code) + "," + Num(n) + "\">" + text + "</a>";
        };
        std::string links;
        // The two "less" links are dropped for 0 as in CountLinks, but the two "more" links are
        // written for the last count as well.
        if (n != 0)
            links += link(-2, "(&lt;)") + link(-1, "(&lt;=)");
        links += link(0, filter + "(=)") + link(1, "(&gt;=)") + link(2, "(&gt;)");
        rows.Start();
        *rows += std::string(kIndent5) + "numrefs=" + Num(n);
        rows.Break();
        *rows += links;
        rows.Break();
        *rows += Num(c);
        if (multi) {
            rows.Break();
            *rows += "&nbsp;";
        }
        rows.Trailing();
    }
    for (const auto& [n, c] : census.m_NumRefSenses) {
        rows.Start();
        *rows += std::string(kIndent5) + "numrefsenses=" + Num(n);
        rows.Break();
        *rows += "&nbsp;";
        rows.Break();
        *rows += Num(c);
        if (multi) {
            rows.Break();
            *rows += "&nbsp;";
        }
        rows.Trailing();
    }
}

// The member initialisers look up and escape the translated texts when the object is built, so one
// object made per page spares the lookup in every row. "Values" and "Chars" are fixed texts and
// are not translated.
struct zsMainLabels
{
    std::string filter = Label("STATISTICS_FILTER");
    std::string count = Label("STATISTICS_COUNT");
    std::string total = Label("STATISTICS_TOTAL");
    std::string values = "Values";
    std::string chars = "Chars";
};

// Writes one row per attribute of the record's element and, for list attributes in use, the
// breakdown by list item. The element must not be null, since it is used without a check. The cell
// and font of the rows object are changed and not restored, so the caller sets them again for its
// next row.
void AppendAttributeRows(zcRows& rows, const CStatisticsView& view, const zsStatsElement& rec, bool multi,
                         const zsMainLabels& labels)
{
    zcElement* e = rec.m_pElement;
    zcStyles* styles = view.m_pDoc ? view.m_pDoc->GetCurrentStyles() : nullptr;
    // Takes the smaller of the two sizes because the index goes into both the record and the
    // element. With 5 counted and 4 declared attributes, 4 rows are written.
    const unsigned numAttrs = std::min<unsigned>((unsigned)rec.m_vAttributes.size(), e->GetNumAttributes());
    for (unsigned i = 0; i < numAttrs; ++i) {
        zcAttribute* x = e->GetAttribute(i);
        const zsStatsAttribute& ar = rec.m_vAttributes[i];
        const int a = ar.m_nCount, b = ar.m_nCountAll;
        // The style attribute is replaced as a whole when there is a background colour, so the
        // dotted border has to be repeated in it. Only a colour of exactly 6 characters is taken,
        // as it is pasted behind a "#".
        std::string cell = kDottedCell;
        if (const zcStyle* style = styles ? styles->FindAttributeStyle(e, x) : nullptr)
            if (style->GetColourB().size() == 6)
                cell = " style=\"border-bottom:1px dotted #808080;background-color:#" + Esc(style->GetColourB()) + "\"";
        const std::string colour = StyleColour(view.m_pDoc, (int)e->GetID(), (int)x->GetID());
        rows.Set(cell, " size=\"-1\" color=\"#" + colour + "\" style=\"font-size:0.9em\"");
        // A count of 0 is set in italics, here for the attribute's own count. The total column
        // decides on its own value, so an attribute unused here may have an upright total beside
        // an italic 0.
        const std::string i0 = a == 0 ? "<i>" : "", i1 = a == 0 ? "</i>" : "";
        const std::wstring xname = x->GetName() ? x->GetName() : L"";
        // The element ID and the attribute ID together name the attribute in the links, and the
        // list item links below append a further number to this pair.
        const std::string ids = Num(e->GetID()) + "," + Num(x->GetID());
        const std::string link =
            "<a href=\"zedra://FILTER_ATTRIBUTE:" + ids + "/\"" +
            Title(zStrFormat(L"Show instances of the element '%ls' where the attribute '%ls' contains a value",
                             WName(e).c_str(), xname.c_str())) +
            ">" + labels.filter + "</a>";
        const std::string extra =
            "<span style=\"font-size:0.8em\">(<a href=\"zedra://SHOW_VALUES:" + ids + "/\"" +
            Title(zStrFormat(L"Show all occurring values of attribute '%ls::%ls'", WName(e).c_str(), xname.c_str())) +
            ">" + labels.values + "</a>|<a href=\"zedra://SHOW_CHARACTERS:" + ids + "/\">" + labels.chars +
            "</a>)</span>";
        rows.Start();
        *rows += std::string(kIndent5) + i0 + Esc(xname) + ": " + i1;
        rows.Break();
        *rows += link;
        rows.Break();
        *rows += i0 + Num(a) + i1;
        if (multi) {
            rows.Break();
            *rows += b ? Num(b) : "<i>0</i>";
        }
        rows.Break();
        *rows += extra;
        rows.End();

        zcAttrList* list = x->GetList();
        const int type = (int)x->GetType();
        // The breakdown is written only for the three list types and only when the own count is
        // above 0. An attribute that occurs just in the total gets its single row and nothing
        // more.
        if (a <= 0 || !list || (type != ATTR_LIST && type != ATTR_LISTN && type != ATTR_LISTNS))
            continue;
        rows.SetFont(" style=\"font-size:0.8em\" color=\"#" + colour + "\"");
        // The item counts are split into an own and an other part that have to be added for the
        // total, whereas m_nCountAll above is printed as it is. With 3 in own and 4 in other, the
        // row shows 3 and 7.
        const zcLSMap& own = ar.m_ListItems;
        const zcLSMap& other = ar.m_ListItemsOther;
        // Key 0 gets a row of its own with a dash for a label, and only if it was counted at all.
        // The listed items below get their rows even when both counts are 0.
        if (own.Get(0) > 0 || other.Get(0) > 0) {
            const bool it = At(own, 0) < 1;
            rows.Start();
            *rows += std::string(kIndent10) + (it ? "<i>" : "") + "- " + (it ? "</i>" : "");
            rows.Break();
            *rows += "&nbsp;";
            rows.Break();
            *rows += (it ? "<i>" : "") + Num(At(own, 0)) + (it ? "</i>" : "");
            if (multi) {
                rows.Break();
                *rows += Num(At(own, 0) + At(other, 0));
            }
            rows.Trailing();
        }
        for (unsigned k = 0; k < list->GetNumItems(); ++k) {
            const int id = list->GetItemID(k);
            const int o = At(own, id), t = At(other, id);
            const bool it = o < 1;
            // The link appears when either part has a count, so an item with an own count of 0,
            // set in italics, can still carry one.
            const std::string itemLink = o || t ? "<a href=\"zedra://FILTER_LIST_ITEM:" + ids + "," + Num(id) + "/\">" +
                                                      labels.filter + "</a>"
                                                : "";
            rows.Start();
            *rows += std::string(kIndent10) + (it ? "<i>" : "") + "&bull; " + Esc(list->GetItemText(k)) + " " +
                     (it ? "</i>" : "");
            rows.Break();
            *rows += LinkCell(itemLink);
            rows.Break();
            *rows += (it ? "<i>" : "") + Num(o) + (it ? "</i>" : "");
            if (multi) {
                rows.Break();
                *rows += Num(o + t);
            }
            rows.Trailing();
        }
        // These rows tell how often each number of selected items occurs: the key goes into the
        // brackets and into the link, the value into the count column. There is no total for them,
        // so that cell stays blank.
        for (const auto& [k, c] : ar.m_NumSelected) {
            rows.Start();
            *rows += std::string(kIndent10) + labels.count + "[" + Num(k) + "]";
            rows.Break();
            *rows += "<a href=\"zedra://FILTER_NUM_LIST_ITEMS_COUNT:" + ids + "," + Num(k) + "/\">" + labels.filter +
                     "</a>";
            rows.Break();
            *rows += Num(c);
            if (multi) {
                rows.Break();
                *rows += "&nbsp;";
            }
            rows.Trailing();
        }
    }
}

}  // namespace

// Gives the occurrence sign of a child relation as it is known from DTD content models, with an
// explicit "1" for exactly one. An unknown constraint gives an empty string, so the page then
// shows no sign.
std::wstring zChildRelationSymbol(int constraint)
{
    switch (constraint) {
        case CHILD_ONE: return L"1";
        case CHILD_ZEROORMORE: return L"*";
        case CHILD_ONEORMORE: return L"+";
        case CHILD_ZEROORONE: return L"?";
        default: return L"";
    }
}

// Returns the element's style colour, or mid grey when that colour would hardly stand out from the
// page background because both are very dark or both very light. If either colour is empty or
// cannot be parsed, the style colour is kept.
std::string zStatsElementColour(zcDocument* doc, int elemID)
{
    zcStyles* styles = doc ? doc->GetCurrentStyles() : nullptr;
    std::string colour = StyleColour(doc, elemID, -1);
    const std::string background = zGetColourB(styles);
    zcRGB f, b;
    if (!colour.empty() && !background.empty() && HexToColour(colour, f) && HexToColour(background, b)) {
        // The test must hold for red, green and blue together. Text 101010 on 000000 has channels
        // of 16 and 0, all below 32, and becomes 808080. Yellow FFFF00 on white is kept, because
        // its blue channel of 0 is not above 222.
        auto all = [](const zcRGB& c, auto test) { return test(c.r) && test(c.g) && test(c.b); };
        auto dark = [](uint8_t v) { return v < 32; };
        auto light = [](uint8_t v) { return v > 222; };
        if ((all(f, dark) && all(b, dark)) || (all(f, light) && all(b, light)))
            colour = "808080";
    }
    return colour;
}

// Returns positions rather than records, because the callers need the position to index
// m_vElements and the parallel m_vChildren. The view itself stays in structure order.
std::vector<size_t> zStatsDisplayOrder(const CStatisticsView& view)
{
    std::vector<size_t> order(view.m_vElements.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Only the value 1 sorts; with any other value the positions stay in structure order. The sort
    // compares the total counts, largest first, and is stable, so equal counts keep structure
    // order: totals of 5, 9 and 5 give the positions 1, 0, 2.
    if (view.m_bSortByCount == 1)
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return view.m_vElements[a].m_nCountAll > view.m_vElements[b].m_nCountAll;
        });
    return order;
}

// Writes the command bar, the main table and, on the extended page, the closing sections. A row of
// the main table has four cells, or five when several sections are shown and a total column is
// added behind the count. A new kind of row has to follow the same pattern or its columns shift.
void zStatsAppendMain(std::string& page, const CStatisticsView& view, const zsStatsPageOptions& options)
{
    zcDebugInfo scope("StatsViewAppendMain");
    const bool multi = options.bMultiSection, extended = options.bExtended;
    zStatsAppendCommandBar(page, options.look);
    // The elem anchor is written a few lines below, the other three by the functions called at the
    // end. Renaming an anchor there breaks these links.
    if (extended)
        page += "<br>[ <a class=\"zCmdSub\" href=\"#elem\">ELEMENTS</a> | <a class=\"zCmdSub\" href=\"#list\">LISTS</a> | "
                "<a class=\"zCmdSub\" href=\"#pare\">PARENT-&gt;CHILD</a> (<a class=\"zCmdSub\" "
                "href=\"#pach\">Overview</a>) ]";
    page += "<div><a href=\"zedra://STATS_SAVE/\">SAVE</a></div><a name=\"elem\"></a>";
    page += kMainTable;

    zsMainLabels labels;
    const std::string details = "Details", sibling = "Sibling Patterns", childValues = "Child Values";
    zcDTD* dtd = view.m_pDoc ? view.m_pDoc->GetDTD() : nullptr;
    const zsStatsCensus& census = view.m_Census;
    zcRows rows(page);

    rows.Set(kHeaderCell, "");
    rows.Start();
    page += "<b>" + Label("STATISTICS_ELEMENT") + " [" + Num(zStatsCountElements(dtd, false)) + "/" +
            Num(zStatsCountElements(dtd, true)) + "] " + Label("STYLE_ATTRIBUTE") + " [" +
            Num(zStatsCountAttributes(dtd, false)) + "/" + Num(zStatsCountAttributes(dtd, true)) + "]&nbsp;&nbsp;</b>";
    rows.Break();
    page += "&nbsp;";
    rows.Break();
    // The heading of the count column doubles as the sort switch: it asks for 0 when the view is
    // sorted by count and for 1 otherwise, and it keeps to the same kind of page, extended or not.
    page += std::string("<a href=\"zedra://") + (extended ? "STATS_EXTENDED:" : "STATS:") +
            Num(view.m_bSortByCount == 1 ? 0 : 1) + "/\"><b>" + labels.count + "</b></a>";
    if (multi) {
        rows.Break();
        page += "<b>" + labels.total + ":</b>";
    }
    rows.Break();
    page += "<b>(<a href=\"zedra://SHOW_DETAILS:-1/\">" + details + "</a>|<a href=\"zedra://SHOW_VALUES:0,0/\">" +
            labels.values + "</a>|<a href=\"zedra://SHOW_CHARACTERS:0,0/\">" + labels.chars + "</a>)</b>";
    rows.End();

    // Text, CDATA and error nodes.
    rows.Set(kDottedCell, kPlainFont);
    // Shared by the text and CDATA rows, which have no filter link and no details, so the second
    // and the last cell hold only a space.
    auto nodeRow = [&](const std::string& name, int own, int all) {
        rows.Start();
        page += "[" + name + "]";
        rows.Break();
        page += "&nbsp;";
        rows.Break();
        page += Num(own);
        if (multi) {
            rows.Break();
            page += Num(all);
        }
        rows.Trailing();
    };
    nodeRow(Label("TEXTNODE"), census.m_nText, census.m_nTextAll);
    nodeRow(Label("CDATA"), census.m_nCDATA, census.m_nCDATAAll);
    zcLog::LogStr("PREVIEW: STATS: zcErrorNode count");
    // The total decides whether the row is written, the own count whether it has a link. With 0
    // own errors and 4 in the total, the row shows 0 without a link, and the 4 only in the total
    // column.
    if (census.m_nErrorsAll != 0) {
        const std::string link =
            census.m_nErrors ? "<a href=\"zedra://FILTER_PARSEERRORTYPE:0/\">" + labels.filter + "</a>" : "";
        rows.SetFont(kErrorFont);
        rows.Start();
        page += "[" + Esc(L"parse_error") + "]";
        rows.Break();
        page += LinkCell(link);
        rows.Break();
        page += Num(census.m_nErrors);
        if (multi) {
            rows.Break();
            page += Num(census.m_nErrorsAll);
        }
        rows.Trailing();
    }
    zcLog::LogStr("PREVIEW: STATS: zcErrorNode error type count breakdown");
    rows.SetFont(kErrorTypeFont);
    // There is no total by error type, so the total cell stays blank to keep the columns aligned.
    for (const auto& [type, count] : census.m_ErrorTypes) {
        rows.Start();
        page += "[" + Esc(zGetErrorText(type)) + "]";
        rows.Break();
        page += "<a href=\"zedra://FILTER_PARSEERRORTYPE:" + Num((long)type) + "/\">" + labels.filter + "</a>";
        rows.Break();
        page += Num(count);
        if (multi) {
            rows.Break();
            page += "&nbsp;";
        }
        rows.Trailing();
    }

    // One row per element type.
    bool pcdata = false;
    for (size_t pos : zStatsDisplayOrder(view)) {
        const zsStatsElement& rec = view.m_vElements[pos];
        zcElement* e = rec.m_pElement;
        // Special element types get no row in this table. The parent-to-child sections below test
        // only for null, so such types can still appear there.
        if (!e || zIsSpecialElement(e->GetID()))
            continue;
        const int n = rec.m_nCount, all = rec.m_nCountAll;
        const std::string id = Num(e->GetID());
        const std::string colour = zStatsElementColour(view.m_pDoc, (int)e->GetID());
        rows.Set(kDottedCell, " size=\"-1\" color=\"#" + colour + "\" style=\"font-size:1em\"");
        const std::string i0 = n == 0 ? "<i>" : "", i1 = n == 0 ? "</i>" : "";
        // The entry element gets no filter link even when it was counted, nor the pattern and
        // child value links further down. Its details link remains.
        const std::string link =
            n != 0 && e->GetID() != ELEMID_ENTRY
                ? "<a href=\"zedra://FILTER_ELEMENT:" + id + "/\"" +
                      Title(zStrFormat(L"Show instances of the element '%ls'", WName(e).c_str())) + ">" +
                      labels.filter + "</a>"
                : "";
        std::string friendly;
        // The friendly name is optional twice over: the options may carry no name source, and the
        // source may have no name for this element.
        if (options.pNames && options.pNames->HaveFriendlyNameElem(e))
            friendly = " (" + Esc(options.pNames->GetFriendlyNameElem(e)) + ")";
        const bool mark = HasPCDataMark(e);
        // Remembers that at least one written row carries the "#" mark, so that the footnote under
        // the totals appears only when there is something to explain.
        pcdata = pcdata || mark;
        rows.Start();
        page += i0 + "<b>" + Name(e) + "</b>" + friendly + (mark ? "<sup>#</sup>" : "") + i1;
        rows.Break();
        page += LinkCell(link);
        rows.Break();
        page += i0 + "<b>" + Num(n) + "</b>" + i1;
        if (multi) {
            rows.Break();
            page += all ? "<b>" + Num(all) + "</b>" : "<i><b>0</b></i>";
        }
        std::string extra;
        // The details are offered as soon as either count is above 0, so an element that is
        // missing here but present in the total still gets its links.
        if (n != 0 || all != 0) {
            extra = "<span style=\"font-size:0.8em\">[<a href=\"zedra://SHOW_DETAILS:" + id + "/\">" + details + "</a>";
            if (e->GetID() != ELEMID_ENTRY)
                extra += "|<a href=\"zedra://SHOW_SIBLING_PATTERNS:" + id + "/\">" + sibling +
                         "</a>|<a href=\"zedra://SHOW_CHILD_VALUES:" + id + "/\">" + childValues +
                         "</a>|<a href=\"zedra://FILTERED_SHOW_CHILD_VALUES:" + id + "/\">" + childValues +
                         " (Filtered)</a>";
            // The target anchor is written by zStatsAppendParentChild, which runs only for the
            // extended page, so the link is left out elsewhere.
            if (extended)
                extra += " | <a href=\"#par_" + id + "\">Parent-&gt;Child</a>";
            extra += "]</span>";
        }
        rows.Break();
        page += LinkCell(extra);
        rows.End();
        if (!extended)
            continue;
        // These counts come from the census of the view and not from this record. Two element
        // types of this class would therefore show the same reference rows.
        if (e->GetClass() == NODE_REFERENCES) {
            rows.Set(kDottedCell, " size=\"-1\" color=\"#" + colour + "\" style=\"font-size:0.9em\"");
            AppendReferenceRows(rows, view, multi, labels.filter);
        }
        AppendAttributeRows(rows, view, rec, multi, labels);
    }

    // Setting cell and font again is necessary, because the last element or attribute row leaves
    // its own colours behind.
    rows.Set(kDottedCell, kTotalsFont);
    rows.Start();
    page += Label("STATISTICS_NUM_ELEMENTS") + " (" + labels.total + ")";
    rows.Break();
    page += "&nbsp;";
    rows.Break();
    // The count is raised to 0 before the cast, since a negative int turned into an unsigned
    // 64-bit value would print as a number of about 18 quintillion.
    page += zToUTF8(zCommafyInt((uint64_t)std::max(0, view.m_nOwnNodes)));
    if (multi) {
        rows.Break();
        page += zToUTF8(zCommafyInt((uint64_t)std::max(0, view.m_nAllNodes)));
    }
    rows.Trailing();
    if (pcdata) {
        rows.Set(kDottedCell, kPlainFont);
        rows.Start();
        page += "<sup>#</sup> = PCDATA";
        rows.Break();
        page += "&nbsp;";
        rows.Break();
        page += "&nbsp;";
        if (multi) {
            rows.Break();
            page += "&nbsp;";
        }
        rows.Trailing();
    }
    page += "</table>";
    // The sections are tables of their own, so they may start only after the main table is closed.
    // Their order matches the navigation line at the top.
    if (extended) {
        zStatsAppendList(page, view, multi);
        zStatsAppendParentChild(page, view, multi);
        zStatsAppendParentAndChildStatistics(page, view);
    }
}

// Writes one block per attribute list of the structure: a title row with the attributes that use
// the list and the sum over its items, then one row per item. The counts of all attributes sharing
// the list are added up. Without a structure nothing is written, not even the anchor.
void zStatsAppendList(std::string& page, const CStatisticsView& view, bool multi)
{
    zcDTD* dtd = view.m_pDoc ? view.m_pDoc->GetDTD() : nullptr;
    if (!dtd)
        return;
    const std::string filter = Label("STATISTICS_FILTER");
    page += "<br><a name=\"list\"></a>";
    page += kSectionTable;
    zcRows rows(page);
    for (unsigned l = 0; l < dtd->GetNumLists(); ++l) {
        zcAttrList* list = dtd->GetAttrList(l);
        if (!list)
            continue;
        // These sums are local to one list and start empty for each, so nothing carries over from
        // the list before.
        zcLSMap own, other;
        long ownTotal = 0, otherTotal = 0;
        for (const zsStatsElement& rec : view.m_vElements) {
            zcElement* e = rec.m_pElement;
            // A record without an element yields 0 attributes, so the loop below does not touch
            // the null pointer.
            const unsigned numAttrs = e ? std::min<unsigned>((unsigned)rec.m_vAttributes.size(), e->GetNumAttributes()) : 0;
            for (unsigned a = 0; a < numAttrs; ++a) {
                // Lists are compared by pointer, so an attribute counts only if it refers to this
                // very list object and not to another one with equal items.
                if (e->GetAttribute(a)->GetList() != list)
                    continue;
                for (unsigned k = 0; k < list->GetNumItems(); ++k) {
                    const int id = list->GetItemID(k);
                    const int v = At(rec.m_vAttributes[a].m_ListItems, id);
                    const int w = At(rec.m_vAttributes[a].m_ListItemsOther, id);
                    // Set stores a value and does not add, so the sum so far is read first. If two
                    // attributes use the list and have 2 and 3 for an item, its own sum ends at 5
                    // and adds 5 to ownTotal. Keys that are not item IDs of the list do not enter
                    // the totals.
                    own.Set(id, At(own, id) + v);
                    other.Set(id, At(other, id) + w);
                    ownTotal += v;
                    otherTotal += w;
                }
            }
        }
        std::wstring users;
        // Walks the structure and not the records, so an attribute that was never counted is still
        // named as a user. Two users appear as "a::b | c::d".
        for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
            zcElement* e = dtd->GetElement(i);
            for (unsigned a = 0; e && a < e->GetNumAttributes(); ++a)
                if (zcAttribute* attr = e->GetAttribute(a); attr && attr->GetList() == list)
                    users += (users.empty() ? L"" : L" | ") + WName(e) + L"::" + (attr->GetName() ? attr->GetName() : L"");
        }
        rows.Set(kListTitleCell, kListTitleFont);
        rows.Start();
        page += "<b>" + Esc(list->GetName()) + "</b> [" + Esc(users) + "]";
        rows.Break();
        // The title link puts 0 where the item links put the item ID, and it depends on the own
        // sum alone.
        page += ownTotal ? "<a href=\"zedra://FILTER_LIST:" + Num(list->GetID()) + ",0/\">" + filter + "</a>" : "&nbsp;";
        rows.Break();
        page += Num(ownTotal);
        if (multi) {
            rows.Break();
            page += Num(ownTotal + otherTotal);
        }
        rows.End();
        rows.Set(kListItemCell, kListItemFont);
        for (unsigned k = 0; k < list->GetNumItems(); ++k) {
            const int id = list->GetItemID(k);
            const int a = At(own, id), b = At(other, id);
            rows.Start();
            page += std::string(kIndent5) + Esc(list->GetItemText(k));
            rows.Break();
            page += a ? "<a href=\"zedra://FILTER_LIST:" + Num(list->GetID()) + "," + Num(id) + "/\">" + filter + "</a>"
                      : "&nbsp;";
            rows.Break();
            page += Num(a);
            if (multi) {
                rows.Break();
                page += Num(a + b);
            }
            rows.End();
        }
    }
    page += "</table>";
}

// Writes a table of quick filters by child count and then one block per element type: its text,
// CDATA and error children, the distribution of its child counts, and its child types with their
// distributions. Each block starts with the par_ anchor that the main table links to. A view
// without a document adds nothing.
void zStatsAppendParentChild(std::string& page, const CStatisticsView& view, bool multi)
{
    if (!view.m_pDoc)
        return;
    const std::string filter = Label("STATISTICS_FILTER");
    const std::string childCount = Label("STATISTICS_CHILD_COUNT"), total = Label("STATISTICS_TOTAL");
    page += "<br><a name=\"pare\"></a>";
    page += kSectionTable;
    zcRows rows(page);
    // Fills the link, count and total cells with spaces and closes the row, for the two heading
    // rows that have content in their first cell only.
    auto emptyCells = [&] {
        rows.Break();
        page += "&nbsp;";
        rows.Break();
        page += "&nbsp;";
        if (multi) {
            rows.Break();
            page += "&nbsp;";
        }
        rows.End();
    };
    rows.Set(kCountTitleCell, "");
    rows.Start();
    page += "<b>" + Label("STATISTICS_ELEMENT_CHILD_COUNTS") + "</b>";
    emptyCells();
    rows.Start();
    // The whole range from 0 to 10 goes into a single cell, one line per number, whether or not
    // such a count occurs in the document.
    for (int n = 0; n <= 10; ++n) {
        const std::string nn = Num(n);
        // The two leading zeros stand where the links further down carry the element ID and the
        // child ID. For "less than 3" the command is FILTER_CHILD_NUM:0,0,3,-2/.
        auto link = [&](int code, const std::string& text) {
            return "<a href=\"zedra://FILTER_CHILD_NUM:0,0," + nn + "," + Num(code) + "/\">" + text + "</a>";
        };
        page += filter + " " + link(0, " =" + nn);
        if (n != 0)
            page += "&nbsp;&nbsp;&nbsp;" + link(-2, "&lt;" + nn) + "&nbsp;&nbsp;&nbsp;" + link(-1, "&lt;=" + nn);
        page += "&nbsp;&nbsp;&nbsp;" + link(1, "&gt;=" + nn) + "&nbsp;&nbsp;&nbsp;" + link(2, "&gt;" + nn) + "<br>";
    }
    emptyCells();

    // One order serves both the parent blocks and the child rows inside them, so sorting by count
    // affects both.
    const std::vector<size_t> order = zStatsDisplayOrder(view);
    for (size_t pos : order) {
        const zsStatsElement& rec = view.m_vElements[pos];
        zcElement* e = rec.m_pElement;
        // Leaves out the block of a record whose child vector does not match the element vector,
        // because the loop over the child types reads it by position.
        if (!e || !ChildInvariant(view, rec))
            continue;
        const std::string eid = Num(e->GetID());
        const std::wstring ename = WName(e);
        const std::string eFont = ColourFont(StyleColour(view.m_pDoc, (int)e->GetID(), -1));
        rows.Set(kElementHeadCell, kElementHeadFont);
        rows.Start();
        page += "<a name=\"par_" + eid + "\"></a><font" + eFont + "><b>" + Esc(ename) + "</b></font>" +
                (HasPCDataMark(e) ? "<sup>#</sup>" : "");
        rows.Break();
        page += "&nbsp;";
        rows.Break();
        page += Num(rec.m_nCountAll);
        if (multi) {
            rows.Break();
            page += "&nbsp;";
        }
        rows.End();

        rows.Set(kBodyCell, kBodyFont);
        // Nodes without an element type of their own are counted in separate fields, so they get
        // rows here and not among the child types. A count of 0 gives no row.
        const std::pair<int, const char*> own[] = {
            {rec.m_nTextChildren, "text"}, {rec.m_nCDATAChildren, "CDATA"}, {rec.m_nErrorChildren, "error"}};
        for (const auto& [count, label] : own) {
            if (count == 0)
                continue;
            rows.Start();
            page += std::string(kIndent5) + "<font" + eFont + "><b>" + Esc(ename) + "</b></font>-&gt;<font" + kSmallFont +
                    ">" + label + "</font>";
            // Two breaks in a row leave the link cell empty, because there is no filter for these
            // children.
            rows.Break();
            rows.Break();
            page += Num(count);
            if (multi) {
                rows.Break();
                page += "&nbsp;";
            }
            rows.End();
        }

        // In this histogram the key is a number of child elements and the value tells how many
        // instances have that many. An entry of 2 with value 7 becomes the row "2" with the count
        // 7.
        const int entries = rec.m_NumChildren.GetNumMapEntries();
        for (int j = 0; j < entries; ++j) {
            const int n = rec.m_NumChildren.GetListAt(j), c = rec.m_NumChildren.GetValueAt(j);
            const std::wstring titles[5] = {
                zStrFormat(L"Show cases where the element '%ls' has exactly %d child element(s)", ename.c_str(), n),
                zStrFormat(L"Show cases where the element '%ls' has less than %d child element(s)", ename.c_str(), n),
                zStrFormat(L"Show cases where the element '%ls' has less than or equal to %d child element(s)",
                           ename.c_str(), n),
                zStrFormat(L"Show cases where the element '%ls' has greater than or equal to %d child element(s)",
                           ename.c_str(), n),
                zStrFormat(L"Show cases where the element '%ls' has greater than %d child element(s)", ename.c_str(), n)};
            rows.Start();
            page += std::string(kIndent5) + childCount + " [" + total + "]: " + Num(n);
            rows.Break();
            // The 0 stands in the place of the child ID, which asks for child elements without
            // regard to their type. The last entry loses its "more" links, which relies on the
            // histogram listing its keys in rising order.
            page += CountLinks(eid + ",0,", n, j == entries - 1, filter, titles);
            rows.Break();
            page += Num(c);
            if (multi) {
                rows.Break();
                page += "&nbsp;";
            }
            rows.End();
        }

        for (size_t j : order) {
            const zsStatsElement& childRec = view.m_vElements[j];
            zcElement* x = childRec.m_pElement;
            // Since j is a position in m_vElements and not a row number, this is the entry of the
            // child type read just above, whatever the sort order. The ChildInvariant test at the
            // top of the block keeps the index in range.
            const zsStatsChild& s = rec.m_vChildren[j];
            if (!x)
                continue;
            const bool allowed = e->FindChildByID(x->GetID()) != nullptr;
            // Drops only those pairs that are neither seen nor allowed. An allowed pair that never
            // occurs stays visible with 0, and a pair that occurs without being allowed gets the
            // red mark.
            if (s.m_nParents == 0 && s.m_nParentsAll == 0 && !allowed)
                continue;
            const std::string xid = Num(x->GetID());
            const std::wstring xname = WName(x);
            const std::string xFont =
                ColourFont(StyleColour(view.m_pDoc, (int)x->GetID(), -1));
            zcChildRelation relation;
            // The relation is filled by this call and may be read only when hasRelation is true,
            // as the rows below do.
            const bool hasRelation = allowed && e->GetChildByID(x->GetID(), relation);
            rows.Set(kBodyCell, kBodyFont);
            rows.Start();
            page += std::string(kIndent5) + (allowed ? "" : kRedMark) + "<font" + eFont + "><b>" + Esc(ename) +
                    "</b></font>-&gt;<font" + xFont + "><b>" + Esc(xname) + "</b></font>";
            if (hasRelation)
                page += "&nbsp;&nbsp;&nbsp;" + Esc(zChildRelationSymbol((int)relation.eConstraint));
            rows.Break();
            page += s.m_nParents
                        ? "<a href=\"zedra://FILTER_CHILD:" + eid + "," + xid + "/\"" +
                              Title(zStrFormat(L"Show cases where the element '%ls' has child elements of type '%ls'",
                                               ename.c_str(), xname.c_str())) +
                              ">" + filter + "</a>"
                        : "&nbsp;";
            // Written for every row of a pair, because instances without the child are of interest
            // even when the pair occurs. The trailing 0,0 means a count of 0 and the code for
            // "exactly".
            page += "&nbsp;&nbsp;&nbsp;<a href=\"zedra://FILTER_CHILD_NUM:" + eid + "," + xid + ",0,0/\"" +
                    Title(zStrFormat(L"Show cases where the element '%ls' has no child elements of type '%ls'",
                                     ename.c_str(), xname.c_str())) +
                    ">(=0)</a>";
            rows.Break();
            // Shows parents against instances: with 10 instances, 3 of which have a child of this
            // type, the cell reads 3/10.
            page += Num(s.m_nParents) + "/" + Num(rec.m_nCount);
            if (multi) {
                rows.Break();
                page += "<font size=\"-1\">" + Num(s.m_nParentsAll) + "/" + Num(rec.m_nCountAll) + "</font>";
            }
            rows.End();

            // The distribution of the pair, checked against the bounds the structure allows.
            int min = 0, max = 0;
            // The start values allow only a count of 0. They stay in force when there is no
            // relation or its constraint is unknown, so for a pair that is not allowed every count
            // above 0 is marked.
            bool hasMax = true;
            if (hasRelation) {
                switch (relation.eConstraint) {
                    case CHILD_ONE: min = 1, max = 1; break;
                    case CHILD_ZEROORMORE: min = 0, hasMax = false; break;
                    case CHILD_ONEORMORE: min = 1, hasMax = false; break;
                    case CHILD_ZEROORONE: min = 0, max = 1; break;
                    default: break;
                }
            }
            // The rows below follow the own histogram and look up the total by key, so a key
            // present only in the total would have no row. A mismatch is reported and the rows are
            // still written.
            ZSOFTASSERT(s.m_Distribution.GetNumMapEntries() == s.m_DistributionAll.GetNumMapEntries(),
                        "ChildStats.Map.GetNumMapEntries() == ChildStats.MapAll.GetNumMapEntries()");
            rows.Set(kDistributionCell, kDistributionFont);
            const int k = s.m_Distribution.GetNumMapEntries();
            for (int i = 0; i < k; ++i) {
                const int n = s.m_Distribution.GetListAt(i), c = s.m_Distribution.GetValueAt(i);
                // With exactly one child required, counts of 0 and 2 are marked and 1 is not. With
                // one or more required, min is 1 and hasMax is false, so 0 is marked while 7
                // passes and max is not consulted.
                const bool out = n < min || (hasMax && n > max);
                const std::wstring titles[5] = {
                    zStrFormat(L"Show cases where the element '%ls' has exactly %d child element(s) of type '%ls'",
                               ename.c_str(), n, xname.c_str()),
                    zStrFormat(L"Show cases where the element '%ls' has less than %d child element(s) of type '%ls'",
                               ename.c_str(), n, xname.c_str()),
                    zStrFormat(L"Show cases where the element '%ls' has less than or equal to %d child element(s) of "
                               L"type '%ls'",
                               ename.c_str(), n, xname.c_str()),
                    zStrFormat(L"Show cases where the element '%ls' has greater than or equal to %d child element(s) "
                               L"of type '%ls'",
                               ename.c_str(), n, xname.c_str()),
                    zStrFormat(L"Show cases where the element '%ls' has greater than %d child element(s) of type '%ls'",
                               ename.c_str(), n, xname.c_str())};
                rows.Start();
                page += std::string(kIndent10) + (out ? kRedMark : "") + childCount + ": " + Num(n);
                rows.Break();
                // An entry may have an own count of 0 while the total has more, and a filter for
                // it would have nothing to show here.
                page += c < 1 ? "&nbsp;" : CountLinks(eid + "," + xid + ",", n, i == k - 1, filter, titles);
                rows.Break();
                page += Num(c);
                if (multi) {
                    rows.Break();
                    page += Num(At(s.m_DistributionAll, n));
                }
                rows.End();
            }
        }
    }
    page += "</table>";
}

// Writes a compact overview with one row per element type and four columns: its parents, its name,
// its text, CDATA and error children, and its child element types. Names are followed by a count
// in brackets, as in "CDATA(4) ". The counts for parents and child types are the totals, so the
// table has no separate total column.
void zStatsAppendParentAndChildStatistics(std::string& page, const CStatisticsView& view)
{
    if (!view.m_pDoc)
        return;
    zcLog::LogStr("CStatisticsView::AppendParentAndChildStatistics");
    page += "<br><a name=\"pach\"></a>";
    page += kSectionTable;
    zcRows rows(page);
    const std::wstring text = zTranslate("TEXTNODE");
    const std::vector<size_t> order = zStatsDisplayOrder(view);
    for (size_t pos : order) {
        const zsStatsElement& rec = view.m_vElements[pos];
        zcElement* e = rec.m_pElement;
        if (!e || !ChildInvariant(view, rec))
            continue;
        const std::string colour = StyleColour(view.m_pDoc, (int)e->GetID(), -1);
        // The first size and style win, the colour is added (one font tag, no repeated attribute).
        rows.Set(kBodyCell, " size=\"-1\" style=\"font-size:1.1em\" color=\"#" + colour + "\"");
        std::wstring own, children, parents;
        if (rec.m_nTextChildren)
            zStrAppendW(own, L"%ls(%d) ", text.c_str(), rec.m_nTextChildren);
        if (rec.m_nCDATAChildren)
            zStrAppendW(own, L"%ls(%d) ", L"CDATA", rec.m_nCDATAChildren);
        if (rec.m_nErrorChildren)
            zStrAppendW(own, L"%ls(%d) ", L"error", rec.m_nErrorChildren);
        // Children and parents in structure order, whatever order the rows take.
        for (size_t k = 0; k < view.m_vElements.size(); ++k)
            if (const int n = rec.m_vChildren[k].m_nParentsAll; n > 0)
                zStrAppendW(children, L"%ls(%d) ", WName(view.m_vElements[k].m_pElement).c_str(), n);
        // The records hold children but no parents, so the parents are found by reading entry pos
        // of the child vector of every record. For the element at position 2 these are the records
        // whose m_vChildren[2] has a total above 0. The work grows with the square of the number
        // of element types.
        for (size_t p = 0; p < view.m_vElements.size(); ++p) {
            const zsStatsElement& parent = view.m_vElements[p];
            // The check above covered the row's own record only. Here other records are indexed,
            // so each needs its own check, and one that fails is left out of the list of parents.
            if (!ChildInvariant(view, parent))
                continue;
            if (const int n = parent.m_vChildren[pos].m_nParentsAll; n > 0)
                zStrAppendW(parents, L"%ls(%d) ", WName(parent.m_pElement).c_str(), n);
        }
        // The lists are built as raw wide text and escaped only here, once, which also covers the
        // names put into them.
        auto cell = [](const std::wstring& t) { return t.empty() ? std::string("&nbsp;") : Esc(t); };
        rows.Start();
        page += cell(parents);
        rows.Break();
        page += Esc(WName(e));
        rows.Break();
        page += cell(own);
        rows.Break();
        page += cell(children);
        rows.End();
    }
    page += "</table>";
}

// Builds plain UTF-8 text, so names are converted but not HTML-escaped. First comes a line with
// name and own count for each record, then a line for each attribute. Both parts follow the order
// of the vector and not the display order of the page.
std::string zStatsSaveText(const std::vector<zsStatsElement>& elements)
{
    std::string out;
    for (const zsStatsElement& rec : elements)
        out += zToUTF8(WName(rec.m_pElement)) + "\t" + Num(rec.m_nCount) + "\n";
    for (const zsStatsElement& rec : elements) {
        zcElement* e = rec.m_pElement;
        // Attribute lines are stricter than the element lines above, which include special types
        // and write an empty name for a null element. The sizes must match exactly, where the page
        // falls back to the smaller one, so a record that does not fit its element has no
        // attribute lines at all.
        if (!e || zIsSpecialElement(e->GetID()) || rec.m_vAttributes.size() != e->GetNumAttributes())
            continue;
        for (unsigned i = 0; i < e->GetNumAttributes(); ++i) {
            const zcAttribute* a = e->GetAttribute(i);
            // The line ends with the attribute's own count and the element's own count, so "a::b",
            // 3 and 10 mean that 3 values stand against 10 instances. A missing attribute or name
            // leaves the part behind the colons empty, and the line is still written.
            out += zToUTF8(WName(e)) + "::" + zToUTF8(a && a->GetName() ? a->GetName() : L"") + "\t" +
                   Num(rec.m_vAttributes[i].m_nCount) + "\t" + Num(rec.m_nCount) + "\n";
        }
    }
    return out;
}
