// Word counts of the shipped sample dictionary, checked against counts taken here straight from
// its raw XML twin, and the shape of the reports.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include "tests/editor/shell/docfixture.h"
#include "editor/shell/wordcount.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/progress.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "quendle/xml/xmlshared.h"

namespace
{

std::string DataFile(const char* rel) { return std::string(ZD_SOURCE_DIR) + "/data/" + rel; }

// ---- an independent count over the raw XML text ------------------------------------------------

// Words: runs of letters and digits; an apostrophe or hyphen between two of them joins the run.
uint64_t CountWordsRaw(const std::string& s)
{
    uint64_t n = 0;
    size_t i = 0;
    // Anything past the end counts as no word character, which lets the joiner test below look at
    // i + 1 freely. The cast keeps std::isalnum defined for bytes above 127.
    auto word = [&](size_t k) { return k < s.size() && std::isalnum((unsigned char)s[k]); };
    while (i < s.size())
    {
        if (!word(i))
        {
            ++i;
            continue;
        }
        ++n;
        // A joiner needs a letter or digit on both sides: "don't re-do" gives two words, and
        // "a--b" gives two as well, because the first hyphen is followed by another hyphen and so
        // ends the run.
        while (word(i) || ((s[i] == '\'' || s[i] == '-') && i > 0 && word(i - 1) && word(i + 1)))
            ++i;
    }
    return n;
}

// Turns the six entities of the table into characters and leaves other text alone. A non-breaking
// space becomes a plain one, which separates words just the same.
std::string DecodeEntities(std::string s)
{
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}};
    // "&amp;" has to come last: "&amp;lt;" then ends as the text "&lt;" and is not decoded a
    // second time into "<". Each replacement is shorter than what it replaces, so the repeated
    // search comes to an end.
    for (const auto& [from, to] : kEntities)
        for (size_t p; (p = s.find(from)) != std::string::npos;)
            s.replace(p, std::string(from).size(), to);
    return s;
}

// The counts of one scope. The elements map adds up to textWords, and both maps together add up to
// words.
struct RawCounts
{
    uint64_t words = 0, textWords = 0;
    std::map<std::string, uint64_t> elements;    // element name -> words of its text
    std::map<std::string, uint64_t> attributes;  // "Element::Attribute" -> words
};

