#pragma once
// Bulk actions on every node the ticked filter conditions match in a section: delete the nodes,
// unwrap them (keep their children), merge adjacent texts, delete their text children, move them
// to the end of their parent, run a Lua script on each, and two statistics pages. The registry
// lists them in menu order; zRunFilterNodeAction carries one out on a node list.
//
// Every change checks its entry out first (outside the document's write lock, which may wait for
// the user or a server), holds the write lock only for the change, marks the entry changed, the
// document dirty and announces the entry. Nodes keep their IDs (moves detach and re-attach the
// same node). Entry nodes are never deleted, unwrapped or moved, and a node is not deleted or
// unwrapped while a cross-reference elsewhere names a sense that would go with it (the count of
// such nodes is told through the host). Window-free; GUI thread.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "quendle/filter/actionentries.h"

class zcDocument;
class zcElement;
class zcEntry;
class zcFilter;
class zcNode;

/// What the actions need of the program: check-out, the entry announcement, a script file, the
/// Lua run, the result pages and warnings.
class zcFilterNodeActionHost
{
public:
    virtual ~zcFilterNodeActionHost() = default;
    /// Permission to change the entry (check-out); false refuses and the node is skipped.
    virtual bool RequestModify(zcDocument* doc, zcEntry* entry) = 0;
    /// The entry's content changed (Evt_EntryChanged).
    virtual void EntryChanged(zcEntry* entry) = 0;
    /// The script chosen for the Lua action; empty: none.
    virtual std::wstring AskScriptFile() = 0;
    /// Runs the script file with the node and its entry as the current ones; false with `error`.
    virtual bool RunScriptOnNode(const std::wstring& path, zcNode* node, zcEntry* entry, std::wstring& error) = 0;
    /// The script text the user types for the Lua text action; empty: none.
    virtual std::wstring AskScriptText() = 0;
    /// Runs the script text as RunScriptOnNode runs a file.
    virtual bool RunScriptTextOnNode(const std::wstring& script, zcNode* node, zcEntry* entry, std::wstring& error) = 0;
    /// True when another user (or a client of the program's server) holds the entry checked out:
    /// a run that failed on it was refused its change, not broken.
    virtual bool HeldElsewhere(zcDocument* doc, zcEntry* entry) = 0;
    virtual void ShowPage(const std::wstring& title, const std::wstring& html) = 0;
    virtual void Warn(const std::wstring& text) = 0;
};

enum class zeFilterNodeAction
{
    Delete,
    DeleteKeepChildren,
    CombineAdjacentTexts,
    DeleteTextChildren,
    RunLuaScript,
    RunLuaScriptFiles,
    RunLuaScriptText,
    MoveToEnd,
    ListChildValues,
    NodeTypeCounts,
};

/// One registry record: menu label, privilege needed (0 none), whether the action gets the nodes
/// of every entry at once (after a confirmation) or entry by entry, and whether it is refused for
/// data sources that keep entries on a server.
struct zsFilterNodeAction
{
    std::wstring sName;
    int nPrivilege = 0;
    bool bWholeList = true;
    bool bNotNetworkReady = false;
    zeFilterNodeAction eAction;
};

/// The registry, in menu order.
const std::vector<zsFilterNodeAction>& zGetFilterNodeActions();

/// Appends the nodes the filter highlights in the entry (nodes only), each once, in document
/// order, skipping those already in `nodes`. False when the entry does not pass.
bool zCollectFilterMatches(zcFilter* filter, zcEntry* entry, std::vector<zcNode*>& nodes);

/// The counts the statistics actions gather between calls.
struct zsFilterNodeStats
{
    std::map<std::wstring, int> childValues;
    std::map<std::wstring, int> elements;  ///< by element name; "-" for nodes without element
    std::map<std::wstring, int> classNames;
    std::map<int, int> classTypes;
    void Clear() { *this = zsFilterNodeStats(); }
};

/// Carries out the action on the nodes (which it may empty); `stats` gathers the statistics
/// actions' counts. Returns the number of nodes changed (counted for the statistics).
int zRunFilterNodeAction(zeFilterNodeAction action, zcDocument* doc, std::vector<zcNode*>& nodes,
                         zcFilterNodeActionHost& host, zsFilterNodeStats& stats);

/// The Lua actions that run over entries (a script file, or script text the user types): the
/// batch driver (zDoStuff_Generic) takes the matched nodes' entries one by one, loading each, and
/// the script runs once per matched node of the entry with gCurrentEntry and gCurrentNode set
/// (both cleared after every run). The script's changes check their entries out, so the action
/// suits data sources on a server. A run that fails on an entry another user holds leaves that
/// entry's other nodes alone and the action goes on (the run's own report names the entry); any
/// other failing run stops the rest, with a warning.
class zcActionEntriesLuaNode : public zcActionEntries
{
public:
    /// `text`: the script is typed by the user; otherwise it is a file.
    zcActionEntriesLuaNode(zcFilterNodeActionHost& host, bool text) : m_Host(host), m_bText(text) {}
    std::wstring GetActionName() override { return L"Lua script on matching nodes"; }
    /// Groups the nodes by entry; returns the distinct entries in order of first appearance.
    std::vector<zcEntry*> SetNodes(const std::vector<zcNode*>& nodes);
    /// Asks for the script; false when none was given (or the file does not exist).
    bool InitialConfigure(zcDocument* doc, zcProperties* props) override;
    void DoStuffToEntry(zcDocument* doc, zcEntry* entry, unsigned pass) override;
    /// The nodes the script ran on without failing.
    int GetDone() const { return m_nDone; }

private:
    zcFilterNodeActionHost& m_Host;
    bool m_bText;
    bool m_bFailed = false;
    int m_nDone = 0;
    std::wstring m_sScript;
    std::map<zcEntry*, std::vector<zcNode*>> m_mapNodes;
};

/// The statistics pages (HTML), every text escaped.
std::wstring zChildValuesPage(const zsFilterNodeStats& stats);
std::wstring zNodeTypeCountsPage(const zsFilterNodeStats& stats);
