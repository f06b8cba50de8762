// The preview header and the document information page read back with html5lib: which links a
// dictionary, a termbase in columns mode, an administrator and the reader get, that every link
// carries the page's token, and the information block of the sample and of a termbase.
#include "editor/preview/previewpage.h"
#include "editor/shell/commandids.h"

#include "Shared/editing/structure.h"
#include "Shared/localisation/translate.h"
#include "quendle/base/globals.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/model/noderef.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/hex.h"
#include "quendle/text/utf.h"
#include "tests/quendle/export/export_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

namespace
{

// Expected texts go through the catalogue lookup at run time, so the comparisons hold whichever
// wording is loaded. The result is UTF-8 because the facts read back from the page are UTF-8 too.
std::string Tr(const char* key)
{
    return zToUTF8(zTranslate(key));
}

// The process id and the test's name keep parallel runs and different tests from overwriting each
// other's files. Two calls with the same name in one test give the same path, so a second ReadPage
// replaces the first one's files. current_test_info() is null outside a running test, so call this
// from a test body or fixture only.
std::string TempPath(const std::string& name)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "zd_previewheader_" + std::to_string(getpid()) + "_" + test->name() + "_" + name;
}

/// What html5lib reads from a page: its links (href, text) and a few marked parts.
struct PageFacts
{
    // Stays false unless the script ends with exit code 0. Check it before using values.at():
    // after a failed read the map is empty and at() throws.
    bool bRead = false;
    // One pair per anchor element in document order, repeats included; a missing href is stored as
    // an empty string.
    std::vector<std::pair<std::string, std::string>> links;
    // Keyed by banner, titlesortby, columnsmode, dashboard and info. The script prints all five on
    // each run, with an empty value where the part is missing, so after a successful read at()
    // finds them.
    std::map<std::string, std::string> values;
};

// Hands the page to a real HTML parser instead of searching its source, so the tests see links and
// texts as a browser would build them, with entities decoded. Page, script and output go through
// temporary files, and the output comes back as tab-separated lines: "a" for a link, "v" for a
// value.
PageFacts ReadPage(const std::string& page)
{
    const std::string html = TempPath("page.html");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before Python opens it. Binary mode keeps the bytes exactly as built.
    std::ofstream(html, std::ios::binary) << page;
    const std::string script = TempPath("read.py");
    // text() joins runs of whitespace into single blanks, so no tab or line break inside a text
    // can upset the line format. The sort-order span is looked for inside the header table, and in
    // the whole body only if there is no such table; a sort order written in the dashboard outside
    // it therefore does not count as the title's.
    std::ofstream(script) << R"PY(
import sys, html5lib
doc = html5lib.parse(open(sys.argv[1], 'rb').read(), namespaceHTMLElements=False)
body = doc.find('body')
def text(e):
    return ' '.join(''.join(e.itertext()).split())
for a in body.iter('a'):
    print('a\t%s\t%s' % (a.get('href') or '', text(a)))
banners = [p for p in body.iter('p') if 'Administration features enabled' in text(p)]
print('v\tbanner\t%d' % len(banners))
header = ([t for t in body.iter('table') if t.get('class') == 'PreviewHeader'] + [body])[0]
title = [s for s in header.iter('span') if s.get('class') == 'dash_sortby_info']
print('v\ttitlesortby\t%s' % (text(title[0]) if title else ''))
cells = [td for td in header.iter('td') if td.get('class') == 'ColumnsMode']
print('v\tcolumnsmode\t%s' % (cells[0].get('style') if cells else ''))
dash = [d for d in body.iter('div') if d.get('class') == 'dashboard2']
print('v\tdashboard\t%s' % (text(dash[0]) if dash else ''))
info = [d for d in body.iter('div') if d.get('class') == 'DocumentInfo']
print('v\tinfo\t%s' % (text(info[0]) if info else ''))
)PY";
    const std::string out = TempPath("facts.txt");
    PageFacts facts;
    // A missing interpreter, a missing html5lib or an exception in the script gives a nonzero
    // status, and the empty facts go back with bRead still false. The quotes keep a path with
    // blanks as one shell argument.
    if (std::system(("/usr/bin/python3 '" + script + "' '" + html + "' > '" + out + "'").c_str()) != 0)
        return facts;
    facts.bRead = true;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> parts;
        std::stringstream fields(line);
        for (std::string f; std::getline(fields, f, '\t');)
            parts.push_back(f);
        // getline yields no field after a trailing tab: "v", tab, "info", tab gives two parts, not
        // three. Padding to three makes parts[2] an empty string, so an empty value is stored
        // rather than read past the end.
        parts.resize(3);
        if (parts[0] == "a")
            facts.links.emplace_back(parts[1], parts[2]);
        else if (parts[0] == "v")
            facts.values[parts[1]] = parts[2];
    }
    return facts;
}