// Reads the structure declarations (which attributes are integers, which are lists and their item
// names) and then walks the dictionary's tags and texts, keeping one count per scope: the whole
// dictionary and each Section.
std::vector<RawCounts> CountRawXML(const std::string& xml)
{
    std::set<std::string> integerAttrs, listAttrs;
    // The data type stands in a comment just before the ATTLIST declaration, so one match has to
    // span both to tie the type to its "Element::Attribute" key.
    std::regex attdata(R"re(<!-- ATTDATA ([A-Z]+),[^>]*-->\s*<!ATTLIST (\w+) ([\w:]+) )re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), attdata), end; it != end; ++it)
    {
        const std::string type = (*it)[1], key = (*it)[2].str() + "::" + (*it)[3].str();
        if (type == "NDATA")
            integerAttrs.insert(key);
        else if (type == "LDATA" || type == "LNDATA")
            listAttrs.insert(key);
    }
    // One map serves the items of all lists, so it relies on an item ID being unique in the whole
    // file, not just within its list.
    std::map<std::string, std::string> itemNames;
    std::regex item(R"re(<dtdlistitem id="(\d+)" name="([^"]*)")re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), item), end; it != end; ++it)
        itemNames[(*it)[1]] = DecodeEntities((*it)[2]);
    std::set<std::string> elementTypes;
    std::regex elemType(R"re(<elementtype name="(\w+)")re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), elemType), end; it != end; ++it)
        elementTypes.insert((*it)[1]);

    // scopes[0] is the whole dictionary; each Section start tag appends one more, in file order.
    std::vector<RawCounts> scopes(1);
    // The walk starts on the Database tag itself, so that its attributes are read too, and stops
    // before its end tag.
    const size_t start = xml.find("<Database ");
    const size_t stop = xml.find("</Database>");
    // The names of the elements that are open at pos, innermost last.
    std::vector<std::string> open;
    std::regex attr(R"re(([\w:]+)="([^"]*)")re");  // names may carry the "xml:" prefix
    size_t pos = start;
    auto add = [&](bool text, const std::string& key, uint64_t w, bool isElement) {
        auto bump = [&](RawCounts& rc) {
            rc.words += w;
            if (text)
                rc.textWords += w;
            (isElement ? rc.elements : rc.attributes)[key] += w;
        };
        bump(scopes[0]);
        // Before the first Section, scopes.back() is scopes[0] itself and a second bump would
        // double the count. The attributes of the Database tag therefore reach the total only.
        if (scopes.size() > 1)
            bump(scopes.back());
    };
    while (pos < stop)
    {
        const size_t lt = xml.find('<', pos);
        if (lt > pos)
        {
            const std::string text = DecodeEntities(xml.substr(pos, lt - pos));
            const uint64_t w = CountWordsRaw(text);
            // Text belongs to the innermost open element. Once a child's end tag has been popped,
            // the text after it goes to the parent again, so mixed content is split between the
            // two.
            if (w && !open.empty())
                add(true, open.back(), w, true);
        }
        // The first '>' ends the tag, so attribute values must carry that character escaped.
        const size_t gt = xml.find('>', lt);
        std::string tag = xml.substr(lt + 1, gt - lt - 1);
        pos = gt + 1;
        if (tag[0] == '/')
        {
            open.pop_back();
            continue;
        }
        const bool selfClosing = tag.back() == '/';
        const std::string name = tag.substr(0, tag.find_first_of(" /"));
        // The scope is added before the attributes are read, so a Section's own attributes count
        // towards that section. It stays the current one until the next Section tag.
        if (name == "Section")
            scopes.emplace_back();
        // Tags not declared as element types are followed for nesting only; their attributes are
        // not counted.
        if (elementTypes.count(name))
        {
            for (std::sregex_iterator it(tag.begin(), tag.end(), attr), end; it != end; ++it)
            {
                // An aliased attribute name (one that is not an XML name, such as "xml:lang") stands
                // for the attribute's own name.
                const std::string key = name + "::" + zToUTF8(zdxml::AttrNameFromXML(zFromUTF8((*it)[1].str())));
                // IDs and integers would pass for words in CountWordsRaw, since digits form runs
                // too.
                if ((*it)[1] == "id" || integerAttrs.count(key))
                    continue;
                std::string value = DecodeEntities((*it)[2]);
                if (listAttrs.count(key))
                {
                    // A list attribute stores item IDs, but its words are those of the item names.
                    // If 12 is "noun" and 15 is "verb", "12,15" becomes "noun,verb" and counts as
                    // two words. An ID without a declared item adds no word.
                    std::string display;
                    std::stringstream ids(value);
                    for (std::string id; std::getline(ids, id, ',');)
                        display += (display.empty() ? "" : ",") + itemNames[id];
                    value = display;
                }
                // This is entered even when the value has no words, so the attributes map can hold
                // zeros; NonZero takes them out before the comparison.
                add(false, key, CountWordsRaw(value), false);
            }
        }
        // A self-closing tag has no end tag that would pop it again.
        if (!selfClosing)
            open.push_back(name);
    }
    return scopes;
}

// Turns the counts kept per element object into counts per name, the key of RawCounts::elements.
// Zeros are left out, and elements that share a name are added together.
std::map<std::string, uint64_t> ElementTable(const zsWordCount& wc)
{
    std::map<std::string, uint64_t> out;
    for (const auto& [elem, w] : wc.m_ElementWords)
        if (w)
            out[zToUTF8(elem->GetName())] += w;
    return out;
}

// Does the same for attributes, with the owner element's name in front, as CountRawXML builds its
// keys.
std::map<std::string, uint64_t> AttributeTable(const zsWordCount& wc)
{
    std::map<std::string, uint64_t> out;
    for (const auto& [attr, w] : wc.m_AttributeWords)
        if (w)
            out[zToUTF8(attr->GetOwnerElement()->GetName()) + "::" + zToUTF8(attr->GetName())] += w;
    return out;
}

// Brings a raw table into the form of ElementTable and AttributeTable. Map equality compares keys
// as well, so an entry of 0 present on one side only would make equal counts differ.
template <class M>
M NonZero(const M& m)
{
    M out;
    for (const auto& [k, v] : m)
        if (v)
            out[k] = v;
    return out;
}

// Loads the sample afresh for each test, so a test may delete a section or change styles without
// affecting the next. A fatal failure in SetUp keeps the test body from running, so the bodies can
// rely on two loaded sections.
class SampleDictionary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc.CreateDoc(L"Zedra");
        file.SetDoc(&doc);
        // A private copy: the native file is opened for writing, and tests run side by side.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto copy = docstest::CopySample(std::string("zd-wordcount-") + info->name() + "-" +
                                               std::to_string(::getpid()));
        // Success is a positive value here, but 0 for LoadDictionary below.
        ASSERT_GT(file.OpenDatasource(copy.wstring()), 0);
        int progress = 0;
        std::wstring status;
        ASSERT_EQ(file.LoadDictionary(progress, status), 0) << (file.GetNumLoadErrors() ? zToUTF8(file.GetLoadError(0)) : "");
        ASSERT_EQ(doc.GetDictionary()->GetNumLanguages(), 2);
    }
    // Declared before file, which is given its address: members are destroyed in reverse order, so
    // the document outlives the file object.
    zcDocument doc;
    zcZedraFile file;
};

