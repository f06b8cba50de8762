/*
 * Builds two pages that tally what stands in or next to the instances of an element type.
 * zStatsChildValuesPage decodes a link into a zsChildValuesQuery and runs statsSCV over the
 * reported elements in five passes with different settings; zStatsSiblingPatternsPage runs
 * statsSSP, which prints five fixed tables per element. Both collect instance nodes, turn them
 * into text keys, count the keys in a zsTally and print it sorted. Keys stay unescaped wide text
 * until Cell writes them. statsSCV and statsSSP each hold the document's read lock for their own
 * duration.
 */
#include "editor/statistics/statschildvalues.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "Shared/localisation/translate.h"
#include "editor/statistics/statsvalues.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/model/node.h"
#include "quendle/model/query.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

namespace
{

constexpr wchar_t kNoBreakSpace = L'\u00A0';
// The census's progress display: cancel, modal, hidden when done, elapsed and remaining time.
constexpr int kProgressFlags = zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL | zPROGRESS_AUTO_HIDE |
                               zPROGRESS_ELAPSED_TIME | zPROGRESS_SMOOTH | zPROGRESS_REMAINING_TIME |
                               zPROGRESS_CAN_SKIP;

std::string Esc(const std::wstring& text) { return zToUTF8(zEscapeHTMLChars(text)); }
std::string Cell(const std::wstring& text) { return text.empty() ? std::string("&nbsp;") : Esc(text); }

std::wstring NoBreak(std::wstring text)
{
    // A browser would collapse runs of plain spaces. Where this is applied before counting, texts
    // that differ just in plain and no-break spaces share one row.
    std::replace(text.begin(), text.end(), L' ', kNoBreakSpace);
    return text;
}

// Counts by value; for statsSCV also the definition of each value's latest occurrence.
struct zsTally
{
    std::unordered_map<std::wstring, std::pair<int, std::wstring>> values;
    void Add(const std::wstring& value, const std::wstring& definition = {})
    {
        // A new value starts at count 0. The definition is overwritten on each add, even by an
        // empty one, so the last occurrence decides whether the row can get a link.
        auto& slot = values[value];
        ++slot.first;
        slot.second = definition;
    }
    // The values in display order.
    std::vector<zsStatsValue> Sorted() const
    {
        std::vector<zsStatsValue> out;
        out.reserve(values.size());
        for (const auto& [text, slot] : values)
            out.push_back(zsStatsValue{text, slot.first});
        // The hash map has no usable order, so the row order comes from zStatsValueBefore alone.
        std::sort(out.begin(), out.end(), zStatsValueBefore);
        return out;
    }
};

// How statsSCV writes one sibling.
std::wstring Rendering(zcNode* y, const zsChildValuesQuery& q, bool useQuery)
{
    // A query, when allowed and set, takes precedence over the node's class and over bWithTags.
    if (useQuery && !q.sQuery.empty())
        return zQueryS(y, q.sQuery);
    if (y->IsKindOfClass(NODE_TEXTNODE))
        return L"[text:" + static_cast<zcText*>(y)->GetText() + L"]";
    if (zcElement* e = y->GetElement()) {
        const std::wstring name = e->GetName() ? e->GetName() : L"";
        std::wstring r = y->GenerateXMLChildren(false, true);
        // The name is wrapped round the content raw; Cell escapes the whole value later, so the
        // tags show as text on the page.
        return q.bWithTags ? L"<" + name + L">" + r + L"</" + name + L">" : r;
    }
    return y->GenerateXMLChildren(false, true);
}

// The instances of elem the census looks at; counts the entries for the filter line.
std::vector<zcNode*> Instances(zcDocument* doc, zcElement* elem, bool filtered, int& passed, int& total)
{
    std::vector<zcNode*> out;
    const moID id = elem->GetID();
    // The unfiltered search starts at the document root and leaves passed and total as they were;
    // statsSCV prints them just for a filtered query.
    if (!filtered) {
        if (zcNode* root = doc->GetDocumentRoot())
            root->FindDescendantsOfElementType(id, out);
        return out;
    }
    const int sections = doc->GetNumSections();
    for (int i = 0; i < sections; ++i) {
        zcLanguage* section = doc->GetSection((unsigned)i);
        if (!section)
            continue;
        // The section's filter is the one of its place among the sections.
        zcFilter* filter = doc->GetCurrentFilter((unsigned)i);
        const int n = section->GetNumEntries();
        // Counts the entries before any test, while passed rises for those that get through:
        // sections of 10 and 5 entries with 4 and 5 passing end as 9 of 15. A section without a
        // filter lets its entries pass.
        total += n;
        for (int k = 0; k < n; ++k) {
            zcEntry* entry = section->GetEntry(k);
            if (!entry || (filter && !filter->Pass(entry, nullptr)))
                continue;
            entry->FindDescendantsOfElementType(id, out);
            ++passed;
        }
    }
    return out;
}

// statsSSP's part of a sibling: quoted text, "<name>", or nothing.
std::wstring Quoted(const std::wstring& text) { return L"'" + NoBreak(text) + L"'"; }
// False means there is nothing to report and out is unchanged: no node, CDATA while cdata is
// false, or another node without an element.
bool Part(zcNode* y, bool cdata, std::wstring& out)
{
    if (!y)
        return false;
    if (y->IsKindOfClass(NODE_TEXTNODE)) {
        out = Quoted(static_cast<zcText*>(y)->GetText());
        return true;
    }
    if (y->IsKindOfClass(NODE_CDATA)) {
        if (!cdata)
            return false;
        out = Quoted(static_cast<zcCDATA*>(y)->GetText());
        return true;
    }
    if (zcElement* e = y->GetElement()) {
        out = L"<" + std::wstring(e->GetName() ? e->GetName() : L"") + L">";
        return true;
    }
    return false;
}
// A part where a missing sibling reads "(_NULL_)" and a sibling without a part reads empty.
std::wstring PartOrNull(zcNode* y)
{
    if (!y)
        return L"(_NULL_)";
    std::wstring out;
    // The result can be ignored, since out is still empty when Part returns false.
    Part(y, true, out);
    return out;
}

}  // namespace

