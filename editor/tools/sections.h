#pragma once
// The window-free side of the section tools: which refusal applies, and adding, renaming,
// moving and deleting the language sections of a dictionary document. Each change marks the
// document dirty; the window side asks its questions first and rebuilds the windows after.
#include <string>

class zcDocument;
class zcLanguage;

/// What the section tools are asked to act on.
struct zsSectionToolContext
{
    bool bFrame = false;           ///< a main frame exists
    bool bWindowWithDoc = false;   ///< a selected section window that has a document
    bool bLanguageNode = false;    ///< that window shows a language section
    bool bDatabase = false;        ///< the document is held in a database
    bool bPrivilege = false;       ///< the user has the structure-editing right (100)
};

/// The first refusal that applies, in the order above: "" when none does. A missing frame refuses
/// with no message: sRefusal is then "-".
std::wstring zSectionToolRefusal(const zsSectionToolContext& context);

/// Adds a section named `name` (may be empty) at the dictionary's end. Null without a dictionary.
zcLanguage* zAddSectionTo(zcDocument* doc, const std::wstring& name);

/// Sets the section's name and, where its element has a text attribute "xml:lang", its language
/// code. False when both already had those values (nothing changed, the document stays clean).
bool zEditSectionOf(zcDocument* doc, zcLanguage* section, const std::wstring& name, const std::wstring& code);

/// Swaps the sections at section positions `s` and `t` as nodes of the root (other children of
/// the root stay where they are); the section filters move with their sections. False (nothing
/// changed) when either position is not a section or they are the same.
bool zSwapSections(zcDocument* doc, int s, int t);

/// Deletes the section and its entries. The references other sections hold to its entries are
/// removed as deleting those entries removes them, and the entries holding them are marked
/// changed; the section filters after it move up one place. False (nothing changed) when the
/// section is not one of the document's or it is the only one.
bool zDeleteSectionOf(zcDocument* doc, zcLanguage* section);
