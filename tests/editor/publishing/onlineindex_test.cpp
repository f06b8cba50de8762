/*
 * Checks the search index and full text that an online export writes. The first tests call the
 * helper functions for stop words, normalisation, field rules and row text directly, with no
 * document. The later ones go through the OnlineIndexRun fixture: a test builds a small
 * dictionary, sets the shared record and options, calls Run, then reads the rows back out of the
 * written database files as plain text. Run can be called again after a change to the record, and
 * the helpers then read what the folder holds at that moment, so results must be fetched after the
 * run they belong to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "editor/publishing/onlineindex.h"
#include "onlinepackage.h"
#include "quendle/base/log.h"
#include "quendle/export/exportformatted.h"
#include "quendle/io/exporter.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/dtd.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace {

// ---- without a document -----------------------------------------------------------------------

TEST(OnlineStopWords, TokensAreTakenExactlyAsWrittenBetweenTheCommas)
{
    // Tokens are compared as whole strings, so a blank or a capital in the setting yields a
    // different stop word: "a, a,A" gives three words, not one.
    struct Case { const wchar_t* setting; zcStopWords words; } cases[] = {
        {L"a,an,the", {L"a", L"an", L"the"}},
        {L"a, a,A", {L"a", L" a", L"A"}},             // a leading blank makes another word; case kept
        {L"x,,y,", {L"x", L"y"}},                      // empty tokens add nothing
        {L"\"so, too\",z", {L"so, too", L"z"}},        // a quoted token keeps its comma
        {L"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zOnlineStopWords(c.setting), c.words) << zToUTF8(c.setting);
}

// Pins the form the full-text tables store: lower case, one blank around each word, words under
// four characters filled up with underscores ("bc" becomes "bc__"), and bare numbers dropped. The
// filling counts characters, not bytes, so the three letters of the accented French sample get one
// underscore although they take five bytes in UTF-8. Empty input, or input of numbers alone, still
// gives a single blank.
TEST(OnlineFullText, Normalisation)
{
    struct Case { const wchar_t* text; const wchar_t* normalised; } cases[] = {
        {L"a bc def 42", L" a___ bc__ def_ "},
        {L"x y z", L" x___ y___ z___ "},                       // neighbours reached by the second round
        {L"Syl\u00B7la\u00B7ble", L" syllable "},              // the dot joins the syllables
        {L"Hello,World.\r\nAgain", L" hello world again "},
        {L"re-enter - now", L" re-enter now_ "},                // a hyphen before a blank goes
        {L"(e.g.) 10% [see] {it} a|b_c @home #1 'q' \"w\" x=y*z^w/v;u:t&s+r",
         L" e___ g___ see_ it__ a___ b___ c___ home q___ w___ x___ y___ z___ w___ v___ u___ t___ s___ r___ "},
        {L"\u00C9T\u00C9 \u0394\u03AC\u03C3\u03BF\u03C2", L" \u00E9t\u00E9_ \u03B4\u03AC\u03C3\u03BF\u03C2 "},
        {L"", L" "},
        {L"42", L" "},
    };
    // Both sides are turned into UTF-8 so that a failure prints readable text, with the input of
    // the failing case beside it.
    for (const Case& c : cases)
        EXPECT_EQ(zToUTF8(zNormaliseFullText(c.text)), zToUTF8(c.normalised)) << zToUTF8(c.text);
}

// A client's fields are switched on when its marker occurs in the database name. Client A brings
// 11 fields and client B 8; with both, A's come first, so B's field 6 moves to 11 + 6 = 17.
TEST(OnlineIndexRules, FieldListsAndNumbersOfTheTwoClients)
{
    const std::wstring name = L"Lorvan and Tessel";
    EXPECT_TRUE(zOnlineIndexRules(name, L"", L"").aFields.empty()) << "an empty marker matches nothing";
    EXPECT_TRUE(zOnlineIndexRules(name, L"Quill", L"Sable").aFields.empty());
    EXPECT_TRUE(zOnlineIndexRules(name, L"Quill", L"Sable").asExtraElements.empty());

    // B alone. A field's number is normally its place in the list, but some have a fixed one:
    // Samestelling stands at 6 and has number 5, and the last field stands at 7 and has number 0.
    const zsOnlineIndexRules b = zOnlineIndexRules(name, L"", L"Tessel");
    ASSERT_EQ(b.aFields.size(), 8u);
    EXPECT_EQ(b.asExtraElements, std::vector<std::wstring>{L"Samestelling"});
    EXPECT_EQ(b.aFields[5].sSpec, L"Lemma/Lemma");
    EXPECT_EQ(b.aFields[5].sElement, L"Lemma");
    EXPECT_EQ(b.aFields[5].sAttribute, L"Lemma");
    EXPECT_EQ(b.aFields[6].sSpec, L"Samestelling");
    EXPECT_EQ(b.aFields[6].sAttribute, L"");
    EXPECT_EQ(b.aFields[6].nNumber, 5);
    EXPECT_TRUE(b.aFields[6].WholeValue());
    EXPECT_EQ(b.aFields[6].aReplacements.size(), 2u);
    EXPECT_EQ(b.aFields[7].nNumber, 0);  // DefinisieConv
    EXPECT_EQ(b.aFields[1].nNumber, 1);
    // WholeValue follows the number, not the field: Lemma/Lemma has 5 here just because it stands
    // at place 5, and so counts as a whole-value field too.
    EXPECT_TRUE(b.aFields[5].WholeValue()) << "number 5 by its place";
    EXPECT_FALSE(b.aFields[3].WholeValue());

    const zsOnlineIndexRules ab = zOnlineIndexRules(name, L"Lorvan", L"Tessel");
    ASSERT_EQ(ab.aFields.size(), 19u);
    EXPECT_EQ(ab.aFields[0].sSpec, L"A572_Mwenyi/Translation");
    EXPECT_EQ(ab.aFields[10].sSpec, L"Swahili/Translation");
    EXPECT_EQ(ab.aFields[17].sSpec, L"Samestelling");
    EXPECT_EQ(ab.aFields[17].nNumber, 5);
    // The same Lemma/Lemma field, now at 11 + 5 = 16, takes 16 as its number, while Samestelling
    // above keeps its fixed 5.
    EXPECT_EQ(ab.aFields[16].nNumber, 16);
    EXPECT_EQ(zOnlineIndexRules(name, L"Lorvan", L"").aFields.size(), 11u);
}

TEST(OnlineIndexRows, MarkedTextsAndRowText)
{
    // Marked texts come back in document order with repeats kept. An empty pair of markers adds
    // nothing, and neither does the text that holds an opening tag, so four filled pairs and one
    // empty pair give three results.
    const std::wstring start = kOnlineFieldStart, end = kOnlineFieldEnd;
    EXPECT_EQ(zOnlineMarkedTexts(L"x " + start + L"one" + end + L" y " + start + end + start + L"two" + end + L" " +
                                 start + L"open <i>" + end + start + L"one" + end),
              (std::vector<std::wstring>{L"one", L"two", L"one"}));
    EXPECT_TRUE(zOnlineMarkedTexts(L"no markers").empty());
    // The apostrophe is doubled as SQL needs it inside a quoted string; the numbers follow as
    // entry, score, title and last column.
    EXPECT_EQ(zOnlineIndexRow(L"it's", 10000001, 100, 3, 0), "('it''s',10000001,100,3,0)");
}

// ---- the passes of a run ----------------------------------------------------------------------

struct zsCancelOn : zcProgress {
    // A part of the progress text is enough to trigger the cancel, so a test can name a pass
    // without knowing the whole message.
    std::wstring text;
    bool cancelled = false;
    explicit zsCancelOn(std::wstring t) : text(std::move(t)) {}
    void Init(const std::wstring&, const std::wstring&, int, int) override {}
    // Returning false asks the run to stop. The flag is or-ed with its old value, so once the text
    // has been seen each later update is refused too, whatever it says.
    bool Update(int, const std::wstring& t) override { return !(cancelled = cancelled || t.find(text) != std::wstring::npos); }
    // Answering true keeps a caller that asks first from skipping the very update the cancel waits
    // for.
    bool ShouldUpdate() override { return true; }
};

// Holds what a run needs: a folder of its own, a scripted user interface, and the record and
// options a test may change between runs. The exporter stays in a member after Run so that a
// failed assertion can still print its error text.
struct OnlineIndexRun : ::testing::Test {
    zsTestFolder folder;
    zsScriptedUI ui;
    SOnlineExportOptions record;
    SExportOptions options;
    std::vector<std::wstring> reports;
    std::unique_ptr<COnlineExporter> run;
    void SetUp() override
    {
        // With this base the first entry is numbered 10000000 and the second 10000001, which is
        // how the expected rows below tell them apart.
        record.OutputFolder = folder.W();
        record.TablePrefix = L"t";
        record.EntryIDBase = 10000000;
        record.EntryIDMax = 19999999;
        // The handler captures this fixture, so it must not outlive it; TearDown puts an empty one
        // in its place.
        zSetVisibleWarningHandler([this](const std::wstring& t) { reports.push_back(t); });
        // The program registers its formatted exporters at start-up; here the core's own stands in.
        registered = g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Dictionary",
                                                                            [] { return new zcExportFormatted; });
    }
    void TearDown() override
    {
        // The registry is global to the program. It is emptied only if SetUp's own registration
        // succeeded, so that a refused registration does not wipe exporters that were there
        // before.
        zSetVisibleWarningHandler({});
        if (registered)
            g_FormattedExporterRegistry.UnregisterAll();
    }
    bool registered = false;
    int Run(zcDocument* doc)
    {
        // Reports are cleared first, so the list describes the latest run alone. The result is 1
        // for a finished run and 0 for a cancelled one, as the tests below expect.
        reports.clear();
        run = std::make_unique<COnlineExporter>(doc, &record, options, ui);
        return run->Run();
    }
    std::string All() const
    {
        // Joins the files whose names begin with "db" in sorted name order, so a statement's
        // position in the result follows the file names and not the order of the directory.
        std::string all;
        for (const std::string& n : folder.Names())
            if (n.rfind("db", 0) == 0)
                all += folder.Read(n);
        return all;
    }
    // The rows of one index table ("i" or "j"), each "('word',entry,score,title,last)", in order.
    std::vector<std::string> Rows(const std::string& table) const
    {
        // One statement may carry several rows, so the text after each prefix is cut off at the
        // line end and then split by a pattern.
        std::vector<std::string> rows;
        const std::string all = All(), prefix = "INSERT INTO `t" + table + "` VALUES";
        for (size_t at = all.find(prefix); at != std::string::npos; at = all.find(prefix, at + 1)) {
            // A statement at the very end without a line break works too: the missing position
            // gives an oversized count, which substr limits to the rest of the text.
            const std::string line = all.substr(at + prefix.size(), all.find('\n', at) - at - prefix.size());
            // Inside the word a doubled apostrophe is consumed as a pair, so 'it''s' is read as
            // one word and does not end early.
            static const std::regex row(R"(\('(?:[^']|'')*',-?\d+,\d+,\d+,\d+\))");
            // The iterator keeps positions inside line, which therefore has to stay a named string
            // until the loop ends.
            for (auto it = std::sregex_iterator(line.begin(), line.end(), row); it != std::sregex_iterator(); ++it)
                rows.push_back(it->str());
        }
        return rows;
    }
    // The statements of a full-text table ("f" or "g"), without their prefix.
    std::vector<std::string> FullText(const std::string& table) const
    {
        // Unlike Rows, this does not split a statement: what follows the opening bracket is
        // returned up to the line end, closing bracket and semicolon included.
        std::vector<std::string> out;
        const std::string all = All(), prefix = "INSERT INTO `t" + table + "` VALUES(";
        for (size_t at = all.find(prefix); at != std::string::npos; at = all.find(prefix, at + 1))
            out.push_back(all.substr(at + prefix.size(), all.find('\n', at) - at - prefix.size()));
        return out;
    }
    bool Reported(const std::wstring& text) const
    {
        return std::find(reports.begin(), reports.end(), text) != reports.end();
    }
};

// The Definition element of the test documents renamed to the compound field of client B.
void MakeCompoundField(zcDocument* doc)
{
    // Must be called before Run, which looks the client's field up by element name. The assertion
    // leaves this helper alone, not the calling test.
    zcElement* def = doc->GetDTD()->FindElementByName(L"Definition");
    ASSERT_NE(def, nullptr);
    def->SetName(L"Samestelling");
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    // The search resumes one character after each hit, so overlapping occurrences would be counted
    // separately.
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

bool AnyRowHas(const std::vector<std::string>& rows, const std::string& word)
{
    // Matches any part of the row text, so a caller can pass a complete row as well as a single
    // word.
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(word) != std::string::npos; });
}

TEST_F(OnlineIndexRun, MainIndexRowsOfASmallDictionary)
{
    // The word "noun" is in neither entry; the builder gives each sense POS="2", and it turns up
    // in the rows and the full text. A headword is indexed twice, as a field with 100 and as a
    // word of the entry text with 58. Equal scores are ordered by word, which puts "canine" before
    // "dog" in the second entry.
    auto doc = zMakeTestDictionary({{{"cat", 0, "feline"}, {"dog", 0, "canine"}}});
    record.TitleID = 3;
    ASSERT_EQ(Run(doc.get()), 1) << zToUTF8(run->Error());
    // The headword field scores 100, words of the entry's text less; within an entry by score.
    EXPECT_EQ(Rows("i"), (std::vector<std::string>{
                             "('cat',10000000,100,3,0)", "('cat',10000000,58,3,0)", "('feline',10000000,58,3,0)",
                             "('noun',10000000,58,3,0)", "('dog',10000001,100,3,0)", "('canine',10000001,58,3,0)",
                             "('dog',10000001,58,3,0)", "('noun',10000001,58,3,0)"}));
    // Rows are packed several to a statement.
    EXPECT_EQ(Occurrences(All(), "INSERT INTO `ti` VALUES"), 1u);
    EXPECT_EQ(FullText("f"), (std::vector<std::string>{"10000000,' cat_ noun feline ',3);",
                                                        "10000001,' dog_ noun canine ',3);"}));
    EXPECT_TRUE(Rows("j").empty());
    EXPECT_TRUE(FullText("g").empty());
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                            [](const std::wstring& r) { return r.rfind(L"TIME:GENERATE_INDEX:", 0) == 0; }),
              1);
    EXPECT_FALSE(std::any_of(reports.begin(), reports.end(),
                             [](const std::wstring& r) { return r.rfind(L"MAP FIELD", 0) == 0; }))
        << "no client marker: no field report";
    // Without the full-text switch the "f" table gets nothing.
    record.GenerateTableFullText = false;
    // The switch concerns the full text alone: the eight index rows are still written.
    ASSERT_EQ(Run(doc.get()), 1);
    EXPECT_TRUE(FullText("f").empty());
    EXPECT_EQ(Rows("i").size(), 8u);
}

TEST_F(OnlineIndexRun, TheCompoundFieldOfClientB)
{
    // The text mixes a back quote and an apostrophe because the tables treat them differently: the
    // field index drops both, the field full text turns just the apostrophe into a blank, and the
    // main index keeps both. The second entry has no definition and so adds no row to the field
    // tables.
    auto doc = zMakeTestDictionary({{{"cat", 0, "feline", {}, false, {}, "rock`n'roll band"}, {"dog", 0, "canine"}}});
    MakeCompoundField(doc.get());
    record.ClientMarkerB = L"Lorvan";  // in the sample's database name
    ASSERT_EQ(Run(doc.get()), 1) << zToUTF8(run->Error());
    // The field index: back quotes and apostrophes gone, the value split whole, number 5.
    EXPECT_EQ(Rows("j"), (std::vector<std::string>{"('rocknroll band',10000000,100,1,5)", "('band',10000000,92,1,5)",
                                                   "('rocknroll',10000000,92,1,5)", "('band',10000000,58,1,5)",
                                                   "('rocknroll',10000000,58,1,5)"}));
    // The field full text: normalised only, carrying the field's place in the list.
    EXPECT_EQ(FullText("g"), (std::vector<std::string>{"10000000,' rock`n roll band ',1,6);"}));
    // The main index takes the compound's text whole as a field value of its node.
    EXPECT_TRUE(AnyRowHas(Rows("i"), "('rock`n''roll band',10000000,100,1,100004)"));
    // Fields the structure lacks are reported and passed over; the run above still returned 1.
    for (const wchar_t* report : {L"MAP FIELD [0][Definisie][]", L"no elem Definisie", L"MAP FIELD [5][Lemma][Lemma]",
                                  L"no attr Lemma/Lemma", L"MAP FIELD [6][Samestelling][]", L"no elem DefinisieConv"})
        EXPECT_TRUE(Reported(report)) << zToUTF8(report);
    // A marker the database name does not hold switches nothing on.
    record.ClientMarkerB = L"Tessel";
    ASSERT_EQ(Run(doc.get()), 1);
    EXPECT_TRUE(Rows("j").empty());
    EXPECT_TRUE(FullText("g").empty());
    EXPECT_TRUE(reports.size() == 1 && reports[0].rfind(L"TIME:GENERATE_INDEX:", 0) == 0);
}

TEST_F(OnlineIndexRun, NotesFieldsAndUntickedFieldsStayOutOfEveryTable)
{
    auto doc = zMakeTestDictionary(
        {{{"cat", 0, "feline", {}, false, {"secretnote"}, "purring pet", "hiddenword"}, {"dog", 0, "canine"}}});
    MakeCompoundField(doc.get());
    record.ClientMarkerB = L"Lorvan";
    // Notes fields are kept per section, so the description added here concerns the first section,
    // the one that holds both entries.
    zcLanguage* section = doc->GetDictionary()->GetLanguage(0);
    // Example/Sentence is a notes field of the section; the definition's Text is left unticked.
    section->m_aNotesDesc.push_back(zcAttributeDesc(9, 1));
    const zcAttribute* unticked = doc->GetDTD()->GetElementByID(10)->FindAttributeByID(1);
    ASSERT_NE(unticked, nullptr);
    // Joins the rows of the four search tables into one text, so that a single search covers them.
    // It reads the files anew at each call and so reflects the latest run.
    auto words = [&] {
        std::string out;
        for (const std::string& r : Rows("i"))
            out += r;
        for (const std::string& r : Rows("j"))
            out += r;
        for (const std::string& r : FullText("f"))
            out += r;
        for (const std::string& r : FullText("g"))
            out += r;
        return out;
    };
    // Seen there while the fields are public...
    ASSERT_EQ(Run(doc.get()), 1) << zToUTF8(run->Error());
    // These positive checks matter: without them, the later absence could just mean that the words
    // were never indexed. Each word is checked while its own field is public.
    EXPECT_NE(words().find("hiddenword"), std::string::npos);
    section->m_aNotesDesc.clear();
    ASSERT_EQ(Run(doc.get()), 1);
    EXPECT_NE(words().find("secretnote"), std::string::npos);
    // ...and in no table once they are not.
    section->m_aNotesDesc.push_back(zcAttributeDesc(9, 1));
    record.ExcludedAttributes.insert(unticked);
    ASSERT_EQ(Run(doc.get()), 1);
    const std::string all = words();
    EXPECT_EQ(all.find("secretnote"), std::string::npos);
    EXPECT_EQ(all.find("hiddenword"), std::string::npos);
    // The definition's own text is still indexed, which shows that leaving out the Text attribute
    // does not drop its element.
    EXPECT_NE(all.find("purring"), std::string::npos);
    // The published entry keeps the field: the options page chooses for the search tables only.
    EXPECT_NE(All().find("hiddenword"), std::string::npos);
    // A field the export's own field list leaves out of the entries is in no search table either.
    record.ExcludedAttributes.clear();
    // This list belongs to the export options and acts on the entries themselves, so the word
    // vanishes from the whole output and not just from the search tables. The cast is needed
    // because the list holds non-const pointers.
    options.apExclude.push_back(const_cast<zcAttribute*>(unticked));
    ASSERT_EQ(Run(doc.get()), 1);
    EXPECT_EQ(words().find("hiddenword"), std::string::npos);
    EXPECT_EQ(All().find("hiddenword"), std::string::npos);
}

TEST_F(OnlineIndexRun, ACancelInAFieldPassLeavesTheDocumentsStylesAsTheyWere)
{
    auto doc = zMakeTestDictionary({{{"cat", 0, "feline", {}, false, {}, "rock band"}, {"dog", 0, "canine"}}});
    MakeCompoundField(doc.get());
    record.ClientMarkerB = L"Lorvan";
    zcStyles* styles = doc->GetCurrentStyles();
    ASSERT_NE(styles, nullptr);
    // Takes each style as text, in order, so that a changed, added or missing style shows up in a
    // plain comparison.
    auto csv = [&] {
        std::vector<std::wstring> out;
        for (unsigned i = 0; i < styles->GetNumStyles(); ++i)
            out.push_back(styles->GetStyle(i)->GetStyleAsCSVString());
        return out;
    };
    const std::vector<std::wstring> before = csv();
    // Cancels at two different points, during the second entry of the forward index and in the
    // pass for the compound field, and compares the styles with the snapshot after each.
    for (const wchar_t* at : {L"Generating forward index: 2/2", L"[Field Samestelling]"}) {
        zsCancelOn cancel(at);
        options.pProgress = &cancel;
        EXPECT_EQ(Run(doc.get()), 0) << zToUTF8(at);
        EXPECT_TRUE(cancel.cancelled);
        EXPECT_EQ(before, csv()) << zToUTF8(at);
        // A cancelled package must lack the closing OPTIMIZE statements and must hold no leftover
        // field marker.
        EXPECT_EQ(All().find("OPTIMIZE"), std::string::npos);
        EXPECT_EQ(All().find("__SpecialTag__"), std::string::npos);
    }
    // The progress object of the loop is gone by now, so the pointer has to be reset before the
    // next run uses the options.
    options.pProgress = nullptr;
    ASSERT_EQ(Run(doc.get()), 1);
    EXPECT_EQ(before, csv());
    std::string all = All();
    // Normalised text is lower case, so a marker that slipped into it would be missed by a search
    // in the marker's own spelling.
    std::transform(all.begin(), all.end(), all.begin(), [](char c) { return (char)std::tolower((unsigned char)c); });
    EXPECT_EQ(all.find("specialtag"), std::string::npos) << "a field's markers reach no other pass nor the package";
    EXPECT_FALSE(doc->IsDirty());
}

}  // namespace