/// A link as a short name: call links as "iface.method(args)" joined by "+", others as their
/// text after the scheme without the token. `tokenOK` says whether the page's token is on it.
std::string LinkName(const std::string& href, const std::string& token, bool& tokenOK)
{
    // rfind with position 0 is a starts-with test. Only the hex links are decoded as calls; other
    // links are handled at the end of the function.
    const std::string scheme = "zedra://", hex = "zedra://COMMANDS_HEX/";
    if (href.rfind(hex, 0) == 0) {
        std::vector<uint8_t> bytes;
        zHexToBin(std::string_view(href).substr(hex.size()), bytes);
        const std::string text(bytes.begin(), bytes.end());
        // The semicolon belongs to the comparison, so a longer text that merely begins with the
        // token does not pass.
        tokenOK = text.rfind(token + ";", 0) == 0;
        std::string name;
        // Without a semicolon find gives npos, and npos + 1 wraps to 0, so the whole text is then
        // read as calls and the name still shows what the link held.
        std::stringstream calls(text.substr(text.find(';') + 1));
        for (std::string call; std::getline(calls, call, ';');) {
            std::vector<std::string> f;
            std::stringstream fields(call);
            for (std::string x; std::getline(fields, x, ',');)
                f.push_back(x);
            // The count is taken before the padding, because it decides whether brackets are
            // written. ",section,TogglePreviewXML" splits into an empty field and two names, count
            // 3, and becomes "section.TogglePreviewXML".
            // ",controller,FilterParserMatches,FindAllMatching,H,,UseDialog" has seven fields, and
            // its arguments become "(FindAllMatching,H,,UseDialog)" with the empty one kept.
            const size_t count = f.size();
            f.resize(std::max<size_t>(count, 3));
            std::string args;
            for (size_t i = 3; i < f.size(); ++i)
                args += (i > 3 ? "," : "") + f[i];
            name += (name.empty() ? "" : "+") + f[1] + "." + f[2] + (count > 3 ? "(" + args + ")" : "");
        }
        return name;
    }
    const std::string mark = "?zt=" + token;
    tokenOK = href.size() > mark.size() && href.compare(href.size() - mark.size(), mark.size(), mark) == 0;
    std::string name = href.rfind(scheme, 0) == 0 ? href.substr(scheme.size()) : href;
    // The name is cut at the mark even when the token behind it is wrong, so a link with a bad
    // token still compares by name while tokenOK reports the fault separately.
    const size_t at = name.find("?zt=");
    return at == std::string::npos ? name : name.substr(0, at);
}

// Builds pages from the sample dictionary without a row host or widgets, since these tests look at
// the header and the information block and select no entry. Tests change state between builds;
// whatever they do not reset carries over into the next page.
class PreviewHeaderTest : public ExportSampleTest
{
protected:
    zsPreviewPageState state;
    zcPreviewElementIDs ids;
    // Build writes its links through this object and LinkNames asks the same object for the token,
    // so check a page's links before building another page.
    zcPageCallLinks links;

