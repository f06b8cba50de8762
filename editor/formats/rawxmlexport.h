// The raw XML exports: entries in the core's own XML form (zcNode::GenerateXML), without styles,
// either one file per entry into a folder ("xml_tree"; the selected entry with "xml_tree_entry")
// or all entries in one file ("xml_tree_file"), and the entry XML view of the preview.
//
// Contract:
// - Per-entry files are named "<node ID>.xml", or by the document's naming script
//   ("/Exporters/RawXML" "OutputFolderStructureLua", function GetFileOutputName) when the
//   document is trusted; it runs in the document-script sandbox. Untrusted: the ID names are
//   used and the report says why. A name must be relative, free of ".." parts and NUL, and stay
//   inside the target folder (links included); a name already written in this export is not
//   written again. Such an entry fails with its reason; the others go on.
// - The one-file export is written aside and renamed when complete: a cancel or a failure leaves
//   an earlier file as it was, never a truncated one.
// - The export information keys "type" and "AllowXMLTransforms" are set while a writer runs and
//   emptied on every path that ends it.
// - Results of the registered functions: 1 done, 0 cancelled, -1 failed.
#pragma once

#include <string>
#include <vector>

class CExportTargetDisk;
class zcDocument;
class zcEntry;
struct SExportOptions;

/// The entries of a whole-document export in section and entry order: incomplete ones only
/// with bIncludeIncomplete; with bUseFilter, those the section's current filter passes (a filter
/// progress per section that has one). False when the user cancelled that progress.
bool zRawXMLEntryList(zcDocument* doc, const SExportOptions& options, std::vector<zcEntry*>& list);

/// The entry's XML as the exports write it: UTF-8, "\r\n" as "\n"; element IDs with `withIDs`.
std::string zRawXMLOfEntry(zcEntry* entry, bool withIDs);

/// Checks a file name relative to the export folder and gives it with "/" separators, without
/// empty and "." parts. False with the reason for an empty, absolute or NUL-holding name or one
/// with ".." parts.
bool zCheckOutputName(const std::wstring& name, std::wstring& normalised, std::wstring& reason);

/// What a folder export did.
struct zsRawXMLReport
{
    int nExported = 0;
    int nFailed = 0;
    std::vector<std::wstring> asErrors;  ///< the target's failed writes, then the names refused
    std::wstring sSettings;              ///< the target's description
    std::wstring sNote;                  ///< why the naming script did not run, or ""
};
/// The message shown after a folder export.
std::wstring zRawXMLReportText(const zsRawXMLReport& report);

/// Writes the entries into the target (prepared already) or, when null, into a folder the user
/// chooses. `silent`: no progress and no report message. `report` (optional) gets the counts.
/// 1 done (failed entries are counted and listed), 0 cancelled, -1 failed.
int zExport_RawXMLEntries(zcDocument* doc, const std::vector<zcEntry*>& entries, CExportTargetDisk* target,
                          bool silent, zsRawXMLReport* report = nullptr);
/// All entries into the file at `path`: the declaration, the dictionary and section elements of
/// the DTD (made valid names; "xml" without a dictionary element), one entry per line. Then the
/// XSLT passes. 1 done, 0 cancelled (the earlier file stays), -1 failed.
int zExport_RawXMLEntriesAsOneFile(const std::wstring& path, zcDocument* doc, const std::vector<zcEntry*>& entries);

/// Registered export procedures (`extra` a zsExportRequest: its path is the folder or file;
/// without one the user is asked). Export Entry writes the selected entry without loading all.
int zExport_RawXML(zcDocument* doc, const SExportOptions& options, void* extra);
int zExport_RawXMLAsOneFile(zcDocument* doc, const SExportOptions& options, void* extra);
int zExport_RawXMLEntry(zcDocument* doc, const SExportOptions& options, void* extra);

/// The entry XML view: the entry written into the private temporary folder, the user's XSLT
/// passes run on it, and as display HTML appended to `html`: each pass's output (the last pass
/// first, "<b>XSLT(k):</b>"), a failed pass's reason, then the entry's raw XML. No file of the
/// view remains.
void zGenerateEntryXMLViewTree(zcDocument* doc, zcEntry* entry, std::string& html);

extern const wchar_t* const RAWXMLEXPORTER_GUID;        ///< "xml_tree"
extern const wchar_t* const RAWXMLENTRYEXPORTER_GUID;   ///< "xml_tree_entry"
extern const wchar_t* const RAWXMLFILEEXPORTER_GUID;    ///< "xml_tree_file"