// Returns false with page untouched when doc or elem is null or the user cancels, because the
// table is built in a local string and appended at the end.
bool statsSCV(zcDocument* doc, zcElement* elem, std::string& page, const zsChildValuesQuery& q, zcProgress* progress,
              const zfStatsCopyLink& copyLink)
{
    if (!doc || !elem)
        return false;
    zcDocumentReadLock lock(doc);
    int passed = 0, total = 0;
    const std::vector<zcNode*> instances = Instances(doc, elem, q.bFiltered, passed, total);
    const std::wstring name = elem->GetName() ? elem->GetName() : L"";
    const int count = (int)instances.size();
    // The display starts over with each call, its range being this element's instances.
    if (progress)
        progress->Init(zTranslate("GENERIC_PLEASEWAIT"), L"-", count, kProgressFlags);
    zcLog::LogStr("Elem -> (X)");

    zsTally tally;
    // Clamps to one or two siblings: 0 gives 1, and 5 gives 2.
    const int steps = q.nSteps >= 2 ? 2 : 1;
    for (int p = 0; p < count; ++p) {
        if (progress && progress->ShouldUpdate() &&
            !progress->Update(p + 1, L"[" + name + L"] " + std::to_wstring(p + 1) + L"/" + std::to_wstring(count)))
            return false;
        zcNode* x = instances[(size_t)p];
        std::wstring value, definition;
        if (q.bBetween) {
            zcNode* n1 = x->GetNext();
            zcElement* own = x->GetElement();
            // This adds a value and the code then goes on to add another, so one instance can
            // count twice. For siblings a a a, the first a counts here and again below with the
            // middle a as its value.
            if (n1 && own && n1->GetElement() == own)
                tally.Add(L"(nil between; directly-adjacent)");
            zcNode* n2 = n1 ? n1->GetNext() : nullptr;
            // The value is the one sibling between two instances: in a x a the first a yields x,
            // and the last, having no second sibling after it, yields (N/A).
            value = n2 && own && n2->GetElement() == own ? Rendering(n1, q, false) : L"(N/A)";
        }
        else if (q.nSide == 0)
            value = x->GenerateXMLChildren(false, true);
        else {
            zcNode* y = x;
            for (int s = 0; s < steps; ++s) {
                // y moves on from the last sibling looked at. When the next one is missing, the
                // value keeps what was gathered so far, possibly nothing, and is still counted.
                y = q.nSide < 0 ? y->GetPrevious() : y->GetNext();
                if (!y)
                    break;
                const std::wstring r = Rendering(y, q, true);
                // Going left, the farther sibling comes second and is put in front, which keeps
                // document order: from x in A B x, first B and then A give AB.
                value = q.nSide < 0 ? r + value : value + r;
                // A definition is built for one case: a single step to the left, no query, and a
                // text node. It takes the text before NoBreak, so its plain spaces survive.
                if (q.nSide < 0 && steps == 1 && q.sQuery.empty() && y->IsKindOfClass(NODE_TEXTNODE) && x->GetElement()) {
                    const std::wstring text = static_cast<zcText*>(y)->GetText();
                    // Text with a comma is put in quotes, so a,b is written as "a,b" while ab
                    // stays bare.
                    definition = L"root=t," + x->GetElementName() + L"\rt=textnode:" +
                                 (text.find(L',') == std::wstring::npos ? text : L"\"" + text + L"\"");
                }
            }
        }
        tally.Add(NoBreak(std::move(value)), definition);
    }

    std::string table;
    if (q.bFiltered)
        table += "<div>USE FILTERS: " + std::to_string(passed) + "/" + std::to_string(total) + " entries</div>";
    table += "\n<table border=1 cellspacing=0 cellpadding=0>";
    table += "<tr><td>&nbsp;</td><td><b>&lt;" + Esc(name) + "&gt;-&gt;(X)</b></tr>";
    for (const zsStatsValue& v : tally.Sorted()) {
        // The key comes from the tally itself, so this lookup finds it and inserts nothing.
        const std::wstring& definition = tally.values[v.m_strValue].second;
        // A row becomes a link when a callback was passed, the value has a definition and the
        // callback returns a non-empty string; otherwise the value stands alone.
        const std::string href = copyLink && !definition.empty() ? copyLink(definition) : std::string();
        const std::string open = href.empty() ? "" : "<a href=\"" + href + "\">";
        const std::string close = href.empty() ? "" : "</a>";
        table += "<tr><td align=right style=\"padding:1px\">" + std::to_string(v.m_nCount) +
                 "</td><td style=\"padding:1px;background-color:#FFFFFF\"><span style=\"background-color:#F6F6F6;"
                 "border-right:1px dotted #A0A0A0\">" +
                 open + Cell(v.m_strValue) + close + "</span></td></tr>";
    }
    table += "</table><p>&nbsp;</p>";
    page += table;
    return true;
}

