// The I/O registry: lookups by GUID, tag and index; refusals; driver allocation and exports.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "quendle/io/exportoptions.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"

namespace {

// Tests zcIORegistry, which holds drivers and procedure exporters in one ordered list and one GUID
// space. The fixture fills a registry with three drivers and two exporters; the tests look these
// up, allocate drivers, run exports and remove entries. The stub factories and export functions
// return distinct values or fail on purpose, so a result shows which path was taken. The last
// tests use registries of their own for lookups during concurrent changes and for the global
// instance.
zGUID G(const wchar_t* text)
{
    zGUID g;
    // An ASSERT macro returns without a value and so cannot be used in a function that returns a
    // GUID.
    EXPECT_TRUE(zStringToGUID(g, text)) << text;
    return g;
}

const zGUID kNative = G(L"{3BF80A66-0B16-4A46-863F-57502EFE16F7}");
const zGUID kCached = G(L"{58459134-0213-4978-8AF3-B9D06BAEF904}");
const zGUID kXMLImp = G(L"{794103D5-7166-4158-8BA6-3526FA38508C}");
const zGUID kHeadwords = G(L"{8F462C0A-6A12-428C-B550-1E8D551A44DA}");
const zGUID kIndex = G(L"{AE05EB97-7180-4C18-A007-807728FA1059}");
// The fixture does not register this GUID, so it stands for a failed lookup until a test registers
// it itself.
const zGUID kUnknown = G(L"{00000000-1111-2222-3333-444444444444}");

class TestDriver : public zcIO
{
public:
    // Returns 1 for a non-empty source, where the base class returns a negative number, so a
    // result of 1 proves that the call reached this override.
    int OpenDatasource(const std::wstring& ds) override { return ds.empty() ? 0 : 1; }
};

zcIO* NewDriver() { return new TestDriver; }
zcIO* ThrowingFactory() { throw std::runtime_error("no"); }
zcIO* NullFactory() { return nullptr; }

std::atomic<int> g_exports{0};
void* g_lastExtra = nullptr;
// The result depends on the options, 7 with the filter and 3 without, so a test can see that both
// the options and the return value pass through Export unchanged.
int ExportProc(zcDocument*, const SExportOptions& opt, void* extra)
{
    ++g_exports;
    g_lastExtra = extra;
    return opt.bUseFilter ? 7 : 3;
}
int ThrowingExport(zcDocument*, const SExportOptions&, void*) { throw 42; }

bool SelectOK(std::wstring& out)
{
    out = L"DSN=test";
    return true;
}

// A registry filled like the editor's start-up (a subset), in this order.
class IORegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(reg.RegisterIO(kNative, 2071, L"zddict", L"Zedra file", NewDriver));
        ASSERT_TRUE(reg.RegisterIO(kCached, 273, L"cached", L"ODBC with cache", NewDriver, SelectOK));
        ASSERT_TRUE(reg.RegisterIO(kXMLImp, 0x60, L"XMLImporter", L"XML", NewDriver));
        // The two exporters share a tag and flags; just the GUID has to be unique.
        ASSERT_TRUE(reg.RegisterExporter(kHeadwords, 8, L"hw", L"Headwords", ExportProc));
        ASSERT_TRUE(reg.RegisterExporter(kIndex, 8, L"hw",
                                         L"Index (Entry List with sort-by if applied)", ExportProc));
    }
    zcIORegistry reg;
};

TEST_F(IORegistryTest, FindsEntriesByGuidAndIndex)
{
    struct Case
    {
        int index;
        zGUID guid;
        int flags;
        const wchar_t* tag;
        const wchar_t* caption;
        bool procExporter;
    };
    // The index column follows the order of registration in SetUp.
    const Case cases[] = {
        {0, kNative, 2071, L"zddict", L"Zedra file", false},
        {1, kCached, 273, L"cached", L"ODBC with cache", false},
        {2, kXMLImp, 0x60, L"XMLImporter", L"XML", false},
        {3, kHeadwords, 8, L"hw", L"Headwords", true},
        {4, kIndex, 8, L"hw", L"Index (Entry List with sort-by if applied)", true},
    };
    ASSERT_EQ(reg.GetNumIO(), 5u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(reg.GetIOType(c.index), c.guid);
        EXPECT_TRUE(reg.IsRegistered(c.guid));
        EXPECT_EQ(reg.GetIOFlags(c.guid), c.flags);
        EXPECT_EQ(reg.GetIOTag(c.guid), c.tag);
        EXPECT_EQ(reg.GetIOName(c.guid), c.caption);
        EXPECT_EQ(reg.IsProcExporter(c.guid), c.procExporter);
    }
}

