/*
 * Checks the single call that registers data sources, exporters, formatted engines and the locale
 * sort, and how stored settings become the option records of the exporters. The fixture sets up
 * the global registries before a test, then unregisters and takes them down after it; the tests in
 * between look at them through the global registry objects. Position counts as much as content, so
 * the registrations are compared with a table row by row. The settings tests run without the
 * fixture, each on its own zcProperties.
 */
#include <gtest/gtest.h>

#include "editor/formats/cedictimporter.h"
#include "editor/formats/tbximporter.h"
#include "editor/formats/translationimporters.h"
#include "editor/formats/csvimporter.h"
#include "editor/formats/excelimporter.h"
#include "editor/formats/xmlimporter.h"
#include "editor/formats/csvexport.h"
#include "editor/publishing/onlineexporter.h"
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
        // Goes before zIORegistriesDone, since it takes entries out of the registries which that
        // call takes down. Tests that have already unregistered come through here a second time,
        // so the call must cope with having nothing left to remove.
        zUnregisterDataSourcesAndExporters();
        zIORegistriesDone();
    }
};

// Every registration in menu order (a command id is its block's first id plus this index), with
// its GUID, tag and capability flags; online publishing is not part of this build, so the rows
// after it move up by one.
struct zsRegistered
{
    const wchar_t* guid;
    const wchar_t* tag;
    int flags;
};

// The row number is the registration's index, so a new registration belongs at its exact place
// here and shifts the rows below it. The 25 rows are also counted on elsewhere: the loop over the
// export functions uses indexes 12 to 22, from "html" to the second "hw", and a later test expects
// 25 entries as a plain number.
const zsRegistered kMenuOrder[] = {
    {ZEDRAFILE_GUID_TEXT, L"zddict", 0x817},
    {L"{015DBB34-D35A-4399-BBDC-093294D3FE2D}", L"odbc", 0x11F},
    {L"{58459134-0213-4978-8AF3-B9D06BAEF904}", L"cached", 0x111},
    {CSVEXPORTER_GUID, L"exportcsv", 0x008},
    {XMLIMPORTER_GUID, L"XMLImporter", 0x060},
    {XMLIMPORTER_GENERIC_GUID, L"xmlgeneric", 0x060},
    {XLIFFIMPORTER_GUID, L"XLIFFImporter", 0x010},
    {TMXIMPORTER_GUID, L"TMXImporter", 0x015},
    {TBXIMPORTER_GUID, L"TBXImporter", 0x070},
    {TBXIMPORTER_IATE_GUID, L"TBXImpIATE", 0x070},
    {CSVIMPORTER_GUID, L"csv", 0x8A0},
    {EXCELIMPORTER_GUID, L"excel", 0x8A0},
    {HTMLEXPORTER_GUID_TEXT, L"html", 0x208},
    {RTFEXPORTER_GUID_TEXT, L"rtf", 0x208},
    {XMLEXPORTER_GUID_TEXT, L"xml", 0x008},
    {XMLFEXPORTER_GUID, L"exportxmlf", 0x208},
    {RAWXMLEXPORTER_GUID, L"xml_tree", 0x008},
    {RAWXMLENTRYEXPORTER_GUID, L"xml_tree_entry", 0x400},
    {RAWXMLFILEEXPORTER_GUID, L"xml_tree_file", 0x008},
    {ONLINEEXPORTER_GUID_TEXT, L"online", 0x208},
    {TEXTEXPORTER_GUID_TEXT, L"text", 0x208},
    {HEADWORDEXPORTER_GUID_TEXT, L"hw", 0x008},
    {INDEXEXPORTER_GUID_TEXT, L"hw", 0x008},
    // A served dictionary is written only through its server: no Save As or export target.
    {L"{2AD71214-FFB8-410D-97CB-5430A01D0D35}", L"zdclient", 0x911},
    {CEDICTIMPORTER_GUID, L"cedict", 0x060},
};

// The tags of the registrations a menu lists (those with any of `bits`), in registry order.
std::vector<std::wstring> MenuTags(int bits)
{
    std::vector<std::wstring> tags;
    for (unsigned i = 0; i < g_pIORegistry->GetNumIO(); ++i) {
        const zGUID g = g_pIORegistry->GetIOType((int)i);
        // One shared bit is enough, so a registration that has several of the wanted bits is still
        // listed once.
        if (g_pIORegistry->GetIOFlags(g) & bits)
            tags.push_back(g_pIORegistry->GetIOTag(g));
    }
    return tags;
}

