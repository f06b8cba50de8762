#pragma once
// zsHighlight: a marked range of one value that the formatted walk draws around the text (search
// hits, misspelt words, the selected node). The range is counted in characters of the value as
// stored (inline markup included); a length of npos marks the whole value.
#include <cstddef>
#include <string>

#include "quendle/model/border.h"
#include "quendle/model/modeldefs.h"

class zcNode;

struct zsHighlight
{
    moID nNodeID = 0;          ///< the element node whose value (or text node) holds the range
    int nAttributeIndex = -1;  ///< -1: the node's text
    size_t nStart = 0, nLength = 0;
    /// When set, the node itself, matched instead of nNodeID (text and CDATA nodes are told
    /// apart this way; an element's highlights may use either).
    const zcNode* pNode = nullptr;
    std::wstring sColourF, sColourB;  ///< text and background colour, six hex digits or empty
    std::wstring sBeforeI, sAfterI;   ///< text written just inside the range
    zcBorder BorderT, BorderB, BorderL, BorderR;

    /// True when the highlight carries something to draw (a colour, a text or a border).
    bool HasStyle() const;
};