TEST_F(IORegistryTest, FindsByTagFirstMatchAndRefusesUnknownTags)
{
    struct Case
    {
        const wchar_t* tag;
        bool found;
        zGUID guid;
    };
    const Case cases[] = {
        {L"zddict", true, kNative},
        {L"XMLImporter", true, kXMLImp},
        {L"hw", true, kHeadwords},  // the shared tag gives the first registration
        {L"ZDDICT", false, {}},     // case-sensitive
        {L"xml", false, {}},
        {L"", false, {}},
        {nullptr, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag ? c.tag : L"(null)");
        // Preset to a GUID that is not registered, so a lookup that writes its output on failure
        // is caught.
        zGUID out = kUnknown;
        EXPECT_EQ(reg.GetIOTypeFromTag(c.tag, out), c.found);
        EXPECT_EQ(out, c.found ? c.guid : kUnknown);  // untouched when not found
    }
}

TEST_F(IORegistryTest, UnknownGuidAndIndexGiveEmptyAnswers)
{
    EXPECT_FALSE(reg.IsRegistered(kUnknown));
    EXPECT_EQ(reg.GetIOFlags(kUnknown), 0);
    EXPECT_EQ(reg.GetIOTag(kUnknown), L"");
    EXPECT_EQ(reg.GetIOName(kUnknown), L"");
    EXPECT_FALSE(reg.IsProcExporter(kUnknown));
    EXPECT_TRUE(reg.GetIOType(-1).IsNull());
    // With five entries the valid indexes are 0 to 4, so 5 is the first one past the end and gives
    // a null GUID, as -1 does.
    EXPECT_TRUE(reg.GetIOType(5).IsNull());
    // The cast selects the overload that takes a driver. A null driver gives 0, the same answer as
    // an unknown GUID.
    EXPECT_EQ(reg.GetIOFlags(static_cast<const zcIO*>(nullptr)), 0);
}

TEST_F(IORegistryTest, RefusesDuplicateGuidsAndMissingFunctions)
{
    // A second registration of a GUID, as a driver or as an exporter, changes nothing.
    EXPECT_FALSE(reg.RegisterIO(kNative, 1, L"other", L"Other", NewDriver));
    // The existing entry is a driver and the new one an exporter, so the duplicate check has to
    // span both kinds.
    EXPECT_FALSE(reg.RegisterExporter(kCached, 8, L"other", L"Other", ExportProc));
    // The GUID is free, so the missing function is the sole reason for the refusal.
    EXPECT_FALSE(reg.RegisterIO(kUnknown, 1, L"x", L"X", nullptr));
    EXPECT_FALSE(reg.RegisterExporter(kUnknown, 1, L"x", L"X", nullptr));
    EXPECT_EQ(reg.GetNumIO(), 5u);
    EXPECT_EQ(reg.GetIOFlags(kNative), 2071);
    EXPECT_EQ(reg.GetIOTag(kNative), L"zddict");
    EXPECT_FALSE(reg.IsRegistered(kUnknown));
}

TEST_F(IORegistryTest, AllocateIOGivesTypedDriversAndNullOtherwise)
{
    // AllocateIO hands ownership to the caller, hence the smart pointer.
    std::unique_ptr<zcIO> io(reg.AllocateIO(kCached));
    ASSERT_NE(io, nullptr);
    // TestDriver does not set a type itself; it gets one on the way through AllocateIO. The flags
    // lookup on the next line relies on it to find the entry.
    EXPECT_EQ(io->GetDatasourceType(), kCached);
    EXPECT_EQ(reg.GetIOFlags(io.get()), 273);
    EXPECT_EQ(io->OpenDatasource(L"x"), 1);

    EXPECT_EQ(reg.AllocateIO(kUnknown), nullptr);
    EXPECT_EQ(reg.AllocateIO(kHeadwords), nullptr);  // an exporter has no driver
    // Registration does not call the factory, so one that throws or returns null is accepted here
    // and shows its failure in AllocateIO, as a null driver in both cases.
    ASSERT_TRUE(reg.RegisterIO(G(L"{10000000-0000-0000-0000-000000000001}"), 0, L"t", L"T",
                               ThrowingFactory));
    ASSERT_TRUE(reg.RegisterIO(G(L"{10000000-0000-0000-0000-000000000002}"), 0, L"n", L"N",
                               NullFactory));
    EXPECT_EQ(reg.AllocateIO(G(L"{10000000-0000-0000-0000-000000000001}")), nullptr);
    EXPECT_EQ(reg.AllocateIO(G(L"{10000000-0000-0000-0000-000000000002}")), nullptr);
}

