// CTMXImporter and CXLIFFImporter: storage drivers that open a translation memory (TMX) or a
// localisation file (XLIFF) as a document of its own type ("TMX", "XLIFF"), read by the native
// reader's general element path with the root handling of its format, and write it back.
//
// Contract: as CXMLImporter for loading (LoadDictionary into an empty document; 0 or -1 with load
// errors). Save writes the whole document in its format over the data source: beside it first,
// then renamed into place, so a failed save leaves the source as it was (negative result, a save
// error saying why). SaveAs writes to the path given and makes it the data source.
#pragma once

#include <string>

#include "editor/formats/xmlimporter.h"

class zcIORegistry;

class CTMXImporter : public CXMLImporter {
public:
  CTMXImporter();
  int Save(std::vector<zcEntry*>& entries) override;
  int SaveAs(const std::wstring& path, zcProgress* progress = nullptr) override;
};

class CXLIFFImporter : public CXMLImporter {
public:
  CXLIFFImporter();
  int Save(std::vector<zcEntry*>& entries) override;
  int SaveAs(const std::wstring& path, zcProgress* progress = nullptr) override;
};

zcIO* AllocateIO_TMXImporter();
zcIO* AllocateIO_XLIFFImporter();

// Registrations: TMX {0B1E062C-F1ED-4482-ABAC-5875EB90D436}, tag "TMXImporter", flags
// IOFLAG_SAVE | IOFLAG_SAVEAS | IOFLAG_OPEN; XLIFF {22D0245C-B96F-41A8-BD82-D327D199011C}, tag
// "XLIFFImporter", flags IOFLAG_OPEN; each with the file dialog given as its selector.
extern const wchar_t* const TMXIMPORTER_GUID;
extern const wchar_t* const XLIFFIMPORTER_GUID;
bool Init_TMXImporter(zcIORegistry* registry, IO_SELECTDATASOURCE select);
bool Init_XLIFFImporter(zcIORegistry* registry, IO_SELECTDATASOURCE select);
void Done_TMXImporter(zcIORegistry* registry);
void Done_XLIFFImporter(zcIORegistry* registry);
