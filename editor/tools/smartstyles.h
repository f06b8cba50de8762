#pragma once
// The structure that reference output built from smart styles needs, window-free: a reference
// group element under every references element, a reference element inside it with its three
// attributes, their places in every style set's output order and styles modelled on the
// headword's homonym number.
#include <string>

class zcDocument;
class zcIO;

/// Fixed type IDs of the set-up.
enum : int
{
    kSmartRefGroupID = 7500,
    kSmartRefID = 7501,
    kSmartRefTypeAttrID = 7510,
    kSmartRefRefAttrID = 7520,
    kSmartRefHomnumAttrID = 7521,
    kSmartRefSensenumAttrID = 7522,
};

/// Why the set-up may not run now, or "" when it may: it needs structure privilege 100, the
/// document lock when `io` (the current driver, may be null) is one that locks, and elements
/// 7500 and 7501, when present, under their own names.
std::wstring zSmartRefRefusal(zcDocument* doc, zcIO* io);

/// Adds what is missing (elements, attributes, child relations, order items, styles), changes
/// the style texts the reference output relies on and marks the document changed. A second run
/// adds nothing twice. False (nothing changed) without a document or structure.
bool zCreateSmartRefStructure(zcDocument* doc);
