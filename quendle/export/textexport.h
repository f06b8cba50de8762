#pragma once
// Plain-text exporters: the formatted text of every entry (Export_Text), the headwords
// (Export_LemmaSigns) and the entry list with its sort-by (Export_Index). Each writes one UTF-8
// file, atomically: a failed export leaves an existing file as it was. Entries are chosen as
// the formatted walk chooses them (filter, incomplete entries, masks).
//
// The IO_EXPORTPROC forms take `extra` as the export request holding the target path (and for
// Export_Index its zsIndexExportOptions record, when given); they return 0 on success, -1 on
// failure (no document, no dictionary, no path, the file not written or the export cancelled).
#include <string>

#include "quendle/export/exportrecords.h"

class zcDocument;
class zcLanguage;
class zcStyles;
class zcProgress;
struct SExportOptions;

int Export_Text(zcDocument* doc, const SExportOptions& options, void* extra);
int Export_LemmaSigns(zcDocument* doc, const SExportOptions& options, void* extra);
int Export_Index(zcDocument* doc, const SExportOptions& options, void* extra);

/// Every section's entries as formatted text with `styles` (null: the current set), one line
/// per entry, a blank line between sections. True when the file was written.
bool zExportTextFile(zcDocument* doc, const std::wstring& path, zcStyles* styles,
                     const SExportOptions& options, const zsTextExportOptions& text = {},
                     zcProgress* progress = nullptr);
/// The headwords of one section, one per line (a homonym number follows after a space).
bool moExportLemmaSigns(zcLanguage* section, const std::wstring& path, const SExportOptions& options);
/// The entry lists of every section, one row per line: the sort-by value, and when that is
/// not the headword, a tab and the headword.
bool zExportIndexFile(zcDocument* doc, const std::wstring& path, const SExportOptions& options,
                      const zsIndexExportOptions& index = {});
