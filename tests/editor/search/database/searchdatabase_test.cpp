// Find next and Replace all on a database document opened with the cached driver, which reads an
// entry's content only when it is opened (the others hold their headwords): the search reads the
// unread entries first, so it finds and replaces what they hold, as in the same dictionary read
// whole from its file. On SQLite through ODBC and on the run's PostgreSQL test server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Shared/options/options.h"
#include "editor/database/cached.h"
#include "editor/database/odbc.h"
#include "editor/search/replaceall.h"
#include "editor/search/searchengine.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/checkout.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "tests/Shared/database/dbtestenv.h"
#include "tests/editor/database/sampledatabase.h"

namespace fs = std::filesystem;

namespace
{
/// Occurrences of `word` in the XML of every entry, and the entries holding it.
std::pair<int, int> CountIn(zcDocument& doc, const std::wstring& word)
{
    int occurrences = 0, entries = 0;
    for (zcEntry* entry : zSearchedEntries(&doc, nullptr)) {
        const std::wstring xml = entry->GenerateXMLChildren(false, true) + entry->GetLemmaSignL();
        int n = 0;
        for (size_t at = xml.find(word); at != std::wstring::npos; at = xml.find(word, at + word.size()))
            ++n;
        occurrences += n;
        entries += n > 0;
    }
    return {occurrences, entries};
}

class SearchDatabase : public testing::TestWithParam<bool>  // true: PostgreSQL
{
protected:
    void SetUp() override
    {
        std::string error;
        bool skip = false;
        if (!m_Db.Open(GetParam(), m_Dir.path, L"s", error, skip)) {
            if (skip)
                GTEST_SKIP() << error;
            FAIL() << error;
        }
        ASSERT_EQ(Loaded(), 0) << "the open reads no entry";
    }
    void TearDown() override { m_Db.Close(); }

    int Loaded()
    {
        int n = 0;
        for (zcEntry* entry : zSearchedEntries(&m_Doc, nullptr))
            n += m_Driver.IsNodeLoaded(entry->GetID());
        return n;
    }

    zdtest::TempDir m_Dir;
    zdtest::SampleInDatabase<> m_Db;
    const std::wstring& m_sDatasource = m_Db.sDatasource;
    zcDocument& m_Whole = m_Db.whole;
    zcDocument& m_Doc = m_Db.doc;
    zcCached& m_Driver = m_Db.driver;
};

// Find next walks both sections from the top: the two Lorvan entries holding the words, found
// in their content though neither was opened, then round to the first again.
TEST_P(SearchDatabase, FindNextFindsTheMatchesOfEntriesNotReadYet)
{
    const std::wstring word = L"kind of warm";
    const auto [inWhole, entriesInWhole] = CountIn(m_Whole, word);
    ASSERT_EQ(entriesInWhole, 2) << "the sample holds the words in two entries";

    ASSERT_EQ(zLoadEntriesForSearch(&m_Doc), 1);
    const std::vector<zcEntry*> entries = zSearchedEntries(&m_Doc, nullptr);
    zsSearchContext ctx;
    zsFindPosition pos;
    std::vector<std::wstring> found;
    for (int i = 0; i < 3; ++i) {
        const zsFindOutcome outcome = zFindNext(entries, word, ctx, pos);
        ASSERT_EQ(outcome.eResult, zeFindResult::Found) << "find " << i + 1;
        EXPECT_EQ(zGetPositionText(pos).substr(static_cast<size_t>(pos.nPos), static_cast<size_t>(pos.nLen)), word);
        found.push_back(pos.pEntry->GetLemmaSignL());
        EXPECT_EQ(outcome.bWrapped, i == 2);
    }
    EXPECT_NE(found[0], found[1]);
    EXPECT_EQ(found[2], found[0]);
}

// Replace all collects and changes every entry holding the word, in both sections, as many as the
// dictionary read whole holds, with as many replacements; the word is gone afterwards.
TEST_P(SearchDatabase, ReplaceAllChangesTheEntriesNotReadYet)
{
    const auto [inWhole, entriesInWhole] = CountIn(m_Whole, L"bark");
    ASSERT_GT(entriesInWhole, 5);

    ASSERT_EQ(zLoadEntriesForSearch(&m_Doc), 1);
    const std::vector<zcEntry*> entries = zSearchedEntries(&m_Doc, nullptr);
    zsSearchContext ctx;
    ctx.bCaseSensitive = true;
    std::vector<zcEntry*> matching, failed;
    std::wstring error;
    ASSERT_TRUE(zCollectMatchingEntries(entries, L"bark", ctx, matching, failed, nullptr, error)) << zToUTF8(error);
    EXPECT_EQ(static_cast<int>(matching.size()), entriesInWhole);
    EXPECT_TRUE(failed.empty());
    // With the driver, as the dialog runs it: it saves as the run goes (its entries in memory are few).
    ASSERT_GT(zReplaceAllSaveInterval(&m_Driver), 0);
    const zsReplaceAllCounts counts = zReplaceAll(&m_Doc, matching, L"bark", L"growl", ctx, nullptr, {}, &m_Driver);
    EXPECT_EQ(counts.nChanged, entriesInWhole) << zToUTF8(zDescribeReplaceAll(counts));
    EXPECT_EQ(counts.nReplacements, inWhole);
    EXPECT_EQ(counts.nSkipped, 0);
    EXPECT_GE(counts.nSaves, 1);
    EXPECT_FALSE(counts.bSaveFailed) << zToUTF8(counts.sSaveError);
    const int growlBefore = CountIn(m_Whole, L"growl").first;
    EXPECT_EQ(CountIn(m_Doc, L"bark").first, 0);
    EXPECT_EQ(CountIn(m_Doc, L"growl").first, growlBefore + inWhole);

    // Saved, and read back by another program's open of the database: every replacement is there.
    std::vector<zcEntry*> none;
    ASSERT_EQ(m_Driver.Save(none), 0);
    zcDocument fresh;
    zcODBC plain;
    plain.AttachDoc(&fresh);
    plain.SetAuthCredentials(L"Admin", L"Vortu");
    ASSERT_EQ(plain.OpenDatasource(m_sDatasource), 1);
    int progress = 0, rc = 0;
    std::wstring status;
    while ((rc = plain.LoadDictionary(progress, status)) > 0) {
    }
    ASSERT_EQ(rc, 0);
    bool cancelled = false, invalidated = false;
    ASSERT_TRUE(plain.LoadAll(nullptr, false, nullptr, cancelled, invalidated));
    EXPECT_EQ(CountIn(fresh, L"bark").first, 0);
    EXPECT_EQ(CountIn(fresh, L"growl").first, growlBefore + inWhole);
    plain.DetachDoc();
}

INSTANTIATE_TEST_SUITE_P(Systems, SearchDatabase, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "PostgreSQL" : "SQLite";
                         });
} // namespace
