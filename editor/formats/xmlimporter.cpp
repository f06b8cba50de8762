/*
 * Registers two XML importers with the I/O registry and runs their loads. A registration stores
 * the options dialog's function pointer and hands the registry a factory; the factory shows that
 * dialog when a user is present, then fills the new importer's settings from the options store.
 * OpenDatasource has to come before a load, because Read opens the path it stored. The load
 * methods choose a mode, and Read does the work for both importers under the document's write
 * lock, then passes the problems it collected to the driver.
 */
#include "editor/formats/xmlimporter.h"

#include "Shared/options/options.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/document.h"
#include "quendle/runtime/appcontext.h"
#include "quendle/runtime/progress.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/guid.h"

const wchar_t* const XMLIMPORTER_GUID = L"{794103D5-7166-4158-8BA6-3526FA38508C}";
const wchar_t* const XMLIMPORTER_GENERIC_GUID = L"{951E0CE3-15E9-430D-A791-7932B5F77F58}";

namespace {

// Passes the reader's throttled progress to the driver's progress interface.
class DriverProgress : public zcProgress {
public:
  explicit DriverProgress(zcIO* io) : m_pIO(io) {}
  void Init(const std::wstring&, const std::wstring&, int, int) override {}
  // The number is dropped because the driver's call takes text alone. Its answer goes back to the
  // reader, so a false one stops the load.
  bool Update(int, const std::wstring& text) override { return m_pIO->UpdateProgress(text); }

private:
  zcIO* m_pIO;
};

// Set by the registrations and read at each import; null means that no dialog is shown.
XML_IMPORT_OPTIONS g_pfnNativeOptions = nullptr;
XML_IMPORT_OPTIONS g_pfnGenericOptions = nullptr;
// A count rather than a flag, so that unattended scopes can nest: with two alive, the end of the
// inner one leaves 1 and the dialog stays off.
int g_nUnattended = 0;

// The dialog has to come before ReadSettings: it edits the options store, and the importer copies
// its settings from there. In the reverse order the import would run with the values from before
// the user's edits.
CXMLImporter* Prepared(CXMLImporter* io, XML_IMPORT_OPTIONS options, bool generic) {
  const bool noUser = zApp() && zApp()->GetNoUserInteraction();
  if (options && !noUser && g_nUnattended == 0) options(generic);
  io->ReadSettings(zGetOptions());
  return io;
}

zcIO* AllocateIO_XMLImporter() { return Prepared(new CXMLImporter, g_pfnNativeOptions, false); }
zcIO* AllocateIO_XMLImporterGeneric() { return Prepared(new CGenericXMLImporterTest, g_pfnGenericOptions, true); }

}  // namespace

zcUnattendedXMLImport::zcUnattendedXMLImport() { ++g_nUnattended; }
zcUnattendedXMLImport::~zcUnattendedXMLImport() { --g_nUnattended; }

// Starts from a fresh settings struct, so a null property set gives the struct's defaults and not
// the values of an earlier call.
void CXMLImporter::ReadSettings(const zcProperties* props, const std::wstring& group) {
  m_Settings = zsXMLImportSettings();
  if (!props) return;
  m_Settings.AutoSort = props->GetBool(group, L"AutoSort", true);
  m_Settings.PreferPCDATAToSecondChild = props->GetBool(group, L"PreferPCDATAToSecondChild", false);
  m_Settings.VisibleLogging = props->GetBool(group, L"VisibleLogging", false);
  m_Settings.RemoveLeadingWhitespace = props->GetBool(group, L"RemoveLeadingWhitespace", false);
  m_Settings.CombineEntryLines = props->GetBool(group, L"CombineEntryLines", false);
  m_Settings.StripEntryTags = props->GetBool(group, L"StripEntryTags", false);
  m_Settings.StyleBetween = props->GetString(group, L"StyleBetween", L",");
}

int CXMLImporter::OpenDatasource(const std::wstring& path) {
  m_sFilename = path;
  return 1;
}

