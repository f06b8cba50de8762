// The section preview page built from the sample dictionary: rows, inert entry text, the
// document information page, widgets and ids, column views, snapshot toolbars, and the
// duplicate-ID check.
#include "editor/preview/dupidcheck.h"
#include "editor/preview/pageids.h"
#include "editor/preview/previewpage.h"
#include "editor/preview/toolbarsanitiser.h"

#include "Shared/htmlview/widgets.h"
#include "quendle/text/hex.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/lua/luastate.h"
#include "quendle/filter/snapshots.h"
#include "quendle/model/references.h"
#include "quendle/model/styles.h"
#include "tests/quendle/export/export_fixture.h"
#include "tests/Shared/editing/lockprobe.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace
{

/// A command link carrying `text` (as the program's hex command links do).
std::string HexLink(const std::wstring& text)
{
    const std::string utf8 = zToUTF8(text);
    return "zedra://COMMANDS_HEX/" + zBinToHexU(utf8.data(), utf8.size());
}
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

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
        return zGetEntryStatusIconsHTML(entry, false, L"/data");
    }
    void CheckEntryDuplicateIDs(zcEntry* entry, const char* context) override
    {
        ++nDuplicateChecks;
        if (fnCheck)
            fnCheck(entry, context);
    }
    int nDuplicateChecks = 0;
    std::function<void(zcEntry*, const char*)> fnCheck;
    int nContent = 0;
};

class PreviewPageTest : public ExportSampleTest
{
protected:
    zsPreviewPageState state;
    zcPreviewElementIDs ids;
    zcPageCallLinks links;
    CHTMLWidgetManager widgets;
    std::map<unsigned, std::vector<zcWidget*>> entryWidgets;
    RowHost host;
    std::vector<std::string> scripts;

    void SetUp() override
    {
        ExportSampleTest::SetUp();
        if (!g_FormattedExporterRegistry.IsValidExporterID(0))
            g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted; });
        widgets.Init([this](const std::string& s) { scripts.push_back(s); });
        state.pDoc = doc.get();
        state.pLanguage = Dict()->GetLanguage(0);
        state.sDataFolder = L"/data";
        // One rendering of the selected entry unless a check asks for every style set.
        state.options.bPreviewAllStyleSets = false;
    }

    std::string Build(bool withWidgets = true, bool statistics = false)
    {
        zsPreviewPageTools tools;
        tools.pIDs = &ids;
        tools.pLinks = &links;
        tools.pHost = &host;
        if (withWidgets) {
            widgets.Reset();
            entryWidgets.clear();
            tools.pWidgets = &widgets;
            tools.pEntryWidgets = &entryWidgets;
        }
        return zCreatePreviewHtml(state, tools, statistics);
    }

    void Select(const wchar_t* lemma, int following = 0)
    {
        state.pSelectedEntry = FindEntry(lemma);
        ASSERT_NE(state.pSelectedEntry, nullptr);
        state.pSelectedNode = state.pSelectedEntry;
        auto* language = zGetNodeSection(state.pSelectedEntry);
        state.pLanguage = language;
        const int index = language->FindLemmaIndex(state.pSelectedEntry);
        for (int i = index + 1; i <= index + following && i < language->GetNumEntries(); ++i)
            state.aFollowing.push_back(language->GetEntry(i));
    }
};

