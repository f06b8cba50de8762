// The export options dialog's window-free half: the choices it keeps in the options store and
// the exclusions its field list gives an export.
//
// Stored choices: "/Exporters/DataOptions" "UseFilters" and "IncludeIncomplete" (false when
// unset), "/Exporters/FormatOptions" "IncompleteMarker", "ExpandTildes", "Timestamps",
// "UserNames" and "Notes" (the record's own value when unset); "/Exporters/Options"
// "OutputEntryID" is changed on the dialog's Advanced panel and only read.
#pragma once

#include <vector>

#include "Shared/fieldlist/fieldlist.h"

class zcProperties;
struct SExportOptions;

/// Reads the seven stored choices into the record, in the table's order.
void zReadExportDialogSettings(SExportOptions& options, const zcProperties& settings);
/// Writes the seven choices of the record and takes "OutputEntryID" (false when unset) into it.
void zSaveExportDialogSettings(SExportOptions& options, zcProperties& settings);

/// The field list's rows as the export's exclusions: the excluded attributes become exactly the
/// unticked attribute rows; unticked element rows are appended to the excluded elements; the
/// general text row's tick decides bIncludeTextNodes.
void zExcludesFromFieldRows(const std::vector<zsFieldListItem>& rows, SExportOptions& options);