TEST_F(Registration, SourcesInMenuOrderWithTheirFlags)
{
    const unsigned rows = sizeof(kMenuOrder) / sizeof(kMenuOrder[0]);
    EXPECT_EQ(zRegisterDataSourcesAndExporters(), (int)rows);
    // Stops the test on a mismatch, because the loop below asks for an entry at each of these
    // indexes and would otherwise run past the end of a shorter registry.
    ASSERT_EQ(g_pIORegistry->GetNumIO(), rows);
    for (unsigned i = 0; i < rows; ++i) {
        SCOPED_TRACE(kMenuOrder[i].tag);
        const zGUID g = g_pIORegistry->GetIOType((int)i);
        EXPECT_EQ(g, zStringToGUID(kMenuOrder[i].guid)) << "index " << i;
        EXPECT_EQ(g_pIORegistry->GetIOTag(g), kMenuOrder[i].tag) << "index " << i;
        EXPECT_EQ(g_pIORegistry->GetIOFlags(g), kMenuOrder[i].flags) << "index " << i;
    }

    // What each menu lists, in menu order.
    using Tags = std::vector<std::wstring>;
    // The list can be checked against the table by hand: 0x010 is set in exactly these eight rows.
    // The two TBX rows hold 0x070 and therefore appear here and in the import list as well.
    EXPECT_EQ(MenuTags(IOFLAG_OPEN), (Tags{L"zddict", L"odbc", L"cached", L"XLIFFImporter", L"TMXImporter",
                                           L"TBXImporter", L"TBXImpIATE", L"zdclient"}));
    EXPECT_EQ(MenuTags(IOFLAG_SAVEAS), (Tags{L"zddict", L"odbc", L"TMXImporter"}));
    // Again one bit of the table picks the rows: 0x020 is set in these seven and in no other.
    EXPECT_EQ(MenuTags(IOFLAG_IMPORT), (Tags{L"XMLImporter", L"xmlgeneric", L"TBXImporter", L"TBXImpIATE", L"csv",
                                             L"excel", L"cedict"}));
    EXPECT_EQ(MenuTags(IOFLAG_EXPORTENTRY), (Tags{L"xml_tree_entry"}));
    // The entry exporter "xml_tree_entry" has 0x400 alone and stays out of this list, while "hw"
    // comes twice because two registrations share that tag.
    EXPECT_EQ(MenuTags(IOFLAG_SAVEACOPY | IOFLAG_EXPORT),
              (Tags{L"zddict", L"odbc", L"exportcsv", L"html", L"rtf", L"xml", L"exportxmlf", L"xml_tree",
                    L"xml_tree_file", L"online", L"text", L"hw", L"hw"}));

    // The exporters are export functions; the "hw" pair is told apart by GUID.
    for (unsigned i = 12; i < 23; ++i)
        EXPECT_TRUE(g_pIORegistry->IsProcExporter(g_pIORegistry->GetIOType((int)i))) << i;
    // The flags do not tell the two kinds of exporter apart: this one and "xml" both carry 0x008,
    // yet "xml" is an export function and this one is not.
    EXPECT_FALSE(g_pIORegistry->IsProcExporter(zStringToGUID(CSVEXPORTER_GUID)));
    EXPECT_EQ(g_pIORegistry->GetIOName(zStringToGUID(INDEXEXPORTER_GUID_TEXT)),
              L"Index (Entry List with sort-by if applied)");
    EXPECT_EQ(g_pIORegistry->GetIOName(zStringToGUID(XMLIMPORTER_GENERIC_GUID)), L"Generic XML-mode XML importer [beta]");
    EXPECT_EQ(g_pIORegistry->GetIOName(zStringToGUID(EXCELIMPORTER_GUID)), L"Excel file [beta]");
    EXPECT_EQ(g_pIORegistry->GetIOName(zStringToGUID(ONLINEEXPORTER_GUID_TEXT)), L"Zedra Online Publishing [Advanced]");
    EXPECT_EQ(g_pIORegistry->GetIOName(zStringToGUID(L"{2AD71214-FFB8-410D-97CB-5430A01D0D35}")),
              L"Open document by connecting to zdServer");

    // The driver a termbase's tag names loads one.
    zcIO* tbx = g_pIORegistry->AllocateIO(zStringToGUID(TBXIMPORTER_IATE_GUID));
    // The cast gives null for a null pointer and for an object of another class alike, so one
    // check covers both failures. The allocated driver belongs to the caller, which is why it is
    // deleted here.
    EXPECT_NE(dynamic_cast<CTBXImporter*>(tbx), nullptr);
    delete tbx;

    // The three formatted engines.
    ASSERT_EQ(g_FormattedExporterRegistry.GetNumExporters(), 3);
    EXPECT_EQ(g_FormattedExporterRegistry.GetExporterName(1), L"Terminology multiple-columns exporter");
    std::unique_ptr<zcExportFormatted> columns(g_FormattedExporterRegistry.AllocateExporter(1));
    EXPECT_TRUE(dynamic_cast<zcTermExport*>(columns.get()));

    const zGUID native = g_pIORegistry->GetIOType(0);
    zcIO* io = g_pIORegistry->AllocateIO(native);
    ASSERT_NE(io, nullptr);
    // A driver has to report the GUID it was registered under, or a lookup by its own type would
    // lead to another entry or to none.
    EXPECT_EQ(io->GetDatasourceType(), native);
    delete io;

    SSortPlugin sort;
    EXPECT_TRUE(g_pSortRegistry->FindSortPlugin(zGetLocaleSortGUID(), sort));
}

