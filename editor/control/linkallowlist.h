#pragma once
// What the links of a generated page may call. Pages (previews, statistics reports, search
// results, multi-document results) carry command links; only the named-interface methods listed
// for the page's kind run from them, everything else is refused and logged by the caller. The link
// dispatcher passes zLinkCallFilter(kind) to CController::DoHexCommands.
#include <string>

#include "editor/control/hexcommands.h"

enum zeLinkPage
{
    LINKPAGE_PREVIEW,
    LINKPAGE_STATISTICS,
    LINKPAGE_SEARCHRESULTS,
    LINKPAGE_MULTIDOCRESULTS,
};

/// Whether a link on a page of that kind may call `method` of the interface registered as `iface`.
bool zIsLinkCallAllowed(zeLinkPage page, const std::wstring& iface, const std::string& method);

/// The filter for hex command lists of a page of that kind. Targets given as a handle are matched
/// by the name their interface is registered under.
zHexCommandFilter zLinkCallFilter(zeLinkPage page);