TEST_F(SampleDictionary, CountsPerSectionAndFieldMatchTheRawXML)
{
    std::ifstream in(DataFile("samples/sample.xml"), std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::vector<RawCounts> raw = CountRawXML(ss.str());
    // The whole dictionary and its two sections.
    ASSERT_EQ(raw.size(), 3u);
    // Guards against a walk that found next to nothing, since two empty counts would agree as
    // well.
    ASSERT_GT(raw[1].textWords, 100u);

    std::vector<zsWordCount> scopes;
    // No callback for formatted text is passed, so m_nFormattedWords has to stay 0 in each scope,
    // as the loop below checks.
    ASSERT_TRUE(zCountDocumentWords(&doc, nullptr, scopes));
    ASSERT_EQ(scopes.size(), 3u);
    EXPECT_EQ(scopes[1].m_sSectionName, L"English");
    EXPECT_EQ(scopes[2].m_sSectionName, L"Lorvan");
    for (size_t s = 0; s < 3; ++s)
    {
        SCOPED_TRACE("scope " + std::to_string(s));
        EXPECT_EQ(scopes[s].m_nWords, raw[s].words);
        EXPECT_EQ(scopes[s].m_nTextWords, raw[s].textWords);
        EXPECT_EQ(ElementTable(scopes[s]), NonZero(raw[s].elements));
        EXPECT_EQ(AttributeTable(scopes[s]), NonZero(raw[s].attributes));
        EXPECT_EQ(scopes[s].m_nFormattedWords, 0u);
    }
    // The sections make up the dictionary apart from the dictionary's own attributes.
    EXPECT_EQ(scopes[1].m_nTextWords + scopes[2].m_nTextWords, scopes[0].m_nTextWords);
}

// The callback adds the section's number of entries, a figure the test can look up again. It must
// land in the scope of the section asked about, and the whole gets the sum without a call of its
// own, since asked ends up with two sections.
TEST_F(SampleDictionary, FormattedTotalIsTheSumOfTheSections)
{
    std::vector<zsWordCount> scopes;
    std::vector<zcLanguage*> asked;
    ASSERT_TRUE(zCountDocumentWords(&doc, [&](zcLanguage* section, uint64_t& words) {
        asked.push_back(section);
        words += section->GetNumEntries();
        return true;
    }, scopes));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(scopes[1].m_nFormattedWords, (uint64_t)asked[0]->GetNumEntries());
    EXPECT_EQ(scopes[0].m_nFormattedWords, scopes[1].m_nFormattedWords + scopes[2].m_nFormattedWords);

    const std::string html = zBuildWordCountReport(zWordCountPageHead(), scopes);
    EXPECT_NE(html.find("<b>Section 1/2 English</b>"), std::string::npos);
    EXPECT_NE(html.find("<b>Section 2/2 Lorvan</b>"), std::string::npos);
    EXPECT_NE(html.find("<b>Section 2/2</b>"), std::string::npos);
    // Attribute rows are labelled Element::Attribute, text rows Element->[text] with the arrow's
    // '>' escaped.
    EXPECT_NE(html.find("<tr><td>Sense::POS</td>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>TE-&gt;[text]</td>"), std::string::npos);
    // 14 is the length of "</body></html>", so nothing may follow it.
    EXPECT_EQ(html.rfind("</body></html>"), html.size() - 14);
}

TEST_F(SampleDictionary, OneSectionShowsOnlyTheTotalTablesAndCountsItsEntries)
{
    zcLanguage* second = doc.GetDictionary()->GetLanguage(1);
    // The section is taken out of the document first and released after that; second must not be
    // used from here on.
    doc.DeleteTreeFromDoc(second);
    doc.DeleteTreeFromMem(second);
    int calls = 0;
    std::vector<zsWordCount> scopes;
    ASSERT_TRUE(zCountDocumentWords(&doc, [&](zcLanguage*, uint64_t& words) {
        ++calls;
        words += 7;
        return true;
    }, scopes));
    // With a single section there is no scope besides the total. The callback still runs for that
    // section, once, and its 7 words go straight into scopes[0].
    ASSERT_EQ(scopes.size(), 1u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scopes[0].m_nFormattedWords, 7u);
    const std::string html = zBuildWordCountReport(zWordCountPageHead(), scopes);
    EXPECT_EQ(html.find("<b>Section"), std::string::npos);
    EXPECT_NE(html.find("<b>Total</b>"), std::string::npos);
}

TEST_F(SampleDictionary, CancelEndsTheCountWithoutAReport)
{
    std::vector<zsWordCount> scopes;
    int calls = 0;
    // The first call returns true and the second false, so the count has to stop at the second
    // section and hand that refusal on as its own result.
    EXPECT_FALSE(zCountDocumentWords(&doc, [&](zcLanguage*, uint64_t&) { return ++calls > 1 ? false : true; },
                                     scopes));
    EXPECT_EQ(calls, 2);
}

// A progress display that cancels at its n-th update.
class CancellingProgress : public zcProgress
{
public:
    // Updates are counted from 1, so a cancelAt of -1 is never met and the display lets the work
    // run to its end.
    explicit CancellingProgress(int cancelAt) : m_nCancelAt(cancelAt) {}
    void Init(const std::wstring&, const std::wstring& text, int max, int flags) override
    {
        m_nMax = max;
        m_nFlags = flags;
        m_sInitText = text;
    }
    bool Update(int, const std::wstring& text) override
    {
        m_sLast = text;
        // False comes back at the n-th update only. A caller that went on regardless would raise
        // m_nUpdates past n, which the tests can see.
        return ++m_nUpdates != m_nCancelAt;
    }
    // Always true, so code that asks before updating reports each of its steps and the number of
    // updates is predictable.
    bool ShouldUpdate() override { return true; }
    int m_nCancelAt, m_nMax = -1, m_nFlags = 0, m_nUpdates = 0;
    std::wstring m_sInitText, m_sLast;
};

TEST_F(SampleDictionary, FormattedCountOfASectionReportsProgressAndStopsOnCancel)
{
    zcLanguage* english = doc.GetDictionary()->GetLanguage(0);
    const int n = english->GetNumEntries();
    auto lemma = [](zcEntry* e) { return e->GetLemmaSignL(); };

    CancellingProgress never(-1);
    uint64_t words = 0;
    ASSERT_TRUE(zCountFormattedWords(english, lemma, &never, L"Wait", words));
    EXPECT_EQ(never.m_nMax, n);
    EXPECT_EQ(never.m_sInitText, L"-");
    // The last update must reach the full number: with 50 entries the text would be "50/50".
    EXPECT_EQ(never.m_sLast, std::to_wstring(n) + L"/" + std::to_wstring(n));
    // Holds as long as the lemmas have at least one word each on average.
    EXPECT_GE(words, (uint64_t)n);

    CancellingProgress third(3);
    uint64_t partial = 0;
    EXPECT_FALSE(zCountFormattedWords(english, lemma, &third, L"Wait", partial));
    EXPECT_EQ(third.m_nUpdates, 3);
    // The stopped run must have counted less than the full one, which needs a section with lemmas
    // left to count after the third update.
    EXPECT_LT(partial, words);
}

// The tagged rows: IDs of missing entries and of entries that cannot be loaded are left out, the
// rest come in lemma order whatever their ID order, each with the words of its formatted text.
TEST_F(SampleDictionary, TaggedRowsAreSortedByLemmaAndSkipMissingOrUnloadableEntries)
{
    zcLanguage* english = doc.GetDictionary()->GetLanguage(0);
    // at(0) throws when the sample lacks the word, so the test fails there instead of reading an
    // empty result.
    zcEntry* stone = english->FindEntries(L"stone").at(0);
    zcEntry* bread = english->FindEntries(L"bread").at(0);
    zcEntry* bridge = english->FindEntries(L"bridge").at(0);
    // Four IDs: two entries that give rows, one that load refuses, and one that is expected to
    // match no entry.
    const std::set<uint32_t> ids = {static_cast<uint32_t>(stone->GetID()), static_cast<uint32_t>(bread->GetID()),
                                    static_cast<uint32_t>(bridge->GetID()), 0xFFFFFFF0u};
    // Two words per entry, three for "stone", so a row's count is its own entry's.
    auto text = [&](zcEntry* e) { return e == stone ? std::wstring(L"one two three") : std::wstring(L"one two"); };
    auto load = [&](zcEntry* e) { return e != bridge; };
    std::vector<zsTaggedWordCountRow> rows;
    CancellingProgress never(-1);
    ASSERT_TRUE(zCollectTaggedWordCounts(english, ids, text, load, &never, L"Wait", rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].sEntry, zWordCountEntryName(bread));
    EXPECT_EQ(rows[0].nWords, 2u);
    EXPECT_EQ(rows[1].sEntry, zWordCountEntryName(stone));
    EXPECT_EQ(rows[1].nWords, 3u);
    // Progress counts the IDs asked for, not the rows made, so the two that are skipped still move
    // it on to 4/4.
    EXPECT_EQ(never.m_nMax, 4);
    EXPECT_EQ(never.m_sLast, L"4/4");

    CancellingProgress second(2);
    // rows still holds the two rows of the first run, so the check below shows that a cancelled
    // run clears the vector and leaves nothing old or partial behind.
    EXPECT_FALSE(zCollectTaggedWordCounts(english, ids, text, load, &second, L"Wait", rows));
    EXPECT_TRUE(rows.empty());
}

TEST(WordCountReport, EntryNameCarriesTheHomonymNumberOnlyAboveZero)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    auto* entry = static_cast<zcEntry*>(doc.AllocateElementByID(ELEMID_ENTRY));
    entry->SetLemmaSign(L"bank");
    // No homonym number has been set yet, so the name is the bare lemma.
    EXPECT_EQ(zWordCountEntryName(entry), L"bank");
    entry->SetHomNum(2);
    EXPECT_EQ(zWordCountEntryName(entry), L"bank 2");
    EXPECT_EQ(zWordCountEntryName(nullptr), L"");
    // The test never puts the entry into the document's tree, so it deletes the entry itself.
    zDeleteTree(entry);
}

