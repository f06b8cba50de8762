/*
 * Computes the main frame's layout as plain numbers and moves window rectangles to and from a
 * config store. The section count and the tabbed preference choose the view, the strip height then
 * decides between full-width windows and columns, and the switch functions compare the wanted view
 * with the present windows. Dialog placement takes the stored values and falls back to a centred
 * default for a missing one. No state is kept between calls.
 */
#include "editor/shell/framelayout.h"

#include <wx/confbase.h>

#include <algorithm>

bool zUseTabbedView(int numSections, bool tabbedPreference)
{
    return numSections >= 3 || (numSections == 2 && tabbedPreference);
}

unsigned zTabHeight(int fontPixelHeight)
{
    const double scaled = fontPixelHeight * 1.8;
    // A negative double must not be cast to unsigned, so it becomes 0 first. A font height of 16
    // gives 28.8 and so 28; 10 gives 18, which is raised to 23.
    const unsigned height = scaled > 0 ? static_cast<unsigned>(scaled) : 0u;
    return std::max(height, 23u);
}

int zWindowTopBelowStrip(int stripHeight)
{
    return stripHeight > 22 ? stripHeight : 23;
}

std::vector<zsWindowRect> zLayoutSectionWindows(int width, int height, unsigned count, int stripHeight)
{
    std::vector<zsWindowRect> rects;
    if (count == 0)
        return rects;
    rects.reserve(count);
    if (stripHeight >= 0) {
        const int top = zWindowTopBelowStrip(stripHeight);
        for (unsigned i = 0; i < count; ++i)
            rects.push_back({0, top, width, height - top});
        return rects;
    }
    if (count == 1) {
        rects.push_back({0, 0, width, height});
        return rects;
    }
    const int n = static_cast<int>(count);
    const int w = width / n;
    for (int i = 0; i < n; ++i) {
        // The last window absorbs the division's remainder. For a width of 1000 and 3 windows, w
        // is 333: the first two are 329 wide at 2 and 335, the last is 330 wide at 668 and ends at
        // 998.
        const int windowWidth = i == n - 1 ? width - (n - 1) * w - 4 : w - 4;
        rects.push_back({2 + i * w, 2, windowWidth, height - 4});
    }
    return rects;
}

int zInitialSelectedSection(long stored, unsigned numWindows, int numSections)
{
    if (numSections < 2)
        return 0;
    // Compared unsigned: a negative stored value counts as too large.
    return static_cast<unsigned long>(stored) < numWindows ? static_cast<int>(stored) : 0;
}

std::wstring zFormatTabTitle(int index, const std::wstring& name, const std::wstring& languageCode)
{
    std::wstring title = std::to_wstring(index + 1) + L". " + name;
    if (!languageCode.empty())
        title += L" [" + languageCode + L"]";
    return title;
}

zeViewSwitch zSwitchForTabbedPreference(bool newPreference, int numSections, unsigned numWindows, bool hasStrip)
{
    if (numSections != 2)
        return zeViewSwitch::None;
    if (numWindows != 2)
        return zeViewSwitch::Rebuild;
    // The direct switch is used only when the present view differs from the new preference. If it
    // already matches, for example after the expanded-view toggle, the windows are rebuilt.
    if (!hasStrip)
        return newPreference ? zeViewSwitch::ToTabbed : zeViewSwitch::Rebuild;
    return newPreference ? zeViewSwitch::Rebuild : zeViewSwitch::ToSideBySide;
}

zeViewSwitch zSwitchForExpandedToggle(bool tabbedPreference, int numSections, unsigned numWindows, bool hasStrip)
{
    if (!tabbedPreference || numSections != 2)
        return zeViewSwitch::None;
    if (numWindows != 2)
        return zeViewSwitch::Rebuild;
    return hasStrip ? zeViewSwitch::ToSideBySide : zeViewSwitch::ToTabbed;
}

zsWindowRect zPlaceDialog(const zsWindowRect& reference, int displayW, int displayH, int defaultW, int defaultH,
                          const zsStoredRect& stored)
{
    defaultW = std::max(defaultW, 1);
    defaultH = std::max(defaultH, 1);
    const int centredX = reference.x + reference.width / 2 - defaultW / 2;
    const int centredY = reference.y + reference.height / 2 - defaultH / 2;
    zsWindowRect r{centredX, centredY, defaultW, defaultH};
    if (stored.x) r.x = static_cast<int>(*stored.x);
    if (stored.y) r.y = static_cast<int>(*stored.y);
    if (stored.w) r.width = static_cast<int>(*stored.w);
    if (stored.h) r.height = static_cast<int>(*stored.h);

    // The lower bound comes first so that the display limit wins: with a default width of 400, a
    // stored 100 becomes 200, and a display 150 wide cuts that to 150.
    r.width = std::max(r.width, defaultW / 2);
    r.height = std::max(r.height, defaultH / 2);
    if (r.width >= displayW) r.width = displayW;
    if (r.height >= displayH) r.height = displayH;

    const auto outside = [](int v, int extent) { return v < 0 || v >= extent - 10; };
    // On a display 1920 wide, 1909 is kept and 1910 counts as outside. Centring on the reference
    // is tried first; if the reference is itself off the display, the second pair centres on the
    // display.
    if (outside(r.x, displayW)) r.x = centredX;
    if (outside(r.y, displayH)) r.y = centredY;
    if (outside(r.x, displayW)) r.x = displayW / 2 - defaultW / 2;
    if (outside(r.y, displayH)) r.y = displayH / 2 - defaultH / 2;
    return r;
}

zsStoredRect zReadStoredRect(wxConfigBase* config)
{
    zsStoredRect stored;
    if (!config)
        return stored;
    long v = 0;
    // The shared variable is copied only after a successful read, so a missing key cannot pick up
    // the previous key's value.
    if (config->Read("x", &v)) stored.x = v;
    if (config->Read("y", &v)) stored.y = v;
    if (config->Read("w", &v)) stored.w = v;
    if (config->Read("h", &v)) stored.h = v;
    return stored;
}

void zWriteWindowRect(wxConfigBase* config, const zsWindowRect& rect)
{
    if (!config)
        return;
    if (rect.x >= 0) config->Write("x", static_cast<long>(rect.x));
    if (rect.y >= 0) config->Write("y", static_cast<long>(rect.y));
    if (rect.width >= 0) config->Write("w", static_cast<long>(rect.width));
    if (rect.height >= 0) config->Write("h", static_cast<long>(rect.height));
}

bool zMakePositionPositive(int& x, int& y)
{
    bool changed = false;
    if (x <= 0) {
        x = 1;
        changed = true;
    }
    if (y <= 0) {
        y = 1;
        changed = true;
    }
    return changed;
}
