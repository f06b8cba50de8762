#pragma once
// zsHighlight: a marked part of one entry. Filters and searches append them in `Pass`; the
// formatted walk (preview, exporter, spell checker, search results, error report) draws them.

#include <string>
#include <vector>

#include "quendle/model/style.h"

class zcNode;
class zcAttribute;

struct zsHighlight {
  zsHighlight() { style.fIndent = style.fIndentL = style.fIndentR = style.fIndentNested = -1.0f; }
  zsHighlight(zcNode* n, zcAttribute* a, int s = -1, int l = -1) : zsHighlight() {
    node = n;
    attr = a;
    start = s;
    len = l;
  }

  // The node whose text or attribute value holds the range, matched by pointer (so a text node
  // and a CDATA node of one element are told apart). Valid while the tree is unchanged.
  zcNode* node = nullptr;
  zcAttribute* attr = nullptr;  // null: the node's own text
  zcNode* otherNode = nullptr;  // a second place tied to this one (a reference's target)
  zcAttribute* otherAttr = nullptr;
  // Range in wide characters of the text as stored (inline markup included); a start of -1
  // counts as 0 and a length of -1 (or any negative) runs to the end of the text.
  int start = -1;
  int len = -1;
  // What the walk draws: text and background colours (and their switch), the texts written just
  // inside the range (sBeforeI, sAfterI) and the four borders; indents of -1.0 are unset.
  zcStyleElement style;
  int kind = 0;
  std::wstring sMarkerColour;  // "RRGGBB" or empty
  // On an element with no attribute: the walk draws the style once around everything the element
  // writes (a frame around a sense) instead of on texts.
  bool bFrameNode = false;

  // Gives all four sides one border (width in points, colour "RRGGBB", BORDER_ style).
  void SetBorder(float width, const std::wstring& colour, int borderStyle);
  // True when the style carries something to draw (a colour, an inside text or a visible border).
  bool HasStyle() const;
  // True when the highlight lies on this node's text (attribute null) or on this attribute.
  bool IsOn(const zcNode* n, const zcAttribute* a) const;
};

// A frame of one pixel width in `colour` ("RRGGBB") with the BORDER_ style on all four sides
// around the whole node: around everything an element writes, or around a text node's text.
zsHighlight zMakeNodeFrame(zcNode* node, const std::wstring& colour, int borderStyle);

// The places Find has marked in the open document; the preview draws those lying in the entry it
// writes. Emptied when the Find dialog goes. GUI thread only.
extern std::vector<zsHighlight> g_SearchHighlights;
// Whether the preview shows every field (hidden ones too) of an entry holding a Find mark; the
// Find dialog's show-hidden-fields box sets it through the controller. GUI thread only.
extern bool g_bShowAllFieldsDuringFind;
