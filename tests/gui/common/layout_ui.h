#pragma once
// What a person cannot read in a window as it is shown: controls whose text is cut, controls
// reaching out of their parent, controls drawn over one another.
#include <string>
#include <vector>

class wxWindow;

namespace zdgui
{
/// The layout faults of every control shown inside `top`, one line each naming the control (its
/// class and label or value) and what is wrong:
/// - a button, label, tick box or radio box smaller than the toolkit's best size for its text
///   (the text is cut), a choice narrower than its selection needs;
/// - a text field narrower than the toolkit's size for its value;
/// - a report list whose columns, side by side, are wider than the list (only the last column's
///   texts may reach beyond, to its sideways scroll bar), or a column narrower than its texts;
/// - a check list or tree narrower than its widest shown item;
/// - a control reaching out of its parent's client area, or overlapping a shown sibling control;
/// - a scrolled window showing less than its sizer needs; a top-level window not wholly on the screen.
/// Panels, static boxes and notebooks are walked into, not judged as controls themselves.
std::vector<std::string> LayoutFaults(wxWindow* top);

/// Prints each fault as a "LAYOUT:" line and returns whether there was none.
bool ReportLayout(wxWindow* top, const std::string& what);
} // namespace zdgui
