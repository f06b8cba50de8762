// The cross-reference resolver: turns cross-references held as text ("see huis 2, boom") into
// reference lists naming the target entries, or into new destination elements carrying the
// pieces, across the whole document, writing a line of report for every decision.
#pragma once

#include <functional>
#include <string>

class zcDocument;

/// What the user typed into the resolver's dialog (the settings group "/ReferenceResolver").
struct zsXrefResolverSettings
{
    std::wstring sElement = L"ref";
    std::wstring sAttribute;
    std::wstring sType;     ///< pattern: the reference type (group 1 when it has one)
    std::wstring sRef;      ///< pattern: the target headword or ID; empty: the whole piece
    std::wstring sHomonym;  ///< pattern: the homonym number
    std::wstring sCreateElement;
    std::wstring sCreateAttributeType;
    std::wstring sCreateAttributeRef;
    std::wstring sCreateAttributeHomonym;
    std::wstring sSkip;     ///< pattern: pieces it finds are left as they are
    std::wstring sFieldsLink;  ///< link mode: source ID fields ("xr/targetid")
    std::wstring sFieldsDest;  ///< link mode: destination ID fields ("e/xrid;se1/xrid")
    std::wstring sFieldsType;  ///< asked and kept, not used by the resolution
    std::wstring sSplit;       ///< splits the source text into pieces when not empty
};

/// The counts of one run and what stopped it.
struct zsXrefResolverResult
{
    bool bRan = false;        ///< false: nothing was looked at (see sError)
    bool bCancelled = false;  ///< the progress callback asked to stop; what was done stays
    std::wstring sError;      ///< why the run did not start
    int nAdded = 0, nUnmatched = 0, nEmpty = 0, nSkipped = 0;
    int nRefused = 0;         ///< source nodes left alone because their entry could not be checked out
};

/// "Added: a; Unmatched: u; Empty: e; Skipped: s; RefSenses: 0" (no sense is ever referenced).
std::wstring zXrefResolverSummary(const zsXrefResolverResult& result);

/// Called before each source node with (done, total); false stops the run between two nodes.
using zXrefProgress = std::function<bool(size_t done, size_t total)>;

/// Resolves every source node of `doc` (already loaded in full). Needs the right to edit entries;
/// each entry is checked out before its first change and changes go through the usual post-edit
/// sequence. Pieces left unresolved (no match, empty, skipped) stay in the source node as text,
/// in piece order beside the results; a node without any resolved piece is not touched. With an
/// attribute source the attribute and the node's other children stay: only reference lists (or
/// destination elements) of an earlier run are replaced, and the results are added last. A type
/// name the structure lacks is added only for a user holding privilege 100, else the reference
/// gets type 0 and the report says so. The report (settings, one line per piece, the summary)
/// is appended to `report` as UTF-8. The reference caches are rebuilt at the end, also after a
/// cancel.
zsXrefResolverResult zResolveCrossReferences(zcDocument* doc, const zsXrefResolverSettings& settings,
                                             std::string& report, const zXrefProgress& progress = {});

/// The same with the report appended as wide text (characters UTF-8 cannot hold, such as lone
/// surrogates, read as U+FFFD, as in the written report).
zsXrefResolverResult zResolveCrossReferences(zcDocument* doc, const zsXrefResolverSettings& settings,
                                             std::wstring& report, const zXrefProgress& progress = {});
