#pragma once
// The document's lists (the controlled vocabularies of list-typed attributes), their items and
// label sets as the Lists tab changes them, with the repairs of the list values that entries
// store; the items and labels files that carry a list to and from a spreadsheet.
//
// Every operation refuses, changing nothing, while zMayEditStructure is false (no structure
// right, or the reader's closed edit gate). It changes the document under the write lock, held
// for the change alone (never across a question or a check-out), and announces it with
// zDTDStructureHasChanged. Operations that rewrite entries check those entries out first
// (zRequestModify, before the lock); when one is refused nothing changes. The core list calls
// trigger their own events (Evt_ListAdded, Evt_ListChanged, Evt_ListItemRemoved, ...), which the
// panels follow.
#include <string>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcAttrList;
class zcAttribute;
class zcDocument;
class zcEntry;
class zcLabelSet;
class zcStrCmp;

/// Why a list operation did nothing (None: it was done).
enum class zeListRefusal
{
    None,
    NotAllowed,  ///< no structure right or a closed edit gate
    NoSuchThing, ///< no list, item, label set or label at that place
    CheckedOut,  ///< an entry that the change rewrites could not be checked out
};

/// What an operation that may rewrite entries did.
struct zsListChange
{
    zeListRefusal eRefusal = zeListRefusal::None;
    std::vector<zcEntry*> aRefused;  ///< entries whose check-out was refused (nothing changed)
    std::vector<zcEntry*> aChanged;  ///< entries whose values changed
    bool Done() const { return eRefusal == zeListRefusal::None; }
};

/// A new list named `name` (empty and repeated names accepted) with the definition's next list ID,
/// at the end of the lists. Null when refused.
zcAttrList* zDTDAddList(zcDocument* doc, const std::wstring& name);
bool zDTDRenameList(zcDocument* doc, zcAttrList* list, const std::wstring& name);
/// "Element.Attribute" of every attribute type whose values come from the list, in definition order.
std::vector<std::wstring> zListUsers(zcDocument* doc, const zcAttrList* list);
/// Removes the list. Every attribute type that used it gets its default value in every node,
/// then becomes a text attribute without a list; the masks of the list leave every style set
/// (announced with zMasksChanged). aChanged: entries that held values of those attributes.
zsListChange zDTDRemoveList(zcDocument* doc, zcAttrList* list);
/// Exchanges the list at `index` with its neighbour above (`up`) or below and triggers
/// Evt_ListOrderChanged (sender, the definition). The new index, or -1 when refused.
int zDTDMoveList(zcDocument* doc, int index, bool up, void* sender);

/// Inserts one item per line of `text` (lines cut at "%n", the multi-line overlay's line mark;
/// empty lines dropped) at `index` (clamped to the end), each with the next list ID and its text
/// as its label in every label set. The index of the first new item, or -1 when refused or no
/// line holds text.
int zListAddItems(zcDocument* doc, zcAttrList* list, int index, const std::wstring& text);
bool zListRenameItem(zcDocument* doc, zcAttrList* list, int index, const std::wstring& text);
/// The entries that hold the item in an attribute of the list, each once, in document order.
std::vector<zcEntry*> zEntriesUsingListItem(zcDocument* doc, const zcAttrList* list, int itemID);
/// Removes the item at `index` with its labels: single-choice values equal to its ID become 0,
/// multiple-choice values lose it; those entries are marked changed (no Evt_EntryChanged).
zsListChange zListRemoveItem(zcDocument* doc, zcAttrList* list, int index);
/// Puts the items in the order `order` (order[k] = former index of item k) with their labels in one
/// step, triggers Evt_ListChanged (sender, the list) once and puts every sorted multiple-choice value in the
/// new order; each entry changed by that is marked changed and Evt_EntryChanged (null, entry)
/// follows once the lock is released. An order that changes nothing does nothing.
zsListChange zListReorderItems(zcDocument* doc, zcAttrList* list, const std::vector<unsigned>& order, void* sender);
/// Exchanges the item at `index` with its neighbour above or below (zListReorderItems).
zsListChange zListMoveItem(zcDocument* doc, zcAttrList* list, int index, bool up, void* sender);
/// The order that sorts the list's texts with `cmp` once, equal texts keeping their order; null
/// `cmp`: code-point order.
std::vector<unsigned> zListSortOrder(const zcAttrList* list, zcStrCmp* cmp);
/// Sorts the items (zListSortOrder, then zListReorderItems). A list already in order: nothing.
zsListChange zListSortItems(zcDocument* doc, zcAttrList* list, zcStrCmp* cmp, void* sender);

