#include "editor/filtering/errorreport.h"

#include <algorithm>
#include <map>
#include <utility>

#include "Shared/editing/editgate.h"
#include "Shared/editing/structure.h"
#include "Shared/htmlview/pagehead.h"
#include "Shared/localisation/translate.h"
#include "editor/filtering/errorcheck.h"
#include "quendle/base/assert.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/model/border.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/highlight.h"
#include "quendle/model/styles.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/utf.h"

namespace {

// The fixed texts of one category. A row without a key must have a summary, because CategoryText
// then builds a string from that pointer.
struct zsCategoryText
{
    // Serves as link target in the summary and as anchor name in the details, and is also what
    // zErrCheckGenerateSummaryHTML searches by, so it must be unique in the table.
    const char* anchor;
    const char* key;         // localisation key, or null
    const wchar_t* summary;  // plain text when there is no key
    const wchar_t* heading;  // plain detail heading when it differs from the summary
    bool prefixed;           // "[<DTD validation error>] " before the text
    const char* filterClass;
};

// Indexed by zeErrorCategory, so the rows must stay in enum order. The compiler rejects a row too
// many, but a missing one only leaves a zeroed row at the end, with neither key nor summary.
const zsCategoryText kCategories[ERRCAT_COUNT] = {
    {"bc", "ERRORCHECK_CHILDRELATION", nullptr, nullptr, true, nullptr},
    {"bo", "ERRORCHECK_ORDER", nullptr, nullptr, true, nullptr},
    {"mr", "ERRORCHECK_MISSINGREQUIRED", nullptr, nullptr, true, nullptr},
    {"pa", nullptr, L"Parse error", L"Parse Error", true, nullptr},
    {"ue", nullptr, L"Undefined entities", L"Unknown entity", true, nullptr},
    {"ir", nullptr, L"Invalid inline references", nullptr, false, nullptr},
    {"er", "ERRORCHECK_EMPTY_REFERENCES", nullptr, nullptr, false, nullptr},
    {"rs", "ERRORCHECK_REFERENCES_TO_SELF", nullptr, nullptr, false, nullptr},
    {"es", "ERRORCHECK_EMPTY_SENSES", nullptr, nullptr, false, nullptr},
    {"ed", "ERRORCHECK_EMPTY_DEFINITIONS", nullptr, nullptr, false, nullptr},
    {"el", "ERRORCHECK_EMPTY_ENTRIES", nullptr, nullptr, false, nullptr},
    {"bm", "ERRORCHECK_NESTING", nullptr, nullptr, false, "zcFilterMarkupOrBracketError"},
    {"rw", "ERRORCHECK_WHITESPACE", nullptr, nullptr, false, "zcFilterRedundantWhitespace"},
    {"dt", "ERRORCHECK_DUPLICATE_TRANSLATIONS", nullptr, nullptr, false, nullptr},
    {"dc", "ERRORCHECK_DUPLICATE_COMBINATIONS", nullptr, nullptr, false, nullptr},
    {"cc", "ERRORCHECK_COMBINATIONS", nullptr, nullptr, false, nullptr},
};

// A separate heading counts only in rows without a key: ERRCAT_PARSE gives "Parse error" for the
// summary and "Parse Error" for the heading, while a keyed row gives its translation for both. The
// result is plain text; the functions that write it to the page escape it.
std::wstring CategoryText(int c, bool heading)
{
    const zsCategoryText& t = kCategories[c];
    std::wstring text = t.key ? zTranslate(t.key) : std::wstring(heading && t.heading ? t.heading : t.summary);
    if (t.prefixed)
        text = L"[" + zTranslate("GENERIC_DTD_VALIDATION_ERROR") + L"] " + text;
    return text;
}

// Everything that comes from the document or a translation passes through here before it joins the
// page, since the page itself is markup and is not escaped again.
std::string Esc(const std::wstring& text)
{
    return zToUTF8(zEscapeHTMLChars(text));
}

// Accepts null, which std::wstring's constructor does not.
std::string Esc(const wchar_t* text)
{
    return text ? Esc(std::wstring(text)) : std::string();
}

std::string Num(long long n)
{
    return std::to_string(n);
}

// A null element is taken as a text node, which is how a violation with a text child arrives. The
// name is returned unescaped.
std::wstring ElementName(const zcElement* elem)
{
    return elem ? std::wstring(elem->GetName()) : zTranslate("TEXTNODE");
}

// Writes the lists of one check into a page.
class zcReportWriter
{
public:
    // Keeps references to the page and the options, so both must outlive the writer. The link
    // colour and the translated filter word are fetched once here because many links repeat them.
    zcReportWriter(std::string& page, zcDocument* doc, const zsErrorReportOptions& options)
        : m_sPage(page), m_pDoc(doc), m_Options(options)
    {
        zcStyles* styles = doc ? doc->GetCurrentStyles() : nullptr;
        m_sLinkColour = zGetColourF(styles);
        // FilterLink puts a "#" before the colour, so an empty one would leave a broken attribute;
        // black stands in.
        if (m_sLinkColour.empty())
            m_sLinkColour = "000000";
        m_sFilterWord = Esc(zTranslate("STATISTICS_FILTER"));
    }

