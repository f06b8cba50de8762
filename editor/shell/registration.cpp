#include "editor/shell/registration.h"

#include <vector>

#include "Shared/localisation/translate.h"
#include "Shared/options/options.h"
#include "editor/formats/tbximporter.h"
#include "editor/formats/translationimporters.h"
#include "editor/formats/csvexport.h"
#include "editor/formats/cedictimporter.h"
#include "editor/formats/csvimporter.h"
#include "editor/formats/excelimporter.h"
#include "editor/formats/rawxmlexport.h"
#include "editor/formats/xmlfexport.h"
#include "editor/formats/xmlimporter.h"
#include "editor/database/cached.h"
#include "editor/database/odbc.h"
#include "editor/publishing/onlineexporter.h"
#include "editor/server/clientio.h"
#include "editor/shell/formattedexports.h"
#include "quendle/base/log.h"
#include "quendle/export/textexport.h"
#include "quendle/io/exporter.h"
#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/loc/locengine.h"
#include "quendle/sort/sortregistry.h"
#include "quendle/sort/sortwindows.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/guid.h"
#include "quendle/xml/nativexml.h"
#include "quendle/xml/translationxml.h"

const wchar_t* const ZEDRAFILE_GUID_TEXT = L"{3BF80A66-0B16-4A46-863F-57502EFE16F7}";
const wchar_t* const ZEDRAFILE_TAG = L"zddict";
const int ZEDRAFILE_FLAGS = IOFLAG_SAVE | IOFLAG_SAVEACOPY | IOFLAG_SAVEAS | IOFLAG_OPEN | IOFLAG_RECENT;
const wchar_t* const XMLEXPORTER_GUID_TEXT = L"{BD21346A-D449-4E96-B4A9-E1E1D9F12D97}";
const wchar_t* const HTMLEXPORTER_GUID_TEXT = L"{F1D658B7-990E-4644-85E8-77FDC3C201CC}";
const wchar_t* const RTFEXPORTER_GUID_TEXT = L"{E8C634E5-116E-4315-A2CA-CE04F0D0E689}";
const wchar_t* const TEXTEXPORTER_GUID_TEXT = L"{ED2174DE-92EE-4CA6-974A-F6BCD275F191}";
const wchar_t* const HEADWORDEXPORTER_GUID_TEXT = L"{8F462C0A-6A12-428C-B550-1E8D551A44DA}";
const wchar_t* const INDEXEXPORTER_GUID_TEXT = L"{AE05EB97-7180-4C18-A007-807728FA1059}";

namespace {

std::vector<zGUID>& Added()
{
    static std::vector<zGUID> guids;
    return guids;
}

bool g_bLocaleSortAdded = false;

/// Runs a driver's own registration function unless its GUID is registered already.
template <class Register>
void Source(int& added, const wchar_t* guid, Register&& registerSource)
{
    const zGUID g = zStringToGUID(guid);
    if (g_pIORegistry->IsRegistered(g))
        return;
    if (registerSource()) {
        Added().push_back(g);
        ++added;
    }
}

void Exporter(int& added, const wchar_t* guid, int flags, const wchar_t* tag, const std::wstring& caption,
              IO_EXPORTPROC proc)
{
    const zGUID g = zStringToGUID(guid);
    if (g_pIORegistry->IsRegistered(g))
        return;
    if (g_pIORegistry->RegisterExporter(g, flags, tag, caption.c_str(), proc)) {
        Added().push_back(g);
        ++added;
    }
}

zcIO* NewTBXImporter() { return new CTBXImporter; }

/// The translation-file and termbase drivers, in menu order: XLIFF, TMX, then the TBX pair
/// after the TBX element classes are prepared.
void TranslationSources(int& added, const zsDataSourceSelectors& selectors)
{
    Source(added, XLIFFIMPORTER_GUID, [&] { return Init_XLIFFImporter(g_pIORegistry, selectors.pXLIFFImporter); });
    Source(added, TMXIMPORTER_GUID, [&] { return Init_TMXImporter(g_pIORegistry, selectors.pTMXImporter); });
    InitTBXTokens();
    const zGUID tbx = zStringToGUID(TBXIMPORTER_GUID);
    const zGUID iate = zStringToGUID(TBXIMPORTER_IATE_GUID);
    if (g_pIORegistry->IsRegistered(tbx) || g_pIORegistry->IsRegistered(iate))
        return;
    if (Init_TBXImporter(g_pIORegistry, zGetOptions(), selectors.pTBXFactory ? selectors.pTBXFactory : &NewTBXImporter,
                         selectors.pTBXFactoryIATE ? selectors.pTBXFactoryIATE : &NewTBXImporter, selectors.pTBXImporter,
                         selectors.pTBXImporterIATE)) {
        Added().push_back(tbx);
        Added().push_back(iate);
        added += 2;
    }
}

}  // namespace

