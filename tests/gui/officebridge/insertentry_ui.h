#pragma once
// The entry the office-insert checks choose "Insert into … (if open)" on.
#include <wx/menu.h>

#include <string>

#include "Shared/textcommands/textcommands.h"
#include "editor/section/section_ui.h"
#include "editor/shell/framewindow_ui.h"
#include "quendle/model/dictionary.h"
#include "quendle/text/escape.h"
#include "tests/gui/common/check.h"
#include "tests/gui/common/pump_ui.h"

namespace zdgui
{
/// Finds the first entry of `win`'s section with a headword longer than two characters, selects
/// it in `win` with the main window `frame` raised, and gives the title of its text-command
/// submenu; false, with a failed check, when the section has none.
inline bool SelectInsertEntry(CFrameWindow* frame, CSection* win, zcEntry*& entry, wxString& title)
{
    auto* section = static_cast<zcLanguage*>(win->GetSectionNode());
    entry = nullptr;
    for (int i = 0; section && i < section->GetNumEntries() && !entry; ++i)
        if (zcEntry* e = section->GetEntry(i); e && e->GetLemmaSignL().size() > 2)
            entry = e;
    if (!Check(entry != nullptr, "the first section has an entry with a headword"))
        return false;
    frame->Raise();
    win->SetSelectedEntry(entry, true);
    Settle(10);
    title = wxMenuItem::GetLabelText(
        zEscapeMenuAmpersands(zTextCommandMenuTitle(entry->GetLemmaSignL(), zGetInheritedXMLLang(entry))));
    return true;
}
}  // namespace zdgui
