// The compare of a termbase that the cached database driver opened, which reads an entry's
// content only when it is opened (the others hold their headwords, no terms): the compare reads
// the unread entries before it sorts and pairs them by their index term, so every entry pairs
// with its copy in the same termbase made in memory. On SQLite through ODBC and on the run's
// PostgreSQL test server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "Shared/options/options.h"
#include "editor/compare/compareengine.h"
#include "editor/database/cached.h"
#include "editor/database/odbc.h"
#include "quendle/model/checkout.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/user.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/text/utf.h"
#include "tests/Shared/database/dbtestenv.h"
#include "tests/editor/compare/compare_fixture.h"

namespace
{
using comparetest::zsTermbase;

/// A termbase whose headwords do not follow its index terms: pairing by headword would be right
/// by chance only.
void Fill(zsTermbase& tb)
{
    const wchar_t* rows[][3] = {{L"a", L"water", L"aqua"}, {L"b", L"tree", L"bush"}, {L"c", L"fire", L""},
                                {L"d", L"earth", L"soil"}, {L"e", L"air", L""}};
    for (const auto& row : rows)
        tb.Add(row[0], row[1], row[2]);
}

class CompareDatabase : public testing::TestWithParam<bool>  // true: PostgreSQL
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
            m_sDatasource = L"zdpg|c" + std::to_wstring(getpid()) + L"_";
        } else {
            m_sDatasource = zFromUTF8((m_Dir.path / "terms.sqlite").string()) + L"|zd_";
        }
        Fill(m_Whole);
        zcODBC writer;
        writer.SetDoc(m_Whole.doc.get());
        m_Whole.doc->GetUserManager()->SetHashIterations(1000);
        ASSERT_EQ(writer.SaveAs(m_sDatasource), 1);
        // The editor's document: opened with the cached driver, no entry read yet.
        m_Driver.AttachDoc(&m_Doc);
        m_Driver.SetAuthCredentials(L"Admin", L"Vortu");
        ASSERT_EQ(m_Driver.OpenDatasource(m_sDatasource), 1);
        int progress = 0, rc = 0;
        std::wstring status;
        while ((rc = m_Driver.LoadDictionary(progress, status)) > 0) {
        }
        ASSERT_EQ(rc, 0);
        zApp()->AppSetDoc(&m_Doc);
        zApp()->AppSetIO(&m_Driver);
        m_pCheckout = std::make_unique<zcCheckoutControllerIO>(&m_Doc, &m_Driver);
        g_CheckoutControllers.Set(&m_Doc, m_pCheckout.get());
        ASSERT_EQ(Loaded(), 0) << "the open reads no entry";
    }
    void TearDown() override
    {
        g_CheckoutControllers.Remove(&m_Doc);
        zApp()->AppSetIO(nullptr);
        zApp()->AppSetDoc(nullptr);
        m_Driver.DetachDoc();
    }
    int Loaded()
    {
        int n = 0;
        zcLanguage* section = m_Doc.GetDictionary() ? m_Doc.GetDictionary()->GetLanguage(0) : nullptr;
        for (int i = 0; section && i < section->GetNumEntries(); ++i)
            n += m_Driver.IsNodeLoaded(section->GetEntry(i)->GetID());
        return n;
    }

    zdtest::TempDir m_Dir;
    std::wstring m_sDatasource;
    zsTermbase m_Whole;
    zcDocument m_Doc;
    zcCached m_Driver;
    std::unique_ptr<zcCheckoutControllerIO> m_pCheckout;
};

TEST_P(CompareDatabase, UnreadEntriesAreReadBeforeTheyArePairedByTheirIndexTerm)
{
    zcElement* term = m_Doc.GetDTD()->FindElementByName(L"Term");
    zcAttribute* text = term ? term->FindAttributeByName(L"Text") : nullptr;
    ASSERT_NE(text, nullptr);
    zsTermbase other;
    Fill(other);
    zcCompareEngine engine(&m_Doc);
    engine.SetOther(std::move(other.doc));
    zcCompareHost host;
    ASSERT_TRUE(engine.CompareDatabases(host, text));
    EXPECT_EQ(Loaded(), 5) << "every entry was read";
    // Every entry pairs with its copy, in index-term order with the other terms in brackets (the
    // database's copies carry their own stamps, so the pairs may differ in them).
    std::string rows;
    for (const auto& item : engine.Items()) {
        const int cls = zGetCompareClass(*item);
        rows += (rows.empty() ? "" : " | ") + std::string(cls == 0 ? "<" : cls == 1 ? ">" : "") +
                zToUTF8(engine.GetLemmaSignF(*item, item->pNode ? 0 : 1, false));
    }
    EXPECT_EQ(rows, "air | earth [soil] | fire | tree [bush] | water [aqua]");
    EXPECT_EQ(engine.m_nSame + engine.m_nDifferent, 5);
    EXPECT_EQ(engine.m_nOnlyInCurrent + engine.m_nOnlyInOther, 0);
}

/// A host whose reading is cancelled: nothing is listed and the compare says so.
struct zcCancelledReading : zcCompareHost
{
    int LoadUnreadEntries(zcDocument*) override { return 0; }
};

TEST_P(CompareDatabase, ACancelledReadingLeavesAnEmptyCancelledResult)
{
    zsTermbase other;
    Fill(other);
    zcCompareEngine engine(&m_Doc);
    engine.SetOther(std::move(other.doc));
    zcCancelledReading host;
    EXPECT_FALSE(engine.CompareDatabases(host, nullptr));
    EXPECT_TRUE(engine.Items().empty());
    EXPECT_TRUE(engine.IsCancelled());
}

INSTANTIATE_TEST_SUITE_P(Systems, CompareDatabase, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "PostgreSQL" : "SQLite";
                         });
} // namespace
