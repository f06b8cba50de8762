#pragma once
// Finding the editor's windows from a window check.
#include <wx/toplevel.h>

#include "quendle/text/guid.h"
#include "tests/gui/common/input_ui.h"

class CLemmaTree;
class CSection;
class wxFrame;
class zcNode;

namespace zdgui
{
/// The section window at position `i` of the frame's windows; null when there is none or it is
/// another kind of window.
CSection* Section(unsigned i);

/// The section window showing the document's section `section`; null when none does.
CSection* SectionShowing(int section);

/// A real right click on row `row` of the section window's entry list (scrolled into view).
void RightClickRow(CSection* s, long row);

/// A real right click on the tree item of `node` (scrolled into view); returns once the button is
/// released, before the menu it opens is handled.
void RightClickNode(CLemmaTree* tree, zcNode* node);

/// The menu id of the registered data source `guid` in the per-source block that starts at
/// `blockFirst` (ID_IO_OPEN_FIRST, ID_IO_IMPORT_FIRST, ...); -1 when no such source is registered.
int SourceCommand(int blockFirst, const zGUID& guid);

/// The first top-level window of type T that is shown modally; null while there is none.
template <typename T>
T* ModalOfType()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<T*>(w); d && d->IsModal())
            return d;
    return nullptr;
}
} // namespace zdgui
