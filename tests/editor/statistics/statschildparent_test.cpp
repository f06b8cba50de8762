// The child/parent page: its cells over one and three sections, the structure's marks, and the
// filter links only where a section has counts between ordinary element types.
#include <gtest/gtest.h>

#include <regex>

#include "Shared/localisation/translate.h"
#include "editor/statistics/statschildparent.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "statsdoc.h"

using namespace statstest;

namespace
{

// The rows of the table, each as its cells' texts joined by "|".
std::vector<std::string> Rows(const std::string& page)
{
    std::vector<std::string> rows;
    const std::regex row("<tr>(.*?)</tr>"), cell("<td[^>]*><font[^>]*>(.*?)</font></td>");
    for (auto r = std::sregex_iterator(page.begin(), page.end(), row); r != std::sregex_iterator(); ++r) {
        const std::string text = (*r)[1];
        std::string joined;
        for (auto c = std::sregex_iterator(text.begin(), text.end(), cell); c != std::sregex_iterator(); ++c)
            joined += (joined.empty() ? "" : "|") + (*c)[1].str();
        rows.push_back(joined);
    }
    return rows;
}

std::string RowOf(const std::vector<std::string>& rows, const std::string& start)
{
    for (const std::string& r : rows)
        if (r.rfind(start, 0) == 0)
            return r;
    return "<none: " + start + ">";
}

// The link text as the catalogue of the run gives it (other tests of the program may load one).
std::string Filter() { return zToUTF8(zTranslate("STATISTICS_FILTER")); }

}  // namespace

TEST(StatsChildParent, OneSectionRowsAndMarks)
{
    zsSmallDoc d(1);
    zcEntry* e = d.Entry(0, L"a");
    zcNode* sense = d.Child(e, ELEMID_SENSE);
    d.TextChild(sense, ELEMID_TE, L"x");
    // Brought in without validation: a sense under a sense, and text under a sense.
    d.Child(sense, ELEMID_SENSE);
    sense->AddChildLast(d.doc->AllocateTextNodeWithValue(L"loose"));
    zsChildParentCounts counts;
    zDoStatsCountChildParent(d.doc.get(), counts);
    std::string page;
    zStatsAppendChildParentTable(page, counts, 1);
    const std::vector<std::string> rows = Rows(page);
    const std::string sense4 = std::to_string(ELEMID_SENSE), lemma4 = std::to_string(ELEMID_ENTRY),
                      te = std::to_string(ELEMID_TE);
    // Name, DTD mark, total, total link: the total is column 1, its link names all sections (1).
    EXPECT_EQ(RowOf(rows, "&nbsp;&nbsp;&nbsp;&nbsp;Lemma&nbsp;-&gt;&nbsp;Sense"),
              "&nbsp;&nbsp;&nbsp;&nbsp;Lemma&nbsp;-&gt;&nbsp;Sense|&nbsp;&nbsp;*|1|<a href=\"zedra://FILTER_CHILD_SECTION:1," +
                  lemma4 + "," + sense4 + "/\">" + Filter() + "</a>&nbsp;&nbsp;&nbsp;");
    EXPECT_EQ(RowOf(rows, "&nbsp;&nbsp;&nbsp;&nbsp;Sense&nbsp;-&gt;&nbsp;Sense"),
              "&nbsp;&nbsp;&nbsp;&nbsp;Sense&nbsp;-&gt;&nbsp;Sense|&nbsp;&nbsp;<span style=\"color:red\">(err_dtd)</span>|1|"
              "<a href=\"zedra://FILTER_CHILD_SECTION:1," + sense4 + "," + sense4 + "/\">" + Filter() + "</a>&nbsp;&nbsp;&nbsp;");
    EXPECT_EQ(RowOf(rows, "&nbsp;&nbsp;&nbsp;&nbsp;Sense&nbsp;-&gt;&nbsp;#text"),
              "&nbsp;&nbsp;&nbsp;&nbsp;Sense&nbsp;-&gt;&nbsp;#text|&nbsp;&nbsp;<span style=\"color:red\">(err_text#)</span>|1|&nbsp;")
        << "a text child never gets a link";
    EXPECT_EQ(RowOf(rows, "&nbsp;&nbsp;&nbsp;&nbsp;TE&nbsp;-&gt;&nbsp;#text"),
              "&nbsp;&nbsp;&nbsp;&nbsp;TE&nbsp;-&gt;&nbsp;#text|&nbsp;#&nbsp;|1|&nbsp;") << "a parent that holds text: #";
    // A permitted relation never met: 0, plain, no link.
    const std::string never = RowOf(rows, "&nbsp;&nbsp;&nbsp;&nbsp;Sense&nbsp;-&gt;&nbsp;Example");
    EXPECT_EQ(never.substr(never.size() - 9), "|0|&nbsp;") << never;
    // Special element types have counts but no links: the section under the dictionary.
    const std::string section = RowOf(rows, "&nbsp;&nbsp;&nbsp;&nbsp;Database&nbsp;-&gt;&nbsp;Section");
    EXPECT_EQ(section.substr(section.size() - 9), "|1|&nbsp;") << section;
    EXPECT_NE(page.find(" style=\"font-size:1.1em;\"><font color=\"#00B000\""), std::string::npos);
    EXPECT_EQ(RowOf(rows, "<b>Sense</b>"), "<b>Sense</b>|&nbsp;|&nbsp;|&nbsp;");

    page.clear();
    zStatsAppendChildParentTable(page, zsChildParentCounts{}, 1);
    EXPECT_EQ(page, "<table border=1 cellspacing=0 cellpadding=2></table>");
}