void statsSSP(zcDocument* doc, zcElement* elem, std::string& page)
{
    if (!doc || !elem)
        return;
    zcDocumentReadLock lock(doc);
    std::vector<zcNode*> instances;
    if (zcNode* root = doc->GetDocumentRoot())
        root->FindDescendantsOfElementType(elem->GetID(), instances);
    // This form is escaped for the headings, which go out as HTML; tag below stays raw because it
    // becomes part of a value that Cell escapes.
    const std::string name = Esc(elem->GetName() ? elem->GetName() : L"");
    const std::wstring tag = L"<" + std::wstring(elem->GetName() ? elem->GetName() : L"") + L">";

    // start and heading have to be finished HTML. The count callback decides per instance whether
    // to add a value, so the rows need not sum to the number of instances.
    auto table = [&](const char* start, const std::string& heading, auto&& count) {
        zsTally tally;
        for (zcNode* x : instances)
            count(x, tally);
        page += start;
        page += heading;
        for (const zsStatsValue& v : tally.Sorted())
            page += "<tr><td>" + std::to_string(v.m_nCount) + "</td><td>" + Cell(v.m_strValue) + "</td></tr>";
        page += "</table>";
    };
    table("<table border=1 cellspacing=0 cellpadding=0 style=\"color:blue\">",
          "<tr><td>&nbsp;</td><td><b>&lt;" + name + "&gt;(X)</b></td></tr>", [](zcNode* x, zsTally& t) {
              // A missing sibling is counted as (_NULL_), whereas one without a part is left out.
              // CDATA falls under the latter here, since cdata is false; the table for the
              // previous sibling counts it.
              zcNode* n = x->GetNext();
              std::wstring part;
              if (!n)
                  t.Add(L"(_NULL_)");
              else if (Part(n, false, part))
                  t.Add(part);
          });
    zcLog::LogStr("Previous");
    table("<table border=1 cellspacing=0 cellpadding=0 style=\"color:green\">",
          "<tr><td>&nbsp;</td><td><b>(X)&lt;" + name + "&gt;</b></td></tr>", [](zcNode* x, zsTally& t) {
              zcNode* n = x->GetPrevious();
              std::wstring part;
              if (!n)
                  t.Add(L"(_NULL_)");
              else if (Part(n, true, part))
                  t.Add(part);
          });
    zcLog::LogStr("Between");
    table("<table border=1 cellspacing=0 cellpadding=0 style=\"color:red\">",
          "<tr><td>&nbsp;</td><td><b>&lt;" + name + "&gt;(X)&lt;" + name + "&gt;</b></tr>",
          [elem](zcNode* x, zsTally& t) {
              // For siblings a, text, a the first a adds the quoted text. An instance with fewer
              // than two siblings after it, or with another type in second place, adds nothing.
              zcNode* n1 = x->GetNext();
              zcNode* n2 = n1 ? n1->GetNext() : nullptr;
              std::wstring part;
              if (n2 && n2->GetElement() == elem && Part(n1, true, part))
                  t.Add(part);
          });
    zcLog::LogStr("Elem (X) (Y)");
    table("<table border=1 cellspacing=0 cellpadding=0>", "<tr><td>&nbsp;</td><td><b>&lt;" + name + "&gt;(X),(Y)</b></tr>",
          [](zcNode* x, zsTally& t) {
              zcNode* n1 = x->GetNext();
              zcNode* n2 = n1 ? n1->GetNext() : nullptr;
              // Each instance adds one value here: with one last sibling b after it, the tag of b
              // followed by (_NULL_), and with none, (_NULL_) twice.
              t.Add(PartOrNull(n1) + PartOrNull(n2));
          });
    zcLog::LogStr("(X) Elem (Y)");
    table("<table border=1 cellspacing=0 cellpadding=0 style=\"color:#700070\">",
          "<tr><td>&nbsp;</td><td><b>(X)&lt;" + name + "&gt;(Y)</b></tr>", [&tag](zcNode* x, zsTally& t) {
              t.Add(PartOrNull(x->GetPrevious()) + tag + PartOrNull(x->GetNext()));
          });
}

