#include <gtest/gtest.h>

#include "editor/formats/xmlimporter.h"
#include "editor/shell/registration.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/sort/sortregistry.h"
#include "quendle/sort/sortwindows.h"

namespace {

class Registration : public ::testing::Test
{
protected:
    void SetUp() override { zIORegistriesInit(); }
    void TearDown() override
    {
        zUnregisterDataSourcesAndExporters();
        zIORegistriesDone();
    }
};

TEST_F(Registration, SourcesInMenuOrderWithTheirFlags)
{
    EXPECT_EQ(zRegisterDataSourcesAndExporters(), 3);
    ASSERT_EQ(g_pIORegistry->GetNumIO(), 3u);
    const zGUID native = g_pIORegistry->GetIOType(0);
    EXPECT_EQ(native, zStringToGUID(ZEDRAFILE_GUID_TEXT));
    EXPECT_EQ(g_pIORegistry->GetIOFlags(native), 0x817);
    EXPECT_EQ(g_pIORegistry->GetIOTag(native), L"zddict");

    zGUID importer;
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"XMLImporter", importer));
    EXPECT_EQ(importer, zStringToGUID(XMLIMPORTER_GUID));
    EXPECT_EQ(g_pIORegistry->GetIOFlags(importer), 0x60);

    const zGUID exporter = zStringToGUID(XMLEXPORTER_GUID_TEXT);
    EXPECT_TRUE(g_pIORegistry->IsProcExporter(exporter));
    EXPECT_EQ(g_pIORegistry->GetIOTag(exporter), L"xml");

    // The Open menu lists the sources with the open bit: only the native file in this build.
    int open = 0;
    for (unsigned i = 0; i < g_pIORegistry->GetNumIO(); ++i)
        if (g_pIORegistry->GetIOFlags(g_pIORegistry->GetIOType(i)) & IOFLAG_OPEN)
            ++open;
    EXPECT_EQ(open, 1);

    zcIO* io = g_pIORegistry->AllocateIO(native);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io->GetDatasourceType(), native);
    delete io;

    SSortPlugin sort;
    EXPECT_TRUE(g_pSortRegistry->FindSortPlugin(zGetLocaleSortGUID(), sort));
}

// File > Import asks the registry for the source's selector: the XML importer must carry the one
// the window layer gives, or the command ends without a file.
bool PickImportFile(std::wstring& path)
{
    path = L"/tmp/picked.xml";
    return true;
}

TEST_F(Registration, TheXMLImporterTakesTheSelectorGiven)
{
    zRegisterDataSourcesAndExporters({&PickImportFile});
    zGUID importer;
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"XMLImporter", importer));
    std::wstring path;
    ASSERT_TRUE(g_pIORegistry->SelectDatasource(importer, path));
    EXPECT_EQ(path, L"/tmp/picked.xml");
    // The native file is opened through the frame's own dialog, not a selector.
    EXPECT_FALSE(g_pIORegistry->SelectDatasource(zStringToGUID(ZEDRAFILE_GUID_TEXT), path));
}

TEST_F(Registration, TwiceAddsNothingAndUnregisterRemovesAll)
{
    zRegisterDataSourcesAndExporters();
    EXPECT_EQ(zRegisterDataSourcesAndExporters(), 0);
    EXPECT_EQ(g_pIORegistry->GetNumIO(), 3u);
    zUnregisterDataSourcesAndExporters();
    EXPECT_EQ(g_pIORegistry->GetNumIO(), 0u);
    SSortPlugin sort;
    EXPECT_FALSE(g_pSortRegistry->FindSortPlugin(zGetLocaleSortGUID(), sort));
}

TEST_F(Registration, ASortRegisteredEarlierStays)
{
    ASSERT_TRUE(zRegisterLocaleSort());
    zRegisterDataSourcesAndExporters();
    zUnregisterDataSourcesAndExporters();
    SSortPlugin sort;
    EXPECT_TRUE(g_pSortRegistry->FindSortPlugin(zGetLocaleSortGUID(), sort));
}

}  // namespace