// File > Import asks the registry for the source's selector: the XML importer must carry the one
// the window layer gives, or the command ends without a file.
bool PickImportFile(std::wstring& path)
{
    // Takes the place of a file dialog in which the user picked a file. The file need not exist,
    // as the tests compare the path and never open it.
    path = L"/tmp/picked.xml";
    return true;
}

TEST_F(Registration, TheXMLImporterTakesTheSelectorGiven)
{
    zRegisterDataSourcesAndExporters({&PickImportFile});
    zGUID importer;
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"XMLImporter", importer));
    std::wstring path;
    // The registry calls PickImportFile and hands back both its true and the path it filled in.
    ASSERT_TRUE(g_pIORegistry->SelectDatasource(importer, path));
    EXPECT_EQ(path, L"/tmp/picked.xml");
    // Both XML importers share the selector.
    path.clear();
    // The path was cleared first, so the result of the earlier call cannot pass for the result of
    // this one.
    ASSERT_TRUE(g_pIORegistry->SelectDatasource(zStringToGUID(XMLIMPORTER_GENERIC_GUID), path));
    EXPECT_EQ(path, L"/tmp/picked.xml");
    // The native file is opened through the frame's own dialog, not a selector.
    EXPECT_FALSE(g_pIORegistry->SelectDatasource(zStringToGUID(ZEDRAFILE_GUID_TEXT), path));
}

TEST_F(Registration, TwiceAddsNothingAndUnregisterRemovesAll)
{
    zRegisterDataSourcesAndExporters();
    // The return value counts what was added, not what is present: the second call finds
    // everything registered and gives 0, while the registry keeps its 25 entries.
    EXPECT_EQ(zRegisterDataSourcesAndExporters(), 0);
    EXPECT_EQ(g_pIORegistry->GetNumIO(), 25u);
    zUnregisterDataSourcesAndExporters();
    EXPECT_EQ(g_pIORegistry->GetNumIO(), 0u);
    // Unregistering has to empty the formatted engines and remove the locale sort as well, since
    // the same registration call had added them.
    EXPECT_EQ(g_FormattedExporterRegistry.GetNumExporters(), 0);
    SSortPlugin sort;
    EXPECT_FALSE(g_pSortRegistry->FindSortPlugin(zGetLocaleSortGUID(), sort));
}

