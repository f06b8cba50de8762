#pragma once
// The main frame as the host of its start page: recent documents, the backups folder, opening
// documents and data sources, posting commands, named-interface calls and help pages.
#include "editor/preview/startpage_ui.h"

/// The host that acts on the program's main frame (zGetFrame); it does nothing without one.
IStartPageHost* zGetFrameStartPageHost();
