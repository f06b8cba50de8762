/*
 * Builds the two context menus as local objects on each call, fills them from the arguments and
 * shows them. No choice is handled here: an item carries only an id, so the ids and the command
 * numbers passed to Line are the whole contract with the receiving window.
 */
#include "corpus/views/resultsmenu_ui.h"

#include <wx/menu.h>
#include <wx/window.h>

#include "Shared/menus/menuhelper_ui.h"
#include "Shared/textcommands/textcommands.h"
#include "Shared/textcommands/textcommands_ui.h"

namespace {

// A menu label showing outside text: its mnemonics and accelerators taken out, "&" doubled.
wxString Shown(const std::wstring& text)
{
    // Stripping comes before doubling; the other way round the strip would undo the doubled "&".
    // Text holding "&&" is stripped to "&" and doubled again, so the menu draws one "&".
    wxString shown = wxStripMenuCodes(text, wxStrip_All);
    shown.Replace("&", "&&");
    return shown;
}

// The id is the base plus the command number, so command 13 becomes 6463.
void Line(wxMenu& menu, unsigned command, const wxString& label)
{
    menu.Append(zID_RESULTS_LINE_FIRST + int(command), label);
}

}  // namespace

void zPopupResultsLineMenu(wxWindow* window, const std::vector<std::wstring>& terms, const std::wstring& language,
                           zcMenuHelper* helper)
{
    wxMenu menu;
    // The numbers identify commands, not positions: 1 stands after 4 here. Items may be moved, but
    // a changed number triggers another command.
    Line(menu, 0, "Copy line");
    Line(menu, 2, "Copy Sentence");
    Line(menu, 3, "Copy Example Sentence For Zedra");
    Line(menu, 4, "[Linked-Mode] Auto-Add Example Sentence in Zedra/zdTerm [beta]");
    Line(menu, 1, "Copy With Tabs (For Excel)\tCtrl+C");
    menu.AppendSeparator();
    Line(menu, 5, "Copy Matching Word(s)");
    menu.Append(zID_RESULTS_SELECT_ALL, "Select All");
    menu.AppendSeparator();
    Line(menu, 6, "Web Search [Google]");
    Line(menu, 7, "Web Search [Google Images]");
    Line(menu, 8, "Web Search [Bing]");
    Line(menu, 9, "Web Search [Bing Images]");
    // Each term gets its own node list, so no submenu repeats the commands of the term before.
    for (const std::wstring& term : terms) {
        std::vector<zsCommandNode> nodes;
        zGenerateTextCommands(nodes, term, language);
        zCreateTextCommandSubmenu(&menu, term, language, nodes, helper);
    }
    menu.AppendSeparator();
    menu.Append(zID_RESULTS_SORTING, "Sorting");
    menu.AppendSeparator();
    Line(menu, 10, "Open");
    Line(menu, 11, "Open location");
    Line(menu, 12, "Copy path");
    Line(menu, 13, "Copy location path");
    // PopupMenu returns only once the menu has closed, which is why a menu on the stack is enough.
    window->PopupMenu(&menu);
}

void zPopupCollocatesMenu(wxWindow* window, const std::wstring& collocate, const std::wstring& pairPreview,
                          bool multiWord)
{
    wxMenu menu;
    if (!collocate.empty()) {
        // The "&" of the prefix stays outside Shown, so it still marks the mnemonic while one in
        // the collocate is drawn as a character.
        menu.AppendCheckItem(zID_COLLOCATE_SEARCH, "&Search: " + Shown(collocate), "Search for this collocate");
        menu.AppendCheckItem(zID_COLLOCATE_PAIR_SEARCH, "Search &collocate: " + Shown(pairPreview),
                             "Search for the actual collocate 'pair'");
        menu.AppendSeparator();
    }
    menu.AppendCheckItem(zID_COLLOCATES_MULTIWORD, "Toggle multi-word collocates", "Toggle multi-word collocates");
    menu.Check(zID_COLLOCATES_MULTIWORD, multiWord);
    menu.AppendSeparator();
    menu.Append(wxID_CANCEL, "Cancel");
    window->PopupMenu(&menu);
}
