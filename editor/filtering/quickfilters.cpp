/*
 * Builds ready-made filters for a section, tags the entries a filter passes, and writes a web page
 * that draws a filter as a tree. The filter builders scan the section or the snapshots once and
 * freeze the result into a set, so later edits to an entry don't change what such a filter holds.
 * The incomplete filters instead wrap the attribute found in the document's structure. Nothing is
 * kept between calls; the caller owns what is returned.
 */
#include "editor/filtering/quickfilters.h"

#include "editor/filtering/filterconditions.h"
#include "editor/filtering/snapshotdiff.h"
#include "quendle/filter/combine.h"
#include "quendle/filter/elementfilters.h"
#include "quendle/filter/snapshots.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/text/utf.h"

namespace
{
// Base64 PNG data that zBuildFilterGraphPage puts into data URLs, so the zoom buttons need no
// image files beside the page.
constexpr const char* kZoomIn =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAALElEQVR42mNgSPv/nyIMIp6+Jg/T3gAGBgYwHkkGwDQQwrQzYDQWBjIvUIIBWjIUOifRE1EAAAAASUVORK5CYII=";
constexpr const char* kZoomOut =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAKElEQVR42mNgSPv/nyIMIp6+Jg+PGkALAxgYGIjCtDNgNBYG0gBKMAC730EqBAi38gAAAABJRU5ErkJggg==";

zcElement* EntryElement(zcDocument* doc)
{
    return doc && doc->GetDTD() ? doc->GetDTD()->GetElementByID(ELEMID_ENTRY) : nullptr;
}
} // namespace

zcAttribute* FindIncompleteAttributeHelper(zcDocument* doc)
{
    zcElement* entry = EntryElement(doc);
    return entry ? entry->FindAttributeByID(ATTRID_ENTRY_INCOMPLETE) : nullptr;
}

std::unique_ptr<zcFilter> zNewQuickFilter(int number, zcDocument* doc, zcEntry* current)
{
    switch (number) {
    case 0:
    case 1: {
        zcAttribute* incomplete = FindIncompleteAttributeHelper(doc);
        if (!incomplete)
            return nullptr;
        // FindIncompleteAttributeHelper found the attribute through EntryElement, so the element
        // passed here can't be null.
        auto marked = std::make_unique<zcFilterAttribute>(EntryElement(doc), incomplete);
        if (number == 0)
            return marked;
        // release() gives up this function's hold on the inner filter, which the negating filter
        // receives as a raw pointer.
        return std::make_unique<zcFilterNot>(marked.release());
    }
    case 2: return std::make_unique<zcFilterNeverMatch>();
    case 3:
        // An entry without an ID can't be named in an ID set, so it counts as no current entry.
        if (!current || current->GetID() == idNULL)
            return nullptr;
        return std::make_unique<zcFilterEntrySetID>(std::set<moID>{current->GetID()});
    default: return nullptr;
    }
}

std::unique_ptr<zcFilter> zNewEntryFlagsFilter(zcLanguage* section, zeEntryFlagsFilter kind)
{
    std::set<zcNode*> entries;
    for (int i = 0; section && i < section->GetNumEntries(); ++i) {
        zcEntry* e = section->GetEntry(i);
        if (!e)
            continue;
        // The last arm also takes NewOrModified; a kind added to the enum would land there unless
        // it gets its own test.
        const bool keep = kind == zeEntryFlagsFilter::Modified ? e->HasChanged()
                          : kind == zeEntryFlagsFilter::New    ? e->IsNew()
                                                               : e->HasChanged() || e->IsNew();
        if (keep)
            entries.insert(e);
    }
    // A null section or no matching entry still gives a filter, one with an empty set, not null.
    return std::make_unique<zcFilterEntrySet>(entries);
}

std::unique_ptr<zcFilter> zNewSnapshotsFilter(const zcSnapshots& snapshots)
{
    const std::vector<moID> ids = snapshots.GetSnapshotIDs();
    return std::make_unique<zcFilterEntrySetID>(std::set<moID>(ids.begin(), ids.end()));
}

std::unique_ptr<zcFilter> zNewTextDiffsFilter(zcLanguage* section, const zcSnapshots& snapshots,
                                              const std::function<std::string(zcEntry*)>& render,
                                              bool stripPunctuation)
{
    std::set<moID> ids;
    for (int i = 0; section && i < section->GetNumEntries(); ++i) {
        zcEntry* e = section->GetEntry(i);
        // The order of the tests matters: the snapshot is fetched and the entry rendered only once
        // a snapshot is known to exist, which spares rendering the others.
        if (e && snapshots.HaveSnapshot(e->GetID()) &&
            zSnapshotTextsDiffer(snapshots.GetSnapshot(e->GetID()), render(e), stripPunctuation))
            ids.insert(e->GetID());
    }
    return std::make_unique<zcFilterEntrySetID>(std::move(ids));
}

