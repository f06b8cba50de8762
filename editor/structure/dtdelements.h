#pragma once
// The element types of a document's structure definition as the structure dialog shows and
// changes them: the texts of its element list, the rules of its move buttons, the checks of a new
// element name or ID, and the operations behind its element buttons.
//
// Every operation changes the document under its write lock, held for the change alone (never
// across a question or a check-out), announces it with zDTDStructureHasChanged and refuses, doing
// nothing, while the logged-on user lacks the structure right (zUserCanEditDTD) or the edit gate
// is closed (the reader). Operations that rewrite entries check every affected entry out first
// (zRequestModify, before the lock); when one is refused nothing changes. They reach every node of
// the document: the dialog opens only on a completely loaded document.
#include <functional>
#include <string>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcDTD;
class zcElement;
class zcEntry;
class zcNode;
class zcStrCmp;

/// The kind column: 0 "User", 1 "DocumentRoot", 2 "Section/Language" ("Section" in the reader),
/// 4 "Entry", 6 "SmartReferences", 7 "Subentry"; any other kind "(UNKNOWN)".
std::wstring zElementKindName(int kind);
/// True for the element IDs the program defines (0, 1, 2, 4 to 10 and 12).
bool zIsBuiltInElementID(moID id);
/// The ID column: the number, and for a built-in ID its name in brackets ("4 [Entry]", "11").
std::wstring zElementIDText(moID id);

/// The element move buttons: rows 0 and 1 never move; up from row 3 on, down from row 2 on
/// while a row follows.
bool zCanMoveElementUp(int row, int count);
bool zCanMoveElementDown(int row, int count);

/// Whether the structure dialog may change anything: the structure right and an open edit gate.
bool zMayEditStructure(zcDocument* doc);

/// The checks of an entered element name.
struct zsElementNameCheck
{
    enum Result
    {
        Ok,        ///< use sName
        Reserved,  ///< a reserved XML name: stop without a message of its own
        InUse,     ///< another element has the name ("DTD_MESSAGE_NAME_IN_USE")
        Unchanged, ///< a rename to the element's own name: nothing to do
    };
    Result eResult = Ok;
    std::wstring sName;     ///< the name made valid
    size_t nInvalidAt = 0;  ///< 1-based position of the first bad character of the entered name, 0 when valid
};
/// The steps every entered type name goes through: made a valid XML name, Unchanged when that is
/// exactly `selfName` (the name being renamed; null when adding), Reserved, then InUse when
/// `taken` says so of the valid name.
zsElementNameCheck zCheckEnteredName(const std::wstring& entered, const wchar_t* selfName,
                                     const std::function<bool(const std::wstring&)>& taken);
/// Checks `entered` for an element of `dtd`; `self` is the element being renamed (null: adding).
/// The name is made a valid XML name first; a rename to exactly the current name (case counts)
/// is Unchanged; then the reserved-name and in-use checks.
zsElementNameCheck zCheckElementName(const zcDTD* dtd, const std::wstring& entered, const zcElement* self);
/// The visible warning for a name that is not a valid XML name.
std::wstring zInvalidElementNameWarning(size_t position, const std::wstring& entered);

/// Adds a user element type named `name` (already checked) at the end of the definition, with
/// the next free element ID and, in every style set, an element style whose between-text is ",".
/// No child relation and no output-order item. Null when refused.
zcElement* zDTDAddElement(zcDocument* doc, const std::wstring& name);

/// Renames the element (the name already checked); Evt_ElementRenamed. Nodes keep their type: they
/// refer to it, not to its name. False when refused or when another element has the name.
bool zDTDRenameElement(zcDocument* doc, zcElement* elem, const std::wstring& name, void* sender);

/// Occurrences of the element type in the document.
int zCountElementOccurrences(zcDocument* doc, const zcElement* elem);

struct zsElementRemoval
{
    bool bRemoved = false;
    int nOccurrences = 0;
    std::vector<zcEntry*> aRefused;  ///< entries whose check-out was refused (nothing removed)
    std::vector<zcEntry*> aChanged;  ///< entries that lost occurrences
};
/// Removes the element type with every occurrence of it in the document. Where an occurrence
/// stood between two childless text nodes and held no error nodes, the two texts become one
/// (zcText::SetText: never read as markup). Its output-order items and styles go from every style
/// set, then it leaves the definition (Evt_ElementDeleted) and every relation that named it.
/// Refused for an element with the no-delete flag and for the entries' own element type.
/// Evt_EntryChanged follows for each changed entry.
zsElementRemoval zDTDRemoveElement(zcDocument* doc, zcElement* elem, void* sender);
/// The scripts' form: the element type `elemID` removed as zDTDRemoveElement does; nothing for a
/// null document or an unknown ID.
void DeleteElementHelper(zcDocument* doc, moID elemID);

/// Exchanges the element at `row` with its neighbour above (`up`) or below, as the move
/// buttons' rules allow; triggers Evt_ElementsReordered. The new row, or -1 when refused.
int zDTDMoveElement(zcDocument* doc, int row, bool up, void* sender);

/// Sorts the elements from row 3 on by name with `cmp` (rows 0 to 2 stay); triggers
/// Evt_ElementsReordered when anything moved. True when anything moved.
bool zDTDSortElements(zcDocument* doc, zcStrCmp* cmp, void* sender);

/// Why a new element ID is refused.
enum class zeElementIDRefusal
{
    None,
    NotANumber,  ///< text that is not a whole decimal number
    Zero,
    BuiltIn,     ///< a built-in ID that is not the element's own
    InUse,       ///< another element has it
};
/// Checks `text` as the new ID of `elem`; the number goes to `id` when accepted.
zeElementIDRefusal zCheckNewElementID(const zcDTD* dtd, const zcElement* elem, const std::wstring& text, moID& id);
/// The message for a refusal.
std::wstring zElementIDRefusalText(zeElementIDRefusal refusal, const std::wstring& text);
/// Gives the element the ID (checked with zCheckNewElementID); the special-type fields and the
/// sections' field lists that named the old ID name the new one, and the nodes of the element
/// keep their type. False when refused.
bool zDTDSetElementID(zcDocument* doc, zcElement* elem, moID id);
/// Gives the element the definition's next free type ID (the counter advances). 0 when refused.
moID zDTDGenerateElementID(zcDocument* doc, zcElement* elem);