TEST(StatsChildParent, ThreeSectionsSixCountCellsAndLinksOnlyWhereCounted)
{
    zsSmallDoc d(2);
    zcNode* third = d.doc->AllocateElementByID(ELEMID_SECTION);
    d.dict->AddChildLast(third);
    ASSERT_EQ(d.doc->GetNumSections(), 3);
    d.Child(d.Entry(1, L"b"), ELEMID_SENSE);
    zsChildParentCounts counts;
    zDoStatsCountChildParent(d.doc.get(), counts);
    std::string page;
    zStatsAppendChildParentTable(page, counts, 3);
    const std::vector<std::string> rows = Rows(page);
    const std::string ids = std::to_string(ELEMID_ENTRY) + "," + std::to_string(ELEMID_SENSE);
    const std::string link = "<a href=\"zedra://FILTER_CHILD_SECTION:%s," + ids + "/\">" + Filter() + "</a>";
    auto Link = [&](const char* s) { return std::regex_replace(link, std::regex("%s"), s); };
    EXPECT_EQ(RowOf(rows, "&nbsp;&nbsp;&nbsp;&nbsp;Lemma&nbsp;-&gt;&nbsp;Sense"),
              "&nbsp;&nbsp;&nbsp;&nbsp;Lemma&nbsp;-&gt;&nbsp;Sense|&nbsp;&nbsp;*|0|&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;|1|" + Link("1") +
                  "&nbsp;&nbsp;&nbsp;&nbsp;|0|&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;|1|" + Link("3") + "&nbsp;&nbsp;&nbsp;");
    EXPECT_EQ(RowOf(rows, "<b>Sense</b>"), "<b>Sense</b>|&nbsp;|&nbsp;|&nbsp;|&nbsp;|&nbsp;|&nbsp;|&nbsp;|&nbsp;|&nbsp;")
        << "the heading row has as many cells as the rows under it";
    // Section counts are right-aligned, the total is not.
    const std::string right = " style=\"font-size:1.1em;\" align=\"right\"><font color=\"#00B000\" style=\"font-size:1.1em;color:green\">1<";
    EXPECT_NE(page.find(right), std::string::npos);
    const std::string green = "<font color=\"#00B000\" style=\"font-size:1.1em;color:green\">";
    EXPECT_NE(page.find("<td style=\"font-size:1.1em;\">" + green + "1</font></td><td style=\"font-size:1.1em;\">" + green + Link("3")),
              std::string::npos)
        << "the total count cell is not right-aligned";
}
