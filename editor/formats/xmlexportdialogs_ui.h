// The windows the XML exporters ask through (see xmlexportdialogs.h).
#pragma once

/// Installs the file and folder choosers, message boxes and progress dialogs of the XML
/// exporters. Without user interaction the choosers answer Cancel and no progress shows.
void zInstallXMLExportWindows();
