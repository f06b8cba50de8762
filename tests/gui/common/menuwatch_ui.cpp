#include "tests/gui/common/menuwatch_ui.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "tests/gui/common/pump_ui.h"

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
    if (event.GetEventType() != wxEVT_MENU_OPEN || !m_fnAct || m_bOpened)
        return Event_Skip;
    wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
    if (!menu || menu->GetParent())
        return Event_Skip;
    m_bOpened = true;
    std::function<void(wxMenu*)> act = std::move(m_fnAct);
    m_fnAct = nullptr;
    wxTheApp->CallAfter([act, menu] {
        act(menu);
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    return Event_Skip;
}

bool WithMenu(const std::function<void()>& open, std::function<void(wxMenu*)> act)
{
    if (!g_pWatch)
        return false;
    g_pWatch->m_bOpened = false;
    g_pWatch->m_fnAct = std::move(act);
    {
        CEscapeFallback fallback;
        open();
        SettleUntil([] { return g_pWatch->m_bOpened; }, 600);
        Settle(6);
    }
    g_pWatch->m_fnAct = nullptr;
    return g_pWatch->m_bOpened;
}
}  // namespace zdgui
