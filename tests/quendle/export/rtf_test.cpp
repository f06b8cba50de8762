// The RTF generator's text escaping and the exporter's options on the sample dictionary.
#include <set>

#include "export_fixture.h"
#include "quendle/export/rtfexport.h"
#include "quendle/export/rtfgenerator.h"
#include "quendle/model/styles.h"

namespace {

// Checks RTF output at two levels: EscapeText is compared with a table of strings, and
// zExportRTFFile writes the sample dictionary to files whose control words or number are then
// checked. The export tests reuse one options object and one path, so each step builds on the
// settings left by the step before.
TEST(RTFText, ControlCharactersAndNonASCIIAreEscapedPerUTF16Unit)
{
    struct Case { const wchar_t* text; const char* rtf; };
    // Each UTF-16 unit is written as a signed 16-bit number, followed by "?" for readers without
    // Unicode. U+FB01 is 64257, and 64257 - 65536 = -1279. U+1D518 must give two units even where
    // wchar_t holds it in one. Control characters other than tab and newline vanish.
    const Case cases[] = {
        {L"plain text 1.", "plain text 1."},
        {L"a\\b{c}", "a\\\\b\\{c\\}"},
        {L"tab\tline\nend\x01\x7F", "tab\\tab line\\line end"},
        {L"\u00E9", "\\u233?"},
        {L"\u4E2D", "\\u20013?"},
        {L"\uFB01", "\\u-1279?"},                     // above 0x7FFF: negative
        {L"\U0001D518", "\\u-10187?\\u-8936?"},       // outside the BMP: a surrogate pair
        {L"\u0643\u062A", "\\u1603?\\u1578?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zcRTFGenerator::EscapeText(c.text), c.rtf) << zToUTF8(c.text);
}

using RTFExport = ExportSampleTest;

TEST_F(RTFExport, OptionsDecideHeaderColoursAndFiles)
{
    std::wstring path = Path("d.rtf");
    zsRTFOptions rtf;
    rtf.bColors = false;
    rtf.bRunningHeader = true;
    ASSERT_TRUE(zExportRTFFile(doc.get(), path, SExportOptions{}, rtf));
    std::string plain = zTestReadFile(path);
    EXPECT_NE(plain.find("{\\header"), std::string::npos);
    EXPECT_NE(plain.find("STYLEREF \"Headword\""), std::string::npos);
    EXPECT_NE(plain.find("{\\cs10"), std::string::npos);  // the headwords carry the header's style
    EXPECT_EQ(plain.find("\\cf"), std::string::npos);

    // The headword style's colour 000080 with colours on.
    rtf.bColors = true;
    rtf.bRunningHeader = false;
    ASSERT_TRUE(zExportRTFFile(doc.get(), path, SExportOptions{}, rtf));
    std::string coloured = zTestReadFile(path);
    EXPECT_EQ(coloured.find("{\\header"), std::string::npos);
    EXPECT_NE(coloured.find("\\red0\\green0\\blue128;"), std::string::npos);
    EXPECT_NE(coloured.find("\\cf"), std::string::npos);

    // Paragraph layout and borders of a paragraph style.
    zcStyle* sense = doc->GetCurrentStyles()->FindElementStyle(doc->GetDTD()->GetElementByID(ELEMID_SENSE));
    // Changes the document's own style, so it affects the exports that follow.
    sense->bParagraph = true;
    sense->fIndentL = 18;
    sense->eAlignment = ALIGN_JUSTIFY;
    sense->BorderB.style = BORDER_DOUBLE;
    sense->BorderB.width = 1;
    sense->BorderB.SetColour(L"FF0000");
    ASSERT_TRUE(zExportRTFFile(doc.get(), path, SExportOptions{}, rtf));
    std::string para = zTestReadFile(path);
    // RTF measures in twentieths of a point: the indent of 18 becomes 360 and the border width of
    // 1 becomes 20. The border colour appears because colours are still on.
    EXPECT_NE(para.find("\\pard\\qj\\li360\\brdrb\\brdrdb\\brdrw20\\brdrcf"), std::string::npos);
    // The border between neighbouring paragraphs is written only while grouping is off.
    EXPECT_NE(para.find("\\brdrbtw"), std::string::npos);
    rtf.bGroupConsecutiveParagraphBorders = true;
    ASSERT_TRUE(zExportRTFFile(doc.get(), path, SExportOptions{}, rtf));
    EXPECT_EQ(zTestReadFile(path).find("\\brdrbtw"), std::string::npos);
}

TEST_F(RTFExport, SplittingWritesOneFilePerLetterOrPerBlock)
{
    std::wstring path = Path("d.rtf");
    zsRTFOptions rtf;
    rtf.bSplitAlphabet = true;
    std::vector<std::wstring> written;
    ASSERT_TRUE(zExportRTFFile(doc.get(), path, SExportOptions{}, rtf, nullptr, nullptr, &written));
    std::set<std::string> letters;
    for (const auto& e : sample)
        letters.insert(std::to_string(e.nSection) + (char)std::toupper((unsigned char)e.sLemma[0]));
    EXPECT_EQ(written.size(), letters.size());
    EXPECT_TRUE(std::filesystem::exists(dir / "d_English_A.rtf"));

    rtf.bSplitAlphabet = false;
    rtf.nSplitIntoFilesOfNEntries = 100;
    written.clear();
    ASSERT_TRUE(zExportRTFFile(doc.get(), path, SExportOptions{}, rtf, nullptr, nullptr, &written));
    // Rounds up, so a last, partly filled block gets its own file: 250 entries would make 3.
    EXPECT_EQ(written.size(), (sample.size() + 99) / 100);
    // The block size of 100 is still set, and the number of files is expected to decide.
    rtf.nSplitIntoNFiles = 2;
    written.clear();
    ASSERT_TRUE(zExportRTFFile(doc.get(), path, SExportOptions{}, rtf, nullptr, nullptr, &written));
    EXPECT_EQ(written.size(), 2u);
}

}  // namespace
