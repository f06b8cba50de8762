/*
 * Checks the text written at the top of a generated HTML page and how a style sheet gets into that
 * head. One fixture replaces the global data path and application name and runs without a current
 * document, so the output rests on known values. The other starts from a sample document, whose
 * current style set then supplies the colours. Both clear the application's current document on
 * teardown, since it outlives a single test. The style sheet test needs no fixture and works on
 * files in its own temporary folder.
 */
#include "Shared/htmlview/pagehead.h"

#include "quendle/base/globals.h"
#include "quendle/model/document.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"
#include "tests/quendle/export/export_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace
{
class PageHeadTest : public ::testing::Test
{
protected:
    // These initialisers run when the fixture object is built, before SetUp overwrites the
    // globals, so TearDown can put the earlier values back.
    std::wstring m_sOldData = g_sDataPath, m_sOldName = g_sAppName;
    void SetUp() override
    {
        // The blank in this path has to come out as %20 in the script address that the first test
        // expects.
        g_sDataPath = L"/opt/zd data";
        g_sAppName = L"Zedra";
        zApp()->AppSetDoc(nullptr);
    }
    void TearDown() override
    {
        zApp()->AppSetDoc(nullptr);
        g_sDataPath = m_sOldData;
        g_sAppName = m_sOldName;
    }
};

TEST_F(PageHeadTest, WritesTheWholeHeadWithoutADocument)
{
    // The text already in the string shows that the header is appended and does not replace it.
    std::string page = "kept:";
    zGenerateHTMLHeader(page, nullptr, false, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(page,
              "kept:<!DOCTYPE html>\r\n<html DIR=\"LTR\">\r\n<head>\r\n"
              "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
              "<script src=\"file:///opt/zd%20data/base64.js\"></script>\r\n"
              "<script>function zToggleVisibleInlineBlock(ID)\r\n"
              "{var x = document.getElementById(ID); if (x == null) return; \r\n"
              "var ob = x.style;ob.display = (ob.display == 'inline-block') ? 'none' : 'inline-block';}\r\n"
              "</script>\r\n"
              "<style>.zClickable{font-weight:bold} .zClickable:hover{text-decoration:underline;cursor:pointer}</style>\r\n"
              "<title>Zedra</title>\r\n"
              "<style><!--\r\n.Indent{margin-left:5pt;text-indent:-5pt;}\r\n//-->\r\n</style>\r\n"
              "</head>\r\n"
              "<body contentEditable=\"false\" scroll=\"auto\" text=\"#000000\" bgcolor=\"#FFFFFF\" >\r\n");
}

TEST_F(PageHeadTest, TitleDirectionColoursAndExtras)
{
    std::string page;
    const std::vector<std::string> lines = {"<meta name=\"a\" content=\"b\">", "<link rel=\"x\">"};
    // Colours are passed as six hex digits without the #, which the header adds: 112233 becomes
    // text="#112233".
    zGenerateHTMLHeader(page, "<b>A & B</b>", true, "onload=\"init()\"", "112233", "000000", ".x{}", &lines);
    EXPECT_NE(page.find("<html DIR=\"RTL\">"), std::string::npos);
    EXPECT_NE(page.find("<title>_b_A & B_/b_</title>"), std::string::npos) << "angle brackets become _";
    // Right-to-left pages move the indent margin from the left side to the right. The caller's own
    // CSS goes into the same style block, directly before its closing mark.
    EXPECT_NE(page.find(".Indent{margin-right:5pt;text-indent:-5pt;}\r\n.x{}//-->"), std::string::npos);
    EXPECT_EQ(page.find("#5060FF"), std::string::npos) << "a given dark background gets no link colours";
    EXPECT_NE(page.find("text=\"#112233\" bgcolor=\"#000000\" onload=\"init()\">"), std::string::npos);
    EXPECT_NE(page.find("<meta name=\"a\" content=\"b\">\r\n<link rel=\"x\">\r\n<script src="), std::string::npos)
        << "extra head lines come before the scripts";

    std::string bad;
    // Written as given, the first value would close the attribute and open a script element. Both
    // values are refused, so black text on white comes out.
    zGenerateHTMLHeader(bad, "t", false, nullptr, "12\"><script>", "red", nullptr, nullptr);
    EXPECT_NE(bad.find("text=\"#000000\" bgcolor=\"#FFFFFF\""), std::string::npos)
        << "colours other than six hex digits count as not given";
}

class PageHeadDocumentTest : public ExportSampleTest
{
protected:
    void TearDown() override
    {
        // The application holds a plain pointer taken from doc.get(), so it is cleared before the
        // base fixture gets a chance to release the document.
        zApp()->AppSetDoc(nullptr);
        ExportSampleTest::TearDown();
    }
};

TEST_F(PageHeadDocumentTest, ColoursComeFromTheCurrentStyleSet)
{
    zApp()->AppSetDoc(doc.get());
    std::string light;
    // With both colour arguments null the colours are looked up in the document set above.
    zGenerateHTMLHeader(light, "t", false, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(light.find("text=\"#000000\" bgcolor=\"#FFFFFF\""), std::string::npos);
    EXPECT_EQ(light.find("#5060FF"), std::string::npos);

    // A dark background on the dictionary element's style.
    zcStyles* styles = doc->GetCurrentStyles();
    ASSERT_NE(styles, nullptr);
    zcStyle* dictStyle = styles->FindElementStyleByName(L"Database");
    ASSERT_NE(dictStyle, nullptr);
    // sColourB ends up in bgcolor and sColourF in text, again stored without the #.
    dictStyle->sColourB = L"101020";
    dictStyle->sColourF = L"EEEEEE";
    std::string dark;
    zGenerateHTMLHeader(dark, "t", false, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(dark.find("text=\"#EEEEEE\" bgcolor=\"#101020\""), std::string::npos);
    // The light link colour appears because the dark background came from the style. The same kind
    // of background passed as an argument gets none, as the earlier test shows with 000000.
    EXPECT_NE(dark.find("a{color:#5060FF;text-decoration:none;}\r\na:hover{color:#5060FF;text-decoration:underline}\r\n"),
              std::string::npos);
}

TEST(StyleSheetHead, ReadableFilesAreInlinedOthersLinked)
{
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("zd_css_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The stream is a temporary object, so the file is written out and closed when this
        // statement ends, before the style sheet is read.
        std::ofstream(dir / "a b.css", std::ios::binary) << "p{}\r\nh1{}";
    }
    std::vector<std::string> lines;
    zAddStyleSheetToHead((dir / "a b.css").wstring(), lines);
    zAddStyleSheetToHead((dir / "missing #1.css").wstring(), lines);
    ASSERT_EQ(lines.size(), 2u);
    // CR LF turns into a single line feed, and the last line gets one although the file has none
    // there.
    EXPECT_EQ(lines[0], "<style>\np{}\nh1{}\n</style>\n");
    EXPECT_EQ(lines[1], "<link href=\"" + zToUTF8(zCreateLocalFileURL2((dir / "missing #1.css").wstring())) +
                            "\" rel=\"stylesheet\" type=\"text/css\" >");
    // A raw # would start the fragment of the address and cut the file name short, so it has to be
    // written as %23.
    EXPECT_NE(lines[1].find("missing%20%231.css"), std::string::npos);
    std::filesystem::remove_all(dir);
}
} // namespace
