/*
 * Takes a parsed statistics link and runs one switch case for it, which usually builds a page and
 * then shows it in a popup or passes it to the host's view callback. Cases that count over the
 * whole document request a full load first and show nothing when it is refused. A true result
 * means the link was taken, even if nothing appeared; false is the sole sign that it is left to
 * another handler.
 */
#include "editor/statistics/statslinks_ui.h"

#include <wx/utils.h>

#include <chrono>

#include "Shared/editing/editgate.h"
#include "Shared/fonts/fontcheck.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/shell/commandids.h"
#include "editor/shell/frameaccess_ui.h"
#include "editor/shell/frameinterface.h"
#include "editor/statistics/statschildparent.h"
#include "editor/statistics/statsfielddist_ui.h"
#include "editor/statistics/statsreports.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/text/utf.h"

namespace
{

// The flags of the statistics progress dialogs: Cancel, modal, hidden at the end, elapsed,
// smooth, remaining time and skip.
constexpr int kProgressFlags = 239;

void Popup(const char* title, const std::string& page)
{
    const bool stress = zStressTestsRunning();
    zShowPopupHTML(nullptr, title, zFromUTF8(page), -1, -1, stress ? 80 : -1, stress ? 70 : -1);
}

// A characters or values page under its progress dialog; empty after Cancel.
template <class Build>
std::string WithProgress(wxWindow* parent, Build build)
{
    // The builder gets null here, so a callable passed in must cope without a progress object.
    if (zNoUserInteraction())
        return build(nullptr);
    zcProgressDialog dialog(parent, zTranslate("GENERIC_PLEASEWAIT"), L"-", kProgressFlags);
    // This object is given a pointer to the dialog and so is declared after it: locals are
    // destroyed in reverse order.
    zcProgressAfter after(&dialog, std::chrono::milliseconds(1000));
    after.Init(zTranslate("GENERIC_PLEASEWAIT"), L"-", 100, kProgressFlags);
    std::string page = build(&after);
    dialog.Done();
    return page;
}

}  // namespace

bool zStatsHandleLink(const zsStatsLinkHost& host, const zsStatsLink& link)
{
    // bFullLoad isn't read here. Each case decides for itself whether to request the load, so
    // changing the flag in the link table doesn't change these commands.
    zcDocument* doc = host.pDoc;
    switch (link.eCommand) {
    case zSTATSLINK_LUA:
        if (doc)
            Popup("Lua scripts", zStatsLuaPage(doc));
        return true;
    case zSTATSLINK_FONTS: {
        zcDebugInfo scope("STATS_DOC_FONTS page");
        if (doc && host.fnShowInView)
            host.fnShowInView(zStatsFontsPage(doc, host.look, moFontExists));
        return true;
    }
    case zSTATSLINK_MEMORY:
        // The load request stands last in the condition, so a missing document or view callback
        // doesn't cost a full load.
        if (doc && host.fnShowInView && zRequestLoadAll(nullptr, true, nullptr, nullptr) == 1) {
            wxBusyCursor busy;
            host.fnShowInView(zStatsMemoryPage(doc, host.look));
        }
        return true;
    case zSTATSLINK_FIELD_DISTRIBUTION:
        // No checks are needed here: the called function tests the document and requests the load
        // itself.
        zStatsShowFieldDistribution(host.pWindow, doc);
        return true;
    case zSTATSLINK_ENTITIES:
        if (doc && zRequestLoadAll(nullptr, true, nullptr, nullptr) == 1) {
            wxBusyCursor busy;
            Popup("Stats: Entities", zStatsEntitiesPage(doc));
        }
        return true;
    case zSTATSLINK_CHILDPARENT:
        if (doc && host.fnShowInView && zRequestLoadAll(nullptr, true, nullptr, nullptr) == 1) {
            wxBusyCursor busy;
            host.fnShowInView(zStatsChildParentPage(doc, host.look));
        }
        return true;
    case zSTATSLINK_RULER_TOOL:
        zPostMenuCommand(ID_DICT_RULER);
        return true;
    case zSTATSLINK_CHARACTERS:
    case zSTATSLINK_VALUES: {
        // Bad arguments are ruled out before the load request; their IDs were reset to 0 and must
        // not reach the page builders.
        if (!link.bValid || !doc || zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1)
            return true;
        const bool chars = link.eCommand == zSTATSLINK_CHARACTERS;
        const std::string page = WithProgress(host.pWindow, [&](zcProgress* progress) {
            return chars ? zStatsCharactersPage(doc, link.nID, link.nID2, progress)
                         : zStatsValuesPage(doc, link.nID, link.nID2, progress);
        });
        // An empty page may come from Cancel as well as from a build without results; both end in
        // this log entry.
        if (page.empty())
            moLog(L"%ls: nothing to show", link.sText.c_str());
        else
            Popup(chars ? "Characters" : "Values", page);
        return true;
    }
    default:
        return false;
    }
}
