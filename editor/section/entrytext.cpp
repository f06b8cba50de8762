/*
 * Renders one entry to plain text through the exporter, by copying the caller's format settings
 * into export options and then fixing the choices this use needs. An entry without a document
 * gives an empty string.
 */
#include "editor/section/entrytext.h"

#include "Shared/editing/entryanalysis.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"

std::wstring zGetEntryAsText(zcEntry* entry, const zsFormatSettings& settings, int htmlProviderKind)
{
    zcDocument* doc = entry ? zGetNodeDoc(entry) : nullptr;
    if (!doc)
        return {};
    SExportOptions options;
    FillInSettingsFromFormatSettings(options, settings);
    zcLanguage* section = zGetNodeSection(entry);
    // A section without a parent, or one whose own index comes back negative, uses key 0.
    const int index = section && section->GetParent() ? std::max(section->FindOurIndex(), 0) : 0;
    options.mapSections[index].nRefLabelSet = settings.nReferenceLabelSet;
    options.bUseFilter = false;
    options.bIncludeIncomplete = true;
    options.bHyperlink = false;
    options.bIncompleteMarker = false;
    options.bFrequency = false;
    options.bEntities = true;
    options.bNoTransforms = false;
    options.nHTMLProvider = htmlProviderKind;
    return zRenderEntryAsText(entry, section, options);
}
