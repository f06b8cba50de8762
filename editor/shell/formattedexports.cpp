/*
 * Fills HTML and RTF option records from the stored settings and runs the file exports with them.
 * The export procedures take a target path and an optional record out of their opaque argument;
 * HTML and RTF fall back on the options store when there is no record, while text falls back on
 * default options. The listing of part files resolves its records through the same helpers, so
 * both work from the same options. Registering the formatted engines is independent of all this.
 */
#include "editor/shell/formattedexports.h"

#include <algorithm>
#include <vector>

#include "Shared/options/options.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/htmlexport.h"
#include "quendle/export/rtfexport.h"
#include "quendle/export/termexport.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exporter.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/modeldefs.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/path.h"

zsHTMLExportOptions zHTMLOptionsFromSettings(const zcProperties& settings)
{
    zsHTMLExportOptions html;
    const std::wstring group = L"/Exporters/HTML", sounds = L"/Exporters/HTML/Sounds";
    html.bGenerateIndex = settings.GetBool(group, L"GenerateIndex", true);
    html.bGenerateHeader = settings.GetBool(group, L"GenerateHTMLHeader", true);
    html.sImagePathOverride = settings.GetString(group, L"OverridePathImages", L"");
    // The switch has no stored setting of its own: a stored path such as "img" turns it on, an
    // empty one leaves it off.
    html.bOverrideImagePath = !html.sImagePathOverride.empty();
    html.sSoundPathOverride = settings.GetString(sounds, L"OverridePathSounds", L"");
    html.bAudioTag = settings.GetBool(sounds, L"AudioTag", true);
    html.bAudioTagNoDownload = settings.GetBool(sounds, L"AudioTagNoDownload", true);
    html.bAudioTagControls = settings.GetBool(sounds, L"AudioTagControls", true);
    return html;
}

zsHTMLExportOptions zHTMLExportRecord(const zcProperties& settings)
{
    zsHTMLExportOptions html = zHTMLOptionsFromSettings(settings);
    html.eOutputAs = zHTML_ONE_FILE;
    html.sTemplateFile.clear();
    html.bUseStylesheets = false;
    // Switch and path are cleared together. If the page hands the record back with the switch
    // still off, HTMLRecord puts the stored path in again at export time.
    html.bOverrideImagePath = false;
    html.sImagePathOverride.clear();
    return html;
}

zsRTFOptions zRTFOptionsFromSettings(zcProperties& settings)
{
    zsRTFOptions rtf;
    const std::wstring group = L"/Exporters/RTF";
    rtf.bRunningHeader = settings.GetBool(group, L"RunningHeader", true);
    rtf.bColors = settings.GetBool(group, L"Colors", false);
    rtf.bOpenFile = settings.GetBool(group, L"OpenFile", true);
    rtf.bSplitAlphabet = settings.GetBool(group, L"SplitAlphabet", false);
    rtf.bGroupConsecutiveParagraphBorders = settings.GetBool(group, L"GroupConsecutiveParagraphBorders", false);
    rtf.nElementID = ELEMID_ENTRY;
    rtf.nAttributeID = ATTRID_ENTRY_LEMMASIGN;
    // Keeps the address of the settings, not a copy, so they must outlive the record and its
    // copies.
    rtf.pProperties = &settings;
    const std::wstring format = L"/Exporters/RichTextFormat", direction = L"/Exporters/RichTextFormat/Direction";
    rtf.bGenerateParagraphStyles = settings.GetBool(format, L"GenerateParagraphStyles", false);
    rtf.bOutputPlainWithDirectionTag = settings.GetBool(format, L"OutputPlainWithDirectionTag", false);
    rtf.nSplitIntoNFiles = settings.GetInt(format, L"SplitIntoNFiles", 0);
    rtf.nSplitIntoFilesOfNEntries = settings.GetInt(format, L"SplitIntoFilesOfNEntriesEach", 0);
    rtf.bRTLMarkersAtCharStyles = settings.GetBool(direction, L"OutputRTLMarkersAtCharStyles", false);
    rtf.bLTRMarkersAtCharStyles = settings.GetBool(direction, L"OutputLTRMarkersAtCharStyles", false);
    rtf.bBothDirectionMarkers = settings.GetBool(direction, L"OutputBothDirectionMarkersWithCharStyles", false);
    rtf.bZeroWidthNonJoiner = settings.GetBool(direction, L"OutputZeroWidthNonJoiner", true);
    return rtf;
}

