// The CSV export driver's data-source selector: the save dialog of File > Export > CSV.
#pragma once

#include <string>

/// Asks for the CSV file to write with the toolkit's save dialog ("DLG_FILE_SELECTOUTPUTFILE",
/// CSV, text or all files, the default name "<dictionary> - <section>.csv" of the current
/// document and selected section, a question before replacing a file). The working folder is
/// restored afterwards. True with the chosen path in `path`; false, `path` untouched, when the
/// dialog was cancelled or the application runs without user interaction (no dialog then).
bool SelectDataSource_ExportCSV(std::wstring& path);