    // A missing entry still leaves a visible "(null)", so the list keeps one item per finding.
    void Entry(zcEntry* entry, std::vector<zsHighlight>* highlights = nullptr)
    {
        if (!entry) {
            m_sPage += "(null)";
            return;
        }
        Entry2HTML(m_sPage, entry, m_Options.format, highlights, m_Options.bClickToSelect, false, true, nullptr);
    }

    // For findings that are known by a node: the entry around the node is what gets rendered.
    void EntryOfNode(zcNode* node, std::vector<zsHighlight>* highlights = nullptr)
    {
        Entry(node ? zGetNodeEntry(node, true) : nullptr, highlights);
    }

    // Takes two nodes because they can differ: the first only locates the entry to render, the
    // second gets the border. Parse errors pass the entry and its error node, the other callers
    // the same node twice. The attribute is null when the finding is not tied to one.
    void EntryMarked(zcNode* entryNode, zcNode* node, zcAttribute* attr, int borderStyle)
    {
        std::vector<zsHighlight> marks;
        marks.emplace_back(node, attr);
        marks.back().SetBorder(1.0f, L"FF2222", borderStyle);
        EntryOfNode(entryNode, &marks);
    }

    // Both arguments go into the page as they are, so the caller must hand over escaped text, such
    // as "_&gt;=2" in the breakdown.
    std::string FilterLink(const std::string& target, const std::string& text)
    {
        return "<a href=\"zedra://" + target + "\"><font color=\"#" + m_sLinkColour + "\">" + text + "</font></a>";
    }