zsRTFOptions zRTFExportRecord(const zcDocument* doc, zcProperties& settings, const zcAttribute* indexBy)
{
    zsRTFOptions rtf = zRTFOptionsFromSettings(settings);
    // Without a termbase, an index attribute and an owning element, the entry's lemma sign chosen
    // above stays. Element and attribute are replaced as a pair, so they keep belonging together.
    if (zIsTermDocument(doc) && indexBy && indexBy->GetOwnerElement()) {
        rtf.nElementID = (int)indexBy->GetOwnerElement()->GetID();
        rtf.nAttributeID = (int)indexBy->GetID();
    }
    return rtf;
}

namespace {

/// The HTML record an export runs with: the page's record (the stored image path while its
/// override is off), or the stored settings.
zsHTMLExportOptions HTMLRecord(const zsHTMLExportOptions* page)
{
    if (!page)
        return zHTMLOptionsFromSettings(*zGetOptions());
    // Works on a copy, so the stored path never leaks into the caller's record.
    zsHTMLExportOptions html = *page;
    if (!html.bOverrideImagePath) {
        html.sImagePathOverride = zGetOptions()->GetString(L"/Exporters/HTML", L"OverridePathImages", L"");
        // With the page's switch off and "img" stored, the export runs with "img" and the switch
        // on; with nothing stored it stays off. A record whose switch is already on skips this
        // block and keeps its own path.
        html.bOverrideImagePath = !html.sImagePathOverride.empty();
    }
    return html;
}

zsRTFOptions RTFRecord(const zsRTFOptions* page)
{
    // A given RTF record is used exactly as it is; unlike HTML, no single field falls back on the
    // store.
    return page ? *page : zRTFOptionsFromSettings(*zGetOptions());
}

void LogErrors(const char* what, const std::vector<std::wstring>& errors)
{
    // The label is a narrow string and the messages are wide, hence the two different format
    // specifiers.
    for (const std::wstring& e : errors)
        moLog(L"%hs: %ls", what, e.c_str());
}

}  // namespace

int zExportHTMLWithSettings(zcDocument* doc, const SExportOptions& options, void* extra)
{
    const std::wstring* path = zExportTargetPath(extra);
    if (!path)
        return -1;
    std::vector<std::wstring> errors;
    bool ok = zExportHTMLFile(doc, *path, options, HTMLRecord(zExportRecord<zsHTMLExportOptions>(extra)),
                              options.pProgress, &errors);
    // Logged before the result is looked at, so messages collected by an export that still
    // succeeds are kept too.
    LogErrors("Export_HTML", errors);
    return ok ? 0 : -1;
}

int zExportRTFWithSettings(zcDocument* doc, const SExportOptions& options, void* extra)
{
    const std::wstring* path = zExportTargetPath(extra);
    if (!path)
        return -1;
    std::vector<std::wstring> errors;
    bool ok = zExportRTFFile(doc, *path, options, RTFRecord(zExportRecord<zsRTFOptions>(extra)), options.pProgress,
                             &errors);
    LogErrors("Export_RTF", errors);
    return ok ? 0 : -1;
}

int zExportTextWithSettings(zcDocument* doc, const SExportOptions& options, void* extra)
{
    const std::wstring* path = zExportTargetPath(extra);
    // The document is tested here because its style sets are counted below, before any exporter
    // sees it.
    if (!path || !doc)
        return -1;
    const zsTextExportOptions* text = zExportRecord<zsTextExportOptions>(extra);
    // One file under the plain target name, with no style set named, unless the record asks for
    // all sets and there are at least two. A document with a single set therefore never gets the "
    // - name" suffix.
    if (!text || !text->bAllStyleSets || doc->GetNumStyleSets() < 2)
        return zExportTextFile(doc, *path, nullptr, options, text ? *text : zsTextExportOptions{}, options.pProgress)
                   ? 0
                   : -1;
    const std::vector<std::wstring> files = zTextExportStyleSetFiles(doc, *path);
    // The list holds one name per style set in index order, so files[i] belongs to style set i.
    // The first failure ends the export with -1; files already written for earlier sets are not
    // removed here.
    for (unsigned i = 0; i < files.size(); ++i)
        if (!zExportTextFile(doc, files[i], doc->GetStyleSet(i), options, *text, options.pProgress))
            return -1;
    return 0;
}

