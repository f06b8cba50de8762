// The section preview page built from the sample dictionary: rows, inert entry text, the
// document information page, widgets and ids, column views, snapshot toolbars, and the
// duplicate-ID check.
#include "editor/preview/analyzerview.h"
#include "editor/preview/dupidcheck.h"
#include "quendle/filter/parserfilter.h"
#include "editor/preview/pageids.h"
#include "editor/preview/previewpage.h"
#include "editor/preview/toolbarsanitiser.h"

#include "Shared/htmlview/widgets.h"
#include "quendle/text/hex.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/base/globals.h"
#include "quendle/lua/luastate.h"
#include "quendle/filter/snapshots.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "quendle/model/style.h"
#include "quendle/model/structurebuild.h"
#include "quendle/filter/entryrows.h"
#include "tests/quendle/export/export_fixture.h"
#include "tests/Shared/editing/lockprobe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace
{

/// A command link carrying `text` (as the program's hex command links do).
std::string HexLink(const std::wstring& text)
{
    // The payload is turned into UTF-8 before the hex coding, so the digits stand for bytes and
    // not for wide characters.
    const std::string utf8 = zToUTF8(text);
    return "zedra://COMMANDS_HEX/" + zBinToHexU(utf8.data(), utf8.size());
}
size_t Count(const std::string& text, const std::string& what)
{
    // Counts occurrences by stepping one character past each hit. The tests include the closing
    // quote in what they search for, as in class="Entry", so that class="EntryStatus" and
    // class="EntryTable" are not counted along.
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// Stands in for the preview window: the page builder and the widgets ask it for an entry's
// content, its status icons and the duplicate-ID check. The counters let a test see how often it
// was asked.
class RowHost : public IPreviewRowHost
{
public:
    std::string GetEntryContentHTML(zcEntry* entry, const zcStyles* styles) override
    {
        ++nContent;
        return zGenerateEntryContentHTML(entry, zsFormatSettings(), styles, true);
    }
    std::string GetEntryStatusIconsHTML(zcNode* entry, bool) override
    {
        // The flag the page passes is ignored and "/data" is used as image folder, so marks come
        // out as text instead of images.
        return zGetEntryStatusIconsHTML(entry, false, L"/data");
    }
    void CheckEntryDuplicateIDs(zcEntry* entry, const char* context) override
    {
        ++nDuplicateChecks;
        // Empty by default, so the check is counted but entry IDs stay as they are unless a test
        // supplies a function.
        if (fnCheck)
            fnCheck(entry, context);
    }
    int nDuplicateChecks = 0;
    std::function<void(zcEntry*, const char*)> fnCheck;
    int nContent = 0;
};

// Carries all that a page is built from. Tests set state, call Build and search the returned HTML;
// widgets, entryWidgets and scripts then serve to redraw parts of that page. State keeps its
// values between builds within one test.
class PreviewPageTest : public ExportSampleTest
{
protected:
    zsPreviewPageState state;
    zcPreviewElementIDs ids;
    zcPageCallLinks links;
    CHTMLWidgetManager widgets;
    // Maps an entry's ID to the widgets of its rows. The pointers are not owned; the widgets
    // belong to the manager, so both must be emptied together.
    std::map<unsigned, std::vector<zcWidget*>> entryWidgets;
    RowHost host;
    // Collects what the widgets would send to the page: one script per element content written.
    std::vector<std::string> scripts;

    void SetUp() override
    {
        ExportSampleTest::SetUp();
        // The registry is global and outlives the fixture, so the exporter is registered by the
        // first test that needs it and found by those after it.
        if (!g_FormattedExporterRegistry.IsValidExporterID(0))
            g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted; });
        widgets.Init([this](const std::string& s) { scripts.push_back(s); });
        state.pDoc = doc.get();
        state.pLanguage = Dict()->GetLanguage(0);
        state.sDataFolder = L"/data";
        // One rendering of the selected entry unless a check asks for every style set.
        state.options.bPreviewAllStyleSets = false;
    }

    // Without widgets the page is written as for a window that runs no scripts: no element ids
    // appear in the HTML. The second flag asks for the statistics page even when an entry is
    // selected.
    std::string Build(bool withWidgets = true, bool statistics = false)
    {
        zsPreviewPageTools tools;
        tools.pIDs = &ids;
        tools.pLinks = &links;
        tools.pHost = &host;
        if (withWidgets) {
            // Reset drops the previous page's widgets, so the map must be cleared in the same
            // step; otherwise it would keep pointers to widgets that are gone.
            widgets.Reset();
            entryWidgets.clear();
            tools.pWidgets = &widgets;
            tools.pEntryWidgets = &entryWidgets;
        }
        return zCreatePreviewHtml(state, tools, statistics);
    }

    void Select(const wchar_t* lemma, int following = 0)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        state.pSelectedEntry = FindEntry(lemma);
        ASSERT_NE(state.pSelectedEntry, nullptr);
        state.pSelectedNode = state.pSelectedEntry;
        auto* language = zGetNodeSection(state.pSelectedEntry);
        state.pLanguage = language;
        // The entries after the selected one are taken in list order and stop at the end of the
        // section, so there may be fewer than asked for. They are appended to aFollowing, which is
        // not cleared here: a second call with a count adds to the first.
        const int index = language->FindLemmaIndex(state.pSelectedEntry);
        for (int i = index + 1; i <= index + following && i < language->GetNumEntries(); ++i)
            state.aFollowing.push_back(language->GetEntry(i));
    }
};

TEST_F(PreviewPageTest, TheSelectedEntryAndTheFollowingOnesAreRows)
{
    Select(L"always", 3);
    // Reference rows also carry class="Entry" and would spoil the count, so they are switched off
    // here and in other tests that count rows.
    state.options.bShowReferences = false;
    // Three entries follow but two are allowed, so the page has 1 + 2 = 3 rows. With three widgets
    // per row that makes 9 widgets and the ids el1 to el9.
    state.options.nMaxPreviewEntries = 2;
    const std::string page = Build();
    EXPECT_EQ(page.rfind("<!DOCTYPE", 0), 0u);
    EXPECT_NE(page.find("Preview.css"), std::string::npos);
    EXPECT_NE(page.find("snapshots.css"), std::string::npos);
    EXPECT_EQ(page.find("stats.css"), std::string::npos) << "an entry page has no statistics sheet";
    EXPECT_NE(page.find("<b><font size=\"+2\">always</font></b>"), std::string::npos) << "the headword title";
    EXPECT_EQ(Count(page, "class=\"Entry\""), 3u) << "the selected entry and two of the three following";
    EXPECT_NE(page.find("torqua"), std::string::npos);
    EXPECT_NE(page.find(zToUTF8(zEscapeHTMLChars(state.aFollowing[1]->GetLemmaSignL()))), std::string::npos);
    // Both closing tags are 7 characters long, hence 14; nothing may be written after them.
    EXPECT_EQ(page.substr(page.size() - 14), "</body></html>");
    // Three widgets and three ids per row, each registered under its entry.
    EXPECT_EQ(widgets.GetNumWidgets(), 9u);
    EXPECT_EQ(entryWidgets[state.pSelectedEntry->GetID()].size(), 3u);
    for (const char* id : {"id=\"el1\"", "id=\"el2\"", "id=\"el3\"", "id=\"el9\""})
        EXPECT_NE(page.find(id), std::string::npos) << id;

    state.options.bPreviewSelectedOnly = true;
    EXPECT_EQ(Count(Build(), "class=\"Entry\""), 1u);
}

