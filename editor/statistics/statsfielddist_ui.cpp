/*
 * Runs the field distribution command from start to end: get the entries loaded, build the page,
 * show it, offer to save it. One UTF-8 string carries the result through these steps, and an empty
 * one ends the run before the popup. The saved file gets the same string that the popup was made
 * from.
 */
#include "editor/statistics/statsfielddist_ui.h"

#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>

#include "Shared/editing/editgate.h"
#include "Shared/localisation/translate.h"
#include "Shared/messages/messagebox.h"
#include "Shared/messages/popup_ui.h"
#include "Shared/stresstest/stresstests.h"
#include "editor/shell/frameinterface.h"
#include "editor/statistics/statsfielddist.h"
#include "platform/filedialogs_ui.h"
#include "platform/progressdialog_ui.h"
#include "quendle/base/log.h"
#include "quendle/model/document.h"
#include "quendle/text/utf.h"

namespace
{
constexpr int kProgressFlags = zPROGRESS_CAN_ABORT | zPROGRESS_APP_MODAL | zPROGRESS_AUTO_HIDE |
                               zPROGRESS_ELAPSED_TIME | zPROGRESS_SMOOTH | zPROGRESS_REMAINING_TIME;
}  // namespace

void zStatsShowFieldDistribution(wxWindow* parent, zcDocument* doc)
{
    // The page builder loads no entries itself, so without this request the strips would cover
    // just those already in memory.
    if (!doc || zRequestLoadAll(nullptr, true, nullptr, nullptr) != 1)
        return;
    std::string page;
    {
        // The dialog appears only when the report takes longer than a second.
        zcProgressDialog dialog(parent, zTranslate("GENERIC_PLEASEWAIT"), L"-", kProgressFlags);
        zcProgressAfter after(&dialog, std::chrono::milliseconds(1000));
        after.Init(zTranslate("GENERIC_PLEASEWAIT"), L"-", 100, kProgressFlags);
        wxBusyCursor busy;
        // Without user interaction the builder gets no progress object, so nothing can cancel it
        // through the dialog.
        page = zStatsFieldDistributionPage(doc, zNoUserInteraction() ? nullptr : &after);
        dialog.Done();
    }
    if (page.empty()) {
        moLog("STATS_FIELD_DISTRIBUTION: cancelled");
        return;
    }
    const bool stress = zStressTestsRunning();
    // A 1920 by 1080 screen gives 1000 by 880, a 1024 by 768 one gives 924 by 568.
    const int width = stress ? 100 : std::min(1000, wxSystemSettings::GetMetric(wxSYS_SCREEN_X) - 100);
    const int height = stress ? 100 : wxSystemSettings::GetMetric(wxSYS_SCREEN_Y) - 200;
    zShowPopupHTML(nullptr, "Stats: Field distribution", zFromUTF8(page), -1, -1, width, height);
    if (stress || zNoUserInteraction())
        return;
    const std::wstring path = zDlgFileSave(L"*.html", L"", L"StatsFieldDistribution.html", L"Save field distribution", parent);
    if (path.empty())
        return;
    std::wstring error;
    if (!zStatsSaveFieldDistribution(path, page, error))
        zMessageBox(error, wxString(), wxOK | wxICON_ERROR, parent);
}
