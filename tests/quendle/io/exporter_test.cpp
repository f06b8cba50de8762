// The formatted-exporter registry and the allocation of the current exporter.
#include <gtest/gtest.h>

#include "quendle/io/exporter.h"

// The exporter engines live in a library above this one; a stand-in with the same name is
// enough to check what the registry hands out.
class zcExportFormatted
{
public:
    // The kind records which factory made the object, so the tests can tell exporters apart.
    explicit zcExportFormatted(int kind) : m_nKind(kind) {}
    virtual ~zcExportFormatted() = default;
    int m_nKind;
};

namespace {

// The registry and the current id are global, so each test clears them before and after itself.
struct ExporterRegistryTest : ::testing::Test
{
    void SetUp() override
    {
        g_FormattedExporterRegistry.UnregisterAll();
        g_idCurrentFormattedExporter = 0;
    }
    void TearDown() override { SetUp(); }
};

TEST_F(ExporterRegistryTest, RegistersByIdAndRefusesDuplicatesAndEmptyFactories)
{
    auto& reg = g_FormattedExporterRegistry;
    EXPECT_TRUE(reg.RegisterFormattedExporter(0, L"Default formatted exporter",
                                              [] { return new zcExportFormatted(0); }));
    EXPECT_TRUE(reg.RegisterFormattedExporter(2, L"Terminology termbase exporter",
                                              [] { return new zcExportFormatted(2); }));
    // The refused factory would make kind 9; the kind check for id 2 below shows that the first
    // registration stayed.
    EXPECT_FALSE(reg.RegisterFormattedExporter(2, L"Again", [] { return new zcExportFormatted(9); }));
    EXPECT_FALSE(reg.RegisterFormattedExporter(3, L"Empty", nullptr));

    struct Case
    {
        int id;
        bool valid;
        const wchar_t* name;
    };
    const Case cases[] = {{0, true, L"Default formatted exporter"},
                          {2, true, L"Terminology termbase exporter"},
                          {1, false, L""},
                          {3, false, L""},
                          {-1, false, L""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(reg.IsValidExporterID(c.id), c.valid);
        EXPECT_EQ(reg.GetExporterName(c.id), c.name);
        zcExportFormatted* e = reg.AllocateExporter(c.id);
        EXPECT_EQ(e != nullptr, c.valid);
        if (e)
            EXPECT_EQ(e->m_nKind, c.id);
        // The caller owns the exporter and gives it back here. For ids that are not registered
        // this passes null.
        zDelExporter(e);
    }
    EXPECT_EQ(reg.GetNumExporters(), 2);
    // Positions are not ids: ids 0 and 2 sit at positions 0 and 1, and position 2 is past the end,
    // hence -1.
    EXPECT_EQ(reg.GetExporterID(1), 2);
    EXPECT_EQ(reg.GetExporterID(2), -1);
}

TEST_F(ExporterRegistryTest, CurrentExporterFallsBackToTheDefault)
{
    EXPECT_EQ(zAllocExporter(), nullptr);  // nothing registered
    g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default", [] { return new zcExportFormatted(0); });
    g_FormattedExporterRegistry.RegisterFormattedExporter(1, L"Columns", [] { return new zcExportFormatted(1); });
    g_FormattedExporterRegistry.RegisterFormattedExporter(4, L"Throws", []() -> zcExportFormatted* { throw 1; });

    struct Case
    {
        int current;
        int expectedKind;  // -1: none
    };
    // Id 7 is not registered and falls back to the default, kind 0. Id 4 is registered but its
    // factory throws: the exception stays inside the call and the result is null, without a
    // fallback.
    const Case cases[] = {{0, 0}, {1, 1}, {7, 0}, {4, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        g_idCurrentFormattedExporter = c.current;
        // Both ways of allocating must agree. Each returns its own object, so each is deleted.
        for (zcExportFormatted* e : {zAllocExporter(), zAllocCurrentSelectedExporter()}) {
            EXPECT_EQ(e ? e->m_nKind : -1, c.expectedKind);
            zDelExporter(e);
        }
    }
}

}  // namespace
