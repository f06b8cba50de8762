// The entry links of pages: what the writers write reads back to the same entry, and the
// generator's cross-references name the referenced entry, whatever the number of digits.
#include "export_fixture.h"
#include "quendle/export/entrylinks.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/htmlgenerator.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

#include <climits>
#include <regex>

namespace {

TEST(EntryLinks, EveryWrittenFormReadsBack)
{
    for (unsigned id : {1u, 3u, 9u, 10u, 13u, 100u, 65536u, 4294967295u}) {
        const std::string url = zEntryLinkURL(id);
        const zsEntryLink read = zReadEntryLink(zFromUTF8(url));
        EXPECT_EQ(read.eKind, zENTRYLINK_ID) << url;
        EXPECT_EQ(read.nID, id) << url;
    }
    for (const wchar_t* text : {L"a", L"ab", L"B", L"\u00e4", L"\u0161t", L"a/b", L"a?zt=1", L"a#b", L"100%", L"a b",
                                L"L:12", L"\u4e2d"}) {
        const std::string url = zEntrySearchLinkURL(text);
        const zsEntryLink read = zReadEntryLink(zFromUTF8(url));
        EXPECT_EQ(read.eKind, zENTRYLINK_SEARCH) << url;
        EXPECT_EQ(read.sSearch, text) << url;
    }
}

TEST(EntryLinks, ReadsEarlierFormsAndRefusesMalformedOnes)
{
    struct Case
    {
        const wchar_t* url;
        zeEntryLinkKind kind;
        unsigned id;
    };
    const Case cases[] = {
        {L"zedra://L13", zENTRYLINK_ID, 13},  // pages and exports of earlier versions
        {L"zedra://L3", zENTRYLINK_ID, 3},
        {L"zedra://L:13", zENTRYLINK_ID, 13},
        {L"zedra://L:007/", zENTRYLINK_ID, 7},
        {L"zedra://L:0/", zENTRYLINK_NONE, 0},
        {L"zedra://L:/", zENTRYLINK_NONE, 0},
        {L"zedra://L/", zENTRYLINK_NONE, 0},
        {L"zedra://L:12x/", zENTRYLINK_NONE, 0},
        {L"zedra://L:-1/", zENTRYLINK_NONE, 0},
        {L"zedra://L:4294967296/", zENTRYLINK_NONE, 0},
        {L"zedra://LUA_CMD:1/", zENTRYLINK_NONE, 0},
        {L"zedra://A:/", zENTRYLINK_NONE, 0},
        {L"http://L:12/", zENTRYLINK_NONE, 0},
        {L"#e12", zENTRYLINK_NONE, 0},
    };
    for (const Case& c : cases) {
        const zsEntryLink read = zReadEntryLink(c.url);
        EXPECT_EQ(read.eKind, c.kind) << zToUTF8(c.url);
        EXPECT_EQ(read.nID, c.id) << zToUTF8(c.url);
    }
    EXPECT_EQ(zReadEntryLink(L"zedra://A:ab").sSearch, L"ab");
}

struct EntryLinkGeneratorTest : ExportSampleTest
{
    std::string Write(zcEntry* entry)
    {
        zcMemoryOutStream out;
        zcHTMLGenerator gen;
        gen.SetDoc(doc.get());
        gen.SetStyles(doc->GetCurrentStyles());
        gen.SetFullPage(false);
        gen.SetInternalLinks(true);
        zcExportFormatted walk;
        EXPECT_TRUE(walk.Init(out, SExportOptions{}, &gen));
        walk.SetLanguage(entry->GetLanguage());
        walk.WriteArticle(entry);
        walk.Done();
        return out.GetString();
    }
};

// Every program link in the generator's page for an entry with a cross-reference reads back to
// the referenced entry.
TEST_F(EntryLinkGeneratorTest, CrossReferencesReadBackToTheirTarget)
{
    zcEntry* apple = FindEntry(L"apple");
    zcEntry* bread = FindEntry(L"bread");
    ASSERT_TRUE(apple && bread);
    const std::string html = Write(apple);
    const std::regex href("href=\"(zedra:[^\"]*)\"");
    int links = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it) {
        const zsEntryLink read = zReadEntryLink(zFromUTF8((*it)[1].str()));
        EXPECT_EQ(read.eKind, zENTRYLINK_ID) << (*it)[1].str();
        EXPECT_EQ(read.nID, bread->GetID()) << (*it)[1].str();
        ++links;
    }
    EXPECT_GT(links, 0);
}

} // namespace
