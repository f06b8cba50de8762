// A batch action over every entry of a database document opened with the cached driver, which
// holds only a bounded number of entries in memory: the run reads the entries it has not read,
// changes them, and writes them to the database each time the bound is reached and at its end,
// so that another program's open of the database sees every change without a save by the user.
// On SQLite through ODBC and on the run's PostgreSQL test server.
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
#include "editor/filtering/batchdriver.h"
#include "editor/filtering/entryactions.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"
#include "tests/Shared/database/dbtestenv.h"
#include "tests/editor/database/sampledatabase.h"
#include "tests/editor/filtering/fakehost.h"

namespace fs = std::filesystem;

namespace
{
std::vector<zcEntry*> AllEntries(zcDocument& doc)
{
    std::vector<zcEntry*> out;
    for (int s = 0; s < doc.GetNumSections(); ++s)
        for (int i = 0; i < doc.GetSection(unsigned(s))->GetNumEntries(); ++i)
            out.push_back(doc.GetSection(unsigned(s))->GetEntry(i));
    return out;
}

/// Occurrences of `text` in the content of every entry.
int CountIn(zcDocument& doc, const std::wstring& text)
{
    int n = 0;
    for (zcEntry* entry : AllEntries(doc)) {
        const std::wstring xml = entry->GenerateXMLChildren(false, true);
        for (size_t at = xml.find(text); at != std::wstring::npos; at = xml.find(text, at + text.size()))
            ++n;
    }
    return n;
}

/// The cached driver that counts the flushes the batch driver asks of it.
class CountingCached : public zcCached
{
public:
    int Save(std::vector<zcEntry*>& entries) override
    {
        if (entries.empty())
            ++nFlushes;
        return zcCached::Save(entries);
    }
    int nFlushes = 0;
};

class BatchDatabase : public testing::TestWithParam<bool>  // true: PostgreSQL
{
protected:
    void SetUp() override
    {
        std::string error;
        bool skip = false;
        if (!m_Db.Open(GetParam(), m_Dir.path, L"b", error, skip)) {
            if (skip)
                GTEST_SKIP() << error;
            FAIL() << error;
        }
    }
    void TearDown() override { m_Db.Close(); }

    zdtest::TempDir m_Dir;
    zdtest::SampleInDatabase<CountingCached> m_Db;
    zcDocument& m_Whole = m_Db.whole;
    zcDocument& m_Doc = m_Db.doc;
    CountingCached& m_Driver = m_Db.driver;
    const std::wstring& m_sDatasource = m_Db.sDatasource;
};

TEST_P(BatchDatabase, ARunOverMoreEntriesThanTheDriverHoldsWritesThemBackAsItGoes)
{
    const std::vector<zcEntry*> entries = AllEntries(m_Doc);
    const int limit = m_Driver.GetMaximumEntriesAllowedInMemory();
    ASSERT_GT(static_cast<int>(entries.size()), limit) << "the sample has more entries than the driver holds";
    const int tes = CountIn(m_Whole, L"<TE>");
    ASSERT_GT(tes, limit);

    FakeHost host;
    zcActionEntriesXMLRegexReplace replace(&host);
    replace.SetPattern(L"(<TE[^>]*>)", L"\\1batch-");
    EXPECT_EQ(zDoStuff_Generic(&m_Doc, entries, &replace, nullptr, nullptr), static_cast<int>(entries.size()));
    EXPECT_TRUE(host.told.empty()) << zToUTF8(host.told.front());
    // Once each time the bound was reached and once at the end.
    EXPECT_EQ(m_Driver.nFlushes, static_cast<int>(entries.size()) / limit + 1);
    EXPECT_EQ(CountIn(m_Doc, L"<TE>batch-"), tes);

    // Another program's open of the database, with no save by the user: every change is there.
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
    EXPECT_EQ(CountIn(fresh, L"<TE>batch-"), tes);
    plain.DetachDoc();
}

INSTANTIATE_TEST_SUITE_P(Systems, BatchDatabase, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "PostgreSQL" : "SQLite";
                         });
} // namespace
