#pragma once
// The error check's report: one HTML page (UTF-8) with the total, a summary line per category
// (anchor links, filter links, breakdowns of child-relation and missing-required faults with
// filter and structure-fix links) and a detail list per category with the entries rendered as the
// preview shows them. Every name and text from the document is escaped. Window-free.
#include <string>

#include "Shared/htmlview/entryhtml.h"

class zcDocument;
struct zsErrorCheckResult;

/// Detail lists show at most this many items; headings and summary lines give full counts.
constexpr int zERRORREPORT_MAX_ITEMS = 400;

struct zsErrorReportOptions
{
    /// The settings the entries are rendered with (the caller's copy; hyperlinks normally on).
    zsFormatSettings format;
    bool bClickToSelect = false;
    /// Structure-fix links ("FIX_MISSINGCHILDRELATIONINDTD", "FIX_ELEMENTORDERINDTD").
    bool bFixLinks = false;
    /// The whitespace "[FIX]" and "[FIX ALL]" links.
    bool bWhitespaceFixLinks = false;
};

/// Whether the report may offer whitespace repairs: the user may edit entries (zUserCanEditEntries).
bool zErrorReportMayFixEntries(zcDocument* doc);

/// One summary line: grey text and the count; above 0 a link to the anchor, and for the anchors
/// "bm" and "rw" a filter link after it.
void zErrCheckGenerateSummaryHTML(std::string& page, const char* anchor, const std::wstring& text, int count);
/// One detail heading (nothing for count 0; "(Showing only 400)" above 400).
void zErrCheckGenerateHTML(std::string& page, const char* anchor, const std::wstring& text, int count);

/// The whole page for a check's result. A cancelled check's header says so.
std::string zGenerateErrorReport(const zsErrorCheckResult& result, zcDocument* doc, const zsErrorReportOptions& options);
