/*
 * Turns censuses of one element type into HTML tables and joins them into complete pages.
 * GetChildPatternCounts, GetAttrPatternCounts and statsCED count into local objects, and
 * statsOCPC, statsOAPC and statsED2H then write those counts out. Everything is appended to one
 * string in reading order, so Begin has to run before the tables, and each page function writes
 * the closing tags itself. Keys are sorted by element ID before they are written, with 0 standing
 * for "no element type".
 */
#include "editor/statistics/statsdetails.h"

#include <algorithm>
#include <type_traits>

#include "Shared/editing/entryanalysis.h"
#include "Shared/localisation/translate.h"
#include "editor/statistics/statsneighbours.h"
#include "editor/statistics/statspatterns.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/docinfo.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace
{
const char* const kHeading = "border-top:1px solid #808080; border-bottom:1px solid #A0A0A0;";
const char* const kSpacer = "<tr style=\"font-size:1.2em\"><td colspan=3 style=\"font-size:1.2em\">&nbsp;</td></tr>";

// Escapes while the text is still wide, then converts to UTF-8. Text must pass through here once
// only, or its entities would be escaped again.
std::string Esc(const std::wstring& text) { return zToUTF8(zEscapeHTMLChars(text)); }
// Gives an empty string for a null or nameless element, so a failed DTD lookup can be passed
// straight in.
std::string Name(const zcElement* e) { return e && e->GetName() ? Esc(e->GetName()) : std::string(); }
int ID(const zcElement* e) { return e ? (int)e->GetID() : 0; }
std::string N(long n) { return std::to_string(n); }

// The note is escaped here but `bold` goes in as markup, because callers build it from an escaped
// label and entities such as "-&gt;". Unescaped text must not be passed as `bold`.
std::string Heading(const std::string& bold, const std::string& note)
{
    return std::string("<tr><td colspan=3 style=\"") + kHeading + "\"><b>" + bold + "</b> (" + Esc(zFromUTF8(note)) +
           ")</td></tr>";
}

std::string Details(int id, const std::string& name)
{
    return "<a href=\"zedra://SHOW_DETAILS:" + N(id) + "/\" style=\"text-decoration:none\">" + name + "</a>";
}

// Writes three cells to match the colspan of the headings. An empty link becomes "&nbsp;", which
// is how rows without a filter link keep their third cell.
std::string Row(const std::string& first, int count, const std::string& link)
{
    return "<tr><td>" + first + "</td><td>" + N(count) + "</td><td>" + (link.empty() ? "&nbsp;" : link) + "</td></tr>";
}

// Map entries in the order of their keys' element IDs (null, no element type, first).
template <class Map>
std::vector<std::pair<typename Map::key_type, int>> ByID(const Map& map)
{
    std::vector<std::pair<typename Map::key_type, int>> rows(map.begin(), map.end());
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        // The choice is made at compile time because the two key types have no common way to reach
        // the ID. Descriptors without an element share ID 0, so the node class decides their
        // order.
        if constexpr (std::is_same_v<typename Map::key_type, zcNodeTypeDescriptor>)
            return std::make_pair(ID(a.first.GetElement()), a.first.GetClass()) <
                   std::make_pair(ID(b.first.GetElement()), b.first.GetClass());
        else
            return ID(a.first) < ID(b.first);
    });
    return rows;
}

// The set is ordered by pointer value, which can differ from run to run; sorted IDs give the same
// list each time. A null member becomes 0.
std::vector<int> SortedIDs(const std::set<zcElement*>& members)
{
    std::vector<int> ids;
    for (zcElement* e : members)
        ids.push_back(ID(e));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The friendly name follows in brackets without a space, as in "name(friendly)". Both parts are
// escaped, so the result can go into markup as it is.
std::string Label(zcElement* elem, const zcDocDTDInfo* names)
{
    std::string label = Name(elem);
    if (names && names->HaveFriendlyNameElem(elem))
        label += "(" + Esc(names->GetFriendlyNameElem(elem)) + ")";
    return label;
}

// The child-pattern tables (with text first when the type allows text) and the attribute
// patterns of `elem` over the nodes under each root.
void AppendPatternTables(std::string& page, zcDocument* doc, zcElement* elem, const std::vector<zcNode*>& roots)
{
    if (elem->AllowsPCDATA()) {
        zPatternCounts withText;
        // The roots all count into the same object, so a list of entries yields one joint table
        // rather than one per entry.
        for (zcNode* r : roots)
            GetChildPatternCounts(true, r, elem, withText, true);
        statsOCPC(page, doc, elem, withText, true);
    }
    // Kept apart from the counts with text: the same nodes are counted again with the flag off,
    // and mixing the two would merge different patterns.
    zPatternCounts children, attributes;
    for (zcNode* r : roots) {
        GetChildPatternCounts(true, r, elem, children, false);
        GetAttrPatternCounts(true, r, elem, attributes);
    }
    statsOCPC(page, doc, elem, children, false);
    statsOAPC(page, doc, elem, attributes);
}

// The census object is local, so the figures of one section cannot run into those of the document
// or of the next section.
void AppendFourTables(std::string& page, zcDocument* doc, zcElement* elem, zcNode* root, const zcDocDTDInfo* names)
{
    AppendPatternTables(page, doc, elem, {root});
    zsElementDetails details;
    statsCED(doc, elem, root, details);
    statsED2H(page, doc, elem, details, true, names);
}

void Begin(std::string& page, zcDocument* doc, const zsStatsBarLook& look)
{
    zStatsAppendHeader(page, doc);
    zStatsAppendCommandBar(page, look);
}
}  // namespace