TEST_F(Registration, ASortRegisteredEarlierStays)
{
    // The sort is present before the registration runs, so the registration is not the one that
    // adds it. Unregistering may take back only what its own registration added; removing the sort
    // regardless would pull it away from whoever registered it first.
    ASSERT_TRUE(zRegisterLocaleSort());
    zRegisterDataSourcesAndExporters();
    zUnregisterDataSourcesAndExporters();
    SSortPlugin sort;
    EXPECT_TRUE(g_pSortRegistry->FindSortPlugin(zGetLocaleSortGUID(), sort));
}

TEST(FormattedExportSettings, RecordsComeFromTheStoredSettings)
{
    zcProperties settings;
    // With nothing stored the record shows the defaults: running header and zero-width non-joiner
    // on, colours off.
    zsRTFOptions rtf = zRTFOptionsFromSettings(settings);
    EXPECT_TRUE(rtf.bRunningHeader);
    EXPECT_FALSE(rtf.bColors);
    EXPECT_TRUE(rtf.bZeroWidthNonJoiner);
    // The RTF record is gathered from three sections, "RTF", "RichTextFormat" and
    // "RichTextFormat/Direction", so a key has to be stored under its own one. Switches are
    // accepted in several spellings: "true" and "ON" turn one on, "OFF" turns one off, and for
    // HTML below "0" and "false" do so too.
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
    // No switch of its own is stored for this; giving an image path is what turns the override on.
    EXPECT_TRUE(html.bOverrideImagePath);
    EXPECT_EQ(html.sImagePathOverride, L"https://cdn.example.org/img");
    EXPECT_FALSE(html.bAudioTag);
    EXPECT_EQ(html.eOutputAs, zHTML_ONE_FILE);

    // The termbase engine reads the arrow each time it is made.
    std::unique_ptr<zcExportFormatted> a(zNewTermbaseExporter(settings));
    // Without a stored arrow the text is U+2192 with a space on each side. A stored value replaces
    // the whole string, so it must bring its own spaces, as " => " does below. The cast is
    // unchecked and relies on zNewTermbaseExporter returning a zcTermbaseExport.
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
    // The same stored image path switches the override on in zHTMLOptionsFromSettings, but the
    // dialog's record must ignore it and start with the box unticked and the path empty.
    // GenerateIndex has no such exception and still follows the settings.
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
    // An index attribute is passed although the document is a dictionary, to show that it is
    // ignored and the headword attribute is used.
    zsRTFOptions rtf = zRTFExportRecord(&doc, settings, other);
    EXPECT_EQ(rtf.nElementID, ELEMID_ENTRY);
    EXPECT_EQ(rtf.nAttributeID, ATTRID_ENTRY_LEMMASIGN) << "a dictionary keeps the headword";
    zcDocument term;
    // Both documents get the same default structure, so the type name given here is what makes the
    // record take the indexBy attribute.
    term.CreateDoc(L"Terminology");
    term.CreateDefaultZedraDTD();
    zcElement* termEntry = term.GetDTD()->GetElementByID(ELEMID_ENTRY);
    zcAttribute* indexBy = termEntry->GetAttribute(termEntry->GetNumAttributes() - 1);
    rtf = zRTFExportRecord(&term, settings, indexBy);
    EXPECT_EQ(rtf.nElementID, (int)termEntry->GetID());
    EXPECT_EQ(rtf.nAttributeID, (int)indexBy->GetID());
    settings.SetString(L"/Exporters/RTF", L"GroupConsecutiveParagraphBorders", L"true");
    // For a dictionary the index attribute may be null, because it is not used; the stored
    // settings still reach the record.
    EXPECT_TRUE(zRTFExportRecord(&doc, settings, nullptr).bGroupConsecutiveParagraphBorders);
}

TEST(FormattedExportSettings, ATextFilePerStyleSet)
{
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    doc.CreateDefaultZedraDTD();
    doc.AddStyleSet(new zcStyles(L"Print"));
    doc.AddStyleSet(new zcStyles(L"Screen: dark"));
    // The style set's name goes between the file's stem and its extension, so "pets.txt" and
    // "Print" give "pets - Print.txt". A colon is replaced by '_', which turns "Screen: dark" into
    // "Screen_ dark"; the folder stays as given.
    EXPECT_EQ(zTextExportStyleSetFiles(&doc, L"/out/pets.txt"),
              (std::vector<std::wstring>{L"/out/pets - Print.txt", L"/out/pets - Screen_ dark.txt"}));
}
