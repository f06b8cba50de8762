/*
 * Renders a dictionary entry or a single node as an HTML fragment and appends it to the caller's
 * string. The format settings become export options, SetUpGenerator prepares the HTML generator,
 * and a formatted exporter walks the content through that generator into a memory stream. The two
 * entry functions share WriteEntryHTML, while zNode2HTML runs its own walk. The process-wide
 * browser selection shapes both the options and the generator, so it has to be settled before
 * rendering.
 */
#include "Shared/htmlview/entryhtml.h"

#include "quendle/text/mediafolder.h"
#include "Shared/htmlview/entryhtmlhiding.h"

#include "Shared/htmlview/browserkind.h"

#include <memory>

#include "quendle/base/assert.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/base/thread.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/htmlgenerator.h"
#include "quendle/io/exporter.h"
#include "quendle/io/io.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/style.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/escape.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace
{
// Asked for each rendering that has a document and runs on the main thread; while it is null,
// remote media stay off.
bool (*g_pfnRemoteMediaAllowed)(zcDocument*) = nullptr;
} // namespace

void zSetRemoteMediaAllowed(bool (*allowed)(zcDocument* doc))
{
    g_pfnRemoteMediaAllowed = allowed;
}

void FillInSettingsFromFormatSettings(SExportOptions& options, const zsFormatSettings& settings)
{
    options.bNotes = settings.exportOptions.bNotes;
}

SExportOptions zMakeEntryExportOptions(zcEntry* entry, const zsFormatSettings& settings, bool clickToSelect,
                                       bool showAll)
{
    SExportOptions options;
    FillInSettingsFromFormatSettings(options, settings);
    int sectionIndex = 0;
    if (zcLanguage* section = entry ? zGetNodeSection(entry) : nullptr)
        if (section->GetParent())
            sectionIndex = section->FindOurIndex();
    // A negative index falls back to section 0, which also serves a null entry and a section
    // without a parent.
    if (sectionIndex < 0)
        sectionIndex = 0;
    // Only the entry's own section receives the reference label set from the settings.
    options.mapSections[sectionIndex].nRefLabelSet = settings.nReferenceLabelSet;
    options.bFrequency = settings.bFrequency;
    options.bTimestamps = settings.bTimestamps;
    options.bUsernames = settings.bUsernames;
    options.bIncompleteMarker = settings.bIncompleteMarker;
    options.bHyperlink = settings.bHyperlink;
    options.bExpandTildes = settings.bExpandTildes;
    options.bEntities = settings.bEntities;
    options.bNoTransforms = settings.bNoTransforms;
    options.bClickToSelect = clickToSelect;
    options.bShowAll = showAll;
    options.nHTMLProvider = zSelectedBrowserComponent;
    return options;
}

