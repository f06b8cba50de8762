#include "tests/gui/common/menuwatch_ui.h"

#include <memory>

#include <wx/app.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "Shared/menus/menus_ui.h"
#include "tests/gui/common/pump_ui.h"
#include "tests/gui/common/waits_ui.h"

namespace zdgui
{
namespace
{
CMenuWatch* g_pWatch = nullptr;

/// Presses Escape after a while unless the menu opened.
class CEscapeFallback : public wxTimer
{
public:
    CEscapeFallback() { StartOnce(5000); }
    void Notify() override
    {
        if (g_pWatch && !g_pWatch->m_bOpened)
            wxUIActionSimulator().Char(WXK_ESCAPE);
    }
};
}  // namespace

CMenuChooser::CMenuChooser(wxWindow* window, const wxString& submenu, const wxString& label, bool byKeys)
    : m_pWindow(window), m_sSubmenu(submenu), m_sLabel(label), m_bByKeys(byKeys)
{
    window->Bind(wxEVT_MENU_OPEN, &CMenuChooser::OnOpen, this);
}

CMenuChooser::~CMenuChooser()
{
    m_pWindow->Unbind(wxEVT_MENU_OPEN, &CMenuChooser::OnOpen, this);
}

void CMenuChooser::OnOpen(wxMenuEvent& event)
{
    event.Skip();
    wxMenu* menu = event.GetMenu();
    if (!menu || m_bDone || menu->GetParent())
        return;
    m_bOpened = true;
    // The keys move over the items a user can reach: no separators, no disabled items.
    auto reachable = [](const wxMenuItem* item) { return !item->IsSeparator() && item->IsEnabled(); };
    std::vector<int> keys = {WXK_HOME};
    int row = 0;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (!reachable(item))
            continue;
        if (item->IsSubMenu() && item->GetItemLabelText().StartsWith(m_sSubmenu) && m_nChosen == wxID_NONE) {
            zFillMenuNow(item->GetSubMenu());  // a submenu made when it opens: its items as it will show them
            keys.insert(keys.end(), static_cast<size_t>(row), WXK_DOWN);
            keys.push_back(WXK_RIGHT);
            int sub = 0;
            for (wxMenuItem* s : item->GetSubMenu()->GetMenuItems()) {
                if (!reachable(s))
                    continue;
                if (s->GetItemLabelText() == m_sLabel) {
                    m_nChosen = s->GetId();
                    keys.insert(keys.end(), static_cast<size_t>(sub), WXK_DOWN);
                    keys.push_back(WXK_RETURN);
                    break;
                }
                ++sub;
            }
        }
        ++row;
    }
    m_bDone = true;
    if (m_bByKeys) {
        SendKeys(m_nChosen != wxID_NONE ? keys : std::vector<int>{WXK_ESCAPE});
        return;
    }
    // The choice arrives as the menu's own command after it closed.
    m_pWindow->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
    if (m_nChosen != wxID_NONE) {
        wxMenu* sub = nullptr;
        menu->FindItem(m_nChosen, &sub);
        if (sub) {
            wxCommandEvent command(wxEVT_MENU, m_nChosen);
            command.SetEventObject(sub);
            m_pWindow->GetEventHandler()->ProcessEvent(command);
        }
    }
}

void CMenuChooser::SendKeys(const std::vector<int>& keys)
{
    // One key per tick of a timer, from the menu's own loop; the timer goes when the keys are out.
    auto* timer = new wxTimer();
    auto next = std::make_shared<size_t>(0);
    timer->Bind(wxEVT_TIMER, [timer, keys, next](wxTimerEvent&) {
        if (*next >= keys.size()) {
            timer->Stop();
            wxTheApp->CallAfter([timer] { delete timer; });
            return;
        }
        wxUIActionSimulator().Char(keys[(*next)++]);
    });
    timer->Start(80);
}

CMenuWatch::CMenuWatch()
{
    wxEvtHandler::AddFilter(this);
    g_pWatch = this;
}