TEST_F(PreviewPageTest, EntryTextThatLooksLikeMarkupStaysText)
{
    Select(L"always");
    // A forged command link, a script and an event attribute typed into the entry's headword.
    const std::string forged = HexLink(L",1,PostUICommand,26031");
    const std::wstring text = zFromUTF8("<a href=\"" + forged + "\">click</a><script>document.title='owned'</script>"
                                        "<b onclick=\"alert(1)\">x</b>");
    state.pSelectedEntry->SetAttributeSByID(1, text.c_str());
    const std::string page = Build();
    EXPECT_EQ(page.find("<script>document.title"), std::string::npos);
    EXPECT_EQ(page.find("onclick=\"alert"), std::string::npos);
    EXPECT_EQ(page.find("href=\"" + forged), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;"), std::string::npos) << "shown as text";
    EXPECT_NE(page.find("onclick=&quot;alert(1)&quot;"), std::string::npos);
    // Every command link of the page is one the page wrote; the forged one is refused.
    std::regex href("href=\"(zedra://COMMANDS_HEX/[0-9A-F]+)\"");
    size_t own = 0;
    for (std::sregex_iterator it(page.begin(), page.end(), href), end; it != end; ++it, ++own) {
        std::vector<zsPageCallLink> calls;
        EXPECT_EQ(links.Check(zFromUTF8((*it)[1].str()), calls), zCALLLINK_OK);
    }
    // Guards the loop above: if the expression matched nothing, its checks would pass without
    // having looked at a link.
    EXPECT_GT(own, 0u);
    std::vector<zsPageCallLink> calls;
    EXPECT_EQ(links.Check(zFromUTF8(forged), calls), zCALLLINK_BAD_TOKEN);
}

// While marks lie over the texts (Find's, a highlight mode's) the entry is drawn without
// transforms and with its tildes as written, so that a mark found after a "~" covers the
// characters it was found at.
TEST_F(PreviewPageTest, WhileMarksShowTildesStayAsWrittenAndNothingIsTransformed)
{
    zsFormatSettings format;
    format.bExpandTildes = true;
    format.bNoTransforms = false;
    // Marking switches both settings at once: tildes stop expanding and transforms are turned off.
    // Either one could change the text's length and shift the positions of the marks.
    for (const bool marking : {false, true}) {
        const zsFormatSettings used = zFormatForMarks(format, marking);
        EXPECT_EQ(used.bExpandTildes, !marking);
        EXPECT_EQ(used.bNoTransforms, marking);
    }
    Select(L"always");
    zcEntry* entry = state.pSelectedEntry;
    std::vector<zcNode*> texts;
    // A std::function because the lambda calls itself, which it does through the captured
    // reference.
    std::function<void(zcNode*)> walk = [&](zcNode* n) {
        if (n->IsClass(NODE_TEXTNODE))
            texts.push_back(n);
        for (zcNode* c : n->GetChildren())
            walk(c);
    };
    walk(entry);
    ASSERT_FALSE(texts.empty());
    auto* text = static_cast<zcText*>(texts.front());
    text->SetText(std::wstring(L"say ~ zqmark"));
    const std::string lemma = zToUTF8(entry->GetLemmaSignL());
    const std::string expanded = zGenerateEntryContentHTML(entry, format, nullptr, true);
    EXPECT_NE(expanded.find("say " + lemma + " zqmark"), std::string::npos) << "tildes expand without marks";
    // In "say ~ zqmark" the tilde is character 4 and the word starts at 6, so start 6 and length 6
    // cover "zqmark". If the tilde were replaced by a headword first, the same numbers would fall
    // on other characters.
    std::vector<zsHighlight> marks{zsHighlight(text, nullptr, 6, 6)};
    marks[0].style.SetColourB(L"FFE040");
    const std::string marked = zGenerateEntryContentHTML(entry, zFormatForMarks(format, true), nullptr, true, false, &marks);
    EXPECT_EQ(marked.find("say " + lemma), std::string::npos);
    const size_t tilde = marked.find("say ~ ");
    ASSERT_NE(tilde, std::string::npos) << marked;
    // The mark covers the word after the tilde, not characters of an expanded headword.
    const size_t word = marked.find("zqmark", tilde);
    ASSERT_NE(word, std::string::npos);
    // Looks backwards from the word: the colour must have been written before it for the mark to
    // lie over it.
    EXPECT_NE(marked.rfind("FFE040", word), std::string::npos) << marked.substr(tilde, 400);
}

TEST_F(PreviewPageTest, WithoutASelectedEntryTheDocumentInformationIsShown)
{
    const std::string page = Build();
    EXPECT_NE(page.find("stats.css"), std::string::npos);
    EXPECT_NE(page.find("class=\"DocumentInfo\""), std::string::npos);
    EXPECT_EQ(page.find("class=\"Entry\""), std::string::npos);
    EXPECT_NE(page.find("DocType=Zedra"), std::string::npos);
    // Includes the markup on both sides of the number, so that a longer number containing the same
    // digits is not taken for the record count.
    const std::string records = ":</b> " + std::to_string(Dict()->GetLanguage(0)->GetNumEntries()) + "</span>";
    EXPECT_NE(page.find(records), std::string::npos);
    EXPECT_NE(page.find(" -&gt; <b>"), std::string::npos) << "two sections: the language pair";
    // Statistics asked for while an entry is selected: the same page, no entry table.
    Select(L"always");
    const std::string stats = Build(true, true);
    EXPECT_NE(stats.find("class=\"DocumentInfo\""), std::string::npos);
    EXPECT_EQ(stats.find("class=\"Entry\""), std::string::npos);
}

// With debug information on the document information carries the node IDs of the root and of
// every section and the administration switches; off, none of it.
TEST_F(PreviewPageTest, DebugInformationShowsInTheDocumentInformation)
{
    const bool before = g_bShowDebugInfo;
    // Set explicitly for both builds, so the result does not depend on what an earlier test left.
    // The old value is restored before the first ASSERT can leave the test.
    g_bShowDebugInfo = false;
    const std::string off = Build();
    g_bShowDebugInfo = true;
    const std::string on = Build();
    g_bShowDebugInfo = before;
    zcDocument* doc = state.pDoc;
    ASSERT_NE(doc, nullptr);
    // Builds the expected line from the document: the root's ID, or 0 without a root, then one
    // ",section id=" part per section in order.
    std::string ids = "(rootnode id=" + std::to_string(doc->GetDocumentRoot() ? doc->GetDocumentRoot()->GetID() : 0);
    for (int i = 0; i < doc->GetNumSections(); ++i)
        ids += ",section id=" + std::to_string(doc->GetSection(static_cast<unsigned>(i))->GetID());
    ids += ")<br>";
    for (const char* line : {ids.c_str(), "RepairDupIDsOnSave:", "AllowAddChildWithNoChildRelation:", "LuaStackSize:"}) {
        EXPECT_NE(on.find(line), std::string::npos) << line;
        EXPECT_EQ(off.find(line), std::string::npos) << line;
    }
}

TEST_F(PreviewPageTest, AChangedEntryIsRedrawnInPlaceByItsWidgets)
{
    Select(L"always");
    Build();
    const moID id = state.pSelectedEntry->GetID();
    ASSERT_EQ(entryWidgets[id].size(), 3u);
    state.pSelectedEntry->SetAttributeSByID(1, L"alwayz");
    // Clearing the flags first makes "changed" the single edit state. A flag for a new entry would
    // win and show another title than "Unsaved changes".
    state.pSelectedEntry->SetEditFlags(0);
    state.pSelectedEntry->SetChanged(true, false);
    for (zcWidget* w : entryWidgets[id])
        w->MarkForRedraw();
    // TreeRedraw returns how many widgets it redrew: the row's three. Each sends one script, so
    // the page itself is not built again.
    EXPECT_EQ(widgets.GetRootWidget().TreeRedraw(), 3u);
    ASSERT_EQ(scripts.size(), 3u) << "entry content, edit status and status icons";
    // The scripts are searched without regard to their order, so the test does not tie the widgets
    // to a fixed sequence.
    bool content = false, status = false;
    for (const auto& s : scripts) {
        content = content || s.find("alwayz") != std::string::npos;
        status = status || s.find("Unsaved changes") != std::string::npos;
    }
    EXPECT_TRUE(content);
    EXPECT_TRUE(status);
}

TEST_F(PreviewPageTest, WithoutScriptsNoWidgetsAreMadeButIdsAreTaken)
{
    Select(L"always", 1);
    state.options.bShowReferences = false;
    const std::string page = Build(false);
    EXPECT_EQ(page.find("id=\"el"), std::string::npos);
    // Two rows take three ids each although none is written. The numbering therefore does not
    // depend on whether scripts are available.
    EXPECT_EQ(ids.GetNumMade(), 6u);
}

TEST_F(PreviewPageTest, EditStatusMarkers)
{
    zcEntry* entry = FindEntry(L"always");
    ASSERT_NE(entry, nullptr);
    // Starts from an entry without edit flags, then adds them step by step: no marker, the changed
    // marker, and the new-entry marker, which replaces the changed one.
    entry->SetEditFlags(0);
    EXPECT_EQ(zGenerateEntryEditStatusHTML(entry), "");
    entry->SetChanged(true, false);
    EXPECT_NE(zGenerateEntryEditStatusHTML(entry).find("title=\"Unsaved changes\">*</a>"), std::string::npos);
    entry->SetNew(true, false);
    EXPECT_NE(zGenerateEntryEditStatusHTML(entry).find("title=\"New entry (unsaved)\">!\xF0\x9F\x86\x95</a>"),
              std::string::npos)
        << "new wins over changed";
    EXPECT_EQ(zGenerateEntryEditStatusHTML(nullptr), "");
}

TEST_F(PreviewPageTest, RightToLeftRowsPutTheEntryFirstWithoutStyleColours)
{
    Select(L"always");
    state.bRTL = true;
    const std::string page = Build();
    // The order in the HTML decides the order of the cells, so comparing the positions shows that
    // the entry cell comes before the status cell. The exact cell tag below also proves that no
    // style attribute was written.
    const size_t entry = page.find("class=\"Entry\"");
    const size_t status = page.find("class=\"EntryStatus\"");
    ASSERT_NE(entry, std::string::npos);
    EXPECT_LT(entry, status);
    EXPECT_NE(page.find("<td dir=\"rtl\" class=\"Entry\">"), std::string::npos);
    EXPECT_NE(page.find("align=right class=\"EntryStatus\""), std::string::npos);
}

TEST_F(PreviewPageTest, TheColumnViewRendersEveryStyleSetWithoutSwitchingTheDocument)
{
    Select(L"always");
    zcStyles* other = doc->GetCurrentStyles()->Clone(L"Print");
    // Looked up in the clone and not in the current set, so the colour changed below exists in the
    // second style set alone. Finding it on the page proves that the column was drawn with its own
    // set.
    zcStyle* headword = other->FindAttributeStyle(state.pSelectedEntry->GetElement(),
                                                  state.pSelectedEntry->GetElement()->FindAttributeByID(1));
    ASSERT_NE(headword, nullptr);
    headword->sColourF = L"AA0000";
    doc->AddStyleSet(other);
    state.options.bMultipleStyleSetsColumnView = true;
    // Rendering a further column must not leave another style set selected in the document, so the
    // current one is compared afterwards.
    const int before = doc->GetCurrentStyleSet();
    const std::string page = Build();
    EXPECT_EQ(doc->GetCurrentStyleSet(), before);
    EXPECT_NE(page.find("<td style=\"font-size:0.8em\">Print</td>"), std::string::npos);
    EXPECT_NE(page.find("color:#AA0000"), std::string::npos) << "the second column in its own style set";
    // The first column belongs to the row's three widgets and each further style set adds one:
    // with two sets the entry has 3 + 2 - 1 = 4.
    EXPECT_EQ(entryWidgets[state.pSelectedEntry->GetID()].size(), 3u + doc->GetNumStyleSets() - 1)
        << "one more entry widget per further column";
    EXPECT_NE(page.find("ctl_selected"), std::string::npos) << "the header's columns switch";
}

TEST_F(PreviewPageTest, AllStyleSetsShowTheSelectedEntryOnceInEach)
{
    Select(L"always");
    state.options.bShowReferences = false;
    state.options.bPreviewAllStyleSets = true;
    zcStyles* other = doc->GetCurrentStyles()->Clone(L"Print");
    doc->AddStyleSet(other);
    // Taken after the clone was added, so the expected number of renderings includes it.
    const unsigned sets = doc->GetNumStyleSets();
    const int before = doc->GetCurrentStyleSet();
    std::string page = Build();
    EXPECT_EQ(Count(page, "class=\"Entry\""), sets) << "one rendering per style set";
    EXPECT_NE(page.find("<b>Print:</b>"), std::string::npos);
    EXPECT_EQ(doc->GetCurrentStyleSet(), before) << "the document's current set is never switched";
    state.options.bPreviewAllStyleSets = false;
    EXPECT_EQ(Count(Build(), "class=\"Entry\""), 1u);
    state.options.bPreviewAllStyleSets = true;
    // With both options on the column view wins, and the selected entry is back to a single entry
    // cell.
    state.options.bMultipleStyleSetsColumnView = true;
    EXPECT_EQ(Count(Build(), "class=\"Entry\""), 1u) << "the column view shows them side by side instead";
}

// An edit page: only the selected entry's own row (in the current style set) carries page IDs
// and editable values; its other renderings, the rows under it and the reference rows are written
// as on the normal page, every page ID appears once, and nothing is made bold by the page head.
TEST_F(PreviewPageTest, AnEditPageEditsOnlyTheSelectedEntrysOwnRow)
{
    // An entry that refers to another, with entries after it.
    zcEntry* from = nullptr;
    zcEntry* to = nullptr;
    zcLanguage* language = Dict()->GetLanguage(0);
    // Finds the first entry that refers to an entry other than itself; the loop condition stops
    // the search once from is set. Self-references are skipped because they give no reference row.
    for (int i = 0; i < language->GetNumEntries() && !from; ++i) {
        std::vector<zcEntry*> referred;
        zEntryFindReferred(language->GetEntry(i), referred);
        for (zcEntry* e : referred)
            if (e != language->GetEntry(i)) {
                from = language->GetEntry(i);
                to = e;
                break;
            }
    }
    ASSERT_TRUE(from && to);
    Select(from->GetLemmaSignL().c_str(), 3);
    doc->AddStyleSet(doc->GetCurrentStyles()->Clone(L"Print"));
    state.options.bPreviewAllStyleSets = true;
    // Edit mode applies to the whole page, so the checks below show that the page builder itself
    // limits it to one row.
    state.format.bEditMode = true;
    const std::string page = Build();
    ASSERT_GE(Count(page, "class=\"Entry\""), 2u + 3u + 1u) << "two renderings, three following, a reference";
    // A page ID is written as "e", the entry's ID, a hyphen and the node's ID. The entry's own
    // node has the entry's ID on both sides: entry 12 gives "e12-12".
    const std::string own = "e" + std::to_string(from->GetID()) + "-" + std::to_string(from->GetID());
    EXPECT_EQ(Count(page, "id=\"" + own + "\""), 1u) << "the selected entry is editable once";
    const std::set<std::wstring> ids = zCollectPageIDs(page);
    ASSERT_FALSE(ids.empty());
    for (const std::wstring& id : ids) {
        // An edit is mapped back to its node through the page ID, so a repeated ID would be
        // ambiguous.
        EXPECT_EQ(Count(page, "id=\"" + zToUTF8(id) + "\""), 1u) << zToUTF8(id) << " is unique";
        zsPageID parsed;
        EXPECT_TRUE(zParsePageID(id, parsed) && parsed.nEntry == from->GetID())
            << zToUTF8(id) << " belongs to the selected entry";
    }
    // Equal counts show that nothing outside the value elements can be edited.
    EXPECT_EQ(Count(page, "contenteditable"), Count(page, "class=\"zEditValue\""));
    for (zcEntry* e : {to, state.aFollowing[0]})
        EXPECT_EQ(page.find("id=\"e" + std::to_string(e->GetID()) + "-"), std::string::npos)
            << zToUTF8(e->GetLemmaSignL()) << " is not editable";
    EXPECT_EQ(page.find("zClickable editinpreviewelemmarker"), std::string::npos);
    EXPECT_EQ(page.find("class=\"zClickable"), std::string::npos) << "the page head's bold class is not used";
}

// Format > Preview selected subtree: the selected entry's branches off the path to the selected
// node are written collapsed; the path itself stays open.
TEST_F(PreviewPageTest, SelectedSubtreeCollapsesEverythingOffThePath)
{
    Select(L"always");
    state.options.bShowReferences = false;
    // Two child elements of the entry: the second is selected, the first must be collapsed.
    std::vector<zcNode*> elements;
    // Text nodes are left out: the test needs two child elements so that one can be on the path
    // and the other off it.
    for (zcNode* child : state.pSelectedEntry->GetChildren())
        if (child->IsElementNode())
            elements.push_back(child);
    ASSERT_GE(elements.size(), 2u);
    zcNode* selected = elements.back();
    const std::set<unsigned> collapsed = zCollectSubtreeCollapseNodes(state.pSelectedEntry, selected);
    EXPECT_TRUE(collapsed.count(elements.front()->GetID()));
    EXPECT_FALSE(collapsed.count(selected->GetID()));
    // With the entry itself selected there is no path to keep open, and a node outside the entry
    // has no path in it; in both cases nothing is collapsed.
    EXPECT_TRUE(zCollectSubtreeCollapseNodes(state.pSelectedEntry, state.pSelectedEntry).empty());
    EXPECT_TRUE(zCollectSubtreeCollapseNodes(state.pSelectedEntry, FindEntry(L"apple")).empty());

    state.pSelectedNode = selected;
    const std::string open = Build();
    state.options.bPreviewSelectedSubtree = true;
    const std::string subtree = Build();
    EXPECT_NE(open, subtree) << "the option changes the page";
    // The ellipses are counted on both pages instead of being looked for once, because the open
    // page may contain some already.
    EXPECT_GT(Count(subtree, "\xE2\x80\xA6"), Count(open, "\xE2\x80\xA6")) << "collapsed branches end in an ellipsis";
}

// A printed page leaves out the header with its toolbars and the snapshot tools: the page marks
// them and the shipped style sheet hides them in print.
TEST_F(PreviewPageTest, PrintLeavesOutTheToolbars)
{
    Select(L"always");
    std::string page = Build();
    EXPECT_NE(page.find("<table class=\"PreviewHeader\""), std::string::npos);
    // Reads the style sheet from the source tree, so the class names written by the page and those
    // hidden by the sheet are checked against each other.
    const std::string css = zTestReadFile(std::filesystem::path(ZD_SOURCE_DIR) / "data/Preview/Preview.css");
    const size_t print = css.find("@media print");
    ASSERT_NE(print, std::string::npos);
    // Cuts out the print block, up to the closing braces of its last rule and of the block itself.
    // Without the cut, a selector in the screen rules would satisfy the checks.
    const std::string rules = css.substr(print, css.find("}\n}", print) - print);
    for (const char* hidden : {"table.PreviewHeader", ".generic-toolbar", ".pseudo_toolbar", ".waypoint-toolbar"})
        EXPECT_NE(rules.find(hidden), std::string::npos) << hidden;
    EXPECT_NE(rules.find("display: none"), std::string::npos);
}

TEST_F(PreviewPageTest, TheDocumentsOwnToolbarRowIsInTheHeader)
{
    Select(L"always");
    EXPECT_EQ(Build().find("<tr><td style=\"background-color:#e2e0d3;\"></td>"), std::string::npos) << "none by default";
    // The HTML is cleaned before it is put into the state, as the page writes it as given. The
    // command link's address is dropped and the bare anchor remains.
    state.sCustomToolbarHTML = zSanitiseToolbarHTML(L"<b>Mine</b><a href=\"zedra://UI_CMD:26031\">x</a>");
    const std::string page = Build();
    const size_t row = page.find("<tr><td style=\"background-color:#e2e0d3;\"></td>");
    ASSERT_NE(row, std::string::npos);
    EXPECT_NE(page.find("<b>Mine</b><a>x</a></td>", row), std::string::npos);
    EXPECT_EQ(page.find("UI_CMD:26031"), std::string::npos);
}

TEST_F(PreviewPageTest, ATermbasesHeaderOffersTheColumnsModeLinkLitWhileColumnsModeIsOn)
{
    Select(L"always");
    const std::string cellStart = "<td class=\"ColumnsMode\"";
    EXPECT_EQ(Build().find(cellStart), std::string::npos) << "a dictionary has no columns mode";
    state.header.bTermbase = true;
    struct Case
    {
        bool columns;
        const char* cell;
    };
    for (const Case& c : {Case{false, "background-color:#e2e0d3\"><a"}, Case{true, "background-color:yellow\"><a"}}) {
        state.header.bColumnsMode = c.columns;
        const std::string page = Build();
        const size_t at = page.find(cellStart);
        ASSERT_NE(at, std::string::npos) << c.columns;
        // Compares the cell's content with the cell's own end, so a match further down the page
        // does not count. If the content is missing, find gives npos, which is larger than the
        // end, and the check fails as well.
        EXPECT_LT(page.find(c.cell, at), page.find("</td>", at)) << c.columns;
        // The link is a call link of this page: the section's dispatcher runs it, nothing else.
        const size_t href = page.find("href=\"", at) + 6;
        std::vector<zsPageCallLink> calls;
        EXPECT_EQ(links.Check(zFromUTF8(page.substr(href, page.find('"', href) - href)), calls), zCALLLINK_OK);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].sInterface + "/" + calls[0].sMethod, "layout/toggle_columns_mode");
    }
}

