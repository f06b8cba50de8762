/*
 * Checks the generated dictionary that serves as test data: equal seeds must give equal XML, and a
 * large dictionary must show the variety of a real one. The first test compares whole serialised
 * documents. The second walks languages, entries, senses and examples, tallies what it meets, and
 * holds the tallies against the returned statistics and loose bounds.
 */
#include "Shared/testdata/fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/xml/nativexml.h"

namespace {

// Uses a fresh document for each call, so nothing that one call leaves in a document can reach the
// text of the next.
std::string Xml(unsigned seed, int entries)
{
    zcDocument doc;
    zBuildFixtureDictionary(doc, entries, seed);
    std::string out;
    zWriteNativeXML(&doc, out);
    return out;
}

TEST(FixtureDictionary, SameSeedSameDictionaryOtherSeedOther)
{
    const std::string a = Xml(3, 200);
    EXPECT_EQ(a, Xml(3, 200));
    EXPECT_NE(a, Xml(4, 200));
}

TEST(FixtureDictionary, EntriesLookReal)
{
    zcDocument doc;
    const zsFixtureStats st = zBuildFixtureDictionary(doc, 2000, 11);
    zcDictionary* dict = doc.GetDictionary();
    ASSERT_NE(dict, nullptr);
    ASSERT_EQ(dict->GetNumLanguages(), 2);
    size_t entries = 0, nonLatin = 0, homonyms = 0, withRefs = 0;
    std::set<int> senseCounts;
    std::set<std::wstring> sources;
    size_t examples = 0;
    for (int s = 0; s < 2; ++s) {
        zcLanguage* l = dict->GetLanguage(s);
        for (int i = 0; i < l->GetNumEntries(); ++i) {
            zcEntry* e = l->GetEntry(i);
            ++entries;
            const std::wstring lemma = e->GetLemmaSign();
            ASSERT_FALSE(lemma.empty());
            // 0x370 is where the Greek block starts, so an accented Latin first letter such as é
            // (0xE9) is not counted.
            if (lemma[0] >= 0x370)
                ++nonLatin;
            if (e->GetAttributeIByID(ATTRID_ENTRY_HOMNUM) > 0)
                ++homonyms;
            if (e->HaveChildrenOfElementType(ELEMID_REFERENCES))
                ++withRefs;
            const int senses = e->GetNumChildrenOfElementType(ELEMID_SENSE);
            senseCounts.insert(senses);
            for (int k = 0; k < senses; ++k) {
                zcNode* sense = e->GetNthChildOfElementType(ELEMID_SENSE, k);
                EXPECT_GE(sense->GetNumChildrenOfElementType(ELEMID_TE), 1);
                for (int x = 0; x < sense->GetNumChildrenOfElementType(ELEMID_EXAMPLE); ++x) {
                    zcNode* ex = sense->GetNthChildOfElementType(ELEMID_EXAMPLE, x);
                    ++examples;
                    // The wstring makes this a comparison of text; two bare pointers would compare
                    // addresses.
                    EXPECT_NE(std::wstring(ex->GetAttributeSByID(1)), L"");
                    if (*ex->GetAttributeSByID(3))
                        sources.insert(ex->GetAttributeSByID(3));
                }
            }
        }
    }
    EXPECT_EQ(entries, st.nEntries);
    EXPECT_EQ(entries, 2000u);
    // The set is sorted, so its first element is the smallest number of senses and its last the
    // largest.
    EXPECT_EQ(*senseCounts.begin(), 1);
    EXPECT_LE(*senseCounts.rbegin(), 8);
    EXPECT_GE(senseCounts.size(), 5u);
    EXPECT_GT(nonLatin, entries / 10);
    EXPECT_GT(homonyms, 0u);
    EXPECT_GT(withRefs, entries / 20);
    // Example sources repeat: a handful of values over many examples.
    EXPECT_GT(examples, sources.size() * 20);
    EXPECT_GT(st.nNodes, entries * 5);
}

}  // namespace
