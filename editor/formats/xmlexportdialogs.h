// What the XML exporters ask the user (files, a folder, messages, progress), installed by the
// window layer (zInstallXMLExportWindows). Without an installed function the exporters have
// nobody to ask: a chooser counts as cancelled, a message goes to the log, no progress shows.
#pragma once

#include <memory>
#include <string>

#include "editor/formats/exporttarget.h"

class zcProgress;

struct zsXMLExportDialogs
{
    /// The save chooser of one formatted section (title and default name given, ".xml", text and
    /// all-files filters); false when cancelled.
    bool (*pChooseSectionFile)(const std::wstring& title, const std::wstring& defaultName, std::wstring& path) = nullptr;
    /// The save chooser of the one-file raw export ("*.xml"); false when cancelled.
    bool (*pChooseOneFile)(std::wstring& path) = nullptr;
    /// The folder of a raw export to a folder; false when cancelled.
    bool (*pChooseFolder)(std::wstring& folder) = nullptr;
    /// A message box: caption, text (information icon, OK).
    void (*pInform)(const std::wstring& caption, const std::wstring& text) = nullptr;
    /// A new progress display (Init shows it).
    zcProgress* (*pNewProgress)() = nullptr;
};

void zSetXMLExportDialogs(const zsXMLExportDialogs& dialogs);
const zsXMLExportDialogs& zGetXMLExportDialogs();

/// Shows the message (or logs it without a message function).
void zXMLExportInform(const std::wstring& caption, const std::wstring& text);
/// A new progress display, or null.
std::unique_ptr<zcProgress> zXMLExportProgress();