TEST_F(PreviewPageTest, SnapshotToolbarSettings)
{
    // The number picks the form of the toolbar: 0 writes the full set of 11 links with its title,
    // 3 a reduced one with 2 links, and 1 nothing at all.
    std::string full, reduced, none;
    zAppendSnapshotToolbar(full, links, 0, "Original");
    zAppendSnapshotToolbar(reduced, links, 3, "");
    zAppendSnapshotToolbar(none, links, 1, "Original");
    EXPECT_EQ(Count(full, "<a href="), 11u);
    EXPECT_NE(full.find("<b>Original:</b>"), std::string::npos);
    EXPECT_EQ(Count(reduced, "<a href="), 2u);
    EXPECT_LT(reduced.find(">All with diffs<"), reduced.find("Show Differences"));
    // The first bold text is the one of the differences link, so the empty title has left no empty
    // bold element in front of it.
    EXPECT_EQ(reduced.find("<b>"), reduced.find("<b>Show Differences"));
    EXPECT_TRUE(none.empty());
}

TEST_F(PreviewPageTest, TheOriginalIsShownUnderTheSelectedEntry)
{
    Select(L"always");
    zcSnapshots snapshots;
    // Snapshots are kept by entry ID, and the saved HTML is written unchanged into the box, its
    // markup intact.
    snapshots.CreateSnapshot(state.pSelectedEntry->GetID(), "<i>the saved one</i>");
    state.pSnapshots = &snapshots;
    const std::string page = Build();
    EXPECT_NE(page.find("<div class=\"waypoint-entry\" id=\"wp_entry-" + std::to_string(state.pSelectedEntry->GetID()) +
                        "\"><i>the saved one</i></div>"),
              std::string::npos);
    state.options.bShowOriginalSnapshot = false;
    EXPECT_EQ(Build().find("the saved one"), std::string::npos);
}

