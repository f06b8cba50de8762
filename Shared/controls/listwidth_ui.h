#pragma once
// Report lists wide enough for what they show.
class wxListCtrl;

/// Widens each column of the report list `list` to its widest text (its heading and every row
/// as filled now), never narrowing one, and makes the list's minimum width the sum of its columns
/// and a vertical scroll bar, so a sizer never gives it less. Returns that width.
int zFitListColumns(wxListCtrl* list);