    // Groups the violations by parent and child element and writes one line per pair with its
    // count, and links that fit the relation the DTD gives for the pair.
    void ConstraintBreakdown(const std::vector<SConstraintViolation>& list)
    {
        zcDebugInfo scope("BreakdownConstraintViolation");
        struct zsPair
        {
            zcElement* parent;
            zcElement* child;
            int count;
        };
        // Keyed by ids rather than pointers, so the lines come out in the same order for the same
        // DTD.
        std::map<std::pair<moID, long long>, zsPair> pairs;
        for (const SConstraintViolation& v : list) {
            // Without a parent there is no pair to name, so the counts of the lines can add up to
            // less than the category's count.
            if (!v.pParentElement)
                continue;
            // Text children have no element id; -1 gathers them in one line per parent.
            long long childKey = v.pChildElement ? (long long)v.pChildElement->GetID() : -1;
            // An existing pair is left as it is and a new one starts at 0, so the increment below
            // is right in both cases.
            auto [it, added] = pairs.try_emplace({v.pParentElement->GetID(), childKey}, zsPair{v.pParentElement, v.pChildElement, 0});
            ++it->second.count;
        }
        m_sPage += "<div style=\"font-size:1em;margin:4px;padding:3px;border:1px solid #808080\">";
        for (auto& [key, p] : pairs) {
            m_sPage += Num(p.count) + " : " + Esc(ElementName(p.parent)) + "-&gt;" + Esc(ElementName(p.child));
            // The links need two element ids, so a line for a text child ends after the names.
            if (p.child) {
                std::string ids = Num(p.parent->GetID()) + "," + Num(p.child->GetID());
                m_sPage += " [ ";
                zcChildRelation rel;
                // Separates a relation that exists but was broken from one the DTD lacks. Only the
                // first has a constraint to show.
                if (p.parent->FindChildByID(p.child->GetID())) {
                    if (p.parent->GetChildByID(p.child->GetID(), rel)) {
                        m_sPage += "Specified child relation in DTD: \"" + Esc(zGetDTDChildRelationName(rel.eConstraint)) + "\" ";
                        // The links offer just the counts that can break the constraint. CHILD_ONE
                        // fails with no child or with several, so it gets two links;
                        // CHILD_ONEORMORE fails only with none and CHILD_ZEROORONE only with
                        // several. For parent 12 and child 30 the first link's target is
                        // "FILTER_CHILD_NUM:12,30,0,0/".
                        switch (rel.eConstraint) {
                        case CHILD_ONE:
                            m_sPage += "| " + FilterLink("FILTER_CHILD_NUM:" + ids + ",0,0/", m_sFilterWord + "_0") + " | " +
                                       FilterLink("FILTER_CHILD_NUM:" + ids + ",2,1/", m_sFilterWord + "_&gt;=2");
                            break;
                        case CHILD_ONEORMORE:
                            m_sPage += "| " + FilterLink("FILTER_CHILD_NUM:" + ids + ",0,0/", m_sFilterWord);
                            break;
                        case CHILD_ZEROORONE:
                            m_sPage += "| " + FilterLink("FILTER_CHILD_NUM:" + ids + ",2,1/", m_sFilterWord);
                            break;
                        default:
                            break;
                        }
                    }
                } else {
                    // The repair changes the DTD, so it is offered only when the options allow it;
                    // the filter link is there either way.
                    if (m_Options.bFixLinks)
                        m_sPage += FilterLink("FIX_MISSINGCHILDRELATIONINDTD:" + ids + "/", "Fix missing child relation in DTD") + " | ";
                    m_sPage += FilterLink("FILTER_CHILD_NUM:" + ids + ",1,1/", m_sFilterWord);
                }
                m_sPage += " ]";
            }
            m_sPage += "<br>";
        }
        m_sPage += "</div>";
    }

    // Counts the missing attributes per attribute and writes "count : element::attribute" lines in
    // the order in which the attributes first turn up.
    void RequiredBreakdown(const std::vector<SRequiredAttribute>& list)
    {
        zcDebugInfo scope("BreakdownMissingRequired");
        std::map<zcAttribute*, int> counts;
        // The map sorts by pointer value, which can change from run to run; this list keeps the
        // order of discovery for the output.
        std::vector<zcAttribute*> order;
        // The post-increment yields the old count, so an attribute is added to the order only at
        // its first occurrence.
        for (const SRequiredAttribute& r : list)
            if (counts[r.pAttribute]++ == 0)
                order.push_back(r.pAttribute);
        m_sPage += "<div style=\"font-size:1em;margin:4px;padding:3px;border:1px solid #808080\">";
        for (zcAttribute* attr : order) {
            zcElement* owner = attr ? attr->GetOwnerElement() : nullptr;
            // Guards the names read below: an attribute that is null, unnamed or without a named
            // owner gets no line.
            if (ZSOFTASSERT(attr && *attr->GetName() && owner && *owner->GetName(), "attribute with name and owner"))
                continue;
            m_sPage += Num(counts[attr]) + " : " + Esc(owner->GetName()) + "::" + Esc(attr->GetName()) + "<br>";
        }
        m_sPage += "</div>";
    }

