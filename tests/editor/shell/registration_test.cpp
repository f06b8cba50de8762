#include <gtest/gtest.h>

#include "editor/formats/cedictimporter.h"
#include "editor/formats/tbximporter.h"
#include "editor/formats/translationimporters.h"
#include "editor/formats/csvimporter.h"
#include "editor/formats/excelimporter.h"
#include "editor/formats/xmlimporter.h"
#include "editor/formats/csvexport.h"
#include "editor/shell/registration.h"
#include "editor/shell/formattedexports.h"
#include "quendle/export/exportformatted.h"
#include "quendle/export/termexport.h"
#include "quendle/io/exporter.h"
#include "quendle/io/io.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/properties.h"
#include "editor/formats/rawxmlexport.h"
#include "editor/formats/xmlfexport.h"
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
    EXPECT_EQ(zRegisterDataSourcesAndExporters(), 24);
    ASSERT_EQ(g_pIORegistry->GetNumIO(), 24u);
    const zGUID native = g_pIORegistry->GetIOType(0);
    EXPECT_EQ(native, zStringToGUID(ZEDRAFILE_GUID_TEXT));
    EXPECT_EQ(g_pIORegistry->GetIOFlags(native), 0x817);
    EXPECT_EQ(g_pIORegistry->GetIOTag(native), L"zddict");

    // The CSV export driver right after the native file, before the XML importer.
    const zGUID csv = g_pIORegistry->GetIOType(1);
    EXPECT_EQ(csv, zStringToGUID(CSVEXPORTER_GUID));
    EXPECT_EQ(g_pIORegistry->GetIOTag(csv), L"exportcsv");
    EXPECT_EQ(g_pIORegistry->GetIOFlags(csv), 0x8);
    EXPECT_FALSE(g_pIORegistry->IsProcExporter(csv));

    zGUID importer;
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"XMLImporter", importer));
    EXPECT_EQ(g_pIORegistry->GetIOType(2), importer);
    EXPECT_EQ(importer, zStringToGUID(XMLIMPORTER_GUID));
    EXPECT_EQ(g_pIORegistry->GetIOFlags(importer), 0x60);
    // The generic XML importer right after it, the CEDICT importer before the database driver.
    const zGUID generic = g_pIORegistry->GetIOType(3);
    EXPECT_EQ(generic, zStringToGUID(XMLIMPORTER_GENERIC_GUID));
    EXPECT_EQ(g_pIORegistry->GetIOTag(generic), L"xmlgeneric");
    EXPECT_EQ(g_pIORegistry->GetIOFlags(generic), 0x60);
    EXPECT_EQ(g_pIORegistry->GetIOName(generic), L"Generic XML-mode XML importer [beta]");
    const zGUID cedict = g_pIORegistry->GetIOType(20);
    EXPECT_EQ(cedict, zStringToGUID(CEDICTIMPORTER_GUID));
    EXPECT_EQ(g_pIORegistry->GetIOTag(cedict), L"cedict");
    EXPECT_EQ(g_pIORegistry->GetIOFlags(cedict), 0x60);
    // Databases (ODBC), last.
    const zGUID odbc = g_pIORegistry->GetIOType(21);
    EXPECT_EQ(odbc, zStringToGUID(L"{015DBB34-D35A-4399-BBDC-093294D3FE2D}"));
    EXPECT_EQ(g_pIORegistry->GetIOTag(odbc), L"odbc");
    EXPECT_EQ(g_pIORegistry->GetIOFlags(odbc), 287);
    // The database with a local cache right after it.
    const zGUID cached = g_pIORegistry->GetIOType(22);
    EXPECT_EQ(cached, zStringToGUID(L"{58459134-0213-4978-8AF3-B9D06BAEF904}"));
    EXPECT_EQ(g_pIORegistry->GetIOTag(cached), L"cached");
    EXPECT_EQ(g_pIORegistry->GetIOFlags(cached), 273);
    // A dictionary another editor serves, last: opened and saved through its server, multi-user,
    // remembered; no Save As or export target.
    const zGUID client = g_pIORegistry->GetIOType(23);
    EXPECT_EQ(client, zStringToGUID(L"{2AD71214-FFB8-410D-97CB-5430A01D0D35}"));
    EXPECT_EQ(g_pIORegistry->GetIOTag(client), L"zdclient");
    EXPECT_EQ(g_pIORegistry->GetIOName(client), L"Open document by connecting to zdServer");
    EXPECT_EQ(g_pIORegistry->GetIOFlags(client), IOFLAG_OPEN | IOFLAG_SAVE | IOFLAG_NETWORK | IOFLAG_RECENT);
    // CSV and workbooks after the termbases: import only (a new document first when none is open), recent list.
    struct Import { const wchar_t* guid; const wchar_t* tag; };
    const Import imports[] = {{CSVIMPORTER_GUID, L"csv"}, {EXCELIMPORTER_GUID, L"excel"}};
    for (unsigned i = 0; i < 2; ++i) {
        const zGUID g = g_pIORegistry->GetIOType((int)i + 8);
        EXPECT_EQ(g, zStringToGUID(imports[i].guid)) << i;
        EXPECT_EQ(g_pIORegistry->GetIOTag(g), imports[i].tag) << i;
        EXPECT_EQ(g_pIORegistry->GetIOFlags(g), 2208) << i;
    }
    EXPECT_EQ(g_pIORegistry->GetIOName(zStringToGUID(EXCELIMPORTER_GUID)), L"Excel file [beta]");

    // The translation files and the two termbase drivers follow the XML importer.
    struct Source { const wchar_t* guid; const wchar_t* tag; int flags; };
    const Source sources[] = {
        {XLIFFIMPORTER_GUID, L"XLIFFImporter", 0x10}, {TMXIMPORTER_GUID, L"TMXImporter", 0x15},
        {TBXIMPORTER_GUID, L"TBXImporter", 0x70},     {TBXIMPORTER_IATE_GUID, L"TBXImpIATE", 0x70},
    };
    for (unsigned i = 0; i < 4; ++i) {
        const zGUID g = g_pIORegistry->GetIOType((int)i + 4);
        EXPECT_EQ(g, zStringToGUID(sources[i].guid)) << i;
        EXPECT_EQ(g_pIORegistry->GetIOTag(g), sources[i].tag) << i;
        EXPECT_EQ(g_pIORegistry->GetIOFlags(g), sources[i].flags) << i;
    }
    // The driver a termbase's tag names loads one.
    zcIO* tbx = g_pIORegistry->AllocateIO(zStringToGUID(TBXIMPORTER_IATE_GUID));
    EXPECT_NE(dynamic_cast<CTBXImporter*>(tbx), nullptr);
    delete tbx;

    const zGUID exporter = zStringToGUID(XMLEXPORTER_GUID_TEXT);
    EXPECT_TRUE(g_pIORegistry->IsProcExporter(exporter));
    EXPECT_EQ(g_pIORegistry->GetIOTag(exporter), L"xml");

    // The exporters in menu order with their tags and flags; the two "hw" exporters are told
    // apart by GUID. Formatted XML and the raw XML exports (the entry one under Export Entry
    // only) follow the native XML exporter.
    struct Row { const wchar_t* guid; const wchar_t* tag; int flags; };
    const Row rows[] = {
        {HTMLEXPORTER_GUID_TEXT, L"html", 0x208},     {RTFEXPORTER_GUID_TEXT, L"rtf", 0x208},
        {XMLEXPORTER_GUID_TEXT, L"xml", 0x8},         {XMLFEXPORTER_GUID, L"exportxmlf", 0x208},
        {RAWXMLEXPORTER_GUID, L"xml_tree", 0x8},      {RAWXMLENTRYEXPORTER_GUID, L"xml_tree_entry", 0x400},
        {RAWXMLFILEEXPORTER_GUID, L"xml_tree_file", 0x8}, {TEXTEXPORTER_GUID_TEXT, L"text", 0x208},
        {HEADWORDEXPORTER_GUID_TEXT, L"hw", 0x8},     {INDEXEXPORTER_GUID_TEXT, L"hw", 0x8},
    };
    for (unsigned i = 0; i < 10; ++i) {
        const zGUID g = g_pIORegistry->GetIOType((int)i + 10);
        EXPECT_EQ(g, zStringToGUID(rows[i].guid)) << i;
        EXPECT_EQ(g_pIORegistry->GetIOTag(g), rows[i].tag) << i;
        EXPECT_EQ(g_pIORegistry->GetIOFlags(g), rows[i].flags) << i;
        EXPECT_TRUE(g_pIORegistry->IsProcExporter(g)) << i;
    }
    EXPECT_EQ(g_pIORegistry->GetIOName(zStringToGUID(INDEXEXPORTER_GUID_TEXT)),
              L"Index (Entry List with sort-by if applied)");

    // The three formatted engines.
    ASSERT_EQ(g_FormattedExporterRegistry.GetNumExporters(), 3);
    EXPECT_EQ(g_FormattedExporterRegistry.GetExporterName(1), L"Terminology multiple-columns exporter");
    std::unique_ptr<zcExportFormatted> columns(g_FormattedExporterRegistry.AllocateExporter(1));
    EXPECT_TRUE(dynamic_cast<zcTermExport*>(columns.get()));

    // The Open menu lists the sources with the open bit: the native file, XLIFF, TMX, the two
    // TBX drivers, the two database drivers (with and without the local cache) and the server's
    // client in this build.
    int open = 0;
    for (unsigned i = 0; i < g_pIORegistry->GetNumIO(); ++i)
        if (g_pIORegistry->GetIOFlags(g_pIORegistry->GetIOType(i)) & IOFLAG_OPEN)
            ++open;
    EXPECT_EQ(open, 8);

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
    // The CSV export driver right after the native file, before the XML importer.
    const zGUID csv = g_pIORegistry->GetIOType(1);
    EXPECT_EQ(csv, zStringToGUID(CSVEXPORTER_GUID));
    EXPECT_EQ(g_pIORegistry->GetIOTag(csv), L"exportcsv");
    EXPECT_EQ(g_pIORegistry->GetIOFlags(csv), 0x8);
    EXPECT_FALSE(g_pIORegistry->IsProcExporter(csv));

    zGUID importer;
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"XMLImporter", importer));
    EXPECT_EQ(g_pIORegistry->GetIOType(2), importer);
    std::wstring path;
    ASSERT_TRUE(g_pIORegistry->SelectDatasource(importer, path));
    EXPECT_EQ(path, L"/tmp/picked.xml");
    // Both XML importers share the selector.
    path.clear();
    ASSERT_TRUE(g_pIORegistry->SelectDatasource(zStringToGUID(XMLIMPORTER_GENERIC_GUID), path));
    EXPECT_EQ(path, L"/tmp/picked.xml");
    // The native file is opened through the frame's own dialog, not a selector.
    EXPECT_FALSE(g_pIORegistry->SelectDatasource(zStringToGUID(ZEDRAFILE_GUID_TEXT), path));
}