namespace
{
// The element types a page reports: the one named, or every one but the special ones and the
// entry.
std::vector<zcElement*> ReportedElements(zcDocument* doc, int elemID)
{
    std::vector<zcElement*> out;
    zcDTD* dtd = doc ? doc->GetDTD() : nullptr;
    if (!dtd)
        return out;
    // An ID the structure does not know falls through to the full list, as 0 does.
    if (zcElement* e = elemID > 0 ? dtd->GetElementByID((moID)elemID) : nullptr) {
        out.push_back(e);
        return out;
    }
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i)
        if (zcElement* e = dtd->GetElement(i); e && !zIsSpecialElement(e->GetID()) && e->GetID() != ELEMID_ENTRY)
            out.push_back(e);
    return out;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

// The link without "zedra://" and one trailing "/".
std::wstring Normalised(std::wstring link)
{
    // 8 is the length of the prefix. It has to go before IDAfterColon runs, which takes the first
    // colon and would stop at the one in the prefix.
    if (StartsWith(link, L"zedra://"))
        link.erase(0, 8);
    // A slash left behind would fail the digit check in IDAfterColon and turn the ID into 0.
    if (!link.empty() && link.back() == L'/')
        link.pop_back();
    return link;
}

int IDAfterColon(const std::wstring& text)
{
    const size_t colon = text.find(L':');
    if (colon == std::wstring::npos)
        return 0;
    const std::wstring digits = text.substr(colon + 1);
    // Nine digits reach 999999999 at most, which fits an int, so stoi cannot overflow. 12 gives
    // 12, while 12x, an empty rest or ten digits give 0, which selects the full element list.
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), iswdigit))
        return 0;
    return std::stoi(digits);
}