namespace {

// Prepares the generator in the same way for entries and single nodes. Without a document, remote
// media are off and the audio and folder settings are not made.
void SetUpGenerator(zcHTMLGenerator& generator, zcDocument* doc, const zcStyles* styles,
                    const zsFormatSettings& settings)
{
    if (doc)
        generator.SetDoc(doc);
    generator.SetFullPage(false);
    // Inline styles: a page may hold entries rendered with different style sets.
    generator.SetUseCSS(false);
    generator.SetStyles(styles);
    generator.SetSimpleView(zSelectedBrowserComponent == zHTMLVIEW_SIMPLE);
    generator.SetInternalLinks(true);
    // The simple window gets no edit mode, whatever the settings ask. With bEditMode and
    // bShowWhitespace both set, a web view is editable without whitespace marks, and the simple
    // window shows the marks without being editable.
    const bool editMode = settings.bEditMode && zSelectedBrowserComponent != zHTMLVIEW_SIMPLE;
    // An editable page shows values as stored: its text is what an edit writes back.
    generator.SetShowWhitespace(settings.bShowWhitespace && !editMode);
    generator.SetEditMode(editMode);
    // The order of the tests matters: the callback is reached only with a document and on the main
    // thread, so rendering on another thread goes without remote media.
    generator.SetRemoteMedia(doc && g_pfnRemoteMediaAllowed && zcThreads::IsMainThread() && g_pfnRemoteMediaAllowed(doc));
    if (doc)
    {
        generator.SetNewAudioTags(g_bNewHTMLAudioTags, true, true);
        // Sounds, images and videos all come from the document's media folder.
        zcIO* io = zApp()->GetDocIO(doc);
        // With a dictionary the folder comes from it; otherwise it is derived from the document's
        // relative root, taken as empty when there is no IO object.
        zcDictionary* dict = doc->GetDictionary();
        const std::wstring media = dict ? zDocumentSoundPath(dict)
                                        : zMediaFolder(io ? io->GetRelativeRoot() : std::wstring(), std::wstring());
        generator.SetBasePath(media);
        generator.SetSoundPath(media);
    }
}

// Does the work of both entry functions. A null exporter means that one is allocated for this
// call, and null styles mean the document's current ones. The rendered text reaches out only after
// a completed walk, so a walk that cannot start adds at most the "* " mark.
void WriteEntryHTML(std::string& out, zcEntry* entry, const zsFormatSettings& settings,
                    std::vector<zsHighlight>* highlights, bool clickToSelect, bool showAll, bool markChanged,
                    zcExportFormatted* exporter, const zcStyles* styles, std::vector<zcError>* errors,
                    zcNodeCondition* hidden, zcSortedEntry* sortedRow = nullptr)
{
    if (ZSOFTASSERT(entry != nullptr, "pEntry!=NULL"))
        return;
    if (markChanged && entry->HasChanged())
        out += "* ";
    // Measures what was gathered before this entry, so one entry may carry the page past the
    // limit; the ones after it shrink to their headword.
    if (out.size() > zENTRY_HTML_PAGE_LIMIT)
    {
        std::wstring lemma = entry->GetLemmaSignL();
        // Cut before escaping, so that the cut cannot split an escape sequence.
        if (lemma.size() > 200)
            lemma.resize(200);
        out += "<b>" + zToUTF8(zEscapeHTMLChars(lemma)) + "</b> (Memory limit reached)<br>";
        return;
    }

    SExportOptions options = zMakeEntryExportOptions(entry, settings, clickToSelect, showAll);
    options.pMaskConditions = hidden;
    zcDocument* doc = zGetNodeDoc(entry);
    if (!styles && doc)
        styles = doc->GetCurrentStyles();

    zcHTMLGenerator generator;
    SetUpGenerator(generator, doc, styles, settings);
    zcMemoryOutStream stream;
    zcExportFormatted* walk = exporter;
    if (!walk)
        walk = zAllocExporter();
    if (!walk)
    {
        moLogError("Entry2HTML: no formatted exporter is registered");
        return;
    }
    walk->SetStyles(const_cast<zcStyles*>(styles));
    if (errors)
        walk->SetErrorCatcher(errors);
    // The walk is handed the local stream and generator, so both must stay alive until Done has
    // run.
    if (walk->Init(stream, options, &generator))
    {
        walk->SetLanguage(zGetNodeSection(entry));
        walk->SetHighlights(highlights);
        walk->SetCollapse(std::set<moID>(settings.setCollapsed.begin(), settings.setCollapsed.end()));
        if (sortedRow) {
            walk->WriteEntrySorted(entry, sortedRow);
            // A term's further synonyms (shown as cross-references) get the whole article too.
            zcNode* node = sortedRow->pValNode;
            // Compares the row's node with the entry's first descendant of the same element type.
            // With synonyms A and B in that order, the row for A gets only the sorted output,
            // while the row for B gets the article as well.
            zcElement* type = node ? node->GetElement() : nullptr;
            if (g_bTermSynonymsAsXRefs && type && node != entry &&
                entry->GetNthDescendantOfElementType(type->GetID(), 0) != node)
                walk->WriteArticle(entry);
        } else {
            walk->WriteArticle(entry);
        }
        // A caller may use its exporter for further entries, so this entry's collapsed set is not
        // left behind in it.
        walk->SetCollapse({});
        walk->Done();
        // Taken after Done, so that anything the exporter writes while finishing is included.
        out += stream.GetString();
    }
    else
        moLogError("Entry2HTML: the formatted walk could not start");
    // A caller's exporter outlives this call, and the error list may not, so the pointer is
    // withdrawn.
    if (errors)
        walk->SetErrorCatcher(nullptr);
    // Only an exporter allocated above is released; one passed in stays with the caller.
    if (walk != exporter)
        zDelExporter(walk);
}

}  // namespace

