#pragma once
// The editor's side of the formatted exporters: their option records filled from the stored
// settings (until the export option pages exist, File > Export uses these), the export
// procedures it registers for them, and the three formatted export engines.
#include <string>
#include <vector>

#include "quendle/export/exportrecords.h"

class zcDocument;
class zcProperties;
class zcExportFormatted;
struct SExportOptions;

/// "/Exporters/HTML" and "/Exporters/HTML/Sounds" (one large file: the output form has no
/// stored setting).
zsHTMLExportOptions zHTMLOptionsFromSettings(const zcProperties& settings);
/// "/Exporters/RTF", "/Exporters/RichTextFormat" and its "Direction" group; the headword field
/// (entry element, lemma sign) carries the running header.
zsRTFOptions zRTFOptionsFromSettings(zcProperties& settings);

/// Export procedures (IO_EXPORTPROC, `extra` a std::wstring* target path) that run Quendle's
/// exporters with the records above taken from the options store.
int zExportHTMLWithSettings(zcDocument* doc, const SExportOptions& options, void* extra);
int zExportRTFWithSettings(zcDocument* doc, const SExportOptions& options, void* extra);

/// The files besides `target` that the exporter with this tag ("html", "rtf") would write with
/// the stored settings (the parts of a split export); empty for every other exporter.
std::vector<std::wstring> zExportPartFiles(zcDocument* doc, const std::wstring& tag, const std::wstring& target,
                                           const SExportOptions& options);

/// Registers the default, terminology multiple-columns and termbase engines (0, 1, 2) in the
/// formatted-exporter registry; ids already registered are kept.
void zRegisterFormattedExporters();
/// The termbase engine as its factory makes it: synonyms as cross-references from
/// g_bTermSynonymsAsXRefs, the arrow from "/TermDisplay" "ReferenceArrowString" (read now).
zcExportFormatted* zNewTermbaseExporter(const zcProperties& settings);
