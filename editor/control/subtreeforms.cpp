/*
 * Reduces a node subtree to a comparable form, its node types and child structure without the text
 * itself, and uses such forms both to filter entries and to count how often each structure occurs.
 * The collection step builds one form per found element, counts equal forms and stores the
 * distinct ones in a shared list. The HTML page links to forms by their position in that list, and
 * a link's index is later turned back into a filter from the same list. A collection must
 * therefore have run before a link index means anything, and each successful one replaces the
 * list.
 */
#include "editor/control/subtreeforms.h"

#include <map>

#include "Shared/editing/editgate.h"
#include "Shared/htmlview/pagehead.h"
#include "editor/control/settingsdialogs.h"
#include "quendle/base/log.h"
#include "quendle/filter/combine.h"
#include "quendle/model/highlight.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

// ---- the form -------------------------------------------------------------------------------------

void zsSubtreeForm::Build(const zcNode* node)
{
    // Type and children are reset before the null check, so a reused form keeps nothing from an
    // earlier node; a null node yields a form without children.
    type = zcNodeTypeDescriptor(node);
    children.clear();
    if (!node)
        return;
    children.resize(static_cast<size_t>(node->GetNumChildren()));
    for (int i = 0; i < node->GetNumChildren(); ++i) {
        // Below the top node the child count must match exactly: -1 makes Match compare all
        // children. Build leaves the top form's own nComparedChildren alone, so callers may set
        // it.
        children[static_cast<size_t>(i)].nComparedChildren = -1;
        children[static_cast<size_t>(i)].Build(node->GetChild(i));
    }
}

// nComparedChildren takes no part in equality or ordering; it affects matching alone.
bool zsSubtreeForm::operator==(const zsSubtreeForm& other) const
{
    return type == other.type && children == other.children;
}

// Strict ordering needed for use as a map key: type first, then number of children, then the
// children from left to right. A form with one child sorts before one of the same type with two,
// whatever the children are. Equal forms return false both ways, which is how the map recognizes
// them as one key.
bool zsSubtreeForm::operator<(const zsSubtreeForm& other) const
{
    if (type < other.type)
        return true;
    if (other.type < type)
        return false;
    if (children.size() != other.children.size())
        return children.size() < other.children.size();
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i] < other.children[i])
            return true;
        if (other.children[i] < children[i])
            return false;
    }
    return false;
}

// Writes an element "a" holding an empty "b" and a text node as <a><b/>text</a>. Other nodes
// without an element add nothing themselves, just what their children write, so different forms
// can give the same text.
void zsSubtreeForm::AppendAsText(std::wstring& out) const
{
    if (zcElement* element = type.GetElement()) {
        const std::wstring name = element->GetName();
        if (children.empty()) {
            out += L"<" + name + L"/>";
            return;
        }
        out += L"<" + name + L">";
        for (const zsSubtreeForm& child : children)
            child.AppendAsText(out);
        out += L"</" + name + L">";
        return;
    }
    if (type.GetClass() == NODE_TEXTNODE)
        out += L"text";
    for (const zsSubtreeForm& child : children)
        child.AppendAsText(out);
}

std::wstring zsSubtreeForm::AsText() const
{
    std::wstring text;
    AppendAsText(text);
    return text;
}

zsSubtreeForm zSimilarForm(const zcNode* node)
{
    zsSubtreeForm form;
    form.Build(node);
    return form;
}

zsSubtreeForm zSimilarChild2Form(const zcNode* node)
{
    zsSubtreeForm form;
    form.Build(node);
    // Must follow Build, which sets the type from the node. With a default descriptor and two
    // compared children, the filter looks at how a node's content begins instead of at the node's
    // own type.
    form.type = zcNodeTypeDescriptor();
    form.nComparedChildren = 2;
    return form;
}

// ---- the filter -----------------------------------------------------------------------------------

const zGUID& zcFilterSimilar::GetGUID() const
{
    static const zGUID g = zStringToGUID(L"{C4A1E7B2-5D3F-4E86-A9C0-1B2D3E4F5A67}");
    return g;
}

bool zcFilterSimilar::Match(const zcNode* node, const zsSubtreeForm& form)
{
    if (!node)
        return false;
    const int cls = form.type.GetClass();
    // The type is not compared when the form's class is negative, or is 0 with no element set; any
    // other type must be equal.
    if (cls >= 0 && (form.type.GetElement() || cls != 0) && !(zcNodeTypeDescriptor(node) == form.type))
        return false;
    if (form.nComparedChildren < 1 && static_cast<size_t>(node->GetNumChildren()) != form.children.size())
        return false;
    for (size_t i = 0; i < form.children.size(); ++i) {
        // With a limit of 2 and a form of five children, children 0 and 1 are compared and i = 2
        // ends in a match. A node with just one child fails at i = 1 in the check below.
        if (form.nComparedChildren > 0 && i >= static_cast<size_t>(form.nComparedChildren))
            return true;
        if (i >= static_cast<size_t>(node->GetNumChildren()))
            return false;
        if (!Match(node->GetChild(static_cast<int>(i)), form.children[i]))
            return false;
    }
    return true;
}

