/*
 * Makes two draws per call, the first choosing the key and the second its value, and leaves the
 * other value field at its default.
 */
#include "Shared/stresstest/layoutsetting.h"

#include "Shared/stresstest/stressrandom.h"

zsStressLayoutSetting zStressRandomLayoutSetting(zcStressRandom& random)
{
    zsStressLayoutSetting s;
    switch (random.Below(3)) {
    case 0:
        s.sKey = L"SidePanelWidth";
        s.bInteger = true;
        s.nValue = random.Below(500) - 100;
        break;
    case 1:
        s.sKey = L"PreviewWidth";
        // Dividing by 999 makes both ends reachable: 0 gives -0.2, 999 gives 1.3.
        s.dValue = random.Below(1000) / 999.0 * 1.5 - 0.2;
        break;
    default:
        s.sKey = L"EditPanelsHeight";
        s.dValue = random.Below(1000) / 999.0 * 1.5 - 0.2;
        break;
    }
    return s;
}
