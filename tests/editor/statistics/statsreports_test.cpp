// The entity table, the Lua scripts page, the fonts page and the character rows of the
// statistics pages. The tests run without a catalogue: localised texts show as their keys.
#include <gtest/gtest.h>

#include <fstream>

#include "Shared/localisation/translate.h"
#include "editor/statistics/statsreports.h"
#include "quendle/intl/unicodedb.h"
#include "quendle/model/structurebuild.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/progress.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/utf.h"
#include "statsdoc.h"
#include "tests/quendle/text/temp_dir.h"

using namespace statstest;

namespace
{

// These fragments are compared character by character with the page, so even the double space in
// the red one matters.
const std::string kTable = "<table border=1 cellspacing=0 cellpadding=2>";
const std::string kCell = " style=\"font-size:1.1em;\"";
const std::string kGreen = " color=\"#00B000\" style=\"font-size:1.1em;color:green\"";
const std::string kRed = " color=\"#B00000\"  style=\"font-size:1.1em;color:red;\"";

// The font argument is a run of attributes with its own leading space, placed directly after the
// tag name. Name and value go in unchanged, so callers pass them already escaped.
std::string EntityRow(const std::string& font, const std::string& name, const std::string& count, const std::string& value)
{
    return "<tr><td" + kCell + "><font" + font + ">" + name + "</font></td><td" + kCell + "><font" + font + ">" + count +
           "</font></td><td" + kCell + "><font" + font + ">" + value + "</font></td></tr>";
}

// The application's current document is set and cleared around each test, and cleared while the
// document still exists.
struct Reports : ::testing::Test
{
    zsSmallDoc d{1};
    void SetUp() override { zApp()->AppSetDoc(d.doc.get()); }
    void TearDown() override { zApp()->AppSetDoc(nullptr); }
};

}  // namespace

TEST_F(Reports, EntityTableUsedThenUnreferenced)
{
    ASSERT_TRUE(d.dtd->AddEntity(L"eacute", L"\u00e9"));
    ASSERT_TRUE(d.dtd->AddEntity(L"unused", L"a<b"));
    ASSERT_TRUE(d.dtd->AddEntity(L"empty", L""));
    // References in the headword attribute count as well as those in text nodes; this is the
    // single use of eacute.
    zcEntry* e = d.Entry(0, L"caf&eacute;");
    // Two references within one text count as 2. The entity nbsp is not declared by this test, and
    // its row is expected in red, while the declared and used eacute is green.
    d.TextChild(d.Child(e, ELEMID_SENSE), ELEMID_TE, L"a&nbsp;b&nbsp;");
    std::string page;
    zStatsAppendEntities(page, d.doc.get());
    // Unreferenced entities follow the used ones in plain style, in the order they were declared:
    // "unused" before "empty". An empty value shows as a non-breaking space so that its cell is
    // not blank.
    EXPECT_EQ(page, kTable + EntityRow(kGreen, "&amp;eacute;", "1", "\u00e9") +
                        EntityRow(kRed, "&amp;nbsp;", "2", "&nbsp;") + EntityRow(kCell, "&amp;unused;", "0", "a&lt;b") +
                        EntityRow(kCell, "&amp;empty;", "0", "&nbsp;") + "</table>");
}

TEST_F(Reports, EntityTableOfADocumentWithNeither)
{
    // The ampersand is followed by a space, so the later semicolon does not turn the words between
    // into a reference. The table is still opened and closed, with no rows.
    d.TextChild(d.Child(d.Entry(0, L"plain"), ELEMID_SENSE), ELEMID_TE, L"no references & none; here");
    std::string page;
    zStatsAppendEntities(page, d.doc.get());
    EXPECT_EQ(page, kTable + "</table>");
}