void statsED2H(std::string& page, zcDocument* doc, zcElement* elem, const zsElementDetails& details, bool filterLinks,
               const zcDocDTDInfo* names)
{
    zcDebugInfo scope("statsED2H");
    (void)doc;
    if (!elem)
        return;
    const std::string label = Label(elem, names);
    const std::string filter = Esc(zTranslate("STATISTICS_FILTER"));
    const std::string text = Esc(zTranslate("TEXTNODE"));
    const std::string e = N(ID(elem));
    // With filter links off this returns an empty string, which Row shows as a blank cell, so the
    // sections below need no test of their own.
    auto link = [&](const std::string& href, const std::string& inner) {
        return filterLinks ? "<a href=\"zedra://" + href + "\">" + inner + "</a>" : std::string();
    };
    page += "<p style=\"font-family: Arial; font-size:1.1em\"><table border=0 style=\"font-size:1.1em\">";

    zcLog::LogStr("Stats: Parents");
    page += std::string("<tr><td colspan=3 style=\"") + kHeading + "\"><b>(X) -&gt; " + label + "</b> (" +
            Esc(L"Parents of") + ": " + label + ")</td></tr>";
    for (const auto& [p, count] : ByID(details.m_Parents))
        page += Row(Details(ID(p), Name(p)) + " -&gt; " + label, count,
                    count >= 1 ? link("FILTER_CHILD:" + N(ID(p)) + "," + e + "/", filter) : "");

    zcLog::LogStr("Stats: Children");
    page += kSpacer + Heading(label + " -&gt; (X)", "Children");
    // A null key stands for text. For element 7, a child of type 9 links to "FILTER_CHILD:7,9/",
    // while text links to "7,0," followed by the text node class.
    for (const auto& [q, count] : ByID(details.m_Children))
        page += Row(label + " -&gt; " + Details(ID(q), q ? Name(q) : text), count,
                    link(q ? "FILTER_CHILD:" + e + "," + N(ID(q)) + "/" : "FILTER_CHILD:" + e + ",0," + N(NODE_TEXTNODE) + "/",
                         filter));

    zcLog::LogStr("Stats: Child patterns of elements");
    page += kSpacer + Heading(label + "-&gt;((X),(Y),...)", "Element Child Patterns [order not important]");
    std::vector<std::pair<std::vector<int>, int>> sets;
    for (const auto& [members, count] : details.m_ChildSets)
        sets.emplace_back(SortedIDs(members), count);
    // Vectors compare item by item, so {3,5} comes before {3,5,8}, and that before {4}.
    std::sort(sets.begin(), sets.end());
    for (const auto& [ids, count] : sets) {
        std::string list, namesText;
        for (int id : ids) {
            // Each ID brings its own leading comma, so the list can follow the element's ID
            // directly: element 7 with the set {0,9} gives "7,0,9".
            list += "," + N(id);
            // ID 0 is text and is not looked up. An ID the DTD does not know leaves a null
            // element, whose name is empty.
            const zcElement* m = id && doc && doc->GetDTD() ? doc->GetDTD()->GetElementByID((moID)id) : nullptr;
            namesText += (namesText.empty() ? "" : ",") + (id ? Name(m) : text);
        }
        // The flag is tested here as well because the "/" between the two links would otherwise
        // remain in the cell when both are empty.
        const std::string links = filterLinks ? link("FILTER_CHILD_PATTERN:" + e + list + "/", filter + "(=)") + "/" +
                                                    link("FILTER_CHILD_PATTERN_SUB:" + e + list + "/", "(\xE2\x89\xA4)")
                                              : "";
        page += Row(namesText, count, links);
    }

    zcLog::LogStr("Stats: Siblings");
    page += kSpacer + Heading("(X)," + label + ",(Y)", "Occurring Siblings [any order, i.e. not necessarily adjacent]");
    for (const auto& [s, count] : ByID(details.m_Siblings))
        page += Row(Details(ID(s), Esc(zNodeTypeDescriptorAsString(s ? 0 : NODE_TEXTNODE, s))), count,
                    link("FILTER_SIBLING_PATTERN:" + e + "," + N(ID(s)) + "/", filter));

    // The link holds two pairs of class and element ID in document order. For element 7 and a
    // neighbour of class 0 and ID 9, the left form is "0,9,0,7" and the right form "0,7,0,9".
    auto adjacent = [&](const zcNodeTypeDescriptor& d, bool left) {
        const std::string k = N(d.GetClass()), id = N(ID(d.GetElement()));
        return link("FILTER_SIBLING_PATTERN_ADJACENT:" + (left ? k + "," + id + ",0," + e : "0," + e + "," + k + "," + id) + "/",
                    filter);
    };
    zcLog::LogStr("Stats: LeftSiblings");
    page += kSpacer + Heading("(X)," + label, "Occurring Left-Siblings");
    for (const auto& [d, count] : ByID(details.m_LeftSiblings)) {
        const std::string name = Esc(zNodeTypeDescriptorAsString(d.GetClass(), d.GetElement()));
        page += Row((d.GetElement() ? Details(ID(d.GetElement()), name) : name) + "," + label, count, adjacent(d, true));
    }
    zcLog::LogStr("Stats: RightSiblings");
    page += kSpacer + Heading(label + ",(X)", "Occurring Right-Siblings");
    for (const auto& [d, count] : ByID(details.m_RightSiblings)) {
        const std::string name = Esc(zNodeTypeDescriptorAsString(d.GetClass(), d.GetElement()));
        page += Row(label + "," + (d.GetElement() ? Details(ID(d.GetElement()), name) : name), count, adjacent(d, false));
    }
    zcLog::LogStr("Stats: RightSiblings2");
    page += kSpacer + Heading(label + ",(X)", "Occurring 2-to-the-Right-Siblings");
    // These rows have no filter link, since the adjacent pattern describes two nodes side by side
    // and not a gap of one.
    for (const auto& [d, count] : ByID(details.m_RightSiblings2)) {
        const std::string name = Esc(zNodeTypeDescriptorAsString(d.GetClass(), d.GetElement()));
        page += Row(label + "," + (d.GetElement() ? Details(ID(d.GetElement()), name) : name), count, "");
    }
    page += "</table>";
}