int CXMLImporter::LoadDictionary(int& progress, std::wstring& status) {
  (void)status;
  progress = 100;
  if (!m_pDoc) {
    AddLoadErrorW(L"No document to load into");
    return -1;
  }
  if (m_pDoc->GetDictionary()) {
    AddLoadErrorW(L"The document already holds a dictionary; use merge instead");
    return -1;
  }
  // Kept so that a later LoadMerge on this object also reads in Load mode.
  m_bLoad = true;
  return Read(zeNativeXMLMode::Load);
}

int CXMLImporter::LoadMerge(int& progress, std::wstring& status) {
  (void)status;
  progress = 100;
  return Read(m_bLoad ? zeNativeXMLMode::Load : zeNativeXMLMode::Merge);
}

int CXMLImporter::Read(zeNativeXMLMode mode) {
  if (!m_pDoc) {
    AddLoadErrorW(L"No document to load into");
    return -1;
  }
  std::vector<std::wstring> errors;
  DriverProgress prog(this);
  zsNativeXMLReadRequest req;
  req.pDoc = m_pDoc;
  req.eMode = mode;
  req.eRoot = m_eRoot;
  req.settings = m_Settings;
  req.pProgress = GetInterfaceProgress() ? &prog : nullptr;
  req.pErrors = &errors;
  int rc;
  {
    // The lock covers the type set-up and the read, and is released before the errors go to the
    // driver.
    zcDocumentWriteLock lock(m_pDoc);
    // A document without a type gets one before the read: "XML" in generic mode, otherwise
    // m_sDocumentType. A type already there is kept, and a merge skips this step.
    if (mode != zeNativeXMLMode::Merge && m_pDoc->GetDocumentType().empty())
      m_pDoc->CreateDoc(mode == zeNativeXMLMode::Generic ? L"XML" : m_sDocumentType);
    rc = zReadNativeXMLFile(req, m_sFilename);
  }
  // Passed on whatever the result, so a load can return 0 and still leave messages.
  for (const std::wstring& e : errors) AddLoadErrorW(e.c_str());
  return rc == 0 ? 0 : -1;
}

// Both entry points share one check, so a merge request is also refused when the document holds a
// dictionary.
int CGenericXMLImporterTest::LoadDictionary(int& progress, std::wstring& status) {
  return LoadMerge(progress, status);
}

int CGenericXMLImporterTest::LoadMerge(int& progress, std::wstring& status) {
  (void)status;
  progress = 100;
  if (!m_pDoc) {
    AddLoadErrorW(L"No document to load into");
    return -1;
  }
  if (m_pDoc->GetDictionary()) {
    AddLoadErrorW(L"A generic XML import makes a new document; close the open document first. Nothing was changed.");
    return -1;
  }
  m_bLoad = true;
  return Read(zeNativeXMLMode::Generic);
}

bool zRegisterXMLImporter(zcIORegistry* registry, const std::wstring& caption, IO_SELECTDATASOURCE select,
                          XML_IMPORT_OPTIONS options) {
  if (!registry) return false;
  g_pfnNativeOptions = options;
  return registry->RegisterIO(zStringToGUID(XMLIMPORTER_GUID), IOFLAG_IMPORT | IOFLAG_CANMERGE, L"XMLImporter",
                              caption.c_str(), &AllocateIO_XMLImporter, select);
}

bool zRegisterGenericXMLImporter(zcIORegistry* registry, IO_SELECTDATASOURCE select, XML_IMPORT_OPTIONS options) {
  if (!registry) return false;
  g_pfnGenericOptions = options;
  return registry->RegisterIO(zStringToGUID(XMLIMPORTER_GENERIC_GUID), IOFLAG_IMPORT | IOFLAG_CANMERGE, L"xmlgeneric",
                              L"Generic XML-mode XML importer [beta]", &AllocateIO_XMLImporterGeneric, select);
}
