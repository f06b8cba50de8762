#pragma once
// Report lists wide enough for what they show.
class wxListCtrl;

/// How much of the last column a list's minimum width holds.
enum class zeLastColumn
{
    Whole,   ///< all of it: the list never scrolls sideways
    Heading  ///< its heading: its longest texts may need the list's sideways scroll bar
};

/// Sizes each column of the report list `list` to its widest text (its heading and every row as
/// filled now) and makes the list's minimum width the sum of its columns (of the last as `last`
/// says) and a vertical scroll bar, so a sizer never gives it less. Returns that width.
int zFitListColumns(wxListCtrl* list, zeLastColumn last = zeLastColumn::Whole);
