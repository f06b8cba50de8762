#pragma once
// The structure dialog's tester for stress-test runs: while the modal dialog is open the driver
// ticks it instead of its own actions. It selects random element rows (five times as often) and
// tabs, works the style tabs' lists, texts and choices, and with one chance in a hundred per tick
// ends the dialog with OK. Not in the reader.
#include "Shared/stresstest/actionlist.h"

class CDlgDTD;

class zcStressTest_DlgDTD : public zcStressTestGenericActionList
{
public:
    /// `unused` is what the openers pass (1).
    zcStressTest_DlgDTD(CDlgDTD* dlg, int unused);
    /// Registers the two actions, only while the list is empty.
    void InitTester();
    /// The 29 actions of the style tabs (lists, texts, choices), each of weight 1.
    void InitTester_Styles();
    /// One step: 0, or the action's result; after the dialog was ended, 0 and nothing else.
    int Tick() override;
    /// The dialog, null once the tester ended it.
    CDlgDTD* GetDialog() const { return m_pDlg; }

private:
    CDlgDTD* m_pDlg;
};
