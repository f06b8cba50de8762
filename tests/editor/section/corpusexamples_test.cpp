// Usage examples from corpus lines: reading the corpus program's interchange text (decoded once,
// all or nothing, capped) and adding one example where the structure allows it.
#include "editor/section/corpusexamples.h"

#include <gtest/gtest.h>

#include "quendle/model/dtd.h"
#include "quendle/runtime/appcontext.h"
#include "tests/quendle/model/model_fixture.h"

namespace
{
// A source element is nested inside its sentence, yet its text must not leak into the example: the
// first sentence yields "One." and "novel" separately. A sentence without a source gives an empty
// string, and the line break between the two sentences is accepted and adds no entry.
TEST(CorpusInterchange, ReadsSentencesWithAndWithoutSource)
{
    std::vector<zsCorpusSentence> out;
    ASSERT_TRUE(zReadCorpusInterchange(L"<zdCorpus><sentence>One.<source>novel</source></sentence>\r\n"
                                       L"<sentence>Two.</sentence></zdCorpus>",
                                       out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].sExample, L"One.");
    EXPECT_EQ(out[0].sSource, L"novel");
    EXPECT_EQ(out[1].sExample, L"Two.");
    EXPECT_EQ(out[1].sSource, L"");
}

// Decoding a second time would corrupt text that itself contains a reference: "&amp;lt;" must come
// out as the four characters "&lt;", while the plain "&lt;" beside it becomes "<". The source text
// goes through the same decoding.
TEST(CorpusInterchange, DecodesReferencesExactlyOnceInBothTexts)
{
    std::vector<zsCorpusSentence> out;
    ASSERT_TRUE(zReadCorpusInterchange(
        L"<zdCorpus><sentence>a &amp;lt; b &lt; c &quot;q&quot; &apos;s<source>Tom &amp; Jerry</source></sentence></zdCorpus>",
        out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].sExample, L"a &lt; b < c \"q\" 's");
    EXPECT_EQ(out[0].sSource, L"Tom & Jerry");
}

// Markup characters and quotes in the input only survive if the writer escapes exactly what the
// reader decodes, so a change to either side has to be matched in the other.
TEST(CorpusInterchange, RoundTripsThroughTheWriter)
{
    const std::vector<zsCorpusSentence> in = {{L"<x> & \"y\"", L"src & co"}, {L"plain", L""}};
    std::vector<zsCorpusSentence> out;
    ASSERT_TRUE(zReadCorpusInterchange(zWriteCorpusInterchange(in), out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].sExample, in[0].sExample);
    EXPECT_EQ(out[0].sSource, in[0].sSource);
    EXPECT_EQ(out[1].sExample, L"plain");
}

// Each row departs from the accepted form in one way. Besides returning false, the reader must
// leave the output empty, even where a complete sentence comes before the fault, as in the
// unterminated and trailing rows.
TEST(CorpusInterchange, RefusesAnythingElseWhole)
{
    const wchar_t* bad[] = {
        L" <zdCorpus><sentence>x</sentence></zdCorpus>",        // leading space
        L"\uFEFF<zdCorpus><sentence>x</sentence></zdCorpus>",    // byte-order mark
        L"<zdcorpus><sentence>x</sentence></zdcorpus>",          // case
        L"<zdCorpus><sentence>x</sentence>",                     // unterminated
        L"<zdCorpus><sentence>x<b>y</b></sentence></zdCorpus>",  // other elements
        L"<zdCorpus><sentence a=\"1\">x</sentence></zdCorpus>",  // attributes
        L"<zdCorpus><sentence>&foo;</sentence></zdCorpus>",      // unknown reference
        L"<zdCorpus><sentence>x</sentence></zdCorpus>trailing",
    };
    for (const wchar_t* text : bad) {
        std::vector<zsCorpusSentence> out;
        EXPECT_FALSE(zReadCorpusInterchange(text, out)) << std::wstring(text).size();
        EXPECT_TRUE(out.empty());
    }
}

// Reaching the cap is not a failure: with seven sentences and a limit of five, the call still
// returns true, delivers five and reports the other two through the last argument.
TEST(CorpusInterchange, CapsTheSentencesOfOneCall)
{
    std::vector<zsCorpusSentence> in(7, zsCorpusSentence{L"s", L""});
    std::vector<zsCorpusSentence> out;
    size_t dropped = 0;
    ASSERT_TRUE(zReadCorpusInterchange(zWriteCorpusInterchange(in), out, 5, &dropped));
    EXPECT_EQ(out.size(), 5u);
    EXPECT_EQ(dropped, 2u);
}

TEST(ExamplePatterns, ExtractTheFirstGroupOrKeepTheText)
{
    struct Case
    {
        const wchar_t* pattern;
        // Chooses the fallback when the pattern yields no usable group: true returns the whole
        // text, false an empty string. It has no effect when a group matches, as the fourth row
        // shows.
        bool whole;
        const wchar_t* expected;
    };
    // Results are trimmed: "^(.*)\\|" captures "Hello there " with the blank before the bar, and
    // the expected text has none. A group that is blank counts as no match, and an invalid pattern
    // takes the fallback instead of throwing.
    const Case cases[] = {
        {L"", true, L"Hello there | Hallo daar"},
        {L"", false, L""},
        {L"^(.*)\\|", true, L"Hello there"},
        {L"\\|(.*)$", false, L"Hallo daar"},
        {L"Hello", true, L"Hello there | Hallo daar"},     // no group
        {L"(\\s*)\\|", true, L"Hello there | Hallo daar"}, // the group is blank
        {L"(", true, L"Hello there | Hallo daar"},         // invalid
    };
    for (const Case& c : cases)
        EXPECT_EQ(zExtractByPattern(L"Hello there | Hallo daar", c.pattern, c.whole), c.expected) << c.pattern;
}

// Each test gets a new fixture object and so its own document, which lets a test alter the
// structure without affecting the others.
struct Examples : ::testing::Test
{
    zsBilingual b;
    zcEntry* dog = nullptr;
    zcNode* sense = nullptr;
    zcNode* te = nullptr;
    void SetUp() override
    {
        zApp()->AppSetDoc(b.doc.get());  // the edit rights are asked of the current document
        dog = b.Add(b.en, L"dog", L"hond");
        sense = dog->GetNthChildOfElementType(ELEMID_SENSE, 0);
        te = sense->GetNthChildOfElementType(ELEMID_TE, 0);
    }
    // The application must let go of the document here, because the fixture destroys it straight
    // after.
    void TearDown() override { zApp()->AppSetDoc(nullptr); }
};

// The target is a TE, which cannot hold an example, so the new node lands under its parent sense.
// The two patterns split the line at the bar, giving attribute 1 the example and attribute 2 the
// translation; attribute 3 takes the source.
TEST_F(Examples, GoesUnderTheNearestNodeThatMayHoldIt)
{
    zsExampleOptions o;
    o.sRegexExtractTranslation = L"\\|(.*)$";
    o.sRegexExtractExample = L"^(.*)\\|";
    const zsExampleResult r = zAddUsageExample(b.doc.get(), te, L"A dog barks. | 'n Hond blaf.", L"novel", o);
    ASSERT_NE(r.pNode, nullptr);
    EXPECT_EQ(r.pNode->GetParent(), sense);
    EXPECT_EQ(std::wstring(r.pNode->GetAttributeSByID(1)), L"A dog barks.");
    EXPECT_EQ(std::wstring(r.pNode->GetAttributeSByID(2)), L"'n Hond blaf.");
    EXPECT_EQ(std::wstring(r.pNode->GetAttributeSByID(3)), L"novel");
    // In structure order: after the TE.
    EXPECT_EQ(sense->FindIndex(r.pNode), 1);
}

// Switching the option off drops only the source passed in; the example itself is still added.
TEST_F(Examples, SourceOnlyWhenTheOptionAsksForIt)
{
    zsExampleOptions o;
    o.bGrabExampleSource = false;
    const zsExampleResult r = zAddUsageExample(b.doc.get(), sense, L"Woof.", L"novel", o);
    ASSERT_NE(r.pNode, nullptr);
    EXPECT_EQ(std::wstring(r.pNode->GetAttributeSByID(3)), L"");
}

// Each call fails for a different reason, and the descendant count taken beforehand shows that
// none of them left a partial node behind. In the last call the sense and text are acceptable, so
// the refusal comes from the callback that denies modification.
TEST_F(Examples, RefusalsAddNothing)
{
    const zsExampleOptions o;
    const int before = dog->GetNumDescendants();
    EXPECT_EQ(zAddUsageExample(b.doc.get(), sense, L"", L"", o).eRefusal, zeExampleRefusal::Empty);
    EXPECT_EQ(zAddUsageExample(b.doc.get(), nullptr, L"x", L"", o).eRefusal, zeExampleRefusal::NoTarget);
    // The entry itself may not hold examples, nor anything above it.
    EXPECT_EQ(zAddUsageExample(b.doc.get(), dog, L"x", L"", o).eRefusal, zeExampleRefusal::NoParent);
    EXPECT_EQ(zAddUsageExample(b.doc.get(), sense, L"x", L"", o, [](zcEntry*) { return false; }).eRefusal,
              zeExampleRefusal::NotModifiable);
    EXPECT_EQ(dog->GetNumDescendants(), before);
    EXPECT_NE(zExampleRefusalText(zeExampleRefusal::NoParent, L"Example").find(L"type Example"), std::wstring::npos);
}

// Deleting the element from the structure makes even the sense, which takes examples in the tests
// above, refuse, and with a reason distinct from having no suitable parent.
TEST_F(Examples, StructureWithoutTheExampleElementRefuses)
{
    zcDTD* dtd = b.doc->GetDTD();
    dtd->DeleteElement(dtd->GetElementByID(ELEMID_EXAMPLE));
    EXPECT_EQ(zAddUsageExample(b.doc.get(), sense, L"x", L"", zsExampleOptions()).eRefusal, zeExampleRefusal::NoElement);
}
} // namespace