// Both reports open with the programs' shared page head, coloured by the current document's style
// set, and keep the names they show escaped inside it.
TEST_F(SampleDictionary, ReportsOpenWithTheDocumentsStyledPageHead)
{
    zApp()->AppSetDoc(&doc);
    // Clears the application's document on each way out, including the early return of a failed
    // ASSERT; otherwise it would keep the address of a fixture member that is about to be
    // destroyed.
    struct Reset
    {
        ~Reset() { zApp()->AppSetDoc(nullptr); }
    } reset;
    zcStyles* styles = doc.GetCurrentStyles();
    ASSERT_NE(styles, nullptr);
    zcStyleElement* dictStyle = styles->FindElementStyleByID(int(ELEMID_DICTIONARY));
    ASSERT_NE(dictStyle, nullptr);
    // Given without '#'; the page head puts it in front, with sColourB as the background and
    // sColourF as the text colour.
    dictStyle->sColourB = L"101020";
    dictStyle->sColourF = L"EEEEEE";

    std::vector<zsWordCount> scopes;
    ASSERT_TRUE(zCountDocumentWords(&doc, nullptr, scopes));
    ASSERT_EQ(scopes.size(), 3u);
    // A name full of markup characters, to see whether the report escapes it.
    scopes[1].m_sSectionName = L"A<b>&\"x\"";
    const std::string head = zWordCountPageHead();
    const std::string whole = zBuildWordCountReport(head, scopes);
    // The braces nest as sections, rows and fields: one section with one row of 3 words.
    const std::string tagged =
        zBuildTaggedWordCountReport(head, {{{3, L"<script>alert(1)</script>"}}}, L"T<tal>");
    for (const std::string& page : {whole, tagged})
    {
        // The first characters after the shared head tell which of the two reports failed.
        SCOPED_TRACE(page.substr(head.size(), 80));
        // rfind with position 0 tests for a prefix only, without searching the whole page.
        EXPECT_EQ(page.rfind("<!DOCTYPE html>\r\n<html DIR=\"LTR\">", 0), 0u);
        EXPECT_NE(page.find("<title>-</title>"), std::string::npos);
        EXPECT_NE(page.find("text=\"#EEEEEE\" bgcolor=\"#101020\""), std::string::npos)
            << "the style set's colours";
        EXPECT_NE(page.find("a{color:#5060FF;"), std::string::npos) << "links readable on the dark background";
        // The head already brings the opening body tag, so a report must not write a second one.
        EXPECT_EQ(page.find("<body", page.find("<body") + 1), std::string::npos) << "one body only";
        EXPECT_EQ(page.rfind("</body></html>"), page.size() - 14);
    }
    EXPECT_NE(whole.find(">\r\n<p style=\"font-family: arial;font-size:1em;\"><div><b>Total word counts:</b></div>"),
              std::string::npos)
        << "the report follows the opening body tag";
    EXPECT_NE(whole.find("<b>Section 1/2 A&lt;b&gt;&amp;"), std::string::npos);
    EXPECT_EQ(whole.find("A<b>"), std::string::npos);
    EXPECT_NE(tagged.find("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"), std::string::npos);
    EXPECT_NE(tagged.find("<b>T&lt;tal&gt;</b>"), std::string::npos);
    EXPECT_EQ(tagged.find("<script>alert"), std::string::npos);

    // Without a document the same head is black on white.
    zApp()->AppSetDoc(nullptr);
    // The head is built anew from the application's current document, so the same call now gives
    // other colours than the string kept in head.
    const std::string plain = zWordCountPageHead();
    EXPECT_NE(plain.find("text=\"#000000\" bgcolor=\"#FFFFFF\""), std::string::npos);
    EXPECT_NE(plain.find("<title>-</title>"), std::string::npos);
}

