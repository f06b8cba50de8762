// The missing-glyph check: the font in force passes down the tree only, attributes are tested
// in their style's font or not at all, characters beyond the BMP are one character; the report
// rows; and the whole check against Python's fontTools reading the cmap of the files fc-match
// names, the page parsed by html5lib.
#include "editor/tools/glyphcheck.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "Shared/fonts/fontcheck.h"
#include "quendle/intl/unicodedb.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/text/utf.h"
#include "tests/Shared/editing/editing_fixture.h"
#include "tests/quendle/text/temp_dir.h"

namespace
{
std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

class GlyphCheckTest : public EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        ASSERT_TRUE(LoadUnicodeDB(L"/nonexistent-folder"));  // the installed Unicode data
        // No style names a font unless a test says so.
        zcStyles* styles = doc->GetCurrentStyles();
        for (unsigned i = 0; styles && i < styles->GetNumStyles(); ++i)
            styles->GetStyle(i)->SetFont(L"");
    }
    void Font(moID elemID, const wchar_t* font)
    {
        zcStyleElement* style = doc->GetCurrentStyles()->FindElementStyleByID(elemID);
        ASSERT_NE(style, nullptr);
        style->SetFont(font);
    }
};

// A font "Narrow" that lacks everything outside ASCII; "Wide" has everything.
bool FakeCovers(const std::wstring& font, char32_t ch) { return font == L"Wide" || ch < 0x80; }

TEST_F(GlyphCheckTest, TheFontPassesDownTheTreeOnlyAndEveryCodePointIsCounted)
{
    // Senses are drawn in "Wide": the TEs below them lack nothing. The example of the second
    // entry, outside any sense, is drawn in the start font.
    EntryWithTEs(en, L"alpha", {L"\u03b1\u03b2", L"\U0001F600"});
    Font(ELEMID_SENSE, L"Wide");
    zcEntry* second = Entry(en, L"beta");
    Text(Child(Child(second, ELEMID_SENSE), ELEMID_TE), L"ok");
    zcNode* example = Child(second, ELEMID_EXAMPLE);
    Text(example, L"\u0f40\u0f40 \u6f22 \U0001F600 <");
    const zGlyphTally tally = zCheckDocumentForMissingGlyphs(doc.get(), [](const std::wstring& f, char32_t c) {
        return FakeCovers(f == L"Arial" ? L"Narrow" : f, c);
    });
    // The font of the first entry's sense does not carry over to the second entry's example.
    const zGlyphTally expected = {{0x0f40, 2}, {0x6f22, 1}, {0x1F600, 1}};
    EXPECT_EQ(tally, expected);
}

TEST_F(GlyphCheckTest, AttributesAreTestedInTheirStylesFontAndOnlyWithAStyle)
{
    zcElement* te = Elem(L"TE");
    ASSERT_NE(te, nullptr);
    zcAttribute* styled = NewAttr(te, L"note");
    zcAttribute* plain = NewAttr(te, L"code");
    zAddStyleAttribute(doc.get(), te, styled, L"", 10, 0, 0, 0, 0, 0, L"", L"", L"", L"", L"", L"", L"", L"", L"");
    zcEntry* e = EntryWithTEs(en, L"e", {L"x"});
    std::vector<zcNode*> tes;
    e->FindDescendantsOfElementType(ELEMID_TE, tes);
    ASSERT_EQ(tes.size(), 1u);
    tes[0]->SetAttributeS(styled, L"\u00e9\u00e9");
    tes[0]->SetAttributeS(plain, L"\u00fc");
    zGlyphTally tally;
    zCheckForMissingGlyphs(doc.get(), L"Narrow", e, tally, &FakeCovers);
    EXPECT_EQ(tally, (zGlyphTally{{0xe9, 2}})) << "the unstyled attribute is never tested";
    // The attribute style's own font wins over the font in force.
    zcStyles* styles = doc->GetCurrentStyles();
    styles->FindAttributeStyle(te, styled)->SetFont(L"Wide");
    tally.clear();
    zCheckForMissingGlyphs(doc.get(), L"Narrow", e, tally, &FakeCovers);
    EXPECT_TRUE(tally.empty());
}

TEST(GlyphReport, RowsInCodeOrderWithNamesAndEscapedCharacters)
{
    ASSERT_TRUE(LoadUnicodeDB(L"/nonexistent-folder"));
    const std::string page = zMissingGlyphReport({{0x1F600, 1}, {0x0f40, 5}, {U'<', 2}});
    const std::string header =
        "<tr><td><b>Character</b></td><td><b>Unicode Hex Value</b></td><td><b>Name</b></td><td><b>Quantity</b></td></tr>\n";
    const size_t rows = page.find(header);
    ASSERT_NE(rows, std::string::npos) << page;
    EXPECT_EQ(page.substr(rows + header.size(), page.find("</table>") - rows - header.size()),
              "<tr><td>&lt;</td><td>003c (60)</td><td>LESS-THAN SIGN</td><td>2</td></tr>\n"
              "<tr><td>\u0f40</td><td>0f40 (3904)</td><td>TIBETAN LETTER KA</td><td>5</td></tr>\n"
              "<tr><td>\U0001F600</td><td>1f600 (128512)</td><td>GRINNING FACE</td><td>1</td></tr>\n");
    const std::string empty = zMissingGlyphReport({});
    EXPECT_NE(empty.find(header + "</table>"), std::string::npos) << "the header row only";
}