TEST_F(PreviewPageTest, TheSelectedEntryAndTheFollowingOnesAreRows)
{
    Select(L"always", 3);
    state.options.bShowReferences = false;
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
    for (const bool marking : {false, true}) {
        const zsFormatSettings used = zFormatForMarks(format, marking);
        EXPECT_EQ(used.bExpandTildes, !marking);
        EXPECT_EQ(used.bNoTransforms, marking);
    }
    Select(L"always");
    zcEntry* entry = state.pSelectedEntry;
    std::vector<zcNode*> texts;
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
    std::vector<zsHighlight> marks{zsHighlight(text, nullptr, 6, 6)};
    marks[0].style.SetColourB(L"FFE040");
    const std::string marked = zGenerateEntryContentHTML(entry, zFormatForMarks(format, true), nullptr, true, false, &marks);
    EXPECT_EQ(marked.find("say " + lemma), std::string::npos);
    const size_t tilde = marked.find("say ~ ");
    ASSERT_NE(tilde, std::string::npos) << marked;
    // The mark covers the word after the tilde, not characters of an expanded headword.
    const size_t word = marked.find("zqmark", tilde);
    ASSERT_NE(word, std::string::npos);
    EXPECT_NE(marked.rfind("FFE040", word), std::string::npos) << marked.substr(tilde, 400);
}

TEST_F(PreviewPageTest, WithoutASelectedEntryTheDocumentInformationIsShown)
{
    const std::string page = Build();
    EXPECT_NE(page.find("stats.css"), std::string::npos);
    EXPECT_NE(page.find("class=\"DocumentInfo\""), std::string::npos);
    EXPECT_EQ(page.find("class=\"Entry\""), std::string::npos);
    EXPECT_NE(page.find("DocType=Zedra"), std::string::npos);
    const std::string records = ":</b> " + std::to_string(Dict()->GetLanguage(0)->GetNumEntries()) + "</span>";
    EXPECT_NE(page.find(records), std::string::npos);
    EXPECT_NE(page.find(" -&gt; <b>"), std::string::npos) << "two sections: the language pair";
    // Statistics asked for while an entry is selected: the same page, no entry table.
    Select(L"always");
    const std::string stats = Build(true, true);
    EXPECT_NE(stats.find("class=\"DocumentInfo\""), std::string::npos);
    EXPECT_EQ(stats.find("class=\"Entry\""), std::string::npos);
}

TEST_F(PreviewPageTest, AChangedEntryIsRedrawnInPlaceByItsWidgets)
{
    Select(L"always");
    Build();
    const moID id = state.pSelectedEntry->GetID();
    ASSERT_EQ(entryWidgets[id].size(), 3u);
    state.pSelectedEntry->SetAttributeSByID(1, L"alwayz");
    state.pSelectedEntry->SetEditFlags(0);
    state.pSelectedEntry->SetChanged(true, false);
    for (zcWidget* w : entryWidgets[id])
        w->MarkForRedraw();
    EXPECT_EQ(widgets.GetRootWidget().TreeRedraw(), 3u);
    ASSERT_EQ(scripts.size(), 3u) << "entry content, edit status and status icons";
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
    EXPECT_EQ(ids.GetNumMade(), 6u);
}

