#pragma once
// Stress-test actions on a dialog's controls, found by window id under a parent window when they
// run (a control that is gone, hidden or empty is skipped). Choices use rand, like the testers.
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