CMenuWatch::~CMenuWatch()
{
    wxEvtHandler::RemoveFilter(this);
    if (g_pWatch == this)
        g_pWatch = nullptr;
}

int CMenuWatch::FilterEvent(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_MENU_CLOSE && m_pMenu && static_cast<wxMenuEvent&>(event).GetMenu() == m_pMenu) {
        m_bClosed = true;
        m_pMenu = nullptr;
        return Event_Skip;
    }
    if (event.GetEventType() != wxEVT_MENU_OPEN || !m_fnAct || m_bOpened)
        return Event_Skip;
    wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
    if (!menu || menu->GetParent())
        return Event_Skip;
    m_bOpened = true;
    m_pMenu = menu;
    std::function<void(wxMenu*)> act = std::move(m_fnAct);
    m_fnAct = nullptr;
    wxTheApp->CallAfter([act, menu] {
        act(menu);
        if (g_pWatch)
            g_pWatch->m_bActed = true;
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    return Event_Skip;
}

bool WithMenu(const std::function<void()>& open, std::function<void(wxMenu*)> act)
{
    if (!g_pWatch)
        return false;
    g_pWatch->m_bOpened = g_pWatch->m_bActed = g_pWatch->m_bClosed = false;
    g_pWatch->m_fnAct = std::move(act);
    {
        CEscapeFallback fallback;
        open();
        SettleUntil([] { return g_pWatch->m_bOpened; }, 600);
        // An open menu is waited for until the action ran on it and it closed, then the toolkit
        // gets the rounds it needs to let go of the pointer (a right click sent sooner can be
        // lost); one that did not open gets the time its Escape needs.
        if (g_pWatch->m_bOpened)
            SettleUntil([] { return g_pWatch->m_bActed && g_pWatch->m_bClosed; }, 600);
        Settle(6);
    }
    g_pWatch->m_fnAct = nullptr;
    return g_pWatch->m_bOpened;
}
bool ChooseFromCellMenu(wxGrid* grid, int row, int col, const std::string& label, wxWindow* shownOver,
                        zsShownMenu* shown)
{
    grid->MakeCellVisible(row, col);
    Settle();
    int chosen = wxID_NONE;
    bool opened = false;
    zsShownMenu seen;
    auto onOpen = [&](wxMenuEvent& event) {
        event.Skip();
        wxMenu* menu = event.GetMenu();
        if (!menu || menu->GetParent() || opened)
            return;
        opened = true;
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator())
                continue;
            const std::string text = item->GetItemLabelText().ToStdString(wxConvUTF8);
            (item->IsSubMenu() ? seen.asSubmenus : seen.asLabels).push_back(text);
            if (chosen == wxID_NONE && !item->IsSubMenu() && !label.empty() && text.rfind(label, 0) == 0)
                chosen = item->GetId();
        }
        grid->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
    };
    shownOver->Bind(wxEVT_MENU_OPEN, onOpen);
    const wxRect rect = grid->CellToRect(row, col);
    const wxPoint at = grid->GetGridWindow()->ClientToScreen(
        grid->CalcScrolledPosition(rect.GetPosition()) + wxPoint(std::min(rect.width / 2, 30), rect.height / 2));
    wxUIActionSimulator sim;
    // A busy display can lose a click: the right click is given again (up to three times) while no
    // menu has opened, and only the last wait reports.
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        sim.MouseMove(at);
        Settle(3);
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        if (attempt < 2)
            SettleUntil([&] { return opened || MenuOpen(); }, 300);
    }
    WaitUntil([&] { return opened; }, "the context menu");
    WaitMenusClosed();
    shownOver->Unbind(wxEVT_MENU_OPEN, onOpen);
    if (shown)
        *shown = seen;
    if (chosen == wxID_NONE)
        return false;
    wxCommandEvent command(wxEVT_MENU, chosen);
    command.SetEventObject(shownOver);
    shownOver->ProcessWindowEvent(command);
    Settle(5);
    return true;
}
}  // namespace zdgui
