/*
 * Finds controls of a laid-out window that are cut off, stick out of their parent or overlap, and
 * describes each fault in a line of text. LayoutFaults tests a top-level window against the
 * screen, then Walk goes down the shown children: containers are entered, and other windows go to
 * ControlFaults, which picks a test by control type and hands lists and trees on. The helpers
 * append to one vector, so a single pass gathers the faults of the whole tree. Sizes are taken as
 * they stand, so layout must be finished before the call.
 */
#include "tests/gui/common/layout_ui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/display.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/toplevel.h>

#include <cstdio>

namespace zdgui
{
namespace {

// Room a report list gives a cell beside its text (the generic list's margins).
constexpr int kCellMargin = 8;

// Identifies a window in a fault line. A text field or choice shows its current value in place of
// its label, cut to 40 characters; the position is relative to the parent, or to the screen for a
// top-level window.
std::string Describe(wxWindow* w)
{
    wxString text = w->GetLabel();
    if (auto* t = wxDynamicCast(w, wxTextCtrl))
        text = t->GetValue();
    else if (auto* c = wxDynamicCast(w, wxChoice))
        text = c->GetStringSelection();
    const wxRect r = w->GetRect();
    return wxString::Format("%s \"%s\" (id %d) at %d,%d %dx%d", w->GetClassInfo()->GetClassName(), text.Left(40),
                            w->GetId(), r.x, r.y, r.width, r.height)
        .utf8_string();
}

// Decides whether Walk enters a window or measures it as one control. A class not listed here is a
// leaf, and its children are not looked at.
bool IsContainer(wxWindow* w)
{
    return wxDynamicCast(w, wxPanel) || wxDynamicCast(w, wxStaticBox) || wxDynamicCast(w, wxNotebook) ||
           wxDynamicCast(w, wxScrolledWindow) || wxDynamicCast(w, wxTopLevelWindow);
}

// A window without area counts as hidden, so an empty placeholder causes no faults.
bool Shown(wxWindow* w)
{
    return w->IsShown() && w->GetSize().x > 0 && w->GetSize().y > 0;
}

void ListFaults(wxListCtrl* list, std::vector<std::string>& faults)
{
    if (!list->InReportView())
        return;
    // Every column as wide as its texts; all but the last inside the list, and the last at least
    // showing its heading (its longer texts may be reached with the sideways scroll bar).
    int before = 0, lastHeading = 0;
    const int count = list->GetColumnCount();
    for (int c = 0; c < count; ++c) {
        const int width = list->GetColumnWidth(c);
        int widest = 0, heading = 0;
        wxString widestText;
        if (!list->HasFlag(wxLC_NO_HEADER)) {
            wxListItem head;
            head.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(c, head);
            widest = heading = list->GetTextExtent(head.GetText()).x;
            widestText = head.GetText();
        }
        for (long row = 0; row < list->GetItemCount(); ++row) {
            const wxString text = list->GetItemText(row, c);
            const int x = list->GetTextExtent(text).x;
            if (x > widest) {
                widest = x;
                widestText = text;
            }
        }
        // A text 95 wide needs 95 + 8 = 103, so a column of 100 is a fault.
        if (widest + kCellMargin > width)
            faults.push_back(Describe(list) + wxString::Format(": column %d is %d wide, \"%s\" needs %d", c, width,
                                                               widestText.Left(40), widest + kCellMargin)
                                                  .utf8_string());
        // Gathers the sums for the test after the loop: with columns of 120, 80 and 200 and a last
        // heading 50 wide, before is 200 and lastHeading 58, so the list must show at least 258.
        if (c < count - 1)
            before += width;
        else
            lastHeading = heading + kCellMargin;
    }
    const int room = list->GetClientSize().x;
    if (before + lastHeading > room)
        faults.push_back(Describe(list) + wxString::Format(": its columns but the last take %d and the last's heading "
                                                           "%d, the list shows %d",
                                                           before, lastHeading, room)
                                              .utf8_string());
}

// A check list's items beside their tick boxes, a tree's shown rows at their indentation.
void ItemFaults(wxWindow* view, std::vector<std::string>& faults)
{
    const int room = view->GetClientSize().x;
    int need = 0;
    wxString widestText;
    if (auto* list = wxDynamicCast(view, wxCheckListBox)) {
        const int box = list->GetCharHeight() + kCellMargin;  // the tick box drawn before the text
        for (unsigned i = 0; i < list->GetCount(); ++i)
            if (const int x = box + list->GetTextExtent(list->GetString(i)).x + kCellMargin; x > need) {
                // Keeps the widest item: with a character height of 17 the box takes 25, so a text
                // 100 wide needs 25 + 100 + 8 = 133.
                need = x;
                widestText = list->GetString(i);
            }
    } else if (auto* tree = wxDynamicCast(view, wxTreeCtrl)) {
        for (wxTreeItemId item = tree->GetFirstVisibleItem(); item.IsOk(); item = tree->GetNextVisible(item)) {
            wxRect r;
            // The true asks for the rectangle of the text, not of the full row. GetRight is the
            // last pixel inside it, so a text ending at pixel 199 needs a width of 200.
            if (tree->GetBoundingRect(item, r, true) && r.GetRight() + 1 > need) {
                need = r.GetRight() + 1;
                widestText = tree->GetItemText(item);
            }
        }
    }
    if (need > room)
        faults.push_back(Describe(view) + wxString::Format(": shows %d wide, \"%s\" needs %d", room,
                                                           widestText.Left(40), need)
                                              .utf8_string());
}

void ControlFaults(wxWindow* w, std::vector<std::string>& faults)
{
    const wxSize has = w->GetSize();
    // A combo box is kept out of this branch, since the toolkit can derive it from wxChoice.
    if (auto* c = wxDynamicCast(w, wxChoice); c && !wxDynamicCast(w, wxComboBox)) {
        // A closed choice shows its selection; its open list shows every item whole.
        const wxSize need = c->GetSizeFromText(c->GetStringSelection());
        if (has.x < need.x || has.y < c->GetBestSize().y)
            faults.push_back(Describe(w) + wxString::Format(": its selection needs %dx%d", need.x, need.y).utf8_string());
    } else if (wxDynamicCast(w, wxButton) || wxDynamicCast(w, wxStaticText) || wxDynamicCast(w, wxCheckBox) ||
               wxDynamicCast(w, wxRadioButton) || wxDynamicCast(w, wxRadioBox)) {
        const wxSize need = w->GetBestSize();
        if (has.x < need.x || has.y < need.y)
            faults.push_back(Describe(w) + wxString::Format(": needs %dx%d", need.x, need.y).utf8_string());
    } else if (auto* t = wxDynamicCast(w, wxTextCtrl); t && !t->IsMultiLine() && !t->GetValue().empty()) {
        const wxSize need = t->GetSizeFromText(t->GetValue());
        if (has.x < need.x)
            faults.push_back(Describe(w) + wxString::Format(": its text needs %d wide", need.x).utf8_string());
    } else if (auto* l = wxDynamicCast(w, wxListCtrl)) {
        ListFaults(l, faults);
    } else if (wxDynamicCast(w, wxCheckListBox) || wxDynamicCast(w, wxTreeCtrl)) {
        ItemFaults(w, faults);
    }
}

void Walk(wxWindow* parent, std::vector<std::string>& faults)
{
    const wxSize room = parent->GetClientSize();
    // Children of a scrolled window may lie beyond its visible area, so they are not tested for
    // reaching out; the comparison with its sizer stands in for that.
    const bool scrolls = wxDynamicCast(parent, wxScrolledWindow) != nullptr;
    // A scrolled window given less than its sizer needs hides part of it until scrolled.
    if (scrolls && parent->GetSizer()) {
        const wxSize need = parent->GetSizer()->GetMinSize();
        if (need.x > room.x || need.y > room.y)
            faults.push_back(Describe(parent) + wxString::Format(": shows %dx%d of the %dx%d it holds", room.x,
                                                                 room.y, need.x, need.y)
                                                    .utf8_string());
    }
    std::vector<wxWindow*> shown;
    for (wxWindow* w : parent->GetChildren()) {
        // A dialog is a child of its owner but has its own place on the screen, so it needs its
        // own LayoutFaults call.
        if (w->IsTopLevel() || !Shown(w))
            continue;
        shown.push_back(w);
        // GetRight and GetBottom name the last pixel inside: a child at x 10 and 90 wide ends at
        // 99 and fits a parent 100 wide, while one 91 wide ends at 100 and is a fault.
        const wxRect r = w->GetRect();
        if (!scrolls && !wxDynamicCast(parent, wxNotebook) &&
            (r.x < 0 || r.y < 0 || r.GetRight() >= room.x || r.GetBottom() >= room.y))
            faults.push_back(Describe(w) + wxString::Format(": reaches out of its parent's %dx%d (%s)", room.x,
                                                            room.y, parent->GetClassInfo()->GetClassName())
                                               .utf8_string());
        if (IsContainer(w))
            Walk(w, faults);
        else
            ControlFaults(w, faults);
    }
    // The pages of a notebook share one area, so comparing them would report overlaps that are
    // normal.
    if (wxDynamicCast(parent, wxNotebook))
        return;
    // Compares each pair of siblings once. Controls framed by a static box must be its children:
    // as siblings they would be reported as overlapping it.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->GetRect().Intersects(shown[j]->GetRect()))
                faults.push_back(Describe(shown[i]) + " overlaps " + Describe(shown[j]));
}

} // namespace

std::vector<std::string> LayoutFaults(wxWindow* top)
{
    std::vector<std::string> faults;
    // A null or hidden window gives no faults, so an empty result does not prove that anything was
    // measured.
    if (!top || !Shown(top))
        return faults;
    if (top->IsTopLevel()) {
        const wxRect screen = wxDisplay(top).GetClientArea();
        if (!screen.Contains(top->GetScreenRect()))
            faults.push_back(Describe(top) + wxString::Format(": not inside the screen's %d,%d %dx%d", screen.x,
                                                              screen.y, screen.width, screen.height)
                                                 .utf8_string());
    }
    Walk(top, faults);
    return faults;
}

// Prints the faults but counts nothing: the caller must pass the result to Check for them to
// affect the exit status.
bool ReportLayout(wxWindow* top, const std::string& what)
{
    const std::vector<std::string> faults = LayoutFaults(top);
    for (const std::string& f : faults)
        std::fprintf(stderr, "LAYOUT: %s: %s\n", what.c_str(), f.c_str());
    return faults.empty();
}
} // namespace zdgui
