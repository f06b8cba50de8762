/*
 * Sets up the TMX and XLIFF drivers and writes their documents back. The constructors choose the
 * root kind and document type for the inherited loader. Both Save methods go through one helper
 * that locks the document, calls the format's writer and turns a failure into a save error. The
 * Init functions register a factory and a file selector under a fixed GUID, and the Done functions
 * unregister by that same GUID.
 */
#include "editor/formats/translationimporters.h"

#include "quendle/base/log.h"
#include "quendle/export/xmlexportoptions.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/document.h"
#include "quendle/text/guid.h"
#include "quendle/xml/translationxml.h"

const wchar_t* const TMXIMPORTER_GUID = L"{0B1E062C-F1ED-4482-ABAC-5875EB90D436}";
const wchar_t* const XLIFFIMPORTER_GUID = L"{22D0245C-B96F-41A8-BD82-D327D199011C}";

namespace {

using Writer = int (*)(zcDocument*, zcDictionary*, const std::wstring&, const SExportOptions&, const zsXMLExportOptions&,
                       std::wstring*);

// Any negative result of the writer becomes -1, with the writer's message among the driver's save
// errors; zero or above becomes 0.
int WriteBack(zcIO* io, const std::wstring& path, Writer write, const SExportOptions& options) {
  zcDocument* doc = io->GetDoc();
  if (!doc) {
    io->AddSaveErrorW(L"No document to save");
    return -1;
  }
  std::wstring error;
  int rc;
  {
    // Held while the dictionary is fetched and written, and released before the error is reported.
    zcDocumentReadLock lock(doc);
    rc = write(doc, doc->GetDictionary(), path, options, zsXMLExportOptions{}, &error);
  }
  if (rc < 0) {
    io->AddSaveErrorW(error.c_str());
    return -1;
  }
  return 0;
}

// The choices for XLIFF; TMX is written with the defaults of SExportOptions instead.
SExportOptions XLIFFOptions() {
  SExportOptions o;
  o.bNotes = true;
  o.bIncompleteMarker = true;
  o.bExpandTildes = true;
  o.bEntities = true;
  o.bTimestamps = o.bUsernames = o.bHyperlink = o.bFrequency = o.bNoTransforms = o.bClickToSelect = false;
  return o;
}

}  // namespace

CTMXImporter::CTMXImporter() {
  m_eRoot = zeXMLRootKind::TMX;
  m_sDocumentType = L"TMX";
  m_Settings.StyleBetween = L"%n%n";
}

// The entry list is ignored because the whole document is written, which is why SaveAs can pass an
// empty one.
int CTMXImporter::Save(std::vector<zcEntry*>&) { return WriteBack(this, m_sFilename, &OutputTMX, SExportOptions{}); }

int CTMXImporter::SaveAs(const std::wstring& path, zcProgress*) {
  // Must come before Save, which takes its target from m_sFilename.
  m_sFilename = path;
  std::vector<zcEntry*> none;
  return Save(none);
}

CXLIFFImporter::CXLIFFImporter() {
  m_eRoot = zeXMLRootKind::XLIFF;
  m_sDocumentType = L"XLIFF";
}

int CXLIFFImporter::Save(std::vector<zcEntry*>&) { return WriteBack(this, m_sFilename, &OutputXLIFF, XLIFFOptions()); }

int CXLIFFImporter::SaveAs(const std::wstring& path, zcProgress*) {
  m_sFilename = path;
  std::vector<zcEntry*> none;
  return Save(none);
}

zcIO* AllocateIO_TMXImporter() { return new CTMXImporter; }
zcIO* AllocateIO_XLIFFImporter() { return new CXLIFFImporter; }

bool Init_TMXImporter(zcIORegistry* registry, IO_SELECTDATASOURCE select) {
  if (!registry) return false;
  return registry->RegisterIO(zStringToGUID(TMXIMPORTER_GUID), IOFLAG_SAVE | IOFLAG_SAVEAS | IOFLAG_OPEN, L"TMXImporter",
                              L"TMX (Translation Memory eXchange) in TMX mode [beta]", &AllocateIO_TMXImporter, select);
}

bool Init_XLIFFImporter(zcIORegistry* registry, IO_SELECTDATASOURCE select) {
  if (!registry) return false;
  return registry->RegisterIO(zStringToGUID(XLIFFIMPORTER_GUID), IOFLAG_OPEN, L"XLIFFImporter",
                              L"XLIFF (XML Localisation Interchange File Format) in XLIFF mode [beta]",
                              &AllocateIO_XLIFFImporter, select);
}

void Done_TMXImporter(zcIORegistry* registry) {
  if (registry) registry->Unregister(zStringToGUID(TMXIMPORTER_GUID));
}

void Done_XLIFFImporter(zcIORegistry* registry) {
  if (registry) registry->Unregister(zStringToGUID(XLIFFIMPORTER_GUID));
}