    // Writes heading and list of one category. The heading gives the full count and the list stops
    // at the limit: 1000 findings give "1000", the note on 400, and 400 items. With 0 findings
    // neither is written. Since the loops index by Count, it must not exceed the size of the list
    // that the case reads.
    void Details(const zsErrorCheckResult& r, int c)
    {
        const int count = r.Count(static_cast<zeErrorCategory>(c));
        zErrCheckGenerateHTML(m_sPage, kCategories[c].anchor, CategoryText(c, true), count);
        const int shown = std::min(count, zERRORREPORT_MAX_ITEMS);
        switch (c) {
        case ERRCAT_CHILDRELATION:
            for (int i = 0; i < shown; ++i) {
                const SConstraintViolation& v = r.aConstraints[i];
                EntryOfNode(v.pNode);
                std::string parent = Esc(ElementName(v.pParentElement));
                // Tested first because the branches after it read the child element's id or name.
                // No child element means that text stands where the DTD does not allow it.
                if (!v.pChildElement) {
                    m_sPage += " <b>(Invalid child type in DTD: " + parent + "-&gt;" + Esc(zTranslate("TEXTNODE")) + ")</b>";
                } else if (v.nRelation == DTD_CHILD_NOTALLOWED) {
                    m_sPage += " <b>(Invalid child type in DTD: " + parent + "-&gt;" + Esc(ElementName(v.pChildElement)) + ")</b>";
                    // The link is built from both element ids, and the parent may be null here.
                    if (m_Options.bFixLinks && v.pParentElement)
                        m_sPage += " " + FilterLink("FIX_MISSINGCHILDRELATIONINDTD:" + Num(v.pParentElement->GetID()) + "," +
                                                        Num(v.pChildElement->GetID()) + "/",
                                                    "[FIX IN DTD]") +
                                   "<br>";
                } else {
                    // The pair is allowed by the DTD, so the fault lies in the number of children;
                    // the name of the broken rule is shown instead of a repair.
                    m_sPage += " <b>(Rule: " + Esc(zGetDTDChildRelationName(v.nRelation)) + ": " + parent + "-&gt;" +
                               Esc(ElementName(v.pChildElement)) + ")</b>";
                }
                m_sPage += "<br>";
            }
            break;
        case ERRCAT_ORDER:
            for (int i = 0; i < shown; ++i) {
                const SOrderViolation& v = r.aOrder[i];
                // Looked up once, because the rendering, the jump link and the repair link all
                // refer to this entry. A missing entry becomes id 0 in the links.
                zcEntry* entry = v.pNode ? zGetNodeEntry(v.pNode, true) : nullptr;
                Entry(entry);
                m_sPage += " <b>(Invalid order in relation to next sibling: <a href=\"zedra://L:" +
                           Num(entry ? entry->GetID() : 0) + "/\">" + Esc(ElementName(v.pParentElement)) + ":" +
                           Esc(ElementName(v.pElement)) + "-" + Esc(ElementName(v.pNextElement)) + "</a>";
                // The target reads parent-element,next,entry.node, for example "5-7,6,120,4431"
                // with a full stop before the last number. The three elements must exist for their
                // ids; a missing entry or node is written as 0.
                if (m_Options.bFixLinks && v.pParentElement && v.pElement && v.pNextElement)
                    m_sPage += " " + FilterLink("FIX_ELEMENTORDERINDTD:" + Num(v.pParentElement->GetID()) + "-" +
                                                    Num(v.pElement->GetID()) + "," + Num(v.pNextElement->GetID()) +
                                                    "," + Num(entry ? entry->GetID() : 0) + "." +
                                                    Num(v.pNode ? v.pNode->GetID() : 0) + "/",
                                                "[FIX IN DTD]");
                m_sPage += ")</b><br>";
            }
            break;
        case ERRCAT_MISSINGREQUIRED:
            for (int i = 0; i < shown; ++i) {
                const SRequiredAttribute& v = r.aRequired[i];
                EntryOfNode(v.pNode);
                m_sPage += " (" + Esc(ElementName(v.pElement)) + "::" + Esc(v.pAttribute ? v.pAttribute->GetName() : L"") +
                           ")<br>";
            }
            break;
        case ERRCAT_PARSE:
            // The two lists run in parallel: item i of the nodes is the error node of entry i.
            for (int i = 0; i < shown; ++i)
                EntryMarked(r.aParseEntries[i], r.aParseNodes[i], nullptr, BORDER_DASHED);
            break;
        case ERRCAT_ENTITIES:
        case ERRCAT_INLINEREFS: {
            // Both lists hold nodes that lie inside an entry, so the same node finds the entry and
            // takes the border.
            const auto& list = c == ERRCAT_ENTITIES ? r.aEntities : r.aInlineRefs;
            for (int i = 0; i < shown; ++i)
                EntryMarked(list[i], list[i], nullptr, BORDER_DASHED);
            break;
        }
        case ERRCAT_EMPTYREFERENCES:
        case ERRCAT_REFERENCESTOSELF:
        case ERRCAT_EMPTYSENSES:
        case ERRCAT_EMPTYDEFINITIONS:
        case ERRCAT_EMPTYENTRIES: {
            // Picks the list by reference, without a copy. The last branch stands for
            // ERRCAT_EMPTYENTRIES, so a new case label above needs its own branch here.
            const auto& list = c == ERRCAT_EMPTYREFERENCES   ? r.aEmptyReferences
                               : c == ERRCAT_REFERENCESTOSELF ? r.aReferencesToSelf
                               : c == ERRCAT_EMPTYSENSES      ? r.aEmptySenses
                               : c == ERRCAT_EMPTYDEFINITIONS ? r.aEmptyDefinitions
                                                              : r.aEmptyEntries;
            for (int i = 0; i < shown; ++i) {
                EntryOfNode(list[i]);
                m_sPage += "<br>";
            }
            break;
        }
        case ERRCAT_NESTING:
            for (int i = 0; i < shown; ++i) {
                const zsMarkupError& e = r.aMarkup[i];
                EntryMarked(e.pNode, e.pNode, e.pAttribute, BORDER_DOTTED);
                m_sPage += "<br>";
            }
            break;
        case ERRCAT_WHITESPACE:
            // The link for all entries comes once, ahead of the items, and has "ALL" where the
            // links below have an entry id. The count test keeps it out of an empty category,
            // which has no heading either.
            if (count > 0 && m_Options.bWhitespaceFixLinks)
                m_sPage += " " + FilterLink("FIX_REDUNDANTWHITESPACE:ALL/", "[FIX ALL]") + "<br>";
            for (int i = 0; i < shown; ++i) {
                Entry(r.aWhitespace[i]);
                if (m_Options.bWhitespaceFixLinks)
                    m_sPage += " " + FilterLink("FIX_REDUNDANTWHITESPACE:" + Num(r.aWhitespace[i]->GetID()) + "/", "[FIX]");
                m_sPage += "<br>";
            }
            break;
        // Takes the remaining categories, whose lists hold entries rather than nodes. A category
        // added to the enum without its own case would land here and index aCombinations.
        default: {
            const auto& list = c == ERRCAT_DUPLICATETRANSLATIONS   ? r.aDuplicateTranslations
                               : c == ERRCAT_DUPLICATECOMBINATIONS ? r.aDuplicateCombinations
                                                                   : r.aCombinations;
            for (int i = 0; i < shown; ++i) {
                Entry(list[i]);
                m_sPage += "<br>";
            }
            break;
        }
        }
    }

private:
    std::string& m_sPage;
    zcDocument* m_pDoc;
    // The caller's object, not a copy.
    const zsErrorReportOptions& m_Options;
    // Hex digits without the leading "#".
    std::string m_sLinkColour;
    // Already escaped, ready for the page.
    std::string m_sFilterWord;
};

}  // namespace

