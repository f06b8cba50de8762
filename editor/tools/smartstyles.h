#pragma once
// Smart styles, window-free: the report of what the styles' Lua modifiers make of the whole
// document, and the structure that reference output built from smart styles needs (a reference
// group element under every references element, a reference element inside it with its three
// attributes, their places in every style set's output order and styles modelled on the
// headword's homonym number).
#include <array>
#include <set>
#include <string>

class zcDocument;
class zcIO;
class zcNode;
class zcStyles;

/// One distinct styling: element name, attribute name ("" for an element style), then the
/// style's sBeforeI, sBeforeO, sAfterI, sAfterO, sBetween and sHTMLStyle.
using zsSmartStyleRow = std::array<std::wstring, 8>;

/// What the report shows: the distinct stylings in text order, and whether the modifiers ran.
struct zsSmartStyleReport
{
    std::set<zsSmartStyleRow> rows;
    bool bModifiersRan = true;  ///< false: the document is not trusted, rows hold stored texts
};

/// Adds the rows of `node`'s subtree (children first) for every element and attribute type
/// that has a style in `styles`, attributes whether the node carries them or not. With
/// `runModifiers` each style's modifier runs on a copy for that node as the export runs it;
/// a failing one is reported once per element and attribute ("[SmartStyle]element::attribute"
/// and its error) and not run again for the rest of the walk (`failed` holds those keys): the
/// failing node's row holds the copy as the modifier left it, later nodes the stored style.
/// The caller has loaded the entries.
void zCollectSmartStyles(zcNode* node, zsSmartStyleReport& report, const zcStyles* styles, bool runModifiers,
                         std::set<std::wstring>& failed);

/// The report over the document's dictionary with its current style set, the preview-export
/// flag on meanwhile (off again on return); modifiers run only when the document is trusted.
zsSmartStyleReport zCollectDocumentSmartStyles(zcDocument* doc);

/// The report as an HTML page: a note when the modifiers did not run, then a table with the
/// header row Element, Attribute, BeforeI, BeforeO, AfterI, AfterO, Between, CSS and one row per
/// styling, every cell HTML-escaped.
std::wstring zSmartStyleReportHTML(const zsSmartStyleReport& report);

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