// Searches from the node downwards and stops at a match, so a matching subtree nested inside
// another match gets no highlight of its own. Highlights may be null when just the result is
// wanted.
bool zcFilterSimilar::Pass(zcNode* node, std::vector<zsHighlight>* highlights)
{
    if (!node)
        return false;
    if (Match(node, m_Form)) {
        if (highlights) {
            zsHighlight mark(node, nullptr);
            mark.SetBorder(2.0f, L"404090", BORDER_DOUBLE);
            highlights->push_back(mark);
        }
        return true;
    }
    // Every child is searched, so that each matching subtree is highlighted.
    bool any = false;
    // The |= evaluates Pass for each child even once a match is known; a short-circuiting || would
    // leave later matches unmarked.
    for (zcNode* child : node->GetChildren())
        any |= Pass(child, highlights);
    return any;
}

// ---- statistics -----------------------------------------------------------------------------------

int zsSubtreeStats::TotalCount() const
{
    int total = 0;
    for (const auto& [form, count] : aForms)
        total += count;
    return total;
}

// One list for the whole program, in the same order as aForms of the last successful collection,
// so an index means the same form in both.
std::vector<zsSubtreeForm>& zLastSubtreeForms()
{
    static std::vector<zsSubtreeForm> forms;
    return forms;
}

// Returns false, with the result already reset, when the node is null, has no element or no
// document, or when loading does not complete.
bool zCollectSubtreeStats(zcNode* node, bool filtered, zsSubtreeStats& out)
{
    out = zsSubtreeStats();
    out.bFiltered = filtered;
    zcElement* element = node ? node->GetElement() : nullptr;
    zcDocument* doc = node ? zGetNodeDoc(node) : nullptr;
    if (!element || !doc)
        return false;
    // Statistics over a partly loaded document would be shown as whole: only a full load counts.
    if (zRequestLoadAll(nullptr, true, nullptr, nullptr) <= 0)
        return false;
    std::vector<zcNode*> nodes;
    if (filtered) {
        for (int s = 0; s < doc->GetNumSections(); ++s) {
            zcLanguage* section = doc->GetSection(static_cast<unsigned>(s));
            if (!section)
                continue;
            zcFilter* filter = doc->GetCurrentFilter(static_cast<unsigned>(s));
            // Counts all entries of the section, so the page can show passed against total. A
            // section without a current filter lets each non-null entry pass.
            out.nTotal += section->GetNumEntries();
            for (int i = 0; i < section->GetNumEntries(); ++i) {
                zcEntry* entry = section->GetEntry(i);
                if (!entry || (filter && !filter->Pass(entry, nullptr)))
                    continue;
                entry->FindDescendantsOfElementType(element->GetID(), nodes);
                ++out.nPassed;
            }
        }
    } else if (zcNode* root = doc->GetDocumentRoot()) {
        root->FindDescendantsOfElementType(element->GetID(), nodes);
    }
    // Grouping relies on the form ordering, which also fixes the output order: structure decides,
    // not frequency. Two instances of <a><b/></a> and one of <a/> give <a/> with 1 first, then the
    // other with 2.
    std::map<zsSubtreeForm, int> counts;
    for (zcNode* found : nodes) {
        zsSubtreeForm form;
        form.Build(found);
        ++counts[form];
    }
    std::vector<zsSubtreeForm>& last = zLastSubtreeForms();
    // Cleared after the last early return, so a failed collection leaves the previous list intact.
    last.clear();
    for (const auto& [form, count] : counts) {
        moLog(L"%d\tTREE\t%ls", count, form.AsText().c_str());
        out.aForms.emplace_back(form, count);
        last.push_back(form);
    }
    return true;
}

std::string zBuildSubtreeStatsHTML(const zsSubtreeStats& stats)
{
    std::string page;
    zGenerateHTMLHeader(page, "-", false, nullptr, nullptr, nullptr, "td,table,tr{font-family:arial,tahoma;font-size:0.9em;}",
                        nullptr);
    if (stats.bFiltered)
        page += "<div>USE FILTERS: " + std::to_string(stats.nPassed) + "/" + std::to_string(stats.nTotal) +
                " entries</div>";
    page += "<div>Total element instance count: " + std::to_string(stats.TotalCount()) + "</div>";
    page += "<div>Unique subtree forms: " + std::to_string(stats.aForms.size()) + "</div>";
    page += "<table>";
    for (size_t i = 0; i < stats.aForms.size(); ++i) {
        const std::string index = std::to_string(i);
        page += "<tr><td>" + std::to_string(stats.aForms[i].second) + "</td>";
        page += "<td><a href=\"zedra://STATS_FILTER_SUBTREE/" + index + "\">Filter</a></td>";
        page += "<td><a href=\"zedra://STATS_FILTER_SUBTREE_EXCEPT/" + index + "\">Filter-</a></td>";
        // The form text contains angle brackets, so it is escaped to appear as text in the table.
        page += "<td>" + zEscapeHTMLChars8(zToUTF8(stats.aForms[i].first.AsText())) + "</td></tr>";
    }
    page += "</table></body></html>";
    return page;
}

