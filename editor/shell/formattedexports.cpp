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
#include "quendle/io/exporter.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/modeldefs.h"
#include "quendle/runtime/properties.h"

zsHTMLExportOptions zHTMLOptionsFromSettings(const zcProperties& settings)
{
    zsHTMLExportOptions html;
    const std::wstring group = L"/Exporters/HTML", sounds = L"/Exporters/HTML/Sounds";
    html.bGenerateIndex = settings.GetBool(group, L"GenerateIndex", true);
    html.bGenerateHeader = settings.GetBool(group, L"GenerateHTMLHeader", true);
    html.sImagePathOverride = settings.GetString(group, L"OverridePathImages", L"");
    html.bOverrideImagePath = !html.sImagePathOverride.empty();
    html.sSoundPathOverride = settings.GetString(sounds, L"OverridePathSounds", L"");
    html.bAudioTag = settings.GetBool(sounds, L"AudioTag", true);
    html.bAudioTagNoDownload = settings.GetBool(sounds, L"AudioTagNoDownload", true);
    html.bAudioTagControls = settings.GetBool(sounds, L"AudioTagControls", true);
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

namespace {

void LogErrors(const char* what, const std::vector<std::wstring>& errors)
{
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
    bool ok = zExportHTMLFile(doc, *path, options, zHTMLOptionsFromSettings(*zGetOptions()), options.pProgress, &errors);
    LogErrors("Export_HTML", errors);
    return ok ? 0 : -1;
}

int zExportRTFWithSettings(zcDocument* doc, const SExportOptions& options, void* extra)
{
    const std::wstring* path = zExportTargetPath(extra);
    if (!path)
        return -1;
    std::vector<std::wstring> errors;
    bool ok = zExportRTFFile(doc, *path, options, zRTFOptionsFromSettings(*zGetOptions()), options.pProgress, &errors);
    LogErrors("Export_RTF", errors);
    return ok ? 0 : -1;
}

std::vector<std::wstring> zExportPartFiles(zcDocument* doc, const std::wstring& tag, const std::wstring& target,
                                           const SExportOptions& options)
{
    std::vector<std::wstring> files;
    if (tag == L"html")
        files = zHTMLExportFiles(doc, target, options, zHTMLOptionsFromSettings(*zGetOptions()));
    else if (tag == L"rtf")
        files = zRTFExportFiles(doc, target, options, zRTFOptionsFromSettings(*zGetOptions()));
    files.erase(std::remove(files.begin(), files.end(), target), files.end());
    return files;
}

zcExportFormatted* zNewTermbaseExporter(const zcProperties& settings)
{
    auto* exporter = new zcTermbaseExport;
    exporter->SetSynonymsAsXRefs(g_bTermSynonymsAsXRefs);
    exporter->SetReferenceArrowString(settings.GetString(L"/TermDisplay", L"ReferenceArrowString", L" \u2192 "));
    return exporter;
}

void zRegisterFormattedExporters()
{
    auto& registry = g_FormattedExporterRegistry;
    if (!registry.IsValidExporterID(0))
        registry.RegisterFormattedExporter(0, L"Default formatted exporter", [] { return new zcExportFormatted; });
    if (!registry.IsValidExporterID(1))
        registry.RegisterFormattedExporter(1, L"Terminology multiple-columns exporter",
                                           [] { return new zcTermExport; });
    if (!registry.IsValidExporterID(2))
        registry.RegisterFormattedExporter(2, L"Terminology termbase exporter",
                                           [] { return zNewTermbaseExporter(*zGetOptions()); });
}
