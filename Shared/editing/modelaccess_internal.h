#pragma once
// Small model operations the editing helpers need and the core does not offer yet. Each one keeps
// the contract the core is asked to provide, so it can be swapped for the core's version.
#include <string>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcNode;
class zcElement;
class zcAttribute;
class zcDTD;

/// The current document of the program (the application context's document).
zcDocument* edCurrentDoc();
/// The document a node belongs to, else the current document.
zcDocument* edDocOf(zcNode* node);
/// A node's value is set: non-empty text, non-zero integer or at least one list item; with
/// ignoreDefault a value equal to the definition's default counts as unset.
bool edAttributeHasValue(const zcNode* node, const zcAttribute* attr, bool ignoreDefault);
/// No element children, only blank text, and no attribute with a value of its own.
bool edNodeIsEmpty(zcNode* node);
/// The node's own text: its text children joined.
std::wstring edNodeText(const zcNode* node);
/// Marks a node's entry as modified: the document turns dirty and Evt_NodeModified is triggered.
void edNodeModified(zcDocument* doc, zcNode* node);
/// The structure changed: change flag, dirty, Evt_DTDStructureHasChanged when notifying.
void edDTDStructureHasChanged(zcDocument* doc, bool notify);
/// The style sets changed: change flag, dirty, Evt_StylesChanged when notifying.
void edStyleSetsChanged(zcDocument* doc, bool notify);
/// May one more child of this element be added under the node (count limits of the relation)?
bool edMayAddMoreChildren(zcNode* node, moID childElemID);
/// Creates an element type with these class, ID and flags; null when the name or ID is taken.
zcElement* edAddElement(zcDocument* doc, const wchar_t* name, int nodeClass, moID id, unsigned flags);
/// Creates an attribute type (no styles, no order items); null when the name is taken.
zcAttribute* edAddElementAttribute(zcDocument* doc, zcElement* elem, const wchar_t* name, zeType type,
                                   zeDefaultType defType, const wchar_t* defValue, moID id,
                                   unsigned flags);
/// Whether a document is a term base (its type is "zdTerm").
bool edIsTermDocument(const zcDocument* doc);
