/*
 * Puts windows in front of the storage drivers. The TBX factory shows the settings dialog before
 * it makes the driver, because the driver's constructor reads the options store, and the file
 * selectors share one dialog helper, each with its own filter. Without user interaction no window
 * opens: the factory still returns a driver, while the selectors return false.
 */
#include "editor/formats/tbximporter_ui.h"

#include <wx/app.h>
#include <wx/filename.h>

#include "Shared/options/options.h"
#include "Shared/properties/propertiespanel_ui.h"
#include "editor/formats/tbximporter.h"
#include "quendle/base/log.h"
#include "quendle/runtime/appcontext.h"
#include "platform/filedialogs_ui.h"

namespace {

// Writes `path` only on success, so a cancelled dialog leaves the caller's value alone.
bool AskForFile(const char* filter, bool mustExist, std::wstring& path) {
  if (zApp()->GetNoUserInteraction()) {
    moLog("SelectDataSource: no file dialog without user interaction");
    return false;
  }
  const std::wstring chosen = zDlgFileOpen(wxString(filter).ToStdWstring(), {}, {}, {}, mustExist);
  if (chosen.empty()) return false;
  if (mustExist && !wxFileName::FileExists(chosen)) return false;
  path = chosen;
  return true;
}

}  // namespace

zcIO* AllocateIO_TBXImporter() {
  if (!zApp()->GetNoUserInteraction()) {
    CDlgProperties dialog(nullptr, zGetOptions(), L"TBX Import Options", L"/Importers/TBX", L"", L"");
    // The dialog's result is not looked at: a driver is made after Cancel too.
    dialog.ShowModal();
  }
  return new CTBXImporter;
}

zcIO* AllocateIO_TBXImporter_IATE() { return AllocateIO_TBXImporter(); }

bool SelectDataSource_TBXImporter(std::wstring& path) {
  return AskForFile("TBX files (*.tbx)|*.tbx|All files (*.*)|*.*", true, path);
}

bool SelectDataSource_TBXImporter_IATE(std::wstring& path) { return SelectDataSource_TBXImporter(path); }

bool SelectDataSource_TMXImporter(std::wstring& path) {
  return AskForFile("TMX files (*.tmx)|*.tmx|All files (*.*)|*.*", false, path);
}

bool SelectDataSource_XLIFFImporter(std::wstring& path) {
  return AskForFile("XLIFF files (*.xlf;*.xliff)|*.xlf;*.xliff|All files (*.*)|*.*", false, path);
}
