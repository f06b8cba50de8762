#include "tests/gui/common/windows_ui.h"

#include "editor/section/section_ui.h"
#include "editor/shell/zdwindow_ui.h"

namespace zdgui
{
CSection* Section(unsigned i)
{
    return dynamic_cast<CSection*>(zGetWindow(i));
}

CSection* SectionShowing(int section)
{
    for (unsigned i = 0; i < zGetNumWindows(); ++i)
        if (auto* s = Section(i); s && s->GetSectionIndex() == section)
            return s;
    return nullptr;
}
} // namespace zdgui
