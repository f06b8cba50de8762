/*
 * Measures headings and cell texts in the list's own font, sets the column widths from them, and
 * adds the widths up into a minimum for the sizer.
 */
#include "Shared/controls/listwidth_ui.h"

#include <wx/listctrl.h>
#include <wx/settings.h>

#include <algorithm>

namespace {
// What a cell takes beside its text: the list's margins on both sides.
constexpr int kCellRoom = 12;
} // namespace

int zFitListColumns(wxListCtrl* list, zeLastColumn last)
{
    if (!list || !list->InReportView())
        return 0;
    int sum = 0;
    for (int c = 0; c < list->GetColumnCount(); ++c) {
        int heading = 0;
        // Without a header row the heading counts as 0 wide.
        if (!list->HasFlag(wxLC_NO_HEADER)) {
            wxListItem head;
            head.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(c, head);
            heading = list->GetTextExtent(head.GetText()).x;
        }
        int widest = heading;
        for (long row = 0; row < list->GetItemCount(); ++row)
            widest = std::max(widest, list->GetTextExtent(list->GetItemText(row, c)).x);
        const int width = widest + kCellRoom;
        list->SetColumnWidth(c, width);
        // With a heading of 40 and a longest text of 200 the last column becomes 212 wide, but
        // Heading adds just 52 to the sum.
        const bool isLast = c == list->GetColumnCount() - 1;
        sum += isLast && last == zeLastColumn::Heading ? heading + kCellRoom : width;
    }
    sum += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list) + 4;
    // The minimum can grow but not shrink: a larger earlier width stays, though the smaller sum is
    // returned. The height is kept.
    list->SetMinSize(wxSize(std::max(sum, list->GetMinSize().x), list->GetMinSize().y));
    return sum;
}