// The snapshot tools are shown only where there is a snapshot: none on a page without any, and
// none under an entry that has none.
TEST_F(PreviewPageTest, TheSnapshotBarOnlyWhereThereIsASnapshot)
{
    Select(L"always", 1);
    zcSnapshots snapshots;
    // An empty snapshot list is not the same as none: the pointer is set, yet no toolbar may
    // appear until the list holds something.
    state.pSnapshots = &snapshots;
    EXPECT_EQ(Build().find("waypoint-toolbar"), std::string::npos) << "no snapshot at all";
    // The snapshot belongs to the following entry, so the header gets its bar while the selected
    // entry has none: one toolbar. Once the selected entry has its own snapshot there are two.
    snapshots.CreateSnapshot(state.aFollowing[0]->GetID(), "<i>another one</i>");
    const std::string page = Build();
    EXPECT_EQ(Count(page, "waypoint-toolbar"), 1u) << "the header's bar, none under the selected entry";
    EXPECT_EQ(page.find("waypoint-main"), std::string::npos);
    snapshots.CreateSnapshot(state.pSelectedEntry->GetID(), "<i>the saved one</i>");
    EXPECT_EQ(Count(Build(), "waypoint-toolbar"), 2u);
}

TEST_F(PreviewPageTest, TheXMLViewShowsTheEntryColouredWithACloseLink)
{
    Select(L"always");
    state.options.bXMLView = true;
    const std::string page = Build();
    // The later search starts at the box, because the same colours could also occur in the entry's
    // rendering above it.
    const size_t box = page.find("XML: [ <a href=\"zedra://COMMANDS_HEX/");
    ASSERT_NE(box, std::string::npos);
    EXPECT_TRUE(links.IsAllowed("section", "TogglePreviewXML")) << "its close link is on the page's allow-list";
    EXPECT_NE(page.find("<span style=\"color:#218429\">&lt;<span style=\"color:#3152A5\">", box), std::string::npos)
        << "tags green, element names blue";
    // The XML view registers a widget of its own under the entry's ID, so marking the entry's
    // widgets redraws its XML too.
    EXPECT_EQ(entryWidgets[state.pSelectedEntry->GetID()].size(), 4u) << "the row's three widgets and the XML view's";
    state.options.bXMLView = false;
    EXPECT_EQ(Build().find("XML: ["), std::string::npos);
}

TEST_F(PreviewPageTest, TheXMLTreeViewBoxHoldsTheTreeAboveTheXMLView)
{
    Select(L"always");
    zcEntry* given = nullptr;
    // Records which entry it was given and appends to the page's text; assigning to html would
    // wipe what was written before the box.
    state.fnXMLTreeView = [&given](zcEntry* entry, std::string& html) {
        given = entry;
        html += "<p>tree-of-entry</p>";
    };
    EXPECT_EQ(Build().find("tree-of-entry"), std::string::npos) << "off: no box";
    state.options.bXMLTreeView = true;
    state.options.bXMLView = true;
    const std::string page = Build();
    EXPECT_EQ(given, state.pSelectedEntry);
    const size_t tree = page.find("Close XML-Tree View</a> ]<br>");
    ASSERT_NE(tree, std::string::npos);
    EXPECT_NE(page.find("<p>tree-of-entry</p>", tree), std::string::npos);
    EXPECT_LT(tree, page.find("Close XML View</a>")) << "the tree box comes before the XML box";
    EXPECT_TRUE(links.IsAllowed("section", "TogglePreviewXMLTree")) << "its close link is on the page's allow-list";
    // The option is still on, so this shows that both the option and a function are needed for the
    // box.
    state.fnXMLTreeView = nullptr;
    EXPECT_EQ(Build().find("Close XML-Tree View"), std::string::npos) << "nothing to show: no box";
}

TEST_F(PreviewPageTest, TheXMLViewOfAVeryLongEntryIsCut)
{
    Select(L"always");
    state.pSelectedEntry->SetAttributeSByID(1, std::wstring(600000, L'a').c_str());
    // The function appends: the 7 characters written here must survive and are counted apart from
    // the 523264 at which the view is cut. The headword of 600000 characters is long enough to
    // reach that limit.
    std::string xml = "before:";
    zGenerateEntryXMLView(xml, state.pSelectedEntry);
    EXPECT_EQ(xml.size(), 7u + 523264u) << "ASCII text: one byte per character";
    std::string none;
    zGenerateEntryXMLView(none, nullptr);
    EXPECT_TRUE(none.empty());
}

// What the formatted walk reports while writing the selected entry (here a style script that
// fails) shows in the entry's error box with the entry's own errors.
TEST_F(PreviewPageTest, TheWalksErrorsOfTheSelectedEntryShowInItsErrorBox)
{
    // The callback answers true so that the style's Lua script is run; without that there would be
    // no script error to show. It is taken away right after each build so that it does not reach
    // into other tests.
    zSetDocumentTrustCallback([](zcDocument*) { return true; });
    Select(L"always", 1);
    zcElement* entry = state.pSelectedEntry->GetElement();
    zcStyle* headword = doc->GetCurrentStyles()->FindAttributeStyle(
        entry, entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN));
    ASSERT_NE(headword, nullptr);
    // The script fails on purpose, so the error comes from drawing the entry and not from a check
    // of its content.
    headword->SetLuaModifier(L"error('no such colour')");
    state.options.bRealTimeErrorChecks = true;
    const std::string page = Build();
    zSetDocumentTrustCallback(nullptr);
    const size_t box = page.find("Hide real-time error checks</a>");
    ASSERT_NE(box, std::string::npos) << "the selected entry has an error box";
    // Searched from the error box onwards, so an error written anywhere above it would not pass.
    EXPECT_NE(page.find("[SmartStyle]", box), std::string::npos);
    state.options.bRealTimeErrorChecks = false;
    zSetDocumentTrustCallback([](zcDocument*) { return true; });
    const std::string hidden = Build();
    zSetDocumentTrustCallback(nullptr);
    EXPECT_EQ(hidden.find("[SmartStyle]"), std::string::npos) << "the box is off with real-time checks";
}

TEST_F(PreviewPageTest, TheRealtimeFilterChecksFindingsJoinTheErrorBoxOfTheSelectedEntry)
{
    Select(L"always", 1);
    std::vector<zcEntry*> asked;
    // Plays the filter check: it notes who was asked and adds one error that points at the entry,
    // from which the page is expected to make a link.
    state.fnAddRealtimeCheckErrors = [&](zcEntry* entry, std::vector<zcError>& errors) {
        asked.push_back(entry);
        zcError e;
        e.SetError(L"Filter auto-check condition match");
        e.SetNode(entry);
        errors.push_back(e);
    };
    state.options.bRealTimeErrorChecks = true;
    const std::string page = Build();
    const size_t box = page.find("Hide real-time error checks</a>");
    ASSERT_NE(box, std::string::npos) << "the selected entry has an error box";
    const size_t line = page.find("Filter auto-check condition match", box);
    ASSERT_NE(line, std::string::npos);
    EXPECT_NE(page.rfind("zedra://ELEMENT:" + std::to_string(state.pSelectedEntry->GetID()) + "/", line),
              std::string::npos) << "the line links to its node";
    // Asked once, for the selected entry only (not for the entries after it).
    EXPECT_EQ(asked, std::vector<zcEntry*>{state.pSelectedEntry});
    state.options.bRealTimeErrorChecks = false;
    EXPECT_EQ(Build().find("Filter auto-check condition match"), std::string::npos)
        << "hidden with the real-time error checks";
}

TEST_F(PreviewPageTest, NoticesForTheBackupsFolderAndMissingStyleSets)
{
    Select(L"always");
    state.sDataSourceName = L"D:/work/Backups/dict";
    // Written with backslashes while the source name has forward slashes: the comparison must
    // treat both separators alike and accept a source inside the folder.
    state.options.sBackupFolder = L"D:\\work\\Backups";
    EXPECT_NE(Build().find("your configured backups folder"), std::string::npos);
    state.options.sBackupFolder = L"D:\\other";
    EXPECT_EQ(Build().find("backups folder"), std::string::npos);
}

/// The references node of an entry (its direct child), or null.
zcReferences* ReferencesOf(zcEntry* entry)
{
    // The null test sits in the loop condition, so a null entry simply gives null. Only direct
    // children are looked at, not deeper nodes.
    for (int i = 0; entry && i < entry->GetNumChildren(); ++i)
        if (entry->GetChild(i)->IsKindOfClass(NODE_REFERENCES))
            return static_cast<zcReferences*>(entry->GetChild(i));
    return nullptr;
}

TEST_F(PreviewPageTest, ReferencesToAndFromTheSelectedEntryAreRowsBelowIt)
{
    // An entry of the sample that refers to another one.
    zcEntry* from = nullptr;
    zcEntry* to = nullptr;
    // Goes through all sections until an entry with a reference to some other entry is found; both
    // loops stop on the same condition.
    for (int s = 0; s < Dict()->GetNumLanguages() && !from; ++s) {
        zcLanguage* language = Dict()->GetLanguage(s);
        for (int i = 0; i < language->GetNumEntries() && !from; ++i) {
            std::vector<zcEntry*> referred;
            zEntryFindReferred(language->GetEntry(i), referred);
            for (zcEntry* e : referred)
                if (e != language->GetEntry(i)) {
                    from = language->GetEntry(i);
                    to = e;
                    break;
                }
        }
    }
    ASSERT_TRUE(from && to) << "the sample has cross-references";
    const std::string toLemma = zToUTF8(zEscapeHTMLChars(to->GetLemmaSignL()));
    // The fields are set directly because the entry is already known and Select searches by
    // headword. The language must be the entry's own section, which need not be the first.
    state.pSelectedEntry = from;
    state.pLanguage = zGetNodeSection(from);
    std::string page = Build();
    // The headings (their words come from the catalogue, which this test does not load).
    size_t heading = page.find("background-color: #261\"><b>");
    ASSERT_NE(heading, std::string::npos);
    EXPECT_NE(page.find(toLemma, heading), std::string::npos);
    EXPECT_NE(page.find("border-left: 1px solid white", heading), std::string::npos) << "nested rows";
    EXPECT_EQ(entryWidgets.count(to->GetID()), 1u) << "the referred entry's row has its widgets";

    // The same pair seen from the other end: with the referred entry selected, the referring one
    // must appear under the second heading.
    state.pSelectedEntry = to;
    state.pLanguage = zGetNodeSection(to);
    page = Build();
    heading = page.find("background-color: #621\"><b>&gt;&gt; ");
    ASSERT_NE(heading, std::string::npos);
    EXPECT_NE(page.find(zToUTF8(zEscapeHTMLChars(from->GetLemmaSignL())), heading), std::string::npos);

    // The simple view: plain paragraphs between rules.
    std::string simple;
    // Filled in member order: ids, links, no widgets, no entry map, and the host.
    zsPreviewPageTools tools{&ids, &links, nullptr, nullptr, &host};
    zAppendReferenceRows(simple, state, tools, true);
    // Two rules, as the block is written between one above and one below.
    EXPECT_EQ(Count(simple, "______________________________________________<br>"), 2u);
    EXPECT_NE(simple.find("<p><b>&gt;&gt; "), std::string::npos);

    state.options.bShowReferences = false;
    EXPECT_EQ(Build().find("background-color: #621"), std::string::npos) << "switched off";
}

