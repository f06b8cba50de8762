#pragma once
// The structure-definition page of the compare window without its window: the report of how the
// other dictionary's structure definition and style sets differ from the current one's, the merge
// that carries the other structure into the current document, and the merge of user accounts.
//
// - The report is read-only: an HTML page of three tables (structure, element styles, attribute
//   styles), one row per compared property, every name and value escaped.
// - Every merge goes from the other document into the current one. The callers ask the checks
//   first (zMergeDTDRefusal, zMergeUsersRefusal); a refusal changes nothing.
// - The structure merge adds what the current structure lacks (lists and items matched by text,
//   entities, element and attribute types matched by name, style sets matched by name, styles,
//   permitted children, output-order items); what exists keeps its properties except the text
//   permission and the styles, which are taken from the other document. It runs under the
//   document's write lock and ends in one announcement of the structure and the style sets, with
//   the document marked changed; a stop part-way (an element or attribute type that cannot be
//   made) keeps and announces what was added. Per-style lines go to the log only; the summary
//   says the rest.
// - The user merge adds the other file's accounts without privileges and gives existing accounts
//   (matched by name) the other file's full name, description and password hash; an existing
//   account keeps its numeric ID, which the entries' user stamps refer to. Accounts the other
//   file has deleted are left out.
// GUI thread only.
#include <string>
#include <utility>
#include <vector>

class zcDocument;
class zcIO;

/// Appends one compared row (label, the current and the other document's value) to the UTF-8
/// page; nothing when `skipEqual` and the values are equal. The colour tells the side: black for
/// equal or both empty, green for the current document only, navy for the other only, red for two
/// different values. Indent 0 is a bold label, 1 and 2 are set in by that many em. Values have
/// their line breaks ("\r\n", "\n", "\r") written as "<br>"; the label "LuaModifier" puts its
/// values in wrapping preformatted cells.
void zCompareHelper(std::string& page, const std::wstring& label, const std::wstring& current,
                    const std::wstring& other, bool skipEqual, int indent);

/// What one structure merge did, for the summary shown at its end.
struct zsMergeDTDSummary
{
    int nListsAdded = 0;
    int nListItemsAdded = 0;
    int nEntitiesAdded = 0;
    int nElementsAdded = 0;
    int nAttributesAdded = 0;
    int nStyleSetsAdded = 0;
    int nStylesAdded = 0;
    int nStylesCopied = 0;
    /// Styles of existing types whose values the copy changed (part of nStylesCopied).
    int nStylesChanged = 0;
    int nChildrenAdded = 0;
    int nOrderItemsAdded = 0;
    /// Entities whose value differs: "name: current value / other value"; the current one is kept.
    std::vector<std::wstring> asEntitiesKept;
    /// Attribute types added without their list ("Element/Attribute: list"), the list being absent.
    std::vector<std::wstring> asAttributesWithoutList;
    /// Element types that no longer allow text, each with the number of entries holding text in
    /// one of its nodes.
    std::vector<std::pair<std::wstring, int>> aTextNoLongerAllowed;
    /// Why the merge stopped part-way; empty when it ran to its end.
    std::wstring sStopped;
    /// Anything changed (the document was marked and the change announced).
    bool bChanged = false;
};

/// The lines of the summary (counts, then the lists above); the stop reason first when there is one.
std::wstring zMergeDTDSummaryText(const zsMergeDTDSummary& summary);

/// The accounts a user merge adds and those whose full name, description and password it takes
/// over, by name.
struct zsUserMergePlan
{
    std::vector<std::wstring> asAdded;
    std::vector<std::wstring> asUpdated;
    bool Empty() const { return asAdded.empty() && asUpdated.empty(); }
};

/// The question asked before a user merge, listing the plan.
std::wstring zUserMergeQuestion(const zsUserMergePlan& plan);

/// How a check took the document lock, so that the command releases only a lock it took.
struct zsMergeLock
{
    zcIO* pIO = nullptr;
    bool bTook = false;
    /// Gives back a lock this command took, unless `doc` holds an unsaved structure or account
    /// change: that is saved under the lock (another editor saving accounts meanwhile would make
    /// the save take theirs over), so the lock stays until the save (false then, and the lock is
    /// still counted as taken). True when no lock of this command is held any more.
    bool Release(const zcDocument* doc);
};

/// Compares and merges the structure definitions of two documents. Has no data.
class zcMergeDTD
{
public:
    /// The report page (UTF-8, a whole page ending in its closing tags). Changes nothing. Empty
    /// when either document is missing.
    std::string DoCompareDTD(zcDocument* current, zcDocument* other) const;

    /// Carries the other structure into the current one (see the file comment). False when it
    /// stopped part-way (the reason in the summary) or a document is missing. The caller has
    /// asked zMergeDTDRefusal.
    bool DoMergeDTD(zcDocument* current, zcDocument* other, zsMergeDTDSummary& summary) const;
};

/// Why the structure merge may not run; empty when it may. In order: both documents, privilege
/// 100 on the current one, the document lock on a multi-user source (requested through `io` when
/// not held; `lock` tells whether this call took it), then the structure editor's gate (no
/// unsaved entry deletions, every entry in memory). A refusal after the lock was taken releases it.
std::wstring zMergeDTDRefusal(zcDocument* current, zcDocument* other, zcIO* io, zsMergeLock& lock);

/// Why the user merge may not run; empty when it may: both documents with accounts, the other
/// holding at least one, the right to manage the current document's accounts, and the document
/// lock on a multi-user source (as above).
std::wstring zMergeUsersRefusal(zcDocument* current, zcDocument* other, zcIO* io, zsMergeLock& lock);

/// The plan of a user merge (nothing changes).
zsUserMergePlan zPlanUserMerge(const zcDocument* current, const zcDocument* other);

/// Runs the user merge; returns the number of accounts added or changed. Each change is logged;
/// the current document is marked changed with its accounts when anything changed.
int zMergeUsers(zcDocument* current, zcDocument* other);
