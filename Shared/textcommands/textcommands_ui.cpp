#include "Shared/textcommands/textcommands_ui.h"

#include <memory>

#include <wx/window.h>

#include "Shared/htmlview/program.h"
#include "Shared/menus/menus_ui.h"
#include "Shared/textcommands/textcommands.h"
#include "quendle/base/assert.h"
#include "quendle/text/escape.h"

void DoGeneralTextCommandMenuHelper(wxWindow* window, const std::wstring& term, const std::wstring& code)
{
    if (zGetHtmlProgram() == zHTMLPROGRAM_READER || term.empty())
        return;
    if (ZSOFTASSERT(window != nullptr, "pEventHandlingParent!=NULL"))
        return;
    std::vector<zsCommandNode> nodes;
    zGenerateTextCommands(nodes, term, code);
    nodes.emplace_back();
    nodes.emplace_back(nullptr, "nil", L"Cancel");
    zcMenuHelper helper;
    window->PushEventHandler(&helper);
    {
        std::unique_ptr<wxMenu> menu(zCreateTextCommandSubmenu(nullptr, term, code, nodes, &helper));
        if (menu)
            window->PopupMenu(menu.get());
    }
    window->RemoveEventHandler(&helper);
}

wxMenu* zCreateTextCommandSubmenu(wxMenu* parent, const std::wstring& term, const std::wstring& code,
                                  const std::vector<zsCommandNode>& nodes, zcMenuHelper* helper)
{
    if (nodes.empty())
        return nullptr;
    // The toolkit draws a menu's title as its first item, reading "&" as a mnemonic mark as the
    // parent's item label does: both take the escaped text. Under a parent the rows are made when
    // the submenu opens.
    const std::wstring title = zEscapeMenuAmpersands(zTextCommandMenuTitle(term, code));
    return parent ? zCreateCommandSubmenuWhenOpened(parent, title, nodes, helper)
                  : zCreateCommandSubmenu(nullptr, title, nodes, helper);
}