TEST_F(PreviewPageTest, AnEntryReferringOnlyToItselfHasNoReferenceRows)
{
    Select(L"always");
    zcReferences* refs = ReferencesOf(state.pSelectedEntry);
    if (!refs) {
        // The sample entry may have no references node; then one is added, so the test does not
        // depend on the sample's content.
        refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
        state.pSelectedEntry->AddChildLast(refs);
    }
    refs->RemoveAll();
    refs->AddRefEntry(state.pSelectedEntry, 0);
    std::vector<zcReferences*> referrers;
    // Collects the nodes that refer to this entry, the entry's own included. The others are
    // removed, which leaves the self-reference as the only one in either direction; that one must
    // not produce a row.
    LemmaFindReferrers(state.pSelectedEntry, referrers);
    for (zcReferences* r : referrers)
        if (r != refs)
            r->RemoveRefEntry(state.pSelectedEntry->GetID());
    const std::string page = Build();
    EXPECT_EQ(page.find("background-color: #261"), std::string::npos);
    EXPECT_EQ(page.find("background-color: #621"), std::string::npos);
}

TEST(PreviewTimeBudget, OutOfRangeValuesGiveTheLongestBudget)
{
    // Zero, a negative value and one above the limit all end at 120000, while 1000 is within range
    // and used as stored.
    for (int stored : {0, -5, 500000})
        EXPECT_EQ(zPreviewTimeBudget(stored), 120000) << stored;
    EXPECT_EQ(zPreviewTimeBudget(1000), 1000);
}

TEST_F(PreviewPageTest, DuplicateIDsAreRepairedOnlyForListedTitlesAndTheRepairIsKept)
{
    zcEntry* entry = FindEntry(L"always");
    ASSERT_NE(entry, nullptr);
    ASSERT_GE(entry->GetNumChildren(), 2);
    zcNode* a = entry->GetChild(0);
    zcNode* b = entry->GetChild(1);
    const moID shared = a->GetID();
    // Gives the second child the first one's ID, the state a repair has to find.
    b->SetID(shared);
    // Edit flags and dirty mark are cleared so that the checks below see the repair's own effect
    // on them.
    entry->SetEditFlags(0);
    doc->ClearDirty();
    // Without titles the check does nothing and returns 0, so the duplicate is left in place and
    // the entry stays unchanged.
    EXPECT_EQ(zDoEntryRealTimeDuplicateIDCheck(doc.get(), entry, "FullPreviewRefresh"), 0)
        << "the shipped title list is empty";
    EXPECT_EQ(b->GetID(), shared);
    EXPECT_FALSE(entry->HasChanged());
    const wchar_t* name = Dict()->GetAttributeSByID(1);
    ASSERT_NE(name, nullptr);
    // With this dictionary's title on the list, the result 2 counts both nodes that shared the ID.
    // The repair also marks the entry changed and the document dirty, which is what makes it reach
    // the next save.
    EXPECT_EQ(zDoEntryRealTimeDuplicateIDCheck(doc.get(), entry, "FullPreviewRefresh", {name}), 2);
    EXPECT_NE(a->GetID(), b->GetID());
    EXPECT_TRUE(entry->HasChanged());
    EXPECT_TRUE(doc->IsDirty());
}

// The preview's repair gives the new IDs under the document's write lock: a background reader
// holding the read lock sees the entry as it was until the repair is whole.
TEST_F(PreviewPageTest, TheDuplicateIDRepairWaitsForAReader)
{
    zcEntry* entry = FindEntry(L"always");
    ASSERT_NE(entry, nullptr);
    ASSERT_GE(entry->GetNumChildren(), 2);
    zcNode* a = entry->GetChild(0);
    zcNode* b = entry->GetChild(1);
    b->SetID(a->GetID());
    const wchar_t* name = Dict()->GetAttributeSByID(1);
    ASSERT_NE(name, nullptr);
    // Both IDs in one string, so a reader that saw only one of them renewed would give a text that
    // differs from the one before.
    auto idsOf = [&] { return std::to_string(a->GetID()) + " " + std::to_string(b->GetID()); };
    const std::string before = idsOf();
    // Runs the repair while another thread holds the read lock, and takes the IDs through idsOf
    // during and after it. The reader must still see the old pair, and the new pair may appear
    // only when the reader is done.
    const zsLockProbe probe = zProbeWriteLock(
        doc.get(), [&] { EXPECT_EQ(zDoEntryRealTimeDuplicateIDCheck(doc.get(), entry, "FullPreviewRefresh", {name}), 2); },
        idsOf);
    EXPECT_TRUE(probe.waitedForReader);
    EXPECT_EQ(probe.seenByReader, before);
    EXPECT_NE(probe.after, before);
}

/// The entry of the sample with this headword and homonym number.
zcEntry* Homonym(zcDocument* doc, const wchar_t* lemma, int hom)
{
    // Searches every section for entries with the headword and returns the first with the right
    // number, or null if there is none. Callers check for null because the sample decides what
    // exists.
    zcDictionary* dict = doc->GetDictionary();
    for (int s = 0; s < dict->GetNumLanguages(); ++s)
        for (zcEntry* e : dict->GetLanguage(s)->FindEntries(lemma))
            if (e->GetHomNum() == hom)
                return e;
    return nullptr;
}

/// The element of `page` that carries `marker` in its style: from its "<span" to the next "</span>".
std::string SpanWith(const std::string& page, const std::string& marker, size_t from = 0)
{
    const size_t at = page.find(marker, from);
    if (at == std::string::npos)
        return std::string();
    // Goes back to the nearest opening span before the marker. The text returned ends before the
    // first closing span, so with nested spans it covers only the part up to the inner one's end.
    const size_t open = page.rfind("<span", at);
    return page.substr(open, page.find("</span>", at) - open);
}

TEST_F(PreviewPageTest, NoticesShowExactlyWhenTheirFlagsAreSet)
{
    Select(L"always");
    const char* lock = "[Database lock is set]";
    const char* stamps = "[SUPERUSER NO-UPDATE-TIMESTAMPS IS ON!]";
    const char* events = "[SUPERUSER Edit Events Suspended]";
    struct Case
    {
        bool network, locked, noStamps, suspended;
        std::vector<const char*> shown;
    };
    // The lock notice needs two flags, a network source and a set lock; the rows with just one of
    // them expect nothing. The last row sets everything to check the order.
    const Case cases[] = {
        {false, false, false, false, {}},
        {true, true, false, false, {lock}},
        {false, true, false, false, {}},  // a file's lock is no database lock
        {true, false, false, false, {}},
        {false, false, true, false, {stamps}},
        {false, false, false, true, {events}},
        {true, true, true, true, {lock, stamps, events}},
    };
    for (const Case& c : cases) {
        state.bNetworkSource = c.network;
        state.bDatabaseLockSet = c.locked;
        state.bNoUpdateTimestamps = c.noStamps;
        state.bEditEventsSuspended = c.suspended;
        const std::string page = Build();
        // Holds the position of the notice found last, so each further one must come after it,
        // whichever of the three are shown.
        size_t last = 0;
        for (const char* notice : {lock, stamps, events}) {
            const bool want = std::find(c.shown.begin(), c.shown.end(), notice) != c.shown.end();
            const size_t at = page.find(notice);
            EXPECT_EQ(at != std::string::npos, want) << notice << " network=" << c.network << " lock=" << c.locked;
            if (at != std::string::npos) {
                EXPECT_GT(at, last) << "in the order lock, timestamps, events";
                EXPECT_LT(at, page.find("class=\"EntryTable\"")) << "above the entries";
                last = at;
            }
        }
    }
}

TEST(PreviewFollowingCount, ScreenHeightMaxPreviewEntriesAndTheListsKind)
{
    struct Case
    {
        int height;
        bool standAlone, wide;
        int renderings, max;
        bool selectedOnly, indexed, network, changedNetwork;
        int expected;
    };
    // The uncapped rows fit one entry per 18 pixels, rounded down: 600 gives 33, 1080 gives 60 and
    // 2160 gives 120. Further renderings are taken off, 60 - 2 = 58, and the result stops at zero:
    // 20 / 18 = 1, less 3, gives 0. The maximum applies last, so the indexed network list's 7
    // becomes 5 when the maximum is 5.
    const Case cases[] = {
        {600, true, false, 0, 100, false, false, false, false, 33},
        {1080, true, false, 0, 100, false, false, false, false, 60},
        {2160, true, false, 0, 100, false, false, false, false, 100},  // capped by MaxPreviewEntries
        {2160, true, false, 0, 500, false, false, false, false, 120},
        {1080, true, false, 0, 20, false, false, false, false, 20},
        {1080, true, true, 0, 100, false, false, false, false, 30},    // wide tools window halves
        {1080, false, true, 0, 100, false, false, false, false, 16},   // beside a second section window
        {1080, true, false, 2, 100, false, false, false, false, 58},   // two extra style-set renderings
        {1080, true, false, 0, 100, true, false, false, false, 0},
        {1080, true, false, 0, 100, false, true, false, false, 10},
        {1080, true, false, 0, 100, false, true, true, false, 7},
        {1080, true, false, 0, 5, false, true, true, false, 5},
        {1080, true, false, 0, 100, false, false, true, true, 0},      // a changed network entry
        {1080, true, false, 0, -3, false, false, false, false, 0},
        {400000, true, false, 0, 50000, false, false, false, false, zMAX_PREVIEW_ENTRIES},
        {20, true, false, 3, 100, false, false, false, false, 0},      // never negative
    };
    for (const Case& c : cases) {
        // A new rule for each case, so that no field keeps the value of the case before it.
        zsFollowingCountRule rule;
        rule.nScreenHeight = c.height;
        rule.bStandAlone = c.standAlone;
        rule.bWideToolsWindow = c.wide;
        rule.nExtraRenderings = c.renderings;
        rule.nMaxPreviewEntries = c.max;
        rule.bSelectedOnly = c.selectedOnly;
        rule.bIndexedByAttribute = c.indexed;
        rule.bNetworkSource = c.network;
        rule.bChangedNetworkEntry = c.changedNetwork;
        EXPECT_EQ(zPreviewFollowingCount(rule), c.expected) << "height " << c.height << " max " << c.max;
    }
}