std::string zStatsElementDetailsPage(zcDocument* doc, int elemID, const zsStatsBarLook& look, const zcDocDTDInfo* names)
{
    std::string page;
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    zcNode* root = doc ? doc->GetDocumentRoot() : nullptr;
    // Leaves before the header is written, so a missing document, DTD or root gives an empty
    // string and not an empty page.
    if (!dtd || !root)
        return page;
    Begin(page, doc, look);
    // The sign is tested before the cast to moID. Zero, a negative ID and an ID the DTD lacks all
    // lead to the branch for every element type.
    if (zcElement* elem = elemID > 0 ? dtd->GetElementByID((moID)elemID) : nullptr) {
        AppendFourTables(page, doc, elem, root, names);
        if (doc->GetNumSections() >= 2) {
            page += "<div style=\"border-top:5px solid #303090\">";
            for (unsigned i = 0; i < (unsigned)doc->GetNumSections(); ++i) {
                zcLanguage* section = doc->GetSection(i);
                const wchar_t* name = section ? section->GetAttributeSByID(ATTRID_SECTION_NAME) : nullptr;
                // Sections are numbered from 1 for the reader. A null section still gets its
                // heading, so the numbers stay in step with the document.
                page += "<h1 style=\"margin-top:3em\">Section " + N((long)i + 1) + ": " + (name ? Esc(name) : "") + "</h1>";
                if (section)
                    AppendFourTables(page, doc, elem, section, names);
            }
            page += "</div>";
        }
    } else {
        std::vector<zcElement*> elements;
        for (unsigned i = 0; i < dtd->GetNumElements(); ++i)
            if (zcElement* e = dtd->GetElement(i); e && !zIsSpecialElement(e->GetID()))
                elements.push_back(e);
        // The pattern tables of all types come first and the details tables follow in a second
        // loop, so the two kinds stand in separate blocks.
        for (zcElement* e : elements)
            AppendPatternTables(page, doc, e, {root});
        for (zcElement* e : elements) {
            page += "<p><div style=\"font-family: Arial; border:1px solid gray\"><b>" + Name(e) + "</b></div>";
            zsElementDetails details;
            statsCED(doc, e, root, details);
            statsED2H(page, doc, e, details, true, names);
        }
    }
    page += "</body></html>";
    return page;
}

std::string zStatsElementDetailsOfEntries(zcDocument* doc, zcElement* elem, const std::vector<zcEntry*>& entries,
                                          const zsStatsBarLook& look, const zcDocDTDInfo* names)
{
    std::string page;
    if (!elem)
        return page;
    zcLog::LogStr("CStatisticsView::ShowElemDetails");
    Begin(page, doc, look);
    // Copies the entry pointers into a list of node pointers, the type the census functions take;
    // the entries themselves are not copied.
    std::vector<zcNode*> roots(entries.begin(), entries.end());
    AppendPatternTables(page, doc, elem, roots);
    // One census object passes through every entry before the table is written, so the rows
    // describe the list as a whole.
    zsElementDetails details;
    for (zcNode* r : roots)
        statsCED(doc, elem, r, details);
    statsED2H(page, doc, elem, details, true, names);
    page += "</body></html>";
    return page;
}
