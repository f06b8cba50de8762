#pragma once
// The page IDs of edit in preview and their resolution. An ID that comes back from the page is
// text the page could have forged: it is read against its grammar and resolved through the
// document (never used as a pointer or an index into anything but the named parent's children),
// and it must name an entry of the preview's own section and a node inside that entry.
//
//   "e<entry>-<node>"      an element node          "el<entry>-<node>"  the same, activation only
//   "a<entry>-<node>_<attribute>"  an attribute value of an element node
//   "t<entry>-<parent>_<index>"    the text node that is child <index> of <parent>
//   "ref<entry>-<node>"    a cross-reference node    "ri<digits>"  a page element, not editable
//   "e<entry>-<node>end"   the end marker of an element
// Numbers are unsigned decimal, at most 9 digits.
#include <set>
#include <string>
#include <string_view>

class zcAttribute;
class zcDocument;
class zcEntry;
class zcNode;

enum zePageIDKind
{
    zPAGEID_ELEMENT,
    zPAGEID_ELEMENT_L,
    zPAGEID_ATTRIBUTE,
    zPAGEID_TEXT,
    zPAGEID_REFERENCE,
    zPAGEID_ROW,
    zPAGEID_END
};

struct zsPageID
{
    zePageIDKind eKind = zPAGEID_ROW;
    unsigned nEntry = 0;
    unsigned nNode = 0;  ///< the node, or the parent of a text node
    unsigned nSub = 0;   ///< the attribute ID, or the text node's child index
};

/// Reads `id`; false for anything outside the grammar above (empty, signs, spaces, extra parts,
/// over-long numbers).
bool zParsePageID(const std::wstring& id, zsPageID& out);

/// What an ID names in the document.
struct zsPageTarget
{
    zcEntry* pEntry = nullptr;
    zcNode* pNode = nullptr;           ///< the element node (the parent for a text ID)
    zcAttribute* pAttribute = nullptr; ///< attribute IDs: the attribute the node's element has
    zcNode* pText = nullptr;           ///< text IDs: the text node
};

/// Resolves a parsed ID: the entry must be an entry of `doc` (in `section` when that is given),
/// the node that entry itself or a node inside it, the attribute one of the node's element, the
/// text child a text node. False, with `out` holding what was found, when any part is missing;
/// "ri" and end-marker IDs resolve to nothing.
bool zResolvePageID(zcDocument* doc, zcNode* section, const zsPageID& id, zsPageTarget& out);

/// The page ID of a node as the preview shows it: "t..." for a text node, "ref..." for a
/// cross-reference node, "e..." for any other element node inside an entry; "" for anything else.
std::wstring zPageIDOfNode(zcNode* node);

/// The page IDs a page was written with: the value of every id="..." attribute in `html` that
/// reads as the ID of an element, a value, a text or a cross-reference (row IDs and end markers
/// left out). Document text never adds one: the generator writes it escaped.
std::set<std::wstring> zCollectPageIDs(std::string_view html);
