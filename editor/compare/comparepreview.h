#pragma once
// The compare dialog's preview page and its HTML reports without a window: the selected rows side
// by side with their differences framed, the entries they refer to, and the report file written
// row by row. The formatted HTML of one entry comes through zcCompareEntryRenderer, so the page
// text is tested without the exporter; every document text is escaped before it is written.
//
// - A page row recompares its pair first (with highlights). When the row's class changed since the
//   walk (an edit), the engine's same/different counters follow and the row is reported back, so
//   the list, the title and the rows agree.
// - Output-text rows render both entries in every style set of the current document and put the
//   current style set of both documents back afterwards: the preview never changes what the main
//   window shows or saves.
// - A report is written to a temporary file beside the target and renamed into place only when
//   every write and the close succeeded; a failure or a cancel leaves no file and an older report
//   at the path untouched.
// GUI thread only.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "editor/compare/compareengine.h"
#include "quendle/model/highlight.h"

struct zcCompareHighlight;

/// Writes the formatted HTML of one entry (UTF-8, appended), drawing the highlights' borders.
class zcCompareEntryRenderer
{
public:
    virtual ~zcCompareEntryRenderer() = default;
    virtual void Render(std::string& html, zcNode* entry, std::vector<zsHighlight>* highlights) = 0;
};

/// The program's rendering: the formatted exporter through the HTML generator, in the entry's
/// document's current style set; spaces and tabs shown as marks when asked (the preview's
/// "/Preview" "ShowWhitespace").
class zcCompareHTMLRenderer : public zcCompareEntryRenderer
{
public:
    explicit zcCompareHTMLRenderer(bool showWhitespace = false) : m_bShowWhitespace(showWhitespace) {}
    void Render(std::string& html, zcNode* entry, std::vector<zsHighlight>* highlights) override;

private:
    bool m_bShowWhitespace;
};

/// The preview highlights of a comparison's list: whole node or attribute, a 1-point border of
/// `colour` on all sides, solid for a node and dotted for an attribute.
std::vector<zsHighlight> zCompareMakeHighlights(const std::vector<zcCompareHighlight>& list,
                                                const std::wstring& colour);

/// Appends the structured listing of `node` and its subtree: element names in bold with their
/// non-empty attribute values (an empty one only when highlighted), texts quoted, a highlighted
/// node in red and a highlighted text's differing characters framed against its other node. An
/// element with a single text or CDATA child lists it on its own line; other children go on new
/// lines indented by four blanks per depth.
void zWriteNodeStructured(std::string& html, zcNode* node, int& depth, const std::vector<zsHighlight>* highlights);

/// One preview or report cell: the rendering of `entry`, then its structured listing.
void zCompareOutputEntry(std::string& html, zcCompareEntryRenderer& renderer, zcNode* entry,
                         std::vector<zsHighlight>* highlights);

/// Limits of a preview page.
struct zsComparePreviewLimits
{
    size_t nMaxRows = 5;           ///< selected rows shown, newest first
    size_t nMaxReferred = 30;      ///< referenced-entry rows per shown row
    int64_t nReferredBudgetMs = 1000;  ///< time for the referenced-entry rows of one shown row
};

/// Recompares a row with highlights into `left` and `right` (replaced; empty for a one-sided row or
/// in output-text mode) and keeps the engine's same/different counters in step. True when the
/// row's class changed.
bool zCompareRecompareRow(zcCompareEngine& engine, zsCompareItem& item, std::vector<zsHighlight>& left,
                          std::vector<zsHighlight>& right);

/// The preview page of the selected rows (`selected` in the order they were selected): the last
/// ones selected first, at most `limits.nMaxRows`. Rows whose class changed are appended to
/// `changed` (may be null).
std::string zCompareBuildPreviewPage(zcCompareEngine& engine, const std::vector<zsCompareItem*>& selected,
                                     zcCompareEntryRenderer& renderer, std::vector<zsCompareItem*>* changed,
                                     const zsComparePreviewLimits& limits = zsComparePreviewLimits());

/// What a report's head says (wide texts; the report writes them escaped).
struct zsCompareReportHead
{
    std::wstring sTitle;
    std::wstring sCurrentName;
    std::wstring sCurrentSource;
    std::wstring sOtherName;
    std::wstring sOtherSource;
    std::wstring sDate;  ///< ISO date, a blank and the ISO time
};

enum class zeCompareReport { Written, Failed, Cancelled };

/// Writes the report of `rows` (in their order) to `path`: one table row per row, "DIFF." or
/// "EQUAL" from the row's stored result before a two-sided row's two cells; a current-only cell
/// carries the compared section's direction, as in the preview. `progress` (may be
/// empty) is told the rows written and the total after each row; false cancels. Failed when the
/// folder cannot be written or a write or the close fails.
zeCompareReport zCompareWriteReport(const std::wstring& path, zcCompareEngine& engine,
                                    const std::vector<zsCompareItem*>& rows, const zsCompareReportHead& head,
                                    zcCompareEntryRenderer& renderer,
                                    const std::function<bool(size_t, size_t)>& progress);
