#pragma once
// The editor's side of the formatted exporters: their option records filled from the stored
// settings (the export dialog's pages edit them), the export procedures it registers for them,
// and the three formatted export engines.
#include <string>
#include <vector>

#include "quendle/export/exportrecords.h"

class zcAttribute;
class zcDocument;
class zcProperties;
class zcExportFormatted;
struct SExportOptions;

/// "/Exporters/HTML" and "/Exporters/HTML/Sounds" (one large file: the output form has no
/// stored setting).
zsHTMLExportOptions zHTMLOptionsFromSettings(const zcProperties& settings);
/// The record the HTML page of the export dialog edits: the settings above with the page's five
/// fields cleared (one large file, no template, no style sheets, no image path override).
zsHTMLExportOptions zHTMLExportRecord(const zcProperties& settings);
/// "/Exporters/RTF", "/Exporters/RichTextFormat" and its "Direction" group; the headword field
/// (entry element, lemma sign) carries the running header.
zsRTFOptions zRTFOptionsFromSettings(zcProperties& settings);
/// The record the RTF page edits: the settings above; for a termbase the running header shows
/// the attribute the entry lists are indexed by (`indexBy`, when given) of its own element.
zsRTFOptions zRTFExportRecord(const zcDocument* doc, zcProperties& settings, const zcAttribute* indexBy);

/// Export procedures (IO_EXPORTPROC, `extra` a zsExportRequest) that run Quendle's exporters
/// with the request's record, or the records above taken from the options store when it has
/// none. HTML: while the record's image path override is off, the stored "OverridePathImages"
/// applies.
int zExportHTMLWithSettings(zcDocument* doc, const SExportOptions& options, void* extra);
int zExportRTFWithSettings(zcDocument* doc, const SExportOptions& options, void* extra);
/// Text ("text"): with a zsTextExportOptions record asking for every style set, one file per
/// style set, "<name> - <style set>.<ext>" beside the target.
int zExportTextWithSettings(zcDocument* doc, const SExportOptions& options, void* extra);
/// The files of a text export of every style set to `target`, in style-set order.
std::vector<std::wstring> zTextExportStyleSetFiles(zcDocument* doc, const std::wstring& target);

/// The files besides `target` that the exporter with this tag ("html", "rtf") would write with
/// its record (the stored settings when null): the parts of a split export; empty for every
/// other exporter.
std::vector<std::wstring> zExportPartFiles(zcDocument* doc, const std::wstring& tag, const std::wstring& target,
                                           const SExportOptions& options, const void* record = nullptr);

/// Registers the default, terminology multiple-columns and termbase engines (0, 1, 2) in the
/// formatted-exporter registry; ids already registered are kept.
void zRegisterFormattedExporters();
/// The termbase engine as its factory makes it: synonyms as cross-references from
/// g_bTermSynonymsAsXRefs, the arrow from "/TermDisplay" "ReferenceArrowString" (read now).
zcExportFormatted* zNewTermbaseExporter(const zcProperties& settings);
