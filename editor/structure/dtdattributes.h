#pragma once
// The attribute types of an element as the structure dialog's attribute half shows and changes
// them: the texts of its attribute list, which controls may act, the checks of a name, and the
// operations behind its buttons, choices and advanced commands.
//
// Every operation refuses, doing nothing and returning false (null, -1), while the logged-on user
// lacks the structure right or the edit gate is closed (zMayEditStructure), and for an attribute
// the element's or the attribute's lock forbids changing. Operations that rewrite entries check
// every affected entry out first, before the write lock; when one is refused nothing changes. The
// write lock is held for the change alone, never across a question. A change is announced with
// Evt_ElementAttributesChanged (data: the element) and zDTDStructureHasChanged; the entries it
// rewrote are marked changed and get Evt_EntryChanged after the lock.
#include <string>
#include <vector>

#include "editor/structure/dtdelements.h"
#include "quendle/model/modeldefs.h"

class zcAttribute;
class zcDocument;
class zcElement;

// ---- texts of the attribute list

/// The Flags column: every set flag's name followed by a blank, in bit order (FIXED, READONLY,
/// NOF1, NOCOMPARE, NOCLONE, EXPANDTILDE_DEPRECATED, NEVERNULL_DEPRECATED, NOOUTPUT, RightToLeft,
/// NOTREE, LeftToRight), then " %08x" of the whole value. Empty for no attribute or flags 0.
std::wstring GetAttributeFlagsAsString(const zcAttribute* attr);
/// The caption of a data type (0 to 5); "?" for any other value.
std::wstring zGetAttributeDataTypeName(int type);
/// The ID column: "[PCDATA]" for ID 0, else the decimal ID.
std::wstring zAttributeIDText(const zcAttribute* attr);
/// The default types in the order of the default-type choice: HYPERLINK (12) after VIDEO (7).
const std::vector<int>& zDefaultTypeOrder();
/// The position of a default type in that order, -1 when absent.
int zDefaultTypeChoiceIndex(int defaultType);
/// The direction choice's row: 0 inherit, 1 left to right, 2 right to left.
int zAttributeDirectionChoice(const zcAttribute* attr);
/// Whether the attribute's row is grey: READONLY, or the element locks its attributes.
bool zIsAttributeRowGrey(const zcElement* elem, const zcAttribute* attr);

/// Which attribute controls may act, for the selected element and attribute (null: none).
struct zsAttributeControls
{
    bool bDefaultType = false;
    bool bDefaultText = false;
    bool bDataType = false;
    bool bAdd = false;
    bool bDelete = false;
    bool bRename = false;
    bool bMoveUp = false;
    bool bMoveDown = false;
    bool bAttachList = false;
    bool bDetachList = false;
    bool bDirection = false;  ///< also the two XRef boxes
};
/// The enabling rules; with `mayEdit` false (no right, the reader) every control is off.
zsAttributeControls zGetAttributeControls(const zcElement* elem, const zcAttribute* attr, bool mayEdit);

// ---- names

/// Checks `entered` for an attribute of `elem`; `self` is the attribute being renamed (null:
/// adding). As for elements: made a valid XML name, Unchanged, Reserved, InUse.
zsElementNameCheck zCheckAttributeName(const zcElement* elem, const std::wstring& entered, const zcAttribute* self);
/// True for a name that, lower-cased, is "id" (warned about when adding).
bool zIsIdAttributeName(const std::wstring& name);

// ---- operations

/// Adds an attribute named `name` (already checked) through zAddAttribute: next free type ID,
/// a style (" " before, ", " between) and an order item in every style set, every node of the
/// element told. Null when refused.
zcAttribute* zDTDAddAttribute(zcDocument* doc, zcElement* elem, const std::wstring& name);
/// Deletes the attribute with its values, styles and order items. Refused for READONLY.
bool zDTDDeleteAttribute(zcDocument* doc, zcElement* elem, zcAttribute* attr);
/// The scripts' form: the attribute `attrID` of the element type `elemID` deleted as
/// zDTDDeleteAttribute does; nothing for a null document or an unknown ID.
void DeleteAttributeHelper(zcDocument* doc, moID elemID, moID attrID);
/// Renames (the name already checked); Evt_ElementAttributeRenamed. Allowed for READONLY.
bool zDTDRenameAttribute(zcDocument* doc, zcElement* elem, zcAttribute* attr, const std::wstring& name);
/// Exchanges the attribute at `index` with its neighbour above or below, in the element and in
/// every node. The new index, or -1.
int zDTDMoveAttribute(zcDocument* doc, zcElement* elem, int index, bool up);