/// Adds a label set named `name` holding every item's text as its label. Null when refused.
zcLabelSet* zListAddLabelSet(zcDocument* doc, zcAttrList* list, const std::wstring& name);
bool zListRenameLabelSet(zcDocument* doc, zcAttrList* list, int index, const std::wstring& name);
bool zListRemoveLabelSet(zcDocument* doc, zcAttrList* list, int index);
/// Sets label `index` of the set.
bool zListRenameLabel(zcDocument* doc, zcLabelSet* set, int index, const std::wstring& text);

/// The items, one per line ending CR LF: the text, with `withIDs` a tab and the item ID.
std::wstring zListItemsText(const zcAttrList* list, bool withIDs);
/// The labels, one per line ending CR LF.
std::wstring zLabelSetText(const zcLabelSet* set);

// ---- items and labels files ------------------------------------------------------------------
// Items file: UTF-8, one line per item, fields separated by commas, each CSV-escaped: the item's
// text, then its label in each label set in order. Labels file: UTF-8, one line per label; a
// file whose extension is exactly "csv" holds one CSV-escaped field per line, any other (".CSV"
// included) the labels as they stand.

/// The fields of one items-file line (split at commas outside double quotes, unescaped). An
/// empty line gives none.
std::vector<std::wstring> zSplitItemsLine(const std::wstring& line);
/// The items-file line of item `index` (without its line end).
std::wstring zItemsLine(const zcAttrList* list, unsigned index);
/// Whether a labels file of that name is CSV: its extension is exactly "csv".
bool zIsCSVLabelsFile(const std::wstring& path);
/// A label as one labels-file line, and back.
std::wstring zLabelsLine(const std::wstring& label, bool csv);
std::wstring zLabelFromLine(const std::wstring& line, bool csv);

/// What a file operation did; sError is the message for the user when it failed.
struct zsListFileResult
{
    zeListRefusal eRefusal = zeListRefusal::None;
    bool bOpened = false;    ///< the file could be read or written
    int nRows = 0;           ///< lines used
    int nNewItems = 0;       ///< items added
    int nChanged = 0;        ///< labels changed
    int nLastIndex = -1;     ///< index of the item of the last line used
};

/// Applies the rows of an items file to the list. A row whose first field is an item's text
/// updates that item's labels (fields 2, 3, ... for label sets 1, 2, ...; labels with no field keep
/// their text); any other row appends a new item whose missing labels take its text. A field for a
/// label set the list lacks first adds a set "-" holding every item's text. Notified once.
zsListFileResult zListApplyItemRows(zcDocument* doc, zcAttrList* list, const std::vector<std::vector<std::wstring>>& rows);
/// Reads the items file and applies it (zListApplyItemRows). Refused before reading when the
/// document may not be changed.
zsListFileResult zLoadItemsFile(zcDocument* doc, zcAttrList* list, const std::wstring& path);
/// Writes the items file through a temporary file renamed into place.
zsListFileResult zSaveItemsFile(const zcAttrList* list, const std::wstring& path);
/// Sets label k of the set from line k of the file (lines beyond the labels ignored, labels beyond
/// the lines kept). Refused before reading when the document may not be changed.
zsListFileResult zLoadLabelsFile(zcDocument* doc, zcLabelSet* set, const std::wstring& path);
/// Writes the labels file through a temporary file renamed into place.
zsListFileResult zSaveLabelsFile(const zcLabelSet* set, const std::wstring& path);
