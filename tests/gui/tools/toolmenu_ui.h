#pragma once
// The built-in tools' rows of the editor's Tools menu, found and run as a user runs them.
#include <wx/frame.h>
#include <wx/menu.h>

#include <fstream>
#include <string>

#include "editor/shell/commandids.h"
#include "quendle/runtime/appcontext.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/input_ui.h"
#include "tests/gui/common/pump_ui.h"

namespace zdgui
{
/// The Tools-menu command of the built-in tool labelled `label` (without the "<n>. " the menu
/// numbers its rows with); -1 when the menu has none.
inline int ToolCommand(wxFrame* frame, const wxString& label)
{
    for (int id = ID_TOOLS_PLUGIN_FIRST; id <= ID_TOOLS_PLUGIN_LAST; ++id)
        if (wxMenuItem* item = frame->GetMenuBar()->FindItem(id)) {
            wxString text = item->GetItemLabelText();
            if (text.length() > 3 && text[1] == '.' && text[2] == ' ')
                text = text.Mid(3);
            if (text == label)
                return id;
        }
    return -1;
}

/// Runs the tool labelled `label` as a user would: interactive, its file dialog answered from
/// outside (common/filedialogs.sh) with the lines of `answer`, written to `<work>/answer`, when
/// given. A failed check when the menu has no such tool.
inline void RunToolAnswered(wxFrame* frame, const wxString& label, const std::string& work, const std::string& answer)
{
    const int id = ToolCommand(frame, label);
    if (!Check(id >= 0, "the Tools menu has \"" + std::string(label.utf8_str()) + "\""))
        return;
    if (!answer.empty())
        std::ofstream(work + "/answer") << answer << "\n";
    zApp()->SetNoUserInteraction(false);
    MenuBarCommand(frame, id);
    zApp()->SetNoUserInteraction(true);
    Settle();
}
}  // namespace zdgui
