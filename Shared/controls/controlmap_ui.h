#pragma once
// Controls registered by name, and the two things done through such names and ids: tooltips kept
// as texts by control name, and button images named per control id (through the application's
// image table). GUI thread only.
#include <map>
#include <string>

class wxControl;
class wxWindow;

/// A panel's controls by name (one control per name; a later Add replaces).
class zcUIControlMap
{
public:
    void Add(const std::wstring& name, wxWindow* control) { m_mapControls[name] = control; }
    /// Null when no control has the name.
    wxWindow* Find(const std::wstring& name) const;
    const std::map<std::wstring, wxWindow*>& GetAll() const { return m_mapControls; }
    void Clear() { m_mapControls.clear(); }

private:
    std::map<std::wstring, wxWindow*> m_mapControls;
};

/// Sets the tooltip of every control of `controls` whose name has a text in `texts`; names
/// without a control and controls without a text are left alone.
void zApplyControlTooltipsByName(const zcUIControlMap& controls, const std::map<std::wstring, std::wstring>& texts);

/// Gives every button of `controls` (by id) the image that `images` names for its id (an image
/// table name such as "Filter.png", zLoadNamedImage), 16 pixels, left of its text. Ids without a
/// button, controls that are not buttons and images that do not load are skipped.
void zApplyButtonImages(const std::map<int, std::wstring>& images, const std::map<int, wxControl*>& controls);
