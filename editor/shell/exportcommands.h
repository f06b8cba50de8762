#pragma once
// The export commands' window-free half: the options record every export starts from, the note
// the export dialog shows, finding a registered source by name or tag, the default target of an
// unattended export, the online-publishing profile an export uses, and running an export either
// through an export procedure or through a temporary storage driver.
//
// Contract: window-free and exception-free. An export leaves the document, its dirty flag and
// its own driver as they were; the output is written aside and renamed into place.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "quendle/text/guid.h"
#include "editor/publishing/onlineoptions.h"
#include "editor/publishing/onlinerecord.h"

class zcAttribute;
class zcDocument;
class zcIO;
class zcIORegistry;
class zcProperties;
struct SExportOptions;
struct zsIndexExportOptions;

/// The fixed fields of an export's options record: no filter, no incomplete entries, no
/// hyperlinks, incomplete marker, no frequency, entities, transforms; `showAll` and the HTML
/// view provider as given; the sort-key override attribute of the entry element when it has one.
void zPrepareExportOptions(SExportOptions& options, zcDocument* doc, bool showAll, int htmlProvider);

/// What an export takes from one section window, read before the options dialog opens: the
/// format panel's notes switch and label sets, and the entry list's sort-by.
struct zsSectionWindowExportSettings
{
    int nSection = -1;                         ///< the section's index in the document
    bool bNotes = false;
    int nRefLabelSet = -1;                     ///< -1 the section's current one
    std::map<unsigned, int> mapListLabelSets;  ///< list id to label set index
    zcAttribute* pSortBy = nullptr;            ///< null: sorted by headword
};

/// Copies the windows' settings into the record: each section's entry (reference label set,
/// list label sets, notes on or off) and `bNotes` on when any window shows notes, so that the
/// dialog's notes box opens checked when some section exports notes. Windows without a section
/// (index < 0) give nothing.
void zApplySectionWindowSettings(SExportOptions& options, const std::vector<zsSectionWindowExportSettings>& windows);
/// After the options dialog: when its notes box was changed from `openedWith`, the new choice
/// holds for every section (their own notes choices are dropped); otherwise each section keeps
/// its window's.
void zApplyExportDialogNotes(SExportOptions& options, bool openedWith);
/// The index exporter's record: for every section in order, its window's sort-by (null for a
/// section without a window, or sorted by headword).
zsIndexExportOptions zIndexExportRecord(int numSections, const std::vector<zsSectionWindowExportSettings>& windows);
/// Drops what the windows of sections not in `stillOpen` gave (a window closed while the dialog
/// was open): their sections export with the stored defaults. `index` may be null.
void zDropClosedSectionWindows(SExportOptions& options, zsIndexExportOptions* index, const std::set<int>& stillOpen);

/// The export options the user stored: "/Exporters/DataOptions" "UseFilters" and
/// "IncludeIncomplete" (false when unset), "/Exporters/FormatOptions" "IncompleteMarker",
/// "ExpandTildes", "Timestamps", "UserNames" and "Notes" (the record's value when unset), and
/// "/Exporters/Options" "OutputEntryID" (false when unset).
void zApplyStoredExportOptions(SExportOptions& options, const zcProperties& settings);

/// The note shown by the export dialog for the exporter with this tag: the XML note for "xml"
/// and "exportxmlf", the HTML note for "html" and "online", else empty.
std::wstring zExportNote(const std::wstring& tag);

/// The first registered source whose caption (or tag) equals the text exactly (case-sensitive),
/// in registry order, among the sources whose flags share a bit with `anyFlags` (all sources
/// for 0); false when none does. Exports pass the export bits, so that an importer sharing a
/// caption with an exporter is never picked.
bool zFindIOByName(const zcIORegistry& registry, const std::wstring& name, zGUID& guid, int anyFlags = 0);
bool zFindIOByTag(const zcIORegistry& registry, const std::wstring& tag, zGUID& guid, int anyFlags = 0);
/// The flags of every source an export can go through (export target, exporter, entry exporter).
int zExportIOFlags();

/// The exporters that ask for their own files and folders when attended (no target given) and
/// answer 1 done, 0 cancelled, -1 failed: formatted XML and the three raw XML exports.
bool zExporterChoosesItsFiles(const std::wstring& tag);

/// The file extension (with the dot) of an export through the exporter with this tag.
std::wstring zExportFileExtension(const std::wstring& tag);
/// "<folder>/<title><extension>" with the title made a valid file name ("Unnamed" when empty).
std::wstring zDefaultExportTarget(const std::wstring& folder, const std::wstring& title,
                                  const std::wstring& extension);

/// The online-publishing profile of the document for the current style set: "NumProfiles" of
/// group "OnlinePublishing" (a value of 64 or more counts minus 64); the first profile from 1
/// whose "OnlinePublishing/<n>" group holds a "StyleSet" equal to `styleSet`, else profile 1.
/// 0 when the document has no profile group for the choice.
int zChooseOnlineProfile(const zcProperties& documentProperties, const std::wstring& styleSet);

/// Copies profile `n` of the document into the export's record and the per-machine settings:
/// the publish address (trimmed; only a non-empty one), style set, stop words, table prefix
/// (trimmed), entry-ID base with EntryIDMax = base + 9999999 (a negative base counts as 0), title
/// ID, the two queries (trimmed) and the image folder; the four index rules go into the settings'
/// "/IndexGen" group only. The profile's own password goes into the record only, never into the
/// settings. Nothing when the document has no group for profile `n`.
void zApplyOnlineProfile(const zcProperties& documentProperties, int n, SOnlineExportOptions& record,
                         zcProperties& settings);

struct zsExportRun
{
    zcIORegistry* pRegistry = nullptr;  ///< g_pIORegistry when null
    zGUID guid{};
    zcDocument* pDoc = nullptr;
    zcIO* pCurrentIO = nullptr;         ///< the document's own driver, or null
    std::wstring sTarget;               ///< the output file or data source
    const SExportOptions* pOptions = nullptr;
    void* pRecord = nullptr;            ///< the exporter's own options record, or null
};
/// Runs the export: an export procedure receives the target path and the exporter's record (a
/// zsExportRequest); any other source exports through a new driver of its type (the current driver lets
/// go of the document meanwhile). < 0 on failure, with the driver's messages in `errors` (a message
/// naming the target when the exporter gave none).
int zRunExport(const zsExportRun& run, std::vector<std::wstring>* errors = nullptr);
