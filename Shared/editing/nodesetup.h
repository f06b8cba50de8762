#pragma once
// Operations that restructure nodes or set up a structure definition: replacing a node by a node
// of another element, the default structure of a new database document, the user-tracking
// attributes of a multi-user document, expanding numeric character references, pruning empty
// branches.
#include <string>

class zcDocument;
class zcNode;
class zcElement;
class zcAttribute;

/// Replaces `node` by a new node of `elem` in the same place (at the same index when the parent
/// allows text, else in structure order), copying attribute values by name and then the rest by
/// position among attributes of the same kind (data type, value list, default type), and moving
/// the children over. Returns the new node; null for missing input or a
/// node without parent.
zcNode* zDoReplaceNode(zcDocument* doc, zcNode* node, zcElement* elem);
/// The first attribute of the node whose value (other than bookkeeping and defaults) would find no
/// place in a node of `elem` (null: a type without attributes) were zDoReplaceNode to replace it;
/// null when every value is kept.
const zcAttribute* zReplaceNodeLoses(const zcNode* node, zcElement* elem);

/// Copies the value of `srcAttr` on `src` into `dstAttr` on `dst`: as stored between attributes of
/// one data type (and one list), as its display text into a text attribute. A target that holds a
/// value keeps it unless `overwrite`. 1 when copied, 0 when there was nothing to copy (the source
/// holds no value, the target keeps its own, or both are the same), -1 (nothing changed) when an
/// attribute is not its node's or the target could not hold the value (a list or number from
/// another type). Callers hold the write lock and announce the change.
int zCloneAttribute(const zcNode* src, const zcAttribute* srcAttr, zcNode* dst, const zcAttribute* dstAttr,
                    bool overwrite);

/// Builds the structure definition and the "Default styles" set of a new database document:
/// Database, Section and Entry with their attributes and styles. Nothing for no document or one
/// whose structure already has these elements.
void zCreateDefaultDTDzdDatabase(zcDocument* doc);

/// Adds "ModifiedBy" (user-changed) and "CreatedBy" (user-created) to the entry element when no
/// attribute of that kind exists, each with a value slot in every entry (all entries are checked
/// out first; when one is refused nothing is added). True when anything was added.
bool zCreateUserTrackingAttributesIfNotExist(zcDocument* doc);

/// Expands decimal ("&65;") and hexadecimal ("&#x41;") references in a text node, or in the given
/// attribute of an element node. True when the text changed.
bool zExpandNumericEntities(zcNode* node, zcAttribute* attr);
/// Replaces every "&<decimal digits>;" by that character. Values that are not characters (0, the
/// surrogate range, above U+10FFFF, too many digits) stay as written. True when one was replaced.
bool zStrExpandNumericEntities(std::wstring& text);

/// Removes every empty node in the branch, deepest first, the given node included.
void zPruneEmptyNodeBranches(zcDocument* doc, zcNode* node);