TEST_F(PreviewPageTest, EditStatusMarkers)
{
    zcEntry* entry = FindEntry(L"always");
    ASSERT_NE(entry, nullptr);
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
    zcStyle* headword = other->FindAttributeStyle(state.pSelectedEntry->GetElement(),
                                                  state.pSelectedEntry->GetElement()->FindAttributeByID(1));
    ASSERT_NE(headword, nullptr);
    headword->sColourF = L"AA0000";
    doc->AddStyleSet(other);
    state.options.bMultipleStyleSetsColumnView = true;
    const int before = doc->GetCurrentStyleSet();
    const std::string page = Build();
    EXPECT_EQ(doc->GetCurrentStyleSet(), before);
    EXPECT_NE(page.find("<td style=\"font-size:0.8em\">Print</td>"), std::string::npos);
    EXPECT_NE(page.find("color:#AA0000"), std::string::npos) << "the second column in its own style set";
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
    const unsigned sets = doc->GetNumStyleSets();
    const int before = doc->GetCurrentStyleSet();
    std::string page = Build();
    EXPECT_EQ(Count(page, "class=\"Entry\""), sets) << "one rendering per style set";
    EXPECT_NE(page.find("<b>Print:</b>"), std::string::npos);
    EXPECT_EQ(doc->GetCurrentStyleSet(), before) << "the document's current set is never switched";
    state.options.bPreviewAllStyleSets = false;
    EXPECT_EQ(Count(Build(), "class=\"Entry\""), 1u);
    state.options.bPreviewAllStyleSets = true;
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
    state.format.bEditMode = true;
    const std::string page = Build();
    ASSERT_GE(Count(page, "class=\"Entry\""), 2u + 3u + 1u) << "two renderings, three following, a reference";
    const std::string own = "e" + std::to_string(from->GetID()) + "-" + std::to_string(from->GetID());
    EXPECT_EQ(Count(page, "id=\"" + own + "\""), 1u) << "the selected entry is editable once";
    const std::set<std::wstring> ids = zCollectPageIDs(page);
    ASSERT_FALSE(ids.empty());
    for (const std::wstring& id : ids) {
        EXPECT_EQ(Count(page, "id=\"" + zToUTF8(id) + "\""), 1u) << zToUTF8(id) << " is unique";
        zsPageID parsed;
        EXPECT_TRUE(zParsePageID(id, parsed) && parsed.nEntry == from->GetID())
            << zToUTF8(id) << " belongs to the selected entry";
    }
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
    for (zcNode* child : state.pSelectedEntry->GetChildren())
        if (child->IsElementNode())
            elements.push_back(child);
    ASSERT_GE(elements.size(), 2u);
    zcNode* selected = elements.back();
    const std::set<unsigned> collapsed = zCollectSubtreeCollapseNodes(state.pSelectedEntry, selected);
    EXPECT_TRUE(collapsed.count(elements.front()->GetID()));
    EXPECT_FALSE(collapsed.count(selected->GetID()));
    EXPECT_TRUE(zCollectSubtreeCollapseNodes(state.pSelectedEntry, state.pSelectedEntry).empty());
    EXPECT_TRUE(zCollectSubtreeCollapseNodes(state.pSelectedEntry, FindEntry(L"apple")).empty());

    state.pSelectedNode = selected;
    const std::string open = Build();
    state.options.bPreviewSelectedSubtree = true;
    const std::string subtree = Build();
    EXPECT_NE(open, subtree) << "the option changes the page";
    EXPECT_GT(Count(subtree, "\xE2\x80\xA6"), Count(open, "\xE2\x80\xA6")) << "collapsed branches end in an ellipsis";
}

// A printed page leaves out the header with its toolbars and the snapshot tools: the page marks
// them and the shipped style sheet hides them in print.
TEST_F(PreviewPageTest, PrintLeavesOutTheToolbars)
{
    Select(L"always");
    std::string page = Build();
    EXPECT_NE(page.find("<table class=\"PreviewHeader\""), std::string::npos);
    const std::string css = zTestReadFile(std::filesystem::path(ZD_SOURCE_DIR) / "data/Preview/Preview.css");
    const size_t print = css.find("@media print");
    ASSERT_NE(print, std::string::npos);
    const std::string rules = css.substr(print, css.find("}\n}", print) - print);
    for (const char* hidden : {"table.PreviewHeader", ".generic-toolbar", ".pseudo_toolbar", ".waypoint-toolbar"})
        EXPECT_NE(rules.find(hidden), std::string::npos) << hidden;
    EXPECT_NE(rules.find("display: none"), std::string::npos);
}

TEST_F(PreviewPageTest, TheDocumentsOwnToolbarRowIsInTheHeader)
{
    Select(L"always");
    EXPECT_EQ(Build().find("<tr><td style=\"background-color:#e2e0d3;\"></td>"), std::string::npos) << "none by default";
    state.sCustomToolbarHTML = zSanitiseToolbarHTML(L"<b>Mine</b><a href=\"zedra://UI_CMD:26031\">x</a>");
    const std::string page = Build();
    const size_t row = page.find("<tr><td style=\"background-color:#e2e0d3;\"></td>");
    ASSERT_NE(row, std::string::npos);
    EXPECT_NE(page.find("<b>Mine</b><a>x</a></td>", row), std::string::npos);
    EXPECT_EQ(page.find("UI_CMD:26031"), std::string::npos);
}

