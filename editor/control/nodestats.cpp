/*
 * Counts which element types occur under which parents and with which children, and renders the
 * counts as an HTML page. One recursive walk per given node fills a shared set of counts, and the
 * rows then follow the order of the structure definition. The menu items built at the end lead
 * back here: each carries one node to the NodeStats interface, whose call builds the page, keeps
 * it and hands it to the installed presenter.
 */
#include "editor/control/nodestats.h"

#include "Shared/editing/editgate.h"
#include "editor/control/callargs.h"
#include "quendle/base/log.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

// The start node is counted under its real parent even when that parent lies outside the walk;
// ROOT is used only when a node has no parent.
void zCollectParentChildStats(zcNode* node, int depth, zsParentChildStats& stats)
{
    if (!node)
        return;
    const std::string name = node->GetName8();
    const std::string parent = node->GetParent() ? node->GetParent()->GetName8() : "ROOT";
    ++stats.mParents[name][parent];
    int& minDepth = stats.mMinDepth[name];
    // A new map entry starts at 0, which a walk begun at 1 never reaches, so 0 means not met yet.
    // A name met at depths 4, 2 and 3 keeps 2.
    if (minDepth == 0 || minDepth > depth)
        minDepth = depth;
    for (zcNode* child : node->GetChildren()) {
        ++stats.mChildren[name][child->GetName8()];
        zCollectParentChildStats(child, depth + 1, stats);
    }
}

namespace
{
const char* const kTableHead = "<table border=\"1\"><tr><th>Occurring Elements</th><th>Occurring Parent Elements</th>"
                               "<th>Occurring Child Elements</th></tr>";

// Joins the inner map in key order: counts of 3 for Entry and 2 for Sense give "Entry (3), Sense
// (2)", or "Entry, Sense" without counts.
std::string Names(const std::map<std::string, std::map<std::string, int>>& map, const std::string& name, bool counts)
{
    std::string text;
    const auto it = map.find(name);
    if (it == map.end())
        return text;
    for (const auto& [other, count] : it->second) {
        if (!text.empty())
            text += ", ";
        text += zEscapeHTMLChars8(other);
        if (counts)
            text += " (" + std::to_string(count) + ")";
    }
    return text;
}

void Rows(std::string& page, const std::vector<std::string>& elements, const zsParentChildStats& stats, bool counts)
{
    for (const std::string& name : elements) {
        // Elements that never occur get no row. A name met in the walk but absent from the
        // structure definition has no row either, yet can still show up in the cells.
        if (!stats.mParents.count(name) && !stats.mChildren.count(name))
            continue;
        page += "<tr><td>";
        const auto depth = stats.mMinDepth.find(name);
        // Indents four spaces per level, so an element whose smallest depth is 2 gets eight.
        for (int i = 0; depth != stats.mMinDepth.end() && i < depth->second; ++i)
            page += "&nbsp;&nbsp;&nbsp;&nbsp;";
        page += zEscapeHTMLChars8(name) + "</td><td>" + Names(stats.mParents, name, counts) + "</td><td>" +
                Names(stats.mChildren, name, counts) + "</td></tr>";
    }
}

// Built on first use, so a presenter can be installed even while other globals are still being
// constructed.
zNodeStatsPresenter& Presenter()
{
    static zNodeStatsPresenter presenter;
    return presenter;
}
} // namespace

std::string zBuildParentChildStatsHTML(zcDocument* doc, const std::vector<zcNode*>& nodes)
{
    // Entries that load on demand are loaded first, before the read lock is taken.
    bool partial = false;
    if (doc && zApp()->GetCurrentIO() && zApp()->GetCurrentDoc() == doc)
        partial = zRequestLoadAll(nullptr, true, nullptr, nullptr) <= 0;
    zsParentChildStats stats;
    std::vector<std::string> elements;
    {
        // The lock ends with this block: counts and names are copied into strings, so the page is
        // built without touching the tree.
        zcDocumentReadLock lock(doc);
        for (zcNode* node : nodes)
            zCollectParentChildStats(node, 1, stats);
        if (doc && doc->GetDTD())
            for (unsigned i = 0; i < doc->GetDTD()->GetNumElements(); ++i)
                if (zcElement* element = doc->GetDTD()->GetElement(i))
                    elements.push_back(zToUTF8(element->GetName()));
    }
    std::string page = "<html>\n<head>\n<title>Tag Statistics</title>\n</head>\n<body>\n";
    if (partial)
        page += "<p>The entries could not all be loaded: only the entries in memory were counted.</p>";
    page += "<h2>Overview Table</h2>";
    page += kTableHead;
    Rows(page, elements, stats, false);
    page += "</table><h2>Overview Table (With Counts)</h2>";
    page += kTableHead;
    Rows(page, elements, stats, true);
    page += "</table></body>\n</html>\n";
    return page;
}

void zSetNodeStatsPresenter(zNodeStatsPresenter presenter)
{
    Presenter() = std::move(presenter);
}

zcVariant zcInterfaceNodeStats::ICallMethodNew(const char* method, const std::vector<zcVariant>& args)
{
    if (!method || std::string(method) != "OccurringParentChild")
        return zcVariant(0);
    std::vector<zcNode*> nodes;
    for (size_t i = 0; i < args.size(); ++i)
        if (zcNode* node = zVarNode(args, i))
            nodes.push_back(node);
    // The first node alone decides the document, and with it the lock and the element list.
    // Without nodes the page is still shown, with empty tables, and the result is 1.
    zcDocument* doc = nodes.empty() ? nullptr : zGetNodeDoc(nodes.front());
    m_sLastPage = zBuildParentChildStatsHTML(doc, nodes);
    if (Presenter())
        Presenter()(L"Occurring Parent Child Statistics", m_sLastPage);
    return zcVariant(1);
}

void zNodeStatsOccurringParentChild(zcNode* node, std::vector<zsCommandNode>& out)
{
    if (!node || !node->GetElement())
        return;
    zcInterface* stats = zcInterfaceRegistry::FindNamedInterface("NodeStats");
    if (!stats)
        return;
    auto add = [&](const wchar_t* label, zcNode* argument) {
        zsCommandNode item(stats, "OccurringParentChild", label);
        item.m_aVariantArgs.emplace_back(static_cast<void*>(argument), "zcNode");
        item.m_bVariantCall = true;
        out.push_back(item);
    };
    add(L"[STATS] OCCURRING PARENT-CHILD (this node sub-tree)", node);
    zcNode* entry = zGetNodeEntry(node);
    if (entry && entry != node)
        add(L"[STATS] OCCURRING PARENT-CHILD (THIS ENTRY)", entry);
    zcNode* section = zGetNodeSection(node);
    if (section && section != node)
        add(L"[STATS] OCCURRING PARENT-CHILD (THIS SECTION)", section);
    zcDocument* doc = zGetNodeDoc(node);
    zcNode* dictionary = doc ? doc->GetDictionary() : nullptr;
    if (!dictionary || dictionary == node)
        return;
    add(L"[STATS] OCCURRING PARENT-CHILD (FULL DOCUMENT)", dictionary);
    // The limit counts positions, not items: with 40 sections, a node in the 5th gets 29 items
    // here and a node in the 35th gets 30.
    for (int i = 0; i < dictionary->GetNumChildren() && i < 30; ++i) {
        zcNode* other = dictionary->GetChild(i);
        if (other && other != section)
            add(L"[STATS] OCCURRING PARENT-CHILD (OTHER SECTION)", other);
    }
}