TEST_F(Registration, TwiceAddsNothingAndUnregisterRemovesAll)
{
    zRegisterDataSourcesAndExporters();
    EXPECT_EQ(zRegisterDataSourcesAndExporters(), 0);
    EXPECT_EQ(g_pIORegistry->GetNumIO(), 24u);
    zUnregisterDataSourcesAndExporters();
    EXPECT_EQ(g_pIORegistry->GetNumIO(), 0u);
    EXPECT_EQ(g_FormattedExporterRegistry.GetNumExporters(), 0);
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

TEST(FormattedExportSettings, RecordsComeFromTheStoredSettings)
{
    zcProperties settings;
    zsRTFOptions rtf = zRTFOptionsFromSettings(settings);
    EXPECT_TRUE(rtf.bRunningHeader);
    EXPECT_FALSE(rtf.bColors);
    EXPECT_TRUE(rtf.bZeroWidthNonJoiner);
    settings.SetString(L"/Exporters/RTF", L"Colors", L"true");
    settings.SetString(L"/Exporters/RTF", L"GroupConsecutiveParagraphBorders", L"ON");
    settings.SetString(L"/Exporters/RichTextFormat", L"SplitIntoNFiles", L"3");
    settings.SetString(L"/Exporters/RichTextFormat/Direction", L"OutputZeroWidthNonJoiner", L"OFF");
    rtf = zRTFOptionsFromSettings(settings);
    EXPECT_TRUE(rtf.bColors);
    EXPECT_TRUE(rtf.bGroupConsecutiveParagraphBorders);
    EXPECT_EQ(rtf.nSplitIntoNFiles, 3);
    EXPECT_FALSE(rtf.bZeroWidthNonJoiner);

    settings.SetString(L"/Exporters/HTML", L"GenerateIndex", L"0");
    settings.SetString(L"/Exporters/HTML", L"OverridePathImages", L"https://cdn.example.org/img");
    settings.SetString(L"/Exporters/HTML/Sounds", L"AudioTag", L"false");
    zsHTMLExportOptions html = zHTMLOptionsFromSettings(settings);
    EXPECT_FALSE(html.bGenerateIndex);
    EXPECT_TRUE(html.bOverrideImagePath);
    EXPECT_EQ(html.sImagePathOverride, L"https://cdn.example.org/img");
    EXPECT_FALSE(html.bAudioTag);
    EXPECT_EQ(html.eOutputAs, zHTML_ONE_FILE);

    // The termbase engine reads the arrow each time it is made.
    std::unique_ptr<zcExportFormatted> a(zNewTermbaseExporter(settings));
    EXPECT_EQ(static_cast<zcTermbaseExport*>(a.get())->GetReferenceArrowString(), L" \u2192 ");
    settings.SetString(L"/TermDisplay", L"ReferenceArrowString", L" => ");
    std::unique_ptr<zcExportFormatted> b(zNewTermbaseExporter(settings));
    EXPECT_EQ(static_cast<zcTermbaseExport*>(b.get())->GetReferenceArrowString(), L" => ");
}

}  // namespace