TEST_F(PreviewPageTest, TheScreenHeightDecidesHowManyEntriesFollow)
{
    // More entries are offered than the largest expected count, so the height and the configured
    // maximum decide and not the end of the list.
    Select(L"always", 150);
    state.options.bShowReferences = false;
    for (const auto& [height, rows] : std::vector<std::pair<int, size_t>>{{600, 33}, {1080, 60}, {2160, 100}}) {
        state.nScreenHeight = height;
        // One more than the rule's number, for the selected entry's own row. At 2160 the maximum
        // of 100 applies rather than the 120 that the height would allow.
        EXPECT_EQ(Count(Build(false), "class=\"Entry\""), rows + 1) << height;
    }
    // A changed entry of a network source stands alone.
    state.bNetworkSource = true;
    state.pSelectedEntry->SetChanged(true, false);
    EXPECT_EQ(Count(Build(false), "class=\"Entry\""), 1u);
}

TEST_F(PreviewPageTest, FanoutsAreAReadOnlyBlockUnderTheSelectedEntry)
{
    Select(L"always");
    zcEntry* a = FindEntry(L"bank");
    zcEntry* b = FindEntry(L"river");
    ASSERT_TRUE(a && b);
    state.options.bShowFanouts = true;
    state.format.bEditMode = true;
    std::vector<zcEntry*> asked;
    // Returns true as long as the selected entry is still the one being drawn. A false answer
    // means the loaded entries must not be shown, even though the list was filled.
    state.fnFanouts = [&](zcEntry* entry, std::vector<zcEntry*>& out) {
        asked.push_back(entry);
        out = {a, b};
        return true;
    };
    std::string page = Build();
    EXPECT_EQ(asked, std::vector<zcEntry*>{state.pSelectedEntry});
    const size_t block = page.find("border: 1px solid blue");
    ASSERT_NE(block, std::string::npos);
    // The block is cut out up to the end of its table, because the selected entry itself does
    // carry editable values on this page.
    const std::string inside = page.substr(block, page.find("</table>", block) - block);
    EXPECT_NE(inside.find(">bank<"), std::string::npos) << inside.substr(0, 400);
    EXPECT_NE(inside.find(">river<"), std::string::npos);
    EXPECT_EQ(inside.find("id=\""), std::string::npos) << "fan-outs carry no editable values";
    EXPECT_EQ(inside.find("contenteditable"), std::string::npos);
    // Loading them made the selected entry stale: no block.
    state.fnFanouts = [&](zcEntry*, std::vector<zcEntry*>& out) {
        out = {a};
        return false;
    };
    EXPECT_EQ(Build().find("border: 1px solid blue"), std::string::npos);
    state.options.bShowFanouts = false;
    // Fails the test if it is called at all: with the option off the page must not ask for the
    // fan-outs, as asking may load entries.
    state.fnFanouts = [&](zcEntry*, std::vector<zcEntry*>& out) {
        ADD_FAILURE() << "asked while switched off";
        return true;
    };
    EXPECT_EQ(Build().find("border: 1px solid blue"), std::string::npos);
}

TEST_F(PreviewPageTest, TaggedEntriesAreARedBlockWhileShown)
{
    Select(L"always");
    // The list is filled in both builds, so the block's disappearance below is due to the option.
    state.aTaggedEntries = {FindEntry(L"bank"), FindEntry(L"river")};
    state.options.bShowTagged = true;
    std::string page = Build();
    const size_t block = page.find("border: 1px solid red; padding: 4px");
    ASSERT_NE(block, std::string::npos);
    EXPECT_NE(page.find(">river<", block), std::string::npos);
    state.options.bShowTagged = false;
    EXPECT_EQ(Build().find("border: 1px solid red; padding: 4px"), std::string::npos);
}

TEST_F(PreviewPageTest, AListIndexedByAnAttributeShowsItsRowsSortedFormsOncePerEntry)
{
    Select(L"always");
    state.options.bShowReferences = false;
    zcEntry* bank = FindEntry(L"bank");
    zcEntry* river = FindEntry(L"river");
    ASSERT_TRUE(bank && river);
    // Indexed by the headword attribute; each row's value is its own text.
    zcAttribute* te = bank->GetElement()->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN);
    ASSERT_NE(te, nullptr);
    state.pIndexBy = te;
    // Three rows in list order: two of bank (once written), one of river.
    zcSortedEntry bankRow(bank, L"aaa-value"), bankAgain(bank, L"bbb-value"), riverRow(river, L"ccc-value");
    for (zcSortedEntry* r : {&bankRow, &bankAgain, &riverRow})
        r->SetValAttr(nullptr, te);
    state.aFollowingRows = {{bank, &bankRow}, {bank, &bankAgain}, {river, &riverRow}};
    const std::string page = Build(false);
    const size_t a = page.find("aaa-value: ");
    const size_t c = page.find("ccc-value: ");
    ASSERT_NE(a, std::string::npos) << "the row's value before the entry";
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(a, c) << "in list order";
    // The second row of bank is dropped because an entry is written once, with the value of its
    // first row in the list.
    EXPECT_EQ(page.find("bbb-value"), std::string::npos) << "an entry's further rows are not written again";
    // The selected entry, bank and river: four rows of data give three entry cells.
    EXPECT_EQ(Count(page, "class=\"Entry\""), 3u);
    // At most 10 entries follow in an indexed list.
    std::vector<std::unique_ptr<zcSortedEntry>> rows;
    state.aFollowingRows.clear();
    zcLanguage* language = zGetNodeSection(state.pSelectedEntry);
    for (int i = 0; i < 30; ++i) {
        // Held by unique_ptr so that the addresses stored in aFollowingRows stay valid while the
        // vector grows.
        rows.push_back(std::make_unique<zcSortedEntry>(language->GetEntry(i), L"v"));
        rows.back()->SetValAttr(nullptr, te);
        if (language->GetEntry(i) != state.pSelectedEntry)
            state.aFollowingRows.push_back({language->GetEntry(i), rows.back().get()});
    }
    // Thirty rows are offered, ten are written, and the selected entry makes eleven.
    EXPECT_EQ(Count(Build(false), "class=\"Entry\""), 11u);
}

TEST_F(PreviewPageTest, ReferencedSensesAreFramedGreenAndReferringNodesRed)
{
    zcEntry* bank1 = Homonym(doc.get(), L"bank", 1);
    zcEntry* bank2 = Homonym(doc.get(), L"bank", 2);
    ASSERT_TRUE(bank1 && bank2);
    zcNode* sense = bank2->FindDescendantByID(768);
    zcReferences* refs = ReferencesOf(bank1);
    // States what the sample must provide: the reference points at one sense of the other entry,
    // not at the entry as a whole. If the sample changes, this fails rather than the frame checks
    // further down.
    ASSERT_TRUE(sense && refs && refs->HasRefSense(bank2->GetID(), 768)) << "bank 1 refers to a sense of bank 2";
    const std::string green = "border-top:1px dotted #00A000";
    const std::string red = "border-top:1px dotted #A00000";

    state.pSelectedEntry = bank1;
    state.pLanguage = zGetNodeSection(bank1);
    std::string page = Build(false);
    const size_t toBlock = page.find("background-color: #261");
    ASSERT_NE(toBlock, std::string::npos);
    // The search starts at the heading of the referred entries, so a frame in the selected entry's
    // own rendering is not mistaken for it.
    const size_t frame = page.find(green, toBlock);
    ASSERT_NE(frame, std::string::npos) << "the referenced sense is framed";
    EXPECT_EQ(Count(page, green), 1u) << "one sense, one frame";
    // The frame holds the sense (its translation equivalent), not the whole entry.
    const std::string framed = page.substr(frame, page.find("</td>", frame) - frame);
    EXPECT_NE(framed.find("unqua"), std::string::npos);
    // Looks at the stretch between the frame's start and the sense's own word; text of the other
    // sense there would mean that the frame began too early.
    EXPECT_EQ(page.substr(frame, page.find("unqua", frame) - frame).find("saldaesel"), std::string::npos);
    EXPECT_EQ(page.find(red), std::string::npos);

    // The opposite direction: the entry referred to is selected, and in the referring entry the
    // node that holds the reference is framed in the other colour.
    state.pSelectedEntry = bank2;
    state.pLanguage = zGetNodeSection(bank2);
    page = Build(false);
    const size_t fromBlock = page.find("background-color: #621");
    ASSERT_NE(fromBlock, std::string::npos);
    EXPECT_NE(page.find(red, fromBlock), std::string::npos) << "the referring node is framed";
    EXPECT_EQ(page.find(green), std::string::npos) << "bank 2 refers to nobody";

    // The toolkit's HTML window draws no frames.
    std::string simple;
    zsPreviewPageTools tools{&ids, &links, nullptr, nullptr, &host};
    zAppendReferenceRows(simple, state, tools, true);
    EXPECT_EQ(simple.find("dotted #A00000"), std::string::npos);
}

