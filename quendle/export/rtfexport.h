#pragma once
// The RTF exporter: every section of the dictionary with the current style set as RTF that
// word processors open (see rtfgenerator.h for the formatting and text contract). The record
// zsRTFOptions decides the running header, colours, border grouping, direction marks,
// paragraph styles and splitting: one file per initial letter ("<name>_<letter>.rtf",
// bSplitAlphabet; "<name>_<section>_<letter>.rtf" with several sections), N files or files of N
// entries ("<name>_<n>.rtf"), in that precedence; otherwise one file at the target path. Split by
// initial, each initial of a section has one file wherever its entries fall in the section's
// order, and initials whose file names come out alike get "_2", "_3", ... Every file is written
// atomically.
#include <string>
#include <vector>

#include "quendle/export/exportrecords.h"

class zcDocument;
class zcLanguage;
class zcProgress;
struct SExportOptions;

/// IO_EXPORTPROC form: `extra` points to a std::wstring target path; default RTF options.
/// 0 on success, -1 on failure.
int Export_RTF(zcDocument* doc, const SExportOptions& options, void* extra);

/// The whole export; `written` (optional) receives the paths of the files written, for a
/// caller that opens them (bOpenFile). False on failure or cancel; `errors` says why.
bool zExportRTFFile(zcDocument* doc, const std::wstring& path, const SExportOptions& options,
                    const zsRTFOptions& rtf, zcProgress* progress = nullptr,
                    std::vector<std::wstring>* errors = nullptr,
                    std::vector<std::wstring>* written = nullptr);
/// The files zExportRTFFile would write, in order (for the caller's overwrite question).
std::vector<std::wstring> zRTFExportFiles(zcDocument* doc, const std::wstring& path, const SExportOptions& options,
                                          const zsRTFOptions& rtf);
/// One section into one file with default options.
bool Test_ExportRTF(zcDocument* doc, zcLanguage* section, const std::wstring& path);
