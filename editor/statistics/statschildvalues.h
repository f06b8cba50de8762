#pragma once
// The sibling and child-value censuses of the statistics pages: for one element type, what fills
// its instances or stands beside them (own content, the siblings on one side, the node between two
// instances), each distinct rendering with its count, most frequent first; and the five small
// sibling tables (next, previous, between, next two, both sides).
//
// Contract: window-free; both read the document under its read lock, change nothing and never
// load entries (the caller asks for a full load first). They append UTF-8 HTML, every value
// escaped, an empty value shown as "&nbsp;". statsSCV builds its table aside and appends it only
// when it finishes: a cancel through the progress display leaves the page exactly as it was.
// GUI thread; nothing here throws.
#include <functional>
#include <string>

#include "editor/statistics/statsbar.h"

class zcDocument;
class zcElement;
class zcProgress;

/// Makes the href of a link that copies a pattern definition to the clipboard; empty for none.
using zfStatsCopyLink = std::function<std::string(const std::wstring& definition)>;

/// Which values statsSCV counts.
struct zsChildValuesQuery
{
    /// Only the entries passing the current filter of their section (none: every entry).
    bool bFiltered = false;
    /// -1 the siblings before an instance, 0 its own content, 1 the siblings after it.
    int nSide = 0;
    /// Siblings with an element type are written inside their tags.
    bool bWithTags = false;
    /// Renders each sibling by this query (empty: by its text or content).
    std::wstring sQuery;
    /// How many siblings on that side (1 or 2).
    int nSteps = 1;
    /// The node between an instance and an instance of the same type two places on (side, query
    /// and steps are then not used).
    bool bBetween = false;
};

/// The child-value table of `elem`. A text found just before an instance (side -1, one step, no
/// query) gets a copy link for the pattern definition "root=t,<name>\rt=textnode:<text>" (the
/// text in double quotes when it holds a comma) when `copyLink` is given. False, with nothing
/// appended, for a missing document or element type or when the user cancels.
bool statsSCV(zcDocument* doc, zcElement* elem, std::string& page, const zsChildValuesQuery& query,
              zcProgress* progress = nullptr, const zfStatsCopyLink& copyLink = nullptr);

/// The five sibling tables of `elem` over the document; nothing for a missing document or
/// element type.
void statsSSP(zcDocument* doc, zcElement* elem, std::string& page);

/// The child-values page of a link ("SHOW_CHILD_VALUES", "..._L", "..._R", "..._BETWEEN",
/// "FILTERED_SHOW_CHILD_VALUES", then ":" and an element ID), head to end: five sections (with
/// tags, without, by the queries "/", "text()" and "text()" over two siblings), each with one
/// table per element type (every type but the special ones and the entry when the ID names
/// none). Empty when the link is none of these or when a census was cancelled.
std::string zStatsChildValuesPage(zcDocument* doc, const std::wstring& link, const zsStatsBarLook& look,
                                  zcProgress* progress = nullptr, const zfStatsCopyLink& copyLink = nullptr);

/// The "SHOW_SIBLING_PATTERNS:id" page, head to end; every element type but the special ones and
/// the entry when the ID names none (a cancel through `progress` shows what was made so far).
std::string zStatsSiblingPatternsPage(zcDocument* doc, int elemID, const zsStatsBarLook& look,
                                      zcProgress* progress = nullptr);