void Entry2HTML(std::string& out, zcEntry* entry, const zsFormatSettings& settings,
                std::vector<zsHighlight>* highlights, bool clickToSelect, bool showAll, bool markChanged,
                zcExportFormatted* exporter, const zcStyles* styles, std::vector<zcError>* errors,
                zcSortedEntry* sortedRow)
{
    WriteEntryHTML(out, entry, settings, highlights, clickToSelect, showAll, markChanged, exporter, styles, errors,
                   nullptr, sortedRow);
}

void Entry2HTMLHiding(std::string& out, zcEntry* entry, const zsFormatSettings& settings,
                      std::vector<zsHighlight>* highlights, zcNodeCondition* hidden)
{
    // Shows everything, without click-to-select or a change mark, and leaves exporter and styles
    // null so that WriteEntryHTML supplies them.
    WriteEntryHTML(out, entry, settings, highlights, false, true, false, nullptr, nullptr, nullptr, hidden);
}

void zNode2HTML(std::string& out, zcNode* node, const zsFormatSettings& settings, const zcStyles* styles,
                std::vector<zcError>* errors)
{
    // A null node or one without an element adds nothing to out, and no error is logged.
    if (!node || !node->GetElement())
        return;
    zcDocument* doc = zGetNodeDoc(node);
    if (!styles && doc)
        styles = doc->GetCurrentStyles();
    zcHTMLGenerator generator;
    SetUpGenerator(generator, doc, styles, settings);
    // Hands the exporter back through zDelExporter on each way out of the function, including the
    // early return when Init fails.
    struct Release {
        void operator()(zcExportFormatted* exporter) const { zDelExporter(exporter); }
    };
    std::unique_ptr<zcExportFormatted, Release> walk(zAllocExporter());
    if (!walk) {
        moLogError("Node2HTML: no formatted exporter is registered");
        return;
    }
    walk->SetStyles(const_cast<zcStyles*>(styles));
    if (errors)
        walk->SetErrorCatcher(errors);
    zcMemoryOutStream stream;
    // With a null entry the reference label set goes to section 0, whichever section the node lies
    // in.
    if (!walk->Init(stream, zMakeEntryExportOptions(nullptr, settings, false, false), &generator)) {
        moLogError("Node2HTML: the formatted walk could not start");
        return;
    }
    zcStyleElement page;
    page.sColourF = L"000000";
    page.sColourB = L"FFFFFF";
    // Stands in when there is no style set or the set has no style for this element. The style
    // pointer may refer to it, so it must live until the group is closed.
    zcStyleElement plain(node->GetElement());
    const zcStyle* style = walk->FindStyle(node->GetElement());
    if (!styles || !style)
        style = &plain;
    // The calls nest: the black-on-white page style lies outermost, the node's group inside it,
    // and both are closed in reverse order before Done.
    walk->StyleBegin(&page, false);
    walk->BeginGroup(node, style);
    walk->WriteElement(node);
    walk->EndGroup(node, style);
    walk->StyleEnd(&page, false);
    walk->Done();
    walk->SetErrorCatcher(nullptr);
    out += stream.GetString();
}