int zTagByFilter(zcLanguage* section, zcFilter* filter, const std::function<bool(zcNode*)>& tag,
                 const std::function<bool(int, int, int)>& step)
{
    if (!section || !filter)
        return 0;
    int done = 0;
    // The count is read once, so entries that a callback adds during the run are not visited.
    const int n = section->GetNumEntries();
    for (int i = 0; i < n; ++i) {
        if (step && !step(i, n, done))
            break;
        zcEntry* e = section->GetEntry(i);
        // An entry the filter passes but tag refuses is not counted, so the result can be lower
        // than the number of matches.
        if (e && filter->Pass(e, nullptr) && tag(e))
            ++done;
    }
    return done;
}

std::string zBuildFilterGraphPage(zcFilter* filter, const std::string& script)
{
    std::wstring page = L"<html>\n<head>\n";
    page += L"<style>.htreenode{position:absolute;overflow:hidden;text-overflow:clip;font-family:Verdana,Geneva,Arial,"
            L"Helvetica,sans-serif;font-size:6pt;padding:2px;}</style>\n";
    // The script goes in unescaped, so it must not contain a closing script tag, which would end
    // the block early.
    page += L"<script>\n" + zFromUTF8(script) + L"\n";
    page += L"function CreateTree()\n{\n\tt = new HTree('t','main');\n";
    page += L"\tt.config.iRootOrientation = HTree.RO_LEFT;\n\tt.config.defaultNodeWidth = 150;\n"
            L"\tt.config.defaultNodeHeight = 40;\n\tt.config.iSubtreeSeparation = 20;\n"
            L"\tt.config.iSiblingSeparation = 10;\n\tt.config.linkType = 'B';\n\tt.config.useTarget = false;\n"
            L"\tt.config.nodeFill = HTree.NF_FLAT;\n\tt.config.colorStyle = HTree.CS_LEVEL;\n";
    // Three shades for the first levels, then 21 times the palest one: 24 colours in all.
    std::wstring colors = L"\"#85A3FF\",\"#B6C8FF\",\"#D3DEFF\"";
    for (int i = 0; i < 21; ++i)
        colors += L",\"#E5EBFF\"";
    std::wstring borders;
    for (int i = 0; i < 23; ++i)
        borders += (i ? L"," : L"") + std::wstring(L"\"#0066FF\"");
    page += L"\tt.config.levelColors = [" + colors + L"];\n";
    page += L"\tt.config.levelBorderColors = [" + borders + L"];\n";
    page += L"\tt.config.nodeColor = \"#E5EBFF\";\n\tt.config.nodeBorderColor = \"#0066FF\";\n"
            L"\tt.config.linkColor = \"#0066FF\";\n\tt.config.selectMode = HTree.SL_SINGLE;\n";
    if (filter) {
        int counter = 1;
        // The boxes must be added after the configuration and before UpdateTree, which draws them.
        // With a null filter the chart stays empty.
        filter->GenerateHTMLTree(page, 1, counter);
    }
    // gZoom is set without var and so becomes a global, which the buttons' onclick code needs.
    page += L"\tt.UpdateTree();\n\tgZoom=100;\n}\n</script>\n</head>\n";
    page += L"<body onload='CreateTree();' style='-webkit-user-select: none;'><div id='main' "
            L"style='position:fixed;top:0px;left:0px;width:100%;height:100%;overflow:auto;'></div>\n";
    // A negative delta still gives valid script: -10 yields "gZoom+=-10", taking the zoom from 100
    // to 90 and the style to "90%".
    const auto zoom = [](const wchar_t* alt, int left, int delta, const char* png) {
        return std::wstring(L"<img alt='") + alt + L"' style='position:fixed;bottom:20px;left:" + std::to_wstring(left) +
               L"px;' onclick=\"gZoom+=" + std::to_wstring(delta) +
               L";document.getElementById('main').style.zoom=gZoom+'%';\" src='data:image/png;base64," +
               zFromUTF8(png) + L"'>\n";
    };
    page += zoom(L"Zoom in", 0, 10, kZoomIn);
    page += zoom(L"Zoom out", 20, -10, kZoomOut);
    page += L"</body>\n</html>\n";
    return zToUTF8(page);
}