// The targets have to match the id attributes in the kSections headings.
const char* const kAnchorBar =
    "<div><a href=\"#h1\">_h1_</a> <a href=\"#h2\">_h2_</a> <a href=\"#h3\">_h3_</a> <a href=\"#h4\">_h4_</a> "
    "<a href=\"#h5\">_h5_</a> </div>";
}  // namespace

std::string zStatsChildValuesPage(zcDocument* doc, const std::wstring& link, const zsStatsBarLook& look,
                                  zcProgress* progress, const zfStatsCopyLink& copyLink)
{
    const std::wstring text = Normalised(link);
    const bool filtered = StartsWith(text, L"FILTERED_SHOW_CHILD_VALUES");
    if (!doc || (!filtered && !StartsWith(text, L"SHOW_CHILD_VALUES")))
        return {};
    zsChildValuesQuery base;
    base.bFiltered = filtered;
    // This test and the next two expect SHOW_ at the start, so a FILTERED_ link keeps side 0, the
    // instances' own content. BETWEEN starts with neither L nor R and keeps side 0 too, but
    // statsSCV tests bBetween first.
    base.bBetween = StartsWith(text, L"SHOW_CHILD_VALUES_BETWEEN");
    base.nSide = StartsWith(text, L"SHOW_CHILD_VALUES_L") ? -1 : StartsWith(text, L"SHOW_CHILD_VALUES_R") ? 1 : 0;
    const std::vector<zcElement*> elements = ReportedElements(doc, IDAfterColon(text));

    struct zsSection
    {
        const char* heading;
        bool withTags;
        const wchar_t* query;
        int steps;
    };
    // One pass per row, in page order. query and steps take effect when a side is chosen, since
    // statsSCV applies them in its sibling branch.
    static const zsSection kSections[] = {
        {"<h2 id=\"h1\">--------------- (with element tags)</h2>", true, L"", 1},
        {"<h2 id=\"h2\">--------------- (without element tags)</h2>", false, L"", 1},
        {"<h2 id=\"h3\">--------------- zQuery:/</h2>", false, L"/", 1},
        {"<h2 id=\"h4\">--------------- zQuery:text()</h2>", false, L"text()", 1},
        {"<h2 id=\"h5\">--------------- zQuery:text() 2</h2>", false, L"text()", 2},
    };
    std::string page;
    zStatsAppendHeader(page, doc);
    zStatsAppendCommandBar(page, look);
    page += kAnchorBar;
    for (const zsSection& s : kSections) {
        page += s.heading;
        page += kAnchorBar;
        zsChildValuesQuery q = base;
        q.bWithTags = s.withTags;
        q.sQuery = s.query;
        q.nSteps = s.steps;
        // A cancel drops the whole page, so the caller gets an empty string, the same as for a
        // link of another kind.
        for (zcElement* e : elements)
            if (!statsSCV(doc, e, page, q, progress, copyLink))
                return {};
    }
    page += "</body></html>";
    return page;
}

std::string zStatsSiblingPatternsPage(zcDocument* doc, int elemID, const zsStatsBarLook& look, zcProgress* progress)
{
    if (!doc)
        return {};
    std::string page;
    zStatsAppendHeader(page, doc);
    zStatsAppendCommandBar(page, look);
    zcDTD* dtd = doc->GetDTD();
    // A known ID prints one report without touching the progress display; any other value reports
    // the full list.
    if (zcElement* e = dtd && elemID > 0 ? dtd->GetElementByID((moID)elemID) : nullptr)
        statsSSP(doc, e, page);
    else {
        const std::vector<zcElement*> elements = ReportedElements(doc, 0);
        if (progress)
            progress->Init(zTranslate("GENERIC_PLEASEWAIT"), L"-", (int)elements.size(), kProgressFlags);
        for (size_t i = 0; i < elements.size(); ++i) {
            page += "<p>&nbsp;</p>";
            statsSSP(doc, elements[i], page);
            // This element's tables are already written, so a cancel keeps what was done so far
            // and the page is still closed, unlike the child values page, which returns nothing.
            if (progress && !progress->Update((int)i + 1, elements[i]->GetName() ? elements[i]->GetName() : L""))
                break;
        }
    }
    page += "</body></html>";
    return page;
}
