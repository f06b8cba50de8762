#pragma once
// One entry rendered as HTML into a page, through the core's formatted walk and HTML generator.
// The style set is a parameter of every call, so renderings on several threads (the preview, the
// multi-user server's request handlers) never change shared document state and need no common
// lock; each caller holds the document's read lock as the walk requires.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "quendle/io/exportoptions.h"

class zcDocument;
class zcEntry;
class zcExportFormatted;
class zcNode;
class zcSortedEntry;
class zcStyles;
struct zcError;
struct zsHighlight;

/// A section window's display settings as the renderings read them.
struct zsFormatSettings
{
    bool bFrequency = false;
    bool bTimestamps = false;
    bool bUsernames = true;
    bool bIncompleteMarker = true;
    bool bHyperlink = true;
    bool bExpandTildes = false;
    bool bEntities = false;
    bool bNoTransforms = false;
    /// Spaces and tabs shown as marks ("/Preview" "ShowWhitespace"); never on an editable page.
    bool bShowWhitespace = false;
    /// List id to the chosen label set index ("FormatLabelSetMap").
    std::map<unsigned, int> mapLabelSets;
    /// The reference label set ("FormatReferenceLabelSet"); -1 the section's current one.
    int nReferenceLabelSet = -1;
    /// Only its show-notes flag is read ("ShowNotes").
    SExportOptions exportOptions;
    /// Edit in preview: elements and values carry their page IDs, values shown as stored are
    /// editable in the page.
    bool bEditMode = false;
    /// Node IDs written collapsed (the selected-subtree view: everything off the path from the
    /// entry down to the selected node).
    std::set<unsigned> setCollapsed;
};

/// Pages longer than this many bytes get one short line per further entry.
constexpr size_t zENTRY_HTML_PAGE_LIMIT = 30000000;

/// Copies the settings' show-notes flag into the options, and nothing else.
void FillInSettingsFromFormatSettings(SExportOptions& options, const zsFormatSettings& settings);

/// Fills export options for one entry's rendering: the show-notes flag, the eight display flags,
/// the two caller flags, the selected view kind and the reference label set of the entry's section.
SExportOptions zMakeEntryExportOptions(zcEntry* entry, const zsFormatSettings& settings, bool clickToSelect,
                                       bool showAll);

/// Whether a document's pages may load media from the network. Until a program installs its answer
/// (the document's trust), and on threads other than the main one, they may not: such media show
/// as placeholders with their address.
void zSetRemoteMediaAllowed(bool (*allowed)(zcDocument* doc));

/// Appends the HTML of one unit node of a document that is not a dictionary (a TMX unit, an
/// XLIFF unit or file, a generic XML element) to `out`: black text on white, the node's element
/// in its style of `styles` (null: the document's current set; a plain style without a set).
/// A null node appends nothing. errors: as for Entry2HTML.
void zNode2HTML(std::string& out, zcNode* node, const zsFormatSettings& settings, const zcStyles* styles = nullptr,
                std::vector<zcError>* errors = nullptr);

/// Appends the HTML of one entry to `out` (UTF-8).
/// - A null entry appends nothing (soft assertion "pEntry!=NULL").
/// - markChanged: "* " before an entry changed since it was saved.
/// - When `out` already holds more than zENTRY_HTML_PAGE_LIMIT bytes only the headword (its first
///   200 characters, escaped) is written in bold with " (Memory limit reached)".
/// - highlights: marked ranges, or null. exporter: the caller's formatted walk, or null for the
///   user's selected one. styles: the style set to render with; null for the document's current one.
/// - errors: receives what the walk reports while writing the entry (a failing style script ...),
///   or null.
/// - sortedRow: a row of a list indexed by an attribute: the entry is written in its sorted form
///   for that row (the row's value first); with term synonyms shown as cross-references, a row of
///   a synonym other than the entry's first gets the whole article after it. Null: the article.
void Entry2HTML(std::string& out, zcEntry* entry, const zsFormatSettings& settings,
                std::vector<zsHighlight>* highlights, bool clickToSelect, bool showAll, bool markChanged,
                zcExportFormatted* exporter, const zcStyles* styles = nullptr, std::vector<zcError>* errors = nullptr,
                zcSortedEntry* sortedRow = nullptr);
