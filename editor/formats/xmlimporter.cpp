#include "editor/formats/xmlimporter.h"

#include "quendle/io/ioregistry.h"
#include "quendle/model/document.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/progress.h"
#include "quendle/text/guid.h"

const wchar_t* const XMLIMPORTER_GUID = L"{794103D5-7166-4158-8BA6-3526FA38508C}";

namespace {

// Passes the reader's throttled progress to the driver's progress interface.
class DriverProgress : public zcProgress {
public:
  explicit DriverProgress(zcIO* io) : m_pIO(io) {}
  void Init(const std::wstring&, const std::wstring&, int, int) override {}
  bool Update(int, const std::wstring& text) override { return m_pIO->UpdateProgress(text); }

private:
  zcIO* m_pIO;
};

zcIO* AllocateXMLImporter() { return new CXMLImporter; }

}  // namespace

int CXMLImporter::OpenDatasource(const std::wstring& path) {
  m_sFilename = path;
  return 1;
}

int CXMLImporter::LoadDictionary(int& progress, std::wstring& status) {
  if (!m_pDoc) {
    AddLoadErrorW(L"No document to load into");
    return -1;
  }
  if (m_pDoc->GetDictionary()) {
    AddLoadErrorW(L"The document already holds a dictionary; use merge instead");
    return -1;
  }
  m_bLoad = true;
  return LoadMerge(progress, status);
}

int CXMLImporter::LoadMerge(int& progress, std::wstring& status) {
  (void)status;
  if (!m_pDoc) {
    AddLoadErrorW(L"No document to load into");
    return -1;
  }
  std::vector<std::wstring> errors;
  DriverProgress prog(this);
  zsNativeXMLReadRequest req;
  req.pDoc = m_pDoc;
  req.eMode = m_bLoad ? zeNativeXMLMode::Load : zeNativeXMLMode::Merge;
  req.eRoot = m_eRoot;
  req.settings = m_Settings;
  req.pProgress = GetInterfaceProgress() ? &prog : nullptr;
  req.pErrors = &errors;
  int rc;
  {
    zcDocumentWriteLock lock(m_pDoc);
    if (m_bLoad && m_pDoc->GetDocumentType().empty()) m_pDoc->CreateDoc(m_sDocumentType);
    rc = zReadNativeXMLFile(req, m_sFilename);
    // Translation files bring their element and attribute types as they come: each gets the
    // default style the document's style sets lack.
    if (m_eRoot != zeXMLRootKind::Native)
      for (unsigned i = 0; i < m_pDoc->GetNumStyleSets(); ++i) zCreateDefaultStyles(m_pDoc, m_pDoc->GetStyleSet(i));
  }
  for (const std::wstring& e : errors) AddLoadErrorW(e.c_str());
  progress = 100;
  return rc == 0 ? 0 : -1;
}

bool zRegisterXMLImporter(zcIORegistry* registry, const std::wstring& caption, IO_SELECTDATASOURCE select) {
  if (!registry) return false;
  return registry->RegisterIO(zStringToGUID(XMLIMPORTER_GUID), IOFLAG_IMPORT | IOFLAG_CANMERGE, L"XMLImporter",
                              caption.c_str(), &AllocateXMLImporter, select);
}