TEST_F(IORegistryTest, ExportRunsOnlyProcedureExporters)
{
    SExportOptions opt;
    int extra = 0;
    g_exports = 0;
    EXPECT_EQ(reg.Export(kIndex, nullptr, opt, &extra), 3);
    EXPECT_EQ(g_lastExtra, &extra);
    opt.bUseFilter = true;
    EXPECT_EQ(reg.Export(kHeadwords, nullptr, opt, nullptr), 7);
    EXPECT_EQ(g_exports, 2);

    EXPECT_EQ(reg.Export(kNative, nullptr, opt, nullptr), -1);   // a driver, not a procedure
    EXPECT_EQ(reg.Export(kUnknown, nullptr, opt, nullptr), -1);
    // Once registered, the GUID is known, so the -1 below comes from the caught exception and not
    // from a failed lookup.
    ASSERT_TRUE(reg.RegisterExporter(kUnknown, 8, L"bad", L"Bad", ThrowingExport));
    EXPECT_EQ(reg.Export(kUnknown, nullptr, opt, nullptr), -1);  // exception stays inside
    // Still 2, so none of the refused exports reached ExportProc.
    EXPECT_EQ(g_exports, 2);
}

TEST_F(IORegistryTest, SelectDatasourceNeedsASelector)
{
    std::wstring ds;
    EXPECT_TRUE(reg.SelectDatasource(kCached, ds));
    EXPECT_EQ(ds, L"DSN=test");
    // Cleared so that the last check shows the two refused calls left the string alone.
    ds.clear();
    EXPECT_FALSE(reg.SelectDatasource(kNative, ds));
    EXPECT_FALSE(reg.SelectDatasource(kUnknown, ds));
    EXPECT_EQ(ds, L"");
}

TEST_F(IORegistryTest, UnregisterKeepsTheOrderOfTheRest)
{
    EXPECT_TRUE(reg.Unregister(kCached));
    EXPECT_FALSE(reg.Unregister(kCached));
    ASSERT_EQ(reg.GetNumIO(), 4u);
    EXPECT_EQ(reg.GetIOType(0), kNative);
    // The importer moves from index 2 to 1 and the last exporter from 4 to 3.
    EXPECT_EQ(reg.GetIOType(1), kXMLImp);
    EXPECT_EQ(reg.GetIOType(3), kIndex);
    EXPECT_EQ(reg.AllocateIO(kCached), nullptr);
    // The GUID can be registered again afterwards.
    EXPECT_TRUE(reg.RegisterIO(kCached, 273, L"cached", L"again", NewDriver));
    // A GUID that is registered again goes to the end, at index 4, and does not get its old place
    // at index 1 back.
    EXPECT_EQ(reg.GetIOType(4), kCached);
    reg.UnregisterAll();
    EXPECT_EQ(reg.GetNumIO(), 0u);
}

TEST(IORegistryThreads, LookupsWhileRegistering)
{
    zcIORegistry reg;
    ASSERT_TRUE(reg.RegisterIO(kNative, 2071, L"zddict", L"Zedra file", NewDriver));
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            zGUID g;
            // The native entry stays registered throughout, so a failed lookup or allocation means
            // that a change elsewhere in the list disturbed the reader.
            if (!reg.GetIOTypeFromTag(L"zddict", g) || g != kNative)
                ++bad;
            std::unique_ptr<zcIO> io(reg.AllocateIO(kNative));
            if (!io)
                ++bad;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        zGUID g{};
        g.Data1 = static_cast<uint32_t>(i + 1);
        ASSERT_TRUE(reg.RegisterIO(g, 8, L"tmp", L"Tmp", NewDriver));
        // Entries with an odd i are removed again, which leaves 1000 of the 2000. With the native
        // driver the final count is 1001.
        if (i % 2)
            ASSERT_TRUE(reg.Unregister(g));
    }
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(reg.GetNumIO(), 1u + 1000u);
}

TEST(IORegistryGlobals, InitAndDoneCreateAndReleaseTheRegistries)
{
    zIORegistriesInit();
    ASSERT_NE(g_pIORegistry, nullptr);
    zcIORegistry* first = g_pIORegistry;
    zIORegistriesInit();  // a second call keeps the same objects
    EXPECT_EQ(g_pIORegistry, first);
    zIORegistriesDone();
    // One call is enough after two initialisations, so the calls are not counted.
    EXPECT_EQ(g_pIORegistry, nullptr);
}

}  // namespace