// Without a document there is nobody to ask about rights, and the answer is no.
bool zErrorReportMayFixEntries(zcDocument* doc)
{
    return doc && zUserCanEditEntries(doc);
}

void zErrCheckGenerateSummaryHTML(std::string& page, const char* anchor, const std::wstring& text, int count)
{
    // An empty category gets no link, because the details write no anchor for it and the link
    // would lead nowhere.
    if (count == 0) {
        page += "<br><font color=\"#B0B0B0\">" + Esc(text) + "</font>: 0";
        return;
    }
    page += std::string("<br><a href=\"#") + anchor + "\"><font color=\"#B0B0B0\"><b>" + Esc(text) + "</b></font></a><b>: " +
            Num(count) + "</b>";
    // The caller passes only the anchor, so the row is found by it. It is compared as a string,
    // since equal texts need not share an address.
    for (const zsCategoryText& c : kCategories)
        if (c.filterClass && std::string(anchor) == c.anchor)
            page += std::string(" (<a href=\"zedra://FILTER/") + c.filterClass + "\">" +
                    Esc(zTranslate("STATISTICS_FILTER")) + "</a>)";
}

void zErrCheckGenerateHTML(std::string& page, const char* anchor, const std::wstring& text, int count)
{
    // Logged before the early return, so empty categories show up too; the size is that of the
    // page before this heading.
    moLog(L"ErrCheck:GenerateHTML:%d,%ls [%d]", count, text.c_str(), (int)page.size());
    if (count == 0)
        return;
    page += std::string("<p><a name=\"") + anchor + "\"></a><b>" + Esc(text) + ": " + Num(count);
    if (count > zERRORREPORT_MAX_ITEMS)
        page += " (Showing only " + Num(zERRORREPORT_MAX_ITEMS) + ")";
    page += "</b><p>";
}

