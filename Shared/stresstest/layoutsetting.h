#pragma once
// The stress tester's random layout setting (MONKEY_CHANGEOPTION): one of the section windows'
// three stored sizes under "/UserInterface/Section", with a value that may lie outside what the
// layout accepts, so that the layout's repair of stored values is exercised.
#include <string>

class zcStressRandom;

struct zsStressLayoutSetting
{
    std::wstring sKey;      ///< "SidePanelWidth", "PreviewWidth" or "EditPanelsHeight"
    bool bInteger = false;  ///< SidePanelWidth: an integer, the others fractions
    long nValue = 0;        ///< SidePanelWidth: -100..399
    double dValue = 0;      ///< the fractions: -0.2..1.3
};

/// Draws the setting (one in three each) and its value.
zsStressLayoutSetting zStressRandomLayoutSetting(zcStressRandom& random);

/// The options group the settings are stored under.
constexpr const wchar_t* kStressLayoutGroup = L"/UserInterface/Section";
