/*
 * Small wxWidgets helpers that set reading direction, scroll a list and work out window sizes.
 * They keep no state, and the width helper starts from the height helper's result. The ones that
 * take a window or a list do nothing when it is null.
 */
#include "Shared/text/windowtext_ui.h"

#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/window.h>
#include <wx/wupdlock.h>

#include <algorithm>

void zSetLayoutRTL(wxWindow* window, bool rtl)
{
    if (window)
        window->SetLayoutDirection(rtl ? wxLayout_RightToLeft : wxLayout_LeftToRight);
}

void zSetWindowRTLReading(wxWindow* window, bool rtl)
{
    if (!window)
        return;
    const wxLayoutDirection wanted = rtl ? wxLayout_RightToLeft : wxLayout_LeftToRight;
    if (window->GetLayoutDirection() == wanted)
        return;
    window->SetLayoutDirection(wanted);
    window->Refresh(false);
}

void zEnsureListItemVisible(wxListCtrl* list, long index)
{
    if (!list || index < 0 || index >= list->GetItemCount())
        return;
    const long top = list->GetTopItem();
    if (index >= top && index < top + list->GetCountPerPage())
        return;
    wxWindowUpdateLocker freeze(list);
    // Going to the last item first makes the next calls scroll upwards, which leaves the item at
    // index - 2 at the top edge with index below it.
    list->EnsureVisible(list->GetItemCount() - 1);
    if (index >= 2)
        list->EnsureVisible(index - 2);
    else if (index == 1)
        list->EnsureVisible(0);
    list->EnsureVisible(index);
}

int zDefaultWindowHeight(double fraction, int minimum)
{
    const int height = static_cast<int>(wxSystemSettings::GetMetric(wxSYS_SCREEN_Y) * fraction);
    return std::max(height, minimum);
}

int zDefaultWindowWidth(double fraction, int minimum, double aspect)
{
    const int width = static_cast<int>(zDefaultWindowHeight(fraction, minimum) * aspect);
    const int limit = static_cast<int>(wxSystemSettings::GetMetric(wxSYS_SCREEN_X) * 0.95);
    // The screen limit is applied last, so on a narrow screen it wins over both the minimum and
    // the aspect.
    return std::min(width, limit);
}

void zFitToMinSize(wxWindow* window, const wxSize& minimum)
{
    if (!window)
        return;
    window->SetMinSize(minimum);
    window->Fit();
    const wxSize fitted = window->GetSize();
    window->SetSize(std::max(fitted.x, minimum.x), std::max(fitted.y, minimum.y));
}
