#pragma once
// New entries of the open document made from multi-document search hits: from the lines of one
// hit, or from every unit of a side translation memory or XLIFF file.
//
// A termbase gets one term line per line of the hit, in the line's language (a language it lacks
// is added when the user may edit the structure; else the line is left out and the user told how
// many were); another document gets an entry whose lemma sign is the first line's text, after a
// warning that only part of the hit is taken. The entry is allocated from, and given the required
// children of, the document it goes into. Adding needs the add-entries privilege (300); nothing
// is made without it, without a section, or from a hit without lines. GUI thread.
#include <string>

class zcDocument;
class zcEntry;
struct zsMatchInfo;

/// The warning shown before an entry of a document that is not a termbase is made.
extern const wchar_t* const kMultiDocPartialAddWarning;

/// One entry from all lines of the hit, inserted into section `section` of the document (the
/// selected one; the first when out of range) under the document's write lock for the insertion
/// only. Marked changed and new, announced (Evt_LemmaInserted), the document dirty. Null when
/// nothing was made (also when adding a language the termbase lacks is refused, for example
/// without the document lock of a shared database: the user is told why and nothing changes).
/// `warn`: show the partial-support warning for a document that is not a termbase.
zcEntry* zAddAllLines(zcDocument* doc, const zsMatchInfo& match, int section, bool warn = true);

/// One entry per unit of a side TMX or XLIFF document (a termbase or dictionary gives none),
/// holding the source's read lock and the target's write lock for the whole run; needs the
/// add-entries and structure privileges. Returns the last entry made (null when none) and the
/// number made in `made`.
zcEntry* zAutoAddAllEntriesFromDocument(zcDocument* target, zcDocument* source, int section, int* made = nullptr);
