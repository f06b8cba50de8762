// CXMLImporter: the storage driver that reads a dictionary in the native XML vocabulary, either
// into a new, empty document (LoadDictionary) or into the open document (LoadMerge).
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

class CXMLImporter : public zcIO {
public:
  CXMLImporter() = default;

  int OpenDatasource(const std::wstring& path) override;
  std::wstring GetDatasource() const override { return m_sFilename; }
  int LoadDictionary(int& progress, std::wstring& status) override;
  int LoadMerge(int& progress, std::wstring& status) override;

  // Reader options ("/Importers/XML"); the caller fills them before loading.
  zsXMLImportSettings m_Settings;

protected:
  std::wstring m_sFilename;
  bool m_bLoad = false;
  // The root the reader expects and the type a load gives the new document.
  zeXMLRootKind m_eRoot = zeXMLRootKind::Native;
  std::wstring m_sDocumentType = L"Zedra";
};

// The importer's registration: GUID {794103D5-7166-4158-8BA6-3526FA38508C}, tag "XMLImporter",
// flags IOFLAG_IMPORT | IOFLAG_CANMERGE (0x60), under the caption given (the program passes the
// translation of "DATASOURCE_XML") with the data-source selector given (the program passes its
// file dialog, SelectDataSource_XMLImporter; without one the import command cannot get a file).
// False when refused.
bool zRegisterXMLImporter(zcIORegistry* registry, const std::wstring& caption = L"XML (native)",
                          IO_SELECTDATASOURCE select = nullptr);
extern const wchar_t* const XMLIMPORTER_GUID;
