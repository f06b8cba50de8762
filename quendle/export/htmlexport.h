#pragma once
// The HTML exporter: the dictionary as HTML5 pages in UTF-8 with the CSS of the style set, in
// one of three forms (zsHTMLExportOptions::eOutputAs):
// - one file: every section at the target path;
// - one file per alphabetic section: the target path is an index page linking to one file per
//   section and initial letter, "<name>_<section>_<letter>.html" beside it (an initial that
//   returns after another in the section's order joins its first file);
// - one file per entry: "<name>_files/<headword>[_<homonym>].html" (a clash adds "_<id>"),
//   with the alphabetic index at the target path when bGenerateIndex is set (one group per
//   section and initial).
// Cross-references link to their target's file and anchor ("#e<id>"); a target that is not
// exported gets no link. File names go into links percent-encoded, so headwords with "#", "?"
// or "%" link to their own file. Every file is written atomically.
//
// A template file (sTemplateFile) gives the page around the content: the text before and after
// its "<!--ZEDRA_CONTENT-->" marker; a template without the marker is refused.
#include <string>
#include <vector>

#include "quendle/export/exportrecords.h"

class zcDocument;
class zcLanguage;
class zcProgress;
struct SExportOptions;

/// IO_EXPORTPROC form: `extra` points to a std::wstring target path; default HTML options.
/// 0 on success, -1 on failure.
int Export_HTML(zcDocument* doc, const SExportOptions& options, void* extra);

/// The whole export. False when nothing could be written, a file failed, the template is
/// unusable or the export was cancelled; `errors` (optional) says why.
bool zExportHTMLFile(zcDocument* doc, const std::wstring& path, const SExportOptions& options,
                     const zsHTMLExportOptions& html, zcProgress* progress = nullptr,
                     std::vector<std::wstring>* errors = nullptr);
/// The files zExportHTMLFile would write, the target path last when it is written (for the
/// caller's overwrite question).
std::vector<std::wstring> zHTMLExportFiles(zcDocument* doc, const std::wstring& path, const SExportOptions& options,
                                           const zsHTMLExportOptions& html);
/// One section into one file with default options.
bool Test_ExportHTML(zcDocument* doc, zcLanguage* section, const std::wstring& path);
