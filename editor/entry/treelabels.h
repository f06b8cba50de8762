#pragma once
// The one-line label and the text colour of a node in the entry tree: element name, lemma sign,
// numbering, attributes, cross-references and the markers of analysed, cut, copied, tagged and
// excluded nodes, after the tree's display settings. Window-free; callers hold the document's
// read lock.
#include <string>

class zcDocument;
class zcNode;
class zcParseMatchTable;
class zcTagSet;
class zcTreeViewConfig;

/// What a label depends on besides the node. Every pointer may be null.
struct zsTreeLabelContext
{
    zcDocument* pDoc = nullptr;
    const zcTreeViewConfig* pConfig = nullptr;
    const zcTagSet* pTags = nullptr;
    /// The parser analysis of the shown entry: the rule of each piece recorded for a node, and
    /// the nodes the rules matched.
    const zcParseMatchTable* pParseMatches = nullptr;
    /// False when the interface fonts lack the scissors and label signs: the markers are then
    /// written "[8<] " and "[tag] ".
    bool bGlyphMarkers = true;
};

/// Appends the node's label to `out` ("ERROR_NULL_NODE" for null). Lemma signs and fixed values
/// are cut to 1,500 characters; the caller cuts the whole label.
void zAppendTreeLabel(const zsTreeLabelContext& ctx, zcNode* node, std::wstring& out);

/// The node's text colour as six hexadecimal digits: fixed colours for text, CDATA, error and
/// missing nodes; the style colours of the document's current style set for elements.
std::string zGetTreeNodeColourHex(zcDocument* doc, zcNode* node);

/// The longest label the tree shows.
constexpr size_t kTreeLabelMax = 3000;