TEST_F(Reports, LuaScriptsKeepTheirLayoutAndAreNotRun)
{
    auto* set = new zcStyles(L"Print");
    zCreateDefaultStyles(d.doc.get(), set);
    d.doc->AddStyleSet(set);
    // The script would raise an error if it were run. It also holds a space, a line break, a tab
    // and a less-than sign, each of which needs its own treatment in HTML.
    set->FindElementStyleByID(ELEMID_TE)->SetLuaModifier(L"if a<b then\n\terror('ran') end");
    zcElement* sense = d.Elem(ELEMID_SENSE);
    zcAttribute* pos = d.Attr(ELEMID_SENSE, L"POS");
    // Makes a style for the attribute in the set, which the lookup below must find before a script
    // can be attached to it.
    zAddStyleAttribute(d.doc.get(), sense, pos, L"", 0, 0, 0, 0, 0, 0, L"", L"", L"", L"", L"", L"", L"", L"", L"");
    zcStyle* posStyle = set->FindAttributeStyle(sense, pos);
    ASSERT_NE(posStyle, nullptr);
    posStyle->SetLuaModifier(L"x");
    // The default value "return 1" must not appear on the page, since the attribute is implied
    // rather than fixed.
    zCreateAttribute(d.doc.get(), sense, L"Hook", ATTRDEF_IMPLIED, ATTR_LUASCRIPT, L"return 1");
    // In a fixed attribute the default value is the script; its "%n" stands for a line break, so
    // "a%nb" is shown as a, a break, then b.
    zCreateAttribute(d.doc.get(), sense, L"Fixed", ATTRDEF_FIXED, ATTR_LUASCRIPT, L"a%nb");
    zCreateAttribute(d.doc.get(), sense, L"Plain", ATTRDEF_FIXED, ATTR_CDATA, L"not a script");
    // Stored before OnDocumentOpen but expected after it, so the listing cannot simply follow the
    // order of insertion.
    d.doc->GetProperties()->SetString(L"Lua", L"OnReverse", L"one%ntwo");
    d.doc->GetProperties()->SetString(L"Lua", L"OnDocumentOpen", L"");
    d.doc->GetProperties()->SetString(L"Lua", L"Other", L"never listed");
    std::string page;
    zStatsAppendLua(page, d.doc.get());
    const std::string cell = "<td style=\"font-size:1em;\">";
    const std::string lua = "<font size=\"-1\" style=\"font-size:1em;\">";
    const std::string script = "<font size=\"-1\" style=\"font-size:1em;font-family:Courier New\">";
    // Traced through the script: each space becomes one non-breaking space, the line break a br
    // tag, the tab four non-breaking spaces, and the less-than sign its entity.
    EXPECT_NE(page.find("<tr>" + cell + lua + "Print</font></td>" + cell + lua + "TE</font></td>" + cell + script +
                        "if&nbsp;a&lt;b&nbsp;then<br>&nbsp;&nbsp;&nbsp;&nbsp;error('ran')&nbsp;end</font></td></tr>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find(lua + "Sense::POS</font></td>" + cell + script + "x</font>"), std::string::npos) << page;
    // The type name goes through the same translation call as a key would, so the check holds
    // whether or not a catalogue is loaded.
    EXPECT_NE(page.find(lua + "Sense::Hook</font></td>" + cell + lua + zToUTF8(zTranslate("DTD_ATTRIBUTE_TYPE_OPTIONAL")) + "</font></td>" + cell + script + "&nbsp;</font>"),
              std::string::npos)
        << "a script attribute that is not fixed has no script\n" << page;
    EXPECT_NE(page.find(lua + "Sense::Fixed</font></td>" + cell + lua + zToUTF8(zTranslate("DTD_ATTRIBUTE_TYPE_FIXED")) + "</font></td>" + cell + script + "a<br>b</font>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("Plain"), std::string::npos) << "not a script attribute";
    // A listed key with an empty script still gets its row, with a non-breaking space in the
    // script cell.
    EXPECT_NE(page.find(lua + "Lua</font></td>" + cell + lua + "OnDocumentOpen</font></td>" + cell + script + "&nbsp;</font>"),
              std::string::npos);
    EXPECT_NE(page.find(lua + "Lua</font></td>" + cell + lua + "OnReverse</font></td>" + cell + script + "one<br>two</font>"),
              std::string::npos);
    EXPECT_LT(page.find("OnDocumentOpen"), page.find("OnReverse")) << "the keys in their fixed order";
    EXPECT_EQ(page.find("never listed"), std::string::npos);
    for (const char* title : {"<b>Lua Script Smart-Styles:</b><br>", "<br><b>Lua Script Attributes:</b><br>",
                              "<br><b>Lua Scripts in Document Properties:</b><br>"})
        EXPECT_NE(page.find(title), std::string::npos) << title;
}

namespace
{
// Passed to the fonts page as its lookup, so the result does not depend on the fonts installed on
// the machine. The match is exact, including case.
bool OnlySerifExists(const std::wstring& font) { return font == L"Serif"; }
}  // namespace

TEST_F(Reports, FontsPageMarksMissingFontsRed)
{
    auto* set = new zcStyles(L"Screen");
    zCreateDefaultStyles(d.doc.get(), set);
    d.doc->AddStyleSet(set);
    set->FindElementStyleByID(ELEMID_TE)->sFont = L"Serif";
    // The angle brackets make sure the font name is escaped in the table, in the list of styles
    // and in the list of missing fonts.
    set->FindElementStyleByID(ELEMID_SENSE)->sFont = L"No<Such>Font";
    zcAttribute* pos = d.Attr(ELEMID_SENSE, L"POS");
    zAddStyleAttribute(d.doc.get(), d.Elem(ELEMID_SENSE), pos, L"", 0, 0, 0, 0, 0, 0, L"", L"", L"", L"", L"", L"", L"", L"", L"");
    ASSERT_NE(set->FindAttributeStyle(d.Elem(ELEMID_SENSE), pos), nullptr);
    set->FindAttributeStyle(d.Elem(ELEMID_SENSE), pos)->sFont = L"Serif";
    std::string page;
    zStatsAppendFonts(page, d.doc.get(), OnlySerifExists);
    // Serif counts 2, from the TE style and the Sense::POS attribute style; the other font counts
    // 1, from Sense. The closing table tag in the search text ensures that no font row follows
    // Serif.
    EXPECT_NE(page.find("<tr><td>No&lt;Such&gt;Font</td><td>1</td></tr><tr><td>Serif</td><td>2</td></tr></table><div>&nbsp;</div>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<div style=\"color:red\">Screen,No&lt;Such&gt;Font,Sense</div>"), std::string::npos) << page;
    EXPECT_NE(page.find("<div>Screen,Serif,TE</div>"), std::string::npos) << "every style naming a font is listed";
    EXPECT_NE(page.find("<div>Screen,Serif,Sense::POS</div>"), std::string::npos) << page;
    const size_t missing = page.find("<h2>Missing Fonts:</h2>");
    // Must stop the test here: taking a substring from npos would throw.
    ASSERT_NE(missing, std::string::npos);
    // Compares everything to the end of the page, so an existing font such as Serif listed as
    // missing would fail.
    EXPECT_EQ(page.substr(missing), "<h2>Missing Fonts:</h2><div>No&lt;Such&gt;Font</div>");

    // The function appends to the string, so the earlier page must go before an empty result can
    // be seen.
    page.clear();
    zStatsAppendFonts(page, nullptr, OnlySerifExists);
    EXPECT_EQ(page, "") << "no document: nothing";
}

TEST_F(Reports, CharacterRowsInDisplayOrderWithNames)
{
    ASSERT_TRUE(LoadUnicodeDB(L"/nonexistent-folder"));  // the installed Unicode data
    zcEntry* e = d.Entry(0, L"x");
    // U+0378 is an unassigned code point, so its row must appear with an empty name rather than be
    // dropped.
    d.TextChild(d.Child(e, ELEMID_SENSE), ELEMID_TE, L"BAA<A\u0378");
    std::string page;
    ASSERT_TRUE(zStatsAppendCharacterRows(page, d.doc.get(), 0, 1, 0, nullptr, nullptr, L"text & more", nullptr));
    // Rows go by falling count, then by rising code point: A with 3, then x3C, x42 and x378 with 1
    // each. The last character appears as its two UTF-8 bytes, CD B8. The headword's x has no row,
    // because this call covers the text nodes alone, and the given heading is escaped.
    EXPECT_EQ(page, "<tr><td>&nbsp;</td><td><b>text &amp; more</b></td><td>Unicode U+</td></tr>"
                    "<tr><td>3</td><td>A</td><td align=\"right\">x41</td><td>LATIN CAPITAL LETTER A</td></tr>"
                    "<tr><td>1</td><td>&lt;</td><td align=\"right\">x3C</td><td>LESS-THAN SIGN</td></tr>"
                    "<tr><td>1</td><td>B</td><td align=\"right\">x42</td><td>LATIN CAPITAL LETTER B</td></tr>"
                    "<tr><td>1</td><td>\xCD\xB8</td><td align=\"right\">x378</td><td></td></tr>");
}

// The program names the character data at start and reads it on its first use: the report is
// such a use, and names the characters though nothing read the data before it.
TEST_F(Reports, CharacterRowsReadTheCharacterDataTheyName)
{
    UnloadUnicodeDB();  // what an earlier test of this process loaded
    TempDir dir;
    // Each temporary stream is closed at the end of its statement, so the files are complete on
    // disk before the report reads them.
    std::ofstream(zToUTF8(dir.File(L"UnicodeData.txt"))) << "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n";
    std::ofstream(zToUTF8(dir.File(L"Blocks.txt"))) << "0000..007F; Basic Latin\n";
    std::ofstream(zToUTF8(dir.File(L"Unihan_Readings.txt"))) << "U+6C34\tkMandarin\tshui\n";
    // Names the folder without a load call in the test; the name found in the row below shows that
    // the report did the reading.
    zSetCharacterDataSource(dir.Path(), true);

    d.TextChild(d.Child(d.Entry(0, L"x"), ELEMID_SENSE), ELEMID_TE, L"A");
    std::string page;
    ASSERT_TRUE(zStatsAppendCharacterRows(page, d.doc.get(), 0, 1, 0, nullptr, nullptr, L"text", nullptr));
    EXPECT_NE(page.find("<td align=\"right\">x41</td><td>LATIN CAPITAL LETTER A</td>"), std::string::npos) << page;
    // The character data is shared by the whole process, so the one-letter table is removed before
    // other tests can find it loaded.
    UnloadUnicodeDB();
    UnloadUnihanDB();
}

TEST_F(Reports, CharactersAndValuesPagesOfOneFieldOrAll)
{
    zcEntry* e = d.Entry(0, L"ab");
    d.Entry(0, L"ba");
    d.TextChild(d.Child(e, ELEMID_SENSE), ELEMID_TE, L"zz");
    zcAttribute* sign = d.Attr(ELEMID_ENTRY, L"LemmaSign");
    // An element ID with an attribute ID selects a single field; 0 and 0, used further down,
    // select them all.
    const std::string one = zStatsCharactersPage(d.doc.get(), ELEMID_ENTRY, (int)sign->GetID(), nullptr);
    EXPECT_NE(one.find("<p style=\"font-family: arial;font-size:1em;\"><table border=0><tr><td>&nbsp;</td><td><b>Lemma::LemmaSign</b>"),
              std::string::npos)
        << one;
    // The headwords "ab" and "ba" together hold two of the letter a.
    EXPECT_NE(one.find("<tr><td>2</td><td>a</td>"), std::string::npos);
    EXPECT_EQ(one.find("<b>text</b>"), std::string::npos);
    // The closing tags are 8, 7 and 7 characters long, hence 22.
    EXPECT_EQ(one.substr(one.size() - 22), "</table></body></html>");
    const std::string all = zStatsCharactersPage(d.doc.get(), 0, 0, nullptr);
    EXPECT_NE(all.find("<b>Sense::POS</b>"), std::string::npos);
    // The text field follows the attributes' form: its own heading row, then z with 2 from "zz".
    EXPECT_NE(all.find("<b>text</b></td><td>Unicode U+</td></tr><tr><td>2</td><td>z</td>"), std::string::npos) << all;
    EXPECT_EQ(all.find("<b>Section::"), std::string::npos) << "special element types are left out";

    // Adds the right-to-left flag and keeps the others. The values page must then wrap each value
    // of this field in a direction override and align it right.
    sign->SetFlags(sign->GetFlags() | ATTRFLAG_RTL);
    const std::string values = zStatsValuesPage(d.doc.get(), ELEMID_ENTRY, (int)sign->GetID(), nullptr);
    EXPECT_NE(values.find("<tr><td align=\"right\"><bdo dir=\"RTL\"><span style=\"background-color:#F6F6F6;border-right:1px dotted "
                          "#A0A0A0\">ab</span></bdo></td><td>1</td></tr>"),
              std::string::npos)
        << values;
    const std::string allValues = zStatsValuesPage(d.doc.get(), 0, 0, nullptr);
    EXPECT_NE(allValues.find("<tr><td>&nbsp;</td><td><b>Lemma::HomNum</b></td></tr>"), std::string::npos) << allValues;

    // Links from outside: IDs naming nothing give nothing (after the soft assertion).
    for (auto [elem, attr] : {std::pair<int, int>{ELEMID_ENTRY, 999}, {999, 1}})
        EXPECT_EQ(zStatsCharactersPage(d.doc.get(), elem, attr, nullptr), "") << elem << "," << attr;
    // An unknown element gives an empty values page too, as with the characters page above.
    EXPECT_EQ(zStatsValuesPage(d.doc.get(), 999, 1, nullptr), "");
}

namespace
{
// A progress display whose user pressed Cancel at the first chance.
struct zcCancelAtOnce : zcProgress
{
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    // False is the answer that means cancel.
    bool Update(int, const std::wstring&) override { return false; }
    // Says yes each time, so a census that asks this first goes on to call Update, where the
    // cancel is given.
    bool ShouldUpdate() override { return true; }
};
}  // namespace

TEST_F(Reports, CancelledCharactersOrValuesShowNothing)
{
    // Enough nodes for the censuses to ask the display (they poll every few hundred nodes).
    for (int i = 0; i < 1000; ++i)
        d.TextChild(d.Child(d.Entry(0, L"word"), ELEMID_SENSE), ELEMID_TE, L"text");
    zcCancelAtOnce cancel;
    zcAttribute* sign = d.Attr(ELEMID_ENTRY, L"LemmaSign");
    // The same display serves all the calls: it keeps no state, so it cancels each of them alike.
    // Both the all-fields and the single-field forms must return an empty string rather than a
    // partial page.
    EXPECT_EQ(zStatsValuesPage(d.doc.get(), 0, 0, &cancel), "");
    EXPECT_EQ(zStatsValuesPage(d.doc.get(), ELEMID_ENTRY, (int)sign->GetID(), &cancel), "");
    EXPECT_EQ(zStatsCharactersPage(d.doc.get(), 0, 0, &cancel), "");
    // Shows that the empty results above come from the cancel and not from a document with nothing
    // to list.
    EXPECT_NE(zStatsValuesPage(d.doc.get(), 0, 0, nullptr), "") << "without a cancel the page is made";
}

TEST_F(Reports, TheValuesCensusAsksTheDisplayOnceAFieldHoweverFewItsNodes)
{
    // Two entries: the calling thread's share of a field can be fewer nodes than a poll's interval
    // (as when other threads take every run first); the display is asked all the same.
    d.TextChild(d.Child(d.Entry(0, L"ab"), ELEMID_SENSE), ELEMID_TE, L"zz");
    // With this entry the headword field has just two values, far below the interval of a few
    // hundred nodes, so a census that polled by node count alone would finish and return a page.
    d.Entry(0, L"ba");
    zcCancelAtOnce cancel;
    zcAttribute* sign = d.Attr(ELEMID_ENTRY, L"LemmaSign");
    EXPECT_EQ(zStatsValuesPage(d.doc.get(), 0, 0, &cancel), "");
    // A single field has to notice the cancel as well, without other fields' nodes adding to the
    // count.
    EXPECT_EQ(zStatsValuesPage(d.doc.get(), ELEMID_ENTRY, (int)sign->GetID(), &cancel), "");
}
