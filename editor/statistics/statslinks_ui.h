#pragma once
// The statistics link handler's pages that need no section window: the Lua scripts, entities,
// characters, values and field distribution popups, the fonts and child/parent pages and the
// ruler tool. GUI thread.
#include <functional>
#include <string>

#include "editor/statistics/statsbar.h"
#include "editor/statistics/statslinks.h"

class wxWindow;
class zcDocument;

/// What the handler works on: the window its progress dialogs belong to, the document, where a
/// page meant for the section window's view goes (null: such pages are dropped) and the look of
/// their command bar.
struct zsStatsLinkHost
{
    wxWindow* pWindow = nullptr;
    zcDocument* pDoc = nullptr;
    std::function<void(const std::string& page)> fnShowInView;
    zsStatsBarLook look;
};

/// Runs the commands above. Commands that count over the document ask for every entry first
/// and show nothing when the load is refused; a cancelled progress dialog shows nothing. True
/// when the link was one of these commands; false for the other statistics commands and any
/// other link.
bool zStatsHandleLink(const zsStatsLinkHost& host, const zsStatsLink& link);
