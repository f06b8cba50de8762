#pragma once
// The batch field tools' logic: filling one attribute of every node of an element type across a
// dictionary ("Copy field"), the work list by section and filter, and the run over it with
// progress, Cancel and one closing report (field lists: zFieldList of Shared/editing/fields.h).
//
// Every change asks the edit gate first (the entry is checked out before its first change), is
// made under the document's write lock for that one change only, and ends in the post-edit
// sequence (entry marked changed and stamped, document dirty, one announcement). A refused
// check-out leaves the entry unchanged; Cancel stops between entries and nothing done is rolled
// back. GUI thread.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Shared/editing/fields.h"

class zcAttribute;
class zcDocument;
class zcDTD;
class zcElement;
class zcEntry;
class zcIO;
class zcLanguage;
class zcNode;
class zcProgress;

/// One copy: where the value goes and how it is computed.
struct zsCopyFieldJob
{
    zcElement* pElement = nullptr;      ///< target element type
    zcAttribute* pAttribute = nullptr;  ///< target attribute of that element
    /// Query expressions tried in order, each on the node and then on its entry; the first
    /// non-empty result is the value. Empty expressions are skipped.
    std::vector<std::wstring> aQueries;
    /// When not empty: the value becomes the groups 1..n of every match, joined without separator
    /// (no match, or matches without groups, give no value and the node keeps its own).
    std::wstring sRegexExtract;
    /// When the query is not empty, only nodes whose query result matches the pattern are filled.
    std::wstring sConditionQuery;
    std::wstring sConditionMatch;
    /// New items of a list attribute may be added to the structure (else unknown items are
    /// dropped and such a value counts as rejected).
    bool bAddListItems = false;
    /// A node that has a value gets the new one appended directly (no separator); else it is kept.
    bool bAppend = false;
};

/// What one run did, for its closing report.
struct zsFieldToolRun
{
    int nTotal = 0;           ///< entries in the work list
    int nDone = 0;            ///< entries worked through (all of them unless cancelled)
    int nChangedEntries = 0;  ///< entries with at least one change
    int nChangedNodes = 0;    ///< values written
    int nRefused = 0;         ///< entries left unchanged: check-out refused
    int nRejected = 0;        ///< values the attribute did not take (text in a number, unknown list items)
    bool bCancelled = false;
};

/// Fills the job's attribute in the subtree of `node` (children before their parent; text and
/// CDATA nodes are not descended into). False when a check-out was refused: the walk stops and
/// the caller abandons the entry. Counts go to `run` when given.
bool zCopyField(zcDocument* doc, zcEntry* entry, zcNode* node, const zsCopyFieldJob& job,
                zsFieldToolRun* run = nullptr);


/// The entries a tool works on: those of `onlySection` (every section when null), in section
/// order, and with `useFilters` only those passing their section's current filter (all entries
/// of a section without one). `filtered` is set when a filter was applied.
std::vector<zcEntry*> zFieldToolWorkList(zcDocument* doc, zcLanguage* onlySection, bool useFilters,
                                         bool* filtered = nullptr);

/// Whether a run may add new list items to the structure: not without the structure privilege
/// (100), nor for a database or server document (`io`'s type is multi-user). When refused,
/// `warning` gets the visible warning to show.
bool zCopyFieldMayAddListItems(zcDocument* doc, const zcIO* io, std::wstring* warning);

/// Copies over the work list with `progress` (may be null) showing "[i/n]" and offering Cancel.
zsFieldToolRun zCopyFieldOverEntries(zcDocument* doc, const std::vector<zcEntry*>& entries,
                                     const zsCopyFieldJob& job, zcProgress* progress);

/// The closing message of a run: what changed, how far a cancelled run got, how many entries a
/// refused check-out left unchanged and how many values were not taken. `named`: how many of the
/// refused entries the caller names below the message (the run's collected refusals); the
/// message sends the reader to the log only for the others.
std::wstring zFieldToolReport(const std::wstring& tool, const zsFieldToolRun& run, size_t named = 0);

/// The sentence of a closing message about `refused` entries left unchanged by a refused
/// check-out, `named` of them listed below it (the rest only in the log); "" for none refused.
std::wstring zRefusedEntriesNote(int refused, size_t named);

/// Lookup caches of structure types by ID, owned by the caller.
using zElementByID = std::map<unsigned, zcElement*>;
using zAttributeByID = std::map<unsigned, zcAttribute*>;
/// Stores the structure's element of that ID (null when none) under the ID; nothing without a
/// structure.
void zFindElemByID(zcDTD* dtd, zElementByID& elements, unsigned elemID);
/// Stores the attribute of that ID of the element cached under elemID (null when the element is
/// not cached, is null or lacks the attribute) under attrID; nothing without a structure.
void zFindAttrByID(zcDTD* dtd, const zElementByID& elements, zAttributeByID& attributes, unsigned elemID,
                   unsigned attrID);

/// Turns `attr` of every node of `elem` below the entry into text: a non-empty value (list items
/// joined by ",") becomes a new last text child of the node and the attribute is emptied. The
/// entry is checked out once before its first change (false and nothing changed when refused)
/// and announced once. The element must allow text (the caller asks and allows it first).
bool zConvertAttributeToText(zcDocument* doc, zcEntry* entry, zcElement* elem, zcAttribute* attr,
                             zsFieldToolRun* run = nullptr);
/// Allowing text in an element type changes the structure: why it may not happen now (no
/// structure privilege 100, unsaved entry deletions, a driver that needs the document lock and
/// lacks it, an incomplete load of all entries: `fullLoad` is zRequestLoadAll's result), or "".
std::wstring zAllowTextRefusal(zcDocument* doc, zcIO* io, int fullLoad);
/// The conversion over the work list with `progress` (may be null) showing "[i/n]" and Cancel.
zsFieldToolRun zConvertAttributeToTextOverEntries(zcDocument* doc, const std::vector<zcEntry*>& entries,
                                                  zcElement* elem, zcAttribute* attr, zcProgress* progress);

/// A flag row of the split tool: off only for exactly "0" or "false"; any other text (the empty
/// one included) is on.
bool zSplitFieldFlag(const std::wstring& text);
/// The split tool's attribute list: names of `elem`'s attributes separated by ";", an empty name
/// (a leading or doubled ";") standing for the element's text (null); an empty text gives the
/// text alone. False, with `missing` naming it, when a name is not an attribute of the element.
bool zSplitFieldAttributes(zcElement* elem, const std::wstring& text, std::vector<zcAttribute*>& out,
                           std::wstring* missing);

/// One split run: see zSplitField for the meaning of each part.
struct zsSplitFieldJob
{
    zcElement* pElement = nullptr;
    std::vector<zcAttribute*> aAttributes;  ///< null: the element's text
    std::wstring sSeparators;               ///< several joined by "{|}"
    std::wstring sExclude;
    zcElement* pTargetElement = nullptr;  ///< with pTargetAttribute: the pieces' node type
    zcAttribute* pTargetAttribute = nullptr;
    bool bRespectParentheses = false;
    bool bRespectQuotes = false;
    bool bAsChildren = false;
};
/// Splits over the work list with `progress` (may be null) showing "[i/n]" and Cancel; entries
/// whose check-out is refused stay unchanged and are counted.
zsFieldToolRun zSplitFieldOverEntries(zcDocument* doc, const std::vector<zcEntry*>& entries,
                                      const zsSplitFieldJob& job, zcProgress* progress);
