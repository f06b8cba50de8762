#pragma once
// The node statistics report: which element types occur under which parents and with which
// children, with counts and the depth at which each first occurs, over one or more subtrees
// (a node, its entry, its section, the whole document). The named interface "NodeStats" builds
// it for the node menus' "[STATS] OCCURRING PARENT-CHILD" items and shows it in the pop-up HTML
// window. Every name written into the page is escaped. Window-free; GUI thread.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Shared/menus/commandnode.h"
#include "quendle/runtime/interface.h"

class zcDocument;
class zcNode;

/// The counts, keyed by the UTF-8 names the nodes report (byte order).
struct zsParentChildStats
{
    /// name -> parent name ("ROOT" for none) -> occurrences
    std::map<std::string, std::map<std::string, int>> mParents;
    /// name -> child name -> children of that name seen under nodes of that name
    std::map<std::string, std::map<std::string, int>> mChildren;
    /// name -> the smallest depth it was met at (the walk starts at 1)
    std::map<std::string, int> mMinDepth;
};

/// Walks the node's subtree depth first, counting into `stats` (nothing for null).
void zCollectParentChildStats(zcNode* node, int depth, zsParentChildStats& stats);

/// The report over `nodes` of `doc` (may be null: no element list, hence no rows): the two
/// overview tables, without and with counts, one row per element type of the structure
/// definition that occurs. When the document's entries load on demand they are loaded first;
/// if that fails the page says that only the entries in memory were counted. The trees are
/// walked under the document's read lock.
std::string zBuildParentChildStatsHTML(zcDocument* doc, const std::vector<zcNode*>& nodes);

/// Shows a report page (title, UTF-8 HTML); the window layer installs the pop-up HTML window.
using zNodeStatsPresenter = std::function<void(const std::wstring& title, const std::string& html)>;
void zSetNodeStatsPresenter(zNodeStatsPresenter presenter);

/// "NodeStats": the method "OccurringParentChild" takes every node argument (others dropped),
/// builds the report for the first node's document, shows it and returns 1; any other method
/// returns 0.
class zcInterfaceNodeStats : public zcInterface
{
public:
    zcVariant ICallMethodNew(const char* method, const std::vector<zcVariant>& args) override;
    /// The page last built (for checks).
    const std::string& GetLastPage() const { return m_sLastPage; }

private:
    std::string m_sLastPage;
};

/// Appends the "[STATS] OCCURRING PARENT-CHILD" items for a node: its subtree, its entry, its
/// section, the full document and each other section (of the dictionary's first 30 children),
/// each calling "NodeStats". Nothing without a node, without an element on it or without a
/// registered "NodeStats".
void zNodeStatsOccurringParentChild(zcNode* node, std::vector<zsCommandNode>& out);