/// Whether a change to `type` needs a list chosen first (a non-list type becoming a list type).
bool zTypeChangeNeedsList(const zcAttribute* attr, int type);
/// The nodes whose value a change to `type` would drop; `listID` is the chosen list for a change
/// that needs one (0: a new, empty list).
int zCountTypeChangeLosses(zcDocument* doc, zcElement* elem, zcAttribute* attr, int type, moID listID);
/// Changes the data type, converting every stored value (zChangeAttributeType). For a change that
/// needs a list, `listID` names it; 0 creates a list named after the attribute with the next
/// list ID. Refused for READONLY, for a generated default type (4 to 12) and for an unknown
/// list ID; true also when the type was already `type`.
bool zDTDChangeAttributeType(zcDocument* doc, zcElement* elem, zcAttribute* attr, int type, moID listID);

/// What a change of default type needs before zDTDSetDefaultType.
enum class zeDefaultTypeNeed
{
    Nothing,
    ConfirmFixed,       ///< "DTD_ATTRIBUTE_FIXED_WARN"
    ConfirmAutonumber,  ///< "DTD_ATTRIBUTE_AUTONUMBER_WARN"
    TypeText,           ///< the data type changed to text first (sound, image, video, dates, hyperlink)
    TypeInteger,        ///< the data type changed to integer first (user created, user changed)
};
zeDefaultTypeNeed zDefaultTypeChangeNeeds(int defaultType);
/// Sets the default type (after what zDefaultTypeChangeNeeds asked). FIXED resets every node's
/// value; AUTONUMBER makes the attribute an integer without default and renumbers every node;
/// the generated types clear the default; user created and changed reset every value as well.
/// Refused for READONLY and for list types.
bool zDTDSetDefaultType(zcDocument* doc, zcElement* elem, zcAttribute* attr, int defaultType);
/// Sets the default value.
bool zDTDSetAttributeDefault(zcDocument* doc, zcElement* elem, zcAttribute* attr, const std::wstring& text);
/// Sets the direction from the choice's row (0 inherit, 1 left to right, 2 right to left).
/// False when refused or when nothing changed.
bool zDTDSetAttributeDirection(zcDocument* doc, zcElement* elem, zcAttribute* attr, int row);
/// Attaches the DTD's list `listID`; 0 creates a list named after the attribute. Refused for
/// READONLY, for an unknown ID, and for a list type that has a list.
bool zDTDAttachList(zcDocument* doc, zcElement* elem, zcAttribute* attr, moID listID);
/// Detaches the list of an attribute that is not of a list type.
bool zDTDDetachList(zcDocument* doc, zcElement* elem, zcAttribute* attr);

// ---- advanced commands

/// Gives the attribute the ID `id`. Another attribute of the element holding it first gets the
/// next free type ID. Values, styles and order items follow the attribute; the special-type
/// fields naming an old ID are moved to the new one. Evt_ElementAttributeIDChanged (sender: the
/// attribute, data: its old ID) for each, the moved one first. False when refused or unchanged.
bool zDTDSetAttributeID(zcDocument* doc, zcElement* elem, zcAttribute* attr, moID id);
/// Gives the attribute the next free type ID; 0 when refused.
moID zDTDGenerateAttributeID(zcDocument* doc, zcElement* elem, zcAttribute* attr);
/// Flips the READONLY flag.
bool zDTDToggleAttributeReadOnly(zcDocument* doc, zcAttribute* attr);

/// Aligns the current output order's items of the element with its child order
/// (zSyncStyleOrderWithElementChildOrder); true when the order changed.
bool zSyncOutputOrderWithChildren(zcDocument* doc, zcElement* elem);

/// One "change ID" item of the attribute menu: the command id (7087 + the ID, or 7108 for a
/// fresh ID) and its label.
struct zsAttributeIDItem
{
    int nCommand;
    std::wstring sLabel;
};
/// The ID items offered for the attribute: by element ID (9: Example, Translation, Source and a
/// fresh ID; 10: Definition and a fresh ID; 4: the homonym number for an AUTONUMBER attribute;
/// others: a fresh ID in developer mode). None for a special element, no attribute or a
/// READONLY attribute.
std::vector<zsAttributeIDItem> zAttributeIDItems(const zcElement* elem, const zcAttribute* attr, bool developer);
