#pragma once
// What the editor settles on a document that has just been created or loaded (its type, the
// special types of a termbase, the document properties the editor relies on) and what it
// remembers about the view when a document closes.
//
// Contract: window-free, exception-free; the caller holds the document's write lock or is the
// only user of the document. Declaring a property keeps a value the document already holds.
#include <string>
#include <vector>

class zcDocument;

/// The type the document settles to: its own type when set, else the property "Document" /
/// "Type" when set; else "Terminology" when it has special type 100 or its definition's first
/// element is named exactly "Termbase" or "TermBase"; else "Zedra".
std::wstring zSettledDocumentType(zcDocument* doc);
/// Settles a loaded document's type: a document without one (a source that did not record it)
/// gets zSettledDocumentType's, and the property "Document" / "Type" says it. Returns the type.
std::wstring zSettleDocumentType(zcDocument* doc);

/// For a termbase: creates the special types 100 and 101 when missing and gives the new ones
/// every element (and, for 101, its attribute "Term") of the definition that has an attribute
/// named "Term". Returns one warning line per element added; nothing when both existed. The types
/// it supplies stay in memory: a save does not write them into the user's file unless the user
/// changes them.
std::vector<std::wstring> zRepairTermbaseSpecials(zcDocument* doc);

/// Declares the document properties the editor relies on. `dictionary`: also those of
/// dictionaries ("Format" references, "Lua" reversal and tilde scripts). `reader`: leaves out the
/// watch-folder and raw-XML export properties.
void zDeclareDocumentProperties(zcDocument* doc, bool dictionary, bool reader);

/// The consistency checks of a loaded document (zDoDocumentConsistencyChecks; `partial` for a
/// source that loads entries on demand). Returns the visible warnings: nothing when all was in
/// order; else the repair notice followed by each repair as "[repair]", then the notice of what
/// was left alone followed by each such problem as "[problem]".
std::vector<std::wstring> zConsistencyWarnings(zcDocument* doc, bool partial);

/// The customisation of one named dictionary, recognised by the exact text of its dictionary
/// node's attribute 1 (its title); never applies when `title` is empty (the builds' default).
/// When section 0 has a sort and the definition has "DefGrp": the document's automatic-sort
/// manager keeps the children of "DefGrp" in section 0 sorted by "Ro", "Ar", "al", "ro" and "grk"
/// (those the element has, in that order). When the document has no markup-key table of its
/// own: one with Ctrl+B, I, K and Ctrl+Shift+O, R, N, H around <b>, <i>, <scap>, <sub>, <sup>,
/// <n>, <hid>. Returns whether the title matched.
bool zApplyOneDictionaryCustomisation(zcDocument* doc, const std::wstring& title);

/// Whether an opened document starts in the expanded view: option 1 always, 2 as remembered.
bool zStartInExpandedView(int expandedViewDefault, bool remembered);
/// What is remembered on closing: true exactly when one section window is open and the
/// document has more than one section.
bool zExpandedViewToRemember(int sectionWindows, int sections);
