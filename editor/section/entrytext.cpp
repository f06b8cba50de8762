#include "editor/section/entrytext.h"

#include "quendle/export/exportformatted.h"
#include "quendle/export/textgenerator.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

std::wstring zGetEntryAsText(zcEntry* entry, const zsFormatSettings& settings, int htmlProviderKind)
{
    zcDocument* doc = entry ? zGetNodeDoc(entry) : nullptr;
    if (!doc)
        return {};
    SExportOptions options;
    FillInSettingsFromFormatSettings(options, settings);
    zcLanguage* section = zGetNodeSection(entry);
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
    zcExportFormatted* exporter = zAllocExporter();
    if (!exporter)
        return {};
    zcMemoryOutStream out;
    zcTextGenerator generator;
    generator.SetDoc(doc);
    exporter->SetTitle(L"");
    std::wstring text;
    if (exporter->Init(out, options, &generator)) {
        exporter->SetLanguage(section);
        exporter->WriteArticle(entry);
        exporter->Done();
        // The text generator writes UTF-8.
        text = zFromUTF8(out.GetString());
    }
    zDelExporter(exporter);
    return text;
}
