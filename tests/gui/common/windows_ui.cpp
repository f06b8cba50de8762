/*
 * Finds section windows through the editor's window list, right-clicks rows and tree items with
 * the simulated pointer, and maps a data source to its menu id. Both clicks scroll first and let
 * events run before reading coordinates, as the old rectangle would be wrong after a scroll.
 */
#include "tests/gui/common/windows_ui.h"

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <algorithm>
#include "editor/entry/lemmatree_ui.h"
#include "editor/section/entrylist_ui.h"
#include "editor/section/section_ui.h"
#include "editor/shell/zdwindow_ui.h"
#include "quendle/io/ioregistry.h"
#include "tests/gui/common/pump_ui.h"

namespace zdgui
{
CSection* Section(unsigned i)
{
    return dynamic_cast<CSection*>(zGetWindow(i));
}

CSection* SectionShowing(int section)
{
    // When several windows show the section, the one at the lowest position is returned.
    for (unsigned i = 0; i < zGetNumWindows(); ++i)
        if (auto* s = Section(i); s && s->GetSectionIndex() == section)
            return s;
    return nullptr;
}

void RightClickRow(CSection* s, long row)
{
    wxListCtrl* list = s->GetEntryList();
    list->EnsureVisible(row);
    Settle();
    wxRect r;
    list->GetItemRect(row, r);
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2)));
    Settle(3);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    Settle(20);
}
void RightClickNode(CLemmaTree* tree, zcNode* node)
{
    const wxTreeItemId item = tree->FindItemForNode(node);
    // A node without a tree item gets no click, and the caller is not told.
    if (!item.IsOk())
        return;
    tree->EnsureVisible(item);
    Settle(3);
    wxRect r;
    if (!tree->GetBoundingRect(item, r, true))
        return;
    const wxPoint at = tree->ClientToScreen(wxPoint(r.x + std::min(r.width / 2, 20), r.y + r.height / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    Settle(3);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
}

int SourceCommand(int blockFirst, const zGUID& guid)
{
    // Relies on menu ids following registry order: with a block starting at 6000, the source at
    // index 2 has id 6002.
    for (unsigned i = 0; i < g_pIORegistry->GetNumIO(); ++i)
        if (g_pIORegistry->GetIOType((int)i) == guid)
            return blockFirst + (int)i;
    return -1;
}

} // namespace zdgui