std::string zGenerateErrorReport(const zsErrorCheckResult& r, zcDocument* doc, const zsErrorReportOptions& options)
{
    std::string page;
    // Room for about 100 bytes per finding plus 32 KB, to spare repeated growth: 500 findings
    // reserve 82768 bytes. The cast comes before the multiplication, so a large total does not
    // overflow int.
    page.reserve((size_t)r.Total() * 100 + 32768);
    zcReportWriter writer(page, doc, options);
    zGenerateHTMLHeader(page, "-", false, nullptr, nullptr, nullptr, nullptr, nullptr);
    page += "<b>" + Esc(zTranslate("ERRORCHECK_FOUND")) + " " + Num(r.Total()) + "</b>";
    if (r.bCancelled)
        page += " <b>(" + Esc(zTranslate("ERRORCHECK_CANCELLED")) + ")</b>";
    page += "<p>";
    moLog("ErrCheck:GenerateHTML:DTD_VALIDATION");
    for (int c = 0; c < ERRCAT_COUNT; ++c) {
        if (!zErrorCategoryChecked(static_cast<zeErrorCategory>(c)))
            continue;
        if (c == ERRCAT_ORDER)
            moLog("ErrCheck:GenerateHTML:ERRORCHECK_ORDER");
        if (c == ERRCAT_PARSE)
            moLog("ErrCheck:GenerateHTML:Parse error");
        const int count = r.Count(static_cast<zeErrorCategory>(c));
        zErrCheckGenerateSummaryHTML(page, kCategories[c].anchor, CategoryText(c, false), count);
        // Follows straight after the summary line, so that each breakdown stands under its own
        // category.
        if (c == ERRCAT_CHILDRELATION && count)
            writer.ConstraintBreakdown(r.aConstraints);
        if (c == ERRCAT_MISSINGREQUIRED && count)
            writer.RequiredBreakdown(r.aRequired);
    }
    page += "<p>_____________________________________________<p>";
    // A second pass, so that the whole summary stands above the first detail list.
    for (int c = 0; c < ERRCAT_COUNT; ++c)
        if (zErrorCategoryChecked(static_cast<zeErrorCategory>(c)))
            writer.Details(r, c);
    page += "</body></html>";
    return page;
}