    void SetUp() override
    {
        // The base fixture goes first because it loads doc, which the following lines read.
        ExportSampleTest::SetUp();
        state.pDoc = doc.get();
        state.pLanguage = Dict()->GetLanguage(0);
        state.sDataFolder = L"/data";
        // With 0 the header writes the generic toolbar these tests look for; the end of the first
        // test shows that 1 leaves it out.
        state.options.nAdvancedSearch = 0;
        SetMenuCommands(state.header);
    }
    // Kept apart from SetUp because a test that assigns a fresh zsPreviewHeaderState loses these
    // command numbers and has to set them again.
    static void SetMenuCommands(zsPreviewHeaderState& h)
    {
        h.menu.nNextFilterMatch = ID_EDIT_NEXT_FILTER_MATCH;
        h.menu.nFullScreen = ID_VIEW_FULLSCREEN;
        h.menu.nShowAll = ID_FORMAT_SHOWALL;
        h.menu.nNextStyleSet = ID_FORMAT_STYLESET;
        h.menu.nSorting = ID_DICT_SORTING;
        h.menu.nErrorCheck = ID_DICT_ERRORCHECK;
    }
    std::string Build()
    {
        zsPreviewPageTools tools;
        tools.pIDs = &ids;
        tools.pLinks = &links;
        return zCreatePreviewHtml(state, tools, false);
    }
    /// The page's link names; every link must carry the token.
    std::set<std::string> LinkNames(const PageFacts& facts)
    {
        // A set, so a link written twice on the page counts once. The token is still checked for
        // each occurrence, with a non-fatal EXPECT so that one run reports every link that lacks
        // it.
        std::set<std::string> names;
        for (const auto& [href, text] : facts.links) {
            bool tokenOK = false;
            names.insert(LinkName(href, links.GetToken(), tokenOK));
            EXPECT_TRUE(tokenOK) << "no page token on " << href << " (" << text << ")";
        }
        return names;
    }
};