TEST(FormattedExportSettings, TheDialogsRecordsStartAsTheirPagesSay)
{
    zcProperties settings;
    settings.SetString(L"/Exporters/HTML", L"OverridePathImages", L"https://cdn.example.org/img");
    settings.SetString(L"/Exporters/HTML", L"GenerateIndex", L"0");
    zsHTMLExportOptions html = zHTMLExportRecord(settings);
    EXPECT_EQ(html.eOutputAs, zHTML_ONE_FILE);
    EXPECT_TRUE(html.sTemplateFile.empty());
    EXPECT_FALSE(html.bUseStylesheets) << "the page's boxes start unticked";
    EXPECT_FALSE(html.bOverrideImagePath);
    EXPECT_TRUE(html.sImagePathOverride.empty());
    EXPECT_FALSE(html.bGenerateIndex) << "the rest comes from the settings";

    // The RTF record: the headword field, or for a termbase the attribute its lists are indexed by.
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    zcElement* entry = doc.GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcAttribute* other = entry->GetAttribute(entry->GetNumAttributes() - 1);
    zsRTFOptions rtf = zRTFExportRecord(&doc, settings, other);
    EXPECT_EQ(rtf.nElementID, ELEMID_ENTRY);
    EXPECT_EQ(rtf.nAttributeID, ATTRID_ENTRY_LEMMASIGN) << "a dictionary keeps the headword";
    zcDocument term;
    term.CreateDoc(L"Terminology");
    term.CreateDefaultZedraDTD();
    zcElement* termEntry = term.GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcAttribute* indexBy = termEntry->GetAttribute(termEntry->GetNumAttributes() - 1);
    rtf = zRTFExportRecord(&term, settings, indexBy);
    EXPECT_EQ(rtf.nElementID, (int)termEntry->GetID());
    EXPECT_EQ(rtf.nAttributeID, (int)indexBy->GetID());
    settings.SetString(L"/Exporters/RTF", L"GroupConsecutiveParagraphBorders", L"true");
    EXPECT_TRUE(zRTFExportRecord(&doc, settings, nullptr).bGroupConsecutiveParagraphBorders);
}

TEST(FormattedExportSettings, ATextFilePerStyleSet)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    doc.AddStyleSet(new zcStyles(L"Print"));
    doc.AddStyleSet(new zcStyles(L"Screen: dark"));
    EXPECT_EQ(zTextExportStyleSetFiles(&doc, L"/out/pets.txt"),
              (std::vector<std::wstring>{L"/out/pets - Print.txt", L"/out/pets - Screen_ dark.txt"}));
}