TEST_F(PreviewPageTest, TheSelectedNodeMarkFramesTheNodeInTheSelectedEntry)
{
    zcEntry* bank2 = Homonym(doc.get(), L"bank", 2);
    ASSERT_NE(bank2, nullptr);
    state.pSelectedEntry = bank2;
    state.pLanguage = zGetNodeSection(bank2);
    zcNode* sense = bank2->FindDescendantByID(774);
    ASSERT_NE(sense, nullptr);
    // The function may be asked for any entry on the page, so it adds the mark for this one alone.
    state.fnAddHighlights = [&](zcEntry* entry, std::vector<zsHighlight>& out) {
        if (entry == bank2)
            out.push_back(zMakeSelectedNodeHighlight(sense, doc->GetCurrentStyles(), false));
    };
    const std::string page = Build(false);
    const std::string mark = SpanWith(page, "background-color:#f0dddd");
    ASSERT_FALSE(mark.empty());
    EXPECT_NE(mark.find("dotted"), std::string::npos);
    const size_t at = page.find("background-color:#f0dddd");
    const size_t saldaesel = page.find("saldaesel", at);
    const size_t tortor = page.find("tortor", at);
    ASSERT_NE(saldaesel, std::string::npos);
    // The frame is closed after the sense's texts and before the next sense's.
    const size_t close = page.find("</span>", saldaesel);
    EXPECT_LT(page.find("unqua"), at) << "the first sense is outside the frame";
    EXPECT_LT(close, tortor);
    // The last argument asks for the plain form used where borders cannot be drawn: brackets
    // before and after the node in place of the frame.
    const zsHighlight plain = zMakeSelectedNodeHighlight(sense, doc->GetCurrentStyles(), true);
    EXPECT_EQ(plain.style.sBeforeI, L"[");
    EXPECT_EQ(plain.style.sAfterI, L"]");
    EXPECT_EQ(plain.style.BorderT.width, 0) << "no frame in the toolkit's HTML window";
}

TEST_F(PreviewPageTest, TheStatusCellShowsTaggedFindAndCheckOutMarks)
{
    Select(L"always", 2);
    state.options.bShowReferences = false;
    zcEntry* tagged = state.aFollowing[0];
    zcEntry* found = state.aFollowing[1];
    state.fnIsTagged = [&](const zcEntry* e) { return e == tagged; };
    std::vector<zcNode*> below;
    found->GetAllDescendants(below);
    ASSERT_FALSE(below.empty());
    // The hit is a node deep in the entry and not the entry itself, so the page has to work out
    // which row it belongs to.
    state.pFindHit = below.back();
    const std::string page = Build(false);
    // Finds a row by its headword, searching below the start of the entry table to pass over the
    // title. From there it goes back to the nearest status cell and returns that cell from its
    // opening tag to its end.
    auto cellOf = [&](zcEntry* e) {
        const size_t entry =
            page.find(zToUTF8(zEscapeHTMLChars(e->GetLemmaSignL())) + "<", page.find("class=\"EntryTable\""));
        const size_t cell = page.rfind("class=\"EntryStatus\" align=middle", entry);
        return page.substr(page.rfind("<td", cell), page.find("</td>", cell) - page.rfind("<td", cell));
    };
    EXPECT_NE(cellOf(tagged).find("border-left:2px solid red;border-top:1px solid red"), std::string::npos);
    EXPECT_EQ(cellOf(tagged).find("solid blue"), std::string::npos);
    EXPECT_NE(cellOf(found).find("border-right:1px solid blue;border-bottom:1px solid blue"), std::string::npos);
    EXPECT_NE(cellOf(found).find("[find]"), std::string::npos) << "no search image in /data: its text";
    EXPECT_EQ(cellOf(state.pSelectedEntry).find("solid"), std::string::npos);
    EXPECT_NE(cellOf(state.pSelectedEntry).find("width=8"), std::string::npos);
    // A network source with the check-out column: 23 pixels and the status; extra renderings 8.
    state.bNetworkSource = true;
    state.fnCheckout = [&](zcEntry* e) { return e == tagged ? zPREVIEW_CHECKOUT_OTHER : zPREVIEW_CHECKOUT_IN; };
    // Clears the changed state, since a changed entry of a network source is shown alone and the
    // two following rows would be missing.
    for (zcEntry* e : {state.pSelectedEntry, tagged, found})
        e->SetChanged(false, false);
    const std::string network = Build(false);
    EXPECT_EQ(Count(network, "<td width=23 class=\"EntryStatus\""), 3u);
    EXPECT_NE(network.find("[locked]"), std::string::npos);
    // The tagged entry is checked out by someone else and shows "[locked]"; the other two of the
    // three rows are checked in.
    EXPECT_EQ(Count(network, "[in]"), 2u);
}

TEST(PreviewStatusIcons, ShippedImagesAreUsedAndAMissingOneShowsItsText)
{
    // The real data folder, so the test also fails if one of the shipped images is missing or
    // renamed.
    const std::wstring shipped = zFromUTF8(zTestSrc("data"));
    const struct
    {
        zePreviewCheckout checkout;
        const char* image;
    } cases[] = {{zPREVIEW_CHECKOUT_SELF, "Images/CheckedOutSelf.gif"},
                 {zPREVIEW_CHECKOUT_OTHER, "Images/CheckedOutOther.gif"},
                 {zPREVIEW_CHECKOUT_IN, "Images/CheckedIn.gif"}};
    for (const auto& c : cases) {
        const std::string html = zGetEntryStatusIconsHTML(nullptr, true, shipped, c.checkout, true);
        EXPECT_NE(html.find(c.image), std::string::npos) << html;
        EXPECT_NE(html.find("width=15 height=14"), std::string::npos);
        EXPECT_NE(html.find("<br><img src=\"file://"), std::string::npos) << "tag after a line break";
        EXPECT_NE(html.find("Images/Search.png"), std::string::npos);
        // The tag nearest before the image's name starts at position 0, so the check-out image
        // opens the cell's content.
        EXPECT_EQ(html.rfind("<img", html.find(c.image)), 0u) << "no line break before the check-out image";
        const std::string missing = zGetEntryStatusIconsHTML(nullptr, false, L"/nonexistent", c.checkout);
        EXPECT_EQ(missing.find("<img"), std::string::npos) << missing;
    }
    // With nothing to show the cell still gets a non-breaking space instead of staying empty.
    EXPECT_EQ(zGetEntryStatusIconsHTML(nullptr, false, shipped), "&nbsp;");
}

TEST_F(PreviewPageTest, TheHeadwordTitleTakesTheHeadwordFieldsFont)
{
    Select(L"always");
    zcElement* entry = state.pSelectedEntry->GetElement();
    zcStyle* headword = doc->GetCurrentStyles()->FindAttributeStyle(entry, entry->FindAttributeByID(1));
    ASSERT_NE(headword, nullptr);
    // The quotes in the font's name would end the face attribute early, so the title must carry
    // them escaped.
    headword->SetFont(L"Gentium \"Book\"");
    EXPECT_NE(Build(false).find("<b><font face=\"Gentium &quot;Book&quot;\" size=\"+2\">always</font></b>"),
              std::string::npos);
}

TEST_F(PreviewPageTest, ACheckThatThrowsSaysItStoppedAndThePageIsDrawn)
{
    Select(L"always", 2);
    state.options.bShowReferences = false;
    state.options.bRealTimeErrorChecks = true;
    // The exception comes from the function the page calls, so the page builder has to catch it,
    // report the check as stopped and go on with the remaining rows.
    state.fnAddRealtimeCheckErrors = [](zcEntry*, std::vector<zcError>&) { throw std::runtime_error("boom"); };
    const std::string page = Build(false);
    EXPECT_NE(page.find("Real-time filter check stopped"), std::string::npos);
    EXPECT_EQ(Count(page, "class=\"Entry\""), 3u) << "the following entries are still written";
    EXPECT_NE(page.find("</body></html>"), std::string::npos);
}

