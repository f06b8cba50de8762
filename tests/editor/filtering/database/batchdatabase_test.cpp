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
        setenv("XDG_CACHE_HOME", (m_Dir.path / "cache").c_str(), 1);
        zGetOptions()->SetString(L"/ODBC", L"CachePath", L"");
        if (GetParam()) {
            std::string whyNot;
            std::map<std::string, std::string> env;
            if (!zdtest::PgServer(env, whyNot))
                GTEST_SKIP() << "PostgreSQL test server could not start: " << whyNot;
            m_sDatasource = L"zdpg|b" + std::to_wstring(getpid()) + L"_";
        } else {
            m_sDatasource = zFromUTF8((m_Dir.path / "dict.sqlite").string()) + L"|zd_";
        }
        const fs::path copy = m_Dir.path / "sample.zddict";
        fs::copy_file(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.zddict", copy);
        zcZedraFile io;
        io.AttachDoc(&m_Whole);
        ASSERT_GE(io.OpenDatasource(zFromUTF8(copy.string())), 0);
        int progress = 0;
        std::wstring status;
        while (io.LoadDictionary(progress, status) > 0) {
        }
        io.DetachDoc();
        zcODBC writer;
        writer.SetDoc(&m_Whole);
        m_Whole.GetUserManager()->SetHashIterations(1000);
        ASSERT_EQ(writer.SaveAs(m_sDatasource), 1);
        m_Driver.AttachDoc(&m_Doc);
        m_Driver.SetAuthCredentials(L"Admin", L"Vortu");
        ASSERT_EQ(m_Driver.OpenDatasource(m_sDatasource), 1);
        int rc = 0;
        while ((rc = m_Driver.LoadDictionary(progress, status)) > 0) {
        }
        ASSERT_EQ(rc, 0);
        zApp()->AppSetDoc(&m_Doc);
        zApp()->AppSetIO(&m_Driver);
        m_pCheckout = std::make_unique<zcCheckoutControllerIO>(&m_Doc, &m_Driver);
        m_pCheckout->SetAutoCheckout(true);
        g_CheckoutControllers.Set(&m_Doc, m_pCheckout.get());
    }
    void TearDown() override
    {
        g_CheckoutControllers.Remove(&m_Doc);
        zApp()->AppSetIO(nullptr);
        zApp()->AppSetDoc(nullptr);
        m_Driver.DetachDoc();
    }

    zdtest::TempDir m_Dir;
    std::wstring m_sDatasource;
    zcDocument m_Whole;
    zcDocument m_Doc;
    CountingCached m_Driver;
    std::unique_ptr<zcCheckoutControllerIO> m_pCheckout;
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