int zRegisterDataSourcesAndExporters(const zsDataSourceSelectors& selectors)
{
    if (!g_pIORegistry)
        return 0;
    SSortPlugin existing;
    if (g_pSortRegistry && !g_pSortRegistry->FindSortPlugin(zGetLocaleSortGUID(), existing))
        g_bLocaleSortAdded = zRegisterLocaleSort();
    // The formatted export engines.
    zRegisterFormattedExporters();
    int added = 0;
    // The native dictionary file.
    Source(added, ZEDRAFILE_GUID_TEXT,
           [] { return zRegisterZedraFile(g_pIORegistry, ZEDRAFILE_FLAGS, ZEDRAFILE_TAG, zTranslate("DATASOURCE_ZEDRAFILE")); });
#ifdef ZD_READER
    TranslationSources(added, selectors);
#else
    // Dictionaries in SQL databases (an SQLite file, or any ODBC data source); the reader has none.
    Source(added, ODBC_GUID_TEXT, [&] {
        return g_pIORegistry->RegisterIO(zStringToGUID(ODBC_GUID_TEXT), ODBC_FLAGS, ODBC_TAG,
                                         zTranslate("DATASOURCE_ODBC").c_str(), &zcODBC_Create, selectors.pODBC);
    });
    // The same with a local cache file of what was read; the same prompt.
    Source(added, ODBC_CACHED_GUID_TEXT, [&] {
        return g_pIORegistry->RegisterIO(zStringToGUID(ODBC_CACHED_GUID_TEXT), ODBC_CACHED_FLAGS, ODBC_CACHED_TAG,
                                         zTranslate("DATASOURCE_ODBC_WITH_CACHE").c_str(), &zcCached_Create,
                                         selectors.pODBC);
    });
    // The CSV export of the selected section.
    Source(added, CSVEXPORTER_GUID,
           [&] { return zRegisterCSVExporter(g_pIORegistry, zTranslate("DATASOURCE_EXPORT_CSV"), selectors.pExportCSV); });
    // The native XML importer (merge and import).
    Source(added, XMLIMPORTER_GUID, [&] {
        return zRegisterXMLImporter(g_pIORegistry, zTranslate("DATASOURCE_XML"), selectors.pXMLImporter,
                                    selectors.pXMLImportOptions);
    });
    // Any XML file as a new document whose structure grows from the file.
    Source(added, XMLIMPORTER_GENERIC_GUID, [&] {
        return zRegisterGenericXMLImporter(g_pIORegistry, selectors.pXMLImporter, selectors.pXMLImportOptions);
    });
    TranslationSources(added, selectors);
    // CSV and text files into the selected section (import only, into a new or the open document).
    Source(added, CSVIMPORTER_GUID,
           [&] { return zRegisterCSVImporter(g_pIORegistry, zTranslate("DATASOURCE_CSV"), selectors.pCSVImporter); });
    // Spreadsheet workbooks, through a temporary CSV file.
    Source(added, EXCELIMPORTER_GUID, [&] { return zRegisterExcelImporter(g_pIORegistry, selectors.pExcelImporter); });
    // The core library's HTML and RTF exporters (with the stored settings), its native XML
    // exporter, then its text, headword and index exporters.
    Exporter(added, HTMLEXPORTER_GUID_TEXT, IOFLAG_EXPORT | IOFLAG_FORMATTED, L"html", zTranslate("DATASOURCE_HTML"),
             zExportHTMLWithSettings);
    Exporter(added, RTFEXPORTER_GUID_TEXT, IOFLAG_EXPORT | IOFLAG_FORMATTED, L"rtf", zTranslate("DATASOURCE_RTF"),
             zExportRTFWithSettings);
    Exporter(added, XMLEXPORTER_GUID_TEXT, IOFLAG_EXPORT, L"xml", zTranslate("DATASOURCE_XML"), Export_XML);
    // Formatted XML, then the raw XML of the document, of the selected entry and in one file.
    Exporter(added, XMLFEXPORTER_GUID, IOFLAG_EXPORT | IOFLAG_FORMATTED, L"exportxmlf",
             zTranslate("DATASOURCE_EXPORT_XMLF"), Export_XMLF);
    Exporter(added, RAWXMLEXPORTER_GUID, IOFLAG_EXPORT, L"xml_tree", L"XML (tree / raw)", zExport_RawXML);
    Exporter(added, RAWXMLENTRYEXPORTER_GUID, IOFLAG_EXPORTENTRY, L"xml_tree_entry", L"XML (tree / raw)",
             zExport_RawXMLEntry);
    Exporter(added, RAWXMLFILEEXPORTER_GUID, IOFLAG_EXPORT, L"xml_tree_file", L"XML (tree / raw) as one file",
             zExport_RawXMLAsOneFile);
    // The online publishing package (the folder comes from its settings).
    Exporter(added, ONLINEEXPORTER_GUID_TEXT, IOFLAG_EXPORT | IOFLAG_FORMATTED, L"online",
             L"Zedra Online Publishing [Advanced]", zExportOnlineDictionary);
    Exporter(added, TEXTEXPORTER_GUID_TEXT, IOFLAG_EXPORT | IOFLAG_FORMATTED, L"text", zTranslate("DATASOURCE_TEXT"),
             zExportTextWithSettings);
    Exporter(added, HEADWORDEXPORTER_GUID_TEXT, IOFLAG_EXPORT, L"hw", zTranslate("DATASOURCE_EXPORT_HEADWORDS"),
             Export_LemmaSigns);
    Exporter(added, INDEXEXPORTER_GUID_TEXT, IOFLAG_EXPORT, L"hw", L"Index (Entry List with sort-by if applied)",
             Export_Index);
    // A dictionary that another editor serves (the reader has no client: it edits nothing).
    Source(added, ZDCLIENT_GUID_TEXT, [&] {
        return g_pIORegistry->RegisterIO(zStringToGUID(ZDCLIENT_GUID_TEXT), ZDCLIENT_FLAGS, ZDCLIENT_TAG, ZDCLIENT_CAPTION,
                                         &zCreateClientIO, selectors.pClient);
    });
#endif
    // The CEDICT line format (the reader has it too).
    Source(added, CEDICTIMPORTER_GUID, [&] { return zRegisterCEDICTImporter(g_pIORegistry, selectors.pCEDICT); });
    moLog("Registered data sources and exporters: %d", added);
    return added;
}

void zUnregisterDataSourcesAndExporters()
{
    if (g_pIORegistry)
        for (const zGUID& g : Added())
            g_pIORegistry->Unregister(g);
    Added().clear();
    g_FormattedExporterRegistry.UnregisterAll();
    if (g_bLocaleSortAdded && g_pSortRegistry)
        zUnregisterLocaleSort();
    g_bLocaleSortAdded = false;
}