std::vector<std::wstring> zTextExportStyleSetFiles(zcDocument* doc, const std::wstring& target)
{
    std::vector<std::wstring> files;
    const std::wstring folder = zFilenameGetPath(target), stem = zFilenameGetNameWithoutExt(target),
                       ext = zFilenameGetExt(target);
    // The document is tested in the loop condition, so a null one gives an empty list.
    for (unsigned i = 0; doc && i < doc->GetNumStyleSets(); ++i) {
        const zcStyles* set = doc->GetStyleSet(i);
        // A set without a name is numbered from 1: for the target "dict.txt" the second set,
        // unnamed, becomes "dict - 2".
        std::wstring name = stem + L" - " + (set && set->GetName() ? set->GetName() : std::to_wstring(i + 1));
        // Done before the folder is joined on, so that only the name is altered and the folder's
        // separators stay intact.
        zMakeValidFilename(name);
        // The extension may come with or without its dot: "txt" and ".txt" both end as ".txt", and
        // an empty one adds nothing.
        files.push_back(zPathCombine(folder, name + (ext.empty() || ext[0] == L'.' ? ext : L"." + ext)));
    }
    return files;
}

// The tag alone decides which type the record is cast to, so the caller must pass the record that
// belongs to that tag. The text branch repeats the conditions of zExportTextWithSettings and has
// to change along with them.
std::vector<std::wstring> zExportPartFiles(zcDocument* doc, const std::wstring& tag, const std::wstring& target,
                                           const SExportOptions& options, const void* record)
{
    std::vector<std::wstring> files;
    if (tag == L"html")
        files = zHTMLExportFiles(doc, target, options, HTMLRecord(static_cast<const zsHTMLExportOptions*>(record)));
    else if (tag == L"rtf")
        files = zRTFExportFiles(doc, target, options, RTFRecord(static_cast<const zsRTFOptions*>(record)));
    else if (tag == L"text" && record && static_cast<const zsTextExportOptions*>(record)->bAllStyleSets &&
             doc && doc->GetNumStyleSets() > 1)
        files = zTextExportStyleSetFiles(doc, target);
    // The target is dropped wherever it stands in the list, compared as exact text; a list without
    // it is left unchanged.
    files.erase(std::remove(files.begin(), files.end(), target), files.end());
    return files;
}

zcExportFormatted* zNewTermbaseExporter(const zcProperties& settings)
{
    // Returned as a bare pointer from new; whoever calls this takes over the object.
    auto* exporter = new zcTermbaseExport;
    exporter->SetSynonymsAsXRefs(g_bTermSynonymsAsXRefs);
    exporter->SetReferenceArrowString(settings.GetString(L"/TermDisplay", L"ReferenceArrowString", L" \u2192 "));
    return exporter;
}

void zRegisterFormattedExporters()
{
    auto& registry = g_FormattedExporterRegistry;
    // Each id is tested separately, so a second call adds nothing and an engine registered earlier
    // under one id does not keep the others out.
    if (!registry.IsValidExporterID(0))
        registry.RegisterFormattedExporter(0, L"Default formatted exporter", [] { return new zcExportFormatted; });
    if (!registry.IsValidExporterID(1))
        registry.RegisterFormattedExporter(1, L"Terminology multiple-columns exporter",
                                           [] { return new zcTermExport; });
    // The options are read inside the factory, so each engine gets the settings in force when it
    // is made, not those at registration.
    if (!registry.IsValidExporterID(2))
        registry.RegisterFormattedExporter(2, L"Terminology termbase exporter",
                                           [] { return zNewTermbaseExporter(*zGetOptions()); });
}
