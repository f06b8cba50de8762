/*
 * Builds the preview page as one HTML string, to which every step appends in the order the page
 * shows it. zCreatePreviewHtml starts the page's IDs and links afresh, writes head, header and
 * warnings, then picks one body: a unit's row, the document information or the entry table. Entry
 * rows go through zOutputEntryRow, which wraps its cells in elements whose IDs it also gives to
 * widgets when there is a widget list. The page state is read and left unchanged, while the tools
 * carry what the steps share: ID maker, links, widget list and the place for errors met while
 * rendering. A stopwatch started with the page decides whether later checks and rows are still
 * begun.
 */
#include "editor/preview/previewpage.h"

#include "quendle/filter/entryrows.h"

#include "quendle/export/entrylinks.h"
#include "quendle/model/highlight.h"

#include <algorithm>

#include "Shared/htmlview/browserkind.h"
#include "Shared/htmlview/pagehead.h"
#include "Shared/htmlview/pagehelpers.h"
#include "Shared/localisation/translate.h"
#include "editor/filtering/entryerrors.h"
#include "quendle/base/debug.h"
#include "quendle/base/globals.h"
#include "quendle/base/stopwatch.h"
#include "quendle/filter/snapshots.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/mask.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/escape.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "Shared/editing/entryanalysis.h"
#include "quendle/base/log.h"
#include "quendle/model/border.h"
#include "Shared/recent/datasourcetext.h"
#include "Shared/text/menulabel.h"
#include "quendle/base/globals.h"
#include "quendle/lua/luastate.h"
#include "quendle/model/dtd.h"
#include "quendle/model/noderef.h"
#include "quendle/model/tracking.h"
#include "quendle/sort/sortmethod.h"

