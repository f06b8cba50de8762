// The frame's preview formatting commands: each names a styling command that the selected section
// window applies to the selection of its editable preview.
#include "editor/shell/framewindow_ui.h"
#include "editor/shell/sectionwindow_ui.h"
#include "editor/shell/toolbarlayout.h"
#include "Shared/usagelog/usagelog.h"

void CFrameWindow::OnPreviewStyling(wxCommandEvent& event)
{
    static const struct { int id; const char* command; } kCommands[] = {
        {ID_PREVIEW_BOLD, "bold"},           {ID_PREVIEW_ITALIC, "italic"},
        {ID_PREVIEW_UNDERLINE, "underline"}, {ID_PREVIEW_STRIKETHROUGH, "strikeThrough"},
        {ID_PREVIEW_SUPERSCRIPT, "superscript"}, {ID_PREVIEW_SUBSCRIPT, "subscript"}};
    CSectionWindow* section = GetSelectedSectionWindow();
    if (!section)
        return;
    for (const auto& c : kCommands)
        if (c.id == event.GetId()) {
            zLogUsage((std::string("ui,CFrameWindow::OnPreviewStyling,") + c.command).c_str());
            section->DoPreviewStyling(c.command);
            return;
        }
}
