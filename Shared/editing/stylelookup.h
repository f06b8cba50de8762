#pragma once
// Colours and fonts of elements and attributes looked up in a style set with inheritance and a
// fixed fallback, and the visibility switches of items of the current output order.
#include <string>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcStyles;
class zcElement;
class zcAttribute;

/// The six-character colour of the attribute's style (attrID >= 0) or the element's (attrID < 0):
/// foreground or background; empty when anything is missing or the colour is not six characters.
std::string GetStyleColourHelper(zcStyles* styles, int elemID, int attrID, bool foreground);
/// The colour with inheritance: the element's own colour for an attribute without one, then up to
/// ten ancestors (looking up the same attribute ID on each), then the entry element's, then
/// `defaultColour`. Empty without styles.
std::string GetStyleColour(zcStyles* styles, int elemID, int attrID = -1, const std::string& defaultColour = "909090",
                           bool foreground = true);
/// The style's font when set and installed; else empty.
std::string GetStyleFontHelper(zcStyles* styles, int elemID, int attrID);
/// The font with fallback: the element's, the entry element's, then "Arial".
std::string GetStyleFont(zcStyles* styles, int elemID, int attrID);

/// Visibility of the current output order's items (nothing without document or order). Each
/// announces the style change and, when a sender is given, Evt_OutputOrderChanged.
void zSetAttributeStyleVisibility(zcElement* elem, zcAttribute* attr, zcDocument* doc, bool visible,
                                  void* sender = nullptr);
void zSetElementStyleVisibility(zcElement* parent, zcElement* elem, zcDocument* doc, bool visible,
                                void* sender = nullptr);
void zSetElementStyleVisibility(zcElement* elem, zcDocument* doc, bool visible, void* sender = nullptr);
void zToggleElementStyleVisibility(zcElement* elem, zcDocument* doc, void* sender = nullptr);