namespace
{
// Escapes while the text is still wide and converts afterwards. Give it plain text and add markup
// around the result: tags passed in here would come out as visible characters.
std::string Esc(const std::wstring& text)
{
    return zToUTF8(zEscapeHTMLChars(text));
}

// A null pointer gives an empty string, as building a wstring from null is undefined. Callers rely
// on this when they pass the name of a style set that may be missing.
std::string Esc(const wchar_t* text)
{
    return text ? Esc(std::wstring(text)) : std::string();
}

// Forms the URL without a test that the file exists; StatusImage is the variant that tests and
// falls back to text.
std::string ImageURL(const std::wstring& dataFolder, const wchar_t* image)
{
    return zToUTF8(zPathToFileURL(dataFolder + L"/" + image));
}

// Brings both separators to one form, so that D:/Data/a and D:\Data\a compare equal in the backup
// folder test. The path is taken by value, so the caller's string keeps its slashes.
std::wstring Backslashed(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

// An opening tag alone: whoever writes it adds the text and the closing p tag.
const char* kNotice =
    "<p align=center style=\"font-style:italic;font-size:0.9em;border:1px dotted white;background-color:#603030;"
    "color:white;padding:0.3em;margin:0.3em;\">";

/// Wraps a widget's element: the opening tag, registering the id.
void OpenWrapper(std::string& out, zsPreviewPageTools& tools, const std::string& id)
{
    // CloseWrapper makes the same test, which keeps the div tags paired. The widget list must
    // therefore not be set or cleared between the two calls.
    if (!tools.pWidgets)
        return;
    out += "<div style=\"margin:0;padding:0\" id=\"" + id + "\">";
    tools.pWidgets->AddElementID(id);
}

// Takes no ID, so wrappers close in the reverse order of opening; a forgotten call leaves the rest
// of the page inside the wrapper's div.
void CloseWrapper(std::string& out, const zsPreviewPageTools& tools)
{
    if (tools.pWidgets)
        out += "</div>";
}

// Hands the widget to the page's list and notes it under its entry. Without a list the widget is
// destroyed on return, since this function owns it through the parameter.
void Register(zsPreviewPageTools& tools, std::unique_ptr<zcWidget> widget, const std::string& id, moID entryID)
{
    if (!tools.pWidgets)
        return;
    // The map gets the raw pointer that AddWidget returns, not ownership. One entry can gather
    // several: a row adds its content, edit status and status widgets, and the column view one
    // more for each further style set. A null return adds nothing to the map.
    if (zcWidget* added = tools.pWidgets->AddWidget(std::move(widget), id))
        if (tools.pEntryWidgets)
            (*tools.pEntryWidgets)[entryID].push_back(added);
}

// The cast is made only when the state says that the section is a language section; otherwise the
// result is null. Callers must expect null and leave out entry counts, names and sort details.
zcLanguage* LanguageOf(const zsPreviewPageState& state)
{
    return state.bLanguageSection ? static_cast<zcLanguage*>(state.pLanguage) : nullptr;
}

/// Runs one real-time check: a check that throws leaves its findings so far and a line saying it
/// stopped; the page is drawn all the same.
template <class Check> void RunCheck(const char* name, std::vector<zcError>& errors, Check&& check)
{
    // The check writes straight into the shared vector, which is why findings made before a throw
    // survive. The exception's own text goes to the log, while the page names just the check. The
    // second handler catches what is not derived from std::exception, so that too can't end the
    // page.
    try {
        check();
    } catch (const std::exception& e) {
        moLog("Preview: the %s stopped: %s", name, e.what());
        errors.push_back({0, zFromUTF8(std::string("Real-time ") + name + " check stopped")});
    } catch (...) {
        moLog("Preview: the %s stopped", name);
        errors.push_back({0, zFromUTF8(std::string("Real-time ") + name + " check stopped")});
    }
}

// Writes the heading, the selected entry, its error box, the other style sets, the optional blocks
// and last the entries that follow. The selected entry must not be null, as the first line uses
// it; zCreatePreviewHtml comes here only when there is one. The watch has been running since the
// page began, so time spent on the header counts too.
void AppendEntryTable(std::string& out, const zsPreviewPageState& state, zsPreviewPageTools& tools,
                      const zcStopWatch& watch)
{
    const std::wstring lemma = state.pSelectedEntry->GetLemmaSignL();
    zcDocument* doc = state.pDoc;
    const zcStyles* current = doc ? doc->GetCurrentStyles() : nullptr;
    if (state.options.bShowHeadwordPreview) {
        // The lemma is escaped first, because the homonym number below is added as markup. A
        // number of 2 appends a raised [2]; zero or less appends nothing.
        std::string title = Esc(lemma);
        const int hom = state.pSelectedEntry->GetHomNum();
        if (hom > 0)
            title += "<sup><font size=\"-1\">[" + std::to_string(hom) + "]</font></sup>";
        // In the face of the headword field's style.
        std::wstring face;
        // Without a current style set the element is not even fetched and the face stays empty,
        // which selects the plain heading below. The same happens when the headword field has no
        // style.
        if (zcElement* element = current ? state.pSelectedEntry->GetElement() : nullptr)
            if (const zcStyleAttribute* style = current->FindAttributeStyle(element, element->FindAttributeByID(1)))
                face = style->GetFont();
        // Both openings leave a b and a font tag open, in that order, so the one closing text on
        // the next line fits either.
        out += face.empty() ? std::string("<b><font size=\"+2\">")
                            : "<b><font face=\"" + Esc(face) + "\" size=\"+2\">";
        out += title + "</font></b>\r\n";
    }
    out += "<p>";
    out += "<table class=\"EntryTable\" width=\"100%\" border=0 cellspacing=0 cellpadding=2>";
    // With several style sets the selected entry is shown in each, one after another (unless the
    // column view shows them side by side); each rendering names its set.
    const unsigned numSets = doc ? doc->GetNumStyleSets() : 0;
    // At least two sets are needed. With a single set the option has no effect: no set name is
    // written above the entry and no further renderings follow.
    const bool allSets = state.options.bPreviewAllStyleSets && numSets > 1;
    if (allSets)
        out += "<tr><td>&nbsp;</td><td>&nbsp;</td><td style=\"font-size: 1em; border-top: 1px solid #303030\"><b>" +
               Esc(current ? current->GetName() : nullptr) + ":</b></td></tr>";
    // What the walk reports while writing the entry joins the entry's own errors in the box.
    std::vector<zcError> renderErrors;
    // The pointer leads to a local vector, so it is cleared right after the one row it is meant
    // for. Left set, it would dangle once this function returns.
    tools.pRenderErrors = &renderErrors;
    zsPreviewRowExtras selectedRow;
    // The sorted row is handed over just when the list is indexed by an attribute; with null the
    // row shows the whole entry and may show the masked notice.
    selectedRow.pRow = state.pIndexBy ? state.pCurrentRow : nullptr;
    zOutputEntryRow(out, state, tools, state.pSelectedEntry, false, nullptr, selectedRow);
    tools.pRenderErrors = nullptr;
    const int budget = zPreviewTimeBudget(state.options.nMaxRefreshTime);
    // The links are needed because the error box carries a link that hides it.
    if (state.options.bRealTimeErrorChecks && state.pSelectedEntry && tools.pLinks) {
        std::vector<zcError> errors;
        // A check starts only while the page's time budget lasts.
        auto run = [&](const char* name, const std::function<void()>& check) {
            // The time is tested before a check, not during it. With a budget of 5000, a check
            // begun at 4900 runs to its end even if that is at 7000, and the next one is then
            // replaced by this line.
            if (watch.GetTime() > budget)
                errors.push_back({0, zFromUTF8(std::string("Real-time ") + name +
                                               " check stopped: the preview's time budget (MaxRefreshTime) is spent")});
            else
                RunCheck(name, errors, check);
        };
        run("error", [&] { GetEntryErrors(state.pSelectedEntry, errors); });
        // Rendering errors are added between the two checks, so the box lists the entry's own
        // errors, then those from rendering, then those of the filter. They are added even when
        // the time budget has stopped the checks.
        errors.insert(errors.end(), renderErrors.begin(), renderErrors.end());
        if (state.fnAddRealtimeCheckErrors)
            run("filter", [&] { state.fnAddRealtimeCheckErrors(state.pSelectedEntry, errors); });
        zAppendErrorBoxRow(out, state, *tools.pLinks, errors);
    }
    // Counts the extra copies of the selected entry written below. zPreviewFollowingCount takes
    // them off the number of following entries, as they use up the same room.
    int renderings = 0;
    if (allSets && !state.options.bMultipleStyleSetsColumnView) {
        const int index = doc->GetStyleSetIndex(current);
        for (unsigned k = 1; k < numSets; ++k) {
            // Starts behind the current set and wraps round, leaving out the current one, which is
            // already drawn. With four sets and index 2, k = 1, 2, 3 gives sets 3, 0 and 1. A
            // negative index is treated as 0, since it would otherwise turn into a huge unsigned
            // number.
            const zcStyles* set = doc->GetStyleSet((unsigned(std::max(index, 0)) + k) % numSets);
            if (!set)
                continue;
            out += "<tr><td>&nbsp;</td><td>&nbsp;</td><td style=\"font-size: 0.8em; border-top: 1px solid #303030;\"><b>" +
                   Esc(set->GetName()) + ":</b></td></tr>";
            // A repeat goes without the check-out icon and its wider column. Because a style set
            // is passed explicitly, zOutputEntryRow also keeps the repeat from being edited in
            // place.
            zsPreviewRowExtras extra;
            extra.bCheckout = false;
            zOutputEntryRow(out, state, tools, state.pSelectedEntry, false, set, extra);
            ++renderings;
        }
    }
    // A changed entry of a network source: nothing else is loaded around it.
    const bool changedNetworkEntry = state.bNetworkSource && state.pSelectedEntry->HasChanged();
    // The last argument selects the plain layout, without framed rows, when the simple browser
    // component is in use.
    if (!changedNetworkEntry)
        zAppendReferenceRows(out, state, tools, zSelectedBrowserComponent == zHTMLVIEW_SIMPLE);
    if (state.options.bXMLTreeView)
        zAppendXMLTreeViewRow(out, state, tools);
    if (state.options.bXMLView)
        zAppendXMLViewRow(out, state, tools);
    if (state.options.bShowFanouts && state.fnFanouts) {
        std::vector<zcEntry*> fanouts;
        // The handler fills the list and its return value decides whether the list is shown;
        // entries it added before returning false are dropped.
        if (state.fnFanouts(state.pSelectedEntry, fanouts))
            zAppendFanoutRows(out, state, fanouts);
    }
    if (state.options.bShowTagged)
        zAppendTaggedRows(out, state);
    // The rule holds plain values only, so the count depends on these fields and on nothing else
    // in the page state.
    zsFollowingCountRule rule;
    rule.nScreenHeight = state.nScreenHeight;
    rule.bStandAlone = state.options.bStandAlone;
    rule.bWideToolsWindow = state.options.bWideToolsWindow;
    rule.nExtraRenderings = renderings;
    rule.bSelectedOnly = state.options.bPreviewSelectedOnly;
    rule.nMaxPreviewEntries = state.options.nMaxPreviewEntries;
    rule.bIndexedByAttribute = state.pIndexBy != nullptr;
    rule.bNetworkSource = state.bNetworkSource;
    rule.bChangedNetworkEntry = changedNetworkEntry;
    const int count = zPreviewFollowingCount(rule);
    // The error checks and blocks above may already have spent the budget, in which case no
    // following entry is begun.
    if (count > 0 && watch.GetTime() <= budget) {
        // Works on a copy because the page state is const and the list is rebuilt when there is no
        // index. Both kinds of list then run through the same loop.
        std::vector<zsPreviewRow> rows = state.aFollowingRows;
        if (!state.pIndexBy) {
            rows.clear();
            for (zcEntry* entry : state.aFollowing)
                rows.push_back({entry, nullptr});
        }
        // An entry with several rows in an indexed list is written once.
        std::set<const zcEntry*> drawn{state.pSelectedEntry};
        int counted = 0;
        for (const zsPreviewRow& row : rows) {
            if (counted >= count)
                break;
            // A row without an entry uses up a place but writes nothing. With a count of 3 and the
            // rows A, empty, B, C, the page shows A and B and stops before C.
            if (!row.pEntry) {
                ++counted;
                continue;
            }
            // A repeated entry is skipped without using up a place: with a count of 2, the rows A,
            // A, B show A and B.
            if (!drawn.insert(row.pEntry).second)
                continue;
            ++counted;
            zsPreviewRowExtras extras;
            extras.pRow = state.pIndexBy ? row.pRow : nullptr;
            zOutputEntryRow(out, state, tools, row.pEntry, false, nullptr, extras);
            // Tested after the row is written, so a slow entry is completed and the loop ends
            // behind it.
            if (watch.GetTime() > budget)
                break;
        }
    }
    out += "</table>";
}
} // namespace

// Values from 1 to 120000 are kept; zero, negative and larger ones become 120000, so there is no
// setting for an unlimited page. For example 3000 stays 3000, while 0 and 500000 both give 120000.
int zPreviewTimeBudget(int stored)
{
    return stored <= 0 || stored > 120000 ? 120000 : stored;
}

// Works out how many entries may follow the selected one. Stand-alone on a screen 1080 high gives
// 1080 / 18 = 60; a wide tools window halves that to 30, two extra renderings leave 28, a limit of
// 20 leaves 20, and an index by attribute on a network source leaves 7.
int zPreviewFollowingCount(const zsFollowingCountRule& rule)
{
    if (rule.bSelectedOnly || rule.bChangedNetworkEntry)
        return 0;
    // A negative screen height counts as 0 and so gives no rows. When not stand-alone, the height
    // is ignored and the count starts at 16.
    int count = rule.bStandAlone ? std::max(rule.nScreenHeight, 0) / 18 : 16;
    if (rule.bWideToolsWindow && rule.bStandAlone)
        count /= 2;
    // Taken off before the limits are applied: 28 places left under a limit of 20 still give 20.
    // After the limits, the same two renderings would leave 18.
    count -= rule.nExtraRenderings;
    // The setting is first brought into the range 0 to zMAX_PREVIEW_ENTRIES, so a negative setting
    // means that nothing follows.
    count = std::min(count, std::clamp(rule.nMaxPreviewEntries, 0, zMAX_PREVIEW_ENTRIES));
    if (rule.bIndexedByAttribute)
        count = std::min(count, rule.bNetworkSource ? 7 : 10);
    // Extra renderings can exceed the places: 16 less 20 is -4, which becomes 0.
    return std::max(count, 0);
}

// Changes its own copy, so the caller's settings for transforms and tildes stay as they were.
// Without marking, the format comes back unchanged.
zsFormatSettings zFormatForMarks(zsFormatSettings format, bool marking)
{
    if (marking) {
        format.bNoTransforms = true;
        format.bExpandTildes = false;
    }
    return format;
}

// Returns the HTML of one entry, by one of three ways: nothing for a null entry, the sorted form
// for an indexed row, else the entry with its mask taken into account. Highlights and errors may
// be null, and this function writes no wrapper or widget ID; that is left to the row.
std::string zGenerateEntryContentHTML(zcEntry* entry, const zsFormatSettings& format, const zcStyles* styles,
                                      bool showMasked, bool showAll, std::vector<zsHighlight>* highlights,
                                      std::vector<zcError>* errors, zcSortedEntry* sortedRow)
{
    std::string out;
    if (!entry)
        return out;
    // A row of a list indexed by an attribute shows its sorted form, never the masked notice.
    if (sortedRow) {
        Entry2HTML(out, entry, format, highlights, false, showAll, false, nullptr, styles, errors, sortedRow);
        return out;
    }
    // Without a style set there is no mask to test, so the entry is written in full.
    const bool masked = styles && zIsMasked(entry, styles);
    if (masked) {
        // The dotted box is opened for a masked entry in either case. Its notice links to the
        // entry and names it, so a hidden entry can still be reached from the page.
        out += "<div style=\"border:1px dotted #808080;\"><a style=\"color:#808080;font-size:0.9em;text-decoration:"
               "none;\" href=\"" +
               zEntryLinkURL(entry->GetID()) + "\"><b>" + Esc(entry->GetLemmaSignL()) +
               "</b> <i>Entry hidden/excluded by styleset mask (edition selection). Use F2 checkboxes or F1 dropdown "
               "selection lists to edit the edition selection. Use top right of Preview Area to change selected "
               "styleset/edition to view, or Multi-Columns-Mode to see all editions at once.</i></a>";
        // With showMasked off, the box is closed behind the notice and the entry's text is left
        // out. With it on, the text follows inside the box, which is closed at the end of the
        // function.
        if (!showMasked)
            return out + "</div>";
    }
    Entry2HTML(out, entry, format, highlights, false, showAll, false, nullptr, styles, errors);
    if (masked)
        out += "</div>";
    return out;
}

namespace {
/// The entry cell's content with the highlights the page state adds.
/// `editable`: the one rendering of the selected entry whose values may be edited in the page
/// (on an edit page); every other rendering is written as on the normal page, without page IDs.
std::string EntryContent(const zsPreviewPageState& state, zcEntry* entry, const zcStyles* styles, bool showMasked,
                         bool editable, std::vector<zcError>* errors = nullptr, const zsPreviewRowExtras& extras = {})
{
    // Gathers the highlights of the page state first and those of this row, such as reference
    // frames, behind them. The vector lives for this one call, so a pointer to it must not be
    // kept.
    std::vector<zsHighlight> highlights;
    if (state.fnAddHighlights && entry)
        state.fnAddHighlights(entry, highlights);
    if (extras.pHighlights)
        highlights.insert(highlights.end(), extras.pHighlights->begin(), extras.pHighlights->end());
    // Edit mode and collapsed nodes differ from one rendering to the next, so they are set on a
    // copy and the page's shared format stays untouched.
    zsFormatSettings format = state.format;
    format.bEditMode = state.format.bEditMode && editable;
    // Collapsing is worked out from the selected node, so it applies to the selected entry alone;
    // its copies in other style sets are collapsed the same way.
    if (state.options.bPreviewSelectedSubtree && entry && entry == state.pSelectedEntry)
        format.setCollapsed = zCollectSubtreeCollapseNodes(entry, state.pSelectedNode);
    // An empty list is passed as null, so that Entry2HTML has one form of "no highlights" to deal
    // with from here.
    return zGenerateEntryContentHTML(entry, format, styles, showMasked, state.options.bShowAll,
                                     highlights.empty() ? nullptr : &highlights, errors, extras.pRow);
}
}  // namespace

// Finds what to collapse so that one node's subtree stays open. With an entry holding A and B,
// where A holds A1 and A2, the node A1 gives the IDs of A2 and B. The node's own children are not
// in the set. A null node, the entry itself or a node outside the entry gives an empty set, so
// nothing is collapsed.
std::set<unsigned> zCollectSubtreeCollapseNodes(const zcEntry* entry, const zcNode* node)
{
    std::set<unsigned> out;
    if (!entry || !node || node == entry || !node->IsDescendantOf(entry))
        return out;
    // Climbs from the node to the entry and at each level takes the siblings beside the path.
    // Nodes on the path are left out, as collapsing one would hide the wanted node with it.
    for (const zcNode* current = node; current != entry && current->GetParent(); current = current->GetParent())
        for (const zcNode* sibling : current->GetParent()->GetChildren())
            if (sibling != current)
                out.insert(static_cast<unsigned>(sibling->GetID()));
    return out;
}

namespace
{
/// An image of the data folder, or the text when the file is missing (never a broken image).
std::string StatusImage(const std::wstring& dataFolder, const wchar_t* image, const char* size, const char* text,
                        const char* title)
{
    // The text and title are written as they come, without escaping; the callers here pass fixed
    // literals. Keep to that, or escape first.
    const std::wstring path = dataFolder + L"/" + image;
    if (!zFileExists(path))
        return std::string("<span title=\"") + title + "\" style=\"font-size:0.8em\">" + text + "</span>";
    return "<img src=\"" + zToUTF8(zPathToFileURL(path)) + "\" title=\"" + title + "\" border=0 " + size + ">";
}
} // namespace

// Builds the icons in a fixed order: incomplete mark, check-out state, tag, find mark. A null node
// or one that is not an entry is allowed and just loses the incomplete mark, as the other marks
// come in as arguments.
std::string zGetEntryStatusIconsHTML(const zcNode* node, bool tagged, const std::wstring& dataFolder,
                                     zePreviewCheckout checkout, bool findHit)
{
    std::string out;
    // The class is tested before the static cast, since the cast itself checks nothing.
    const auto* entry = node && node->IsKindOfClass(NODE_ENTRY) ? static_cast<const zcEntry*>(node) : nullptr;
    if (entry && entry->IsIncomplete())
        out += "<a style=\"text-decoration:none\" href=\"#\" title=\"Entry incomplete marker\">?</a>";
    const char* checkoutSize = "width=15 height=14";
    switch (checkout) {
    case zPREVIEW_CHECKOUT_NONE:
        break;
    case zPREVIEW_CHECKOUT_SELF:
        out += StatusImage(dataFolder, L"Images/CheckedOutSelf.gif", checkoutSize, "[out]", "Checked out by you");
        break;
    case zPREVIEW_CHECKOUT_OTHER:
        out += StatusImage(dataFolder, L"Images/CheckedOutOther.gif", checkoutSize, "[locked]",
                           "Checked out by another user");
        break;
    case zPREVIEW_CHECKOUT_IN:
        out += StatusImage(dataFolder, L"Images/CheckedIn.gif", checkoutSize, "[in]", "Checked in");
        break;
    }
    if (tagged) {
        // The line break is written only when something stands above. An incomplete, tagged entry
        // gets the question mark, a break and the tag, while a tag alone starts at the top of the
        // cell.
        if (!out.empty())
            out += "<br>";
        out += StatusImage(dataFolder, L"Images/Menu/Tag.png", "width=16 height=16", "[tag]", "Tagged");
    }
    if (findHit) {
        if (!out.empty())
            out += "<br>";
        out += StatusImage(dataFolder, L"Images/Search.png", "width=16 height=16", "[find]", "Holds the find mark");
    }
    // A cell without marks still gets a non-breaking space, so the result is never an empty
    // string.
    return out.empty() ? "&nbsp;" : out;
}

// The tag takes the left and top edges in red, the find mark the right and bottom edges in blue.
// As they share no edge, a cell with both shows both. The width is written as the minimum width in
// pixels.
std::string zEntryStatusCellStyle(bool tagged, bool findHit, int width)
{
    std::string style;
    if (tagged)
        style += "border-left:2px solid red;border-top:1px solid red;padding-left:1px;";
    if (findHit)
        style += "border-right:1px solid blue;border-bottom:1px solid blue;padding-right:1px;";
    return style + "font-size:0.8em;min-width:" + std::to_string(width) + "px;";
}

// Writes one table row for an entry: edit status, status and content, or the reverse for
// right-to-left. A null rowStyles means the document's current style set. Passing a set, or nested
// as true, also turns off editing in place, so pass a set only for additional renderings.
// tools.pIDs must be set, while the widget list may be null.
void zOutputEntryRow(std::string& out, const zsPreviewPageState& state, zsPreviewPageTools& tools, zcEntry* entry,
                     bool nested, const zcStyles* rowStyles, const zsPreviewRowExtras& extras)
{
    if (!entry)
        return;
    // The IDs are drawn before anything is written, because each is used twice: by the widget
    // registered below and by the wrapper around the matching cell. Both must get the same one for
    // the widget to find its element.
    const std::string entryID = tools.pIDs->Make();
    const std::string editID = tools.pIDs->Make();
    const std::string statusID = tools.pIDs->Make();
    zcLanguage* language = zGetNodeSection(entry);
    const zcStyles* styles = rowStyles ? rowStyles : state.pDoc ? state.pDoc->GetCurrentStyles() : nullptr;
    const moID id = entry->GetID();
    // Only the selected entry's own row, in the document's current style set, is edited in place.
    const bool editable = !nested && !rowStyles && entry == state.pSelectedEntry;
    // Register makes this test as well; making it here spares building three widgets that would be
    // thrown away at once.
    if (tools.pWidgets) {
        // The content widget is told of edit mode by the same condition that EntryContent applies,
        // so the widget and the markup agree on whether the values can be edited.
        Register(tools,
                 std::make_unique<zcWidgetEntryHTML>(tools.pHost, tools.pWidgets, entryID, language, id, styles,
                                                     editable && state.format.bEditMode),
                 entryID, id);
        Register(tools, std::make_unique<zcWidgetEntryEditStatus>(tools.pWidgets, editID, language, id), editID, id);
        Register(tools, std::make_unique<zcWidgetEntryStatus>(tools.pHost, tools.pWidgets, statusID, language, id),
                 statusID, id);
    }
    // The status cell: 23 pixels with the check-out column of a network source, else 8.
    const bool checkout = extras.bCheckout && state.bNetworkSource;
    // The handler is optional; without one no entry counts as tagged.
    const bool tagged = state.fnIsTagged && state.fnIsTagged(entry);
    // The hit may be the entry itself or a node at any depth below it; either way the mark appears
    // on the entry's row.
    const bool findHit = state.pFindHit && (state.pFindHit == entry || state.pFindHit->IsDescendantOf(entry));
    const int statusWidth = checkout ? 23 : 8;
    // Written once as a lambda because the two reading directions place the same cell at different
    // points. The extra attributes come with their leading space, as they are joined straight to
    // the width.
    auto statusCell = [&](const char* attrs) {
        out += "<td width=" + std::to_string(statusWidth) + attrs + " class=\"EntryStatus\" align=middle style=\"" +
               zEntryStatusCellStyle(tagged, findHit, statusWidth) + "\">";
        OpenWrapper(out, tools, statusID);
        // The check-out handler is asked only when the column is shown; otherwise the state is
        // NONE and adds no icon.
        out += zGetEntryStatusIconsHTML(entry, tagged, state.sDataFolder,
                                        checkout && state.fnCheckout ? state.fnCheckout(entry) : zPREVIEW_CHECKOUT_NONE,
                                        findHit);
        CloseWrapper(out, tools);
        out += "</td>";
    };
    auto editCell = [&](const char* attrs) {
        out += std::string("<td width=8") + attrs + " class=\"EntryStatus\">";
        OpenWrapper(out, tools, editID);
        out += zGenerateEntryEditStatusHTML(entry);
        CloseWrapper(out, tools);
        out += "</td>";
    };
    const bool showMasked = state.options.bShowMaskedEntries;
    out += "<tr>";
    // Right-to-left puts the content cell first and the two status cells behind it. This branch
    // closes the row and returns, so what follows belongs to the left-to-right layout.
    if (state.bRTL) {
        out += nested ? "<td dir=\"rtl\" style=\"padding-right:20px\" class=\"Entry\">" : "<td dir=\"rtl\" class=\"Entry\">";
        OpenWrapper(out, tools, entryID);
        out += EntryContent(state, entry, styles, showMasked, editable, editable ? tools.pRenderErrors : nullptr, extras);
        CloseWrapper(out, tools);
        out += "</td>";
        statusCell("");
        editCell(" align=right");
        out += "</tr>\r\n";
        return;
    }
    editCell("");
    statusCell("");
    // Takes the text and background colours from the row's own style set, so that renderings in
    // different sets can look different. The colour functions give the value without the number
    // sign, which is added here.
    if (styles)
        out += "<td class=\"Entry\" style=\"color:#" + zGetColourF(styles) + ";background-color:#" + zGetColourB(styles) +
               ";\">";
    else
        out += "<td class=\"Entry\">";
    // The indent and left line set a nested row off from the main rows; the div is closed behind
    // the column table, so it encloses that too.
    if (nested)
        out += "<div style=\"padding-left: 10px; margin-left: 10px; border-left: 1px solid white\">";
    const unsigned numSets = state.pDoc ? state.pDoc->GetNumStyleSets() : 0;
    // The column view needs a style set to start from; without one the row falls back to a single
    // rendering.
    const bool columns = state.options.bMultipleStyleSetsColumnView && styles && numSets > 0;
    const int current = columns ? state.pDoc->GetStyleSetIndex(styles) : 0;
    if (columns) {
        out += "<table border=1 cellpadding=1 cellspacing=0 style=\"box-shadow:0.1em 0.1em 0.3em #808080\"><tr>";
        // The heading row starts with the row's own set and wraps round, in the same order as the
        // contents below. With three sets and index 1, the headings are sets 1, 2 and 0.
        for (unsigned i = 0; i < numSets; ++i) {
            out += "<td style=\"font-size:0.8em\">";
            if (const zcStyles* set = state.pDoc->GetStyleSet((current + i) % numSets))
                out += Esc(set->GetName());
            out += "</td>";
        }
        // Opens the cell of the first column, which the ordinary rendering below fills; in the
        // column view that cell is closed right behind it.
        out += "</tr><tr><td style=\"vertical-align:top;\">";
    }
    OpenWrapper(out, tools, entryID);
    // Errors are collected just from the editable rendering. Otherwise an entry shown in several
    // style sets would report the same problem several times in the error box.
    out += EntryContent(state, entry, styles, showMasked, editable, editable ? tools.pRenderErrors : nullptr, extras);
    CloseWrapper(out, tools);
    if (columns) {
        // The first column is already written, so the loop starts at 1 and covers the remaining
        // sets.
        out += "</td>";
        // Each further column renders with its own style set; the document's current set is
        // never switched for it.
        for (unsigned k = 1; k < numSets; ++k) {
            const zcStyles* set = state.pDoc->GetStyleSet((current + k) % numSets);
            if (!set)
                continue;
            out += "<td style=\"vertical-align:top;\">";
            // Each further column needs an ID and widget of its own, since an element ID must be
            // unique in the page. The widgets are registered under the same entry, next to those
            // of the first column.
            const std::string columnID = tools.pIDs->Make();
            Register(tools, std::make_unique<zcWidgetEntryHTML>(tools.pHost, tools.pWidgets, columnID, language, id, set),
                     columnID, id);
            OpenWrapper(out, tools, columnID);
            // Editing is off and no error list is passed, so both stay with the first column. The
            // row's own highlights are passed on, so frames show in each column.
            out += EntryContent(state, entry, set, showMasked, false, nullptr, extras);
            CloseWrapper(out, tools);
            out += "</td>";
        }
        out += "</tr></table>";
    }
    if (nested)
        out += "</div>";
    // The parser analyzer's view under the selected entry's own row.
    if (!nested && !rowStyles && entry == state.pSelectedEntry && state.fnParserAnalyzerView)
        out += state.fnParserAnalyzerView(entry);
    if (!nested && entry == state.pSelectedEntry && state.options.bShowOriginalSnapshot && state.pSnapshots &&
        state.pSnapshots->HaveSnapshot(id)) {
        out += "<div class=\"waypoint-main\">";
        // The stored setting decides how much of the toolbar appears; with a setting of 1 the
        // snapshot is shown without it.
        zAppendSnapshotToolbar(out, *tools.pLinks, state.options.nSnapshots, "Original");
        out += "<div class=\"waypoint-entry\" id=\"wp_entry-" + std::to_string(id) + "\">";
        out += state.pSnapshots->GetSnapshot(id);
        out += "</div></div>";
    }
    out += "</td></tr>\r\n";
}

// Green frames mark nodes that the selected entry refers to, dark red ones nodes that refer to it.
// The heading bars in zAppendReferenceRows use matching tones, so change both together.
zsHighlight zMakeReferenceFrame(zcNode* node, bool referencesTo)
{
    return zMakeNodeFrame(node, referencesTo ? L"00A000" : L"A00000", BORDER_DOTTED);
}

// Frames a node in the style set's text colour on a pale background. The background is set for
// both views, the dotted border just for the full one.
zsHighlight zMakeSelectedNodeHighlight(zcNode* node, const zcStyles* styles, bool simpleView)
{
    zsHighlight h = zMakeNodeFrame(node, zFromUTF8(zGetColourF(styles)), simpleView ? BORDER_NONE : BORDER_DOTTED);
    h.style.sColourB = L"f0dddd";
    // In the simple view brackets take the place of the border: a node with the text abc is shown
    // as [abc].
    if (simpleView) {
        h.SetBorder(0, L"", BORDER_NONE);
        h.style.sBeforeI = L"[";
        h.style.sAfterI = L"]";
    }
    return h;
}

namespace
{
/// A nested row of the references block with the frames of the given nodes lying in its entry.
void FramedRow(std::string& out, const zsPreviewPageState& state, zsPreviewPageTools& tools, zcEntry* entry,
               const std::set<zcNode*>& nodes, bool referencesTo)
{
    // The node set covers the whole block, so it is narrowed to the nodes lying in this entry; the
    // others are framed in the rows of their own entries.
    std::vector<zsHighlight> frames;
    for (zcNode* node : nodes)
        if (node && (node == entry || node->IsDescendantOf(entry)))
            frames.push_back(zMakeReferenceFrame(node, referencesTo));
    zsPreviewRowExtras extras;
    // The pointer leads to the local vector above, which outlives the call below. Null stands for
    // no frames.
    extras.pHighlights = frames.empty() ? nullptr : &frames;
    zOutputEntryRow(out, state, tools, entry, true, nullptr, extras);
}
} // namespace

// Writes the entries that the selected one refers to, then those that refer to it. Without a
// selection, with the option off or with no related entries it adds nothing, not even a heading.
void zAppendReferenceRows(std::string& out, const zsPreviewPageState& state, zsPreviewPageTools& tools,
                          bool simpleView)
{
    zcEntry* selected = state.pSelectedEntry;
    if (!selected || !state.options.bShowReferences)
        return;
    std::vector<zcEntry*> to, from;
    std::set<zcNode*> senses, referrers;
    // One call fills both directions: the senses are framed in the entries referred to, the
    // referrers in the entries that refer here.
    zGetRelatedReferences(selected, to, from, &senses, &referrers);
    // An entry that refers to itself would be listed under itself, so it is taken out of both
    // lists. This must come before the test for empty lists: an entry with no other references
    // then shows no block.
    to.erase(std::remove(to.begin(), to.end(), selected), to.end());
    from.erase(std::remove(from.begin(), from.end(), selected), from.end());
    if (to.empty() && from.empty())
        return;
    const std::string toText = Esc(zTranslate("PREVIEW_REFERENCES_TO"));
    const std::string fromText = Esc(zTranslate("PREVIEW_REFERENCED_FROM"));
    if (!simpleView) {
        if (!to.empty()) {
            out += "<tr><td colspan=3 style=\"margin: 0px; font-size: 1em\"><div style=\"font-size: 1em; padding-left: "
                   "12px; margin: 8px 4px 2px 4px; border-bottom: 1px solid white; border-top: 1px solid white; color: "
                   "white; background-color: #261\"><b>" +
                   toText + " &gt;&gt;</b></div>";
            for (zcEntry* e : to)
                FramedRow(out, state, tools, e, senses, true);
        }
        if (!from.empty()) {
            out += "<tr><td colspan=3 style=\"margin: 0px; font-size: 1em\"><div style=\"font-size:1em; "
                   "padding-left:12px; margin: 8px 4px 2px 4px; border-bottom:1px solid white; border-top: 1px solid "
                   "white; color: white; background-color: #621\"><b>&gt;&gt; " +
                   fromText + "</b></div>";
            for (zcEntry* e : from)
                FramedRow(out, state, tools, e, referrers, false);
        }
        // An empty row sets the block off from whatever follows it in the table.
        out += "<tr><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td></tr>";
        return;
    }
    const char* rule = "______________________________________________<br>";
    // The simple layout writes its headings as text in the entry column and its rows unnested, so
    // they have neither indent nor frames.
    out += "<tr><td>&nbsp;</td><td>&nbsp;</td><td>";
    if (state.options.bStandAlone)
        out += rule;
    if (!to.empty()) {
        out += "<p><b>" + toText + " &gt;&gt;</b><br>";
        for (zcEntry* e : to)
            zOutputEntryRow(out, state, tools, e, false);
        // The entry rows above open and close their own table rows. A new row with two empty
        // margin cells is therefore opened, so that the next heading or line lands in the entry
        // column again.
        out += "<tr><td>&nbsp;</td><td>&nbsp;</td><td>";
    }
    if (!from.empty()) {
        out += "<p><b>&gt;&gt; " + fromText + "</b><br>";
        for (zcEntry* e : from)
            zOutputEntryRow(out, state, tools, e, false);
        out += "<tr><td>&nbsp;</td><td>&nbsp;</td><td>";
    }
    if (state.options.bStandAlone)
        out += rule;
    out += "</td></tr>";
}

namespace
{
/// A read-only block of whole entries in a frame of one colour, in the entry column.
void AppendEntryBlock(std::string& out, const zsPreviewPageState& state, const std::vector<zcEntry*>& entries,
                      const char* colour)
{
    out += std::string("<tr><td>&nbsp;</td><td>&nbsp;</td><td><table cellpadding=0 cellspacing=0 border=0 "
                       "style=\"border: 1px solid ") +
           colour + "; padding: 4px; margin: 0px\"><tr><td>";
    // The block is for reading, so edit mode is switched off on a copy of the format. No IDs or
    // widgets are made for these entries either.
    zsFormatSettings format = state.format;
    format.bEditMode = false;
    const zcStyles* styles = state.pDoc ? state.pDoc->GetCurrentStyles() : nullptr;
    // Null entries are skipped here, so the lists may hold them.
    for (zcEntry* entry : entries)
        if (entry)
            out += zGenerateEntryContentHTML(entry, format, styles, state.options.bShowMaskedEntries,
                                             state.options.bShowAll);
    out += "</td></tr></table></td></tr>";
}
} // namespace

// The frame is drawn even around an empty list, which is why the list is tested before the call.
void zAppendFanoutRows(std::string& out, const zsPreviewPageState& state, const std::vector<zcEntry*>& fanouts)
{
    if (!fanouts.empty())
        AppendEntryBlock(out, state, fanouts, "blue");
}

void zAppendTaggedRows(std::string& out, const zsPreviewPageState& state)
{
    if (!state.aTaggedEntries.empty())
        AppendEntryBlock(out, state, state.bLanguageSection ? state.aTaggedEntries : std::vector<zcEntry*>(), "red");
}

// Draws the entry's XML in a box of its own. The close link makes the same toggle call as the
// "xml" link of the toolbar at the top of the page.
void zAppendXMLViewRow(std::string& out, const zsPreviewPageState& state, zsPreviewPageTools& tools)
{
    zcEntry* entry = state.pSelectedEntry;
    if (!entry)
        return;
    out += "<tr><td>&nbsp;</td><td>&nbsp;</td><td><table cellpadding=0 cellspacing=0 border=0 "
           "style=\"padding:0;margin:0;\"><tr><td>";
    out += "<div style=\"font-size:0.9em;border:1px solid green;border-radius:0.4em; padding:0.3em; margin:0.3em; "
           "box-shadow:0.3em 0.3em #888888;\">XML: [ <a href=\"" +
           tools.pLinks->MakeLink("section", "TogglePreviewXML") + "\">Close XML View</a> ]<br>";
    const std::string id = tools.pIDs->Make();
    OpenWrapper(out, tools, id);
    zGenerateEntryXMLView(out, entry);
    // The widget gets the ID of the wrapper just written, so it stands for the XML alone and not
    // for the frame with the close link. The closing div belongs to the wrapper and is bound to
    // the same condition as its opening.
    if (tools.pWidgets) {
        Register(tools, std::make_unique<zcWidgetEntryXML>(tools.pWidgets, id, zGetNodeSection(entry), entry->GetID()), id,
                 entry->GetID());
        out += "</div>";
    }
    out += "</div><br></td></tr></table></td></tr>";
}

// The tree is drawn by a handler of the page state; without that handler the whole box is left
// out, even when the option is on.
void zAppendXMLTreeViewRow(std::string& out, const zsPreviewPageState& state, zsPreviewPageTools& tools)
{
    zcEntry* entry = state.pSelectedEntry;
    if (!entry || !state.fnXMLTreeView)
        return;
    out += "<tr><td>&nbsp;</td><td>&nbsp;</td><td><table cellpadding=0 cellspacing=0 border=0 "
           "style=\"padding:0;margin:0;\"><tr><td>";
    out += "<div style=\"font-size:0.9em;border:1px solid green;border-radius:0.4em; padding:0.3em; margin:0.3em; "
           "box-shadow:0.3em 0.3em #888888;\">XML: [ <a href=\"" +
           tools.pLinks->MakeLink("section", "TogglePreviewXMLTree") + "\">Close XML-Tree View</a> ]<br>";
    // The box is drawn with the page: the entry-XML widget would redraw it as the plain XML view.
    const std::string id = tools.pIDs->Make();
    // The ID is added to the page's elements, but no widget is registered for it.
    OpenWrapper(out, tools, id);
    state.fnXMLTreeView(entry, out);
    CloseWrapper(out, tools);
    out += "</div><br></td></tr></table></td></tr>";
}

// A setting of 1 writes nothing, 3 a short bar, and other values the full one. The short bar keeps
// two tools, "All with diffs" and "Show Differences". An empty caption leaves out the bold label.
void zAppendSnapshotToolbar(std::string& out, zcPageCallLinks& links, int setting, const std::string& caption)
{
    if (setting == 1)
        return;
    const bool reduced = setting == 3;
    out += "<div class=\"waypoint-toolbar\">";
    if (!caption.empty())
        out += "<b>" + zEscapeHTMLChars8(caption) + ":</b>";
    // Title and text are written unescaped, and one text holds its own bold tags. Keep quotes out
    // of a title, since it is placed inside a quoted attribute.
    struct Tool
    {
        bool bFullOnly;
        std::vector<zsPageCallLink> calls;
        const char* title;
        const char* text;
    };
    // Shared by three tools: alone for "Show Differences", and as the second call behind a jump in
    // "First+Diffs" and "Next+Diffs".
    const zsPageCallLink diff{"section", "DiffOriginal", {}};
    const Tool tools[] = {
        {true, {{"controller", "PostUICommand", {"26031"}}},
         "Undo all current unsaved edits and restore to this last-saved-version snapshot", "Restore"},
        {true, {{"section", "QuickFilterSnapshots", {}}}, "Quick-filter to find and show all entries with snapshots of original",
         "Show all"},
        {false, {{"section", "QuickFilterTextDiffs", {}}},
         "Quick-filter: Show entries with text-output differences with their original-snapshots (waypoints)",
         "All with diffs"},
        {true, {{"section", "FirstSnapshot", {}}}, "Jump to first entry in the Entry List that has a local original-snapshot",
         "First"},
        {true, {{"section", "FirstSnapshot", {}}, diff},
         "Jump to first entry in the Entry List that has a local original-snapshot and Show Differences", "First+Diffs"},
        {true, {{"section", "NextSnapshot", {}}}, "Jump to next entry in the Entry List that has a local original-snapshot",
         "Next"},
        {true, {{"section", "NextSnapshot", {}}, diff},
         "Jump to next entry in the Entry List that has a local original-snapshot and Show Differences", "Next+Diffs"},
        {false, {diff}, "Show differences between current unsaved version and original", "<b>Show Differences</b>"},
        {true, {{"section", "TogglePauseSnapshots", {}}}, "Pause/Unpause creating of snapshots", "Pause"},
        {true, {{"section", "SnapshotSettings", {}}}, "Change local user settings for the snapshot system", "Settings"},
        {true, {{"section", "ToggleShowSnapshots", {}}}, "Hide/show original-snapshot in Preview Area", "Hide/Show"},
    };
    for (const Tool& t : tools) {
        if (reduced && t.bFullOnly)
            continue;
        // One link can carry several calls, so a tool with two calls needs just one click.
        out += "<a href=\"" + links.MakeLink(t.calls) + "\" title=\"" + t.title + "\">" + t.text + "</a>";
    }
    out += "</div>";
}

namespace
{
/// A menu label as the dashboard shows it: before its first tab, without "&".
std::string DashboardLabel(const char* key)
{
    // A label such as "&Full screen\tF11" comes out as "Full screen": the part from the first tab
    // on is dropped and the ampersand removed. Without a tab, find returns npos and substr keeps
    // the whole text. Escaping comes last, as it would bring in ampersands of its own.
    std::wstring label = ProcessMenuString(zTranslate(key));
    label = label.substr(0, label.find(L'\t'));
    label.erase(std::remove(label.begin(), label.end(), L'&'), label.end());
    return Esc(label);
}

// Needs an attribute that is not null; both callers test for it. The result reads label, element
// and attribute, as in "Sort by: Lemma::Name", with "(err)" for an attribute that has no owner
// element.
std::string SortByText(const zcAttribute* sortBy)
{
    const zcElement* owner = sortBy->GetOwnerElement();
    return Esc(zTranslate("GENERIC_SORTBY")) + ": " + (owner ? Esc(owner->GetName()) : std::string("(err)")) + "::" +
           Esc(sortBy->GetName());
}

std::string Icon(const zsPreviewPageState& state, const wchar_t* image, const char* attributes)
{
    return "<img src=\"" + ImageURL(state.sDataFolder, image) + "\" " + attributes + ">";
}

/// `inner` as the link of a frame menu command (carrying the page's token), or as it is when the
/// program gave no id for the command.
std::string MenuLink(zcPageCallLinks& links, int id, const std::string& inner, const std::string& attributes = {})
{
    if (id <= 0)
        return inner;
    // The attributes follow the closing quote directly, so they must begin with a space.
    return "<a href=\"zedra://UI_CMD:" + std::to_string(id) + "?zt=" + links.GetToken() + "\"" + attributes + ">" +
           inner + "</a>";
}

// Appends the links for the XML views, the search dialog and the actions. The heavier ones depend
// on the state: the search needs a document, the actions need the right to edit.
void AppendGenericToolbar(std::string& out, const zsPreviewPageState& state, zcPageCallLinks& links)
{
    out += "<div class=\"generic-toolbar\" style=\"background-color:#48785b !important;\">";
    out += "<a href=\"" + links.MakeLink("section", "TogglePreviewXML") + "\" title=\"\">xml</a>";
    out += "<a href=\"" + links.MakeLink("section", "TogglePreviewXMLTree") + "\" title=\"\">tree-xml</a>";
    // The document goes into the link as its handle text, so the link can't be made without one.
    if (state.pDoc)
        out += "<a href=\"" +
               links.MakeLink("controller", "FilterParserMatches",
                              {"FindAllMatching", zToUTF8(zDocumentToHandleText(state.pDoc)), "", "UseDialog"}) +
               "\" title=\"Create complex search and filter queries with document node tree parsing rules\">"
               "<b>Advanced-Search</b></a>";
    // Writes one link for each scope. The scope is both the argument of the call and the word
    // shown in brackets, so changing a word here changes what is sent.
    if (state.header.bCanEdit)
        for (const char* scope : {"filtered", "tagged", "selected"})
            out += "<a href=\"" + links.MakeLink("section", "ApplyActionToEntries", {"ParserApplyActions", scope}) +
                   "\" title=\"Parser-filter: Apply parser-filter actions (ADVANCED)\">Apply Actions (" + scope +
                   ")</a>";
    out += "</div>";
}

// Shows which special modes are on: sorting, tags, filter, show all, full screen and columns. When
// none applies, the bar is left out altogether. A mode added here must also be added to the test
// that returns early.
void AppendDashboard(std::string& out, const zsPreviewPageState& state, zcPageCallLinks& links)
{
    const zsPreviewHeaderState& h = state.header;
    // A termbase is left out because its sort attribute is shown in the header table by
    // zAppendPreviewHeader.
    const bool sortBy = !h.bTermbase && h.pSortBy;
    const bool columns = state.options.bMultipleStyleSetsColumnView;
    if (!h.bFilterActive && h.nTagged <= 0 && !sortBy && !state.options.bShowAll && !h.bFullScreen && !columns)
        return;
    out += "<div align=center class=\"dashboard2\">";
    if (sortBy)
        out += "<span class=\"dash_sortby_info\">" + SortByText(h.pSortBy) + "</span>";
    if (h.nTagged > 0)
        out += "<span class=\"dash_tagged_info\"> <b><span style=\"color:red\">[</span>&nbsp;" +
               Icon(state, L"Images/Menu/Tag.png", "border=0 width=16 height=16 align=middle alt=\"\"") +
               "&nbsp;Tagged&nbsp;entries:&nbsp;" + std::to_string(h.nTagged) + "&nbsp;/&nbsp;" +
               std::to_string(h.nEntries) + "&nbsp;<span style=\"color:red\">]</span></b>\r\n</span>";
    if (h.bFilterActive) {
        // Outside a language section the total is written as 0.
        const zcLanguage* language = LanguageOf(state);
        const int total = language ? language->GetNumEntries() : 0;
        out += "<span class=\"dash_filter_info\"><b>[" +
               Icon(state, L"Images/Menu/Filter.png", "border=0 width=16 height=16 align=middle alt=\"\"") +
               "<a href=\"zedra://FILTERED/?zt=" + links.GetToken() + "\"><font color=\"#000000\">" +
               Esc(zTranslate("PREVIEW_FILTERED")) + "</font></a>: ";
        // With 12 matches, 40 listed and 500 in the section, the text reads "(12) in 40 / 500";
        // with no match count it is just "40 / 500".
        if (h.nFilterMatches != 0)
            out += "(" + std::to_string(h.nFilterMatches) + ") in ";
        out += std::to_string(h.nListed) + " / " + std::to_string(total);
        if (h.nOverrides >= 1)
            out += "; " + Esc(zTranslate("PREVIEW_FILTERED_OVERRIDES")) + ": " + std::to_string(h.nOverrides);
        out += " (<a href=\"zedra://FILTER_UNAPPLY/?zt=" + links.GetToken() + "\">" + Esc(zTranslate("FILTER_UNAPPLY")) +
               "</a>) " +
               MenuLink(links, h.menu.nNextFilterMatch,
                        "Next " + Icon(state, L"Images/Menu/Next.png", "border=0 width=16 height=16 align=middle alt=\"\""),
                        " title=\"Go to next filter match (Ctrl+G)\"") +
               "]</b>\r\n</span>";
    }
    if (state.options.bShowAll)
        out += " [" + MenuLink(links, h.menu.nShowAll, DashboardLabel("MENU_FORMAT_SHOWALL")) + "] ";
    if (h.bFullScreen)
        out += " [" +
               MenuLink(links, h.menu.nFullScreen,
                        "<img align=middle border=0 alt=\"\" src=\"" +
                            ImageURL(state.sDataFolder, L"Images/Menu/Fullscreen.png") + "\"> " +
                            DashboardLabel("MENU_VIEW_FULLSCREEN")) +
               "] ";
    if (columns)
        out += " [<a title=\"Multiple style sets in columns\" href=\"" +
               links.MakeLink("preview_area", "toggle_multiple_style_sets_columns_view") +
               "\"><img align=middle src=\"" + ImageURL(state.sDataFolder, L"Images/Columns.png") +
               "\" border=0 width=16 height=16> Multi-Columns View</a>] ";
    out += "</div>";
}
} // namespace

// Writes the toolbars, the administration notice, the header table and the dashboard, in this
// order. Links made here carry the current page's token, so the page's links must have been
// started before the call.
void zAppendPreviewHeader(std::string& out, const zsPreviewPageState& state, zcPageCallLinks& links)
{
    const zsPreviewHeaderState& h = state.header;
    // The snapshot tools only where there is a snapshot to work with.
    if (state.pSnapshots && !state.pSnapshots->GetSnapshotIDs().empty())
        zAppendSnapshotToolbar(out, links, state.options.nSnapshots, std::string());
    // A setting of 1 hides this toolbar; other values show it.
    if (state.options.nAdvancedSearch != 1)
        AppendGenericToolbar(out, state, links);
    if (h.bAdministration)
        out += "<p align=center style=\"margin:2px;font-size:1em;padding:2px;font-weight:bold;border:1px dotted blue;"
               "background-color:white;color:blue\">[Administration features enabled]</p>";
    const std::wstring type = state.pDoc ? state.pDoc->GetDocumentType() : std::wstring();
    const char* cellStyle = "overflow:hidden;background-color:#e2e0d3;color:black;margin:0;padding:1px 2px 1px 2px;"
                            "border-bottom:1px solid #D0D0D0";
    // Stands in for the quick links or the style sets when there are none to show, so the cells
    // behind keep their places in the table row.
    const char* emptyCell =
        "<td valign=top align=center style=\"background-color:#e2e0d3;color:black;margin:0;padding:0;\">&nbsp;</td>";
    out += "<table class=\"PreviewHeader\" width=\"100%\" border=0 cellspacing=0 cellpadding=0 style=\"margin:0;padding:0\"><tr>";
    // In a termbase the sort attribute takes the place of the section name. The name branch below
    // can rely on a section being present, because without a sort attribute the condition requires
    // one.
    const bool termSortBy = h.bTermbase && h.pSortBy;
    if ((type == L"Zedra" && state.pLanguage) || termSortBy) {
        out += std::string("<td valign=top align=left style=\"") + cellStyle + ";font-size:1em\">";
        if (termSortBy) {
            out += "<span class=\"dash_sortby_info\">" + SortByText(h.pSortBy) + "</span>";
        } else {
            out += state.bTwoSectionView ? "<span style=\"font-size:0.7em;font-weight:bold\">"
                                         : "<span style=\"font-size:0.9em;font-weight:bold\">";
            out += Esc(state.pLanguage->GetAttributeSByID(ATTRID_SECTION_NAME)) + "</span>";
        }
        out += "</td>\r\n";
    }
    // The three types tested here are those that zIsUnitDocument accepts.
    if (type == L"XML" || type == L"TMX" || type == L"XLIFF") {
        out += std::string("<td valign=top align=center style=\"font-weight:bold;") + cellStyle + "\">";
        out += type == L"XML" ? "XML mode" : type == L"TMX" ? "TMX Mode" : "XLIFF Mode";
        out += " [beta]</td>";
    }
    if (state.quickLinks.aLabels.empty()) {
        out += emptyCell;
    } else {
        out += std::string("<td valign=top align=center style=\"") + cellStyle + "\">";
        zAppendAlphabetQuicklinksHTML(out, state.quickLinks, state.nViewWidth, state.bTwoSectionView);
        out += "</td>\r\n";
    }
    // With no set or just one there is nothing to choose, so neither names nor the column switch
    // are written.
    const unsigned numSets = state.pDoc ? state.pDoc->GetNumStyleSets() : 0;
    if (numSets <= 1) {
        out += emptyCell;
    } else {
        out += "<td class=\"pseudo_toolbar\" valign=top align=right style=\"color:black;font-size:0.9em;border-bottom:1px "
               "solid #D0D0D0\"><div class=\"pseudo_toolbar\" style=\"width:auto\">";
        const zcStyles* current = state.pDoc->GetCurrentStyles();
        // More than four names would take too much room, so the current name alone is shown, as a
        // link to the next set. Up to four sets are each listed by name.
        if (numSets > 4) {
            out += MenuLink(links, h.menu.nNextStyleSet, Esc(current ? current->GetName() : nullptr),
                            " title=\"Select next styleset\"");
        } else {
            for (unsigned i = 0; i < numSets; ++i) {
                const zcStyles* set = state.pDoc->GetStyleSet(i);
                out += "<span style=\"display:inline-block;padding-left:0.2em;padding-right:0.2em\"> ";
                // The current set is found by comparing pointers and is written as plain text; the
                // others are links carrying their index, so the third set sends 2.
                if (set == current)
                    out += "<span style=\"text-shadow:1px 1px black\">" + Esc(set ? set->GetName() : nullptr) + "</span>";
                else
                    out += "<a title=\"Select style-set to preview\" href=\"zedra://DOC_CMD/6," + std::to_string(i) + "?zt=" + links.GetToken() + "\">" +
                           Esc(set ? set->GetName() : nullptr) + "</a>";
                out += " </span>";
            }
        }
        // The column switch is offered in the single-section view only; its class shows whether
        // the column view is on.
        if (!state.bTwoSectionView) {
            out += std::string("<a class=\"") +
                   (state.options.bMultipleStyleSetsColumnView ? "ctl_selected" : "ctl_notselected") +
                   "\" title=\"Multiple style sets in columns\" href=\"" +
                   links.MakeLink("preview_area", "toggle_multiple_style_sets_columns_view") +
                   "\"><img class=\"ctl\" align=top src=\"" + ImageURL(state.sDataFolder, L"Images/Columns.png") +
                   "\" border=0 width=16 height=16></a>";
        }
        out += "</div></td>";
    }
    if (h.bTermbase)
        out += std::string("<td class=\"ColumnsMode\" style=\"width:16px;padding:0;background-color:") +
               (h.bColumnsMode ? "yellow" : "#e2e0d3") + "\"><a title=\"Terminology columns mode\" href=\"" +
               links.MakeLink("layout", "toggle_columns_mode") + "\"><img src=\"" +
               ImageURL(state.sDataFolder, L"Images/Columns.png") + "\" border=0 width=16 height=16></a></td>";
    out += "</tr>";
    // The toolbar is markup already and goes in unescaped, in a row of its own below the header
    // cells.
    if (!state.sCustomToolbarHTML.empty())
        out += std::string("<tr><td style=\"background-color:#e2e0d3;\"></td><td valign=top align=left style=\"") +
               cellStyle + "\">" + state.sCustomToolbarHTML +
               "</td><td style=\"background-color:#e2e0d3;\"></td><td style=\"background-color:#e2e0d3;\"></td></tr>";
    out += "</table>";
    AppendDashboard(out, state, links);
}

// Goes through all the entries for the latest change, so the time it takes grows with the section.
// A null or empty section, or one without a valid timestamp, gives "-". The casts are needed to
// call the getters on a const section.
std::wstring zSectionLastModifiedText(const zcLanguage* section)
{
    zcDateTime newest;
    const int count = section ? const_cast<zcLanguage*>(section)->GetNumEntries() : 0;
    for (int i = 0; i < count; ++i) {
        const zcDateTime when = zGetChangedTimestamp(const_cast<zcLanguage*>(section)->GetEntry(i));
        // The first valid time is taken as it is, since the starting value is not valid; later
        // ones must be newer to replace it.
        if (when.IsValid() && (!newest.IsValid() || when > newest))
            newest = when;
    }
    return newest.IsValid() ? newest.FormatISODate() + L" " + newest.FormatISOTime() : std::wstring(L"-");
}

// Shown when no entry is selected, or for the statistics. Parts that need a language section or a
// document are left out when these are missing, so both may be null.
void zAppendDocumentInfo(std::string& out, const zsPreviewPageState& state, zcPageCallLinks& links)
{
    out += "<div class=\"DocumentInfo\" style=\"margin:0.2em;padding:0.2em;border:1px dotted #808080;\">";
    zcLanguage* language = LanguageOf(state);
    zcDocument* doc = state.pDoc;
    // With exactly two sections the direction is shown from the current one to the other: if the
    // second section is current, it is written first. Other numbers of sections give just the
    // current name.
    if (language && doc && doc->GetNumSections() == 2) {
        zcLanguage* first = doc->GetSection(0);
        zcLanguage* other = first == language ? doc->GetSection(1) : first;
        out += "<b>" + Esc(language->GetName()) + "</b> -&gt; <b>" + Esc(other ? other->GetName() : nullptr) + "</b><br>";
    } else if (language) {
        out += "<b>" + Esc(language->GetName()) + "</b><br>";
    }
    out += "<div style=\"font-size:0.8em;\">";
    if (language)
        out += "<span style=\"font-size:1em\"><b>" + Esc(zTranslate("PREVIEW_RECORDS")) + ":</b> " +
               std::to_string(language->GetNumEntries()) + "</span><br>";
    out += "<span class=\"LastModified\">" + Esc(zTranslate("PREVIEW_DATABASELASTMODIFIED")) + ": " +
           Esc(zSectionLastModifiedText(language)) + "</span><br>";
    // The password is taken out before the text is put together, so that it can't reach the page.
    // Anything added here that shows the data source must use this stripped copy.
    const std::wstring source = zStripDatasourcePassword(state.sDataSourceName);
    out += Esc(zTranslate("PREVIEW_DATASOURCE")) + ": \"" + (source.empty() ? std::string("-") : Esc(source)) +
           "\"<br>";
    out += "DocType=" + Esc(doc ? doc->GetDocumentType() : std::wstring()) + " ";
    // Reads from the section itself and not from the language pointer above, so the language code
    // also appears for sections of other kinds.
    if (const zcElement* element = state.pLanguage ? state.pLanguage->GetElement() : nullptr)
        if (const zcAttribute* lang = element->FindAttributeByName(L"xml:lang"))
            out += "lang=\"" + Esc(state.pLanguage->GetAttributeDisplayAsString(lang, L",")) + "\" ";
    if (g_bShowDebugInfo) {
        const zcNode* root = doc ? doc->GetDocumentRoot() : nullptr;
        out += "(rootnode id=" + std::to_string(root ? root->GetID() : 0);
        if (language)
            for (int i = 0; i < doc->GetNumSections(); ++i)
                if (const zcLanguage* s = doc->GetSection(static_cast<unsigned>(i)))
                    out += ",section id=" + std::to_string(s->GetID());
        out += ")<br>";
        out += std::string("RepairDupIDsOnSave:") + (g_bRepairDupIDsOnSave ? "ON" : "OFF") + "<br>";
        out += std::string("AllowAddChildWithNoChildRelation:") +
               (zsSuperuserSettings::bAllowAddChildWithNoChildRelation ? "ON" : "OFF") + "<br>";
        out += "LuaStackSize:" + std::to_string(zcLua::GetStackSize()) + "<br />";
    }
    // This version keeps no in-memory search indexes: the switch stays off.
    out += "Search index:";
    out += g_bUseSearchIndex ? "On" : "Off";
    if (language) {
        // Without a sort method the line says "(disabled)".
        const zcSortMethod* sort = language->GetSectionSortMethod();
        out += "<br>" + MenuLink(links, state.header.menu.nSorting, "Entry auto-sort method") + ":" +
               (sort ? Esc(sort->GetName()) : std::string("(disabled)"));
    }
    if (doc && doc->GetProperties()) {
        // Both switches are read with a default of false, so a document that doesn't set them
        // shows N.
        const zcProperties* props = doc->GetProperties();
        // Two items the pane may wrap between.
        out += std::string("<br><span class=\"RefSwitches\">AllowRefsToAllNodeTypes:") +
               (props->GetBool(L"References", L"AllowRefsToAllNodeTypes", false) ? "Y" : "N") +
               ",</span> <span class=\"RefSwitches\">AllowRefsToAllSections:" +
               (props->GetBool(L"References", L"AllowRefsToAllSections", false) ? "Y" : "N") + "</span>";
    }
    out += "</div>";
    out += "<div class=\"zCmdBar DocumentInfoCommands\" style=\"font-size:0.9em;font-family:arial\"><a class=\"zCmd\" href=\"" +
           links.MakeLink("preview_area", "print") + "\">" + Esc(zTranslate("PREVIEW_PRINT")) + "</a>";
    // A reader gets the print command alone, and so does a section that is not a language section.
    if (!state.header.bReader && language)
        out += " <a class=\"zCmd\" href=\"" + links.MakeLink("preview_area", "ToggleDuplicateFinder") +
               "\">Terminology&nbsp;Duplicate&nbsp;Finder</a> " +
               MenuLink(links, state.header.menu.nErrorCheck, "Error Checks", " class=\"zCmd\"");
    out += "</div>";
    out += "</div>";
}

// Puts the whole page together and returns it. Document, section, selected entry and snapshots may
// be missing, but the ID maker and the links must be set, as they are used at once. The statistics
// flag puts the information page in place of the entries.
std::string zCreatePreviewHtml(const zsPreviewPageState& state, zsPreviewPageTools& tools, bool statistics)
{
    zcDebugInfo scope("CSection::CreatePreviewHtml");
    // IDs and links start afresh before anything is written, because the header already makes
    // links and the rows draw IDs. Done later, the page would mix values of two pages.
    tools.pIDs->NewPage();
    tools.pLinks->NewPage();
    // Started ahead of the header, so the time budget covers the page as a whole and not just its
    // rows.
    zcStopWatch watch;
    std::string page;
    page.reserve(65536);
    std::vector<std::string> head;
    zAddStyleSheetToHead(state.sDataFolder + L"/Preview/Preview.css", head);
    zAddStyleSheetToHead(state.sDataFolder + L"/Preview/snapshots.css", head);
    // A unit document's selected unit has a row but no entry.
    const bool unit = !statistics && !state.pSelectedEntry && state.pCurrentRow && zIsUnitDocument(state.pDoc);
    // Statistics win over a selected entry. Without them, a selected entry gives the entry table,
    // a selected unit its row, and neither gives the information page. Behind these two tests the
    // last branch can rely on an entry being selected.
    const bool info = statistics || (!state.pSelectedEntry && !unit);
    if (info)
        head.push_back("<link href=\"" + zToUTF8(zPathToFileURL(state.sDataFolder + L"/Preview/stats.css")) +
                       "\" rel=\"stylesheet\" type=\"text/css\" >");
    // The head is written out here, so style sheets must be in the list by now; one added further
    // down would not reach the page.
    zGenerateHTMLHeader(page, nullptr, false,
                        "style=\"font-family:Arial;margin:0.1em;padding:0.1em;font-size:1em\"", nullptr, nullptr,
                        nullptr, &head);
    zAppendPreviewHeader(page, state, *tools.pLinks);
    // The style attribute is left open on purpose of sharing: each notice below adds its own
    // border and then closes the attribute and the tag.
    const char* alarm = "<p align=center style=\"font-size:1.2em;font-weight:bold;box-shadow:0.2em 0.2em 0.4em #808080;"
                        "background-color:#ad8d6b;color:white;padding:3px;";
    if (state.pDoc && state.bNetworkSource && state.bDatabaseLockSet)
        page += std::string(alarm) + "border:3px solid red\">[Database lock is set]</p>";
    if (state.bNoUpdateTimestamps)
        page += std::string(alarm) + "border:1px solid red\">[SUPERUSER NO-UPDATE-TIMESTAMPS IS ON!]</p>";
    if (state.bEditEventsSuspended)
        page += std::string(alarm) + "border:1px solid red\">[SUPERUSER Edit Events Suspended]</p>";
    if (state.pDoc) {
        // Both paths are brought to backslashes, and rfind with position 0 then tests for a
        // prefix: the folder D:/Backup matches D:\Backup\a. An empty folder is ruled out first,
        // because an empty prefix matches any path.
        if (!state.options.sBackupFolder.empty() && !state.sDataSourceName.empty() &&
            Backslashed(state.sDataSourceName).rfind(Backslashed(state.options.sBackupFolder), 0) == 0)
            page += std::string(kNotice) +
                    Esc(L"Warning: You are working 'in' your configured backups folder. If this is intentional, you can "
                        L"ignore this message. (This message is just to help prevent work mistakenly being done in a "
                        L"backup file, in case this is not the intention.)") +
                    "</p>";
        // Without a style set the rows are still drawn, but without its colours and mask, hence
        // the advice to create one.
        if (state.pDoc->GetNumStyleSets() == 0)
            page += std::string(kNotice) +
                    Esc(L"Warning: Your document has no 'style set' defined, it may not display correctly here. It is "
                        L"recommended you create a style set (select the 'Format/Styles' menu option, click 'Edit sets "
                        L"of styles', and create a new set of styles).") +
                    "</p>";
    }
    if (unit) {
        page += "<p><table class=\"EntryTable\" width=\"100%\" border=0 cellspacing=0 cellpadding=2>";
        zOutputEntry2(page, state, state.pCurrentRow);
        page += "</table>";
    } else if (info) {
        zAppendDocumentInfo(page, state, *tools.pLinks);
        // The handler writes its own part and is given the token, so that links it makes can carry
        // the same one as the rest of the page.
        if (state.fnStatistics)
            state.fnStatistics(page, statistics, tools.pLinks->GetToken());
    } else {
        AppendEntryTable(page, state, tools, watch);
    }
    page += "</body></html>";
    return page;
}

// A null document gives false, so callers needn't test first.
bool zIsUnitDocument(const zcDocument* doc)
{
    return doc && (doc->DocumentTypeIs(L"XML") || doc->DocumentTypeIs(L"TMX") || doc->DocumentTypeIs(L"XLIFF"));
}

// Writes a unit's row with two empty margin cells and the content, matching the three columns of
// an entry row. It makes no IDs or widgets.
void zOutputEntry2(std::string& out, const zsPreviewPageState& state, zcSortedEntry* row)
{
    // The cast gives null for a null row and for a row of another class; both then end in the
    // early return, as does a row without a node, and nothing is written.
    auto* unit = dynamic_cast<zcExperimentalRow*>(row);
    zcNode* node = unit ? unit->GetUnitNode() : nullptr;
    if (!node)
        return;
    out += "<tr><td width=8>&nbsp;</td><td>&nbsp;</td>";
    const zcStyles* styles = state.pDoc ? state.pDoc->GetCurrentStyles() : nullptr;
    if (styles)
        out += "<td style=\"color:#" + zGetColourF(styles) + ";background-color:#" + zGetColourB(styles) + ";\">";
    else
        out += "<td>";
    zNode2HTML(out, node, state.format, styles);
    out += "</td></tr>\r\n";
}

// Writes the findings as one table row with a bulleted line for each, and nothing for an empty
// list. The order is that of the vector, so callers decide it by the order in which they add.
void zAppendErrorBoxRow(std::string& out, const zsPreviewPageState& state, zcPageCallLinks& links,
                        const std::vector<zcError>& errors)
{
    if (errors.empty())
        return;
    // The two empty cells stand for the status columns. They go before the box, or behind it for
    // right-to-left, so the box lies in the entry column.
    const char* margin = "<td width=8>&nbsp;</td><td width=8>&nbsp;</td>";
    out += "<tr>";
    if (!state.bRTL)
        out += margin;
    out += "<td style=\"margin:0;padding:0\">";
    out += "<div style=\"margin:2px 4px 4px 4px;padding:2px;border:1px solid #C04040;font-size:0.9em;color:#B01010;"
           "background-color:#FCFCFC;\">";
    // Two calls in one link: the first switches the user setting, the second redraws the page,
    // without which the box would stay in view.
    const std::string hide = links.MakeLink({{"controller", "ToggleUserSetting", {"/Preview", "RealTimeErrorChecks"}},
                                             {"section", "RefreshPreview", {}}});
    out += "<a href=\"" + hide +
           "\" title=\"Click here to hide real-time error checks (you can use the Options/Preferences dialog to "
           "re-enable this)\">Hide real-time error checks</a><br>";
    out += "<font color=\"#B01010\">";
    bool first = true;
    for (const zcError& e : errors) {
        if (!first)
            out += "<br>";
        first = false;
        out += "&nbsp;&bull; ";
        const char* colour = " style=\"color:#B01010\"";
        // A finding with a node becomes a link and one without stays plain text, as do the lines
        // about stopped checks.
        if (e.pNode) {
            if (e.pAttribute) {
                // An attribute link names entry, node and attribute: entry 12, node 40 and
                // attribute 3 give "12.40,3". If no entry is found for the node, 0 is written in
                // its place.
                zcEntry* entry = zGetNodeEntry(e.pNode, true);
                out += "<a href=\"zedra://ATTR/" + std::to_string(entry ? entry->GetID() : 0) + "." +
                       std::to_string(e.pNode->GetID()) + "," + std::to_string(e.pAttribute->GetID()) + "/\"" + colour + ">";
            } else {
                out += "<a href=\"zedra://ELEMENT:" + std::to_string(e.pNode->GetID()) + "/\"" + colour + ">";
            }
        }
        out += zToUTF8(zEscapeHTMLChars(e.sText));
        // Repeats the condition that opened the link, so the closing tag appears exactly when
        // there is something to close.
        if (e.pNode)
            out += "</a>";
        out += "&nbsp;";
    }
    out += "</font></div></td>";
    if (state.bRTL)
        out += margin;
    out += "</tr>";
}