std::string zSubtreeStatsText(const zsSubtreeStats& stats, bool csv)
{
    std::string text;
    for (const auto& [form, count] : stats.aForms)
        text += std::to_string(count) + (csv ? "," : "\t") + zToUTF8(form.AsText()) + "\n";
    return text;
}

// Returns null for an index outside the last collected list. Excluding builds an OR over the other
// forms: with three forms and index 1, a node passes if it contains form 0 or form 2, even if it
// also contains form 1.
std::unique_ptr<zcFilter> zMakeSubtreeLinkFilter(size_t index, bool exclude)
{
    const std::vector<zsSubtreeForm>& forms = zLastSubtreeForms();
    if (index >= forms.size())
        return nullptr;
    if (!exclude)
        return std::make_unique<zcFilterSimilar>(forms[index]);
    auto any = std::make_unique<zcFilterOr>();
    for (size_t i = 0; i < forms.size(); ++i)
        if (i != index)
            any->AddFilter(new zcFilterSimilar(forms[i]));
    return any;
}

int zDoFilterTest(zcSectionWindowSource* frame, size_t index, bool exclude)
{
    moLog("DoFilterTest");
    if (!frame || index >= zLastSubtreeForms().size())
        return 0;
    int filtered = 0;
    for (zcSectionSettingsTarget* window : frame->GetSectionSettingsTargets())
        if (auto* target = dynamic_cast<zcSectionFilterTarget*>(window)) {
            // The index was checked above, so the filter is not null here. Each window takes
            // ownership of its own filter, hence a new one per window.
            target->AddTemporaryUserFilter(zMakeSubtreeLinkFilter(index, exclude));
            ++filtered;
        }
    return filtered;
}

zcSectionFilterTarget* zSelectedSectionFilterTarget(zcSectionWindowSource* frame)
{
    if (!frame)
        return nullptr;
    // A null window from the lookup, or one that does not support filters, gives null.
    return dynamic_cast<zcSectionFilterTarget*>(zSectionWindowOfSection(frame, zZedraApp()->nSelectedSection));
}

bool zFilterSimilarInSelectedSection(zcSectionWindowSource* frame, zcNode* node, bool child2)
{
    zcSectionFilterTarget* target = zSelectedSectionFilterTarget(frame);
    if (!target || !node)
        return false;
    target->AddTemporaryUserFilter(
        std::make_unique<zcFilterSimilar>(child2 ? zSimilarChild2Form(node) : zSimilarForm(node)));
    return true;
}

namespace
{
zSubtreeStatsFileChooser g_pfnStatsFileChooser = nullptr;
} // namespace

void zSetSubtreeStatsFileChooser(zSubtreeStatsFileChooser chooser)
{
    g_pfnStatsFileChooser = chooser;
}

// Returns true once the statistics are collected, even if no file is written or no window is there
// to show the page.
bool zShowSubtreeStats(zcSectionWindowSource* frame, zcNode* node, bool filtered)
{
    zsSubtreeStats stats;
    if (!zCollectSubtreeStats(node, filtered, stats))
        return false;
    std::wstring path;
    // The order of the tests matters: the chooser is called only if one is set and user
    // interaction is allowed, and a refused or empty path skips writing.
    if (g_pfnStatsFileChooser && !zApp()->GetNoUserInteraction() && g_pfnStatsFileChooser(path) && !path.empty()) {
        if (!zWriteFileAtomic(path, zSubtreeStatsText(stats, false)))
            moLogVisibleWarning(L"Could not write %ls", path.c_str());
        // Both files come from one choice: "stats.txt" gets the tab-separated text and
        // "stats.txt.csv" the comma-separated one. A failed write warns and the rest still runs.
        if (!zWriteFileAtomic(path + L".csv", zSubtreeStatsText(stats, true)))
            moLogVisibleWarning(L"Could not write %ls.csv", path.c_str());
    }
    if (zcSectionFilterTarget* target = zSelectedSectionFilterTarget(frame))
        target->DisplayHTML(zBuildSubtreeStatsHTML(stats));
    return true;
}