TEST_F(PreviewPageTest, SnapshotToolbarSettings)
{
    std::string full, reduced, none;
    zAppendSnapshotToolbar(full, links, 0, "Original");
    zAppendSnapshotToolbar(reduced, links, 3, "");
    zAppendSnapshotToolbar(none, links, 1, "Original");
    EXPECT_EQ(Count(full, "<a href="), 11u);
    EXPECT_NE(full.find("<b>Original:</b>"), std::string::npos);
    EXPECT_EQ(Count(reduced, "<a href="), 2u);
    EXPECT_LT(reduced.find(">All with diffs<"), reduced.find("Show Differences"));
    EXPECT_EQ(reduced.find("<b>"), reduced.find("<b>Show Differences"));
    EXPECT_TRUE(none.empty());
}

TEST_F(PreviewPageTest, TheOriginalIsShownUnderTheSelectedEntry)
{
    Select(L"always");
    zcSnapshots snapshots;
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
    state.pSnapshots = &snapshots;
    EXPECT_EQ(Build().find("waypoint-toolbar"), std::string::npos) << "no snapshot at all";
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
    const size_t box = page.find("XML: [ <a href=\"zedra://COMMANDS_HEX/");
    ASSERT_NE(box, std::string::npos);
    EXPECT_TRUE(links.IsAllowed("section", "TogglePreviewXML")) << "its close link is on the page's allow-list";
    EXPECT_NE(page.find("<span style=\"color:#218429\">&lt;<span style=\"color:#3152A5\">", box), std::string::npos)
        << "tags green, element names blue";
    EXPECT_EQ(entryWidgets[state.pSelectedEntry->GetID()].size(), 4u) << "the row's three widgets and the XML view's";
    state.options.bXMLView = false;
    EXPECT_EQ(Build().find("XML: ["), std::string::npos);
}

TEST_F(PreviewPageTest, TheXMLTreeViewBoxHoldsTheTreeAboveTheXMLView)
{
    Select(L"always");
    zcEntry* given = nullptr;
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
    state.fnXMLTreeView = nullptr;
    EXPECT_EQ(Build().find("Close XML-Tree View"), std::string::npos) << "nothing to show: no box";
}

TEST_F(PreviewPageTest, TheXMLViewOfAVeryLongEntryIsCut)
{
    Select(L"always");
    state.pSelectedEntry->SetAttributeSByID(1, std::wstring(600000, L'a').c_str());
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
    zSetDocumentTrustCallback([](zcDocument*) { return true; });
    Select(L"always", 1);
    zcElement* entry = state.pSelectedEntry->GetElement();
    zcStyle* headword = doc->GetCurrentStyles()->FindAttributeStyle(
        entry, entry->FindAttributeByID(ATTRID_ENTRY_LEMMASIGN));
    ASSERT_NE(headword, nullptr);
    headword->SetLuaModifier(L"error('no such colour')");
    state.options.bRealTimeErrorChecks = true;
    const std::string page = Build();
    zSetDocumentTrustCallback(nullptr);
    const size_t box = page.find("Hide real-time error checks</a>");
    ASSERT_NE(box, std::string::npos) << "the selected entry has an error box";
    EXPECT_NE(page.find("Style script failed", box), std::string::npos);
    state.options.bRealTimeErrorChecks = false;
    zSetDocumentTrustCallback([](zcDocument*) { return true; });
    const std::string hidden = Build();
    zSetDocumentTrustCallback(nullptr);
    EXPECT_EQ(hidden.find("Style script failed"), std::string::npos) << "the box is off with real-time checks";
}

