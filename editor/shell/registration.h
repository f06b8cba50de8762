#pragma once
// The data sources, exporters and the locale sort the editor offers, registered in the core
// library's registries at start-up and removed again at shutdown.
//
// Registration order is the menus' order (a source's command id is its block's first id plus its
// registry index). Sources and exporters whose drivers are not part of this build are left out;
// the later ones then move up.

#include "editor/formats/xmlimporter.h"
#include "quendle/io/ioregistry.h"

/// The data-source selectors (dialogs asking for a file or a connection) that the window layer
/// gives the registration; a source without its selector cannot be opened or imported from the
/// menus.
struct zsDataSourceSelectors
{
    IO_SELECTDATASOURCE pXMLImporter = nullptr;  ///< file dialog of both XML importers
    IO_SELECTDATASOURCE pXLIFFImporter = nullptr;  ///< file dialog of the XLIFF driver
    IO_SELECTDATASOURCE pTMXImporter = nullptr;    ///< file dialog of the TMX driver
    IO_SELECTDATASOURCE pTBXImporter = nullptr;    ///< file dialogs of the two TBX drivers
    IO_SELECTDATASOURCE pTBXImporterIATE = nullptr;
    /// Factories of the two TBX drivers that show the import options first; without them the
    /// drivers are made directly with the stored settings.
    IO_ALLOCATER pTBXFactory = nullptr;
    IO_ALLOCATER pTBXFactoryIATE = nullptr;
    IO_SELECTDATASOURCE pExportCSV = nullptr;    ///< save dialog of the CSV export
    IO_SELECTDATASOURCE pCEDICT = nullptr;       ///< file dialog of the CEDICT importer
    /// The XML importers' options dialog, shown by their factories before each import.
    XML_IMPORT_OPTIONS pXMLImportOptions = nullptr;
    IO_SELECTDATASOURCE pCSVImporter = nullptr;  ///< file dialog of the CSV and text import
    IO_SELECTDATASOURCE pExcelImporter = nullptr;  ///< file dialog of the workbook import
    IO_SELECTDATASOURCE pClient = nullptr;  ///< server name and port of a served dictionary
    IO_SELECTDATASOURCE pODBC = nullptr;  ///< data source and table prefix of a database (ODBC)
};

/// Registers the three formatted export engines and the locale-based sort ("Windows built-in")
/// when they are not registered yet, then every
/// storage driver and exporter of this build (the reader's smaller set when
/// built as the reader) in g_pIORegistry, which must exist, with the selectors given. Entries
/// already registered are kept. Returns the number of entries added.
int zRegisterDataSourcesAndExporters(const zsDataSourceSelectors& selectors = {});

/// Removes what zRegisterDataSourcesAndExporters added and empties the formatted-exporter
/// registry.
void zUnregisterDataSourcesAndExporters();

/// GUID texts of the registered kinds other code refers to.
extern const wchar_t* const ZEDRAFILE_GUID_TEXT;      ///< the native ".zddict" file
/// The editor's tag and capability flags of its native-file data source (the recent list and
/// the start page's links name documents by this tag).
extern const wchar_t* const ZEDRAFILE_TAG;
extern const int ZEDRAFILE_FLAGS;
extern const wchar_t* const XMLEXPORTER_GUID_TEXT;    ///< the native XML exporter
extern const wchar_t* const HTMLEXPORTER_GUID_TEXT;   ///< HTML (formatted)
extern const wchar_t* const RTFEXPORTER_GUID_TEXT;    ///< RTF (formatted)
extern const wchar_t* const TEXTEXPORTER_GUID_TEXT;   ///< plain text (formatted)
extern const wchar_t* const HEADWORDEXPORTER_GUID_TEXT;  ///< headwords, tag "hw"
extern const wchar_t* const INDEXEXPORTER_GUID_TEXT;  ///< entry list, tag "hw" as well