TEST_F(PreviewPageTest, ChecksAreNotStartedOnceTheTimeBudgetIsSpent)
{
    Select(L"always", 2);
    state.options.bShowReferences = false;
    state.options.bRealTimeErrorChecks = true;
    // One millisecond of budget against a pause of five in the highlight function. That function
    // runs while the selected entry is written, before the checks, so the budget is used up when
    // their turn comes.
    state.options.nMaxRefreshTime = 1;
    // Writing the selected entry takes longer than the budget.
    state.fnAddHighlights = [](zcEntry*, std::vector<zsHighlight>&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    bool asked = false;
    state.fnAddRealtimeCheckErrors = [&](zcEntry*, std::vector<zcError>&) { asked = true; };
    const std::string page = Build(false);
    // The check is not started at all, and the message below tells the user why its findings are
    // missing.
    EXPECT_FALSE(asked);
    EXPECT_NE(page.find("Real-time filter check stopped: the preview&#39;s time budget"), std::string::npos)
        << page.substr(page.find("Hide real-time") == std::string::npos ? 0 : page.find("Hide real-time"), 600);
    EXPECT_NE(page.find("</body></html>"), std::string::npos);
}

/// Writes the page into the test's folder and runs the page checker over the files.
class PreviewPageParseTest : public PreviewPageTest
{
};

TEST_F(PreviewPageParseTest, EveryPageParsesAsHTMLWithUniqueIDs)
{
    std::vector<std::string> pages;
    zcEntry* bank1 = Homonym(doc.get(), L"bank", 1);
    zcEntry* bank2 = Homonym(doc.get(), L"bank", 2);
    ASSERT_TRUE(bank1 && bank2);
    // Unlike the fixture's Select it takes an entry, so homonyms can be told apart, and it empties
    // aFollowing before filling it.
    auto select = [&](zcEntry* e, int following) {
        state.pSelectedEntry = e;
        state.pSelectedNode = e;
        state.pLanguage = zGetNodeSection(e);
        state.aFollowing.clear();
        zcLanguage* language = zGetNodeSection(e);
        const int index = language->FindLemmaIndex(e);
        for (int i = index + 1; i <= index + following && i < language->GetNumEntries(); ++i)
            state.aFollowing.push_back(language->GetEntry(i));
    };
    select(bank1, 30);
    pages.push_back(Build());
    // From here on the options add up: nothing is reset between builds, so each later page
    // contains the blocks of the earlier one and more. That is intended, as ids are most likely to
    // clash when many blocks stand together.
    state.bNetworkSource = state.bDatabaseLockSet = state.bNoUpdateTimestamps = state.bEditEventsSuspended = true;
    state.options.bShowFanouts = state.options.bShowTagged = true;
    state.fnFanouts = [&](zcEntry*, std::vector<zcEntry*>& out) {
        out = {bank2, FindEntry(L"river")};
        return true;
    };
    state.aTaggedEntries = {FindEntry(L"always")};
    state.fnIsTagged = [&](const zcEntry* e) { return e == bank2; };
    state.fnCheckout = [](zcEntry*) { return zPREVIEW_CHECKOUT_SELF; };
    state.options.bRealTimeErrorChecks = true;
    state.fnAddRealtimeCheckErrors = [](zcEntry* e, std::vector<zcError>& errors) {
        zcError err;
        // An error text with tags, an ampersand and quotes would break the page's structure if it
        // were written without escaping.
        err.SetError(L"<b>check</b> & \"quote\"");
        err.SetNode(e);
        errors.push_back(err);
    };
    pages.push_back(Build());
    select(bank2, 30);
    state.format.bEditMode = true;
    pages.push_back(Build());
    state.options.bXMLView = true;
    state.options.bPreviewAllStyleSets = true;
    pages.push_back(Build());
    const std::string script = zTestSrc("tests/editor/preview/check_preview_page.py");
    std::vector<std::string> files;
    for (size_t i = 0; i < pages.size(); ++i) {
        files.push_back(zToUTF8(Path(("page" + std::to_string(i) + ".html").c_str())));
        // The stream is a temporary and is closed at the end of the statement, before the checker
        // reads the file.
        std::ofstream(files.back(), std::ios::binary) << pages[i];
    }
    std::string command = "/usr/bin/python3 '" + script + "'";
    for (const std::string& f : files)
        command += " '" + f + "'";
    // The checker gets all pages in one call, and a nonzero exit status fails the test; the
    // command is printed so that it can be repeated by hand.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(PreviewPageTest, TheParserAnalyzerViewListsTheMatchesAndMarksTheActionsTheyName)
{
    zcEntry* bank2 = Homonym(doc.get(), L"bank", 2);
    ASSERT_NE(bank2, nullptr);
    zcElement* senseType = bank2->FindDescendantByID(768)->GetElement();
    // The analyzer is set up for the sense element, so the rules are tried on senses, and the
    // document must be set before rules are loaded.
    zcFilterParserNode analyzer(senseType);
    analyzer.m_pDoc = doc.get();
    zcParserRulesLoader loader(&analyzer);
    // Two actions but one rule: TE is the root and can match, while Example has an action that no
    // match will name. The parameter contains markup to test the escaping.
    ASSERT_TRUE(loader.LoadRulesFromMultiLineString(L"root=TE\naction:TE=setattribute,\"<b>x</b>\"\naction:Example=splittext", doc.get()));
    std::vector<std::wstring> errors;
    // Follows the loading, because the graph is prepared from the rules. Its errors are collected
    // so that a failure shows the first one.
    ASSERT_TRUE(analyzer.PrepParseGraph(&errors)) << (errors.empty() ? "" : zToUTF8(errors[0]));
    analyzer.IMPORTANTOnRulesLoaded();
    const std::string view = zParserAnalyzerViewHTML(&analyzer, bank2);
    EXPECT_EQ(Count(view, "match:(rule=<b><span style=\"color:navy\">TE</span></b>)(node)(TE)"), 3u)
        << "one match per sense of bank 2: " << view;
    const size_t te = view.find("<b>ACTION[TE]:");
    const size_t example = view.find("<b>ACTION[Example]:");
    ASSERT_NE(te, std::string::npos);
    ASSERT_NE(example, std::string::npos);
    const std::string mark = "<span style=\"background-color:#FFDDDD\">";
    // Compares the text directly in front of the action's heading with the mark, which is stricter
    // than finding the mark somewhere in the view.
    EXPECT_EQ(view.compare(te - mark.size(), mark.size(), mark), 0) << "the action the matches name is marked";
    EXPECT_NE(view.compare(example - mark.size(), mark.size(), mark), 0) << "no match names Example";
    EXPECT_EQ(view.find("<b>x</b>"), std::string::npos) << "parameters are escaped";
    EXPECT_NE(view.find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
    EXPECT_TRUE(zParserAnalyzerViewHTML(nullptr, bank2).empty());
    // Under the selected entry's own row only.
    state.pSelectedEntry = bank2;
    state.pLanguage = zGetNodeSection(bank2);
    state.fnParserAnalyzerView = [&](zcEntry* e) { return zParserAnalyzerViewHTML(&analyzer, e); };
    EXPECT_EQ(Count(Build(false), "class=\"ParserAnalyzer\""), 1u);
}
} // namespace

namespace
{
// Typing an ID another node of the entry holds redraws the entry in place: the redraw runs the
// window's duplicate-ID check before it writes the entry, as the full page build does.
TEST_F(PreviewPageTest, AnInPlaceRedrawRepairsDuplicateIDsBeforeItWritesTheEntry)
{
    Select(L"always");
    Build();
    zcEntry* entry = state.pSelectedEntry;
    ASSERT_GE(entry->GetNumChildren(), 2);
    zcNode* a = entry->GetChild(0);
    zcNode* b = entry->GetChild(1);
    b->SetID(a->GetID());
    const wchar_t* name = Dict()->GetAttributeSByID(1);
    ASSERT_NE(name, nullptr);
    std::string checkedAs;
    int repaired = 0;
    // Does what the window does, with the dictionary's title given explicitly so that the check is
    // not skipped, and keeps the context text and the number of repaired nodes.
    host.fnCheck = [&](zcEntry* e, const char* context) {
        checkedAs = context;
        repaired += zDoEntryRealTimeDuplicateIDCheck(doc.get(), e, context, {name});
    };
    // The first Build has already asked for content, so the redraw is measured against this
    // number.
    const int contentBefore = host.nContent;
    for (zcWidget* w : entryWidgets[entry->GetID()])
        w->MarkForRedraw();
    widgets.GetRootWidget().TreeRedraw();
    // The counter starts at zero with the fixture and is not reset after Build, so the page build
    // made no check through the host here. Three widgets are redrawn, but only the one for the
    // content checks.
    EXPECT_EQ(host.nDuplicateChecks, 1) << "one check, by the entry's content widget";
    EXPECT_EQ(checkedAs, "EntryRedraw");
    EXPECT_EQ(repaired, 2) << "both nodes that shared the ID";
    EXPECT_NE(a->GetID(), b->GetID());
    EXPECT_EQ(host.nContent, contentBefore + 1) << "the entry was written after the check";
}
} // namespace

// A translation memory lists units, not entries: its selected unit's row shows the unit (every
// segment, in the segment's style, black on white in a cell of the set's colours), not the
// document information a page without a selection shows.
TEST(UnitDocumentPreview, TheSelectedUnitsRowShowsTheUnit)
{
    // This test has no fixture, so it registers the exporter itself; the condition covers both
    // running alone and running after the page tests.
    if (!g_FormattedExporterRegistry.IsValidExporterID(0))
        g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted; });
    zcDocument doc;
    doc.CreateDoc(L"TMX");
    std::map<std::wstring, zcElement*> elems;
    int id = 200;
    // Creates the elements with the IDs 200 to 203 in this order. Only seg is allowed to hold
    // text.
    for (const wchar_t* name : {L"tmx", L"tu", L"tuv", L"seg"})
        elems[name] = AddElement(&doc, name, NODE_NODE, id++, name == std::wstring(L"seg") ? ELEMENTFLAG_PCDATA : 0);
    elems[L"tmx"]->AddChildElement(elems[L"tu"], CHILD_ZEROORMORE, 0);
    elems[L"tu"]->AddChildElement(elems[L"tuv"], CHILD_ONEORMORE, 0);
    elems[L"tuv"]->AddChildElement(elems[L"seg"], CHILD_ONE, 0);
    AddElementAttribute(&doc, elems[L"tuv"], L"xml:lang", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 300, 0);
    zcNode* root = doc.AllocateElement(elems[L"tmx"]);
    doc.SetDocumentRoot(root);
    zcNode* tu = doc.AllocateElement(elems[L"tu"]);
    root->AddChildLast(tu);
    // Makes one unit with two segments. The ampersand in the second must arrive escaped on the
    // page.
    for (const auto& [lang, text] : {std::pair{L"en", L"river bank"}, std::pair{L"de", L"Ufer & Damm"}}) {
        zcNode* tuv = doc.AllocateElement(elems[L"tuv"]);
        tuv->SetAttributeSByID(300, lang);
        tu->AddChildLast(tuv);
        zcNode* seg = doc.AllocateElement(elems[L"seg"]);
        seg->AddChildLast(doc.AllocateTextNodeWithValue(text));
        tuv->AddChildLast(seg);
    }
    auto* set = new zcStyles(L"Screen");
    auto* segStyle = new zcStyleElement(elems[L"seg"]);
    // A colour found nowhere else in the test, so its presence shows that the segment's own style
    // was used.
    segStyle->sColourF = L"C00000";
    set->AddStyle(segStyle);
    doc.AddStyleSet(set);

    zcExperimentalTMX row(&doc);
    // The row is built from the unit and a language. The page must still show both segments and
    // not just the German one.
    ASSERT_TRUE(row.Init(tu, L"de"));
    zsPreviewPageState state;
    state.pDoc = &doc;
    state.sDataFolder = L"/data";
    // The selection is given as a list row and not as pSelectedEntry, which stays null; the page
    // must not treat that as nothing selected.
    state.pCurrentRow = &row;
    zcPreviewElementIDs ids;
    zcPageCallLinks links;
    zsPreviewPageTools tools;
    tools.pIDs = &ids;
    tools.pLinks = &links;
    const std::string page = zCreatePreviewHtml(state, tools, false);
    EXPECT_NE(page.find("river bank"), std::string::npos) << page;
    EXPECT_NE(page.find("Ufer &amp; Damm"), std::string::npos) << "the unit's text stays text";
    EXPECT_NE(page.find("C00000"), std::string::npos) << "the segment's style";
    EXPECT_NE(page.find("<td style=\"color:#000000;background-color:#FFFFFF;\">"), std::string::npos)
        << "the cell in the set's colours";
    EXPECT_EQ(page.find("stats.css"), std::string::npos) << "a selected unit is no information page";

    // Without a row (nothing selected) the page is the document's information, and the row
    // writer writes nothing.
    state.pCurrentRow = nullptr;
    EXPECT_NE(zCreatePreviewHtml(state, tools, false).find("stats.css"), std::string::npos);
    std::string none;
    zOutputEntry2(none, state, nullptr);
    // A row that was never given an entry is handled like a null row: nothing is appended.
    zcSortedEntry plain;
    zOutputEntry2(none, state, &plain);
    EXPECT_EQ(none, "");
}