TEST_F(PreviewPageTest, TheRealtimeFilterChecksFindingsJoinTheErrorBoxOfTheSelectedEntry)
{
    Select(L"always", 1);
    std::vector<zcEntry*> asked;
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
    state.options.sBackupFolder = L"D:\\work\\Backups";
    EXPECT_NE(Build().find("your configured backups folder"), std::string::npos);
    state.options.sBackupFolder = L"D:\\other";
    EXPECT_EQ(Build().find("backups folder"), std::string::npos);
}

/// The references node of an entry (its direct child), or null.
zcReferences* ReferencesOf(zcEntry* entry)
{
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
    state.pSelectedEntry = from;
    state.pLanguage = zGetNodeSection(from);
    std::string page = Build();
    // The headings (their words come from the catalogue, which this test does not load).
    size_t heading = page.find("background-color: #261\"><b>");
    ASSERT_NE(heading, std::string::npos);
    EXPECT_NE(page.find(toLemma, heading), std::string::npos);
    EXPECT_NE(page.find("border-left: 1px solid white", heading), std::string::npos) << "nested rows";
    EXPECT_EQ(entryWidgets.count(to->GetID()), 1u) << "the referred entry's row has its widgets";

    state.pSelectedEntry = to;
    state.pLanguage = zGetNodeSection(to);
    page = Build();
    heading = page.find("background-color: #621\"><b>&gt;&gt; ");
    ASSERT_NE(heading, std::string::npos);
    EXPECT_NE(page.find(zToUTF8(zEscapeHTMLChars(from->GetLemmaSignL())), heading), std::string::npos);

    // The simple view: plain paragraphs between rules.
    std::string simple;
    zsPreviewPageTools tools{&ids, &links, nullptr, nullptr, &host};
    zAppendReferenceRows(simple, state, tools, true);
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
        refs = static_cast<zcReferences*>(doc->AllocateElementByID(ELEMID_REFERENCES));
        state.pSelectedEntry->AddChildLast(refs);
    }
    refs->RemoveAll();
    refs->AddRefEntry(state.pSelectedEntry, 0);
    std::vector<zcReferences*> referrers;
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
    b->SetID(shared);
    entry->SetEditFlags(0);
    doc->ClearDirty();
    EXPECT_EQ(zDoEntryRealTimeDuplicateIDCheck(doc.get(), entry, "FullPreviewRefresh"), 0)
        << "the shipped title list is empty";
    EXPECT_EQ(b->GetID(), shared);
    EXPECT_FALSE(entry->HasChanged());
    const wchar_t* name = Dict()->GetAttributeSByID(1);
    ASSERT_NE(name, nullptr);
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
    auto idsOf = [&] { return std::to_string(a->GetID()) + " " + std::to_string(b->GetID()); };
    const std::string before = idsOf();
    const zsLockProbe probe = zProbeWriteLock(
        doc.get(), [&] { EXPECT_EQ(zDoEntryRealTimeDuplicateIDCheck(doc.get(), entry, "FullPreviewRefresh", {name}), 2); },
        idsOf);
    EXPECT_TRUE(probe.waitedForReader);
    EXPECT_EQ(probe.seenByReader, before);
    EXPECT_NE(probe.after, before);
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
    host.fnCheck = [&](zcEntry* e, const char* context) {
        checkedAs = context;
        repaired += zDoEntryRealTimeDuplicateIDCheck(doc.get(), e, context, {name});
    };
    const int contentBefore = host.nContent;
    for (zcWidget* w : entryWidgets[entry->GetID()])
        w->MarkForRedraw();
    widgets.GetRootWidget().TreeRedraw();
    EXPECT_EQ(host.nDuplicateChecks, 1) << "one check, by the entry's content widget";
    EXPECT_EQ(checkedAs, "EntryRedraw");
    EXPECT_EQ(repaired, 2) << "both nodes that shared the ID";
    EXPECT_NE(a->GetID(), b->GetID());
    EXPECT_EQ(host.nContent, contentBefore + 1) << "the entry was written after the check";
}
} // namespace
