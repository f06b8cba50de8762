#pragma once
// Acting on a menu while it is on screen: a popup menu runs its own loop, so a check cannot act on
// it after the call that opens it returns.
#include <wx/event.h>
#include <wx/eventfilter.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxGrid;
class wxMenu;
class wxMenuEvent;
class wxWindow;

namespace zdgui
{
/// While the next top-level menu is open: the action given to WithMenu runs on it (from the event
/// loop, the menu on screen), then Escape closes it. One watch at a time, made at the program's
/// start and gone before its end.
class CMenuWatch : public wxEventFilter
{
public:
    CMenuWatch();
    ~CMenuWatch() override;
    int FilterEvent(wxEvent& event) override;

    std::function<void(wxMenu*)> m_fnAct;
    bool m_bOpened = false;
    /// The action has run, and the menu it ran on has closed since.
    bool m_bActed = false;
    bool m_bClosed = false;

private:
    wxMenu* m_pMenu = nullptr;
};

/// A scenario's application (`App`, a CScenarioApp or a CCorpusScenarioApp) with a menu watch
/// from its start to its end.
template <class App>
class CWithMenuWatch : public App
{
public:
    bool OnInit() override
    {
        m_pWatch = std::make_unique<CMenuWatch>();
        return App::OnInit();
    }
    int OnExit() override
    {
        m_pWatch.reset();
        return App::OnExit();
    }

private:
    std::unique_ptr<CMenuWatch> m_pWatch;
};

/// While the next popup menu of `window` is open: finds the item `label` in the submenu whose
/// title starts with `submenu` and chooses it. By default its command is sent as a choice would
/// send it and the menu is then closed; `byKeys` chooses it with the keys a user presses (Home,
/// Down to the submenu, Right, Down to the item, Return), so that the menu is gone before the
/// command runs, as after a real choice: for commands that open dialogs.
struct CMenuChooser : wxEvtHandler
{
    CMenuChooser(wxWindow* window, const wxString& submenu, const wxString& label, bool byKeys = false);
    ~CMenuChooser() override;
    void OnOpen(wxMenuEvent& event);

    wxWindow* m_pWindow;
    wxString m_sSubmenu, m_sLabel;
    bool m_bByKeys;
    bool m_bOpened = false;
    bool m_bDone = false;
    int m_nChosen = wxID_NONE;

private:
    void SendKeys(const std::vector<int>& keys);
};

/// What a grid cell's context menu showed: its items' labels (separators left out) and the titles
/// of its submenus, in order.
struct zsShownMenu
{
    std::vector<std::string> asLabels, asSubmenus;
};

/// Opens the context menu of a grid cell with a real right click; while it is on screen notes
/// what it shows and the id of the first plain item whose label starts with `label`, closes it
/// with Escape and then sends that command to `shownOver` (the window the menu pops up over) as
/// choosing the item would. Whether the item was there.
bool ChooseFromCellMenu(wxGrid* grid, int row, int col, const std::string& label, wxWindow* shownOver,
                        zsShownMenu* shown = nullptr);

/// Opens a menu with `open` and runs `act` on it while it is on screen; false when none opened
/// (a menu that does not open is closed by a later Escape and does not hang the run).
bool WithMenu(const std::function<void()>& open, std::function<void(wxMenu*)> act);
}  // namespace zdgui
