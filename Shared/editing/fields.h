#pragma once
// Fields: places in an entry where a value can live (an element reached by a path of elements,
// optionally one of its attributes). Listing the fields below an element, finding one, building a
// field's element path into an entry, and splitting one value into several nodes.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcNode;
class zcElement;
class zcAttribute;

/// One step of a field path: the element, an attribute of it or none, and the listing depth.
struct zcField
{
    zcElement* pElement = nullptr;
    zcAttribute* pAttribute = nullptr;
    int nLevel = 0;
};

/// One field as its path; the last step says what the field is.
struct zcFieldsList
{
    std::vector<zcField> aFields;
};

/// A listing never grows beyond this many fields, however wide and deep the structure.
constexpr size_t zMAX_FIELDS_LISTED = 20000;

/// Appends the fields below `elem` (depth-first pre-order: the element's own field, its attribute
/// fields, then its children's fields in structure order) down to the depth of the "/TreeView"
/// "MaxDepth" setting (default 3, clamped to 1..100). Levels 0..depth are listed.
void zBuildFieldsList(std::vector<zcFieldsList>& out, zcElement* elem, bool withElements, bool withAttributes);
/// The same with an explicit depth (clamped to 1..100) and elements not descended into below the
/// starting level.
void zBuildFieldsList(std::vector<zcFieldsList>& out, zcElement* elem, bool withElements, bool withAttributes,
                      int depth, const std::set<zcElement*>* excluded);

/// Index of the first field whose last step has this element and attribute ID (none counts as
/// 0); -1 when none.
int zFindField(const std::vector<zcFieldsList>& lists, moID elemID, moID attrID);
/// Indices of all fields whose last step has the element and, unless attrID is 0, the attribute.
std::vector<int> zFindFields(const std::vector<zcFieldsList>& lists, moID elemID, moID attrID);

/// Walks steps 1..count-1 of the path down from `node`, reusing a child where no more may be
/// added (or one made earlier in this call), else creating it with its required children: at
/// `position` when not -1, else last when addLast, else in structure order. With `announce`
/// each node made is announced: Evt_EntryChanged for its entry, then the field-node listener.
/// Returns the deepest node reached (the node itself for count 1 or less).
zcNode* zBuildTreeFromFieldList(zcNode* node, const std::vector<zcField>& path, int count, bool announce,
                                bool markModified, bool addLast, int position = -1);

/// Who follows the nodes zBuildTreeFromFieldList announces (the window showing the node selects
/// it): the node it was added under and the new node. Null: nobody.
using zFieldNodeAddedListener = void (*)(zcNode* parent, zcNode* added);
void zSetFieldNodeAddedListener(zFieldNodeAddedListener listener);

/// Splits the values of nodes of `elem` in the subtree of `node` at the separators (several
/// joined by "{|}"). An attribute entry of none stands for the node's text. Values matching the
/// regular expression `exclude` stay whole. Without a target the pieces become sibling nodes of
/// the same element after the node; with target element and attribute every piece becomes a
/// node of the target (as children, or siblings that take over the node's children). The entry
/// is checked out once before anything changes: false when it has no entry or the check-out is
/// refused, and then nothing changes.
bool zSplitField(zcDocument* doc, zcNode* node, zcElement* elem, const std::vector<zcAttribute*>& attrs,
                 const std::wstring& separators, const std::wstring& exclude, zcElement* targetElem,
                 zcAttribute* targetAttr, bool respectParentheses, bool respectQuotes, bool asChildren);
bool zSplitField(zcDocument* doc, zcNode* node, zcElement* elem, zcAttribute* attr,
                 const std::wstring& separators, const std::wstring& exclude, zcElement* targetElem,
                 zcAttribute* targetAttr, bool respectParentheses, bool respectQuotes, bool asChildren);

/// The pieces of one value as the split sees them (exposed for the split tool's preview).
std::vector<std::wstring> zSplitFieldValue(const std::wstring& value, const std::vector<std::wstring>& separators,
                                           bool respectParentheses, bool respectQuotes);

/// (element, attribute) pairs; a null attribute names the element's own content.
using zFieldList = std::vector<std::pair<zcElement*, zcAttribute*>>;

/// Appends the fields `text` names: ";"-separated tokens, "Element/Attribute" (a pair already in
/// the list is not added again) or "Element/" (added every time it occurs); blanks around the names
/// are ignored. Tokens without a slash, with more than two parts, or naming what the structure
/// lacks give nothing. A null document leaves the list as it is.
void zGetFieldListFromStr(zcDocument* doc, zFieldList& fields, const std::wstring& text);
