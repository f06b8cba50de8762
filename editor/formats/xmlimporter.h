// The XML importers: CXMLImporter reads a dictionary in the native XML vocabulary (or another
// vocabulary whose first two declared elements are the dictionary and section elements), either
// into a new, empty document (LoadDictionary) or into the open document (LoadMerge);
// CGenericXMLImporterTest reads any XML file into a new document of type "XML" whose structure
// grows from the file.
//
// Contract: OpenDatasource only remembers the path. Every problem of the file is added to the
// driver's load errors; the load returns -1 when the file could not be read or held no
// dictionary, 0 otherwise. Progress goes to the driver's progress interface at most every
// 100 ms; a false answer stops the load. The caller keeps the document's write lock free: the
// driver takes it for the load.
#pragma once

#include <string>

#include "quendle/io/io.h"
#include "quendle/io/ioregistry.h"
#include "quendle/xml/nativexml.h"

class zcIORegistry;
class zcProperties;

class CXMLImporter : public zcIO {
public:
  CXMLImporter() = default;

  int OpenDatasource(const std::wstring& path) override;
  std::wstring GetDatasource() const override { return m_sFilename; }
  int LoadDictionary(int& progress, std::wstring& status) override;
  int LoadMerge(int& progress, std::wstring& status) override;

  // Fills m_Settings from the group of the property set: "AutoSort" (default on),
  // "PreferPCDATAToSecondChild", "VisibleLogging", "RemoveLeadingWhitespace",
  // "CombineEntryLines", "StripEntryTags" (default off) and "StyleBetween" (default ",").
  void ReadSettings(const zcProperties* props, const std::wstring& group = L"/Importers/XML");

  // Reader options ("/Importers/XML"); the factories fill them before loading.
  zsXMLImportSettings m_Settings;

protected:
  int Read(zeNativeXMLMode mode);

  std::wstring m_sFilename;
  bool m_bLoad = false;
  // The root the reader expects and the type a load gives the new document.
  zeXMLRootKind m_eRoot = zeXMLRootKind::Native;
  std::wstring m_sDocumentType = L"Zedra";
};

// Any XML file into a new document of type "XML" (see zeNativeXMLMode::Generic). An import into
// a document that already holds a dictionary is refused with a load error, nothing changed.
class CGenericXMLImporterTest : public CXMLImporter {
public:
  int LoadDictionary(int& progress, std::wstring& status) override;
  int LoadMerge(int& progress, std::wstring& status) override;
};

// The options dialog of the XML importers: edits the options store's "/Importers/XML" group in
// place; closing it does not cancel the import. `generic` tells which importer asks.
using XML_IMPORT_OPTIONS = void (*)(bool generic);

// The registrations (flags IOFLAG_IMPORT | IOFLAG_CANMERGE, 0x60) with the data-source selector
// given (the program passes its file dialog; without one the import command cannot get a file)
// and the options dialog given. Each import makes its importer through a factory that shows the
// options dialog (unless the application runs without user interaction or inside a
// zcUnattendedXMLImport), then reads the settings from the options store. False when refused.
// Native: GUID {794103D5-7166-4158-8BA6-3526FA38508C}, tag "XMLImporter", under the caption
// given (the program passes the translation of "DATASOURCE_XML").
bool zRegisterXMLImporter(zcIORegistry* registry, const std::wstring& caption = L"XML (native)",
                          IO_SELECTDATASOURCE select = nullptr, XML_IMPORT_OPTIONS options = nullptr);
// Generic: GUID {951E0CE3-15E9-430D-A791-7932B5F77F58}, tag "xmlgeneric", caption
// "Generic XML-mode XML importer [beta]" in every interface language.
bool zRegisterGenericXMLImporter(zcIORegistry* registry, IO_SELECTDATASOURCE select = nullptr,
                                 XML_IMPORT_OPTIONS options = nullptr);
extern const wchar_t* const XMLIMPORTER_GUID;
extern const wchar_t* const XMLIMPORTER_GENERIC_GUID;

// While one lives, the XML importers' factories show no options dialog and use the stored
// settings (imports nobody is watching, such as watched folders). GUI thread only.
class zcUnattendedXMLImport {
public:
  zcUnattendedXMLImport();
  ~zcUnattendedXMLImport();
  zcUnattendedXMLImport(const zcUnattendedXMLImport&) = delete;
  zcUnattendedXMLImport& operator=(const zcUnattendedXMLImport&) = delete;
};