TEST(WordCountReport, LargeNumbersCarrySeparatorsOnlyInTheWholeDocumentReport)
{
    zsWordCount wc;
    wc.m_nWords = 1234567;
    wc.m_nTextWords = 1000;
    // More than 32 bits can hold, so the count has to stay 64 bits wide up to the printed text.
    wc.m_nFormattedWords = 5000000000ull;
    const std::string whole = zBuildWordCountReport("<body>", {wc});
    EXPECT_NE(whole.find("<b>1,234,567</b>"), std::string::npos);
    EXPECT_NE(whole.find("<b>5,000,000,000</b>"), std::string::npos);
    EXPECT_NE(whole.find(">1,000</td>"), std::string::npos);

    // Two sections: one with two rows, one with none. The first total is 1234567 + 0, which is why
    // it repeats the figure of the "big" row.
    const std::string tagged = zBuildTaggedWordCountReport(
        "<body>", {{{1234567, L"big"}, {0, L"a<b"}}, {}}, L"Total");
    EXPECT_NE(tagged.find("<td align=right>1234567</td><td>big</td>"), std::string::npos);
    EXPECT_NE(tagged.find("<td align=right>0</td><td>a&lt;b</td>"), std::string::npos);
    // The first section's total, then an empty section closed with 0.
    EXPECT_NE(tagged.find("<td align=right>1234567</td><td><b>Total</b>"), std::string::npos);
    EXPECT_NE(tagged.find("<td align=right>0</td><td><b>Total</b>"), std::string::npos);
}

}  // namespace
