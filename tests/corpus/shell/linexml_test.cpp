// Concordance lines as sentences and as the interchange text handed to the editor.
#include "corpus/views/resultsmenu.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "Shared/corpus/corpus.h"
#include "Shared/corpus/text.h"
#include "corpus/shell/linkedmode.h"
#include "quendle/text/utf.h"

namespace {

// Checks how concordance lines become sentences and the interchange text for the editor. A small
// corpus with one German text supplies a stored file name. Lines carrying that name get the text's
// title as their source, and lines with another name get none. The tests build the text straight
// from lines, check the cutting at sentence breaks separately, and finally take rare characters
// through the JSON call body and back into sentences.
struct CorpusWithText
{
    CCorpus corpus{nullptr, 0, L"Corpus", true};
    std::wstring file;
    CorpusWithText()
    {
        CText* text = corpus.AddText(L"/tmp/zd-linexml/novels/Der Roman.txt", L"Der Roman", L"", false, L"de");
        file = text->GetFilename();
    }
};

TEST(CorpusLineXML, BuildsTheInterchangeTextOfTheLines)
{
    CorpusWithText c;
    // This path is not added to the corpus, so a line carrying it finds no text and no source
    // element is written.
    const std::wstring foreign = L"/tmp/zd-linexml/gone.txt";
    struct Case
    {
        const char* name;
        std::vector<zsConcordanceLine> lines;
        std::wstring xml;
    };
    const Case cases[] = {
        {"no lines", {}, L"<zdCorpus></zdCorpus>"},
        {"two lines of one text",
         {{L"Ein ", L"Haus", L" steht.", c.file}, {L"Das ", L"Haus", L" brennt. Dann", c.file}},
         L"<zdCorpus><sentence>Ein Haus steht.<source>Der Roman</source></sentence>\r\n"
         L"<sentence>Das Haus brennt.<source>Der Roman</source></sentence></zdCorpus>"},
        {"a text no longer in the corpus has no source", {{L"x ", L"y", L" z", foreign}},
         L"<zdCorpus><sentence>x y z</sentence></zdCorpus>"},
        {"the five characters are escaped", {{L"a&b<c>", L"'", L"\"d", foreign}},
         L"<zdCorpus><sentence>a&amp;b&lt;c&gt;&apos;&quot;d</sentence></zdCorpus>"},
        {"the stored name is compared exactly", {{L"x ", L"y", L" z", c.file + L" "}},
         L"<zdCorpus><sentence>x y z</sentence></zdCorpus>"},
    };
    // The second line's right context "brennt. Dann" shows that the builder cuts too: "Dann"
    // belongs to the next sentence and is dropped. Sentences are joined by a line break, with none
    // before the first or after the last.
    for (const Case& k : cases)
        EXPECT_EQ(zBuildCorpusLineXML(k.lines, &c.corpus), k.xml) << k.name;
    EXPECT_EQ(zBuildCorpusLineXML({{L"x ", L"y", L" z", c.file}}, nullptr),
              L"<zdCorpus><sentence>x y z</sentence></zdCorpus>");
}

TEST(CorpusLineXML, CutsTheContextsAtTheSentenceBreaks)
{
    const struct
    {
        const wchar_t *left, *match, *right, *sentence;
    } cases[] = {
        {L"end. Next the ", L"word", L" goes here. More", L"Next the word goes here."},
        {L"  no break before ", L"word", L" and none after  ", L"no break before word and none after"},
        {L"First! Second? ", L"Third", L"… fourth.", L"Third…"},
        {L"", L"word", L"", L"word"},
        {L"ends here.", L"word", L".", L"word."},
    };
    // On the left the last break counts, so "First! Second? " leaves nothing before the match. On
    // the right the first break counts and its mark is kept, so "… fourth." gives just the
    // ellipsis. Without a break the whole context stays, trimmed at the outer ends.
    for (const auto& k : cases)
        EXPECT_EQ(zCutConcordanceSentence(k.left, k.match, k.right, L"en"), k.sentence) << zToUTF8(k.left);
    CorpusWithText c;
    EXPECT_EQ(zBuildCorpusLineXML({{L"end. Next & the ", L"word", L" goes here. More", c.file}}, &c.corpus),
              L"<zdCorpus><sentence>Next &amp; the word goes here.<source>Der Roman</source></sentence></zdCorpus>");
}

TEST(CorpusLineXML, CharactersBeyondTheBasicPlaneSurviveTheCallBody)
{
    // U+1F334 and U+20000: the editor reads the JSON body's text and then the interchange text.
    const std::wstring rare = std::wstring(1, wchar_t(0x1F334)) + wchar_t(0x20000);
    // Each rare character is one wchar_t here, which needs a 32-bit wchar_t; with 16 bits the cast
    // would cut 0x1F334 to 0xF334.
    CorpusWithText c;
    const std::wstring xml = zBuildCorpusLineXML({{L"Ein ", rare, L" steht.", c.file}}, &c.corpus);
    const std::string body = zLinkedModeBody(L"tok", {{"CorpusLineXML", xml}});
    rapidjson::Document doc;
    doc.Parse(body.c_str(), body.size());
    ASSERT_FALSE(doc.HasParseError()) << body;
    ASSERT_TRUE(doc.HasMember("CorpusLineXML"));
    const std::wstring received = zFromUTF8(doc["CorpusLineXML"].GetString());
    EXPECT_EQ(received, xml);
    std::vector<zsCorpusSentence> sentences;
    ASSERT_TRUE(zReadCorpusInterchange(received, sentences));
    ASSERT_EQ(sentences.size(), 1u);
    EXPECT_EQ(sentences[0].sExample, L"Ein " + rare + L" steht.");
    EXPECT_EQ(sentences[0].sSource, L"Der Roman");
}

}  // namespace
