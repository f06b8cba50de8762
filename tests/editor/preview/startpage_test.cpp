// The start page: tabs, tasks with the recent list, samples, help, extensions and backups pages,
// and the links it accepts (only its own, fully decoded).
#include "editor/preview/backupmanager.h"
#include "editor/preview/startpage.h"

#include "Shared/localisation/translate.h"
#include "quendle/io/io.h"
#include "quendle/text/escape.h"
#include "quendle/text/utf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;

// Overlapping matches count too, because the next search starts one character after the last hit:
// "aa" in "aaa" gives 2.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

/// Every href of the page, HTML entities undone, as a view would report the link.
std::vector<std::wstring> Hrefs(const std::string& page)
{
    std::vector<std::wstring> out;
    // Compiled once for the whole run. The group takes what stands before the next double quote,
    // so a quote inside a link has to be written as an entity for the link to come out whole.
    static const std::regex href("href=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator(); ++it)
        out.push_back(zUnescapeHTMLCharacters(zFromUTF8((*it)[1].str())));
    return out;
}

/// The link a web view reports for an href: non-ASCII and blanks percent-encoded, the rest kept.
std::wstring AsBrowserReports(const std::wstring& href)
{
    std::wstring out;
    // Read as unsigned char, so that bytes from 0x80 up compare greater than 0x7e instead of
    // negative. An é is C3 A9 in UTF-8 and becomes %C3%A9, a blank becomes %20. A percent sign is
    // kept, since encoding it would turn an escape already in the href, such as %20, into %2520.
    for (unsigned char b : zToUTF8(href)) {
        if (b > 0x7e || b == ' ') {
            // Room for the percent sign, two hex digits and the terminating null.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", b);
            out += zFromUTF8(buf);
        } else {
            out += (wchar_t)b;
        }
    }
    return out;
}

// Build fills links with what the page wrote, and Click asks the same object whether a link was
// among it, so a test builds first and clicks afterwards. Building another page replaces the
// accepted links: UI_CMD:26349 is taken after the help page and refused once the extensions page
// is built.
class StartPageTest : public ::testing::Test
{
protected:
    zsStartPageContext c;
    zcStartPageLinks links;

    void SetUp() override
    {
        c.sDataFolder = L"/opt/zedra/Data";
        c.sAppDataFolder = L"/opt/zedra/Data";
        c.sStyleSheet = L"/opt/zedra/Data/StartPage.css";
        c.web.sChangeLog = L"https://zedra.example/changelog/";
        c.web.sStore = L"https://zedra.example/store/";
        c.web.sWebSite = L"https://zedra.example/";
        c.web.sAIArticle = L"https://zedra.example/ai/";
        c.web.sLuaDocs = L"https://zedra.example/lua/";
        c.web.sLuaSamples = L"https://zedra.example/lua-samples/";
    }
    std::string Build() { return zBuildStartPage(c, links); }
    zsStartPageAction Click(const std::wstring& link, bool reader = false)
    {
        return zParseStartPageLink(link, links, reader);
    }
};

TEST_F(StartPageTest, TabsHighlightTheSelectedPage)
{
    c.nSelectedPage = STARTPAGE_HELP;
    std::string page = Build();
    EXPECT_EQ(Count(page, "class=\"tasksectionheader title_selected\""), 2u);  // Help and the bit width
    EXPECT_NE(page.find(">64-bit</a>"), std::string::npos);
    EXPECT_NE(page.find("<a class=\"tasksectionheader title\" href=\"zedra://SP_SELECT_PAGE/3\">"), std::string::npos);
    c.nSelectedPage = 7;  // not a page: the tasks page, no tab highlighted
    page = Build();
    EXPECT_EQ(Count(page, "title_selected"), 0u);
    EXPECT_NE(page.find("zedra://NEW/"), std::string::npos);
    EXPECT_NE(page.find("StartPage.css"), std::string::npos);
}

TEST_F(StartPageTest, TheRecentListShowsTwelveEntriesOrTheNoRecentText)
{
    std::string page = Build();
    // Without recent files there is no table at all. The text in its place is translated, escaped
    // and converted here as well, so the check does not depend on the interface language.
    EXPECT_EQ(page.find("<table border=0 cellpadding=1"), std::string::npos);
    EXPECT_NE(page.find(zToUTF8(zEscapeHTMLChars(zTranslate("STARTPAGE_NO_RECENT")))), std::string::npos);
    // Thirteen entries, dict0 to dict12, are one more than the page shows. Rows are numbered from
    // 1, so row 12 holds dict11, and dict12 must appear nowhere.
    for (int i = 0; i < 13; ++i)
        c.aRecent.push_back(L"zddict|/home/u/dict" + std::to_wstring(i) + L".zddict");
    page = Build();
    EXPECT_EQ(Count(page, "class=\"mru\""), 12u);
    EXPECT_NE(page.find("<td valign=\"top\">12.</td>"), std::string::npos);
    EXPECT_EQ(page.find("<td valign=\"top\">13.</td>"), std::string::npos);
    EXPECT_NE(page.find("/home/u/dict11.zddict</font>"), std::string::npos);
    EXPECT_EQ(page.find("dict12.zddict"), std::string::npos);
}

TEST_F(StartPageTest, DataSourcesWithOpenAreListedWithTheirGUIDAndTooltip)
{
    zsStartPageSource tbx;
    tbx.sName = L"TBX (TermBase eXchange)";
    tbx.nFlags = IOFLAG_OPEN;
    zStringToGUID(tbx.guid, L"{01020304-0506-0708-090A-0B0C0D0E0F10}");
    // Differs from the first source in its name alone, with the same GUID. The link is therefore
    // expected twice, while the tooltip is expected once: it depends on the name and not on the
    // GUID.
    zsStartPageSource other = tbx;
    other.sName = L"TBX (TermBase eXchange) copy";
    zsStartPageSource exportOnly = tbx;
    exportOnly.sName = L"Export only";
    // Without IOFLAG_OPEN the source must be left out of the list.
    exportOnly.nFlags = 0;
    c.aSources = {tbx, other, exportOnly};
    const std::string page = Build();
    // The GUID's bytes in memory order on a little-endian machine: the first three fields are
    // reversed (01020304 becomes 04030201, 0506 becomes 0605, 0708 becomes 0807), the last eight
    // bytes stay in order.
    const std::string link = "zedra://OPEN/04030201060508070" "90A0B0C0D0E0F10";
    EXPECT_EQ(Count(page, "href=\"" + link + "\""), 2u);
    EXPECT_EQ(Count(page, "title=\"Open and import terminology data"), 1u);
    EXPECT_EQ(page.find("Export only"), std::string::npos);
    const zsStartPageAction a = Click(zFromUTF8(link));
    EXPECT_EQ(a.eKind, SPA_OPEN_SOURCE);
    EXPECT_EQ(a.guid, tbx.guid);
}

TEST_F(StartPageTest, OnlyLinksThePageWroteAreAccepted)
{
    // Blanks, a non-ASCII letter, a percent sign, a hash and backslashes: characters that are lost
    // or misread if the page escapes too little or the parser decodes once too often.
    c.aRecent = {L"zddict|/home/u/My Files/caf\u00e9 100% #1.zddict", L"zddict|\\\\server\\share\\d.zddict"};
    const std::string page = Build();
    // The written links, as the view reports them, come back as exactly what was listed.
    std::vector<std::wstring> opened;
    for (const std::wstring& href : Hrefs(page))
        if (zsStartPageAction a = Click(AsBrowserReports(href)); a.eKind == SPA_OPEN_RECENT)
            opened.push_back(a.sText);
    // Equality also checks the order, that neither file is listed twice and that no other recent
    // link is on the page.
    EXPECT_EQ(opened, c.aRecent);
    struct Case
    {
        const wchar_t* link;
        zeStartPageAction expected;
    };
    // A known command is not enough, since its argument must have been written as well: 26012 is
    // on this page and 5022 is not. The second case names a listed file, but under a command the
    // page did not write for it. An unlisted https link is refused, whereas file: and javascript:
    // links give SPA_NONE, so the two results must be kept apart.
    const Case cases[] = {
        {L"zedra://OPEN_RECENT/zddict|/etc/passwd", SPA_REFUSED},
        {L"zedra://OPEN_NO_MRU/zddict|/home/u/My Files/caf\u00e9 100% #1.zddict", SPA_REFUSED},
        {L"zedra://UI_CMD:5022/", SPA_REFUSED},
        {L"zedra://UI_CMD:26012/", SPA_UI_COMMAND},
        {L"zedra://CALLMETHOD_NAMED_INTERFACE/controller/ToggleNoUpdateTimestamps", SPA_REFUSED},
        {L"zedra://CALLMETHOD_NAMED_INTERFACE/Launch/zdCorpusLinked", SPA_CALL_INTERFACE},
        {L"zedra://openlink:evil.example/", SPA_REFUSED},
        {L"https://evil.example/", SPA_REFUSED},
        {L"file:///etc/passwd", SPA_NONE},
        {L"javascript:alert(1)", SPA_NONE},
        {L"zedra://SP_SAMPLES/", SPA_SELECT_PAGE},
        {L"zedra://NEW/", SPA_NEW},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Click(k.link).eKind, k.expected) << zToUTF8(k.link);
    // The part after the command is split at the slash: the interface name goes to sText, the
    // method name to sText2.
    const zsStartPageAction call = Click(L"zedra://CALLMETHOD_NAMED_INTERFACE/Launch/zdCorpusLinked");
    EXPECT_EQ(call.sText, L"Launch");
    EXPECT_EQ(call.sText2, L"zdCorpusLinked");
    EXPECT_EQ(Click(L"zedra://UI_CMD:26012/").nValue, 26012);
}

TEST_F(StartPageTest, HelpSamplesAndExtensionsPages)
{
    c.nSelectedPage = STARTPAGE_HELP;
    std::string page = Build();
    EXPECT_EQ(Click(L"zedra://UI_CMD:26349/").nValue, 26349);
    EXPECT_EQ(Click(L"zedra://SP_HELP_FAQ/").eKind, SPA_HELP_FAQ);
    zsStartPageAction web = Click(L"https://zedra.example/lua-samples/");
    EXPECT_EQ(web.eKind, SPA_WEB);
    EXPECT_EQ(web.sText, L"https://zedra.example/lua-samples/");
    EXPECT_NE(page.find("This is the 64-bit version of this application.<br/><br/>Please use"), std::string::npos);

    c.nSelectedPage = STARTPAGE_EXTENSIONS;
    page = Build();
    // Each number must come back from the link as nValue, which shows that the page just built
    // wrote all three commands.
    for (int id : {26207, 26206, 26205})
        EXPECT_EQ(Click(L"zedra://UI_CMD:" + std::to_wstring(id) + L"/").nValue, id);
    EXPECT_NE(page.find(" Install an extension/plug-in (.zip)</a>"), std::string::npos);
    EXPECT_EQ(Click(L"zedra://UI_CMD:26349/").eKind, SPA_REFUSED);  // not on this page

    c.nSelectedPage = STARTPAGE_SAMPLES;
    // Each sample gets one bullet and is labelled with its file name without folder and extension,
    // so terms.zterm shows as "terms".
    c.aSamples = {L"/opt/zedra/Projects/Samples/sample.zddict", L"/opt/zedra/Projects/Samples/terms.zterm"};
    page = Build();
    EXPECT_EQ(Count(page, "bullet.gif"), 2u);
    EXPECT_NE(page.find(">terms</font></a><br />"), std::string::npos);
    // Here %7C is the bar and %2F a slash; sText holds them decoded. The prefix is zddict even
    // though the file ends in .zterm.
    const zsStartPageAction sample = Click(L"zedra://OPEN_RECENT/zddict%7C%2Fopt%2Fzedra%2FProjects%2FSamples%2Fterms.zterm");
    EXPECT_EQ(sample.eKind, SPA_OPEN_RECENT);
    EXPECT_EQ(sample.sText, L"zddict|/opt/zedra/Projects/Samples/terms.zterm");
}

TEST_F(StartPageTest, TheReaderHasNoBackupsTab)
{
    c.bReader = true;
    const std::string page = Build();
    EXPECT_EQ(page.find("SP_BACKUPS"), std::string::npos);
    EXPECT_EQ(page.find("zedra://NEW/"), std::string::npos);
    // SP_HELP carries no number and must still give page 3, while SP_SELECT_PAGE takes the number
    // from the link.
    EXPECT_EQ(Click(L"zedra://SP_HELP/", true).nValue, 3);
    EXPECT_EQ(Click(L"zedra://SP_SELECT_PAGE/2", true).nValue, 2);
}

TEST(StartPageGUID, OnlyThirtyTwoUpperCaseDigits)
{
    zGUID g;
    EXPECT_TRUE(zStartPageGUIDFromText(L"000102030405060708090A0B0C0D0E0F", g));
    // The last pair of digits ends up in the last byte, so the text is read in memory order.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&g)[15], 0x0F);
    // The same digits in lower case are refused, and so are 4 and 34 digits: the length must be
    // exactly 32.
    EXPECT_FALSE(zStartPageGUIDFromText(L"000102030405060708090a0b0c0d0e0f", g));
    EXPECT_FALSE(zStartPageGUIDFromText(L"0001", g));
    EXPECT_FALSE(zStartPageGUIDFromText(L"000102030405060708090A0B0C0D0E0F00", g));
}

TEST(BackupsPage, ListsEveryFileWithSizesAndOpensWithoutTheRecentList)
{
    // The process ID keeps test runs going on at the same time out of each other's folder; what an
    // earlier process with the same ID left behind is removed first.
    const fs::path root = fs::temp_directory_path() / ("zd_backups_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "old");
    // The temporary stream is closed at the end of the statement, so the full 1500 bytes are on
    // disk before the page reads the sizes. With the 1000 bytes of the second file the total is
    // 2,500.
    std::ofstream(root / "a.zddict") << std::string(1500, 'x');
    std::ofstream(root / "old" / "b c.zddict") << std::string(1000, 'y');
    const std::wstring folder = zFromUTF8(root.string());
    CBackupManager manager;
    zcStartPageLinks links;
    std::string page;
    manager.GeneratePage(page, folder, links);
    EXPECT_EQ(manager.GetFiles().size(), 2u);
    EXPECT_NE(page.find("<td><b>2,500</b></td>"), std::string::npos);
    EXPECT_NE(page.find(">a.zddict</font></a></td>"), std::string::npos);
    EXPECT_NE(page.find(">old/b c.zddict</font></a></td>"), std::string::npos);
    EXPECT_NE(page.find(" align=right>1,500</td>"), std::string::npos);
    // The whole argument is escaped, including the bar, the slashes and the blank in "b c.zddict".
    // It must match the link of the file in the subfolder and come back unescaped.
    const zsStartPageAction open =
        zParseStartPageLink(L"zedra://OPEN_NO_MRU/" + zFromUTF8(zURLEscape(L"zddict|" + folder + L"/old/b c.zddict")),
                            links, false);
    EXPECT_EQ(open.eKind, SPA_OPEN_BACKUP);
    EXPECT_EQ(open.sText, L"zddict|" + folder + L"/old/b c.zddict");
    EXPECT_EQ(zParseStartPageLink(L"zedra://SP_BACKUPS_FOLDER_CONFIGURE/", links, false).eKind,
              SPA_BACKUPS_FOLDER_CONFIGURE);
    EXPECT_EQ(zParseStartPageLink(L"zedra://SP_BACKUPS/", links, false).nValue, STARTPAGE_BACKUPS);

    // An empty or missing folder: the header, a total of 0 and no rows.
    for (const std::wstring& f : {zFromUTF8((root / "old" / "none").string()), std::wstring()}) {
        // Emptied so that rows of the previous page cannot be found in this one, whether
        // GeneratePage appends or replaces.
        page.clear();
        manager.GeneratePage(page, f, links);
        EXPECT_NE(page.find("<td><b>0</b></td>"), std::string::npos);
        EXPECT_EQ(page.find("OPEN_NO_MRU"), std::string::npos);
        EXPECT_NE(page.find("SP_BACKUPS_FOLDER_OPEN"), std::string::npos);
    }
    fs::remove_all(root);
    // A path outside the folder stays whole. One inside it loses the folder and the separator
    // after it, with backslashes too.
    EXPECT_EQ(CBackupManager::DisplayPath(L"/b/x", L"/a"), L"/b/x");
    EXPECT_EQ(CBackupManager::DisplayPath(L"D:\\Backups\\a.zddict", L"D:\\Backups"), L"a.zddict");
}

TEST(SampleDocuments, FoundByExtensionOrder)
{
    const fs::path root = fs::temp_directory_path() / ("zd_samples_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Projects" / "Samples");
    for (const char* name : {"z.zterm", "b.zddict", "a.zddict", "notes.txt"})
        std::ofstream(root / "Projects" / "Samples" / name) << "x";
    const auto found = zFindSampleDocuments(zFromUTF8(root.string()));
    // notes.txt has no sample extension and is left out. The assertion stops the test here if
    // fewer are found, because the lines below index into the result.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_NE(found[0].find(L"a.zddict"), std::wstring::npos);
    EXPECT_NE(found[2].find(L"z.zterm"), std::wstring::npos);
    EXPECT_TRUE(zFindSampleDocuments(L"/nonexistent").empty());
    fs::remove_all(root);
}

}  // namespace