TEST_F(PreviewHeaderTest, EachKindOfUserGetsTheLinksItMayUse)
{
    const std::string handle = zToUTF8(zDocumentToHandleText(doc.get()));
    // The empty field between the handle and UseDialog is an empty argument that LinkName keeps,
    // so both commas are needed here.
    const std::string advanced = "controller.FilterParserMatches(FindAllMatching," + handle + ",,UseDialog)";
    const std::set<std::string> viewing = {"section.TogglePreviewXML", "section.TogglePreviewXMLTree", advanced};
    const std::set<std::string> editing = {"section.ApplyActionToEntries(ParserApplyActions,filtered)",
                                           "section.ApplyActionToEntries(ParserApplyActions,tagged)",
                                           "section.ApplyActionToEntries(ParserApplyActions,selected)"};
    const std::string columns = "layout.toggle_columns_mode";
    // The first set is taken by value and returned with the second added, so viewing and editing
    // stay unchanged for the later cases.
    auto with = [](std::set<std::string> a, const std::set<std::string>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    zcAttribute* lemmaSign = doc->GetDTD()->FindElementByName(L"Lemma")->FindAttributeByName(L"LemmaSign");
    ASSERT_NE(lemmaSign, nullptr);
    struct Case
    {
        const char* name;
        // Applied to a fresh header state, so a case sets just the flags it is about and inherits
        // none from the case before it.
        std::function<void(zsPreviewHeaderState&)> set;
        std::set<std::string> links;  ///< the header's own links (style-set links left aside)
        int banner;
        std::string titleSortBy, columnsStyle;
    } cases[] = {
        {"dictionary", [](zsPreviewHeaderState& h) { h.bCanEdit = true; }, with(viewing, editing), 0, "", ""},
        {"termbase in columns mode",
         [&](zsPreviewHeaderState& h) {
             h.bCanEdit = true;
             h.bTermbase = true;
             h.bColumnsMode = true;
             h.pSortBy = lemmaSign;
         },
         with(with(viewing, editing), {columns}), 0, Tr("GENERIC_SORTBY") + ": Lemma::LemmaSign", "width:16px;padding:0;background-color:yellow"},
        {"termbase out of columns mode",
         [](zsPreviewHeaderState& h) { h.bTermbase = true; }, with(viewing, {columns}), 0, "",
         "width:16px;padding:0;background-color:#e2e0d3"},
        {"administrator",
         [](zsPreviewHeaderState& h) {
             h.bCanEdit = true;
             h.bAdministration = true;
         },
         with(viewing, editing), 1, "", ""},
        {"reader", [](zsPreviewHeaderState& h) { h.bReader = true; }, viewing, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.header = zsPreviewHeaderState();
        // Must follow the reset above, which cleared the command numbers, and precede c.set, so
        // that a case could still override them.
        SetMenuCommands(state.header);
        c.set(state.header);
        const PageFacts facts = ReadPage(Build());
        ASSERT_TRUE(facts.bRead) << "html5lib could not read the page";
        std::set<std::string> names = LinkNames(facts);
        // Takes out the links this test is not about: style sets, columns view, print, sorting,
        // duplicate finder and error checks. erase returns the next iterator, so the loop header
        // does not advance.
        for (auto it = names.begin(); it != names.end();)
            it = it->rfind("DOC_CMD/6,", 0) == 0 || *it == "preview_area.toggle_multiple_style_sets_columns_view" ||
                         *it == "preview_area.print" || *it == "UI_CMD:" + std::to_string(ID_DICT_SORTING) ||
                         *it == "preview_area.ToggleDuplicateFinder" || *it == "UI_CMD:" + std::to_string(ID_DICT_ERRORCHECK)
                     ? names.erase(it)
                     : std::next(it);
        // Whole sets are compared, so an extra link fails as well as a missing one; a reader who
        // was offered an editing link would show up here.
        EXPECT_EQ(names, c.links);
        EXPECT_EQ(facts.values.at("banner"), std::to_string(c.banner));
        EXPECT_EQ(facts.values.at("titlesortby"), c.titleSortBy);
        EXPECT_EQ(facts.values.at("columnsmode"), c.columnsStyle);
    }
    // The shipped default: no generic toolbar at all.
    state.header = zsPreviewHeaderState();
    state.header.bCanEdit = true;
    // bCanEdit is on, so the absence of the viewing and editing links below comes from this option
    // and not from missing rights.
    state.options.nAdvancedSearch = 1;
    std::set<std::string> names = LinkNames(ReadPage(Build()));
    for (const std::string& link : with(viewing, editing))
        EXPECT_EQ(names.count(link), 0u) << link;
}

TEST_F(PreviewHeaderTest, TheDashboardShowsSortOrderTagsFilterAndFullScreenWithTheirLinks)
{
    zcAttribute* lemmaSign = doc->GetDTD()->FindElementByName(L"Lemma")->FindAttributeByName(L"LemmaSign");
    const int total = Dict()->GetLanguage(0)->GetNumEntries();
    // The header counts chosen here differ from each other so that a swapped number shows: 2
    // tagged, 7 matches, 5 listed and 1 override must appear as "2 / total" and "(7) in 5 / total"
    // with the override count behind it.
    state.header.pSortBy = lemmaSign;
    state.header.nTagged = 2;
    state.header.nEntries = total;
    state.header.bFilterActive = true;
    state.header.nFilterMatches = 7;
    state.header.nListed = 5;
    state.header.nOverrides = 1;
    state.header.bFullScreen = true;
    state.options.bShowAll = true;
    const PageFacts facts = ReadPage(Build());
    ASSERT_TRUE(facts.bRead);
    const std::string dash = facts.values.at("dashboard");
    for (const std::string& part :
         {Tr("GENERIC_SORTBY") + ": Lemma::LemmaSign", "[ Tagged entries: 2 / " + std::to_string(total) + " ]",
          "(7) in 5 / " + std::to_string(total) + "; " + Tr("PREVIEW_FILTERED_OVERRIDES") + ": 1",
          "(" + Tr("FILTER_UNAPPLY") + ")", std::string("Next"), "[" + Tr("MENU_FORMAT_SHOWALL") + "]",
          " " + Tr("MENU_VIEW_FULLSCREEN") + "]"})
        EXPECT_NE(dash.find(part), std::string::npos) << part << " in: " << dash;
    const std::set<std::string> names = LinkNames(facts);
    for (const std::string& link : {std::string("FILTERED/"), std::string("FILTER_UNAPPLY/"),
                                     "UI_CMD:" + std::to_string(ID_EDIT_NEXT_FILTER_MATCH),
                                     "UI_CMD:" + std::to_string(ID_FORMAT_SHOWALL),
                                     "UI_CMD:" + std::to_string(ID_VIEW_FULLSCREEN)})
        EXPECT_EQ(names.count(link), 1u) << link;
    EXPECT_EQ(facts.values.at("titlesortby"), "") << "a dictionary's sort order is in the dashboard only";

    // Without highlights the count has no "(M) in"; nothing to show: no dashboard.
    state.header.nFilterMatches = 0;
    EXPECT_NE(ReadPage(Build()).values.at("dashboard").find(": 5 / " + std::to_string(total)), std::string::npos);
    // Both resets are needed for an empty dashboard: the tag, filter and full-screen parts come
    // from the header state, but the show-all part comes from the options.
    state.header = zsPreviewHeaderState();
    state.options.bShowAll = false;
    EXPECT_EQ(ReadPage(Build()).values.at("dashboard"), "");
}

TEST_F(PreviewHeaderTest, TheInformationBlockOfTheSample)
{
    state.header.bCanEdit = true;
    // The part from the colon up to the question mark must vanish: the page is expected to show
    // "reader?/data/a&b.zddict". The ampersand is expected plain because the facts hold parsed
    // text.
    state.sDataSourceName = L"reader:s3cret?/data/a&b.zddict";
    // The flag is a global shared with the other tests, so its value is kept here and put back
    // right after the page is built.
    const bool debug = g_bShowDebugInfo;
    g_bShowDebugInfo = true;
    // Two entries with change dates: the newest is shown.
    zcLanguage* language = Dict()->GetLanguage(0);
    EXPECT_EQ(zSectionLastModifiedText(language), L"-") << "the sample's entries carry no change dates";
    zcAttribute* changed = zAddAttribute(doc.get(), doc->GetDTD()->GetElementByID(ELEMID_ENTRY), L"Modified",
                                         ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr);
    ASSERT_NE(changed, nullptr);
    // The older date sits on the earlier entry, so taking the first date found would give 2023 and
    // fail. The expected text is formatted by zcDateTime from UTC parts rather than typed in.
    language->GetEntry(3)->SetAttributeS(changed, L"2024-05-06 07:08:09");
    language->GetEntry(1)->SetAttributeS(changed, L"2023-01-01 00:00:00");
    const zcDateTime newest = zcDateTime::FromUTC(2024, 5, 6, 7, 8, 9);
    const std::string modified = zToUTF8(newest.FormatISODate() + L" " + newest.FormatISOTime());
    const PageFacts facts = ReadPage(Build());
    g_bShowDebugInfo = debug;
    ASSERT_TRUE(facts.bRead);
    const std::string info = facts.values.at("info");
    for (const std::string& part :
         {Tr("PREVIEW_RECORDS") + ": " + std::to_string(language->GetNumEntries()), Tr("PREVIEW_DATABASELASTMODIFIED") + ": " + modified,
          Tr("PREVIEW_DATASOURCE") + std::string(": \"reader?/data/a&b.zddict\""), std::string("DocType=Zedra"),
          std::string("Search index:Off"), std::string("Entry auto-sort method:"),
          std::string("AllowRefsToAllNodeTypes:N, AllowRefsToAllSections:N"), std::string("(rootnode id="),
          std::string("RepairDupIDsOnSave:"), std::string("LuaStackSize:"), std::string("Terminology Duplicate Finder"),
          std::string("Error Checks")})
        EXPECT_NE(info.find(part), std::string::npos) << part << " in: " << info;
    EXPECT_EQ(info.find("s3cret"), std::string::npos) << "the password is not shown";
    const std::set<std::string> names = LinkNames(facts);
    for (const std::string& link : {"UI_CMD:" + std::to_string(ID_DICT_SORTING), "UI_CMD:" + std::to_string(ID_DICT_ERRORCHECK),
                                     std::string("preview_area.ToggleDuplicateFinder"), std::string("preview_area.print")})
        EXPECT_EQ(names.count(link), 1u) << link;

    // The reader: no debug lines unless asked, and no editor commands.
    state.header = zsPreviewHeaderState();
    // The command numbers are set again so that the missing error checks below are the effect of
    // bReader and not of a header without commands.
    SetMenuCommands(state.header);
    state.header.bReader = true;
    const std::string reader = ReadPage(Build()).values.at("info");
    EXPECT_EQ(reader.find("RepairDupIDsOnSave"), std::string::npos);
    EXPECT_EQ(reader.find("Error Checks"), std::string::npos);
    EXPECT_EQ(reader.find("Duplicate Finder"), std::string::npos);
    EXPECT_NE(reader.find(Tr("PREVIEW_PRINT")), std::string::npos);
}

// Builds a termbase by hand and calls the information block's writer directly, without the rest of
// the page. The DTD is created before the dictionary and entry are allocated, since both are
// allocated by element id.
TEST(PreviewDocumentInfo, ATermbaseShowsItsLanguageCodeSortMethodAndNoChangeDate)
{
    zcDocument doc;
    doc.CreateDoc(L"Terminology");
    doc.CreateEmptyTermDTD();
    doc.SetupDefaultSorting();
    auto* dict = static_cast<zcDictionary*>(doc.AllocateElementByID(ELEMID_DICTIONARY));
    doc.SetDictionary(dict);
    dict->Create(L"Terms <&>", L"English", 0, L"French", 0, L"", L"");
    zcLanguage* english = doc.GetSection(0);
    ASSERT_NE(english, nullptr);
    zcAttribute* lang = zAddAttribute(&doc, english->GetElement(), L"xml:lang", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr);
    ASSERT_NE(lang, nullptr);
    // The quote and the tag-like part test escaping twice: the parsed text must show the value
    // whole, and the raw page must not contain the tag.
    english->SetAttributeS(lang, L"en\"<x>");
    auto* e = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY, true, true));
    e->SetLemmaSign(L"house");
    english->AddChildLast(e);

    zsPreviewPageState state;
    state.pDoc = &doc;
    state.pLanguage = english;
    state.header.bTermbase = true;
    zcPreviewElementIDs ids;
    zcPageCallLinks links;
    std::string page;
    zAppendDocumentInfo(page, state, links);
    // The block is only a fragment, so it is wrapped in a minimal document for the parser.
    const PageFacts facts = ReadPage("<!DOCTYPE html><html><body>" + page + "</body></html>");
    ASSERT_TRUE(facts.bRead);
    const std::string info = facts.values.at("info");
    // May be null; the block is then expected to say "(disabled)" instead of a method's name.
    const zcSortMethod* sort = english->GetSectionSortMethod();
    for (const std::string& part :
         {std::string("English -> French"), Tr("PREVIEW_RECORDS") + ": 1", Tr("PREVIEW_DATABASELASTMODIFIED") + ": -",
          Tr("PREVIEW_DATASOURCE") + ": \"-\"", std::string("DocType=Terminology"), std::string("lang=\"en\"<x>\""),
          std::string("Search index:Off"),
          "Entry auto-sort method:" + (sort ? zToUTF8(sort->GetName()) : std::string("(disabled)"))})
        EXPECT_NE(info.find(part), std::string::npos) << part << " in: " << info;
    EXPECT_EQ(page.find("<x>"), std::string::npos) << "the language code is escaped";
}

} // namespace
