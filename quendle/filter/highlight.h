// A marked range in an entry: the node (and attribute) a filter or search matched, how to draw it.
#pragma once

#include <string>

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
  zcNode* node = nullptr;
  zcAttribute* attr = nullptr;  // null: the node's own text
  zcNode* otherNode = nullptr;  // a second place tied to this one (a reference's target)
  zcAttribute* otherAttr = nullptr;
  // Wide-character range in the text; -1, -1: the whole node or value.
  int start = -1;
  int len = -1;
  // Colours, colour switch and the four borders; indents of -1.0 are unset.
  zcStyleElement style;
  int kind = 0;
  std::wstring sMarkerColour;  // "RRGGBB" or empty
};
