#pragma once
// Stress-test actions on a dialog's controls, found by window id under a parent window when they
// run (a control that is gone, hidden or empty is skipped). Choices use rand, like the testers.
#include <string>
#include <utility>

#include "Shared/stresstest/actionlist.h"

class wxWindow;

/// Selects (and focuses) a random row of the report list with the id, raising its select event.
class zcAction_wxListCtrlRandomSelect : public zcAction
{
public:
    zcAction_wxListCtrlRandomSelect(wxWindow* parent, int id) : m_pParent(parent), m_nID(id) {}
    int Do() override;

private:
    wxWindow* m_pParent;
    int m_nID;
};

/// Selects a page of the notebook with the id: `page` when it is a valid page, otherwise (-1) a
/// random one, raising the page-changed events.
class zcAction_wxNotebookSelect : public zcAction
{
public:
    zcAction_wxNotebookSelect(wxWindow* parent, int id, int page) : m_pParent(parent), m_nID(id), m_nPage(page) {}
    int Do() override;

private:
    wxWindow* m_pParent;
    int m_nID;
    int m_nPage;
};

/// Enters a random text of `minLength` to `maxLength` characters drawn from `characters` into the
/// text field with the id (raising its text event); a disabled field is skipped.
class zcActionRandomText : public zcAction
{
public:
    zcActionRandomText(wxWindow* parent, int id, int minLength, int maxLength, std::wstring characters)
        : m_pParent(parent), m_nID(id), m_nMin(minLength), m_nMax(maxLength), m_sCharacters(std::move(characters))
    {
    }
    int Do() override;

private:
    wxWindow* m_pParent;
    int m_nID;
    int m_nMin, m_nMax;
    std::wstring m_sCharacters;
};

/// Selects a random item of the choice with the id and raises its choice event, as a user's pick
/// does; a disabled choice is skipped.
class zcActionRandomChoiceSelect : public zcAction
{
public:
    zcActionRandomChoiceSelect(wxWindow* parent, int id) : m_pParent(parent), m_nID(id) {}
    int Do() override;

private:
    wxWindow* m_pParent;
    int m_nID;
};

/// Toggles the check box with the id and raises its event, as a click does; a hidden or disabled
/// box is skipped.
class zcActionToggleCheckbox : public zcAction
{
public:
    zcActionToggleCheckbox(wxWindow* parent, int id) : m_pParent(parent), m_nID(id) {}
    int Do() override;

private:
    wxWindow* m_pParent;
    int m_nID;
};

/// Presses the button with the id (raises its event, as a click does); a hidden or disabled
/// button is skipped.
class zcActionPressButton : public zcAction
{
public:
    zcActionPressButton(wxWindow* parent, int id) : m_pParent(parent), m_nID(id) {}
    int Do() override;

private:
    wxWindow* m_pParent;
    int m_nID;
};
