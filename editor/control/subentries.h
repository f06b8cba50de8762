#pragma once
// Moving material between the two levels of an entry tree: whole entries become sub-entries of
// another entry (by move or by copy), an entry's content is wrapped into a sub-entry of itself
// (demote in place), and a sub-entry becomes a main entry of its section again (promote). The
// operations themselves are members of the per-document controller (doccontroller.h); this
// header holds the pieces they share and that the node menus need to know.
//
// Every change goes through the edit gate (check-out and rights) first; a move also needs the
// right to delete entries. Entries that another user may delete meanwhile are kept in node watch
// lists and tested again after every question and check-out.
#include <string>
#include <vector>

class zcAttribute;
class zcDocument;
class zcDTD;
class zcElement;
class zcEntry;
class zcNode;

/// Node-menu command identifiers of the operations (CDocController::DoSubentryCommand).
enum zeSubentryCommand
{
    SUBENTRYCMD_DEMOTE = 10008,               ///< the clicked node's entry becomes a sub-entry of itself
    SUBENTRYCMD_DEMOTE_TAGGED = 10009,        ///< every tagged entry, each in place
    SUBENTRYCMD_PASTE_TAGGED_MOVE = 10010,    ///< tagged entries moved under the clicked node
    SUBENTRYCMD_PASTE_TAGGED_COPY = 10011,    ///< tagged entries copied under the clicked node
    SUBENTRYCMD_PROMOTE_COPY = 10012,         ///< "Promote to main entry (copy)"
    SUBENTRYCMD_PROMOTE_MOVE = 10013,         ///< "Promote to main entry (move)"
};

/// What a section window gives the tagged-entry operations: its tagged entries in tag order. The
/// section window implements it once it keeps tags; a window without it has none to offer.
class zcTaggedEntriesSource
{
public:
    virtual ~zcTaggedEntriesSource() = default;
    virtual std::vector<zcEntry*> GetTaggedEntries() const = 0;
};

/// A section window that shows the element details page of an element type over entries (the
/// element command "StatsElemDetailsTagged" hands it the window's tagged entries).
class zcElementDetailsTarget
{
public:
    virtual ~zcElementDetailsTarget() = default;
    virtual void ShowElemDetails(zcElement* elem, const std::vector<zcEntry*>& entries) = 0;
};

/// The element type new sub-entries get: the built-in sub-entry type (ID 7), else the first
/// element named "Combination", "Subentry", "SubEntry" or "subEntry"; null when there is none.
zcElement* zFindSubentryElement(zcDTD* dtd);

/// A node that promote accepts: an element node that is not a main entry and is of the
/// sub-entry class or whose element is named "Combination", "Subentry", "subentry" or "subEntry".
bool zIsSubentryLikeNode(const zcNode* node);

/// One attribute value a conversion cannot carry over because the target type has no attribute
/// of that name.
struct zsLostAttribute
{
    const zcAttribute* pAttr = nullptr;
    std::wstring sName;
    std::wstring sValue;
};

/// The values of `source` that a node of `target` cannot hold: attributes with a non-empty value
/// and no attribute of the same name on `target`. The homonym number, the incomplete flag,
/// automatic numbers and user/date stamps are not counted (the new node makes its own).
std::vector<zsLostAttribute> zFindLostAttributes(const zcNode* source, const zcElement* target);

/// Copies the values that `source` and `target` share by attribute name; returns what could not
/// be placed (as zFindLostAttributes counts it).
std::vector<zsLostAttribute> Helper_CopyAttributes(zcNode* source, zcNode* target);
/// Appends a deep copy of each child of `source`, in order, as the last children of `target`.
void Helper_CloneChildren(zcDocument* doc, zcNode* target, zcNode* source);
/// Announces a changed entry: node modified (time and user stamps), changed flag, Evt_EntryChanged.
void Helper_EntryModified(zcDocument* doc, zcEntry* entry);

/// "destentry(id=.. ptr=.. lemma)" / "sourceentry(...)": how messages name the entries.
std::wstring zDescribeEntry(const wchar_t* kind, zcEntry* entry);

/// The confirmation of a paste or demote: the in-place question when the only source is the
/// destination entry itself, else the first five lemma signs (and how many more), the number of
/// entries and the target.
std::wstring zBuildPasteAsSubentriesQuestion(zcEntry* destination, const std::vector<zcEntry*>& sources);
/// The confirmation of demoting the tagged entries in place: their number, the first five lemma
/// signs (and how many more), a caution above 20.
std::wstring zBuildDemoteTaggedQuestion(const std::vector<zcEntry*>& tagged);
/// The question asked before a conversion that would lose values: one line per value.
std::wstring zBuildLostAttributesQuestion(const std::vector<std::wstring>& lines);
