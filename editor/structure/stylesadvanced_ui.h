#pragma once
// The styles page's advanced page: the selected style's Lua modifier script (stored as typed; it
// runs only for trusted documents, as every document script does), its HTML style text, and the
// buttons that step to the previous and next smart style (handled by the host page).
#include <wx/panel.h>

#include <map>
#include <string>

#include "Shared/controls/controlmap_ui.h"

class CStyles;
class CTextCtrl;
class zcDocument;

class CStylesAdvanced : public wxPanel
{
public:
    enum { ID_LUA_MODIFIER = 9961 };

    explicit CStylesAdvanced(wxWindow* parent);
    void Init(zcDocument* doc, CStyles* host);
    void StylesChanged();
    const zcUIControlMap& GetControls() const { return m_ControlMap; }

private:
    void OnTextLuaModifier(wxCommandEvent& event);

    zcDocument* m_pDoc = nullptr;
    CStyles* m_pStylesPage = nullptr;
    bool m_bUpdating = false;
    CTextCtrl* m_pTextLuaModifier = nullptr;
    std::map<std::wstring, std::wstring> m_mapTooltips;
    zcUIControlMap m_ControlMap;

    wxDECLARE_EVENT_TABLE();
};
