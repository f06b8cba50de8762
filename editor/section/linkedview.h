#pragma once
// The linked view of a bilingual dictionary, without windows: which entries of the other section
// the selected entry's translation equivalents name (exact matches first, then inexact ones), which
// entries of the other section carry the selected entry's lemma sign as their own equivalent, and
// the page that shows them in the other section window's preview. Every text put into the page,
// attribute values included, is escaped.
#include <string>
#include <vector>

class zcDocument;
class zcEntry;
class zcLanguage;
struct zsFormatSettings;

/// The other section of a two-section document: section 1 for section 0, else section 0; null
/// for any other document or a section that is not one of its two.
zcLanguage* zGetLinkedViewOtherSection(zcDocument* doc, zcLanguage* own);

struct zsLinkedViewMatches
{
    /// Exact matches in the order found, each once (the rows above the separator).
    std::vector<zcEntry*> apExact;
    /// Inexact matches not found exactly before them, each once (the rows below the separator).
    std::vector<zcEntry*> apInexact;
};

/// The entries of `other` that the selected entry's translation equivalents name: for each of
/// the own section's TE descriptors whose element exists (and whose attribute exists, or whose
/// element allows text), each such node below the entry gives a text (the attribute's value, or
/// its content as XML), looked up exactly and inexactly. An entry found inexactly for an earlier
/// text stays inexact.
zsLinkedViewMatches zFindLinkedViewMatches(zcDocument* doc, zcLanguage* own, zcLanguage* other, zcEntry* selected);

/// The entries of `other` one of whose translation equivalents equals the selected entry's lemma
/// sign under the own section's comparison; each once, in section order. The caller has loaded
/// the other section.
std::vector<zcEntry*> zFindTELinkedMatches(zcDocument* doc, zcLanguage* own, zcLanguage* other, zcEntry* selected);

/// What the page shows.
struct zsLinkedViewPage
{
    bool bLinkedView = false;
    bool bTEView = false;
    /// The TE part could not be built (the other section did not load, or it is empty).
    bool bTECancelled = false;
    std::vector<zcEntry*> apTEMatches;
};

/// The linked-view page (UTF-8) for `selected`, with the other window's display settings.
std::string zBuildLinkedViewPage(zcDocument* doc, zcEntry* selected, const zsLinkedViewMatches& matches,
                                 const zsLinkedViewPage& parts, const zsFormatSettings& settings);
