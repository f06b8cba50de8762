/*
 * Joins two maps by a shared key, name or id: each function walks one map and looks its keys up in
 * the other, so an entry without a partner changes nothing.
 */
#include "Shared/controls/controlmap_ui.h"

#include <wx/button.h>
#include <wx/window.h>

#include "Shared/menus/menuimage_ui.h"

wxWindow* zcUIControlMap::Find(const std::wstring& name) const
{
    const auto it = m_mapControls.find(name);
    return it == m_mapControls.end() ? nullptr : it->second;
}

void zApplyControlTooltipsByName(const zcUIControlMap& controls, const std::map<std::wstring, std::wstring>& texts)
{
    for (const auto& [name, control] : controls.GetAll()) {
        const auto text = texts.find(name);
        // Add stores pointers unchecked, so a name can be registered with null.
        if (control && text != texts.end())
            control->SetToolTip(wxString(text->second));
    }
}

void zApplyButtonImages(const std::map<int, std::wstring>& images, const std::map<int, wxControl*>& controls)
{
    for (const auto& [id, name] : images) {
        const auto it = controls.find(id);
        // A missing id, a null pointer and a control of another class all end as null here, so one
        // test covers the three.
        auto* button = it == controls.end() ? nullptr : dynamic_cast<wxButton*>(it->second);
        if (!button)
            continue;
        const wxBitmap bitmap = zLoadNamedImage(name, 16, wxART_BUTTON);
        if (bitmap.IsOk())
            button->SetBitmap(bitmap, wxLEFT);
    }
}