// The program names the character data at start and reads it on its first use: the report is
// such a use, and names the characters though nothing read the data before it.
TEST(GlyphReport, ReadsTheCharacterDataItNames)
{
    UnloadUnicodeDB();  // what an earlier test of this process loaded
    TempDir dir;
    std::ofstream(zToUTF8(dir.File(L"UnicodeData.txt"))) << "0F40;TIBETAN LETTER KA;Lo;0;L;;;;;N;;;;;\n";
    std::ofstream(zToUTF8(dir.File(L"Blocks.txt"))) << "0F00..0FFF; Tibetan\n";
    std::ofstream(zToUTF8(dir.File(L"Unihan_Readings.txt"))) << "U+6C34\tkMandarin\tshui\n";
    zSetCharacterDataSource(dir.Path(), true);

    const std::string page = zMissingGlyphReport({{0x0f40, 5}});
    EXPECT_NE(page.find("<td>0f40 (3904)</td><td>TIBETAN LETTER KA</td><td>5</td>"), std::string::npos) << page;
    UnloadUnicodeDB();
    UnloadUnihanDB();
}

// The fixture's texts in their fonts, tallied here through the font configuration and in Python
// from the cmap of the font file fc-match gives for each font.
TEST_F(GlyphCheckTest, TheRowsAreWhatFontToolsFindsAbsentFromTheMatchedFonts)
{
    const std::wstring latin = L"Stra\u00dfe caf\u00e9", greek = L"\u03bb\u03cc\u03b3\u03bf\u03c2",
                       han = L"\u6f22\u5b57\u6f22", tibetan = L"\u0f40\u0f41\u0f40", emoji = L"\U0001F600\U0001F680";
    // Sense texts under "DejaVu Sans"; the example stays in the start font.
    Font(ELEMID_SENSE, L"DejaVu Sans");
    EntryWithTEs(en, L"one", {latin.c_str(), greek.c_str(), han.c_str()});
    zcEntry* two = EntryWithTEs(af, L"two", {tibetan.c_str(), emoji.c_str()});
    Text(Child(two, ELEMID_EXAMPLE), (latin + greek + han + tibetan + emoji).c_str());
    const zGlyphTally tally = zCheckDocumentForMissingGlyphs(doc.get(), &moFamilyCoversChar);

    const auto dir = std::filesystem::temp_directory_path() / ("glyphs_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        // font <tab> text, one line per tested text; the lemma signs are tested in the start font.
        std::ofstream out(dir / "texts.txt");
        out << "Arial\tone\nArial\ttwo\n";
        for (const std::wstring& t : {latin, greek, han})
            out << "DejaVu Sans\t" << zToUTF8(t) << "\n";
        for (const std::wstring& t : {tibetan, emoji})
            out << "DejaVu Sans\t" << zToUTF8(t) << "\n";
        out << "Arial\t" << zToUTF8(latin + greek + han + tibetan + emoji) << "\n";
    }
    std::ofstream(dir / "page.html") << zMissingGlyphReport(tally);
    std::ofstream(dir / "check.py")
        << "import subprocess, sys, collections, html5lib\n"
           "from fontTools.ttLib import TTFont\n"
           "cmaps = {}\n"
           "tally = collections.Counter()\n"
           "for line in open(sys.argv[1], encoding='utf-8'):\n"
           "    font, text = line.rstrip('\\n').split('\\t')\n"
           "    if font not in cmaps:\n"
           "        path = subprocess.run(['fc-match', '-f', '%{file}', font], capture_output=True, text=True).stdout\n"
           "        cmaps[font] = set(TTFont(path, fontNumber=0).getBestCmap() or {})\n"
           "    for c in text:\n"
           "        if ord(c) not in cmaps[font]:\n"
           "            tally[ord(c)] += 1\n"
           "for c in sorted(tally):\n"
           "    print('%x %d' % (c, tally[c]))\n"
           "doc = html5lib.HTMLParser(strict=True).parse(open(sys.argv[2], encoding='utf-8').read())\n"
           "rows = [r for r in doc.iter('{http://www.w3.org/1999/xhtml}tr')][1:]\n"
           "print('rows', len(rows))\n";
    std::string ours;
    for (const auto& [ch, n] : tally) {
        char line[64];
        std::snprintf(line, sizeof line, "%x %d\n", static_cast<unsigned>(ch), n);
        ours += line;
    }
    ours += "rows " + std::to_string(tally.size()) + "\n";
    const std::string python = Shell("/usr/bin/python3 " + (dir / "check.py").string() + " " + (dir / "texts.txt").string() + " " +
                                   (dir / "page.html").string() + " 2>&1");
    EXPECT_EQ(ours, python);
    EXPECT_FALSE(tally.empty()) << "the fixture has characters the fonts lack";
    std::filesystem::remove_all(dir);
}
} // namespace
